// The setup page container: it takes no action, hands Left and Right to the
// menu tabs among its children, passes Tab up, and tells its callback which
// widget of a sub-page holds the focus.
#include <algorithm>

#include "ListTestWidgets.h"
#include "WidgetFixture.h"
#include "toolkit/widgets/HorizontalListContainer.h"
#include "toolkit/widgets/SetupPageContainer.h"

namespace {

class SetupPageTest : public ScreenWidgetFixture {
 protected:
  void SetUp() override {
    ScreenWidgetFixture::SetUp();
    Page = CVexoSetupPageContainer::Create(Owner->GetElement());
    Place(Page->GetElement(), 0, 0, 1024, 768);
    Page->SetCallback(CallbackLog::Record);
    Page->SetCommandId(500);
    // A panel first, so that the tabs are not the first child.
    CWidget::Create(Page->GetChildHost());
    Tabs = CHorizontalListContainer::Create(Page->GetChildHost());
    Place(Tabs->GetElement(), 0, 0, 1024, 40);
    for (int I = 0; I < 3; I++) {
      CActionLogWidget *T = CActionLogWidget::Create(Tabs->GetChildHost());
      T->GetElement()->SetWidth(100);
      T->GetElement()->SetHeight(30);
      T->SetCommandId(10 + I);
      Chain(T);
      Tab.push_back(T);
    }
    SubPage = CPageContainer::Create(Page->GetChildHost());
    Place(SubPage->GetElement(), 0, 60, 1024, 600);
    List = CHorizontalListContainer::Create(SubPage->GetChildHost());
    Place(List->GetElement(), 0, 0, 1024, 60);
    for (int I = 0; I < 2; I++) {
      CActionLogWidget *R = CActionLogWidget::Create(List->GetChildHost());
      R->GetElement()->SetWidth(100);
      R->GetElement()->SetHeight(30);
      R->SetCommandId(20 + I);
      Chain(R);
      Rows.push_back(R);
    }
    Updates();
  }
  void Clear() {
    CallbackLog::Reports().clear();
    Owner->Events.clear();
  }
  CVexoSetupPageContainer *Page = nullptr;
  CHorizontalListContainer *Tabs = nullptr, *List = nullptr;
  CPageContainer *SubPage = nullptr;
  std::vector<CActionLogWidget *> Tab, Rows;
};

TEST_F(SetupPageTest, ItIsAPageContainerThatTakesNoAction) {
  EXPECT_TRUE(Page->IsKindOf(&CVexoSetupPageContainerClass));
  EXPECT_EQ(CVexoSetupPageContainerClass.Base, &CPageContainerClass);
  EXPECT_EQ(std::u16string((const char16_t *)CVexoSetupPageContainerClass.Name), u"CVexoSetupPageContainer");
  Clear();
  for (UINT32 A : {ActionLeft, ActionDown, ActionEnd, ActionEnter, ActionEsc}) EXPECT_FALSE(Page->HandleAction(A)) << A;
  EXPECT_TRUE(CallbackLog::Reports().empty()) << "no action reaches the callback either";
}

TEST_F(SetupPageTest, LeftAndRightMoveTheTabsWhereverTheFocusIs) {
  Focus(Tab[0]);
  Focus(Rows[0]);
  Page->GetElement()->PostEvent(EventNavigateRight);
  EXPECT_EQ(Focused(), Tab[1]->GetElement()) << "the tabs step from the tab they remember";
  Page->GetElement()->PostEvent(EventNavigateLeft);
  Page->GetElement()->PostEvent(EventNavigateLeft);
  EXPECT_EQ(Focused(), Tab[2]->GetElement()) << "and wrap";
}

TEST_F(SetupPageTest, TabGoesUpAndOtherEventsStop) {
  Clear();
  for (UINT32 E : {UINT32(EventNextField), UINT32(EventNavigateDown), UINT32(EventScrollIntoView), UINT32(EventRedraw)})
    Page->GetElement()->PostEvent(E);
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{EventNextField});
}

TEST_F(SetupPageTest, FocusInASubPageIsReportedWithTheDeepestWidgetsId) {
  Clear();
  Focus(Rows[1]);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, UINT32(WidgetEventSubPageFocus));
  EXPECT_EQ(CallbackLog::Reports()[0].Command, 500u);
  EXPECT_TRUE(CallbackLog::Reports()[0].HasExtra);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 21u);
  EXPECT_EQ(Page->GetElement()->GetRememberedFocus(), SubPage->GetElement());
  EXPECT_NE(std::find(Owner->Events.begin(), Owner->Events.end(), UINT32(EventFocusGained)), Owner->Events.end());
  // A tab is no sub-page: nothing is reported.
  Clear();
  Focus(Tab[1]);
  EXPECT_TRUE(CallbackLog::Reports().empty());
  EXPECT_EQ(Page->GetElement()->GetRememberedFocus(), Tabs->GetElement());
}

}  // namespace
