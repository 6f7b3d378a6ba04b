// The widget factory and the node widgets: which type codes make which
// widget, dirty levels applied
// and cleared, texts pushed only with a text format, and the page timer that
// follows the page shown.
#include <gtest/gtest.h>

#include <vector>

#include "../engine/EngineFixture.h"
#include "StandAlone.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTree.h"
#include "frontend/WidgetFactory.h"
#include "toolkit/TimerService.h"
#include "toolkit/ToolkitRuntime.h"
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

namespace {

// Runs node trees built by hand through the widget factory on a simulated machine with a 1024 by
// 768 screen. The constructor starts the toolkit before it builds the screen, and the tests then
// call CreateWidget, ShowPage or ProcessDirtyNodes and read the outcome from the nodes, their
// widgets and the global gNodeWidgets. Root nodes are collected in Roots, and a child is reached
// through its parent. Teardown goes the other way: widgets, then nodes, then the shared state, and
// the toolkit last.
class WidgetFactoryTest : public EngineTest {
 protected:
  WidgetFactoryTest() {
    UseStandAloneSlots();
    EXPECT_EQ(ToolkitInitialize(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
    SetScreenGeometry(1024, 768);
    EXPECT_EQ(GetApplicationView()->BuildScreen(1024, 768), EFI_SUCCESS);
  }
  ~WidgetFactoryTest() override {
    // Widgets go before their nodes because ReleaseNodeWidgets finds them through the node tree.
    // Both need the toolkit, so this loop must stay ahead of ToolkitShutdown.
    for (GuiNode *Root : Roots) {
      ReleaseNodeWidgets(Root);
      DestroyNodeTree(Root);
    }
    // The shown page and the timer index are global and outlive the fixture. The timer tests
    // expect exact indexes (1 or -1), so each test has to begin from a fresh state.
    ResetNodeWidgetsState();
    ResetNavigationState();
    ToolkitShutdown();
    UseStandAloneSlots();
  }

  // A node of a class with a GUI item of the sub-kind; the test frees it.
  GuiNode *Node(UINT32 Class, INT32 Id = 1, GuiNode *Parent = nullptr) {
    GuiNode *N = NewGuiNode(Class, Id);
    N->Item = NewGuiItem(GUI_ITEM_GUI, 0x10015, nullptr, FALSE);
    // A node goes either under a parent or into Roots, never both; otherwise the destructor would
    // destroy it twice, once with its parent and once as a root.
    if (Parent != nullptr) AppendChildNode(Parent, N);
    else Roots.push_back(N);
    return N;
  }
  std::vector<GuiNode *> Roots;
};

// The class of a widget, as its table of virtual functions (the product
// has no run-time type information).
const void *ClassOf(const CWidget *W) { return *(const void *const *)W; }

// Finds the table address for T by making a throwaway widget under Host with the class's own
// Create. The result is null when Create fails, which then differs from the class of any real
// widget and fails the comparison.
template <class T> const void *ClassMadeBy(CElement *Host) {
  T *W = T::Create(Host);
  if (W == nullptr) return nullptr;
  // Read before the element is removed, since the widget may not outlive the removal; the table
  // address itself stays valid.
  const void *Class = ClassOf(W);
  Host->RemoveChild(W->GetElement());
  return Class;
}

TEST_F(WidgetFactoryTest, EachTypeCodeMakesItsClassAndOtherCodesMakeNone) {
  CElement *Host = GetApplicationView()->GetElement();
  // A case holds a function and not a class address, because the address is known only after a
  // widget has been made, and that needs Host.
  typedef const void *(*CLASS_OF)(CElement *);
  struct Case {
    UINT32 Code;
    CLASS_OF Class;  // nullptr: no widget
  } Cases[] = {
      {WIDGET_TEXT, ClassMadeBy<CTextControl>},
      {WIDGET_TEXT_IMAGE, ClassMadeBy<CTextImageControl>},
      {WIDGET_TOGGLE, ClassMadeBy<CToggleControl>},
      {WIDGET_ITEM_LIST, ClassMadeBy<CItemList>},
      {WIDGET_TWO_ELEMENT, ClassMadeBy<CTwoElementControl>},
      {WIDGET_EDIT, ClassMadeBy<CEditControl>},
      {WIDGET_DROP_DOWN, ClassMadeBy<CDropDown>},
      {WIDGET_SCALE, ClassMadeBy<CScaleControl>},
      {WIDGET_DATE_EDIT, ClassMadeBy<CDateEdit>},
      {WIDGET_TIME_EDIT, ClassMadeBy<CTimeEdit>},
      {WIDGET_PROGRESS_BAR, ClassMadeBy<CProgressBarControl>},
      {WIDGET_LIST_ITEM, ClassMadeBy<CListItem>},
      {WIDGET_CLOCK, ClassMadeBy<CClockDisplay>},
      {WIDGET_GRAPH, ClassMadeBy<CGraphControl>},
      {WIDGET_TWO_ELEMENT_TEXT, ClassMadeBy<CTwoElementTextControl>},
      {WIDGET_DIVIDER, ClassMadeBy<CDividerControl>},
      {WIDGET_ANIMATED_IMAGE, ClassMadeBy<CAnimatedImageControl>},
      {WIDGET_TWO_IMAGE, ClassMadeBy<CTwoImageControl>},
      {WIDGET_SUB_ITEM, ClassMadeBy<CSubItemControl>},
      {WIDGET_TEXT_IMAGE_BUTTON, ClassMadeBy<CTextImageButtonControl>},
      {WIDGET_PAGE, ClassMadeBy<CPageContainer>},
      {WIDGET_VERTICAL_LIST, ClassMadeBy<CVerticalListContainer>},
      {WIDGET_HORIZONTAL_LIST, ClassMadeBy<CHorizontalListContainer>},
      {WIDGET_LIST_BOX, ClassMadeBy<CListBoxContainer>},
      {WIDGET_HOVER_LIST, ClassMadeBy<CHoverListContainer>},
      {WIDGET_FLOW, ClassMadeBy<CFlowContainer>},
      {WIDGET_SCROLL, ClassMadeBy<CScrollContainer>},
      {WIDGET_TREE_NODE, ClassMadeBy<CTreeNodeContainer>},
      {WIDGET_FAN_CHART, ClassMadeBy<CFanCurveChart>},
      {WIDGET_TIMED_PAGE, ClassMadeBy<CTimedPageContainer>},
      {WIDGET_SETUP_PAGE, ClassMadeBy<CVexoSetupPageContainer>},
      {WIDGET_NONE, nullptr},
      {1000, nullptr},
      {1023, nullptr},
      {2000, nullptr},
      {2012, nullptr},
      {0, nullptr},
  };
  for (const Case &C : Cases) {
    GuiNode *N = Node(C.Code);
    CWidget *W = CreateWidget(N, Host);
    // Both must be null or both set: code 1000 passes only without a widget, WIDGET_TEXT only with
    // one. C.Class is just tested here, not called, so the rows with nullptr are harmless.
    ASSERT_EQ(W != nullptr, C.Class != nullptr) << C.Code;
    if (W != nullptr) {
      // The call makes a second widget beside W and removes it again, so W is still the child of
      // Host that the next check expects.
      EXPECT_EQ(ClassOf(W), C.Class(Host)) << C.Code;
      EXPECT_EQ(W->GetElement()->GetParent(), Host) << C.Code;
      Host->RemoveChild(W->GetElement());
    }
    // A node without a widget is skipped by the binding and the update.
    N->Widget = nullptr;
    // Nothing is asserted about these two calls: they pass by returning with the null Widget left
    // alone.
    AttachNodeWidget(N);
    UpdateNodeWidget(N);
  }
  // A bare element has no parent and the screen's size.
  GuiNode *Bare = Node(WIDGET_BARE_ELEMENT);
  // For this code the returned pointer is really a CElement. Going through VOID * takes the
  // address as it stands, with no conversion between the classes.
  CElement *E = (CElement *)(VOID *)CreateWidget(Bare, Host);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetParent(), nullptr);
  EXPECT_EQ(E->GetWidth(), 1024);
  EXPECT_EQ(E->GetHeight(), 768);
  // Having no parent, the element is not removed through Host like the widgets above; the test
  // drops it directly.
  E->Release();
}

TEST_F(WidgetFactoryTest, DirtyLevelsAreAppliedAndClearedAndARebuildMakesTheChildrenAnew) {
  GuiNode *Page = Node(WIDGET_PAGE, 10);
  GuiNode *Odd = Node(WIDGET_TEXT, 11, Page);
  GuiNode *Text = Node(WIDGET_TEXT, 12, Page);
  GuiNode *Inner = Node(WIDGET_PAGE, 13, Page);
  GuiNode *Leaf = Node(WIDGET_TEXT, 14, Inner);
  Text->TextFormat = 105;
  // Showing the page makes widgets for the whole tree, down to Leaf two levels below, which the
  // next line depends on.
  ShowPage(Page, nullptr);
  ASSERT_NE(Leaf->Widget, nullptr);
  // Level 3 is no level: nothing happens and it is cleared; clean nodes
  // still let their children be processed.
  Page->DirtyLevel = DIRTY_CLEAN;
  Odd->DirtyLevel = 3;
  Leaf->DirtyLevel = DIRTY_UPDATE;
  // Kept to show that DIRTY_UPDATE works on the existing widget: the pointer must be the same
  // after the pass.
  CWidget *LeafWidget = Leaf->Widget;
  ProcessDirtyNodes(Page);
  EXPECT_EQ(Odd->DirtyLevel, DIRTY_CLEAN);
  EXPECT_EQ(Leaf->DirtyLevel, DIRTY_CLEAN);
  EXPECT_EQ(Leaf->Widget, LeafWidget);
  // Level 8 makes the subtree's widgets anew; its children are not visited
  // again afterwards (their own levels stay).
  // (The pool may hand out the old widget's block again: the mark tells.)
  Inner->Widget->GetElement()->SetId(0x5EED);
  // Leaf is marked as well as Inner, so the checks below can tell a rebuild of the whole subtree
  // from one of Inner alone.
  Leaf->Widget->GetElement()->SetId(0x5EED);
  Inner->DirtyLevel = DIRTY_REBUILD;
  // A probe: the first pass cleared a 3 on a visited node (Odd), so a 3 that survives this pass
  // proves that Leaf was not visited.
  Leaf->DirtyLevel = 3;
  ProcessDirtyNodes(Page);
  EXPECT_EQ(Inner->DirtyLevel, DIRTY_CLEAN);
  ASSERT_NE(Inner->Widget, nullptr);
  EXPECT_NE(Inner->Widget->GetElement()->GetId(), 0x5EEDu);
  ASSERT_NE(Leaf->Widget, nullptr);
  EXPECT_NE(Leaf->Widget->GetElement()->GetId(), 0x5EEDu);
  // The new leaf must hang under the child host of the new Inner widget, not under what the old
  // one left behind.
  EXPECT_EQ(Leaf->Widget->GetElement()->GetParent(), Inner->Widget->GetChildHost());
  EXPECT_EQ(Leaf->DirtyLevel, 3);
}

// Two text nodes on one page differ only in TextFormat: the one with 105 passes it on as
// ValueType, the other keeps null Data and ValueType 0.
TEST_F(WidgetFactoryTest, OnlyANodeWithATextFormatGetsItsText) {
  GuiNode *Page = Node(WIDGET_PAGE, 20);
  GuiNode *Plain = Node(WIDGET_TEXT, 21, Page);
  GuiNode *Labelled = Node(WIDGET_TEXT, 22, Page);
  Labelled->TextFormat = 105;
  ShowPage(Page, nullptr);
  // The cast is unchecked and relies on WIDGET_TEXT making a CTextControl, which the type code
  // test establishes. A null widget stays null through it and is caught below.
  auto *P = static_cast<CTextControl *>(Plain->Widget);
  auto *L = static_cast<CTextControl *>(Labelled->Widget);
  ASSERT_NE(P, nullptr);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(P->Data, nullptr);
  EXPECT_EQ(P->ValueType, 0u);
  EXPECT_EQ(L->ValueType, 105u);
}

TEST_F(WidgetFactoryTest, ThePageTimerTakesTheFirstFreeEntryOnceAndFollowsThePageShown) {
  CTimerService *Timers = GetTimerService();
  ASSERT_NE(Timers, nullptr);
  // Set before any page is shown, so the search for a free entry has to pass over 0 and settle on
  // 1.
  Timers->ElementTimers[0].Active = TRUE;  // taken by someone else
  GuiNode *First = Node(WIDGET_PAGE, 30);
  GuiNode *Second = Node(WIDGET_PAGE, 31);
  ShowPage(First, nullptr);
  ASSERT_EQ(gNodeWidgets.PageTimerIndex, 1);
  // A reference to the live entry, so the later checks on T see what each ShowPage wrote.
  const ElementTimer &T = Timers->ElementTimers[1];
  EXPECT_TRUE(T.Active);
  EXPECT_EQ(T.Element, First->Widget->GetElement());
  ShowPage(Second, nullptr);
  // The second page takes over entry 1 instead of claiming another: the index stays, the element
  // changes, and entry 2 remains free.
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, 1);
  EXPECT_EQ(T.Element, Second->Widget->GetElement());
  EXPECT_FALSE(Timers->ElementTimers[2].Active);
  EXPECT_EQ(gNodeWidgets.ShownPage, Second);
  // Showing the first page again brings its element to the front of the layer.
  ShowPage(First, nullptr);
  EXPECT_EQ(GetApplicationView()->GetElement()->GetLastChild(), First->Widget->GetElement());
  EXPECT_EQ(T.Element, First->Widget->GetElement());
  // Marked by hand above, so it is also given back by hand before the fixture shuts the toolkit
  // down.
  Timers->ElementTimers[0].Active = FALSE;
}

TEST_F(WidgetFactoryTest, WithEveryTimerEntryTakenNoPageTouchesOne) {
  CTimerService *Timers = GetTimerService();
  ASSERT_NE(Timers, nullptr);
  // Every entry is active but has a null element. The null is the probe: a page that wrote to any
  // entry would leave its own element there.
  for (ElementTimer &T : Timers->ElementTimers) T = {TRUE, nullptr, 1, 1, 0};
  GuiNode *First = Node(WIDGET_PAGE, 40);
  GuiNode *Second = Node(WIDGET_PAGE, 41);
  ShowPage(First, nullptr);
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, -1);
  // Shown with the index already at -1, which checks that a page change does not use -1 as an
  // entry number.
  ShowPage(Second, nullptr);
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, -1);
  for (const ElementTimer &T : Timers->ElementTimers) EXPECT_EQ(T.Element, nullptr);
  for (ElementTimer &T : Timers->ElementTimers) T = {};
}

}  // namespace
