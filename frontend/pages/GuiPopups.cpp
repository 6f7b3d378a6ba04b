// The message box of the graphical setup, over the confirmation popup.
#include "frontend/pages/GuiPopups.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"
#include "toolkit/GuiManager.h"

GuiPopupsState gGuiPopups;

namespace {

#define LAYOUT_OK 0x43
#define LAYOUT_CANCEL 0x44
#define OK_ALONE_X 480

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

}  // namespace

UINT8 ShowMessageBoxIds(UINT16 TitleId, UINT16 TextId, UINT8 Type) {
  ConfirmPopupState &C = gConfirmPopup;
  NavigationState &N = gNavigation;
  CGuiManager *Gui = GetGuiManager();
  // 1.
  BOOLEAN WasActive = C.GuiPopupActive, WasModal = N.ModalPopupActive;
  C.GuiPopupActive = TRUE;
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
  // 5. The box runs modally; a press that opened it goes no further.
  if (Root != NULL && Gui != NULL) {
    ShowPage(Root, ItemOf(FindNodeByLayoutId(Root, LAYOUT_OK)));
    Gui->PrimaryHeld = FALSE;
    N.ModalPopupActive = TRUE;
    Gui->ModalExitFlag = FALSE;
    Gui->RunModalLoop();
    Gui->ModalExitFlag = FALSE;
    N.ModalPopupActive = WasModal;
    ShowCurrentPageAgain();
  }
  C.GuiPopupActive = WasActive;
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

VOID EFIAPI ShowWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type) {
  ShowMessagePopup((CHAR16 *)Title, (CHAR16 *)Text, Type, NULL);
}
