// Answers from drivers: the check, the decoders and the answer parser read
// only the text they are given, and the parser's buffer is as large as it says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Machine.h"
#include "core/Images.h"
#include "engine/config/ConfigStrings.h"
#include "engine/core/DriverLib.h"

namespace {

host::Machine *gMachine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  gMachine = new host::Machine(host::MachineConfig{});
  DriverLibConstructor(host::FirmwareImageHandle(), gMachine->SystemTable());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // The first byte chooses the value's name and width; the rest is UTF-16 text.
  if (Size < 1) return 0;
  uint8_t Mode = Data[0];
  std::vector<CHAR16> Text((Size - 1) / 2 + 1, 0);
  if (Size > 1) memcpy(Text.data(), Data + 1, ((Size - 1) / 2) * 2);
  const CHAR16 *Answer = Text.data();

  ValidateConfigString(Answer, FALSE);
  ValidateConfigString(Answer, TRUE);
  UINTN Digits = HexDigitRun(Answer);
  uint8_t Number[9], Chars[9];
  DecodeHexNumber(Answer, Digits, Number, sizeof Number);
  DecodeHexCharacters(Answer, Digits, Chars, sizeof Chars);

  static const char16_t *const kNames[] = {nullptr, u"Speed", u"A", u""};
  VOID *Out = nullptr;
  UINT64 Width = Mode & 0x1F;
  EFI_STATUS Status = ParseConfigAnswer(Answer, (const CHAR16 *)kNames[(Mode >> 5) & 3], &Out, &Width);
  if (Status == EFI_SUCCESS) {
    if (Out == nullptr || Width == 0) abort();
    volatile uint8_t Sink = 0;
    for (UINT64 I = 0; I < Width; I++) Sink = Sink + ((uint8_t *)Out)[I];
    (void)Sink;
  } else if (Out != nullptr) {
    abort();
  }
  FreePool(Out);
  return 0;
}
