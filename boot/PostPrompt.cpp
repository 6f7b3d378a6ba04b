// The boot logo hook's first handler at its least behaviour, a stand-in until
// the board's POST hooks land: no logo is drawn yet, but the setup prompt is
// shown, drawn over the logo's screen where the text image can be rendered
// and always written through ConOut, so that a serial console shows it too.
#include "boot/PostServices.h"
#include "boot/BoardHooks.h"
#include "engine/core/DriverLib.h"

namespace {

#define PROMPT_POSITION_CODE 5
#define PROMPT_OFFSET_Y 60

CHAR16 kSetupPrompt[] = u"Please press DEL or F2 to enter UEFI BIOS setting";
CHAR16 kNewLine[] = u"\r\n";

}  // namespace

VOID EFIAPI ShowBootLogoAndPrompt(VOID) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0x98, 0x98, 0x98, 0};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
  PostDrawTextImage(kSetupPrompt, 0, PROMPT_OFFSET_Y, PROMPT_POSITION_CODE, Grey, Black);
  if (St() == NULL || St()->ConOut == NULL) return;
  St()->ConOut->OutputString(St()->ConOut, kSetupPrompt);
  St()->ConOut->OutputString(St()->ConOut, kNewLine);
}
