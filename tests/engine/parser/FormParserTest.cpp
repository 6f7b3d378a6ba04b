// The form parser over formsets built with the IFR builder: control types,
// flags, refresh bytes, defaults areas, the nested inconsistent-if parse,
// formset-level conditions, FORM_MAP titles and the class check.
#include "ParserFixture.h"

namespace parsertest {
namespace {

// Builds a question whose prompt and help ids are fixed at 10 and 11, so a test can look for them
// in the control record. Its varstore is 1, the id that OneForm declares. Offset defaults to 0, so
// questions in one form usually share the same storage bytes; these tests look at parsed records,
// not at stored values.
IfrQuestion Q(uint16_t Id, uint16_t Offset = 0, uint8_t Flags = 0) {
  return {.Prompt = 10, .Help = 11, .Id = Id, .VarStore = 1, .VarOffset = Offset, .Flags = Flags};
}

// Each test gets a new fixture object. A test that parses several independent packages has to call
// FreeFormTables() itself between them, because the pages otherwise add up and the form under test
// is no longer page 1.
class FormParser : public ParserTest {};

TEST_F(FormParser, QuestionWithoutDefaultHasA64ByteRecordAndNoWidth) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.OneOf(Q(0x100), EFI_IFR_NUMERIC_SIZE_2).Option(20, 0, IfrValue::U16(1)).End();
              B.Text(12, 13);
            })),
            EFI_SUCCESS);
  // Page 0 is the main page and is part of the count, so a single form gives 2 and its own page
  // has index 1.
  ASSERT_EQ(PageCount(), 2u);
  CONTROL_INFO *OneOf = Control(1, 0);
  ASSERT_NE(OneOf, nullptr);
  EXPECT_EQ(OneOf->ControlType, CONTROL_TYPE_ONE_OF);
  // The question stores two bytes, yet the width is 0: it stays 0 until something supplies a
  // default, and the option here has no default flag.
  EXPECT_EQ(OneOf->ValueWidth, 0);
  EXPECT_EQ(OneOf->DefaultWidth, 0);
  EXPECT_EQ(OneOf->DefaultEntryCount, 0);
  // The distance between two neighbouring offsets is the size of the first record. With no width
  // and no entries nothing follows the 64-byte head.
  EXPECT_EQ(PageControlOffset(Page(1), 1) - PageControlOffset(Page(1), 0), 64u);
  EXPECT_EQ(OneOf->Flags, (UINT32)CONTROL_FLAG_VALID);
  EXPECT_EQ(OneOf->QuestionId, 0x100);
  EXPECT_EQ(OneOf->PromptStringId, 10);
  EXPECT_EQ(OneOf->HelpStringId, 11);
  EXPECT_EQ(OneOf->PageIndex, 1);
  EXPECT_EQ(OneOf->DestinationPage, 0xFFFF);
  EXPECT_EQ(OneOf->HiiHandle, 0x100u);
  EXPECT_EQ(Control(1, 1)->ControlType, CONTROL_TYPE_TEXT);
  // The text came after the ONE_OF's option, which was passed over.
  EXPECT_EQ(Control(1, 1)->SkippedOpcodes, 1);
}

TEST_F(FormParser, CheckboxDefaultFlags) {
  // One width covers both default slots, so either flag alone makes room for both. With just
  // EFI_IFR_CHECKBOX_DEFAULT the width becomes 1, the standard byte is 1 and the manufacturing
  // byte is present as 0. With neither flag both slots are empty.
  struct Case {
    uint8_t Flags;
    uint16_t Width;
    Bytes Mfg, Std;
  } Cases[] = {
      {0, 0, {}, {}},
      {EFI_IFR_CHECKBOX_DEFAULT, 1, {0}, {1}},
      {EFI_IFR_CHECKBOX_DEFAULT_MFG, 1, {1}, {0}},
      {EFI_IFR_CHECKBOX_DEFAULT | EFI_IFR_CHECKBOX_DEFAULT_MFG, 1, {1}, {1}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(int(C.Flags));
    // Drops the pages of the case before, so that this case's form is page 1 again and Control(1,
    // 0) is its checkbox.
    FreeFormTables();
    ASSERT_EQ(Parse(OneForm([&](IfrBuilder &B) { B.Checkbox(Q(0x200), C.Flags); })), EFI_SUCCESS);
    CONTROL_INFO *Box = Control(1, 0);
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->ControlType, CONTROL_TYPE_CHECKBOX);
    EXPECT_EQ(Box->ValueWidth, C.Width);
    EXPECT_EQ(Mfg(Box), C.Mfg);
    EXPECT_EQ(Std(Box), C.Std);
  }
}

TEST_F(FormParser, DefaultIdsFillTheirDefaults) {
  // Default id 0 is the standard default, 0x20 the manufacturing one; every
  // DEFAULT also leaves an entry of its own id.
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Numeric(Q(0x300), EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1, Scope::Open)
                  .Default(1, IfrValue::U16(0x0101))
                  .End();
              B.Numeric(Q(0x301), EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1, Scope::Open)
                  .Default(0, IfrValue::U16(0x1234))
                  .Default(0x20, IfrValue::U16(0x5678))
                  .End();
              // A known question width overrides the value's.
              B.Numeric(Q(0x302), EFI_IFR_NUMERIC_SIZE_4, 0, 1000, 1, Scope::Open)
                  .Default(0, IfrValue::U8(9))
                  .End();
            })),
            EFI_SUCCESS);
  CONTROL_INFO *IdOne = Control(1, 0);
  ASSERT_NE(IdOne, nullptr);
  EXPECT_EQ(IdOne->ValueWidth, 2);
  // Default id 1 is neither the standard nor the manufacturing id. It still sets the width to 2,
  // so both slots exist, but they stay zero and the value is found in the entry alone.
  EXPECT_EQ(Mfg(IdOne), Bytes({0, 0}));
  EXPECT_EQ(Std(IdOne), Bytes({0, 0}));
  ASSERT_EQ(IdOne->DefaultEntryCount, 1);
  EXPECT_EQ(Entry(IdOne, 0), std::make_pair(uint16_t(1), Bytes({0x01, 0x01})));
  // Width 2 with one entry: two default slots of 2 bytes make 4, and the entry's 2-byte id plus
  // 2-byte value make another 4, which gives 72.
  EXPECT_EQ(ControlInfoSize(2, 1), 64u + 4 + 4);

  CONTROL_INFO *Both = Control(1, 1);
  ASSERT_NE(Both, nullptr);
  // Values are kept low byte first, so 0x1234 reads back as 0x34, 0x12.
  EXPECT_EQ(Std(Both), Bytes({0x34, 0x12}));
  EXPECT_EQ(Mfg(Both), Bytes({0x78, 0x56}));
  ASSERT_EQ(Both->DefaultEntryCount, 2);
  // Entries follow the order of the DEFAULT opcodes. At width 2 each takes 4 bytes after the two
  // slots, so entry 0 starts 4 bytes past the head and entry 1 starts 8 bytes past it.
  EXPECT_EQ(Entry(Both, 0), std::make_pair(uint16_t(0), Bytes({0x34, 0x12})));
  EXPECT_EQ(Entry(Both, 1), std::make_pair(uint16_t(0x20), Bytes({0x78, 0x56})));
  EXPECT_EQ(PageControlOffset(Page(1), 2) - PageControlOffset(Page(1), 1), 80u);  // 64 + 4 + 8, to 8

  CONTROL_INFO *Wide = Control(1, 2);
  ASSERT_NE(Wide, nullptr);
  EXPECT_EQ(Wide->ValueWidth, 4);
  // The one-byte value 9 is widened with zeros to the question's four bytes.
  EXPECT_EQ(Std(Wide), Bytes({9, 0, 0, 0}));
}

// Every numeric width keeps its per-id entries, up to 8 bytes.
TEST_F(FormParser, DefaultEntriesAreKeptForEveryNumericWidth) {
  // Every byte of a value is different, so a lost, repeated or swapped byte shows in the
  // comparison. The values also lie above the maximum of 0x7F given to the numerics below: a
  // default is stored as it stands, without being limited to the question's range.
  struct Case {
    uint8_t Size;
    IfrValue Value;
    Bytes Want;
  } Cases[] = {
      {EFI_IFR_NUMERIC_SIZE_1, IfrValue::U8(0x81), {0x81}},
      {EFI_IFR_NUMERIC_SIZE_2, IfrValue::U16(0x8281), {0x81, 0x82}},
      {EFI_IFR_NUMERIC_SIZE_4, IfrValue::U32(0x84838281), {0x81, 0x82, 0x83, 0x84}},
      {EFI_IFR_NUMERIC_SIZE_8, IfrValue::U64(0x8887868584838281ull), {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}},
  };
  ASSERT_EQ(Parse(OneForm([&](IfrBuilder &B) {
              for (size_t I = 0; I < std::size(Cases); I++)
                B.Numeric(Q((uint16_t)(0x330 + I)), Cases[I].Size, 0, 0x7F, 1, Scope::Open)
                    .Default(3, Cases[I].Value)
                    .End();
            })),
            EFI_SUCCESS);
  for (size_t I = 0; I < std::size(Cases); I++) {
    CONTROL_INFO *C = Control(1, (uint32_t)I);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->ValueWidth, Cases[I].Want.size());
    ASSERT_EQ(C->DefaultEntryCount, 1) << I;
    // The longest entry is that of the 8-byte numeric: 2 bytes of id and 8 of value, after two
    // slots of 8 bytes each.
    EXPECT_EQ(Entry(C, 0), std::make_pair(uint16_t(3), Cases[I].Want)) << I;
  }
}

TEST_F(FormParser, OptionDefaultsAndOrderedListWidth) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.OneOf(Q(0x310), EFI_IFR_NUMERIC_SIZE_2)
                  .Option(20, 0, IfrValue::U16(1))
                  .Option(21, EFI_IFR_OPTION_DEFAULT, IfrValue::U16(2))
                  .Option(22, EFI_IFR_OPTION_DEFAULT_MFG, IfrValue::U16(3))
                  .End();
              B.OrderedList(Q(0x311), 3).Option(23, 0, IfrValue::U8(1)).Default(0, IfrValue::Buffer({3, 2, 1})).End();
            })),
            EFI_SUCCESS);
  // The option flags pick the slot: the value 2 carries the standard flag and the value 3 the
  // manufacturing flag. The plain option with the value 1 leaves no trace in either.
  CONTROL_INFO *OneOf = Control(1, 0);
  ASSERT_NE(OneOf, nullptr);
  EXPECT_EQ(OneOf->ValueWidth, 2);
  EXPECT_EQ(Std(OneOf), Bytes({2, 0}));
  EXPECT_EQ(Mfg(OneOf), Bytes({3, 0}));
  // Defaults marked on options fill the two slots but add no entry. Entries come from DEFAULT
  // opcodes.
  EXPECT_EQ(OneOf->DefaultEntryCount, 0);
  CONTROL_INFO *List = Control(1, 1);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->ControlType, CONTROL_TYPE_ORDERED_LIST);
  EXPECT_EQ(List->ValueWidth, 3);
  EXPECT_EQ(Std(List), Bytes({3, 2, 1}));
  // Entries are kept only for widths of 1, 2, 4 and 8 bytes.
  EXPECT_EQ(Entry(List, 0).first, 0);
  // At width 3 the read starts 6 bytes past the head and takes an id and three value bytes. All
  // are zero even though the DEFAULT did reach the standard slot above.
  EXPECT_EQ(Entry(List, 0).second, Bytes({0, 0, 0}));
}

TEST_F(FormParser, DefaultGivenByAnExpression) {
  // The three End calls after each expression close VALUE, DEFAULT and NUMERIC in that order.
  // Leaving one out would put the next question inside the scope of this one.
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Numeric(Q(0x320), EFI_IFR_NUMERIC_SIZE_1, 0, 100, 1, Scope::Open)
                  .DefaultExpr(0, EFI_IFR_TYPE_OTHER)
                  .Value()
                  .Uint8(42)
                  .End()
                  .End()
                  .End();
              B.Numeric(Q(0x321), EFI_IFR_NUMERIC_SIZE_1, 0, 100, 1, Scope::Open)
                  .DefaultExpr(0, EFI_IFR_TYPE_OTHER)
                  .Value()
                  .Uint8(40)
                  .Uint8(2)
                  .Add()
                  .End()
                  .End()
                  .End();
            })),
            EFI_SUCCESS);
  CONTROL_INFO *Constant = Control(1, 0);
  ASSERT_NE(Constant, nullptr);
  EXPECT_EQ(Constant->ValueWidth, 1);
  // An expression made of a single constant is resolved during the parse: 42 is stored like a
  // plain default and the expression flag stays clear.
  EXPECT_EQ(Std(Constant), Bytes({42}));
  EXPECT_EQ(Constant->Flags & CONTROL_FLAG_DEFAULT_EXPRESSION, 0u);
  CONTROL_INFO *Computed = Control(1, 1);
  ASSERT_NE(Computed, nullptr);
  // 40 + 2 is not worked out during the parse, although both operands are constants. The control
  // is flagged instead and has width 0, so there are no default bytes to read.
  EXPECT_NE(Computed->Flags & CONTROL_FLAG_DEFAULT_EXPRESSION, 0u);
  EXPECT_EQ(Computed->ValueWidth, 0);
}

TEST_F(FormParser, InconsistentIfInsideANumericFollowsIt) {
  // The offsets are noted while the IFR is written and turned into addresses with IfrAt after the
  // parse, since Parse works on its own copy of the package.
  size_t NumericAt = 0, CheckAt = 0;
  ASSERT_EQ(Parse(OneForm([&](IfrBuilder &B) {
              NumericAt = B.Offset();
              B.Numeric(Q(0x400), EFI_IFR_NUMERIC_SIZE_1, 0, 100, 1, Scope::Open);
              CheckAt = B.Offset();
              B.InconsistentIf(30).EqIdVal(0x400, 7).End();
              B.NoSubmitIf(31).EqIdVal(0x400, 8).End();
              B.End();
              B.Text(12, 13);
            })),
            EFI_SUCCESS);
  // The checks sit inside the numeric's scope but become controls of their own, placed after the
  // numeric and before the next statement.
  EXPECT_EQ(Types(1), (std::vector<uint16_t>{CONTROL_TYPE_NUMERIC, CONTROL_TYPE_INCONSISTENT_IF,
                                             CONTROL_TYPE_NO_SUBMIT_IF, CONTROL_TYPE_TEXT}));
  // Opcode is an address inside the parsed package, not a copy of the opcode. The package
  // therefore has to live as long as the controls do.
  EXPECT_EQ(Control(1, 0)->Opcode, (UINT64)(UINTN)IfrAt(NumericAt));
  EXPECT_EQ(Control(1, 0)->Condition, 0u);
  CONTROL_INFO *Check = Control(1, 1);
  // For a check the address of its opcode goes into Condition, and Opcode stays 0. A question
  // outside any condition is the other way round.
  EXPECT_EQ(Check->Opcode, 0u);
  EXPECT_EQ(Check->Condition, (UINT64)(UINTN)IfrAt(CheckAt));
  EXPECT_EQ(Check->Flags & CONTROL_FLAG_VALID, (UINT32)CONTROL_FLAG_VALID);
  EXPECT_EQ(Control(1, 2)->Opcode, 0u);
  EXPECT_NE(Control(1, 2)->Condition, 0u);
  // Conditions of the nested parse end with their scopes.
  EXPECT_EQ(Control(1, 3)->Condition, 0u);
}

TEST_F(FormParser, LinksTakeTheirFormsPages) {
  // OneForm writes a single form, so the formset is put together by hand. Form 2 comes after the
  // links to it, which means that their destinations can be settled only once later forms have
  // been read.
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Form(1, 3);
  B.Ref(Q(0x500), 2);
  B.Ref(Q(0x501), 9);  // a form the formset never defines
  B.Ref2(Q(0x502), 2, 0x777);
  B.End();
  B.Form(2, 4);
  B.Text(5, 6);
  B.End();
  B.End();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  ASSERT_EQ(PageCount(), 3u);
  EXPECT_EQ(Page(1)->FormId, 1);
  EXPECT_EQ(Page(2)->FormId, 2);
  EXPECT_EQ(Page(2)->ParentPageIndex, 1);
  EXPECT_EQ(Control(1, 0)->ControlType, CONTROL_TYPE_LINK);
  EXPECT_EQ(Control(1, 0)->DestinationPage, 2);
  EXPECT_EQ(Control(1, 0)->LinkQuestionId, 0);
  // A link to an unknown form gets destination 0, the index of the main page. It does not fail the
  // parse.
  EXPECT_EQ(Control(1, 1)->DestinationPage, 0);
  EXPECT_EQ(Control(1, 2)->DestinationPage, 2);
  // The question id is what REF2 adds to a plain REF; plain links have 0 here.
  EXPECT_EQ(Control(1, 2)->LinkQuestionId, 0x777);
}

TEST_F(FormParser, LinkCycleHangsUnderTheFirstForm) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Form(1, 3).Ref(Q(0x510), 2).End();
  B.Form(2, 4).Ref(Q(0x511), 3).End();
  B.Form(3, 5).Ref(Q(0x512), 2).End();
  B.End();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  ASSERT_EQ(PageCount(), 4u);
  // Form 3 links back to form 2, which would make 2 and 3 each other's
  // parents; form 2 is hung under the first form instead.
  EXPECT_EQ(Page(1)->ParentPageIndex, 0);
  // The parents now run from page 3 to 2 to 1 to 0, so a walk upwards ends at the main page
  // instead of circling between 2 and 3.
  EXPECT_EQ(Page(2)->ParentPageIndex, 1);
  EXPECT_EQ(Page(3)->ParentPageIndex, 2);
  EXPECT_EQ(FormIdToPageIndex(2), 0);  // the hierarchy is gone with the formset
}

TEST_F(FormParser, SwitchCheckbox) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              // What turns a checkbox into a switch is the GUID opcode inside its scope, so the
              // checkbox must be opened. The second one holds a GUID opcode with a different GUID
              // and remains a checkbox, as does the third, which has no scope.
              B.Checkbox(Q(0x600), 0, Scope::Open).SwitchCheckbox().End();
              B.Checkbox(Q(0x601), 0, Scope::Open).Guid(kOtherGuid).End();
              B.Checkbox(Q(0x602));
            })),
            EFI_SUCCESS);
  EXPECT_EQ(Types(1), (std::vector<uint16_t>{CONTROL_TYPE_SWITCH, CONTROL_TYPE_CHECKBOX, CONTROL_TYPE_CHECKBOX}));
}

TEST_F(FormParser, RefreshByte) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Numeric(Q(0x700), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).Refresh(2).End();
              B.Numeric(Q(0x701), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).Refresh(100).End();
              B.Date(Q(0x702), QF_DATE_STORAGE_TIME);
              B.Time(Q(0x703), QF_TIME_STORAGE_TIME);
              B.Time(Q(0x704), QF_TIME_STORAGE_NORMAL);
              // These two differ in one number: an action suppressed by a comparison with 11 gets
              // the byte 1, while the same comparison with 10 gives 0, as does an action without a
              // condition.
              B.SuppressIf().EqIdVal(0x100, 11).Action(Q(0x705)).End();
              B.SuppressIf().EqIdVal(0x100, 10).Action(Q(0x706)).End();
              B.Action(Q(0x707));
            })),
            EFI_SUCCESS);
  // One value per control, in form order. A REFRESH interval counts five per unit and stops at
  // 255: 2 gives 10, and 100 would give 500. A date or time with time storage gets 5 without any
  // REFRESH opcode, and one with normal storage gets 0. The elements are single bytes, so sizeof
  // is also their number.
  const uint8_t Expected[] = {10, 255, 5, 5, 0, 1, 0, 0};
  ASSERT_EQ(Page(1)->ControlCount, sizeof Expected);
  for (uint32_t I = 0; I < sizeof Expected; I++) {
    SCOPED_TRACE(I);
    EXPECT_EQ(CONTROL_REFRESH_BYTE(Control(1, I)->Flags), Expected[I]);
  }
}

TEST_F(FormParser, QuestionFlagsLockedAndModalTag) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Checkbox(Q(0x800, 0, EFI_IFR_FLAG_RESET_REQUIRED));
              B.Checkbox(Q(0x801, 0, EFI_IFR_FLAG_READ_ONLY | EFI_IFR_FLAG_CALLBACK));
              B.Locked();
              B.Checkbox(Q(0x802));
              B.ModalTag();
            })),
            EFI_SUCCESS);
  // LOCKED and the modal tag each leave a control of type NONE. They take up an index, so the
  // checkbox after LOCKED is control 3.
  EXPECT_EQ(Types(1), (std::vector<uint16_t>{CONTROL_TYPE_CHECKBOX, CONTROL_TYPE_CHECKBOX, CONTROL_TYPE_NONE,
                                             CONTROL_TYPE_CHECKBOX, CONTROL_TYPE_NONE}));
  EXPECT_EQ(Control(1, 0)->Flags, (UINT32)(CONTROL_FLAG_VALID | CONTROL_FLAG_RESET_REQUIRED));
  EXPECT_EQ(Control(1, 1)->Flags, (UINT32)(CONTROL_FLAG_VALID | CONTROL_FLAG_READ_ONLY | CONTROL_FLAG_INTERACTIVE));
  EXPECT_NE(Control(1, 2)->Flags & CONTROL_FLAG_READ_ONLY, 0u);
  // This checkbox has no flags of its own; it is read-only because LOCKED came before it. The
  // first checkbox, ahead of LOCKED, is not affected.
  EXPECT_EQ(Control(1, 3)->Flags, (UINT32)(CONTROL_FLAG_VALID | CONTROL_FLAG_READ_ONLY));
  // The modal tag is the last thing in the form and still acts on the whole page, through the
  // page's flags.
  EXPECT_NE(Page(1)->Flags & PAGE_FLAG_NO_FOCUS, 0u);
}

TEST_F(FormParser, RuleExpressionConditionsWhatFollows) {
  size_t RuleAt = 0, SuppressAt = 0;
  ASSERT_EQ(Parse(OneForm([&](IfrBuilder &B) {
              RuleAt = B.Offset();
              B.Rule(5).EqIdVal(0x100, 1).End();
              B.Text(12, 13);
              SuppressAt = B.Offset();
              B.SuppressIf().True().Text(14, 15).End();
              B.Text(16, 17);
            })),
            EFI_SUCCESS);
  EXPECT_EQ(Types(1), (std::vector<uint16_t>{CONTROL_TYPE_RULE, CONTROL_TYPE_TEXT, CONTROL_TYPE_TEXT,
                                             CONTROL_TYPE_TEXT}));
  // The RULE opcode is 3 bytes long, two of header and one of rule id, so its expression starts at
  // RuleAt + 3. The condition points there and not at the RULE itself, unlike SUPPRESS_IF below,
  // where it points at the opcode.
  const UINT64 Expression = (UINT64)(UINTN)IfrAt(RuleAt + 3);
  EXPECT_EQ(Control(1, 0)->QuestionId, 5);
  EXPECT_EQ(Control(1, 0)->Condition, Expression);
  // The rule's scope has ended, but its expression stays in force for the statement after it.
  EXPECT_EQ(Control(1, 1)->Condition, Expression);
  EXPECT_EQ(Control(1, 2)->Condition, (UINT64)(UINTN)IfrAt(SuppressAt));
  // Closing SUPPRESS_IF clears the condition altogether. The rule's expression does not come back.
  EXPECT_EQ(Control(1, 3)->Condition, 0u);
}

TEST_F(FormParser, FormsetLevelConditionCoversEveryControl) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.VarStore(kStoreGuid, 1, 16, "Setup");
  // Marks the SUPPRESS_IF that encloses the whole of form 1. A control's Condition is compared
  // with the address of this opcode.
  size_t SuppressAt = B.Offset();
  B.SuppressIf().True();
  B.Form(1, 3);
  B.Text(12, 13);
  B.GrayOutIf().False().Checkbox(Q(0x900)).End();
  B.End();
  B.End();  // SUPPRESS_IF
  B.Form(2, 4).Text(14, 15).End();
  B.End();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  const UINT64 Suppress = (UINT64)(UINTN)IfrAt(SuppressAt);
  EXPECT_EQ(Control(1, 0)->Condition, Suppress);
  // The checkbox has a GRAY_OUT_IF directly around it, yet its Condition is the formset-level one:
  // the outer condition takes the place of the inner.
  EXPECT_EQ(Control(1, 1)->Condition, Suppress);
  // Form 2 opens after the END of SUPPRESS_IF, so the formset-level condition must have been
  // dropped by then.
  EXPECT_EQ(Control(2, 0)->Condition, 0u);
}

TEST_F(FormParser, SubtitleGroupsAndVarstoreDevice) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Subtitle(20, 21, 0, Scope::Open).Text(22, 23).Checkbox(Q(0xA00)).End();
              B.Subtitle(24, 25, 0, Scope::Open).End();
              B.Checkbox(Q(0xA01), 0, Scope::Open).VarStoreDevice(0x55).End();
            })),
            EFI_SUCCESS);
  // Subtitle scopes are flattened: their contents follow as ordinary controls, and neither a
  // closing END nor an empty group adds one.
  EXPECT_EQ(Types(1), (std::vector<uint16_t>{CONTROL_TYPE_SUBTITLE, CONTROL_TYPE_TEXT, CONTROL_TYPE_CHECKBOX,
                                             CONTROL_TYPE_SUBTITLE, CONTROL_TYPE_CHECKBOX}));
  EXPECT_EQ(Control(1, 0)->PromptStringId, 20);
  // The second string id given to the subtitle, 21, is not kept as help.
  EXPECT_EQ(Control(1, 0)->HelpStringId, 0);
  // VARSTORE_DEVICE stands inside the question's scope and sets the device string of that
  // question.
  EXPECT_EQ(Control(1, 4)->DeviceStringId, 0x55);
}

TEST_F(FormParser, RefreshIdJoinsAnEventGroup) {
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) {
              B.Numeric(Q(0xB00), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).RefreshId(kOtherGuid).End();
            })),
            EFI_SUCCESS);
  EXPECT_NE(Control(1, 0)->Flags & CONTROL_FLAG_REFRESH_GROUP, 0u);
  ASSERT_EQ(gFormTables.RefreshGroupCount, 1u);
  // The group leads back to its control through a pointer into the control records. It is followed
  // after the parse has finished, so it has to be right for the place where the record ended up.
  EXPECT_EQ(gFormTables.RefreshGroups[0].Control->QuestionId, 0xB00);
}

TEST_F(FormParser, FormMapTitlesAndReadExpressions) {
  gFormTables.BlobPageGuids = (EFI_GUID *)AllocateCopyPool(sizeof kFormsetGuid, &kFormsetGuid);
  gFormTables.BlobPageGuidCount = 1;
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.VarStore(kStoreGuid, 1, 16, "Setup");
  // The standard method is listed second on purpose: its title, 8, must win over the title 7 of
  // the method before it.
  B.FormMap(1, {{7, kOtherGuid}, {8, kStandardForm}});
  B.Numeric(Q(0xC00), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).Read().This().End().End();
  B.Checkbox(Q(0xC01));
  B.End();
  B.FormMap(2, {{9, kOtherGuid}});
  B.Numeric(Q(0xC02), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).Read().This().End().End();
  B.End();
  B.End();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  ASSERT_EQ(PageCount(), 3u);
  EXPECT_EQ(Page(1)->TitleStringId, 8);
  EXPECT_EQ(Page(1)->Flags, (UINT32)PAGE_FLAG_STANDARD_FORM_MAP);
  EXPECT_NE(Control(1, 0)->Flags & CONTROL_FLAG_READ_EXPRESSION, 0u);
  EXPECT_EQ(Control(1, 1)->Flags & CONTROL_FLAG_READ_EXPRESSION, 0u);
  // Without the standard method: the first method's title, no read flag.
  EXPECT_EQ(Page(2)->TitleStringId, 9);
  EXPECT_EQ(Page(2)->Flags, 0u);
  // This numeric is built like the first one of page 1, READ expression included. The difference
  // is the page, whose FORM_MAP has no standard method.
  EXPECT_EQ(Control(2, 0)->Flags & CONTROL_FLAG_READ_EXPRESSION, 0u);
}

TEST_F(FormParser, ShortFormMapIsRefused) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  // Four body bytes and the two of the header make an opcode of 6 bytes: a form id and a title,
  // but no method GUID.
  B.Op(EFI_IFR_FORM_MAP_OP, {1, 0, 7, 0}, Scope::Open).End();
  B.End();
  FORMSET_LIST_RECORD *R = nullptr;
  EXPECT_EQ(Parse(B.Package()), EFI_INVALID_PARAMETER);
  // The pointer is taken after Parse, because Parse appends to Records and may move the elements.
  R = &Records.back();
  EXPECT_EQ(PageCount(), 1u);
  // The refused formset still counts as handled, unlike one turned away by the class check, where
  // Handled stays 0.
  EXPECT_EQ(R->Handled, 1);
}

// A FORM_MAP holds at least one method (a title and a GUID): 22 bytes.
TEST_F(FormParser, AFormMapHoldsAMethod) {
  for (size_t Length : {21, 22}) {
    Bytes Body = {1, 0, 7, 0};
    Body.insert(Body.end(), (const uint8_t *)&kStandardForm, (const uint8_t *)&kStandardForm + 16);
    // The builder adds the 2-byte header, so the body is Length - 2. The form id, title and GUID
    // make 20 bytes: a length of 22 keeps them whole and 21 cuts off the last byte of the GUID.
    Body.resize(Length - 2, 0);
    IfrBuilder B;
    B.FormSet(kFormsetGuid, 1, 2);
    B.Op(EFI_IFR_FORM_MAP_OP, Body, Scope::Open).End();
    B.End();
    // Without this the second round would count its pages on top of those of the first.
    FreeFormTables();
    EXPECT_EQ(Parse(B.Package()), Length < 22 ? EFI_INVALID_PARAMETER : EFI_SUCCESS) << Length;
    EXPECT_EQ(PageCount(), Length < 22 ? 1u : 2u) << Length;
  }
}

TEST_F(FormParser, FormsetOfAnotherClassIsSkipped) {
  IfrBuilder B;
  // The setup class is in the list, but second. The formset is skipped all the same, so a matching
  // GUID behind a foreign one is not enough.
  B.FormSet(kFormsetGuid, 1, 2, {kOtherGuid, kSetupClass});
  B.VarStore(kStoreGuid, 1, 16, "Other");
  B.Form(1, 3).Text(4, 5).End();
  B.End();
  EXPECT_EQ(Parse(B.Package()), EFI_ABORTED);
  EXPECT_EQ(Records.back().Handled, 0);
  // With no page built the count is still 1, while Page(0) is null. A count of 1 therefore does
  // not mean that there is a main page to read.
  EXPECT_EQ(PageCount(), 1u);
  EXPECT_EQ(BuildVariableCount(), 0u);
  EXPECT_EQ(Page(0), nullptr);
}

TEST_F(FormParser, NotAFormsPackage) {
  Bytes Package = OneForm([](IfrBuilder &B) { B.Text(1, 2); });
  // Byte 3 of the package header is the type, after three bytes of length. The rest remains a
  // well-formed forms package, so the type alone causes the refusal.
  Package[3] = EFI_HII_PACKAGE_STRINGS;
  EXPECT_EQ(Parse(Package), EFI_UNSUPPORTED);
}

TEST_F(FormParser, FormsetBecomesAMainPageLinkAndItsSetupVariable) {
  // Fills variable indexes 0 to 2. Index 0 is also named "Setup" but has the GUID kStoreGuid,
  // which is the one the form's own varstore uses. That varstore adds nothing new, and the count
  // grows by one, for the variable under the formset's GUID.
  AddBlobVariables(3);
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) { B.Text(1, 2); }), FakeHandle(0x300)), EFI_SUCCESS);
  // The formset's own "Setup" variable is added with attributes 7.
  ASSERT_EQ(BuildVariableCount(), 4u);
  VARIABLE_INFO *Setup = BuildVariable(3);
  EXPECT_TRUE(SameGuid(&Setup->VendorGuid, &kFormsetGuid));
  EXPECT_EQ(NameOf(Setup), u"Setup");
  EXPECT_EQ(Setup->Attributes, 7u);
  PAGE_INFO *Main = Page(0);
  ASSERT_NE(Main, nullptr);
  // A link on the main page takes two places: an entry whose offset is 0, then the link itself at
  // index 1.
  ASSERT_EQ(Main->ControlCount, 2u);
  EXPECT_EQ(PageControlOffset(Main, 0), 0u);
  CONTROL_INFO *Link = (CONTROL_INFO *)(gFormTables.Controls.Data() + PageControlOffset(Main, 1));
  EXPECT_EQ(Link->ControlType, CONTROL_TYPE_LINK);
  EXPECT_EQ(Link->DestinationPage, 1);
  EXPECT_EQ(Link->HiiHandle, 0x300u);
  EXPECT_EQ(Link->Flags, (UINT32)CONTROL_FLAG_VALID);
  EXPECT_EQ(gFormTables.MainPageLinks, 1u);
  // The formset record of the page.
  FORMSET_GUID_RECORD *F = BuildFormsetRecord(Page(1)->FormsetIndex);
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(SameGuid(&F->FormsetGuid, &kFormsetGuid));
}

TEST_F(FormParser, EighthMainPageLinkHasTwoZeroEntries) {
  for (int I = 0; I < 8; I++)
    ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) { B.Text(1, 2); }), FakeHandle(0x100 + I)), EFI_SUCCESS);
  PAGE_INFO *Main = Page(0);
  // Seven links with one zero entry each take indexes 0 to 13. The eighth has its zeros at 14 and
  // 15 and its control at 16, which makes 17 entries.
  ASSERT_EQ(Main->ControlCount, 7u * 2 + 3);
  for (uint32_t I = 14; I < 16; I++) EXPECT_EQ(PageControlOffset(Main, I), 0u);
  CONTROL_INFO *Eighth = (CONTROL_INFO *)(gFormTables.Controls.Data() + PageControlOffset(Main, 16));
  // Each parse added one form page, so the eighth formset's page is 8.
  EXPECT_EQ(Eighth->DestinationPage, 8);
}

TEST_F(FormParser, AFormsetParsedAgainKeepsItsOneMainPageLink) {
  Bytes Package = OneForm([](IfrBuilder &B) { B.Text(1, 2); });
  ASSERT_EQ(Parse(Package, FakeHandle(0x200)), EFI_SUCCESS);
  // The package and its formset GUID are the same as before; the handle alone makes this a second
  // formset with a link of its own.
  ASSERT_EQ(Parse(Package, FakeHandle(0x300)), EFI_SUCCESS);
  ASSERT_EQ(Parse(Package, FakeHandle(0x200)), EFI_SUCCESS);  // the first driver's formset again
  PAGE_INFO *Main = Page(0);
  ASSERT_EQ(Main->ControlCount, 4u);  // two links, each after its zero entry
  CONTROL_INFO *First = (CONTROL_INFO *)(gFormTables.Controls.Data() + PageControlOffset(Main, 1));
  CONTROL_INFO *Second = (CONTROL_INFO *)(gFormTables.Controls.Data() + PageControlOffset(Main, 3));
  EXPECT_EQ(First->HiiHandle, (UINT64)(UINTN)FakeHandle(0x200));
  // The three parses made pages 1, 2 and 3. Parsing again does not reuse page 1: the old link is
  // pointed at the new page and keeps its place ahead of the second driver's link.
  EXPECT_EQ(First->DestinationPage, 3);  // moved to the page parsed last
  EXPECT_EQ(Second->DestinationPage, 2);
}

TEST_F(FormParser, ClassAndSubclassNameTheFormsetRecord) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  // CLASS and SUBCLASS are opcodes of the formset, written before its first form. Their values are
  // looked up in the formset record that the page refers to by index.
  B.Class(3).SubClass(4);
  B.Form(1, 3).Text(4, 5).End();
  B.End();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  FORMSET_GUID_RECORD *F = BuildFormsetRecord(Page(1)->FormsetIndex);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Class, 3);
  EXPECT_EQ(F->SubClass, 4);
}

}  // namespace
}  // namespace parsertest
