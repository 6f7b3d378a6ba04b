// Advanced Mode: the page, its menu tabs, the form subtrees and the way
// between forms.
#include "frontend/pages/AdvancedMode.h"

#include "engine/blob/SetupData.h"
#include "engine/browser/FormBrowser.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/Questions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/board/BoardInfo.h"
#include "frontend/pages/AdvancedModeBars.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/Widget.h"

AdvancedModeState gAdvancedMode;

namespace {

#define ADV_LAYOUT_ROOT 28672
#define ADV_LAYOUT_HEADER_IMAGE 28676
#define ADV_LAYOUT_VERSION 28678
#define ADV_LAYOUT_PAGE_AREA 28695
#define ADV_LAYOUT_TABS 28696
#define ADV_LAYOUT_FORM_AREA 28698
#define ADV_LAYOUT_HELP_TEXT 28703

#define SUB_TAB_ROW 0x1000F
// The version line's string.
#define STR_VERSION_LINE 4

// The forms whose nodes are built when the page is; others when first shown.
const UINT16 kFormsBuiltFirst[] = {FORM_ID_MAIN, FORM_ID_START, 10009, 10010, FORM_ID_MY_FAVORITES,
                                   10013,        10015,         10017, 10018};

// A form the browser shows only on request, and its formset.
#define BROWSER_ONLY_FORM 1
const EFI_GUID kBrowserOnlyFormset = {0x80E1202E, 0x2697, 0x4264, {0x9C, 0xC9, 0x80, 0x76, 0x2C, 0x3E, 0x58, 0x63}};

const GuiLayoutRow kPageRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0, ADV_LAYOUT_ROOT, ADV_NODE_ROOT},
    // The background layers, the header image and the strip beside it.
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, ADV_LAYOUT_ROOT, 28673, 30721},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, ADV_LAYOUT_ROOT, 28674, 30722},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, ADV_LAYOUT_ROOT, 28675, 30723},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, ADV_LAYOUT_ROOT, ADV_LAYOUT_HEADER_IMAGE, ADV_NODE_HEADER_IMAGE},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, ADV_LAYOUT_ROOT, 28677, 30725},
    {NULL, STR_VERSION_LINE, TEXT_PLAIN, WIDGET_TEXT, ADV_LAYOUT_ROOT, ADV_LAYOUT_VERSION, ADV_NODE_VERSION},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_SETUP_PAGE, ADV_LAYOUT_ROOT, ADV_LAYOUT_PAGE_AREA, ADV_NODE_PAGE_AREA},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_HORIZONTAL_LIST, ADV_LAYOUT_PAGE_AREA, ADV_LAYOUT_TABS, ADV_NODE_TABS},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, ADV_LAYOUT_PAGE_AREA, ADV_LAYOUT_FORM_AREA, ADV_NODE_FORM_AREA},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, ADV_LAYOUT_PAGE_AREA, 28702, 30752},
    {NULL, HII_STRING_ID_NONE, TEXT_PLAIN, WIDGET_TEXT, ADV_LAYOUT_PAGE_AREA, ADV_LAYOUT_HELP_TEXT, ADV_NODE_HELP_TEXT},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define COLOUR_PAGE 0xFF101820
#define COLOUR_TEXT 0xFFFFFFFF
#define COLOUR_VALUE 0xFFF2B700
#define COLOUR_HELP 0xFFB0B8C0
#define COLOUR_GREY 0xFF707880

constexpr StyleRow kPageStyles[] = {
    STYLE_RECT(ADV_NODE_ROOT, 0, 0, 1024, 768), StyleValue(ADV_NODE_ROOT, ATTR_BACKGROUND, COLOUR_PAGE),
    STYLE_END(ADV_NODE_ROOT),
    STYLE_RECT(30721, 0, 0, 1024, 768), STYLE_END(30721), STYLE_RECT(30722, 0, 0, 1024, 768), STYLE_END(30722),
    STYLE_RECT(30723, 0, 0, 1024, 768), STYLE_END(30723),
    STYLE_RECT(ADV_NODE_HEADER_IMAGE, 22, 7, 89, 35), StyleValue(ADV_NODE_HEADER_IMAGE, ATTR_BACKGROUND, COLOUR_VALUE),
    STYLE_END(ADV_NODE_HEADER_IMAGE),
    STYLE_RECT(30725, 126, 19, 360, 19), STYLE_END(30725),
    STYLE_RECT(30752, 11, 518, 26, 26), StyleValue(30752, ATTR_BACKGROUND, COLOUR_HELP), STYLE_END(30752),
    STYLE_RECT(ADV_NODE_VERSION, 0, 738, 1024, 24), StyleValue(ADV_NODE_VERSION, ATTR_TEXT_COLOUR, COLOUR_HELP),
    StyleValue(ADV_NODE_VERSION, ATTR_ALIGNMENT, 1), StyleValue(ADV_NODE_VERSION, ATTR_FONT_SIZE, 14),
    STYLE_END(ADV_NODE_VERSION),
    STYLE_RECT(ADV_NODE_PAGE_AREA, 0, 81, 1024, 607), STYLE_END(ADV_NODE_PAGE_AREA),
    STYLE_RECT(ADV_NODE_TABS, 44, 0, 749, 29), StyleValue(ADV_NODE_TABS, ATTR_ORIENTATION, 1),
    STYLE_END(ADV_NODE_TABS),
    // A form sliding in stays inside the form area.
    STYLE_RECT(ADV_NODE_FORM_AREA, 0, 30, 837, 466), StyleValue(ADV_NODE_FORM_AREA, ATTR_CLIP_CHILDREN, 1),
    STYLE_END(ADV_NODE_FORM_AREA),
    STYLE_RECT(ADV_NODE_HELP_TEXT, 50, 514, 777, 60), StyleValue(ADV_NODE_HELP_TEXT, ATTR_TEXT_COLOUR, COLOUR_HELP),
    StyleValue(ADV_NODE_HELP_TEXT, ATTR_FONT_SIZE, 14), STYLE_END(ADV_NODE_HELP_TEXT),
    STYLE_TABLE_END,
};

constexpr StyleRow kTabStyles[] = {
    STYLE_RECT(ADV_NODE_TAB, 0, 0, 120, 29), StyleValue(ADV_NODE_TAB, ATTR_TEXT_COLOUR, COLOUR_TEXT),
    StyleValue(ADV_NODE_TAB, ATTR_FOCUSED_TEXT, COLOUR_VALUE), StyleValue(ADV_NODE_TAB, ATTR_HOVER_TEXT, COLOUR_VALUE),
    StyleValue(ADV_NODE_TAB, ATTR_ALIGNMENT, 1), StyleValue(ADV_NODE_TAB, ATTR_FONT_SIZE, 16),
    STYLE_END(ADV_NODE_TAB),
    STYLE_TABLE_END,
};

// Rows, labels and values of a form; a row's children share its height.
#define ROW_HEIGHT 30
#define LABEL_STYLE(Node, Colour)                                                                   \
  STYLE_RECT(Node, 20, 0, 400, ROW_HEIGHT), StyleValue(Node, ATTR_TEXT_COLOUR, Colour),             \
      StyleValue(Node, ATTR_FOCUSED_TEXT, COLOUR_VALUE), StyleValue(Node, ATTR_DISABLED_TEXT, COLOUR_GREY), \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)
#define VALUE_STYLE(Node)                                                                               \
  STYLE_RECT(Node, 440, 0, 360, ROW_HEIGHT), StyleValue(Node, ATTR_TEXT_COLOUR, COLOUR_VALUE),        \
      StyleValue(Node, ATTR_FOCUSED_TEXT, COLOUR_TEXT), StyleValue(Node, ATTR_DISABLED_TEXT, COLOUR_GREY), \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)
#define ROW_STYLE(Node) STYLE_RECT(Node, 0, 0, 816, ROW_HEIGHT), STYLE_END(Node)

constexpr StyleRow kFormStyles[] = {
    STYLE_RECT(ADV_NODE_FORM, 0, 0, 837, 466), STYLE_END(ADV_NODE_FORM),
    STYLE_RECT(ADV_NODE_FORM_FRAME, 0, 0, 837, 466), STYLE_END(ADV_NODE_FORM_FRAME),
    STYLE_RECT(ADV_NODE_ITEM_LIST, 0, 5, 837, 456), StyleValue(ADV_NODE_ITEM_LIST, ATTR_ORIENTATION, 0),
    STYLE_END(ADV_NODE_ITEM_LIST),
    ROW_STYLE(ADV_ROW_PLAIN), ROW_STYLE(ADV_ROW_STATEMENT), ROW_STYLE(ADV_ROW_DATE_TIME), ROW_STYLE(ADV_ROW_SUBMENU),
    ROW_STYLE(ADV_NODE_BACK_ROW),
    STYLE_RECT(ADV_NODE_ARROW, 790, 8, 14, 14), STYLE_END(ADV_NODE_ARROW),
    STYLE_RECT(ADV_NODE_BACK_SEPARATOR, 0, ROW_HEIGHT - 1, 816, 1), StyleValue(ADV_NODE_BACK_SEPARATOR, ATTR_BACKGROUND, COLOUR_GREY),
    STYLE_END(ADV_NODE_BACK_SEPARATOR),
    LABEL_STYLE(ADV_NODE_BACK_BUTTON, COLOUR_HELP),
    LABEL_STYLE(NODE_LABEL, COLOUR_TEXT), LABEL_STYLE(NODE_LABEL_SUBMENU, COLOUR_TEXT),
    LABEL_STYLE(NODE_LABEL_SUBTITLE, COLOUR_VALUE), LABEL_STYLE(NODE_LABEL_TEXT, COLOUR_TEXT),
    LABEL_STYLE(NODE_LABEL_CHECKBOX, COLOUR_TEXT), LABEL_STYLE(NODE_LABEL_ONE_OF, COLOUR_TEXT),
    LABEL_STYLE(0x1000D, COLOUR_VALUE),
    STYLE_RECT(ADV_NODE_DIVIDER, 20, ROW_HEIGHT / 2, 780, 1), STYLE_END(ADV_NODE_DIVIDER),
    VALUE_STYLE(NODE_VALUE_TEXT), VALUE_STYLE(NODE_VALUE_CHECKBOX), VALUE_STYLE(NODE_VALUE_ONE_OF),
    VALUE_STYLE(NODE_VALUE_PASSWORD), VALUE_STYLE(NODE_VALUE_DATE), VALUE_STYLE(NODE_VALUE_TIME),
    VALUE_STYLE(NODE_VALUE_NUMERIC),
    STYLE_TABLE_END,
};

UINT32 PageSubKind(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case ADV_LAYOUT_ROOT: return SUB_PAGE_ROOT_BACK;
    case ADV_LAYOUT_PAGE_AREA:
    case ADV_LAYOUT_FORM_AREA: return SUB_FORM;
    case ADV_LAYOUT_TABS: return SUB_TAB_ROW;
    default: return Row->StringId != HII_STRING_ID_NONE && Row->Handler == NULL ? SUB_STRING_LABEL : 0;
  }
}

GuiNode *PageNode(INT32 NodeId) { return FindNodeById(gAdvancedMode.Root, NodeId); }

PAGE_INFO *PageOf(const GuiNode *Form) {
  GuiItem *Item = ItemOf(Form);
  return Item != NULL ? (PAGE_INFO *)Item->Data : NULL;
}

BOOLEAN IsRemoved(const GuiNode *Form) {
  const AdvancedModeState &A = gAdvancedMode;
  for (UINTN I = 0; I < A.RemovedTabCount; I++)
    if (A.RemovedTabs[I] == Form) return TRUE;
  return FALSE;
}

// The form nodes of the pages a driver's removal dropped are never shown again.
VOID TakeDroppedTabs() {
  AdvancedModeState &A = gAdvancedMode;
  GuiNode *Area = PageNode(ADV_NODE_FORM_AREA);
  UINT32 PageIndex = 0;
  while (TakeDroppedTabPage(&PageIndex)) {
    for (GuiNode *F = Area != NULL ? Area->FirstChild : NULL; F != NULL; F = F->NextSibling) {
      if (F->NodeId != ADV_NODE_FORM || ItemOf(F)->PageIndex != PageIndex || IsRemoved(F)) continue;
      GuiNode **Grown = (GuiNode **)ReallocateBuffer(A.RemovedTabs, A.RemovedTabCount * sizeof(GuiNode *),
                                                     (A.RemovedTabCount + 1) * sizeof(GuiNode *));
      if (Grown == NULL) break;
      A.RemovedTabs = Grown;
      A.RemovedTabs[A.RemovedTabCount++] = F;
    }
  }
}

BOOLEAN IsBrowserOnlyForm(const PAGE_INFO *Page) {
  if (Page->FormId != BROWSER_ONLY_FORM || gFormBrowser.FormSetGuid != NULL) return FALSE;
  FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
  return Formset != NULL && CompareMem(&Formset->FormsetGuid, &kBrowserOnlyFormset, sizeof(EFI_GUID)) == 0;
}

UINTN EFIAPI OnMenuTabActivated(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnFormBackRow(GuiItem *Item, VOID *Argument);

// The back row of a sub-form: a separator and the button back to its parent.
VOID AddFormBackRow(GuiNode *List, PAGE_INFO *Page) {
  GuiNode *Row = NewGuiNode(WIDGET_LIST_BOX, ADV_NODE_BACK_ROW);
  GuiNode *Separator = NewGuiNode(WIDGET_TWO_ELEMENT, ADV_NODE_BACK_SEPARATOR);
  GuiNode *Button = NewGuiNode(WIDGET_TEXT_IMAGE, ADV_NODE_BACK_BUTTON);
  BackRowData *Data = (BackRowData *)AllocateZeroPool(sizeof(BackRowData));
  if (Row == NULL || Separator == NULL || Button == NULL || Data == NULL) {
    FreePool(Row);
    FreePool(Separator);
    FreePool(Button);
    FreePool(Data);
    return;
  }
  Row->Item = NewGuiItem(GUI_ITEM_GUI, SUB_QUESTION_ROW, NULL, FALSE);
  Separator->Item = NewGuiItem(GUI_ITEM_ENGINE, 0, NULL, FALSE);
  *Data = {Page, Page->PageIndex, Page->FormId, Page->ParentPageIndex, 0, OnFormBackRow};
  Button->Item = NewGuiItem(GUI_ITEM_GUI, SUB_FORM_PATH, Data, TRUE);
  if (Button->Item == NULL) FreePool(Data);
  GuiNode *Made[] = {Row, Separator, Button};
  for (GuiNode *N : Made)
    if (N->Item == NULL) N->Item = GUI_NO_ITEM;
  Button->TextFormat = TEXT_PLAIN;
  Button->Interactive = 1;
  AppendChildNode(List, Row);
  AppendChildNode(Row, Separator);
  AppendChildNode(Row, Button);
}

// One form's subtree under the form area; FALSE when the pool ran out.
BOOLEAN BuildFormNode(GuiNode *Area, PAGE_INFO *Page) {
  AdvancedModeState &A = gAdvancedMode;
  GuiNode *Form = NewGuiNode(WIDGET_PAGE, ADV_NODE_FORM);
  GuiNode *Frame = NewGuiNode(WIDGET_TWO_ELEMENT, ADV_NODE_FORM_FRAME);
  GuiNode *List = NewGuiNode(WIDGET_VERTICAL_LIST, ADV_NODE_ITEM_LIST);
  if (Form == NULL || Frame == NULL || List == NULL) {
    FreePool(Form);
    FreePool(Frame);
    FreePool(List);
    return FALSE;
  }
  Form->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, Page, FALSE);
  Frame->Item = NewGuiItem(GUI_ITEM_GUI, 0, NULL, FALSE);
  List->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_QUESTION_LIST, Page, FALSE);
  List->LayoutId = ADV_LAYOUT_ITEM_LIST;
  if (Form->Item == NULL || Frame->Item == NULL || List->Item == NULL) {
    GuiNode *Made[] = {Form, Frame, List};
    for (GuiNode *N : Made) {
      FreeGuiItem(ItemOf(N));
      FreePool(N);
    }
    return FALSE;
  }
  Form->Item->PageIndex = Page->PageIndex;
  Form->Item->FormId = Page->FormId;
  AppendChildNode(Form, Frame);
  AppendChildNode(Form, List);
  AppendChildNode(Area, Form);
  if (Page->ParentPageIndex != 0 && Page->ParentPageIndex != A.MainFormPageIndex) AddFormBackRow(List, Page);
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    if (Control != NULL) AppendControlRow(List, Control);
  }
  ApplyStyleTable(Form, kFormStyles);
  return TRUE;
}

VOID BuildAdvancedModePage() {
  AdvancedModeState &A = gAdvancedMode;
  // 1. A board whose switches say so has no header image.
  GuiLayoutRow Rows[ARRAY_SIZE(kPageRows)];
  CopyMem(Rows, kPageRows, sizeof Rows);
  UINT32 Count = ARRAY_SIZE(Rows);
  const UINT32 HeaderImage[] = {ADV_LAYOUT_HEADER_IMAGE};
  if (gSetupPages.BoardFeatureByte != 0) LOG_IF_FAILED(CompactItemTable(Rows, &Count, HeaderImage, 1));
  GuiNode *Root = NULL;
  if (EFI_ERROR(BuildLayoutTree(Rows, PageSubKind, kPageStyles, &Root))) return;
  Root->Interactive = 1;
  GuiNode *Area = FindNodeById(Root, ADV_NODE_PAGE_AREA);
  if (Area != NULL) Area->Interactive = 1;
  A.Root = Root;
}

// A tab for every top-level form of the page list.
VOID BuildAdvancedMenuTabs() {
  AdvancedModeState &A = gAdvancedMode;
  GuiNode *Tabs = PageNode(ADV_NODE_TABS);
  if (Tabs == NULL) return;
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0) continue;
    if (Page->FormId == FORM_ID_MAIN) {
      A.MainFormPageIndex = (UINT16)P;
      continue;
    }
    if ((Page->ParentPageIndex != 0 && Page->ParentPageIndex != A.MainFormPageIndex) ||
        (Page->Flags & PAGE_FLAG_DYNAMIC_TOP) != 0)
      continue;
    TabData *Data = (TabData *)AllocateZeroPool(sizeof(TabData));
    GuiItem *Item = Data != NULL ? NewGuiItem(GUI_ITEM_GUI, SUB_TAB, Data, TRUE) : NULL;
    GuiNode *Tab = Item != NULL ? NewGuiNode(WIDGET_TEXT_IMAGE, ADV_NODE_TAB) : NULL;
    if (Tab == NULL) {
      if (Item != NULL) FreeGuiItem(Item);
      else FreePool(Data);
      break;
    }
    FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
    Data->FormId = Page->FormId;
    if (Formset != NULL) Data->FormsetGuid = Formset->FormsetGuid;
    Data->Handler = OnMenuTabActivated;
    Data->RememberedPageIndex = P;
    Data->PageIndex = (UINT16)P;
    Data->PageFormId = Page->FormId;
    Data->ParentPageIndex = Page->ParentPageIndex;
    Item->PageIndex = (UINT16)P;
    Item->FormId = Page->FormId;
    Tab->Item = Item;
    Tab->TextFormat = TEXT_PLAIN;
    Tab->LayoutId = ADV_LAYOUT_TAB;
    Tab->Interactive = 1;
    AppendChildNode(Tabs, Tab);
  }
  ApplyStyleTable(Tabs, kTabStyles);
}

// The tab of the top-level form above a page: where clicking it goes back to.
VOID RememberTabForm(UINT32 PageIndex) {
  AdvancedModeState &A = gAdvancedMode;
  UINT16 FormId = FORM_ID_MY_FAVORITES;
  if (!A.FromFavorites) {
    PAGE_INFO *Page = NULL;
    UINT32 P = PageIndex;
    for (UINT32 Steps = 0; Steps < 64 && !EFI_ERROR(GetPageInfo(P, &Page)); Steps++) {
      if (Page->ParentPageIndex == 0 || Page->ParentPageIndex == A.MainFormPageIndex) break;
      P = Page->ParentPageIndex;
    }
    if (Page == NULL) return;
    FormId = Page->FormId;
  }
  GuiNode *Tabs = PageNode(ADV_NODE_TABS);
  for (GuiNode *T = Tabs != NULL ? Tabs->FirstChild : NULL; T != NULL; T = T->NextSibling) {
    TabData *Data = (TabData *)ItemOf(T)->Data;
    if (Data != NULL && Data->FormId == FormId) {
      Data->RememberedPageIndex = PageIndex;
      return;
    }
  }
}

// 2. of showing a form: its node, built when first asked for.
GuiNode *FormNodeOfPage(UINT32 PageIndex) {
  GuiNode *Form = FindTabNodeByPageIndex(PageIndex);
  if (Form != NULL) return Form;
  BuildAdvancedFormNodes(PageIndex, PageIndex + 1);
  return FindTabNodeByPageIndex(PageIndex);
}

// The page container of a form node's widget, or NULL.
CPageContainer *FormPage(GuiNode *Form) {
  if (Form == NULL || Form->Widget == NULL || !Form->Widget->IsKindOf(&CPageContainerClass)) return NULL;
  return (CPageContainer *)Form->Widget;
}

// A transition under way jumps to its end position.
VOID EndTransition(CPageContainer *Page) {
  if (Page == NULL || !Page->PageAnimation.Running) return;
  StopAnimation(&Page->PageAnimation);
  Page->OnAnimationEnd(0);
}

VOID EndFormAnimations() {
  EndTransition(FormPage(gAdvancedMode.PreviousFormNode));
  EndTransition(FormPage(gNavigation.CurrentFormNode));
}

// The form left fades out while the one shown slides in from the right.
VOID StartFormTransitions() {
  CPageContainer *Previous = FormPage(gAdvancedMode.PreviousFormNode);
  CPageContainer *Current = FormPage(gNavigation.CurrentFormNode);
  if (Previous != NULL && Previous != Current) {
    EndTransition(Previous);
    Previous->Fade = TRUE;
    Previous->StartTransition();
  }
  if (Current != NULL) Current->StartTransition();
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && Gui->AnimateRequested) {
    Gui->AnimateRequested = FALSE;
    Gui->FireCallbacks(GuiPassAnimate);
  }
}

// 5.-8. of showing a form.
VOID ShowForm(GuiNode *Form, GuiNode *Refreshed) {
  AdvancedModeState &A = gAdvancedMode;
  NavigationState &N = gNavigation;
  PAGE_INFO *Page = PageOf(Form);
  // 5.
  N.CurrentItem = ItemOf(Form);
  gVariableStore.CurrentPageIndex = Page->PageIndex;
  SetShownPageIndex(Page->PageIndex);
  RefreshNodeTexts(Form);
  RebuildPageControls(Form, Page);
  gNodeWidgets.Rebuild = TRUE;
  if (Form->Widget == NULL) {
    CreateNodeWidgets(Form);
    ApplyNodeTree(Form, APPLY_BIND);
    ApplyNodeTree(Form, APPLY_UPDATE);
  }
  // 6.
  ProcessDirtyNodes(Refreshed);
  gNodeWidgets.Rebuild = FALSE;
  // 7.
  A.PreviousFormNode = N.CurrentFormNode;
  N.CurrentFormNode = Form;
  CElement *Element = NodeElement(Form);
  if (Element != NULL) {
    Element->SetVisible(TRUE);
    Element->BringToFront();
  }
  N.CurrentFormId = Page->FormId;
  A.ShownTabFormId = Page->FormId;
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Page->HiiHandle, Page->TitleStringId, NULL));
  DebugLog(DEBUG_INFO, "Setup: form 0x%04x \"%S\" of page %d shown\n", (UINT32)Page->FormId, Title ? Title.Get() : u"",
           (INT32)Page->PageIndex);
  // 8.
  CGuiManager *Gui = GetGuiManager();
  CElement *Focus = NULL;
  if (A.RestoreFocus) Focus = FindRememberedControlElement(Form);
  A.RestoreFocus = FALSE;
  if (Focus == NULL && Element != NULL) Focus = CElement::FindFirstFocusable(Element);
  if (Focus != NULL && Gui != NULL) Gui->SetFocusElement(Focus);
}

UINTN EFIAPI OnMenuTabActivated(GuiItem *Item, VOID *Argument) {
  // Hover and leave change nothing.
  if (Argument != NULL) return 0;
  AdvancedModeState &A = gAdvancedMode;
  TabData *Data = Item != NULL ? (TabData *)Item->Data : NULL;
  if (Data == NULL) return 0;
  A.FromFavorites = FALSE;
  ClearTabHighlights();
  EndFormAnimations();
  GuiNode *Form = FormNodeOfPage((UINT32)Data->RememberedPageIndex);
  if (Form == NULL) return 0;
  UINT16 FormIdBefore = gNavigation.CurrentFormId;
  ShowForm(Form, Form);
  if (IsOcModeEditable() && !A.TabSelectionInProgress && gNavigation.CurrentFormId != FormIdBefore)
    StartFormTransitions();
  gNavigation.LastActivatedItem = Item;
  return 0;
}

UINTN EFIAPI OnFormBackRow(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  AdvancedModeState &A = gAdvancedMode;
  const BackRowData *Data = Item != NULL ? (const BackRowData *)Item->Data : NULL;
  if (Data == NULL) return 0;
  A.BackPressed = 1;
  UINT32 Target = Data->ParentPageIndex;
  PAGE_INFO *Favorites = NULL;
  if (A.FromFavorites && A.FavoritesDepth == 1 && (Favorites = FindFormById(FORM_ID_MY_FAVORITES)) != NULL)
    Target = Favorites->PageIndex;
  GoToAdvancedForm(Target);
  return 0;
}

}  // namespace

GuiNode *AdvancedModeRoot(VOID) { return gAdvancedMode.Root; }
BOOLEAN AdvancedFromFavorites(VOID) { return gAdvancedMode.FromFavorites; }
UINT8 AdvancedFavoritesDepth(VOID) { return gAdvancedMode.FavoritesDepth; }

VOID InitAdvancedModePage(VOID) {
  AdvancedModeState &A = gAdvancedMode;
  A.PreviousFormNode = NULL;
  gNavigation.CurrentFormNode = NULL;
  BuildAdvancedModePage();
  BuildAdvancedMenuTabs();
  BuildAdvancedModeBars(A.Root);
  for (UINT16 FormId : kFormsBuiltFirst) {
    PAGE_INFO *Page = FindFormById(FormId);
    if (Page != NULL) BuildAdvancedFormNodes(Page->PageIndex, Page->PageIndex + 1U);
  }
  A.FavoritesDepth = 0;
  A.BackPressed = 0;
}

VOID BuildAdvancedFormNodes(UINT32 First, UINT32 End) {
  AdvancedModeState &A = gAdvancedMode;
  GuiNode *Area = PageNode(ADV_NODE_FORM_AREA);
  if (Area == NULL) return;
  TakeDroppedTabs();
  for (UINT32 P = First; P < End; P++) {
    PAGE_INFO *Page = NULL;
    // 1.
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 || Page->FormId == FORM_ID_NEVER_SHOWN ||
        IsBrowserOnlyForm(Page))
      continue;
    // 2.
    if (Page->FormId == FORM_ID_MAIN) {
      A.MainFormPageIndex = (UINT16)P;
      continue;
    }
    // 3.-5.
    if (!BuildFormNode(Area, Page)) return;
  }
}

VOID GoToAdvancedForm(UINT32 PageIndex) {
  AdvancedModeState &A = gAdvancedMode;
  // 1.
  EndFormAnimations();
  // 2.
  GuiNode *Form = FormNodeOfPage(PageIndex);
  if (Form == NULL) return;
  // 3.
  if (A.FromFavorites) {
    if (A.BackPressed == 0) A.FavoritesDepth++;
    else if (A.BackPressed == 1 && A.FavoritesDepth > 0) A.FavoritesDepth--;
  }
  A.BackPressed = 0;
  // 4.
  ClearTabHighlights();
  RememberTabForm(PageIndex);
  ShowForm(Form, A.Root);
}

GuiNode *FindTabNodeByPageIndex(UINT32 PageIndex) {
  TakeDroppedTabs();
  GuiNode *Area = PageNode(ADV_NODE_FORM_AREA);
  for (GuiNode *F = Area != NULL ? Area->FirstChild : NULL; F != NULL; F = F->NextSibling)
    if (F->NodeId == ADV_NODE_FORM && ItemOf(F)->PageIndex == PageIndex && !IsRemoved(F)) return F;
  return NULL;
}

GuiNode *FindTabNodeByFormId(UINT16 FormId) {
  GuiNode *Area = PageNode(ADV_NODE_FORM_AREA);
  for (GuiNode *F = Area != NULL ? Area->FirstChild : NULL; F != NULL; F = F->NextSibling)
    if (F->NodeId == ADV_NODE_FORM && ItemOf(F)->FormId == FormId && !IsRemoved(F)) return F;
  return NULL;
}

GuiNode *FirstTabFormNode(VOID) {
  GuiNode *Tabs = PageNode(ADV_NODE_TABS);
  GuiItem *Tab = Tabs != NULL ? ItemOf(Tabs->FirstChild) : NULL;
  return Tab != NULL ? FormNodeOfPage(Tab->PageIndex) : NULL;
}

VOID ClearTabHighlights(VOID) {
  GuiNode *Area = PageNode(ADV_NODE_FORM_AREA);
  for (GuiNode *F = Area != NULL ? Area->FirstChild : NULL; F != NULL; F = F->NextSibling) {
    CElement *Element = NodeElement(F);
    if (F->NodeId == ADV_NODE_FORM && Element != NULL) Element->SetVisible(FALSE);
  }
}

VOID SelectTopMenuTab(UINT16 FormId) {
  AdvancedModeState &A = gAdvancedMode;
  GuiNode *Tabs = PageNode(ADV_NODE_TABS);
  for (GuiNode *T = Tabs != NULL ? Tabs->FirstChild : NULL; T != NULL; T = T->NextSibling) {
    TabData *Data = (TabData *)ItemOf(T)->Data;
    if (Data == NULL || Data->FormId != FormId) continue;
    CElement *Element = NodeElement(T);
    CGuiManager *Gui = GetGuiManager();
    if (Element == NULL || Gui == NULL) return;
    A.TabSelectionInProgress = TRUE;
    Gui->SetFocusElement(Element);
    CUpdateList *Updates = GetUpdateList();
    if (Updates != NULL) Updates->ProcessUpdateList();
    A.TabSelectionInProgress = FALSE;
    return;
  }
}

VOID EFIAPI ShowControlHelp(GuiItem *Item, VOID *Parameter) {
  CONTROL_INFO *Control = ItemControl(Item);
  if (Control == NULL) return;
  GuiNode *Help = PageNode(ADV_NODE_HELP_TEXT);
  CWidget *Widget = Help != NULL ? Help->Widget : NULL;
  BOOLEAN Leaving = Parameter != NULL;
  CHAR16 *Text = NULL;
  if (!Leaving) {
    if (Control->HelpStringId != HII_STRING_ID_NONE)
      Text = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle, Control->HelpStringId, NULL);
    GuiItem *Form = ItemOf(gNavigation.CurrentFormNode);
    if (Form != NULL) {
      Form->RememberedOpcodeIndex = Control->SkippedOpcodes;
      Form->RememberedSubKey = Control->Reserved34;
    }
  }
  if (Text == NULL) Text = (CHAR16 *)AllocateZeroPool(sizeof(CHAR16));
  if (Widget == NULL) {
    FreePool(Text);
    return;
  }
  Widget->SetValueType(TEXT_PLAIN);
  Widget->SetData(Text);
}

CElement *FindRememberedControlElement(GuiNode *FormNode) {
  GuiItem *Form = ItemOf(FormNode);
  GuiNode *List = FindFocusableNode(FormNode);
  if (Form == NULL || List == NULL) return NULL;
  // The rows of a dynamic list are copies of one control: of those, the row
  // that leads to the form just left, as a submenu's link keeps the focus.
  GuiItem *Left = ItemOf(gAdvancedMode.PreviousFormNode);
  GuiNode *Found = NULL;
  for (GuiNode *Row = List->FirstChild; Row != NULL; Row = Row->NextSibling) {
    CONTROL_INFO *Control = ItemControl(ItemOf(Row));
    if (Control == NULL || Control->SkippedOpcodes != Form->RememberedOpcodeIndex ||
        Control->Reserved34 != Form->RememberedSubKey)
      continue;
    if (Found == NULL) Found = Row;
    if (Left != NULL && Left != Form && Control->DestinationPage == Left->PageIndex) {
      Found = Row;
      break;
    }
  }
  CElement *Element = NodeElement(Found);
  return Element != NULL ? CElement::FindFirstFocusable(Element) : NULL;
}

VOID StyleNewFormRows(GuiNode *List) {
  for (GuiNode *Row = List != NULL ? List->FirstChild : NULL; Row != NULL; Row = Row->NextSibling)
    if (Row->Attributes == NULL) ApplyStyleTable(Row, kFormStyles);
}

VOID EFIAPI BuildAdvancedPageNodes(UINT32 PageIndex) { BuildAdvancedFormNodes(PageIndex, PageIndex + 1); }

VOID EFIAPI GoToAdvancedPage(UINT32 PageIndex) { RequestPageChange(PageIndex); }

UINT16 EFIAPI MainFormAsParent(VOID) { return gAdvancedMode.MainFormPageIndex; }

VOID ReleaseAdvancedMode(VOID) {
  AdvancedModeState &A = gAdvancedMode;
  ReleaseAdvancedModeBars();
  DestroyNodeTree(A.Root);
  FreePool(A.RemovedTabs);
  A = AdvancedModeState{};
}
