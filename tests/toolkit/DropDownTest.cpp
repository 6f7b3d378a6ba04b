// The drop-down: its field, the list it opens below or above, choosing with
// keys and the pointer, the bracket tag's display, and the transition flag.
#include <vector>

#include "ListTestSupport.h"
#include "WidgetFixture.h"
#include "toolkit/widgets/DropDown.h"

namespace {

class DropDownTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
    // The field's page: an owned container inside the owner view.
    Page = CEventLogView::Create(Owner->GetElement(), 600, 400);
    Page->GetElement()->SetX(100);
    Page->GetElement()->SetY(100);
  }
  CDropDown *Make(const std::vector<std::u16string> &Texts, INT16 Chosen, INT32 Y = 20, bool Flip = true) {
    CDropDown *D = CDropDown::Create(Page->GetElement());
    D->SetCallback(CallbackLog::Record);
    D->SetCommandId(21);
    D->SetValueType(ValueStringAlt);
    D->SetValueKind(ValueKindFlagged);
    D->SetValue(MakeListValue(Texts));
    AttributeList A;
    A.U32(301, 10).U32(302, (UINT32)Y).U32(303, 200).U32(304, 30).U32(512, 20).U32(513, 20).Byte(335, 1);
    if (!Flip) A.Byte(391, 0);
    D->ApplyAttributes(A.Head());
    D->SetFocusable(TRUE);
    D->SetData(PoolIndex(Chosen));
    return D;
  }
  static std::u16string Shown(CDropDown *D) {
    return D->Display->Text != nullptr ? (const char16_t *)D->Display->Text : u"";
  }
  CEventLogView *Page = nullptr;
};

TEST_F(DropDownTest, TheFieldShowsTheChosenEntry) {
  CDropDown *D = Make({u"Disabled", u"Enabled", u"Auto"}, 1);
  EXPECT_EQ(Shown(D), u"Enabled");
  EXPECT_EQ(D->List->ChosenIndex, 1) << "the list follows the data";
  EXPECT_EQ(D->Button->GetElement()->GetX(), 200 - 20);
  EXPECT_EQ(D->List->GetElement()->GetY(), (INT32)(30 + 2 * gScreenScale.Y));
  // An index past the entries leaves the field as it was.
  D->SetData(PoolIndex(7));
  EXPECT_EQ(Shown(D), u"Enabled");
  D->SetData(PoolIndex(-1));
  EXPECT_EQ(Shown(D), u"Enabled");
}

TEST_F(DropDownTest, EnterOpensTheListAndAChosenRowIsReportedAndClosesIt) {
  CDropDown *D = Make({u"Disabled", u"Enabled", u"Auto"}, 0);
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  ASSERT_TRUE(D->HandleAction(ActionEnter));
  EXPECT_TRUE(D->Open);
  EXPECT_TRUE(D->List->GetElement()->GetVisible());
  EXPECT_EQ(gWidgets.TransitionIdle, 0);
  D->HandleAction(ActionDown);
  D->HandleAction(ActionDown);
  D->HandleAction(ActionEnter);
  EXPECT_FALSE(D->Open);
  EXPECT_FALSE(D->List->GetElement()->GetVisible());
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Command, 21u);
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, (UINT32)WidgetEventActivate);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 2u);
  // The closing tells the field's container.
  EXPECT_EQ(Page->Events, (std::vector<UINT32>{EventChildSizeChanged, EventRedraw}));
}

TEST_F(DropDownTest, EscLeftAndRightCloseWithoutAReport) {
  CDropDown *D = Make({u"A", u"B"}, 0);
  for (UINT32 Closing : {(UINT32)ActionEsc, (UINT32)ActionLeft, (UINT32)ActionRight}) {
    D->HandleAction(ActionEnter);
    ASSERT_TRUE(D->Open);
    D->HandleAction(Closing);
    EXPECT_FALSE(D->Open) << Closing;
  }
  EXPECT_TRUE(CallbackLog::Reports().empty());
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
}

TEST_F(DropDownTest, ClosingPutsTheFieldAndItsRowBackInTheirPlaces) {
  // The field's page is a row among rows, and the field has a sibling after it.
  CElement *Rows = Owner->GetElement();
  CEventLogView *Next = CEventLogView::Create(Rows, 600, 30);
  CEventLogView *Last = CEventLogView::Create(Rows, 600, 30);
  CDropDown *D = Make({u"A", u"B"}, 0);
  CEventLogView *Beside = CEventLogView::Create(Page->GetElement(), 100, 30);
  auto Order = [](CElement *Parent) {
    std::vector<CElement *> Children;
    for (CElement *C = Parent->GetFirstChild(); C != nullptr; C = C->GetNextSibling()) Children.push_back(C);
    return Children;
  };
  const std::vector<CElement *> RowsBefore = Order(Rows), FieldsBefore = Order(Page->GetElement());
  ASSERT_EQ(RowsBefore[RowsBefore.size() - 1], Last->GetElement());
  ASSERT_EQ(FieldsBefore.back(), Beside->GetElement());
  for (UINT32 Closing : {(UINT32)ActionEsc, (UINT32)ActionEnter}) {
    D->HandleAction(ActionEnter);
    ASSERT_TRUE(D->Open);
    // Open, the row and the field are in front of their siblings.
    EXPECT_EQ(Rows->GetLastChild(), Page->GetElement());
    EXPECT_EQ(Page->GetElement()->GetLastChild(), D->GetElement());
    D->HandleAction(Closing);
    ASSERT_FALSE(D->Open) << Closing;
    EXPECT_EQ(Order(Rows), RowsBefore) << Closing;
    EXPECT_EQ(Order(Page->GetElement()), FieldsBefore) << Closing;
  }
  EXPECT_EQ(Next->GetElement()->GetPrevSibling(), Page->GetElement());
}

TEST_F(DropDownTest, PlusChoosesTheNextEntryWithoutShowingTheList) {
  CDropDown *D = Make({u"A", u"B", u"C"}, 2);
  D->HandleAction(ActionPlus);
  EXPECT_FALSE(D->Open);
  EXPECT_FALSE(D->List->GetElement()->GetVisible());
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 0u);
}

TEST_F(DropDownTest, AClickOnARowChoosesItAndTheButtonToggles) {
  CDropDown *D = Make({u"A", u"B", u"C"}, 0);
  WIDGET_EVENT Commit = {};
  Commit.Kind = WidgetEventActivate;
  D->Button->Callback(D->Button->CommandId, &Commit, nullptr);
  EXPECT_TRUE(D->Open);
  // A release on the button does not close it by itself; its commit does.
  D->OnPointerUpElsewhere(0, 0, 0, D->Button->GetElement());
  EXPECT_TRUE(D->Open);
  D->OnPointerUpElsewhere(0, 0, 0, D->List->RowAt(1)->GetElement());
  EXPECT_TRUE(D->Open) << "a release on a row is the row's";
  D->List->RowAt(1)->OnClick(0, 0, 0, nullptr);
  EXPECT_FALSE(D->Open);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 1u);
  D->OnClick(0, 0, 0, nullptr);
  EXPECT_TRUE(D->Open);
  D->OnPointerUpElsewhere(0, 0, 0, Owner->GetElement());
  EXPECT_FALSE(D->Open);
}

TEST_F(DropDownTest, AtTheBottomOfItsContainerTheListOpensAbove) {
  CDropDown *Low = Make({u"A", u"B", u"C", u"D", u"E"}, 0, 600);
  Low->HandleAction(ActionEnter);
  CElement *L = Low->List->GetElement();
  EXPECT_LT(L->GetY(), 0) << "above the field";
  Low->HandleAction(ActionEsc);
  CDropDown *NoFlip = Make({u"A", u"B", u"C", u"D", u"E"}, 0, 600, false);
  NoFlip->HandleAction(ActionEnter);
  EXPECT_GT(NoFlip->List->GetElement()->GetY(), 0) << "below, though it leaves the container";
  NoFlip->HandleAction(ActionEsc);
}

TEST_F(DropDownTest, ABracketTagMakesTheFieldAColouredDisplay) {
  CDropDown *D = Make({u"Off", u"On", u"[:X 03 R    ]Online now"}, 0);
  EXPECT_TRUE(D->TagMode);
  EXPECT_EQ(Shown(D), u"Onl");
  EXPECT_EQ(D->Display->GetElement()->GetTextColor(), 0xFFFF0037u);
  EXPECT_FALSE(D->GetElement()->GetStroke());
  EXPECT_FALSE(D->Button->GetElement()->GetVisible());
  // A length past the tag's text shows the text and reads no further.
  CDropDown *Long = Make({u"Off", u"On", u"[:X FF R    ]On"}, 0);
  EXPECT_EQ(Shown(Long), u"On");
  BracketTag T;
  ParseBracketTag(u"[:X FF R    ]On", &T);
  EXPECT_EQ(T.Length, 2u);
  // A text that ends before its tag would is no tag, whatever lies past its end.
  CHAR16 Short[16] = {u'[', u':', u'X', u' ', u'0', u'5', 0, u'x', u'x', u'x', u'x', u'x', u']', u'O', u'n', 0};
  ParseBracketTag(Short, &T);
  EXPECT_EQ(T.Mode, 1u);
  EXPECT_FALSE(IsBracketTag(Short));
  // Mode letter N brings the frame, the button and the saved colours back.
  ListValue *V = MakeListValue({u"Off", u"On", u"[:N 02 B    ]On"});
  D->SetValue(V);
  D->SetData(PoolIndex(1));
  EXPECT_FALSE(D->TagMode);
  EXPECT_EQ(Shown(D), u"On");
  EXPECT_TRUE(D->GetElement()->GetStroke());
  EXPECT_TRUE(D->Button->GetElement()->GetVisible());
  EXPECT_EQ(D->Display->GetElement()->GetTextColor(), 0xFF404040u);
}

TEST_F(DropDownTest, TheListTakesOnlyItsOwnColoursFromTheFieldsAttributes) {
  CDropDown *D = CDropDown::Create(Page->GetElement());
  AttributeList A;
  A.U32(303, 200).U32(304, 30).U32(305, 0xFF101010).U32(1010, 0xFFEEEEEE).U32(1019, 0xFF123456);
  D->ApplyAttributes(A.Head());
  EXPECT_EQ(D->TextColours[RowNormal], 0xFF101010u);
  EXPECT_EQ(D->List->TextColours[RowNormal], 0xFFEEEEEEu);
  EXPECT_EQ(D->List->RowBackOverrides[1], 0xFF123456u);
  EXPECT_EQ(D->List->GetElement()->GetWidth(), 200);
}

TEST_F(DropDownTest, AColourTaggedEntryIsShownInItsColours) {
  CDropDown *D = Make({u"[:C 04 FF00FF00 FF000080 Fast lane", u"Slow"}, 0);
  EXPECT_EQ(Shown(D), u"Fast");
  EXPECT_EQ(D->Display->GetElement()->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(D->FillColour, 0xFF000080u);
}

TEST_F(DropDownTest, AFieldHiddenOrGoneWhileOpenLeavesTheTransitionsIdle) {
  CDropDown *D = Make({u"A", u"B"}, 0);
  D->HandleAction(ActionEnter);
  ASSERT_EQ(gWidgets.TransitionIdle, 0);
  D->SetState(WidgetHidden);
  EXPECT_FALSE(D->Open);
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  CDropDown *E = Make({u"A", u"B"}, 0);
  E->HandleAction(ActionEnter);
  ASSERT_EQ(gWidgets.TransitionIdle, 0);
  Page->GetElement()->RemoveChild(E->GetElement());
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  // Losing the focus closes it too.
  D->SetState(WidgetNormal);
  D->HandleAction(ActionEnter);
  D->OnBlur();
  EXPECT_FALSE(D->Open);
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
}

}  // namespace
