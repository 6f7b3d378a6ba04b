#include "engine/forms/Questions.h"

#include "IfrBuilder.h"
#include "../StoreFixture.h"
#include "hii/SimDriver.h"

namespace {

using namespace storetest;
using hiitool::IfrBuilder;
using hiitool::IfrValue;

const EFI_GUID kFormSet = {0x6E3B1E04, 0x5F6B, 0x4B0A, {0x9A, 0x52, 0x2D, 0x61, 0x7C, 0x11, 0x0E, 0x33}};

using QuestionsTest = StoreTest;

// Opcodes at recorded offsets of one builder.
struct Forms {
  IfrBuilder B;
  std::map<std::string, size_t> At;
  Bytes Ifr;
  void Mark(const std::string &Name) { At[Name] = B.Offset(); }
  const uint8_t *Op(const std::string &Name) { return Ifr.data() + At.at(Name); }
};

TEST_F(QuestionsTest, AccessorsReadEachOpcodesFields) {
  Forms F;
  F.Mark("formset");
  F.B.FormSet(kFormSet, 40, 41);
  F.Mark("form");
  F.B.Form(1, 42);
  F.Mark("subtitle");
  F.B.Subtitle(43, 44);
  F.Mark("text");
  F.B.Text(10, 11);
  F.Mark("num4");
  F.B.Numeric({12, 13, 0x100, 1, 6}, EFI_IFR_NUMERIC_SIZE_4, 0x10, 0x1000, 2);
  F.Mark("num1");
  F.B.Numeric({14, 15, 0x101, 1, 2}, EFI_IFR_NUMERIC_SIZE_1, 1, 200, 5);
  F.Mark("num8");
  F.B.Numeric({14, 15, 0x102, 1, 8}, EFI_IFR_NUMERIC_SIZE_8, 7, 0x123456789AULL, 3);
  F.Mark("password");
  F.B.Password({16, 17, 0x103, 1, 0}, 2, 20);
  F.Mark("string");
  F.B.String({18, 19, 0x104, 1, 40}, 1, 30);
  F.Mark("checkbox");
  F.B.Checkbox({20, 21, 0x105, 1, 3});
  F.Mark("date");
  F.B.Date({22, 23, 0x106, 1, 10});
  F.Mark("time");
  F.B.Time({24, 25, 0x107, 1, 14});
  F.Mark("ordered");
  F.B.OrderedList({26, 27, 0x108, 1, 20}, 4).Option(1, 0, IfrValue::U8(1)).End();
  F.Mark("ref");
  F.B.Ref({28, 29, 0x109, 0, 0}, 2);
  F.B.End();
  F.B.End();
  F.Ifr = F.B.Ifr();

  struct Row {
    const char *Name;
    UINT16 Prompt, Help, Width;
    UINT64 Min, Max, Step;
  } Rows[] = {
      {"text", 0, 11, 0, 0, 0, 0},
      {"num4", 12, 13, 4, 0x10, 0x1000, 2},
      {"num1", 14, 15, 1, 1, 200, 5},
      {"num8", 14, 15, 8, 7, 0x123456789AULL, 3},
      {"password", 16, 17, 40, 2, 20, 0},
      {"string", 18, 19, 60, 1, 30, 0},
      {"checkbox", 20, 21, 1, 0, 0, 0},
      {"date", 22, 23, 4, 0, 0, 0},
      {"time", 24, 25, 3, 0, 0, 0},
      {"ordered", 26, 27, 0, 0, 0, 0},
      {"ref", 28, 29, 0, 0, 0, 0},
      {"subtitle", 0, 0, 0, 0, 0, 0},
  };
  for (const Row &R : Rows) {
    const uint8_t *Op = F.Op(R.Name);
    EXPECT_EQ(IfrGetPromptId(Op), R.Prompt) << R.Name;
    EXPECT_EQ(IfrGetHelpId(Op), R.Help) << R.Name;
    EXPECT_EQ(IfrGetQuestionWidth(Op), R.Width) << R.Name;
    EXPECT_EQ(IfrGetMinimum(Op), R.Min) << R.Name;
    EXPECT_EQ(IfrGetMaximum(Op), R.Max) << R.Name;
    EXPECT_EQ(IfrGetStep(Op), R.Step) << R.Name;
  }
  EXPECT_EQ(IfrGetTitleId(F.Op("formset")), 40);
  EXPECT_EQ(IfrGetTitleId(F.Op("form")), 42);
  EXPECT_EQ(IfrGetTitleId(F.Op("subtitle")), 43);
  EXPECT_EQ(IfrGetTitleId(F.Op("num4")), 0);
  EXPECT_EQ(IfrGetVarOffset(F.Op("date")), 10);
  EXPECT_EQ(IfrGetVarOffset(F.Op("text")), 0);
  EXPECT_EQ(IfrGetQuestionId(F.Op("time")), 0x107);
  EXPECT_EQ(IfrGetPromptId(nullptr), 0);
  EXPECT_EQ(IfrGetQuestionWidth(nullptr), 0);

  // A NUMERIC cut short reads its missing fields as 0, never past its length.
  Bytes Cut(F.Op("num4"), F.Op("num4") + 18);
  Cut[1] = 18;
  EXPECT_EQ(IfrGetMinimum(Cut.data()), 0x10u);
  EXPECT_EQ(IfrGetMaximum(Cut.data()), 0u);
  EXPECT_EQ(IfrGetStep(Cut.data()), 0u);
}

TEST_F(QuestionsTest, NameValueQuestionsHaveNoOffset) {
  LoadFixedVariables({{kSetupGuid, u"Speed", 0, 5, VARIABLE_FLAG_NAME_VALUE, 2}});
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)0x77;
  GetVariableInfo(26)->HiiHandle = (UINT64)(UINTN)Handle;
  SetPageHandle(0, Handle);
  gVariableStore.CurrentPageIndex = 0;
  Bytes OnNameValue = QuestionOp(EFI_IFR_NUMERIC_OP, 1, 0x30, 0, {0, 0, 0, 0});
  OnNameValue[8] = 5;  // varstore 5
  Bytes OnBuffer = QuestionOp(EFI_IFR_NUMERIC_OP, 1, 0x30, 0, {0, 0, 0, 0});
  EXPECT_EQ(IfrGetVarOffset(OnNameValue.data()), 0);
  EXPECT_EQ(IfrGetVarOffset(OnBuffer.data()), 0x30);
  SetPageHandle(0, (EFI_HII_HANDLE)(UINTN)0x78);  // another formset's page
  EXPECT_EQ(IfrGetVarOffset(OnNameValue.data()), 0x30);
}

TEST_F(QuestionsTest, OptionListsSkipSuppressedOptions) {
  Forms F;
  F.B.FormSet(kFormSet, 1, 2).Form(1, 3);
  F.Mark("oneof");
  F.B.OneOf({4, 5, 0x200, 1, 0, EFI_IFR_FLAG_CALLBACK}, EFI_IFR_NUMERIC_SIZE_2);
  F.B.Option(10, 0, IfrValue::U16(0x100));
  F.Mark("suppress");
  F.B.SuppressIf().True().Option(11, 0, IfrValue::U16(0x200)).End();
  F.B.Option(12, 0, IfrValue::U16(0x300)).End();
  F.Mark("many");
  F.B.OneOf({4, 5, 0x201, 1, 2}, EFI_IFR_NUMERIC_SIZE_1);
  for (int I = 0; I < 15; I++) F.B.Option((EFI_STRING_ID)(100 + I), 0, IfrValue::U8((uint8_t)I));
  F.B.End();
  F.Mark("checkbox");
  F.B.Checkbox({6, 7, 0x202, 1, 3});
  F.B.End().End();
  F.Ifr = F.B.Ifr();

  static const uint8_t *Suppress;
  static UINTN Verdict;
  Suppress = F.Op("suppress");
  Verdict = 1;
  gStoreExternals.EvaluateOptionCondition = [](CONTROL_INFO *, const UINT8 *Condition) EFIAPI -> UINTN {
    EXPECT_EQ(Condition, Suppress);
    return Verdict;
  };
  CONTROL_INFO Control{};
  Control.Opcode = (UINT64)(UINTN)F.Op("oneof");
  UINT16 *Ids = nullptr;
  UINT64 *Values = nullptr;
  UINTN Count = 0;
  UINT8 Callback = 0;
  UINT16 Question = 0;
  ASSERT_EQ(GetQuestionOptions(&Control, nullptr, &Ids, &Values, &Count, &Callback, &Question), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Ids[0], 10);
  EXPECT_EQ(Ids[1], 12);
  EXPECT_EQ(Values[1], 0x300u);
  EXPECT_EQ(Callback, 1);
  EXPECT_EQ(Question, 0x200);
  Verdict = 0;
  ASSERT_EQ(GetQuestionOptions(&Control, nullptr, &Ids, &Values, &Count, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Count, 3u);
  UINT8 Type = 0xEE;
  UINTN Width = 0;
  GetOptionValueType(&Control, &Type, &Width);
  EXPECT_EQ(Type, EFI_IFR_TYPE_NUM_SIZE_16);
  EXPECT_EQ(Width, 2u);

  Control.Opcode = (UINT64)(UINTN)F.Op("many");
  ASSERT_EQ(GetQuestionOptions(&Control, nullptr, &Ids, &Values, &Count, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(Count, 15u);  // grown past the first 10
  EXPECT_EQ(Ids[14], 114);
  EXPECT_EQ(Values[14], 14u);

  Control.Opcode = (UINT64)(UINTN)F.Op("checkbox");
  EFI_HII_HANDLE Strings = nullptr;
  ASSERT_EQ(GetQuestionOptions(&Control, &Strings, &Ids, &Values, &Count, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Strings, HII_HANDLE_SYSTEM);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Ids[0], 6);
  EXPECT_EQ(Ids[1], 5);
  EXPECT_EQ(Values[1], 1u);
  FreePool(Ids);
  FreePool(Values);
}

TEST_F(QuestionsTest, ConditionCompareValueComesFromTheLastSuppressIf) {
  Forms F;
  F.B.FormSet(kFormSet, 1, 2).Form(1, 3);
  F.Mark("outer");
  F.B.SuppressIf().EqIdVal(0x10, 4);
  F.B.SuppressIf().EqIdVal(0x11, 11);
  F.Mark("action");
  F.B.Action({5, 6, 0x300, 0, 0});
  F.B.End().End();
  F.Mark("gray");
  F.B.GrayOutIf().EqIdVal(0x12, 3);
  F.Mark("action2");
  F.B.Action({5, 6, 0x301, 0, 0});
  F.B.End();
  F.B.End().End();
  F.Ifr = F.B.Ifr();
  EXPECT_EQ(IfrGetConditionCompareValue(F.Op("outer"), F.Op("action")), 11);
  EXPECT_EQ(IfrGetConditionCompareValue(F.Op("gray"), F.Op("action2")), 0xFFFF);
  EXPECT_EQ(IfrGetConditionCompareValue(nullptr, F.Op("action")), 0xFFFF);
}

TEST_F(QuestionsTest, StringMeasuresAndAllLanguageWrites) {
  host::SimDriverConfig C;
  C.VendorGuid = kFormSet;
  C.Strings = {{"en-US", {{1, u"ab"}, {2, u"ab\r\nabcd"}}}, {"fr-FR", {{1, u"x"}, {2, u"y"}}}};
  host::SimDriver Driver(C);
  ASSERT_EQ(Driver.Publish(), EFI_SUCCESS);
  Put(u"PlatformLang", kGlobal, Ascii("en-US"));
  EFI_HII_HANDLE H = Driver.HiiHandle();
  EXPECT_EQ(GetStringCellWidth(H, 1), 2u);
  EXPECT_EQ(GetMaxLineCellWidth(H, 2), 4u);
  EXPECT_EQ(GetStringCellWidth(H, 0xFFFF), 0u);
  EXPECT_EQ(GetStringCellWidth(H, 99), 0u);

  EXPECT_EQ(SetStringAllLanguages(H, 1, (const CHAR16 *)u"new"), 1);
  for (const char16_t *Language : {u"en-US", u"fr-FR"}) {
    PoolPtr<CHAR16> S(GetStringInCurrentLanguage(H, 1, (const CHAR16 *)Language));
    ASSERT_TRUE(S);
    EXPECT_EQ(std::u16string((const char16_t *)S.Get()), u"new");
  }
  EFI_STRING_ID Added = SetStringAllLanguages(H, 0, (const CHAR16 *)u"added");
  EXPECT_NE(Added, 0);
  EXPECT_NE(Added, HII_STRING_ID_NONE);
  PoolPtr<CHAR16> S(GetStringInCurrentLanguage(H, Added, (const CHAR16 *)u"fr-FR"));
  ASSERT_TRUE(S);
  EXPECT_EQ(std::u16string((const char16_t *)S.Get()), u"added");
}

}  // namespace
