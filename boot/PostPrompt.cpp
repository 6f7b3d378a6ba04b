// The boot logo hook's first handler at its least behaviour, a stand-in until
// the board's POST hooks land: the boot logo is drawn (fitted to the screen
// in the full-screen logo mode, which then publishes the boot graphics
// resource table), and the setup prompt is shown over the logo's screen and
// always written through ConOut, so that a serial console shows it too. The
// monitor's EDID, OEM badges and the board's prompt switch are not read yet.
#include "boot/BootFlow.h"
#include "boot/PostServices.h"
#include "boot/BoardHooks.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"
#include "textui/GraphicsScreen.h"
#include "textui/PostImage.h"

namespace {

#define PROMPT_POSITION_CODE 5
#define PROMPT_OFFSET_Y 60
// Byte 80 of ELBZOPSetup: the full-screen logo mode.
#define LOGO_MODE_BYTE 80
#define LOGO_MODE_FULL_SCREEN 2
// The prompt is left off screens of this class.
#define HIGH_RES_WIDTH 3840
#define HIGH_RES_HEIGHT 2160

const EFI_GUID kBootLogoFile = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
const EFI_GUID kElbzopSetupGuid = {0xC811FA38, 0x42C8, 0x4579, {0xA9, 0xBB, 0x60, 0xE9, 0x4E, 0xDD, 0xFB, 0x34}};

CHAR16 kSetupPrompt[] = u"Please press DEL or F2 to enter UEFI BIOS setting";
CHAR16 kNewLine[] = u"\r\n";

BOOLEAN FullScreenLogoMode() {
  UINTN Size = 0;
  PoolPtr<UINT8> Setup((UINT8 *)GetVariableAlloc(u"ELBZOPSetup", &kElbzopSetupGuid, NULL, &Size));
  return Setup && Size > LOGO_MODE_BYTE && Setup[LOGO_MODE_BYTE] == LOGO_MODE_FULL_SCREEN;
}

// Draws the boot logo while its bounds are tracked; FALSE when a logo was
// found that could not be drawn.
BOOLEAN DrawBootLogo() {
  EFI_GUID Fv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Fv2Guid, NULL, &Count, &Handles))) return TRUE;
  PoolPtr<VOID> Image;
  UINTN Size = 0;
  if (EFI_ERROR(ReadRawSectionFromFvs(&kBootLogoFile, Image.Out(), &Size, Count, Handles)) || !Image) return TRUE;
  BOOLEAN FullScreen = FullScreenLogoMode();
  SetLogoScaling(FullScreen);
  TrackLogoDrawing(TRUE);
  UINTN Width = 0, Height = 0;
  EFI_STATUS Status = DrawImageOnScreen(Image, Size, FullScreen ? IMAGE_POSITION_CENTRE_TOP : IMAGE_POSITION_CENTRE,
                                        0, 0, TRUE, &Width, &Height);
  TrackLogoDrawing(FALSE);
  DebugLog(DEBUG_INFO, "Boot logo %dx%d: %r\n", (INT32)Width, (INT32)Height, Status);
  return !EFI_ERROR(Status);
}

// The logo's rectangle as the boot graphics resource table's image.
VOID PublishLogo() {
  PoolPtr<VOID> Bmp(CaptureScreenBmp());
  if (!Bmp || gPostImage.LogoScaling == 0) return;
  UINTN Left = 0, Top = 0, Width = 0, Height = 0;
  TrackLogoBounds(&Left, &Top, &Width, &Height);
  EFI_STATUS Status = InstallBgrtTable((UINT64)(UINTN)Bmp.Get(), (UINT32)Left, (UINT32)Top, TRUE);
  DebugLog(DEBUG_INFO, "Boot graphics table for the logo at (%d, %d) %dx%d: %r\n", (INT32)Left, (INT32)Top,
           (INT32)Width, (INT32)Height, Status);
  if (!EFI_ERROR(Status)) Bmp.Release();  // the table names it from now on
}

}  // namespace

VOID EFIAPI ShowBootLogoAndPrompt(VOID) {
  UINTN Width = 0, Height = 0;
  if (DrawBootLogo()) {
    PublishLogo();
    GetGraphicsResolution(&Width, &Height);
    if (Width < HIGH_RES_WIDTH && Height < HIGH_RES_HEIGHT) {
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0x98, 0x98, 0x98, 0};
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
      PostDrawTextImage(kSetupPrompt, 0, PROMPT_OFFSET_Y, PROMPT_POSITION_CODE, Grey, Black);
    }
  }
  GetGraphicsResolution(&Width, &Height);
  RecordLastImageDraw(Width, Height);
  if (St() == NULL || St()->ConOut == NULL) return;
  St()->ConOut->OutputString(St()->ConOut, kSetupPrompt);
  St()->ConOut->OutputString(St()->ConOut, kNewLine);
}
