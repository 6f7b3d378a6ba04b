// What the boot-flow rows show: a row's message, the platform's image, the
// secure-boot violation box; and the firmware-volume reader the logo
// routines share.
#include "boot/BootFlow.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "efi/FirmwareVolume.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/PostImage.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"

namespace {

// The platform's image protocol: member 0 releases it, member 8 hands out an
// image and its place.
typedef EFI_STATUS(EFIAPI *PLATFORM_IMAGE_DONE)(VOID *This);
typedef EFI_STATUS(EFIAPI *PLATFORM_IMAGE_GET)(VOID *This, UINTN *X, UINTN *Y, VOID **Image);
struct PLATFORM_IMAGE_PROTOCOL {
  PLATFORM_IMAGE_DONE Done;
  PLATFORM_IMAGE_GET GetImage;
};

#define IMAGE_POSITION_EXPLICIT 9
#define SECURE_BOOT_TITLE_ID 126
#define SECURE_BOOT_TEXT_ID 127
#define OK_BUTTON_ID 56
#define SECURE_BOOT_BOX_FLAGS 5
#define SECURE_BOOT_BOX_TYPE 4

VOID ClearTextScreen() {
  if (St() == NULL || St()->ConOut == NULL) return;
  St()->ConOut->SetAttribute(St()->ConOut, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK));
  St()->ConOut->ClearScreen(St()->ConOut);
}

VOID ShowViolationBox() {
  SetTextMode();
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, SECURE_BOOT_TITLE_ID, NULL));
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, SECURE_BOOT_TEXT_ID, NULL));
  ClearTextScreen();
  UINT16 Buttons[] = {OK_BUTTON_ID};
  UINT8 Choice = 0;
  PostShowOptionBox(Title.Get(), Text.Get(), NULL, SECURE_BOOT_BOX_FLAGS, SECURE_BOOT_BOX_TYPE, Buttons, 1, NULL, 0,
                    &Choice, NULL);
}

}  // namespace

VOID EFIAPI ShowBootFlowMessage(const BOOT_FLOW_RECORD *Record) {
  EFI_GUID ControlGuid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;
  EFI_CONSOLE_CONTROL_PROTOCOL *Control = NULL;
  if (!EFI_ERROR(Bs()->LocateProtocol(&ControlGuid, NULL, (VOID **)&Control)) && Control != NULL)
    Control->SetMode(Control, EfiConsoleControlScreenText);
  if (St()->ConOut == NULL) return;
  St()->ConOut->Reset(St()->ConOut, FALSE);
  UINTN Columns = 80, Rows = 24;
  if (St()->ConOut->Mode == NULL ||
      EFI_ERROR(St()->ConOut->QueryMode(St()->ConOut, (UINTN)St()->ConOut->Mode->Mode, &Columns, &Rows))) {
    Columns = 80;
    Rows = 24;
  }
  gTextScreen.ScreenColumns = (UINT16)Columns;
  gTextScreen.ScreenRows = (UINT16)Rows;
  ClearTextScreen();
  // The box stays until its timer closes it; it is not waited for.
  PoolPtr<CHAR16> Message(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Record->MessageStringId, NULL));
  CHAR16 NoTitle[] = u"";
  EFI_EVENT Timer = NULL;
  ShowInfoBoxWithTimeout(NoTitle, Message.Get(), Record->MessageTimeout, &Timer);
}

EFI_STATUS EFIAPI BootFlowShowPlatformImage(const BOOT_FLOW_RECORD *Record) {
  (VOID) Record;
  EFI_GUID Guid = PLATFORM_IMAGE_PROTOCOL_GUID;
  PLATFORM_IMAGE_PROTOCOL *Platform = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Platform);
  if (EFI_ERROR(Status)) return Status;
  if (Platform == NULL) return EFI_NOT_FOUND;
  UINTN X = 0, Y = 0;
  VOID *Image = NULL;
  Status = Platform->GetImage(Platform, &X, &Y, &Image);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Bytes = (const UINT8 *)Image;
  if (Bytes != NULL && Bytes[0] == 'B' && Bytes[1] == 'M') {
    // The BMP header's file size bounds the decoder.
    UINT32 FileSize = (UINT32)Bytes[2] | (UINT32)Bytes[3] << 8 | (UINT32)Bytes[4] << 16 | (UINT32)Bytes[5] << 24;
    UINTN Width = 0, Height = 0;
    DrawImageOnScreen(Image, FileSize, IMAGE_POSITION_EXPLICIT, X, Y, FALSE, &Width, &Height);
  }
  return Platform->Done(Platform);
}

VOID EFIAPI ShowSecureBootViolation(EFI_STATUS Status) {
  if (Status != EFI_SECURITY_VIOLATION) return;
  ShowViolationBox();
}

VOID EFIAPI ShowSecureBootViolationOnLoad(EFI_STATUS Status) {
  if (Status != EFI_SECURITY_VIOLATION && Status != EFI_ACCESS_DENIED) return;
  UINT32 Saved = gPostServices.PostState;
  gPostServices.PostState = POST_STATE_GRAPHICAL_SETUP;
  ShowViolationBox();
  gPostServices.PostState = Saved;
  ClearBgrtDisplayedStatus();
}

EFI_STATUS EFIAPI ReadRawSectionFromFvs(const EFI_GUID *FileGuid, VOID **Buffer, UINTN *Size, UINTN HandleCount,
                                        EFI_HANDLE *Handles) {
  EFI_STATUS Result = EFI_NOT_FOUND;
  EFI_GUID FvGuid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  for (UINTN I = 0; Handles != NULL && FileGuid != NULL && Buffer != NULL && Size != NULL && I < HandleCount; I++) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &FvGuid, (VOID **)&Fv)) || Fv == NULL) continue;
    *Buffer = NULL;
    *Size = 0;
    UINT32 Authentication = 0;
    EFI_STATUS Status = Fv->ReadSection(Fv, FileGuid, EFI_SECTION_RAW, 0, Buffer, Size, &Authentication);
    if (!EFI_ERROR(Status) || Status == EFI_BUFFER_TOO_SMALL) {
      Result = Status;
      break;
    }
  }
  FreePool(Handles);
  return Result;
}
