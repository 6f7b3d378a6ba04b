// The item list: its rows, colour tags, the hidden third entry, the keys
// and their scrolling, the reports, and the list item and sub-item control.
#include "ListTestSupport.h"
#include "WidgetFixture.h"

namespace {

// Builds a CItemList on a widget screen, feeds it values, keys and pointer events, and reads back
// its rows, colours, scroll position and reports. Make returns a list wired to
// CallbackLog::Record, so what the list reports lands in the shared log that
// CallbackLog::Reports() returns. The log keeps growing within a test, which is why steps clear it
// before they count again. Scrolling is animated on the test clock, so Settle has to run between a
// key that scrolls and a check of what is in view.
class ItemListTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
  }
  // Enter reports only when the list has a callback and is focusable, so both are set here. Height
  // is just a starting value: filling the list sizes it to its rows.
  CItemList *Make(INT32 Height = 120) {
    CItemList *L = CItemList::Create(Owner->GetElement());
    L->SetCallback(CallbackLog::Record);
    L->SetCommandId(7);
    L->SetValueKind(ValueKindFlagged);
    L->SetValueType(ValueStringAlt);
    L->GetElement()->SetWidth(300);
    L->GetElement()->SetHeight(Height);
    L->SetFocusable(TRUE);
    return L;
  }
  // The letters run from 'A', so 25 entries end at "Row Y"; more than 26 would run past 'Z'.
  static std::vector<std::u16string> Numbered(int N) {
    std::vector<std::u16string> T;
    for (int I = 0; I < N; I++) T.push_back(u"Row " + std::u16string(1, char16_t(u'A' + I)));
    return T;
  }
  // A row that does not exist and a row without text both read as an empty string.
  static std::u16string RowText(CItemList *L, int I) {
    CListRow *R = L->RowAt(I);
    return R != nullptr && R->Text->Text != nullptr ? (const char16_t *)R->Text->Text : u"";
  }
  // Twenty steps of 20 ms move the clock 400 ms in all, stepping the animations after each advance
  // as frames would.
  static void Settle() {
    for (int I = 0; I < 20; I++) {
      AdvanceMs(20);
      StepAnimations();
    }
  }
};

TEST_F(ItemListTest, RowsShowTheEntriesAndSizeTheList) {
  CItemList *L = Make();
  L->SetValue(MakeListValue(Numbered(25)));
  ASSERT_EQ(L->RowCount, 25);
  EXPECT_EQ(L->VisibleRows, 10);
  EXPECT_EQ(RowText(L, 0), u"Row A");
  EXPECT_EQ(RowText(L, 24), u"Row Y");
  INT32 RowH = L->RowAt(0)->Text->GetElement()->GetHeight();
  ASSERT_GT(RowH, 0);
  EXPECT_EQ(L->GetElement()->GetHeight(), 10 * RowH + 8) << "ten rows count for the height";
  // Rows stack without gaps, so row 3 starts three row heights down.
  EXPECT_EQ(L->RowAt(3)->GetElement()->GetY(), 3 * L->RowAt(0)->GetElement()->GetHeight());
  // A shorter value reuses the first rows and drops the others from the screen.
  L->SetValue(MakeListValue({u"One", u"Two"}));
  EXPECT_EQ(L->RowCount, 2);
  EXPECT_EQ(L->VisibleRows, 2);
  EXPECT_EQ(RowText(L, 1), u"Two");
  // Counting the children of Content shows that the 23 surplus rows have left the element tree and
  // are not merely hidden.
  UINT32 Children = 0;
  for (CElement *C = L->Content->GetFirstChild(); C != nullptr; C = C->GetNextSibling()) Children++;
  EXPECT_EQ(Children, 2u);
}

TEST_F(ItemListTest, AColourTagGivesTheRowItsColoursAndIsReadOnlyWithinTheText) {
  CItemList *L = Make();
  std::u16string Tagged = u"[:C 05 FF00FF00 FF102030 HelloWorld";
  // The tag takes 25 characters: "[:C ", two length digits and a space, then two colours of eight
  // digits, each with a space. The ten of HelloWorld make 35, and length 05 keeps only "Hello".
  ASSERT_EQ(Tagged.size(), 35u);
  L->SetValue(MakeListValue({Tagged, u"[:C 09 FFFF0000 FF000000 Hi", u"[:C 05 FF00", u"Plain"}));
  EXPECT_EQ(RowText(L, 0), u"Hello");
  EXPECT_EQ(L->RowAt(0)->Text->GetElement()->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(L->RowAt(0)->GetElement()->GetBackgroundColor(), 0xFF102030u);
  // A length past the text's end shows what the text holds and no more.
  EXPECT_EQ(RowText(L, 1), u"Hi");
  // A text that ends inside its tag is no tag's text: the row is left as it was.
  EXPECT_EQ(RowText(L, 2), u"");
  EXPECT_EQ(RowText(L, 3), u"Plain");
  ColourTag T;
  CHAR16 Short[] = u"[:C 05";
  EXPECT_FALSE(ParseColourTag(Short, &T));
  // This text ends exactly where its 25-character tag does. It still parses, but the length 3 is
  // cut to the 0 characters that remain.
  CHAR16 Exact[] = u"[:C 03 FFFFFFFF FF000000 ";
  ASSERT_TRUE(ParseColourTag(Exact, &T));
  EXPECT_EQ(T.Length, 0u);
  // A character that is no hex digit counts as 0 and is not an error.
  EXPECT_EQ(HexDigitAt(u"xA", 0), 0u);
  EXPECT_EQ(HexDigitAt(u"xA", 1), 10u);
}

TEST_F(ItemListTest, AHiddenThirdEntryLeavesTwoRowsToMoveAmong) {
  CItemList *L = Make();
  L->SetValue(MakeListValue({u"Off", u"On", u"[:N 02 B    ]On"}));
  ASSERT_EQ(L->RowCount, 2);
  L->HandleAction(ActionDown);
  L->HandleAction(ActionDown);
  EXPECT_EQ(L->CurrentIndex, 1) << "Down stops at the second row";
  L->HandleAction(ActionPageUp);
  L->HandleAction(ActionPageDown);
  EXPECT_EQ(L->CurrentIndex, 1) << "the page keys do nothing";
  L->HandleAction(ActionPlus);
  EXPECT_EQ(L->CurrentIndex, 0) << "'+' from the second row wraps";
  // '-' wraps as well: from row 0 it goes to the last row, 1.
  L->HandleAction(ActionMinus);
  EXPECT_EQ(L->CurrentIndex, 1);
  L->HandleAction(ActionHome);
  L->HandleAction(ActionEnd);
  EXPECT_EQ(L->CurrentIndex, 1);
  EXPECT_FALSE(L->GetElement()->GetFocusable()) << "'+' and '-' leave the list unfocusable";
}

TEST_F(ItemListTest, TheKeysMoveTheHighlightAndScrollItIntoView) {
  CItemList *L = Make(128);
  L->SetValue(MakeListValue(Numbered(25)));
  L->OnFocus();
  CElement *Inner = L->GetInner();
  // A row counts as shown only when its text lies wholly inside the inner element. Absolute
  // positions are compared because scrolling moves Content, not the rows within it.
  auto Shown = [&](int I) {
    CElement *T = L->RowAt(I)->Text->GetElement();
    return T->GetAbsoluteY() >= Inner->GetAbsoluteY() &&
           T->GetAbsoluteY() + T->GetHeight() <= Inner->GetAbsoluteY() + Inner->GetHeight();
  };
  L->HandleAction(ActionUp);
  EXPECT_EQ(L->CurrentIndex, 0);
  EXPECT_EQ(L->Content->GetY(), 0) << "Up on the first row does not scroll";
  INT32 First = -1;
  for (int I = 0; I < 25 && First < 0; I++)
    if (!Shown(I)) First = I;
  ASSERT_EQ(First, 10) << "ten rows show";
  L->HandleAction(ActionPageDown);
  Settle();
  // Row 10 is the first one not shown, so Page Down lands on 10 + 10 - 1 = 19.
  EXPECT_EQ(L->CurrentIndex, First + 10 - 1) << "the first row below the window, plus the visible rows";
  EXPECT_TRUE(Shown(L->CurrentIndex));
  EXPECT_TRUE(L->RowAt(L->CurrentIndex)->Focused);
  L->HandleAction(ActionEnd);
  Settle();
  EXPECT_EQ(L->CurrentIndex, 24);
  EXPECT_TRUE(Shown(24));
  L->HandleAction(ActionDown);
  EXPECT_EQ(L->CurrentIndex, 24);
  L->HandleAction(ActionHome);
  Settle();
  EXPECT_EQ(L->CurrentIndex, 0);
  EXPECT_TRUE(Shown(0));
}

TEST_F(ItemListTest, EnterReportsTheRowAndEscTheCancel) {
  CItemList *L = Make();
  L->SetValue(MakeListValue(Numbered(5)));
  L->SetData(PoolIndex(2));
  EXPECT_EQ(L->ChosenIndex, 2);
  EXPECT_EQ(L->CurrentIndex, 2);
  // Down moves the current index to 3 while the chosen index stays 2. Enter reports the current
  // one, and Esc later returns the highlight to row 2 because the choice was never changed here.
  L->HandleAction(ActionDown);
  L->HandleAction(ActionEnter);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, (UINT32)WidgetEventActivate);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 3u);
  CallbackLog::Reports().clear();
  L->HandleAction(ActionEsc);
  ASSERT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WIDGET_EVENT_CANCEL}));
  EXPECT_FALSE(CallbackLog::Reports()[0].HasExtra);
  EXPECT_EQ(L->CurrentIndex, 3) << "the current index stays";
  EXPECT_TRUE(L->RowAt(2)->Focused) << "the highlight returns to the chosen row";
  EXPECT_FALSE(L->RowAt(3)->Focused);
  // A click on a row reports it.
  CallbackLog::Reports().clear();
  L->RowAt(4)->OnClick(0, 0, 0, nullptr);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 4u);
  // Inside a running list popup the choice goes to the popup instead.
  CallbackLog::Reports().clear();
  gListPopup = {1, 0, 0};
  // Cleared first, so that finding it set below proves Enter asked the modal loop to end.
  GetGuiManager()->ModalExitFlag = FALSE;
  L->HandleAction(ActionEnter);
  EXPECT_TRUE(CallbackLog::Reports().empty());
  // Enter takes the current index, still 3: the click on row 4 reported 4 without moving it.
  EXPECT_EQ(gListPopup.PopupChosenIndex, 3u);
  EXPECT_EQ(gListPopup.PopupChoiceMade, 1);
  EXPECT_TRUE(GetGuiManager()->ModalExitFlag);
  // The popup state is global. Left running, it would divert the next Enter away from the callback
  // and the checks below would pass for the wrong reason.
  gListPopup = {0, 0, 0};
  // Without a callback, or unfocusable, it reports nothing.
  L->SetFocusable(FALSE);
  L->HandleAction(ActionEnter);
  // Focusable again before the callback goes, so that each condition is tested alone.
  L->SetFocusable(TRUE);
  L->SetCallback(nullptr);
  L->HandleAction(ActionEnter);
  EXPECT_TRUE(CallbackLog::Reports().empty());
}

TEST_F(ItemListTest, AnOutsideReleaseCancelsOnlyWhenAsked) {
  CItemList *L = Make();
  L->SetValue(MakeListValue(Numbered(3)));
  L->OnPointerUpElsewhere(0, 0, 0, Owner->GetElement());
  EXPECT_TRUE(CallbackLog::Reports().empty());
  AttributeList A;
  // Byte attribute 408 switches the cancel on; the same release reported nothing before it.
  L->ApplyAttributes(A.Byte(408, 1).Head());
  L->OnPointerUpElsewhere(0, 0, 0, Owner->GetElement());
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WIDGET_EVENT_CANCEL}));
}

TEST_F(ItemListTest, RowsTakeTheOverridesOverTheListsColours) {
  CItemList *L = Make();
  AttributeList A;
  // 1010 and 1011 are the list's own text and background colours, 1016 and 1019 the row overrides.
  // The normal text takes 1016 over 1010, the focused background takes 1019, and the normal
  // background, given no override, falls back to 1011.
  A.U32(1010, 0xFF111111).U32(1011, 0xFF222222).U32(1016, 0xFF333333).U32(1019, 0xFF444444);
  L->ApplyAttributes(A.Head());
  L->SetValue(MakeListValue(Numbered(2)));
  CListRow *R = L->RowAt(0);
  EXPECT_EQ(R->TextColours[RowNormal], 0xFF333333u);
  EXPECT_EQ(R->BackgroundColours[RowNormal], 0xFF222222u);
  EXPECT_EQ(R->BackgroundColours[RowFocused], 0xFF444444u);
}

TEST_F(ItemListTest, TheListItemAndSubItemReportThemselves) {
  CListItem *Item = CListItem::Create(Owner->GetElement());
  Item->SetCallback(CallbackLog::Record);
  Item->SetCommandId(3);
  EXPECT_EQ(Item->GetElement()->GetWidth(), Owner->GetElement()->GetWidth());
  // An action the item does not handle returns false and reports nothing, so the log below holds
  // Enter's event alone.
  EXPECT_FALSE(Item->HandleAction(ActionTab));
  EXPECT_TRUE(Item->HandleAction(ActionEnter));
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WidgetEventActivate}));
  CallbackLog::Reports().clear();
  CSubItemControl *Sub = CSubItemControl::Create(Owner->GetElement());
  Sub->SetCallback(CallbackLog::Record);
  Sub->SetCommandId(4);
  Sub->SetFocusable(TRUE);
  AttributeList A;
  A.Guid(367, kToolkitPackage).U16(372, TOOLKIT_POINTER_IMAGE_ID).U16(373, TOOLKIT_ACTIVE_POINTER_IMAGE_ID);
  Sub->ApplyAttributes(A.Head());
  // Slot 3 is filled directly with the image that attribute 373 names, so both layers are expected
  // in the same colour further down.
  Sub->Images[3].Id = TOOLKIT_ACTIVE_POINTER_IMAGE_ID;
  Sub->HandleAction(ActionEnter);
  Sub->SetState(WidgetDisabled);
  // A disabled control ignores the click: the one event in the log is still the earlier Enter's.
  Sub->OnClick(0, 0, 0, nullptr);
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WidgetEventActivate}));
  // On and focused: the first layer shows slot 3, the overlay slot 1.
  Sub->SetState(WidgetNormal);
  Sub->On = 1;
  Sub->OnFocus();
  EXPECT_EQ(ImageColour(Sub->Base), 0xFF405060u);
  EXPECT_TRUE(Sub->Overlay->GetVisible());
  EXPECT_EQ(ImageColour(Sub->Overlay), 0xFF405060u);
  // Losing the focus hides the overlay even though the control is still on.
  Sub->OnBlur();
  EXPECT_FALSE(Sub->Overlay->GetVisible());
}

}  // namespace
