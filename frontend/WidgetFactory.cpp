// The widget factory, the binding of widgets to nodes, dirty levels and the
// page shown.
#include "frontend/WidgetFactory.h"

#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "toolkit/GuiManager.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/RenderManager.h"
#include "toolkit/TimerService.h"
#include "toolkit/View.h"
#include "toolkit/widgets/ClockDisplay.h"
#include "toolkit/widgets/DateTimeEdit.h"
#include "toolkit/widgets/DividerControl.h"
#include "toolkit/widgets/DropDown.h"
#include "toolkit/widgets/EditControl.h"
#include "toolkit/widgets/FanCurveChart.h"
#include "toolkit/widgets/GraphControl.h"
#include "toolkit/widgets/HorizontalListContainer.h"
#include "toolkit/widgets/HoverListContainer.h"
#include "toolkit/widgets/ImageControls.h"
#include "toolkit/widgets/ItemList.h"
#include "toolkit/widgets/ListBoxContainer.h"
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/ProgressBarControl.h"
#include "toolkit/widgets/ReorderContainers.h"
#include "toolkit/widgets/ScaleControl.h"
#include "toolkit/widgets/SetupPageContainer.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/TextImageButtonControl.h"
#include "toolkit/widgets/TextImageControl.h"
#include "toolkit/widgets/TimedPageContainer.h"
#include "toolkit/widgets/ToggleControl.h"
#include "toolkit/widgets/TreeNodeContainer.h"
#include "toolkit/widgets/TwoElementControl.h"
#include "toolkit/widgets/VerticalListContainer.h"
#include "toolkit/widgets/Widget.h"

NodeWidgetsState gNodeWidgets;

namespace {

typedef CWidget *(*WIDGET_CREATOR)(CElement *Parent);

template <class T> CWidget *Make(CElement *Parent) { return T::Create(Parent); }

struct WidgetClassRow {
  UINT32 Code;
  WIDGET_CREATOR Create;
};

// The classes the factory makes; a code without a row makes no widget.
const WidgetClassRow kWidgetClasses[] = {
    {WIDGET_TEXT, Make<CTextControl>},
    {WIDGET_TEXT_IMAGE, Make<CTextImageControl>},
    {WIDGET_TOGGLE, Make<CToggleControl>},
    {WIDGET_ITEM_LIST, Make<CItemList>},
    {WIDGET_TWO_ELEMENT, Make<CTwoElementControl>},
    {WIDGET_EDIT, Make<CEditControl>},
    {WIDGET_DROP_DOWN, Make<CDropDown>},
    {WIDGET_SCALE, Make<CScaleControl>},
    {WIDGET_DATE_EDIT, Make<CDateEdit>},
    {WIDGET_TIME_EDIT, Make<CTimeEdit>},
    {WIDGET_PROGRESS_BAR, Make<CProgressBarControl>},
    {WIDGET_LIST_ITEM, Make<CListItem>},
    {WIDGET_CLOCK, Make<CClockDisplay>},
    {WIDGET_GRAPH, Make<CGraphControl>},
    {WIDGET_TWO_ELEMENT_TEXT, Make<CTwoElementTextControl>},
    {WIDGET_DIVIDER, Make<CDividerControl>},
    {WIDGET_ANIMATED_IMAGE, Make<CAnimatedImageControl>},
    {WIDGET_TWO_IMAGE, Make<CTwoImageControl>},
    {WIDGET_SUB_ITEM, Make<CSubItemControl>},
    {WIDGET_TEXT_IMAGE_BUTTON, Make<CTextImageButtonControl>},
    {WIDGET_PAGE, Make<CPageContainer>},
    {WIDGET_VERTICAL_LIST, Make<CVerticalListContainer>},
    {WIDGET_HORIZONTAL_LIST, Make<CHorizontalListContainer>},
    {WIDGET_LIST_BOX, Make<CListBoxContainer>},
    {WIDGET_HOVER_LIST, Make<CHoverListContainer>},
    {WIDGET_FLOW, Make<CFlowContainer>},
    {WIDGET_SCROLL, Make<CScrollContainer>},
    {WIDGET_TREE_NODE, Make<CTreeNodeContainer>},
    {WIDGET_FAN_CHART, Make<CFanCurveChart>},
    {WIDGET_TIMED_PAGE, Make<CTimedPageContainer>},
    {WIDGET_SETUP_PAGE, Make<CVexoSetupPageContainer>},
};

// The pages whose showing toggles the software cursor once.
BOOLEAN TogglesCursor(const GuiNode *Node) {
  const FixedPage Pages[] = {FixedConfirmPopup, FixedPasswordPopup, FixedListPopup, FixedFrontPage};
  for (FixedPage P : Pages)
    if (Node != NULL && Node == FixedPageRoot(P)) return TRUE;
  return FALSE;
}

// The key by which a page's element is found among the page layer's children.
UINT32 PageKey(const GuiNode *Node) { return (UINT32)(UINTN)Node->Item; }

CElement *PageLayer() {
  CApplicationView *App = GetApplicationView();
  return App != NULL ? App->GetElement() : NULL;
}

// The element of a class 1007 node is the node's "widget" itself.
CElement *BareElement(const GuiNode *Node) { return (CElement *)(VOID *)Node->Widget; }

BOOLEAN IsFocusableGuiClass(UINT32 Class) {
  switch (Class) {
    case WIDGET_TEXT_IMAGE:
    case WIDGET_TOGGLE:
    case WIDGET_ITEM_LIST:
    case WIDGET_EDIT:
    case WIDGET_DROP_DOWN:
    case WIDGET_LIST_ITEM:
    case WIDGET_CLOCK:
    case WIDGET_SUB_ITEM:
    case WIDGET_TEXT_IMAGE_BUTTON:
    case WIDGET_TREE_NODE: return TRUE;
    default: return FALSE;
  }
}

BOOLEAN NodeFocusable(const GuiNode *Node) {
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL) return FALSE;
  if (!IsEngineItem(Item))
    return IsFocusableGuiClass(Node->WidgetClass) && Item->SubKind != 0x10017 && Item->SubKind != 0x10026;
  if (Item->SubKind == SUB_LABEL_ALT) return TRUE;
  const CONTROL_INFO *Control = (const CONTROL_INFO *)Item->Data;
  if (Control == NULL || (Control->Flags & CONTROL_FLAG_READ_ONLY) != 0) return FALSE;
  UINT16 Type = Control->ControlType;
  if (Item->SubKind == SUB_LABEL)
    return Type == CONTROL_TYPE_LINK || Type == CONTROL_TYPE_LINK_BUILTIN || Type == CONTROL_TYPE_PASSWORD ||
           Type == CONTROL_TYPE_ACTION;
  if (Item->SubKind == SUB_VALUE)
    return Type != CONTROL_TYPE_TEXT && Type != CONTROL_TYPE_DATE && Type != CONTROL_TYPE_TIME &&
           Type != CONTROL_TYPE_SUBTITLE && Type != CONTROL_TYPE_ACTION;
  return FALSE;
}

// 7. of ShowPage: the page timer follows the page shown.
VOID FollowPageTimer(CElement *PageElement) {
  NodeWidgetsState &W = gNodeWidgets;
  CTimerService *Timers = GetTimerService();
  if (Timers == NULL) return;
  if (!W.PageTimerTaken) {
    if (PageElement == NULL) return;
    W.PageTimerTaken = TRUE;
    W.PageTimerIndex = -1;
    for (INT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) {
      ElementTimer &T = Timers->ElementTimers[I];
      if (T.Active) continue;
      T = {TRUE, PageElement, PAGE_TIMER_PERIOD, PAGE_TIMER_PERIOD, 0};
      W.PageTimerIndex = I;
      break;
    }
    return;
  }
  if (W.PageTimerIndex >= 0) Timers->ElementTimers[W.PageTimerIndex].Element = PageElement;
}

}  // namespace

BOOLEAN EFIAPI IsPageQuestionItem(UINT64 CommandId) {
  const GuiItem *Item = (const GuiItem *)(UINTN)CommandId;
  return Item != GUI_NO_ITEM && IsEngineItem(Item);
}

VOID EFIAPI ShowItemPage(UINT64 CommandId) {
  GuiItem *Item = (GuiItem *)(UINTN)CommandId;
  ShowPage(gNodeWidgets.ShownPage, Item == GUI_NO_ITEM ? NULL : Item);
}

CElement *NodeElement(const GuiNode *Node) {
  if (Node == NULL || Node->Widget == NULL) return NULL;
  if (Node->WidgetClass == WIDGET_BARE_ELEMENT) return BareElement(Node);
  return Node->Widget->GetElement();
}

CWidget *CreateWidget(GuiNode *Node, CElement *Parent) {
  if (Node == NULL) return NULL;
  if (Node->WidgetClass == WIDGET_BARE_ELEMENT) {
    // A screen-sized element without parent, which the node holds.
    CElement *Element = CElement::Create(NULL);
    if (Element != NULL) {
      Element->SetWidth((INT32)gGraphicalSetup.ScreenWidth);
      Element->SetHeight((INT32)gGraphicalSetup.ScreenHeight);
    }
    return (CWidget *)(VOID *)Element;
  }
  for (const WidgetClassRow &Row : kWidgetClasses)
    if (Row.Code == Node->WidgetClass) return Row.Create(Parent);
  return NULL;
}

VOID CreateNodeWidgets(GuiNode *Node) {
  if (Node == NULL) return;
  // 1. The host of the node's widget.
  CElement *Host = NULL;
  if (Node->Parent == NULL) Host = PageLayer();
  else if (Node->Parent->WidgetClass == WIDGET_BARE_ELEMENT) Host = BareElement(Node->Parent);
  else if (Node->Parent->Widget != NULL) Host = Node->Parent->Widget->GetChildHost();
  // A widget under a parent without one would be lost: its children wait.
  if (Host == NULL && Node->Parent != NULL) return;
  // 2.-3.
  if (Node->Widget == NULL) Node->Widget = CreateWidget(Node, Host);
  if (IsPageContainerClass(Node->WidgetClass) && Node->Widget != NULL) Node->Widget->GetElement()->SetId(PageKey(Node));
  // 4.
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) CreateNodeWidgets(C);
}

VOID ApplyNodeTree(GuiNode *Node, UINT32 Mode) {
  if (Node == NULL) return;
  if (Node->WidgetClass != WIDGET_BARE_ELEMENT) {
    if (Mode == APPLY_BIND) AttachNodeWidget(Node);
    else if (Mode == APPLY_UPDATE) UpdateNodeWidget(Node);
  }
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) ApplyNodeTree(C, Mode);
}

VOID AttachNodeWidget(GuiNode *Node) {
  CWidget *W = Node != NULL && Node->WidgetClass != WIDGET_BARE_ELEMENT ? Node->Widget : NULL;
  if (W == NULL) return;
  W->SetCommandId((UINT64)(UINTN)ItemOf(Node));
  if (Node->Attributes != NULL) W->ApplyAttributes(Node->Attributes);
  GuiItem *Item = ItemOf(Node);
  if (Node->Interactive || (IsEngineItem(Item) && Node->WidgetClass == WIDGET_TEXT)) W->SetCallback(OnNodeEvent);
}

VOID UpdateNodeWidget(GuiNode *Node) {
  CWidget *W = Node != NULL && Node->WidgetClass != WIDGET_BARE_ELEMENT ? Node->Widget : NULL;
  if (W == NULL) {
    // The item's state follows its conditions with or without a widget.
    if (Node != NULL) UpdateNodeEnableState(Node);
    return;
  }
  // 1.
  if (Node->EditFormat != 0) {
    VOID *Record = NULL;
    GetNodeValue(Node, &Record);
    W->SetValueKind(Node->EditFormat);
    W->SetValue(Record);
  }
  // 2.
  UpdateNodeText(Node);
  UpdateNodeFocusable(Node);
  UpdateNodeEnableState(Node);
}

VOID UpdateNodeText(GuiNode *Node) {
  if (Node == NULL || Node->TextFormat == 0) return;
  CWidget *W = Node->WidgetClass != WIDGET_BARE_ELEMENT ? Node->Widget : NULL;
  VOID *Text = NULL;
  UINT32 Length = 0;
  GetNodeText(ItemOf(Node), &Text, &Length);
  if (W == NULL) {
    FreePool(Text);
    return;
  }
  W->SetValueType(Node->TextFormat);
  W->SetData(Text);
}

VOID UpdateNodeFocusable(GuiNode *Node) {
  CWidget *W = Node != NULL && Node->WidgetClass != WIDGET_BARE_ELEMENT ? Node->Widget : NULL;
  if (W != NULL) W->SetFocusable(NodeFocusable(Node));
}

VOID UpdateNodeEnableState(GuiNode *Node) {
  GuiItem *Item = ItemOf(Node);
  UINT8 State = Item != NULL ? GetNodeDisplayState(Item->DisplayState, Item) : DISPLAY_NORMAL;
  if (Item != NULL) Item->DisplayState = State;
  CWidget *W = Node != NULL && Node->WidgetClass != WIDGET_BARE_ELEMENT ? Node->Widget : NULL;
  if (W == NULL) return;
  W->SetState(State);
  W->RequestFocus();
}

VOID ProcessDirtyNodes(GuiNode *Node) {
  if (Node == NULL) return;
  NodeWidgetsState &S = gNodeWidgets;
  UINT8 Level = Node->DirtyLevel;
  Node->DirtyLevel = DIRTY_CLEAN;
  switch (Level) {
    case DIRTY_STATE: UpdateNodeEnableState(Node); break;
    case DIRTY_TEXT:
      UpdateNodeText(Node);
      UpdateNodeEnableState(Node);
      break;
    case DIRTY_UPDATE: UpdateNodeWidget(Node); break;
    case DIRTY_REBUILD: {
      CGuiManager *Gui = GetGuiManager();
      if (Gui != NULL) {
        if (!S.Rebuild) Gui->ClearFocusChains();
        Gui->ResetPointerDispatchers();
      }
      ReleaseNodeWidgets(Node);
      CreateNodeWidgets(Node);
      ApplyNodeTree(Node, APPLY_BIND);
      ApplyNodeTree(Node, APPLY_UPDATE);
      // The children were made anew with the node.
      return;
    }
    case DIRTY_CLEAN:
      if (S.Rebuild && Node->Widget != NULL && Node->WidgetClass != WIDGET_BARE_ELEMENT) Node->Widget->RequestFocus();
      break;
    default: break;
  }
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) ProcessDirtyNodes(C);
}

VOID ReleaseNodeWidgets(GuiNode *Node) {
  if (Node == NULL) return;
  CElement *Element = NodeElement(Node);
  if (Node->WidgetClass == WIDGET_BARE_ELEMENT) {
    if (Element != NULL) Element->Release();
  } else if (Element != NULL && Element->GetParent() != NULL) {
    Element->GetParent()->RemoveChild(Element);
  }
  Node->Widget = NULL;
  ClearNodeWidgets(Node);
}

VOID ClearNodeWidgets(GuiNode *Node) {
  for (GuiNode *C = Node != NULL ? Node->FirstChild : NULL; C != NULL; C = C->NextSibling) {
    // A bare element below goes with it only when it is its own root.
    if (C->WidgetClass == WIDGET_BARE_ELEMENT && C->Widget != NULL) BareElement(C)->Release();
    C->Widget = NULL;
    ClearNodeWidgets(C);
  }
}

VOID ShowPage(GuiNode *Node, GuiItem *Item) {
  NodeWidgetsState &S = gNodeWidgets;
  // 1.
  if (Node == NULL) return;
  CRenderManager *Render = GetRenderManager();
  CGuiManager *Gui = GetGuiManager();
  if (Render != NULL && Render->LabelElement != NULL) {
    Render->LabelElement->SendToBack();
    Render->LabelElement->Invalidate();
  }
  S.Rebuild = FALSE;
  // 2.
  CElement *Layer = PageLayer();
  CElement *PageElement = Layer != NULL ? Layer->FindById(PageKey(Node)) : NULL;
  BOOLEAN Existed = PageElement != NULL && PageElement->GetParent() == Layer;
  if (!Existed) {
    // 3.
    CreateNodeWidgets(Node);
    ApplyNodeTree(Node, APPLY_BIND);
    S.Rebuild = TRUE;
    PageElement = NodeElement(Node);
  } else {
    // 4.
    PageElement->BringToFront();
    if (ItemOf(Node) != S.ShownItem) S.Rebuild = TRUE;
  }
  // 5.
  if (S.Rebuild && Gui != NULL) {
    Gui->CancelPointerListeners();
    Gui->ClearFocusChains();
  }
  // 6.
  ProcessDirtyNodes(Node);
  // 7.
  FollowPageTimer(PageElement);
  // 8.
  GuiNode *Focus = Item != NULL ? FindNodeByItem(Item, Node) : NULL;
  CElement *FocusElement = NodeElement(Focus);
  if (FocusElement != NULL && Gui != NULL) Gui->SetFocusElement(FocusElement);
  // 9.
  for (UINT32 I = 0; Gui != NULL && I < GUI_LISTENER_SLOTS; I++)
    if (Gui->KeyListeners[I] != NULL) Gui->KeyListeners[I]->EnsureFocus();
  // 10.
  if (Existed && S.Rebuild && PageElement != NULL) PageElement->MarkDirtyRect();
  // 11. The software cursor steps back for the popups and the front page.
  MouseIntegrationState &M = gMouseIntegration;
  if (M.CursorShown && TogglesCursor(Node) && !S.CursorToggled) {
    ToggleMousePointer();
    S.CursorToggled = TRUE;
  } else if (S.CursorToggled && !TogglesCursor(Node)) {
    ToggleMousePointer();
    S.CursorToggled = FALSE;
  } else if (!S.CursorToggled && Render != NULL && Render->CursorElement != NULL) {
    Render->CursorElement->BringToFront();
  }
  // 12.
  S.Rebuild = FALSE;
  S.ShownPage = Node;
  S.ShownItem = ItemOf(Node);
  if (Render != NULL) Render->DefaultKeyTarget = PageElement;
}

VOID ResetNodeWidgetsState(VOID) { gNodeWidgets = NodeWidgetsState{}; }
