// The POST progress box: opened, updated and closed by the caller, which
// holds it by the handle the opening gave.
#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/PostBoxes.h"

namespace {

// The slot of an open progress box, or -1: a handle that is none of them
// is refused.
INTN FindProgressBox(const VOID *Box) {
  for (UINTN I = 0; Box != NULL && I < POST_PROGRESS_BOXES_MAX; I++)
    if (gPostBoxes.ProgressBoxes[I] == Box) return (INTN)I;
  return -1;
}

EFI_STATUS OpenProgressBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, VOID **Handle) {
  if (Handle == NULL) return EFI_INVALID_PARAMETER;
  INTN Slot = -1;
  for (UINTN I = 0; Slot < 0 && I < POST_PROGRESS_BOXES_MAX; I++)
    if (gPostBoxes.ProgressBoxes[I] == NULL) Slot = (INTN)I;
  if (Slot < 0) return EFI_OUT_OF_RESOURCES;
  VOID *Box = NULL;
  if (EFI_ERROR(UiMessageBoxCreate(&Box))) {
    if (Box != NULL) UiMethods(Box)->Destroy(Box, 1);
    return EFI_UNSUPPORTED;
  }
  SetStringAllLanguages(HII_HANDLE_SYSTEM, STR_PROGRESS_BOX_TITLE, Title != NULL ? Title : u"");
  SetStringAllLanguages(HII_HANDLE_SYSTEM, STR_PROGRESS_BOX_MESSAGE, Message != NULL ? Message : u"");
  UI_BOX_RECORD Record = {};
  Record.TitleId = STR_PROGRESS_BOX_TITLE;
  Record.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  Record.MessageId = STR_PROGRESS_BOX_MESSAGE;
  CONTROL_INFO Info;
  UiBoxControlInfo(&Info, &Record);
  UI_METHOD_TABLE *M = UiMethods(Box);
  EFI_STATUS Status = M->Initialize(Box, &Info);
  if (EFI_ERROR(Status)) {
    M->Destroy(Box, 1);
    return Status;
  }
  UI_MESSAGE_BOX *B = UiBoxOf(Box);
  if (Legend != NULL) B->Legend = (CHAR16 *)AllocateCopyPool(StrSize(Legend), Legend);
  B->Progress = 0;
  ((UI_MESSAGE_BOX_METHODS *)M)->SetType(Box, UI_BOX_PROGRESS);
  M->Draw(Box);
  FlushScreenBuffer();
  gPostBoxes.ProgressBoxes[Slot] = B;
  *Handle = Box;
  return EFI_SUCCESS;
}

// A new message goes into the box's own string: the first update makes it,
// later ones set it again, so that updates never pile up strings.
VOID SetProgressMessage(UI_MESSAGE_BOX *B, const CHAR16 *Message) {
  UINT8 *Statement = B->MemoStatement;
  if (Statement == NULL || Statement[0] != EFI_IFR_SUBTITLE_OP) return;
  UINT16 Id = 0;
  CopyMem(&Id, Statement + 2, sizeof Id);
  UINT16 New = SetStringAllLanguages(HII_HANDLE_SYSTEM, Id == STR_PROGRESS_BOX_MESSAGE ? 0 : Id, Message);
  if (New != 0 && New != HII_STRING_ID_NONE) CopyMem(Statement + 2, &New, sizeof New);
}

EFI_STATUS UpdateProgressBox(VOID **Handle, CHAR16 *Message, UINTN Value, POST_HOT_KEY *Key) {
  if (Handle == NULL || FindProgressBox(*Handle) < 0) return EFI_UNSUPPORTED;
  VOID *Box = *Handle;
  UI_MESSAGE_BOX *B = UiBoxOf(Box);
  B->Progress = Value;
  if (Message != NULL) SetProgressMessage(B, Message);
  UiMethods(Box)->Draw(Box);
  FlushScreenBuffer();
  // One key, waited for at most 50 ms.
  UI_ACTION_READER *Reader = NULL;
  if (EFI_ERROR(UiActionReaderCreate(&Reader))) return EFI_SUCCESS;
  if (!EFI_ERROR(Reader->Methods->GetAction(Reader)) && Reader->Action.Type == UI_ACTION_KEY && Key != NULL) {
    Key->ScanCode = Reader->Action.Data.Key.ScanCode;
    Key->UnicodeChar = Reader->Action.Data.Key.UnicodeChar;
    Key->ShiftState = Reader->Action.Data.Key.ShiftState;
  }
  return Reader->Methods->Destroy(Reader, 1);
}

EFI_STATUS CloseProgressBox(VOID **Handle) {
  if (Handle == NULL) return EFI_SUCCESS;
  INTN Slot = FindProgressBox(*Handle);
  if (Slot < 0) return EFI_SUCCESS;
  UiMethods(*Handle)->Destroy(*Handle, 1);
  gPostBoxes.ProgressBoxes[Slot] = NULL;
  *Handle = NULL;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI ShowProgressBox(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                  VOID **Box, POST_HOT_KEY *Key) {
  switch (Operation) {
    case POST_PROGRESS_OPEN:
      DebugLog(DEBUG_INFO, "POST progress box: [%S] %S\n", Title, Message);
      return OpenProgressBox(Title, Message, Legend, Box);
    case POST_PROGRESS_UPDATE: return UpdateProgressBox(Box, Message, Value, Key);
    case POST_PROGRESS_CLOSE: return CloseProgressBox(Box);
    default: return EFI_SUCCESS;
  }
}
