// The message box of the graphical setup (over the confirmation popup), the
// progress popup and the edit box.
#include "frontend/pages/GuiPopups.h"

#include "efi/protocols/FirmwarePointer.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"
#include "toolkit/RenderManager.h"
#include "toolkit/widgets/ItemList.h"
#include "toolkit/widgets/Widget.h"
#include "toolkit/widgets/WidgetEvents.h"

GuiPopupsState gGuiPopups;

namespace {

#define LAYOUT_OK 0x43
#define LAYOUT_CANCEL 0x44
#define OK_ALONE_X 480

VOID SetPopupActive(BOOLEAN Active) {
  gConfirmPopup.GuiPopupActive = Active;
  gListPopup.GuiPopupActive = Active ? 1 : 0;
}

// Shows a popup and runs the modal loop until a handler ends it (one turn
// while the single-turn flag is set); a press that opened it goes no further.
VOID RunPopup(GuiNode *Root, GuiItem *Focus) {
  NavigationState &N = gNavigation;
  CGuiManager *Gui = GetGuiManager();
  if (Root == NULL || Gui == NULL) return;
  ShowPage(Root, Focus);
  Gui->PrimaryHeld = FALSE;
  BOOLEAN WasModal = N.ModalPopupActive;
  N.ModalPopupActive = TRUE;
  Gui->ModalExitFlag = FALSE;
  Gui->RunModalLoop();
  Gui->ModalExitFlag = FALSE;
  N.ModalPopupActive = WasModal;
}

// The Ok-only box: the popup built anew with its Ok button centred and no
// Cancel; afterwards built once more as it was.
VOID RebuildConfirmPopup(BOOLEAN OkAlone) {
  GuiNode *Old = FixedPageRoot(FixedConfirmPopup);
  if (Old != NULL) {
    ReleaseNodeWidgets(Old);
    DestroyNodeTree(Old);
    SetFixedPageRoot(FixedConfirmPopup, NULL);
  }
  GuiNode *Root = BuildConfirmPopup();
  SetFixedPageRoot(FixedConfirmPopup, Root);
  if (Root == NULL || !OkAlone) return;
  GuiNode *Cancel = FindNodeByLayoutId(Root, LAYOUT_CANCEL);
  if (Cancel != NULL) {
    RemoveChildNode(Root, Cancel);
    DestroyNodeTree(Cancel);
  }
  // A node's style rows replace its attributes: the whole button, moved.
  const StyleRow Centred[] = {STYLE_RECT(CONFIRM_NODE_OK, OK_ALONE_X, 534, 130, 35),
                              StyleValue(CONFIRM_NODE_OK, ATTR_BACKGROUND, 0xFF3C3D40),
                              StyleValue(CONFIRM_NODE_OK, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
                              StyleValue(CONFIRM_NODE_OK, ATTR_FOCUSED_TEXT, 0xFFF2B700),
                              StyleValue(CONFIRM_NODE_OK, ATTR_HOVER_TEXT, 0xFFF2B700),
                              StyleValue(CONFIRM_NODE_OK, ATTR_ALIGNMENT, 1),
                              StyleValue(CONFIRM_NODE_OK, ATTR_FONT_SIZE, 16),
                              STYLE_END(CONFIRM_NODE_OK),
                              STYLE_TABLE_END};
  ApplyStyleTable(Root, Centred);
}

// ---- The progress popup ----

#define LAYOUT_PROGRESS_ROOT 0x45
#define LAYOUT_PROGRESS_TITLE 0x48
#define LAYOUT_PROGRESS_TEXT 0x49
#define LAYOUT_PROGRESS_PERCENT 0x4A
#define LAYOUT_PROGRESS_BAR 0x4B
#define SUB_PROGRESS_BAR 0x10121
#define EDIT_PROGRESS 212
#define STR_PROGRESS_TITLE 118
#define STR_PROGRESS_MESSAGE 119

const GuiLayoutRow kProgressRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0, LAYOUT_PROGRESS_ROOT, 4096},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_PROGRESS_ROOT, 0x46, 4097},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_PROGRESS_ROOT, 0x47, 4098},
    {NULL, STR_PROGRESS_TITLE, 105, WIDGET_TEXT, LAYOUT_PROGRESS_ROOT, LAYOUT_PROGRESS_TITLE, 4099},
    {NULL, STR_PROGRESS_MESSAGE, 105, WIDGET_TEXT, LAYOUT_PROGRESS_ROOT, LAYOUT_PROGRESS_TEXT, 4100},
    {NULL, HII_STRING_ID_NONE, 105, WIDGET_TEXT, LAYOUT_PROGRESS_ROOT, LAYOUT_PROGRESS_PERCENT, 4101},
    {NULL, HII_STRING_ID_NONE, 113, WIDGET_PROGRESS_BAR, LAYOUT_PROGRESS_ROOT, LAYOUT_PROGRESS_BAR, 4102},
    {NULL, 0, 0, 0, 0, 0, 0},
};

constexpr StyleRow kProgressStyles[] = {
    STYLE_RECT(4096, 0, 0, 1024, 768),
    STYLE_END(4096),
    STYLE_RECT(4097, 0, 0, 1024, 768),
    StyleValue(4097, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(4097, ATTR_ALPHA, 70),
    STYLE_END(4097),
    STYLE_RECT(4098, 0, 259, 1024, 250),
    StyleValue(4098, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(4098),
    STYLE_RECT(4099, 225, 269, 600, 30),
    StyleValue(4099, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(4099, ATTR_FONT_SIZE, 18),
    STYLE_END(4099),
    STYLE_RECT(4100, 225, 309, 600, 60),
    StyleValue(4100, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(4100, ATTR_FONT_SIZE, 14),
    STYLE_END(4100),
    STYLE_RECT(4101, 225, 379, 600, 24),
    StyleValue(4101, ATTR_TEXT_COLOUR, 0xFFF2B700),
    StyleValue(4101, ATTR_FONT_SIZE, 14),
    STYLE_END(4101),
    STYLE_RECT(4102, 225, 419, 574, 24),
    StyleValue(4102, ATTR_BACKGROUND, 0xFF3C3D40),
    STYLE_END(4102),
    STYLE_TABLE_END,
};

UINT32 ProgressSubKind(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case LAYOUT_PROGRESS_ROOT: return SUB_PROGRESS_ROOT;
    case LAYOUT_PROGRESS_TITLE:
    case LAYOUT_PROGRESS_TEXT:
    case LAYOUT_PROGRESS_PERCENT: return SUB_LABEL_TEXT;
    case LAYOUT_PROGRESS_BAR: return SUB_PROGRESS_BAR;
    default: return 0;
  }
}

GuiNode *ProgressRoot() { return FixedPageRoot(FixedProgressPopup); }

// The nodes 0x48-0x4A take the title, text and percentage string ids.
VOID SetProgressTexts(UINT16 TitleId, UINT16 TextId, UINT16 PercentId) {
  GuiNode *R = ProgressRoot();
  if (ItemOf(R) == NULL || ItemOf(R)->SubKind != SUB_PROGRESS_ROOT) return;
  const struct {
    UINT32 Layout;
    UINT16 Id;
  } Texts[] = {{LAYOUT_PROGRESS_TITLE, TitleId}, {LAYOUT_PROGRESS_TEXT, TextId}, {LAYOUT_PROGRESS_PERCENT, PercentId}};
  for (const auto &T : Texts) {
    GuiNode *Node = FindNodeByLayoutId(R, T.Layout);
    if (PopupItemData *D = PopupData(Node)) D->StringId = T.Id;
    RaiseDirty(Node, DIRTY_TEXT);
  }
}

// The title and message into the system's strings 118 and 119.
VOID SetProgressStrings(const CHAR16 *Title, const CHAR16 *Message) {
  SetStringAllLanguages(HII_HANDLE_SYSTEM, STR_PROGRESS_TITLE, Title != NULL ? Title : u"");
  SetStringAllLanguages(HII_HANDLE_SYSTEM, STR_PROGRESS_MESSAGE, Message != NULL ? Message : u"");
}

// The mouse cursor steps back while the progress popup is up.
VOID ShowCursor(BOOLEAN Shown) {
  POINTER_DEVICE_PROTOCOL *Pointer = gGraphicalSetup.PointerDevice;
  if (Pointer != NULL && Pointer->SetCursorVisible != NULL)
    Pointer->SetCursorVisible(Pointer, Shown ? POINTER_CURSOR_SHOWN : POINTER_CURSOR_HIDDEN);
  CRenderManager *Render = GetRenderManager();
  if (Render != NULL && Render->CursorElement != NULL) Render->CursorElement->SetVisible(Shown);
}

// ---- The edit box ----

#define LAYOUT_EDIT_ROOT 0x9000
#define LAYOUT_EDIT_TITLE 0x9004
#define LAYOUT_EDIT_PROMPT 0x9005
#define LAYOUT_EDIT_FIELD 0x9006
#define SUB_EDIT_LABEL 0x10013
#define SUB_EDIT_FIELD 0x1001F
#define SUB_EDIT_BUTTON 0x10015
#define STR_EDIT_BOX_TITLE 503
#define STR_EDIT_BOX_PROMPT 504

const GuiLayoutRow kEditRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, LAYOUT_EDIT_ROOT, 40960},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_EDIT_ROOT, 0x9001, 40961},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_EDIT_ROOT, 0x9002, 40962},
    {NULL, STR_EDIT_BOX_TITLE, 105, WIDGET_TEXT, LAYOUT_EDIT_ROOT, LAYOUT_EDIT_TITLE, 40964},
    {NULL, STR_EDIT_BOX_PROMPT, 105, WIDGET_TEXT, LAYOUT_EDIT_ROOT, LAYOUT_EDIT_PROMPT, 40965},
    {(VOID *)CloseEditBox, HII_STRING_ID_NONE, 105, WIDGET_EDIT, LAYOUT_EDIT_ROOT, LAYOUT_EDIT_FIELD, 40966},
    {(VOID *)OnEditBoxOk, STR_OK, 105, WIDGET_TEXT_IMAGE, LAYOUT_EDIT_ROOT, 0x9007, 40967},
    {(VOID *)CloseEditBox, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, LAYOUT_EDIT_ROOT, 0x9008, 40968},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define EDIT_BUTTON(Node, X)                                                                           \
  STYLE_RECT(Node, X, 534, 130, 35), StyleValue(Node, ATTR_BACKGROUND, 0xFF3C3D40),                    \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_HOVER_TEXT, 0xFFF2B700), StyleValue(Node, ATTR_ALIGNMENT, 1),              \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)

constexpr StyleRow kEditStyles[] = {
    STYLE_RECT(40960, 0, 0, 1024, 768),
    STYLE_END(40960),
    STYLE_RECT(40961, 0, 0, 1024, 768),
    StyleValue(40961, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(40961, ATTR_ALPHA, 70),
    STYLE_END(40961),
    STYLE_RECT(40962, 0, 229, 1024, 350),
    StyleValue(40962, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(40962),
    STYLE_RECT(40964, 225, 239, 600, 30),
    StyleValue(40964, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(40964, ATTR_FONT_SIZE, 18),
    STYLE_END(40964),
    STYLE_RECT(40965, 225, 299, 600, 30),
    StyleValue(40965, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(40965, ATTR_FONT_SIZE, 14),
    STYLE_END(40965),
    STYLE_RECT(40966, 225, 349, 574, 32),
    StyleValue(40966, ATTR_BACKGROUND, 0xFF101820),
    StyleValue(40966, ATTR_TEXT_COLOUR, 0xFFF2B700),
    StyleValue(40966, ATTR_FONT_SIZE, 16),
    STYLE_END(40966),
    EDIT_BUTTON(40967, 520),
    EDIT_BUTTON(40968, 660),
    STYLE_TABLE_END,
};

UINT32 EditSubKind(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case LAYOUT_EDIT_ROOT: return SUB_POPUP_ROOT;
    case LAYOUT_EDIT_TITLE:
    case LAYOUT_EDIT_PROMPT: return SUB_EDIT_LABEL;
    case LAYOUT_EDIT_FIELD: return SUB_EDIT_FIELD;
    case 0x9007:
    case 0x9008: return SUB_EDIT_BUTTON;
    default: return 0;
  }
}

GuiNode *BuildEditBoxPopup() {
  GuiNode *Built = NULL;
  if (EFI_ERROR(BuildPopupTree(kEditRows, EditSubKind, kEditStyles, 0, &Built))) return NULL;
  Built->Interactive = 1;
  GuiNode *Field = FindNodeByLayoutId(Built, LAYOUT_EDIT_FIELD);
  if (Field != NULL) Field->EditFormat = EDIT_LENGTHS;
  return Built;
}

// A string of the caller's package copied into a string of the system's,
// made on first use and reused; the built-in texts stay as they are.
UINT16 CopyIntoSystemString(EFI_HII_HANDLE Handle, UINT16 Id, UINT16 *Kept) {
  UINTN Size = 0;
  CHAR16 *Text = NULL;
  EFI_STATUS Status = Id == HII_STRING_ID_NONE ? EFI_NOT_FOUND : GetHiiStringAlloc(Handle, Id, &Size, &Text);
  UINT16 Made = SetStringAllLanguages(HII_HANDLE_SYSTEM, *Kept, !EFI_ERROR(Status) && Text != NULL ? Text : u"");
  FreePool(Text);
  if (Made != 0 && Made != HII_STRING_ID_NONE) *Kept = Made;
  return *Kept != 0 ? *Kept : (UINT16)HII_STRING_ID_NONE;
}

VOID EndEditBoxTarget() {
  GuiPageBuffers &B = gNavigation.Buffers;
  B.EditBoxTarget = NULL;
  B.EditBoxTargetChars = 0;
  B.EditBoxMaximum = 0;
  ZeroMem(B.EditBoxText, sizeof B.EditBoxText);
}

}  // namespace

UINT8 ShowMessageBoxIds(UINT16 TitleId, UINT16 TextId, UINT8 Type) {
  ConfirmPopupState &C = gConfirmPopup;
  // 1.
  BOOLEAN WasActive = C.GuiPopupActive;
  SetPopupActive(TRUE);
  C.MessageBoxResult = 1;
  // 2.-4.
  if (Type == GUI_MESSAGE_BOX_OK) RebuildConfirmPopup(TRUE);
  SetConfirmPopupText(TitleId, TextId, GUI_ACTION_MESSAGE_BOX);
  GuiNode *Root = FixedPageRoot(FixedConfirmPopup);
  if (Type == GUI_MESSAGE_BOX_YES_NO && Root != NULL) {
    PopupItemData *Ok = PopupData(FindNodeByLayoutId(Root, LAYOUT_OK));
    PopupItemData *Cancel = PopupData(FindNodeByLayoutId(Root, LAYOUT_CANCEL));
    if (Ok != NULL) Ok->StringId = STR_YES;
    if (Cancel != NULL) Cancel->StringId = STR_NO;
  }
  // 5.
  if (Root != NULL && GetGuiManager() != NULL) {
    RunPopup(Root, ItemOf(FindNodeByLayoutId(Root, LAYOUT_OK)));
    ShowCurrentPageAgain();
  }
  SetPopupActive(WasActive);
  // 6.
  if (Type == GUI_MESSAGE_BOX_OK) RebuildConfirmPopup(FALSE);
  DebugLog(DEBUG_INFO, "Setup: message box answered %d\n", (INT32)C.MessageBoxResult);
  return C.MessageBoxResult;
}

EFI_STATUS EFIAPI ShowMessagePopup(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice) {
  GuiPopupsState &P = gGuiPopups;
  UINT16 TitleId = SetStringAllLanguages(HII_HANDLE_SYSTEM, P.TitleId, Title != NULL ? Title : u"");
  UINT16 TextId = SetStringAllLanguages(HII_HANDLE_SYSTEM, P.TextId, Message != NULL ? Message : u"");
  if (TitleId != 0) P.TitleId = TitleId;
  if (TextId != 0) P.TextId = TextId;
  DebugLog(DEBUG_INFO, "Setup: message box %S: %S\n", Title != NULL ? Title : u"", Message != NULL ? Message : u"");
  UINT8 Answer = ShowMessageBoxIds(P.TitleId, P.TextId, Type);
  if (Choice != NULL) *Choice = Answer;
  return EFI_SUCCESS;
}

VOID EFIAPI ShowSetupVarMessagePopup(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type, UINT8 *Choice) {
  // Through the POST services' box: this popup while the graphical setup
  // runs, their own text box before and after it.
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post)) || Post == NULL) {
    if (Choice != NULL) *Choice = 1;
    return;
  }
  LOG_IF_FAILED(Post->PostShowMessageBox((CHAR16 *)Title, (CHAR16 *)Text, Type, Choice));
}

VOID EFIAPI ShowWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type) {
  ShowMessagePopup((CHAR16 *)Title, (CHAR16 *)Text, Type, NULL);
}

// ---- The progress popup ----

GuiNode *EFIAPI BuildProgressPopup(VOID) {
  GuiNode *Built = NULL;
  if (EFI_ERROR(BuildPopupTree(kProgressRows, ProgressSubKind, kProgressStyles, 0, &Built))) return NULL;
  GuiNode *Bar = FindNodeByLayoutId(Built, LAYOUT_PROGRESS_BAR);
  if (Bar != NULL) Bar->EditFormat = EDIT_PROGRESS;
  return Built;
}

VOID FormatProgressText(UINT32 Percentage, UINT8 Dots, CHAR16 Text[PROGRESS_TEXT_CHARS + 1]) {
  static const CHAR8 kLead[] = "Progress: ";
  UINTN N = 0;
  for (UINTN I = 0; kLead[I] != 0; I++) Text[N++] = (CHAR16)kLead[I];
  UINT32 Shown = Percentage < 99 ? Percentage : 99;
  if (Shown >= 10) Text[N++] = (CHAR16)(u'0' + Shown / 10);
  Text[N++] = (CHAR16)(u'0' + Shown % 10);
  Text[N++] = u'%';
  for (UINT8 I = 0; Percentage >= 100 && I < Dots && I < 3; I++) Text[N++] = u'.';
  Text[N] = 0;
}

UINT32 *EFIAPI ProgressPopupValue(VOID) {
  const GuiPopupsState &P = gGuiPopups;
  if (!P.ProgressOpen) return NULL;
  UINT32 *Cell = (UINT32 *)AllocatePool(sizeof(UINT32));
  if (Cell != NULL) *Cell = P.Percentage;
  return Cell;
}

EFI_STATUS EFIAPI ShowProgress(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                               VOID **Box, POST_HOT_KEY *Key) {
  (VOID) Legend;
  (VOID) Key;
  GuiPopupsState &P = gGuiPopups;
  GuiNode *Root = ProgressRoot();
  GuiNode *Bar = FindNodeByLayoutId(Root, LAYOUT_PROGRESS_BAR);
  UINT32 Percentage = Value > 100 ? 100 : (UINT32)Value;
  switch (Operation) {
    case POST_PROGRESS_OPEN:
      SetProgressStrings(Title, Message);
      P.ProgressOpen = TRUE;
      P.Percentage = Percentage;
      P.Dots = 0;
      SetProgressTexts(STR_PROGRESS_TITLE, STR_PROGRESS_MESSAGE, 0);
      RaiseDirty(Bar, DIRTY_UPDATE);
      ShowCursor(FALSE);
      if (Box != NULL) *Box = Root;
      DebugLog(DEBUG_INFO, "Setup: progress %S: %S\n", Title != NULL ? Title : u"", Message != NULL ? Message : u"");
      break;
    case POST_PROGRESS_UPDATE: {
      // An update of a popup that was never opened shows nothing: no popup
      // would be left that a close takes away.
      if (!P.ProgressOpen) return EFI_NOT_READY;
      RaiseDirty(Bar, DIRTY_UPDATE);
      SetProgressStrings(Title, Message);
      if (Box == NULL) return EFI_UNSUPPORTED;
      CHAR16 Text[PROGRESS_TEXT_CHARS + 1];
      FormatProgressText(Percentage, P.Dots, Text);
      // At 100 or more the dots grow by one on every update, 3 back to 0.
      if (Value >= 100) P.Dots = (UINT8)((P.Dots + 1) % 4);
      // One string carries the percentage text from update to update.
      UINT16 Id = SetStringAllLanguages(HII_HANDLE_SYSTEM, P.PercentTextId, Text);
      if (Id != 0 && Id != HII_STRING_ID_NONE) P.PercentTextId = Id;
      SetProgressTexts(STR_PROGRESS_TITLE, STR_PROGRESS_MESSAGE, P.PercentTextId);
      P.Percentage = Percentage;
      DebugLog(DEBUG_INFO, "Setup: progress %S\n", Text);
      break;
    }
    case POST_PROGRESS_CLOSE: {
      if (!P.ProgressOpen) return EFI_SUCCESS;
      ShowCursor(TRUE);
      P.ProgressOpen = FALSE;
      SetPopupActive(FALSE);
      ShowCurrentPageAgain();
      DebugLog(DEBUG_INFO, "Setup: progress closed\n");
      return EFI_SUCCESS;
    }
    default: return EFI_INVALID_PARAMETER;
  }
  // The common tail.
  SetPopupActive(TRUE);
  RunPopup(Root, NULL);
  SetPopupActive(FALSE);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DisplayProgressPopup(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                       VOID **Box, POST_HOT_KEY *Key) {
  EFI_SYSTEM_TABLE *St = gDriverLib.SystemTable;
  if (St == NULL || St->ConOut == NULL) return EFI_NOT_READY;
  NavigationState &N = gNavigation;
  UINT8 Was = N.SingleTurn;
  N.SingleTurn = 1;
  EFI_STATUS Status = ShowProgress(Operation, Title, Message, Legend, Value, Box, Key);
  N.SingleTurn = Was;
  return Status;
}

// ---- The edit box ----

VOID EFIAPI RunEditBoxPopup(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text, UINTN TextSize) {
  GuiPopupsState &P = gGuiPopups;
  GuiPageBuffers &B = gNavigation.Buffers;
  // The buffer must hold a character and its terminator; an odd size counts
  // its whole characters only.
  UINTN Chars = TextSize / sizeof(CHAR16);
  if (Text == NULL || Chars < 2) {
    DebugLog(DEBUG_WARN, "Setup: edit box with a buffer of %d bytes not shown\n", (INT32)TextSize);
    return;
  }
  if (GetGuiManager() == NULL) {
    DebugLog(DEBUG_WARN, "Setup: edit box asked for outside the graphical setup\n");
    return;
  }
  // 1.
  UINTN Maximum = Chars - 1 < GUI_EDIT_TEXT_CHARS ? Chars - 1 : GUI_EDIT_TEXT_CHARS;
  B.EditBoxTarget = Text;
  B.EditBoxTargetChars = Chars;
  B.EditBoxMaximum = (UINT16)Maximum;
  // The field starts with what the buffer holds, as far as it fits.
  UINTN N = 0;
  while (N < Maximum && Text[N] != 0) {
    B.EditBoxText[N] = Text[N];
    N++;
  }
  B.EditBoxText[N] = 0;
  BOOLEAN WasActive = gConfirmPopup.GuiPopupActive;
  SetPopupActive(TRUE);
  DestroyPopup(&P.EditBoxRoot);
  // 2. Without a handle the system's own title and prompt.
  UINT16 ShownTitle = STR_EDIT_BOX_TITLE, ShownPrompt = STR_EDIT_BOX_PROMPT;
  if (HiiHandle != NULL) {
    ShownTitle = CopyIntoSystemString(HiiHandle, TitleId, &P.EditTitleId);
    ShownPrompt = CopyIntoSystemString(HiiHandle, PromptId, &P.EditPromptId);
  }
  // 3.
  P.EditBoxRoot = BuildEditBoxPopup();
  if (P.EditBoxRoot != NULL) {
    if (PopupItemData *D = PopupData(FindNodeByLayoutId(P.EditBoxRoot, LAYOUT_EDIT_TITLE))) D->StringId = ShownTitle;
    if (PopupItemData *D = PopupData(FindNodeByLayoutId(P.EditBoxRoot, LAYOUT_EDIT_PROMPT))) D->StringId = ShownPrompt;
    DebugLog(DEBUG_INFO, "Setup: edit box of %d characters\n", (INT32)Maximum);
    RunPopup(P.EditBoxRoot, ItemOf(FindNodeByLayoutId(P.EditBoxRoot, LAYOUT_EDIT_FIELD)));
    ShowCurrentPageAgain();
  }
  SetPopupActive(WasActive);
  EndEditBoxTarget();
}

UINTN EFIAPI OnEditBoxOk(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Argument != NULL) return 0;
  // The field commits its text, which reaches the caller's buffer and closes the box.
  GuiNode *Field = FindNodeByLayoutId(gGuiPopups.EditBoxRoot, LAYOUT_EDIT_FIELD);
  if (Field != NULL && Field->Widget != NULL) Field->Widget->HandleAction(ActionEnter);
  ShowCurrentPageAgain();
  return 0;
}

UINTN EFIAPI CloseEditBox(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Argument != NULL) return 0;
  BOOLEAN WasActive = gConfirmPopup.GuiPopupActive;
  SetPopupActive(FALSE);
  CGuiManager *Gui = GetGuiManager();
  if (WasActive && Gui != NULL) Gui->ModalExitFlag = TRUE;
  ShowCurrentPageAgain();
  return 0;
}

UINT64 EFIAPI GetGuiInputFlagsWord(VOID) { return gWidgets.GuiInputFlags; }

VOID ReleaseGuiPopups(VOID) {
  GuiPopupsState &P = gGuiPopups;
  FreePool(P.Request);
  FreePool(P.ShownIds);
  FreeGuiItem(P.ListItem);
  DestroyPopup(&P.EditBoxRoot);
  EndEditBoxTarget();
  // The strings made for the popups stay for the next run.
  GuiPopupsState Kept = {};
  Kept.TitleId = P.TitleId;
  Kept.TextId = P.TextId;
  Kept.ListTitleId = P.ListTitleId;
  Kept.ListHelpId = P.ListHelpId;
  Kept.PercentTextId = P.PercentTextId;
  Kept.EditTitleId = P.EditTitleId;
  Kept.EditPromptId = P.EditPromptId;
  P = Kept;
}
