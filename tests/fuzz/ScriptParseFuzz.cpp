// The script parser gets arbitrary bytes: it must accept or refuse them with
// a line and column inside the text, never crash or read past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Text(reinterpret_cast<const char *>(Data), Size);
  sim::Script S;
  sim::ScriptError E;
  if (sim::ParseScript(Text, &S, &E)) {
    for (const sim::ScriptStep &Step : S.Steps)
      if (Step.Line == 0 || Step.Boot >= S.Boots) std::abort();
  } else if (E.Line == 0 || E.Column == 0 || E.Message.empty()) {
    std::abort();
  }
  return 0;
}
