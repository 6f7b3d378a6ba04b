// Display states from the engine's conditions, and the refresh of node texts
// and dirty levels after a change or on the page timer.
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/Questions.h"
#include "engine/ifr/IfrWalk.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/SetupPages.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "toolkit/Element.h"
#include "toolkit/widgets/Widget.h"

namespace {

// The shown tab whose one-of questions follow the pointer buttons.
#define FORM_ID_POINTER_SENSITIVE 10013
// The question whose prompts refresh through their CHANGING callback.
#define REFRESH_TRIGGER_QUESTION 11

BOOLEAN TransitionIsIdle() { return gWidgets.TransitionIdle != 0; }

// The question that the first comparison of a control's enclosing condition
// tests; 0 when it begins with none.
UINT16 ConditionQuestionId(const CONTROL_INFO *Control) {
  const UINT8 *Condition = ControlCondition(Control);
  if (Condition == NULL || IfrLength(Condition) < sizeof(EFI_IFR_OP_HEADER)) return 0;
  const UINT8 *First = Condition + IfrLength(Condition);
  if (IfrLength(First) < sizeof(EFI_IFR_OP_HEADER)) return 0;
  if (First[0] == EFI_IFR_EQ_ID_VAL_OP) return IFR_FIELD(First, EFI_IFR_EQ_ID_VAL, QuestionId);
  if (First[0] == EFI_IFR_EQ_ID_VAL_LIST_OP) return IFR_FIELD(First, EFI_IFR_EQ_ID_VAL_LIST, QuestionId);
  return 0;
}

BOOLEAN IsQuestionNode(const GuiItem *Item) {
  if (!IsEngineItem(Item)) return FALSE;
  UINT32 S = Item->SubKind;
  return S == SUB_LABEL || S == SUB_HELP || S == SUB_VALUE || S == SUB_QUESTION_ROW || S == SUB_LABEL_ALT;
}

// The control whose condition decides an item's display state, or NULL.
CONTROL_INFO *ConditionControl(const GuiItem *Item) {
  if (IsQuestionNode(Item)) return (CONTROL_INFO *)Item->Data;
  if (Item->SubKind == SUB_READOUT && Item->Data != NULL) return ((const SmnReadoutData *)Item->Data)->Control;
  if (Item->Kind == GUI_ITEM_GUI && Item->SubKind == 0x41001 && Item->Data != NULL)
    return ((const ControlRefData *)Item->Data)->Control;
  return NULL;
}

// A node's text read again; TRUE when it differs from the item's.
BOOLEAN TextChanged(GuiItem *Item, VOID **Text, UINT32 *Length) {
  GetNodeText(Item, Text, Length);
  if (*Text == NULL) return FALSE;
  return *Length != Item->TextLength || Item->Text == NULL || CompareMem(*Text, Item->Text, *Length) != 0;
}

VOID ReplaceText(GuiItem *Item, VOID *Text, UINT32 Length) {
  FreePool(Item->Text);
  Item->Text = (CHAR16 *)Text;
  Item->TextLength = Length;
}

// The display state again; raised to 1 when it changed.
VOID RefreshDisplayState(GuiNode *Node) {
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL) return;
  UINT8 State = GetNodeDisplayState(Item->DisplayState, Item);
  if (State == Item->DisplayState) return;
  Item->DisplayState = State;
  RaiseDirty(Node, DIRTY_STATE);
}

VOID RefreshChildText(GuiNode *Child) {
  GuiItem *Item = ItemOf(Child);
  VOID *Text = NULL;
  UINT32 Length = 0;
  if (TextChanged(Item, &Text, &Length)) {
    ReplaceText(Item, Text, Length);
    RaiseDirty(Child, DIRTY_TEXT);
  } else {
    FreePool(Text);
    if (Child->NodeId == NODE_VALUE_ONE_OF) RaiseDirty(Child, DIRTY_UPDATE);
  }
}

VOID ReloadCountdown(GuiItem *Item, CONTROL_INFO *Control) {
  UINT8 Interval = (UINT8)CONTROL_REFRESH_BYTE(Control->Flags);
  switch (Control->ControlType) {
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: Item->RefreshCountdown = Interval / 5; break;
    case CONTROL_TYPE_ACTION: Item->RefreshCountdown = Interval; break;
    default: Item->RefreshCountdown = Item->RefreshInterval != 0 ? Item->RefreshInterval : Interval / 10; break;
  }
}

// One node's refresh tick: a re-read of its control's value when its
// countdown runs out.
VOID StepNode(GuiNode *Node, BOOLEAN *Changed) {
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL || Item->RefreshCountdown == 0 || --Item->RefreshCountdown != 0) return;
  CONTROL_INFO *Control = IsEngineItem(Item) ? (CONTROL_INFO *)Item->Data : NULL;
  if (Item->SubKind == SUB_READOUT) {
    // 3. Read-outs only redraw.
    Item->RefreshCountdown = Item->RefreshInterval;
    CElement *Element = NodeElement(Node);
    if (TransitionIsIdle() && !gNavigation.ValueCommit && !PointerButtonHeld() && Element != NULL &&
        Element->IsOnScreen()) {
      RaiseDirty(Node, DIRTY_TEXT);
      *Changed = TRUE;
    }
    return;
  }
  if (Control == NULL) return;
  // 1.
  ReloadCountdown(Item, Control);
  BOOLEAN ByCallback = FALSE, Read = FALSE;
  UINT16 Type = Control->ControlType;
  BOOLEAN Interactive = (Control->Flags & CONTROL_FLAG_INTERACTIVE) != 0;
  if (Type == CONTROL_TYPE_ACTION) {
    if (ConditionQuestionId(Control) == REFRESH_TRIGGER_QUESTION) {
      if (Interactive) InvokeChangingCallback(Control, Control->QuestionId);
      ByCallback = TRUE;
      GuiNode *Row = Node->Parent;
      for (GuiNode *C = Row != NULL && Row->PrevSibling != NULL ? Row->PrevSibling->FirstChild : NULL; C != NULL;
           C = C->NextSibling)
        RaiseDirty(C, DIRTY_TEXT);
    }
    RaiseDirty(Node, DIRTY_TEXT);
  } else if ((Type == CONTROL_TYPE_ONE_OF || Type == CONTROL_TYPE_CHECKBOX || Type == CONTROL_TYPE_STRING) &&
             Item->RefreshInterval != 0) {
    // 2.
    if (gNavigation.CurrentFormId == FORM_ID_POINTER_SENSITIVE && PointerButtonHeld()) return;
    if (!TransitionIsIdle()) return;
    if (Interactive && Type != CONTROL_TYPE_STRING) {
      SaveCallbackOldValue(NULL);
      InvokeConfigAccessCallback(Control, Control->QuestionId, 0, CALLBACK_KIND_VALUE_CHANGE);
      ByCallback = TRUE;
      Read = TRUE;
    }
  }
  // 4.
  if (!Read) Read = !EFI_ERROR(ReadControlValue(Control));
  if (!Read) return;
  // 5.
  *Changed = TRUE;
  if (TransitionIsIdle() && ByCallback && gNavigation.CurrentPage == AdvancedModeRoot()) {
    RefreshQuestionNodes(Node->Parent, TRUE);
    if (Node->NodeId == NODE_VALUE_ONE_OF && Node->EditFormat != 0) RaiseDirty(Node, DIRTY_UPDATE);
    for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) MarkOneOfNodesDirty(C);
  } else {
    RefreshQuestionNodes(Node->Parent, ByCallback);
  }
}

}  // namespace

BOOLEAN PointerButtonHeld(VOID) {
  POINTER_DEVICE_PROTOCOL *Pointer = gGraphicalSetup.PointerDevice;
  return Pointer != NULL && Pointer->IsButtonHeld != NULL && Pointer->IsButtonHeld(Pointer);
}

UINT8 GetNodeDisplayState(UINT8 State, GuiItem *Item) {
  if (Item == NULL || Item == GUI_NO_ITEM) return State;
  CONTROL_INFO *Control = ConditionControl(Item);
  if (Control == NULL) return State;
  switch (EvaluateControlCondition(Control)) {
    case CONDITION_SUPPRESSED:
    case 2: return DISPLAY_HIDDEN;
    case CONDITION_GREYED: return DISPLAY_GREYED;
    case CONDITION_NORMAL:
      if (!IsEngineItem(Item)) return DISPLAY_NORMAL;
      return (Control->Flags & CONTROL_FLAG_READ_ONLY) != 0 ? DISPLAY_GREYED : DISPLAY_NORMAL;
    default: return State;
  }
}

VOID RefreshNodeTexts(GuiNode *Node) {
  if (Node == NULL) return;
  if (Node->EditFormat != 0 || Node->WidgetClass == WIDGET_LIST_BOX) RaiseDirty(Node, DIRTY_UPDATE);
  if (Node->WidgetClass == WIDGET_SETUP_PAGE) RaiseDirty(Node, DIRTY_STATE);
  GuiItem *Item = ItemOf(Node);
  if (Node->TextFormat != 0 && Item != NULL) {
    VOID *Text = NULL;
    UINT32 Length = 0;
    GetNodeText(Item, &Text, &Length);
    if (Text != NULL && Length != 0) {
      ReplaceText(Item, Text, Length);
      RaiseDirty(Node, DIRTY_TEXT);
    } else {
      FreePool(Text);
    }
  }
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) RefreshNodeTexts(C);
}

VOID MarkOneOfNodesDirty(GuiNode *Node) {
  if (Node == NULL) return;
  if (Node->EditFormat != 0 && Node->NodeId == NODE_VALUE_ONE_OF) RaiseDirty(Node, DIRTY_UPDATE);
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) MarkOneOfNodesDirty(C);
}

VOID MarkNumericNodesDirty(GuiNode *Node) {
  if (Node == NULL) return;
  if (Node->EditFormat != 0 && Node->NodeId == NODE_VALUE_NUMERIC) {
    RaiseDirty(Node, DIRTY_UPDATE);
    RaiseDirty(Node->Parent, DIRTY_TEXT);
  }
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) MarkNumericNodesDirty(C);
}

VOID RefreshMainPages(VOID) {
  const FixedPage Pages[] = {FixedFrontPage, FixedBootOrderPopup, FixedBootDevicePopup};
  for (FixedPage P : Pages) {
    GuiNode *Root = FixedPageRoot(P);
    if (Root != NULL && Root->Widget != NULL) RefreshNodeTexts(Root);
  }
  gFrontEndLinks.RefreshAfterAction();
}

GuiNode *FindFocusableNode(GuiNode *Node) {
  if (Node == NULL) return NULL;
  GuiItem *Item = ItemOf(Node);
  if (Item != NULL && Item->SubKind == SUB_QUESTION_LIST) return Node;
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) {
    GuiItem *CI = ItemOf(C);
    CElement *Element = NodeElement(C);
    if (CI != NULL && CI->SubKind == SUB_QUESTION_LIST && (Element == NULL || Element->GetVisible())) return C;
    GuiNode *Found = FindFocusableNode(C);
    if (Found != NULL) return Found;
  }
  return NULL;
}

VOID RefreshQuestionNodes(GuiNode *Node, BOOLEAN WithLabels) {
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL || Item->SubKind != SUB_QUESTION_ROW) return;
  RefreshDisplayState(Node);
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) {
    RefreshDisplayState(C);
    GuiItem *CI = ItemOf(C);
    if (CI == NULL) continue;
    if (CI->SubKind == SUB_VALUE || (WithLabels && CI->SubKind == SUB_LABEL)) RefreshChildText(C);
  }
}

VOID RefreshFormNodes(GuiNode *Node) {
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL || Item->SubKind != SUB_FORM) return;
  GuiNode *List = FindFocusableNode(Node);
  if (List == NULL || !IsEngineItem(ItemOf(List))) return;
  for (GuiNode *C = List->FirstChild; C != NULL; C = C->NextSibling) RefreshQuestionNodes(C, TRUE);
}

VOID OnSetupDataChanged(VOID) {
  NavigationState &N = gNavigation;
  if (N.LanguageChanged) {
    RefreshMainPages();
    N.LanguageChanged = FALSE;
  } else if (N.CurrentFormNode != NULL) {
    RefreshFormNodes(N.CurrentFormNode);
  } else if (N.CurrentPage != NULL) {
    RefreshFormNodes(N.CurrentPage->FirstChild);
  }
  ProcessDirtyNodes(N.CurrentPage);
}

VOID StepControlValue(GuiNode *Node, BOOLEAN *Changed) {
  if (Node == NULL || Changed == NULL) return;
  StepNode(Node, Changed);
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) StepControlValue(C, Changed);
}
