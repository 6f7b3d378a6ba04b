// Feeds arbitrary bytes to the NVRAM file reader. Anything it accepts must be
// a valid store (non-empty names and data, storable attributes) and must come
// back unchanged through the writer.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/NvramFile.h"

namespace {
bool Same(const host::NvramVariable &A, const host::NvramVariable &B) {
  return A.Guid == B.Guid && A.Name == B.Name && A.Attributes == B.Attributes && A.Data == B.Data;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string_view Text(reinterpret_cast<const char *>(Data), Size);
  std::vector<host::NvramVariable> Vars;
  std::string Error;
  if (!host::ParseNvramText(Text, &Vars, &Error)) {
    if (Error.rfind("line ", 0) != 0 || !Vars.empty()) std::abort();
    return 0;
  }
  for (const host::NvramVariable &V : Vars) {
    if (V.Name.empty() || V.Data.empty() || (V.Attributes & ~host::kNvramStorableAttributes) != 0) std::abort();
    if (V.Name.find(u'\0') != std::u16string::npos) std::abort();
  }
  std::string Again = host::FormatNvramText(Vars);
  std::vector<host::NvramVariable> Back;
  if (!host::ParseNvramText(Again, &Back, &Error) || Back.size() != Vars.size()) std::abort();
  for (size_t I = 0; I < Vars.size(); I++)
    if (!Same(Vars[I], Back[I])) std::abort();
  if (host::FormatNvramText(Back) != Again) std::abort();
  return 0;
}
