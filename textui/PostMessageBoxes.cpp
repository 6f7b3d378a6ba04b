// The POST message box and the option box with its buttons and hot keys.
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/KeyInput.h"
#include "textui/PostBoxes.h"

namespace {

BOOLEAN HasConOut() { return St() != NULL && St()->ConOut != NULL; }

// The POST action reader for one box; one that a box further out made is
// shared and left to it.
class PostReader {
 public:
  PostReader() = default;
  PostReader(const PostReader &) = delete;
  PostReader &operator=(const PostReader &) = delete;
  EFI_STATUS Open() {
    if (gPostBoxes.ActionReader != NULL) return EFI_SUCCESS;
    EFI_STATUS Status = UiActionReaderCreate(&gPostBoxes.ActionReader);
    if (EFI_ERROR(Status)) {
      FreePoolAndClear(&gPostBoxes.ActionReader);
      return Status;
    }
    Own_ = TRUE;
    return EFI_SUCCESS;
  }
  ~PostReader() {
    if (!Own_) return;
    UiActionReaderDestroy(gPostBoxes.ActionReader, 1);
    gPostBoxes.ActionReader = NULL;
  }

 private:
  BOOLEAN Own_ = FALSE;
};

VOID EFIAPI StoreClickCallback(VOID *Container, VOID *Box, VOID *Record) {
  (VOID) Container;
  (VOID) Box;
  const UI_CHOICE_RECORD *R = (const UI_CHOICE_RECORD *)Record;
  if (R != NULL && R->Kind == UI_CONTEXT_CHOICE) gPostBoxes.OptionChoice = R->Selection;
}

// The hot key the action's key is, or NULL.
const POST_HOT_KEY *MatchingHotKey(const UI_ACTION &Action, const POST_HOT_KEY *HotKeys, UINTN Count) {
  if (Action.Type != UI_ACTION_KEY) return NULL;
  const UI_KEY_RECORD &K = Action.Data.Key;
  for (UINTN I = 0; I < Count; I++)
    if (HotKeys[I].ScanCode == K.ScanCode && HotKeys[I].UnicodeChar == K.UnicodeChar &&
        MatchKeyShiftState(K.ShiftState, HotKeys[I].ShiftState))
      return &HotKeys[I];
  return NULL;
}

// Runs the option box until a button is chosen, a hot key is pressed, or
// (without hot keys) any key ends a box without buttons.
VOID RunOptionBox(VOID *Box, UINT8 BoxType, const POST_HOT_KEY *HotKeys, UINTN HotKeyCount, POST_HOT_KEY *Key) {
  UI_ACTION_READER *Reader = gPostBoxes.ActionReader;
  UI_METHOD_TABLE *M = UiMethods(Box);
  while (gPostBoxes.OptionChoice == UI_BOX_NO_CHOICE) {
    Reader->Methods->ClearAction(Reader);
    M->Draw(Box);
    if (EFI_ERROR(Reader->Methods->GetAction(Reader))) continue;
    M->HandleAction(Box, &Reader->Action);
    FlushScreenBuffer();
    if (HotKeyCount != 0) {
      if (MatchingHotKey(Reader->Action, HotKeys, HotKeyCount) != NULL) {
        if (Key != NULL) {
          Key->ScanCode = Reader->Action.Data.Key.ScanCode;
          Key->UnicodeChar = Reader->Action.Data.Key.UnicodeChar;
          Key->ShiftState = Reader->Action.Data.Key.ShiftState;
        }
        return;
      }
    } else if (BoxType == UI_BOX_NONE && Reader->Action.Type == UI_ACTION_KEY) {
      return;
    }
  }
}

}  // namespace

EFI_STATUS EFIAPI ShowPostMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice) {
  const CHAR8 *Kind = BoxType == UI_BOX_OK ? "message box" : "question box";
  DebugLog(DEBUG_INFO, "POST %a: [%S] %S\n", Kind, Title, Message);
  // 1.
  if (!SetBoxStrings(&gPostBoxes.MessageRecord, Title, Message)) return EFI_OUT_OF_RESOURCES;
  PostReader Reader;
  EFI_STATUS Status = Reader.Open();
  if (EFI_ERROR(Status)) return Status;
  // 2-3.
  UINT8 Answer = ShowMessageBoxModal(&gPostBoxes.MessageRecord, BoxType);
  DebugLog(DEBUG_INFO, "POST %a answered %d\n", Kind, (INT32)Answer);
  if (Choice != NULL) *Choice = Answer;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowOptionsMessageBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind,
                                        UINT8 BoxType, UINT16 *ButtonIds, UINTN ButtonCount, POST_HOT_KEY *HotKeys,
                                        UINTN HotKeyCount, UINT8 *Choice, POST_HOT_KEY *Key) {
  // 1.
  if (!HasConOut()) return EFI_NOT_READY;
  if (Title == NULL || Message == NULL || (BoxType == UI_BOX_CUSTOM && ButtonIds == NULL) ||
      (ButtonCount != 0 && ButtonIds == NULL) || (HotKeyCount != 0 && HotKeys == NULL))
    return EFI_INVALID_PARAMETER;
  if (BoxType == UI_BOX_CUSTOM && ButtonCount > UI_BOX_MAX_CUSTOM_BUTTONS) return EFI_UNSUPPORTED;
  DebugLog(DEBUG_INFO, "POST option box: [%S] %S\n", Title, Message);
  // 2.
  if (!SetBoxStrings(&gPostBoxes.OptionRecord, Title, Message)) return EFI_OUT_OF_RESOURCES;
  PostReader Reader;
  EFI_STATUS Status = Reader.Open();
  if (EFI_ERROR(Status)) return Status;
  VOID *Box = NULL;
  if (EFI_ERROR(UiMessageBoxCreate(&Box))) {
    if (Box != NULL) UiMethods(Box)->Destroy(Box, 1);
    return UI_BOX_NO_CHOICE;
  }
  // 3.
  UI_MESSAGE_BOX *B = UiBoxOf(Box);
  UI_METHOD_TABLE *M = UiMethods(Box);
  B->ColourKind = ColourKind & ~POST_BOX_CLEAR_SCREEN;
  if (Legend != NULL) B->Legend = (CHAR16 *)AllocateCopyPool(StrSize(Legend), Legend);
  UINTN Buttons = ButtonCount < UI_BOX_MAX_CUSTOM_BUTTONS ? ButtonCount : UI_BOX_MAX_CUSTOM_BUTTONS;
  if (Buttons != 0) {
    B->ButtonIds = (UINT16 *)AllocateCopyPool(Buttons * sizeof(UINT16), ButtonIds);
    B->ButtonCount = B->ButtonIds != NULL ? (UINT16)Buttons : 0;
  }
  CONTROL_INFO Info;
  UiBoxControlInfo(&Info, &gPostBoxes.OptionRecord);
  Status = M->Initialize(Box, &Info);
  gPostBoxes.OptionChoice = UI_BOX_NO_CHOICE;
  if (!EFI_ERROR(Status)) {
    ((UI_MESSAGE_BOX_METHODS *)M)->SetType(Box, BoxType);
    UI_CHOICE_RECORD Record = {UI_CONTEXT_CHOICE, sizeof(UI_CHOICE_RECORD), 0, {}};
    M->SetCallback(Box, NULL, StoreClickCallback, &Record);
    if ((ColourKind & POST_BOX_CLEAR_SCREEN) != 0) ClearScreen();
    // 4.
    RunOptionBox(Box, BoxType, HotKeys, HotKeyCount, Key);
  }
  // 5.
  if (gPostBoxes.OptionChoice != UI_BOX_NO_CHOICE && Choice != NULL) *Choice = gPostBoxes.OptionChoice;
  DebugLog(DEBUG_INFO, "POST option box answered %d\n", (INT32)gPostBoxes.OptionChoice);
  M->Destroy(Box, 1);
  return Status;
}
