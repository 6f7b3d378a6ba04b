// This module's own versions of the services it takes from other modules:
// each does the least that lets the text screens run on their own, and is
// replaced when the owning module points its slot at the real routine.
#include "SetupTypes.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/HiiString.h"

namespace {

UINT32 gStandInPostState = POST_STATE_CONSOLE_NOT_STARTED;

// Characters that the console font draws two cells wide.
BOOLEAN IsWideCodePoint(CHAR16 Ch) {
  static const struct {
    CHAR16 First, Last;
  } kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
      {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
  };
  for (UINTN I = 0; I < ARRAY_SIZE(kWide); I++)
    if (Ch >= kWide[I].First && Ch <= kWide[I].Last) return TRUE;
  return FALSE;
}

// One cell per character, two for the wide ones, instead of the glyph widths
// of the HII font.
UINTN EFIAPI StandInGetStringWidth(const CHAR16 *String) {
  if (String == NULL) return 0;
  UINTN Cells = 0;
  for (; *String != 0; String++) Cells += IsWideCodePoint(*String) ? 2 : 1;
  return Cells * 19;
}

// NewString or SetString in exactly the language given.
UINT16 EFIAPI StandInSetHiiStringForLanguage(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language,
                                             const CHAR16 *String) {
  if (Bs() == NULL || Language == NULL || String == NULL) return 0xFFFF;
  EFI_GUID Guid = EFI_HII_STRING_PROTOCOL_GUID;
  EFI_HII_STRING_PROTOCOL *Hii = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Hii)) || Hii == NULL) return 0xFFFF;
  CHAR8 Ascii[64];
  UINTN I = 0;
  for (; Language[I] != 0 && I + 1 < sizeof Ascii; I++) Ascii[I] = (CHAR8)Language[I];
  Ascii[I] = 0;
  EFI_STRING_ID NewId = Id;
  EFI_STATUS Status = Id == 0 ? Hii->NewString(Hii, HiiHandle, &NewId, Ascii, NULL, String, NULL)
                              : Hii->SetString(Hii, HiiHandle, Id, Ascii, String, NULL);
  return EFI_ERROR(Status) ? (UINT16)0xFFFF : (UINT16)NewId;
}

VOID EFIAPI StandInInitPlatformLanguages(VOID) {}

// A table of one language.
UINTN EFIAPI StandInLanguageCount(VOID) { return 1; }

const CHAR16 *EFIAPI StandInLanguageCode(UINTN Index) { return Index == 0 ? u"en-US" : NULL; }

// A fresh read of the setup variable that holds the passwords.
EFI_STATUS EFIAPI StandInReadPasswordVariable(VOID **Buffer, UINTN *Size) {
  if (Buffer == NULL || Size == NULL) return EFI_INVALID_PARAMETER;
  *Buffer = NULL;
  *Size = 0;
  const VARIABLE_INFO *Info = GetVariableInfo(VAR_INDEX_PASSWORD);
  if (Info == NULL) return EFI_NOT_FOUND;
  *Buffer = GetVariableAlloc(Info->Name, &Info->VendorGuid, NULL, Size);
  return *Buffer != NULL ? EFI_SUCCESS : EFI_NOT_FOUND;
}

BOOLEAN ProtocolPresent(EFI_GUID Guid) {
  VOID *Interface = NULL;
  return Bs() != NULL && !EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, &Interface)) && Interface != NULL;
}

// What is installed now stands for what has arrived. The arrival of Graphics
// Output also hands its instance to the text screen.
UINT32 EFIAPI StandInConsoleReadyMask(VOID) {
  UINT32 Mask = 0;
  if (ProtocolPresent(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID)) {
    Mask |= CONSOLE_READY_GRAPHICS_OUTPUT;
    if (gTextScreen.GraphicsOutput == NULL) LocateGraphicsOutput();
  }
  if (ProtocolPresent(EFI_CONSOLE_CONTROL_PROTOCOL_GUID)) Mask |= CONSOLE_READY_CONSOLE_CONTROL;
  if (St() != NULL && St()->ConIn != NULL) Mask |= CONSOLE_READY_TEXT_INPUT;
  if (St() != NULL && St()->ConOut != NULL) Mask |= CONSOLE_READY_TEXT_OUTPUT;
  return Mask;
}

EFI_CONSOLE_CONTROL_PROTOCOL *EFIAPI StandInArrivedConsoleControl(VOID) {
  EFI_GUID Guid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;
  EFI_CONSOLE_CONTROL_PROTOCOL *Interface = NULL;
  if (Bs() == NULL || EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Interface))) return NULL;
  return Interface;
}

EFI_STATUS EFIAPI StandInPostAdvanceProgressBar(VOID) { return EFI_UNSUPPORTED; }

VOID EFIAPI StandInLoadBootOptionHotKeys(VOID) {}

// The boot code's reader of firmware-volume sections replaces this one; the
// text screens alone find no raw section (no logo).
EFI_STATUS EFIAPI StandInReadRawSectionFromFvs(const EFI_GUID *FileGuid, VOID **Buffer, UINTN *Size,
                                               UINTN HandleCount, EFI_HANDLE *Handles) {
  (VOID) FileGuid;
  (VOID) Buffer;
  (VOID) Size;
  (VOID) HandleCount;
  FreePool(Handles);
  return EFI_NOT_FOUND;
}

UINT8 gStandInConsoleFlags[8];

// Nearest-neighbour sampling until the board's bilinear scaler is connected.
VOID EFIAPI StandInScaleImageBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth,
                                      UINTN SourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination,
                                      UINTN DestinationWidth, UINTN DestinationHeight) {
  if (DestinationWidth == 0 || DestinationHeight == 0) return;
  for (UINTN R = 0; R < DestinationHeight; R++)
    for (UINTN C = 0; C < DestinationWidth; C++)
      Destination[R * DestinationWidth + C] =
          Source[R * SourceHeight / DestinationHeight * SourceWidth + C * SourceWidth / DestinationWidth];
}

constexpr TextUiExternals kStandIns = {
    StandInGetStringWidth,        StandInSetHiiStringForLanguage,
    StandInInitPlatformLanguages, StandInLanguageCount,
    StandInLanguageCode,          StandInReadPasswordVariable,
    &gStandInPostState,           StandInConsoleReadyMask,
    StandInArrivedConsoleControl, StandInPostAdvanceProgressBar,
    StandInLoadBootOptionHotKeys, StandInReadRawSectionFromFvs,
    gStandInConsoleFlags,         StandInScaleImageBilinear,
};

}  // namespace

constinit TextUiExternals gTextUiExternals = kStandIns;

VOID EFIAPI ResetTextUiExternals(VOID) {
  gTextUiExternals = kStandIns;
  gStandInPostState = POST_STATE_CONSOLE_NOT_STARTED;
  ZeroMem(gStandInConsoleFlags, sizeof gStandInConsoleFlags);
}
