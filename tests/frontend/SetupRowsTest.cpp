// The rows of the engine's controls, their texts and value records, and what
// a widget's report does to the setup data: over blob pages whose controls
// point into a driver's IFR, with the driver's Config Access answering.
#include <cstring>
#include <string>
#include <vector>

#include "conditions/ConditionsFixture.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/pages/AdvancedMode.h"
#include "engine/store/SaveActions.h"

namespace {

using namespace condtest;

enum Index : uint32_t {
  kSubtitle, kMode, kHex16, kSigned32, kDecimal8, kString, kPassword, kText, kDivider, kLink, kDependent, kWideOneOf,
  kCount
};

// Strings of the fan driver beyond the fixture's.
constexpr EFI_STRING_ID kOff = 30, kOn = 31, kDividerText = 32, kPrompt = 33, kParentTitle = 34, kChildTitle = 35;

class SetupRowsTest : public ConditionsTest {
 protected:
  void SetUp() override {
    // The fan driver again, with the strings the rows show.
    Fan->Unpublish();
    host::SimDriverConfig C;
    C.VendorGuid = kFanGuid;
    C.Strings = {{"en-US",
                  {{1, u"Fan"}, {2, u"Help"}, {kOff, u"Off"}, {kOn, u"On"}, {kDividerText, u":--:"},
                   {kPrompt, u"Mode"}, {kParentTitle, u"Advanced"}, {kChildTitle, u"Fans"}}}};
    Fan = std::make_unique<host::SimDriver>(C);
    Fan->AddBufferStore(kFanStoreGuid, u"FanSetup", Bytes(16, 0x10));
    ASSERT_EQ(Fan->Publish(), EFI_SUCCESS);

    FormIfr F;
    F.Mark("subtitle").B.Subtitle(kPrompt, 2);
    F.Mark("mode").B.OneOf({.Prompt = kPrompt, .Help = 2, .Id = 0x40, .VarStore = 1, .VarOffset = 0,
                            .Flags = EFI_IFR_FLAG_CALLBACK},
                           EFI_IFR_NUMERIC_SIZE_1);
    F.B.Option(kOff, 0, hiitool::IfrValue::U8(0)).Option(kOn, 0, hiitool::IfrValue::U8(1)).End();
    F.Mark("hex16").B.Numeric(Q(0x41, 2), EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_HEX, 0x10, 0xFFF0, 0x10);
    F.Mark("signed32").B.Numeric(Q(0x42, 4), EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_INT_DEC, 0, 100000, 5);
    F.Mark("decimal8").B.Numeric(Q(0x43, 8), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 1, 200, 1);
    F.Mark("string").B.String(Q(0x44, 10), 2, 6);
    F.Mark("password").B.Password(Q(0x45, 0), 3, 20);
    F.Mark("text").B.Text(kPrompt, 2, kOn);
    F.Mark("divider").B.Text(kDividerText, 2, 0);
    F.Mark("link").B.Ref(Q(0x47, 0), 2);
    F.Mark("suppress").B.SuppressIf();
    F.B.EqIdVal(0x40, 0);
    F.Mark("dependent").B.Numeric(Q(0x46, 9), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 9);
    F.B.End();
    F.Mark("wide").B.OneOf(Q(0x48, 12), EFI_IFR_NUMERIC_SIZE_4);
    F.B.Option(kOff, 0, hiitool::IfrValue::U32(0x20000)).Option(kOn, 0, hiitool::IfrValue::U32(0x30000)).End();
    I = &Keep(F.Finish());
    const UINT32 Interactive = CONTROL_FLAG_VALID | CONTROL_FLAG_INTERACTIVE | CONTROL_FLAG_RESET_REQUIRED;
    LoadPages({{.Controls = {Ctl(CONTROL_TYPE_SUBTITLE, 0, 0), Ctl(CONTROL_TYPE_ONE_OF, 0, 0x40, Interactive),
                             Ctl(CONTROL_TYPE_NUMERIC, 0, 0x41), Ctl(CONTROL_TYPE_NUMERIC, 0, 0x42),
                             Ctl(CONTROL_TYPE_NUMERIC, 0, 0x43), Ctl(CONTROL_TYPE_STRING, 0, 0x44),
                             Ctl(CONTROL_TYPE_PASSWORD, VAR_INDEX_PASSWORD, 0x45), Ctl(CONTROL_TYPE_TEXT, 0, 0),
                             Ctl(CONTROL_TYPE_TEXT, 0, 0), Ctl(CONTROL_TYPE_LINK, 0, 0x47, CONTROL_FLAG_VALID, 2),
                             Ctl(CONTROL_TYPE_NUMERIC, 0, 0x46), Ctl(CONTROL_TYPE_ONE_OF, 0, 0x48)}},
               {.TitleId = kParentTitle, .Controls = {}},
               {.TitleId = kChildTitle, .ParentPage = 2, .Controls = {}}});
    const char *Marks[kCount] = {"subtitle", "mode",    "hex16", "signed32", "decimal8",  "string",
                                 "password", "text",    "divider", "link",   "dependent", "wide"};
    for (uint32_t N = 0; N < kCount; N++) Controls[N] = Bind(1, N, I->At(Marks[N]));
    Controls[kDependent]->Condition = (UINT64)(UINTN)I->At("suppress");
    Put(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 0));
    StartCache(Bytes(32, 0));
    Fan->OnCallback = [this](host::SimDriver &, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8,
                             EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
      Calls.push_back({Action, Id, Value != nullptr ? Value->u8 : (UINT8)0xEE});
      return EFI_SUCCESS;
    };
  }
  void TearDown() override {
    for (GuiNode *N : Trees) DestroyNodeTree(N);
    ResetNavigationState();
  }

  GuiNode *Parent() {
    GuiNode *P = NewGuiNode(WIDGET_VERTICAL_LIST, 1);
    Trees.push_back(P);
    return P;
  }
  // The row of one control, built as the setup pages build it.
  GuiNode *RowOf(Index N) {
    GuiNode *P = Parent();
    EXPECT_EQ(BuildControlItems(P, Controls[N]), EFI_SUCCESS);
    return P->FirstChild;
  }
  static GuiNode *ChildOf(GuiNode *Row, UINT32 SubKind) {
    for (GuiNode *C = Row->FirstChild; C != nullptr; C = C->NextSibling)
      if (ItemOf(C) != nullptr && ItemOf(C)->SubKind == SubKind) return C;
    return nullptr;
  }
  static UINT8 CachedByte(UINT32 Offset) {
    UINT8 V = 0xEE;
    EXPECT_EQ(GetVariableValue(0, Offset, 1, &V, FALSE), EFI_SUCCESS);
    return V;
  }
  // The text or value of a node as its widget would get it.
  static Bytes TextOf(GuiNode *Node) {
    VOID *Text = nullptr;
    UINT32 Length = 0;
    GetNodeText(ItemOf(Node), &Text, &Length);
    Bytes Out((uint8_t *)Text, (uint8_t *)Text + (Text != nullptr ? Length : 0));
    FreePool(Text);
    return Out;
  }
  static std::u16string StringOf(GuiNode *Node) {
    Bytes B = TextOf(Node);
    return B.size() >= 2 ? std::u16string((const char16_t *)B.data()) : u"";
  }

  struct Call {
    EFI_BROWSER_ACTION Action;
    EFI_QUESTION_ID Id;
    UINT8 Value;
    bool operator==(const Call &O) const { return Action == O.Action && Id == O.Id && Value == O.Value; }
  };
  const Ifr *I = nullptr;
  CONTROL_INFO *Controls[kCount] = {};
  std::vector<Call> Calls;
  std::vector<GuiNode *> Trees;
};

TEST_F(SetupRowsTest, EachControlTypeGetsItsWidgetClassFormatsAndNodeId) {
  struct Case {
    Index N;
    UINT32 Class, Text, Edit;
    INT32 NodeId;
    UINT8 Interactive;
  } Cases[] = {
      {kMode, WIDGET_DROP_DOWN, 106, EDIT_OPTIONS, NODE_VALUE_ONE_OF, 1},
      {kHex16, WIDGET_EDIT, 102, EDIT_UNSIGNED_16, NODE_VALUE_NUMERIC, 1},
      {kSigned32, WIDGET_EDIT, 112, EDIT_SIGNED_32, NODE_VALUE_NUMERIC, 1},
      {kDecimal8, WIDGET_EDIT, 101, EDIT_UNSIGNED_8, NODE_VALUE_NUMERIC, 1},
      {kString, WIDGET_EDIT, 105, EDIT_LENGTHS, NODE_VALUE_NUMERIC, 1},
      {kText, WIDGET_TEXT, 105, 0, NODE_VALUE_TEXT, 0},
      {kWideOneOf, WIDGET_DROP_DOWN, 106, EDIT_OPTIONS, NODE_VALUE_ONE_OF, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.N);
    GuiNode *Value = ChildOf(RowOf(C.N), SUB_VALUE);
    ASSERT_NE(Value, nullptr);
    EXPECT_EQ(Value->WidgetClass, C.Class);
    EXPECT_EQ(Value->TextFormat, C.Text);
    EXPECT_EQ(Value->EditFormat, C.Edit);
    EXPECT_EQ(Value->NodeId, C.NodeId);
    EXPECT_EQ(Value->Interactive, C.Interactive);
  }
  // The password is edited from its label: the row has no value node.
  GuiNode *Password = RowOf(kPassword);
  EXPECT_EQ(ChildOf(Password, SUB_VALUE), nullptr);
  EXPECT_EQ(ChildOf(Password, SUB_LABEL)->WidgetClass, (UINT32)WIDGET_TEXT_IMAGE);
  EXPECT_EQ(ChildOf(Password, SUB_LABEL)->Interactive, 1);
}

TEST_F(SetupRowsTest, RowsOfStatementsSubmenusAndDividers) {
  GuiNode *Subtitle = RowOf(kSubtitle);
  EXPECT_EQ(Subtitle->NodeId, ADV_ROW_STATEMENT);
  EXPECT_EQ(Subtitle->WidgetClass, (UINT32)WIDGET_LIST_BOX);
  ASSERT_NE(ChildOf(Subtitle, SUB_LABEL), nullptr);
  EXPECT_EQ(ChildOf(Subtitle, SUB_LABEL)->NodeId, NODE_LABEL_SUBTITLE);
  EXPECT_EQ(ChildOf(Subtitle, SUB_VALUE), nullptr);

  GuiNode *Link = RowOf(kLink);
  EXPECT_EQ(Link->NodeId, ADV_ROW_SUBMENU);
  ASSERT_NE(FindNodeById(Link, ADV_NODE_ARROW), nullptr);
  GuiNode *Label = ChildOf(Link, SUB_LABEL);
  EXPECT_EQ(Label->NodeId, NODE_LABEL_SUBMENU);
  EXPECT_EQ(Label->Interactive, 1);
  EXPECT_EQ(ChildOf(Link, SUB_VALUE), nullptr);

  // ":--:" draws a divider in place of a label and value; a prompt that only
  // begins with it is an ordinary text.
  GuiNode *Divider = RowOf(kDivider);
  ASSERT_NE(Divider->FirstChild, nullptr);
  EXPECT_EQ(Divider->FirstChild->WidgetClass, (UINT32)WIDGET_DIVIDER);
  EXPECT_EQ(ChildOf(Divider, SUB_VALUE), nullptr);
  EXPECT_NE(ChildOf(RowOf(kText), SUB_VALUE), nullptr);
}

TEST_F(SetupRowsTest, NumericRecordsCarryRangeStepAndBaseAtTheQuestionsWidth) {
  VOID *Record = nullptr;
  GetNodeValue(ChildOf(RowOf(kHex16), SUB_VALUE), &Record);
  ASSERT_NE(Record, nullptr);
  Numeric16Record Hex;
  memcpy(&Hex, Record, sizeof Hex);
  FreePool(Record);
  EXPECT_EQ(Hex.Kind, (UINT32)EDIT_UNSIGNED_16);
  EXPECT_EQ(Hex.Minimum, 0x10);
  EXPECT_EQ(Hex.Maximum, 0xFFF0);
  EXPECT_EQ(Hex.Step, 0x10);
  EXPECT_EQ(Hex.Base, NODE_NUMERIC_BASE_HEX);

  GetNodeValue(ChildOf(RowOf(kSigned32), SUB_VALUE), &Record);
  Numeric32Record Signed;
  memcpy(&Signed, Record, sizeof Signed);
  FreePool(Record);
  EXPECT_EQ(Signed.Kind, (UINT32)EDIT_SIGNED_32);
  EXPECT_EQ(Signed.Maximum, 100000u);
  EXPECT_EQ(Signed.Step, 5);
  EXPECT_EQ(Signed.Base, NODE_NUMERIC_BASE_SIGNED);

  GetNodeValue(ChildOf(RowOf(kString), SUB_VALUE), &Record);
  LengthsRecord Lengths;
  memcpy(&Lengths, Record, sizeof Lengths);
  FreePool(Record);
  EXPECT_EQ(Lengths.Kind, (UINT32)EDIT_LENGTHS);
  EXPECT_EQ(Lengths.Minimum, 2);
  EXPECT_EQ(Lengths.Maximum, 6);
}

TEST_F(SetupRowsTest, AOneOfListsItsOptionTextsAndShowsTheIndexOfItsValue) {
  GuiNode *Value = ChildOf(RowOf(kMode), SUB_VALUE);
  VOID *Record = nullptr;
  GetNodeValue(Value, &Record);
  ASSERT_NE(Record, nullptr);
  OptionsRecord *Options = (OptionsRecord *)Record;
  ASSERT_EQ(Options->Count, 2);
  EXPECT_EQ(std::u16string((const char16_t *)Options->Entries[0].Text), u"Off");
  EXPECT_EQ(std::u16string((const char16_t *)Options->Entries[1].Text), u"On");
  FreeOptionsRecord(Options);

  UINT8 On = 1;
  ASSERT_EQ(SetVariableValue(0, 0, 1, &On), EFI_SUCCESS);
  Bytes Shown = TextOf(Value);
  ASSERT_EQ(Shown.size(), 8u);
  EXPECT_EQ(Shown[0], 1);
}

TEST_F(SetupRowsTest, AOneOfValueThatMatchesNoOptionIsRepaired) {
  // No default: the option of the smallest value is written and shown.
  UINT8 Stray = 7;
  ASSERT_EQ(SetVariableValue(0, 0, 1, &Stray), EFI_SUCCESS);
  Bytes Shown = TextOf(ChildOf(RowOf(kMode), SUB_VALUE));
  ASSERT_EQ(Shown.size(), 8u);
  EXPECT_EQ(Shown[0], 0);
  EXPECT_EQ(CachedByte(0), 0);
  // A 4-byte one-of gets only its first 2 bytes written: the third stays.
  UINT8 Wide[4] = {0x11, 0x22, 0x05, 0x00};
  ASSERT_EQ(SetVariableValue(0, 12, 4, Wide), EFI_SUCCESS);
  Shown = TextOf(ChildOf(RowOf(kWideOneOf), SUB_VALUE));
  ASSERT_EQ(Shown.size(), 8u);
  EXPECT_EQ(CachedByte(12), 0x00);
  EXPECT_EQ(CachedByte(13), 0x00);
  EXPECT_EQ(CachedByte(14), 0x05);
}

TEST_F(SetupRowsTest, LabelsAndHelpComeFromTheControlsStrings) {
  GuiNode *Row = RowOf(kMode);
  EXPECT_EQ(StringOf(ChildOf(Row, SUB_LABEL)), u"Mode");
  GuiNode *Text = RowOf(kText);
  EXPECT_EQ(StringOf(ChildOf(Text, SUB_LABEL)), u"Mode");
  EXPECT_EQ(StringOf(ChildOf(Text, SUB_VALUE)), u"On");
  // A password's value is never read: its text is zeros of the question's width.
  GuiNode *Password = RowOf(kPassword);
  EXPECT_EQ(ChildOf(Password, SUB_VALUE), nullptr);
}

TEST_F(SetupRowsTest, DisplayStatesFollowTheConditionsAndTheReadOnlyFlag) {
  GuiNode *Row = RowOf(kDependent);
  // Mode 0: the dependent question is suppressed.
  EXPECT_EQ(GetNodeDisplayState(DISPLAY_NORMAL, ItemOf(Row)), DISPLAY_HIDDEN);
  UINT8 On = 1;
  ASSERT_EQ(SetVariableValue(0, 0, 1, &On), EFI_SUCCESS);
  EXPECT_EQ(GetNodeDisplayState(DISPLAY_HIDDEN, ItemOf(Row)), DISPLAY_NORMAL);
  Controls[kDependent]->Flags |= CONTROL_FLAG_READ_ONLY;
  EXPECT_EQ(GetNodeDisplayState(DISPLAY_NORMAL, ItemOf(Row)), DISPLAY_GREYED);
  // An item without a control keeps the state it had.
  GuiItem Plain{};
  Plain.Kind = GUI_ITEM_GUI;
  Plain.SubKind = 0x10030;
  EXPECT_EQ(GetNodeDisplayState(DISPLAY_GREYED, &Plain), DISPLAY_GREYED);
}

TEST_F(SetupRowsTest, ACommitOfAOneOfWritesTheCacheRunsTheCallbacksAndShowsTheDependent) {
  GuiNode *List = Parent();
  ASSERT_EQ(BuildControlItems(List, Controls[kMode]), EFI_SUCCESS);
  ASSERT_EQ(BuildControlItems(List, Controls[kDependent]), EFI_SUCCESS);
  GuiNode *Form = NewGuiNode(WIDGET_PAGE, 30748);
  Form->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, nullptr, FALSE);
  GuiNode *ItemList = NewGuiNode(WIDGET_VERTICAL_LIST, 30750);
  ItemList->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_QUESTION_LIST, nullptr, FALSE);
  AppendChildNode(Form, ItemList);
  // The rows move under the form's list.
  while (List->FirstChild != nullptr) {
    GuiNode *R = List->FirstChild;
    RemoveChildNode(List, R);
    AppendChildNode(ItemList, R);
  }
  Trees.push_back(Form);
  for (GuiNode *R = ItemList->FirstChild; R != nullptr; R = R->NextSibling) {
    R->DirtyLevel = 0;
    ItemOf(R)->DisplayState = GetNodeDisplayState(0, ItemOf(R));
    for (GuiNode *C = R->FirstChild; C != nullptr; C = C->NextSibling) {
      C->DirtyLevel = 0;
      ItemOf(C)->DisplayState = GetNodeDisplayState(0, ItemOf(C));
    }
  }
  gNavigation.CurrentFormNode = Form;
  gNavigation.CurrentPage = Form;
  GuiNode *Dependent = ItemList->FirstChild->NextSibling;
  ASSERT_EQ(ItemOf(Dependent)->DisplayState, DISPLAY_HIDDEN);
  gSaveActions.SetupResetRequired = FALSE;

  GuiNode *Value = ChildOf(ItemList->FirstChild, SUB_VALUE);
  WIDGET_EVENT Event{NODE_EVENT_COMMIT, {}};
  UINT32 Chosen = 1;
  OnNodeEvent((UINT64)(UINTN)ItemOf(Value), &Event, &Chosen);
  EXPECT_EQ(CachedByte(0), 1);
  std::vector<Call> Expected = {{EFI_BROWSER_ACTION_CHANGING, 0x40, 1}, {EFI_BROWSER_ACTION_CHANGED, 0x40, 1}};
  EXPECT_EQ(Calls, Expected);
  // The dependent question's row shows again and is marked for its state.
  EXPECT_EQ(ItemOf(Dependent)->DisplayState, DISPLAY_NORMAL);
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  // An index past the options changes nothing.
  Calls.clear();
  Chosen = 2;
  OnNodeEvent((UINT64)(UINTN)ItemOf(Value), &Event, &Chosen);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(CachedByte(0), 1);
}

TEST_F(SetupRowsTest, TheFormPathJoinsTheTitlesOfTheFormsAbove) {
  CHAR16 *Path = BuildFormPathTitle(3);
  ASSERT_NE(Path, nullptr);
  EXPECT_EQ(std::u16string((const char16_t *)Path), u"Advanced\\Fans");
  FreePool(Path);
  EXPECT_EQ(BuildFormPathTitle(0), nullptr);
}

}  // namespace
