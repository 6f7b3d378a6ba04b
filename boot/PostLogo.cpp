// The boot logo hook's first and third handlers: the boot logo with the OEM
// badges, the boot graphics resource table and the setup prompt; and the
// logo of screens of the 3840 x 2160 class.
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "boot/BootFlow.h"
#include "boot/PostServices.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/OemBadging.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"
#include "textui/GraphicsScreen.h"
#include "textui/PostImage.h"

namespace {

#define PROMPT_OFFSET_Y 60
// Byte 80 of ELBZOPSetup: the full-screen logo mode.
#define LOGO_MODE_BYTE 80
#define LOGO_MODE_FULL_SCREEN 2

const EFI_GUID kBootLogoFile = BOOT_LOGO_FILE_GUID;
const EFI_GUID kHighResLogoFile = HIGH_RES_LOGO_FILE_GUID;

CHAR16 kSetupPrompt[] = u"Please press DEL or F2 to enter UEFI BIOS setting";

// Draws one image while the logo bounds are tracked; the first image of the
// hook may switch the mode to fit.
BOOLEAN DrawTracked(VOID *Image, UINTN Size, UINTN Position, UINTN X, UINTN Y, BOOLEAN *First) {
  UINTN Width = 0, Height = 0;
  EFI_STATUS Status = DrawImageOnScreen(Image, Size, Position, X, Y, *First, &Width, &Height);
  *First = FALSE;
  DebugLog(DEBUG_INFO, "Boot logo %dx%d: %r\n", (INT32)Width, (INT32)Height, Status);
  return !EFI_ERROR(Status);
}

// 1. The boot logo; FALSE when a logo was found that could not be drawn.
BOOLEAN DrawBootLogo(BOOLEAN *First) {
  PoolPtr<VOID> Image;
  UINTN Size = 0;
  if (EFI_ERROR(ReadLogoFile(&kBootLogoFile, Image.Out(), &Size))) return TRUE;
  BOOLEAN FullScreen = FullScreenLogoMode();
  SetLogoScaling(FullScreen);
  if (FullScreen) SelectGopModeFromEdid();
  return DrawTracked(Image, Size, FullScreen ? IMAGE_POSITION_CENTRE_TOP : IMAGE_POSITION_CENTRE, 0, 0, First);
}

// 2. Every image of every OEM Badging instance, each where it asks to be.
BOOLEAN DrawOemBadges(BOOLEAN *First) {
  EFI_GUID Guid = EFI_OEM_BADGING_PROTOCOL_GUID;
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Guid, NULL, &Count, (EFI_HANDLE **)Handles.Out()))) return TRUE;
  BOOLEAN AllDrawn = TRUE;
  for (UINTN I = 0; I < Count; I++) {
    EFI_OEM_BADGING_PROTOCOL *Badging = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &Guid, (VOID **)&Badging)) || Badging == NULL) continue;
    UINT32 Instance = 0;
    for (;;) {
      EFI_BADGING_FORMAT Format = EfiBadgingFormatUnknown;
      UINT8 *Data = NULL;
      UINTN Size = 0, X = 0, Y = 0;
      EFI_BADGING_DISPLAY_ATTRIBUTE Attribute = 0;
      if (EFI_ERROR(Badging->GetImage(Badging, &Instance, &Format, &Data, &Size, &Attribute, &X, &Y))) break;
      PoolPtr<UINT8> Owned(Data);  // the caller frees what GetImage returned
      if (!DrawTracked(Data, Size, Attribute, X, Y, First)) AllDrawn = FALSE;
    }
  }
  return AllDrawn;
}

// 3. The logo's rectangle as the boot graphics resource table's image.
VOID PublishLogo(VOID) {
  PoolPtr<VOID> Bmp(CaptureScreenBmp());
  if (!Bmp || gPostImage.LogoScaling == 0) return;
  UINTN Left = 0, Top = 0, Width = 0, Height = 0;
  TrackLogoBounds(&Left, &Top, &Width, &Height);
  EFI_STATUS Status = InstallBgrtTable((UINT64)(UINTN)Bmp.Get(), (UINT32)Left, (UINT32)Top, TRUE);
  DebugLog(DEBUG_INFO, "Boot graphics table for the logo at (%d, %d) %dx%d: %r\n", (INT32)Left, (INT32)Top,
           (INT32)Width, (INT32)Height, Status);
  if (!EFI_ERROR(Status)) Bmp.Release();  // the table names it from now on
}

VOID DrawSetupPrompt(VOID) {
  if (IsHighResScreen()) return;
  UINT8 Switch = 0;
  if (!ReadBoardItemSwitch(&Switch) || Switch == 0) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0x98, 0x98, 0x98, 0};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
  EFI_STATUS Status = PostDrawTextImage(kSetupPrompt, 0, PROMPT_OFFSET_Y, IMAGE_POSITION_CENTRE_BOTTOM, Grey, Black);
  // The log line lets a serial console tell when the prompt is up.
  DebugLog(DEBUG_INFO, "POST prompt \"%S\": %r\n", kSetupPrompt, Status);
}

}  // namespace

EFI_STATUS EFIAPI ReadLogoFile(const EFI_GUID *File, VOID **Image, UINTN *Size) {
  EFI_GUID Fv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  EFI_STATUS Status = Bs()->LocateHandleBuffer(ByProtocol, &Fv2Guid, NULL, &Count, &Handles);
  if (EFI_ERROR(Status)) return Status;
  Status = ReadRawSectionFromFvs(File, Image, Size, Count, Handles);
  if (!EFI_ERROR(Status) && *Image == NULL) return EFI_NOT_FOUND;
  return Status;
}

BOOLEAN EFIAPI FullScreenLogoMode(VOID) {
  EFI_GUID Guid = ELBZOP_SETUP_VARIABLE_GUID;
  UINTN Size = 0;
  PoolPtr<UINT8> Setup((UINT8 *)GetVariableAlloc(u"ELBZOPSetup", &Guid, NULL, &Size));
  return Setup && Size > LOGO_MODE_BYTE && Setup[LOGO_MODE_BYTE] == LOGO_MODE_FULL_SCREEN;
}

BOOLEAN EFIAPI ReadBoardItemSwitch(UINT8 *Value) {
  EFI_GUID Guid = BOARD_ITEM_CONTROL_VARIABLE_GUID;
  UINTN Size = 0;
  PoolPtr<UINT8> Items((UINT8 *)GetVariableAlloc(u"SIBoardItemControl", &Guid, NULL, &Size));
  if (!Items || Size <= BOARD_ITEM_LOGO_SWITCH) return FALSE;
  *Value = Items[BOARD_ITEM_LOGO_SWITCH];
  return TRUE;
}

BOOLEAN EFIAPI IsHighResScreen(VOID) {
  UINTN Width = 0, Height = 0;
  GetGraphicsResolution(&Width, &Height);
  return Width >= HIGH_RES_SCREEN_WIDTH || Height >= HIGH_RES_SCREEN_HEIGHT;
}

EFI_STATUS EFIAPI DrawHighResLogo(VOID *Image, UINTN Size) {
  SetLogoScaling(FALSE);
  TrackLogoDrawing(TRUE);
  UINTN Width = 0, Height = 0;
  EFI_STATUS Status = DrawImageOnScreen(Image, Size, IMAGE_POSITION_CENTRE_BOTTOM, 0, 0, TRUE, &Width, &Height);
  TrackLogoDrawing(FALSE);
  DebugLog(DEBUG_INFO, "High-resolution logo %dx%d: %r\n", (INT32)Width, (INT32)Height, Status);
  return Status;
}

VOID EFIAPI ShowBootLogoAndPrompt(VOID) {
  BOOLEAN First = TRUE;
  TrackLogoDrawing(TRUE);
  BOOLEAN Drawn = DrawBootLogo(&First);
  if (!DrawOemBadges(&First)) Drawn = FALSE;
  TrackLogoDrawing(FALSE);
  if (Drawn) {
    PublishLogo();
    DrawSetupPrompt();
  }
  // 4. Boot launch compares the screen with this.
  UINTN Width = 0, Height = 0;
  GetGraphicsResolution(&Width, &Height);
  RecordLastImageDraw(Width, Height);
}

VOID EFIAPI ShowHighResBootLogo(VOID) {
  if (!IsHighResScreen()) return;
  PoolPtr<VOID> Image;
  UINTN Size = 0;
  if (EFI_ERROR(ReadLogoFile(&kHighResLogoFile, Image.Out(), &Size))) return;
  LOG_IF_FAILED(DrawHighResLogo(Image, Size));
}
