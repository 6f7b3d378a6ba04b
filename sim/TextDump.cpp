#include "TextDump.h"

#include <cstdio>

#include "console/TextConsole.h"

namespace sim {

std::string TextDumpText(bool WithAttributes) {
  std::string Out;
  const uint32_t Rows = host::TextRows();
  for (uint32_t Row = 0; Row < Rows; Row++) Out += host::TextRowUtf8(Row) + "\n";
  if (WithAttributes) {
    Out += "--- attributes ---\n";
    for (uint32_t Row = 0; Row < Rows; Row++) Out += host::TextRowAttributes(Row) + "\n";
  }
  return Out;
}

bool WriteTextDump(const std::string &Path, std::string *Error, bool WithAttributes) {
  std::string Text = TextDumpText(WithAttributes);
  std::FILE *F = std::fopen(Path.c_str(), "wb");
  bool Ok = F != nullptr && std::fwrite(Text.data(), 1, Text.size(), F) == Text.size();
  if (F != nullptr && std::fclose(F) != 0) Ok = false;
  if (!Ok && Error != nullptr) *Error = "cannot write " + Path;
  return Ok;
}

}  // namespace sim
