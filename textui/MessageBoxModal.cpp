// A message box run to completion over the POST action reader, the
// confirmation box of the engine's exit actions on top of it, and the box
// strings and state that the POST boxes share.
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/PostBoxes.h"

namespace {

constexpr PostBoxState kLoadedState = {
    NULL, UI_BOX_NO_CHOICE, UI_BOX_NO_CHOICE, {}, {}, {}, NULL, NULL, 0, {}, NULL, 0, 0, 0, POST_FIELDS_RUNNING,
};

VOID EFIAPI OnMessageBoxChoice(VOID *Container, VOID *Box, VOID *Record) {
  (VOID) Container;
  (VOID) Box;
  const UI_CHOICE_RECORD *R = (const UI_CHOICE_RECORD *)Record;
  if (R != NULL && R->Kind == UI_CONTEXT_CHOICE) gPostBoxes.ModalChoice = R->Selection;
}

VOID RunMessageBoxLoop(VOID *Box, UI_ACTION_READER *Reader) {
  UI_CHOICE_RECORD Record = {UI_CONTEXT_CHOICE, sizeof(UI_CHOICE_RECORD), 0, {}};
  gPostBoxes.ModalChoice = UI_BOX_NO_CHOICE;
  UI_METHOD_TABLE *M = UiMethods(Box);
  M->SetCallback(Box, NULL, OnMessageBoxChoice, &Record);
  while (gPostBoxes.ModalChoice == UI_BOX_NO_CHOICE) {
    Reader->Methods->ClearAction(Reader);
    M->Draw(Box);
    if (EFI_ERROR(Reader->Methods->GetAction(Reader))) continue;
    if (EFI_ERROR(M->HandleAction(Box, &Reader->Action))) gPostBoxes.ModalChoice = UI_BOX_NO_CHOICE;
    FlushScreenBuffer();
  }
}

}  // namespace

constinit PostBoxState gPostBoxes = kLoadedState;

VOID EFIAPI ResetPostBoxState(VOID) { gPostBoxes = kLoadedState; }

BOOLEAN EFIAPI SetBoxStrings(UI_BOX_RECORD *Record, const CHAR16 *Title, const CHAR16 *Message) {
  if (Record == NULL) return FALSE;
  Record->HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  UINT16 TitleId = SetStringAllLanguages(HII_HANDLE_SYSTEM, Record->TitleId, Title != NULL ? Title : u"");
  UINT16 MessageId = SetStringAllLanguages(HII_HANDLE_SYSTEM, Record->MessageId, Message != NULL ? Message : u"");
  if (TitleId == 0 || TitleId == HII_STRING_ID_NONE || MessageId == 0 || MessageId == HII_STRING_ID_NONE) return FALSE;
  Record->TitleId = TitleId;
  Record->MessageId = MessageId;
  return TRUE;
}

UINT8 EFIAPI ShowMessageBoxModal(UI_BOX_RECORD *Record, UINT8 Type) {
  if (Record == NULL) return UI_BOX_NO_CHOICE;
  // 1.
  VOID *Box = NULL;
  if (EFI_ERROR(UiMessageBoxCreate(&Box))) {
    if (Box != NULL) UiMethods(Box)->Destroy(Box, 1);
    return UI_BOX_NO_CHOICE;
  }
  UI_METHOD_TABLE *M = UiMethods(Box);
  CONTROL_INFO Info;
  UiBoxControlInfo(&Info, Record);
  if (EFI_ERROR(M->Initialize(Box, &Info))) {
    M->Destroy(Box, 1);
    return UI_BOX_NO_CHOICE;
  }
  ((UI_MESSAGE_BOX_METHODS *)M)->SetType(Box, Type);
  // 2. Without the caller's reader the box makes one of its own.
  UI_ACTION_READER *Own = NULL;
  UI_ACTION_READER *Reader = gPostBoxes.ActionReader;
  if (Reader == NULL) {
    if (EFI_ERROR(UiActionReaderCreate(&Own))) {
      M->Destroy(Box, 1);
      return UI_BOX_NO_CHOICE;
    }
    Reader = Own;
  }
  RunMessageBoxLoop(Box, Reader);
  UINT8 Choice = gPostBoxes.ModalChoice;
  // 4.
  M->Destroy(Box, 1);
  if (Own != NULL) Own->Methods->Destroy(Own, 1);
  return Choice;
}

UINTN EFIAPI ShowConfirmationBox(UINT16 TitleId, UINT16 TextId) {
  UI_BOX_RECORD Record = {};
  Record.TitleId = TitleId;
  Record.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  Record.MessageId = TextId;
  UINT8 Choice = ShowMessageBoxModal(&Record, UI_BOX_YES_NO);
  DebugLog(DEBUG_INFO, "confirmation box %d/%d answered %d\n", (INT32)TitleId, (INT32)TextId, (INT32)Choice);
  return Choice;
}
