// Whatever image the reader is given, every record it hands out lies inside
// the image, and every lookup stays inside it too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SetupGuids.h"
#include "engine/store/NvarStore.h"

namespace {

volatile uint8_t gSink;

void Touch(const UINT8 *P, size_t Size) {
  for (size_t I = 0; I < Size; I++) gSink = gSink + P[I];
}

const EFI_GUID kGuid = DEFAULTS_STORE_GUID;
const char16_t *const kNames[] = {u"Setup", u"A", u"", u"ELBZOPSetup"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1) return 0;
  // The first byte picks the first record's offset; the rest is the image,
  // copied so that any read past it is caught.
  size_t First = Data[0] % 32;
  std::vector<uint8_t> Image(Data + 1, Data + Size);
  NVAR_STORE Store;
  NvarInitStore(&Store, Image.empty() ? nullptr : Image.data(), Image.size(), First);
  const UINT8 *Begin = Image.data(), *End = Image.data() + Image.size();
  size_t Walked = 0;
  for (const UINT8 *R = NvarFirstValid(&Store); R != nullptr && Walked < 100000; R = NvarNextValid(R, &Store), Walked++) {
    if (R < Begin || R + 10 > End) abort();
    UINTN NameLength = 0, DataSize = 0;
    NvarMatch(R, (const CHAR16 *)u"Setup", &kGuid, &NameLength, &Store);
    const UINT8 *Value = NvarGetData(R, NameLength, &DataSize, &Store);
    if (Value != nullptr) {
      if (Value < Begin || Value + DataSize > End) abort();
      Touch(Value, DataSize);
    }
  }
  for (const char16_t *Name : kNames) {
    UINTN Want = 0;
    if (NvarGetVariable((const CHAR16 *)Name, &kGuid, &Want, nullptr, &Store) != EFI_BUFFER_TOO_SMALL) continue;
    std::vector<uint8_t> Out(Want);
    if (NvarGetVariable((const CHAR16 *)Name, &kGuid, &Want, Out.data(), &Store) != EFI_SUCCESS) abort();
  }
  return 0;
}
