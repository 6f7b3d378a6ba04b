// The widget factory and the node widgets: which type codes make which
// widget (and which go to the classes still to come), dirty levels applied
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
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/TextControl.h"

namespace {

class WidgetFactoryTest : public EngineTest {
 protected:
  WidgetFactoryTest() {
    UseStandAloneSlots();
    EXPECT_EQ(ToolkitInitialize(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
    SetScreenGeometry(1024, 768);
    EXPECT_EQ(GetApplicationView()->BuildScreen(1024, 768), EFI_SUCCESS);
    Pending().clear();
    gFrontEndLinks.CreatePendingWidget = RecordPending;
  }
  ~WidgetFactoryTest() override {
    for (GuiNode *Root : Roots) {
      ReleaseNodeWidgets(Root);
      DestroyNodeTree(Root);
    }
    ResetNodeWidgetsState();
    ResetNavigationState();
    ToolkitShutdown();
    UseStandAloneSlots();
  }

  static std::vector<UINT32> &Pending() {
    static std::vector<UINT32> Codes;
    return Codes;
  }
  static CWidget *EFIAPI RecordPending(UINT32 Code, CElement *) {
    Pending().push_back(Code);
    return nullptr;
  }

  // A node of a class with a GUI item of the sub-kind; the test frees it.
  GuiNode *Node(UINT32 Class, INT32 Id = 1, GuiNode *Parent = nullptr) {
    GuiNode *N = NewGuiNode(Class, Id);
    N->Item = NewGuiItem(GUI_ITEM_GUI, 0x10015, nullptr, FALSE);
    if (Parent != nullptr) AppendChildNode(Parent, N);
    else Roots.push_back(N);
    return N;
  }
  std::vector<GuiNode *> Roots;
};

TEST_F(WidgetFactoryTest, EachTypeCodeMakesItsClassAndTheClassesToComeGoToTheLinks) {
  CElement *Host = GetApplicationView()->GetElement();
  struct Case {
    UINT32 Code;
    BOOLEAN Made;      // a widget comes back
    BOOLEAN Pending;   // the code went to the links
  } Cases[] = {
      {WIDGET_TEXT, TRUE, FALSE},       {WIDGET_TEXT_IMAGE, TRUE, FALSE}, {WIDGET_TOGGLE, TRUE, FALSE},
      {WIDGET_EDIT, TRUE, FALSE},       {WIDGET_PAGE, TRUE, FALSE},       {WIDGET_LIST_BOX, TRUE, FALSE},
      {WIDGET_ITEM_LIST, FALSE, TRUE},  {WIDGET_DROP_DOWN, FALSE, TRUE},  {WIDGET_GRAPH, FALSE, TRUE},
      {WIDGET_TEXT_IMAGE_BUTTON, FALSE, TRUE}, {WIDGET_VERTICAL_LIST, FALSE, TRUE},
      {WIDGET_SETUP_PAGE, FALSE, TRUE}, {WIDGET_NONE, FALSE, FALSE},    {1000, FALSE, FALSE},
      {1023, FALSE, FALSE},             {2000, FALSE, FALSE},             {2012, FALSE, FALSE},
      {0, FALSE, FALSE},
  };
  for (const Case &C : Cases) {
    Pending().clear();
    GuiNode *N = Node(C.Code);
    CWidget *W = CreateWidget(N, Host);
    EXPECT_EQ(W != nullptr, (bool)C.Made) << C.Code;
    EXPECT_EQ(Pending().size(), C.Pending ? 1u : 0u) << C.Code;
    if (C.Pending && !Pending().empty()) EXPECT_EQ(Pending()[0], C.Code);
    if (W != nullptr) {
      EXPECT_EQ(W->GetElement()->GetParent(), Host) << C.Code;
      Host->RemoveChild(W->GetElement());
    }
    // A node without a widget is skipped by the binding and the update.
    N->Widget = nullptr;
    AttachNodeWidget(N);
    UpdateNodeWidget(N);
  }
  // A bare element has no parent and the screen's size.
  GuiNode *Bare = Node(WIDGET_BARE_ELEMENT);
  CElement *E = (CElement *)(VOID *)CreateWidget(Bare, Host);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetParent(), nullptr);
  EXPECT_EQ(E->GetWidth(), 1024);
  EXPECT_EQ(E->GetHeight(), 768);
  E->Release();
}

TEST_F(WidgetFactoryTest, DirtyLevelsAreAppliedAndClearedAndARebuildMakesTheChildrenAnew) {
  GuiNode *Page = Node(WIDGET_PAGE, 10);
  GuiNode *Odd = Node(WIDGET_TEXT, 11, Page);
  GuiNode *Text = Node(WIDGET_TEXT, 12, Page);
  GuiNode *Inner = Node(WIDGET_PAGE, 13, Page);
  GuiNode *Leaf = Node(WIDGET_TEXT, 14, Inner);
  Text->TextFormat = 105;
  ShowPage(Page, nullptr);
  ASSERT_NE(Leaf->Widget, nullptr);
  // Level 3 is no level: nothing happens and it is cleared; clean nodes
  // still let their children be processed.
  Page->DirtyLevel = DIRTY_CLEAN;
  Odd->DirtyLevel = 3;
  Leaf->DirtyLevel = DIRTY_UPDATE;
  CWidget *LeafWidget = Leaf->Widget;
  ProcessDirtyNodes(Page);
  EXPECT_EQ(Odd->DirtyLevel, DIRTY_CLEAN);
  EXPECT_EQ(Leaf->DirtyLevel, DIRTY_CLEAN);
  EXPECT_EQ(Leaf->Widget, LeafWidget);
  // Level 8 makes the subtree's widgets anew; its children are not visited
  // again afterwards (their own levels stay).
  // (The pool may hand out the old widget's block again: the mark tells.)
  Inner->Widget->GetElement()->SetId(0x5EED);
  Leaf->Widget->GetElement()->SetId(0x5EED);
  Inner->DirtyLevel = DIRTY_REBUILD;
  Leaf->DirtyLevel = 3;
  ProcessDirtyNodes(Page);
  EXPECT_EQ(Inner->DirtyLevel, DIRTY_CLEAN);
  ASSERT_NE(Inner->Widget, nullptr);
  EXPECT_NE(Inner->Widget->GetElement()->GetId(), 0x5EEDu);
  ASSERT_NE(Leaf->Widget, nullptr);
  EXPECT_NE(Leaf->Widget->GetElement()->GetId(), 0x5EEDu);
  EXPECT_EQ(Leaf->Widget->GetElement()->GetParent(), Inner->Widget->GetChildHost());
  EXPECT_EQ(Leaf->DirtyLevel, 3);
}

TEST_F(WidgetFactoryTest, OnlyANodeWithATextFormatGetsItsText) {
  GuiNode *Page = Node(WIDGET_PAGE, 20);
  GuiNode *Plain = Node(WIDGET_TEXT, 21, Page);
  GuiNode *Labelled = Node(WIDGET_TEXT, 22, Page);
  Labelled->TextFormat = 105;
  ShowPage(Page, nullptr);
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
  Timers->ElementTimers[0].Active = TRUE;  // taken by someone else
  GuiNode *First = Node(WIDGET_PAGE, 30);
  GuiNode *Second = Node(WIDGET_PAGE, 31);
  ShowPage(First, nullptr);
  ASSERT_EQ(gNodeWidgets.PageTimerIndex, 1);
  const ElementTimer &T = Timers->ElementTimers[1];
  EXPECT_TRUE(T.Active);
  EXPECT_EQ(T.Element, First->Widget->GetElement());
  ShowPage(Second, nullptr);
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, 1);
  EXPECT_EQ(T.Element, Second->Widget->GetElement());
  EXPECT_FALSE(Timers->ElementTimers[2].Active);
  EXPECT_EQ(gNodeWidgets.ShownPage, Second);
  // Showing the first page again brings its element to the front of the layer.
  ShowPage(First, nullptr);
  EXPECT_EQ(GetApplicationView()->GetElement()->GetLastChild(), First->Widget->GetElement());
  EXPECT_EQ(T.Element, First->Widget->GetElement());
  Timers->ElementTimers[0].Active = FALSE;
}

TEST_F(WidgetFactoryTest, WithEveryTimerEntryTakenNoPageTouchesOne) {
  CTimerService *Timers = GetTimerService();
  ASSERT_NE(Timers, nullptr);
  for (ElementTimer &T : Timers->ElementTimers) T = {TRUE, nullptr, 1, 1, 0};
  GuiNode *First = Node(WIDGET_PAGE, 40);
  GuiNode *Second = Node(WIDGET_PAGE, 41);
  ShowPage(First, nullptr);
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, -1);
  ShowPage(Second, nullptr);
  EXPECT_EQ(gNodeWidgets.PageTimerIndex, -1);
  for (const ElementTimer &T : Timers->ElementTimers) EXPECT_EQ(T.Element, nullptr);
  for (ElementTimer &T : Timers->ElementTimers) T = {};
}

}  // namespace
