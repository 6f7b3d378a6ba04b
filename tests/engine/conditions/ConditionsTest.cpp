#include "engine/expr/Conditions.h"

#include <functional>

#include "ConditionsFixture.h"

namespace {

using namespace condtest;

struct NestCase {
  const char *Name;
  std::function<void(FormIfr &)> Build;  // marks "cond" (outermost condition) and "q" (the control)
  UINT8 Expected;
};

void Question(FormIfr &F) { F.Mark("q").B.Checkbox(Q(0x100, 1)); }
void Other(FormIfr &F) { F.B.Checkbox(Q(0x101, 2)); }
// AND of two numbers: an evaluation that fails.
void Failing(hiitool::IfrBuilder &B) { B.Uint8(1).Uint8(2).And(); }

const NestCase kNestCases[] = {
    {"false suppress-if around a true grey-out-if",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().False().GrayOutIf().True();
       Question(F);
       F.B.End().End();
     },
     CONDITION_GREYED},
    {"true suppress-if around a false grey-out-if",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().True().GrayOutIf().False();
       Question(F);
       F.B.End().End();
     },
     CONDITION_SUPPRESSED},
    {"true suppress-if around a true grey-out-if",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().True().GrayOutIf().True();
       Question(F);
       F.B.End().End();
     },
     CONDITION_SUPPRESSED},
    {"true grey-out-if around a false suppress-if",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().True().SuppressIf().False();
       Question(F);
       F.B.End().End();
     },
     CONDITION_GREYED},
    {"true grey-out-if around a true suppress-if",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().True().SuppressIf().True();
       Question(F);
       F.B.End().End();
     },
     CONDITION_SUPPRESSED},
    {"false grey-out-if around a false suppress-if",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().False().SuppressIf().False();
       Question(F);
       F.B.End().End();
     },
     CONDITION_NORMAL},
    {"true disable-if",
     [](FormIfr &F) {
       F.Mark("cond").B.DisableIf().True();
       Question(F);
       F.B.End();
     },
     CONDITION_SUPPRESSED},
    {"true grey-out-if alone",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().True();
       Question(F);
       F.B.End();
     },
     CONDITION_GREYED},
    {"three levels, the innermost true",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().False().GrayOutIf().False().SuppressIf().True();
       Question(F);
       F.B.End().End().End();
     },
     CONDITION_SUPPRESSED},
    {"a true grey-out-if that closed before the control",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().False().GrayOutIf().True();
       Other(F);
       F.B.End();
       Question(F);
       F.B.End();
     },
     CONDITION_NORMAL},
    {"a true suppress-if inside a sibling question's scope",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().False();
       F.B.OneOf(Q(0x102, 3), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0));
       F.B.SuppressIf().True().Option(6, 0, hiitool::IfrValue::U8(1)).End().End();
       Question(F);
       F.B.End();
     },
     CONDITION_NORMAL},
    {"a grey-out-if inside a subtitle group that holds the control",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf().False().Subtitle(4, 0, 0, hiitool::Scope::Open).GrayOutIf().True();
       Question(F);
       F.B.End().End().End();
     },
     CONDITION_GREYED},
    {"a failing expression counts as false",
     [](FormIfr &F) {
       F.Mark("cond").B.SuppressIf();
       Failing(F.B);
       Question(F);
       F.B.End();
     },
     CONDITION_NORMAL},
    {"a failing suppress-if inside a true grey-out-if",
     [](FormIfr &F) {
       F.Mark("cond").B.GrayOutIf().True().SuppressIf();
       Failing(F.B);
       Question(F);
       F.B.End().End();
     },
     CONDITION_GREYED},
};

TEST_F(ConditionsTest, NestedConditionsCombineFromTheInnermostOutwards) {
  for (const NestCase &C : kNestCases) {
    SCOPED_TRACE(C.Name);
    FormIfr F;
    C.Build(F);
    const Ifr &I = Keep(F.Finish());
    CONTROL_INFO Control{};
    Control.HiiHandle = (UINT64)(UINTN)Fan->HiiHandle();
    Control.PageIndex = 1;
    Control.Flags = CONTROL_FLAG_VALID;
    Control.Opcode = (UINT64)(UINTN)I.At("q");
    Control.Condition = (UINT64)(UINTN)I.At("cond");
    EXPECT_EQ(EvaluateControlCondition(&Control), C.Expected);
  }
}

TEST_F(ConditionsTest, AControlWithoutConditionIsNormal) {
  FormIfr F;
  Question(F);
  const Ifr &I = Keep(F.Finish());
  CONTROL_INFO Control{};
  Control.Opcode = (UINT64)(UINTN)I.At("q");
  EXPECT_EQ(EvaluateControlCondition(&Control), CONDITION_NORMAL);
  EXPECT_EQ(EvaluateControlCondition(nullptr), CONDITION_NORMAL);
}

TEST_F(ConditionsTest, AccessBitsReplaceTheConditionByAccessLevel) {
  struct Case {
    UINT32 Bits;
    UINT8 Level;
    bool Suppressed;  // the IFR condition holds
    UINT8 Expected;
  };
  const Case Cases[] = {
      {0, 1, true, CONDITION_SUPPRESSED},  {0, 2, false, CONDITION_NORMAL},  {1, 1, true, CONDITION_NORMAL},
      {2, 1, false, CONDITION_GREYED},     {2, 2, false, CONDITION_NORMAL},  {3, 1, false, CONDITION_SUPPRESSED},
      {3, 2, true, CONDITION_NORMAL},      {3, 0, true, CONDITION_NORMAL},   {2, 0, true, CONDITION_NORMAL},
  };
  FormIfr F;
  F.Mark("true").B.SuppressIf().True();
  Question(F);
  F.B.End();
  F.Mark("false").B.SuppressIf().False();
  F.Mark("q2").B.Checkbox(Q(0x103, 4));
  F.B.End();
  const Ifr &I = Keep(F.Finish());
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "bits " << C.Bits << " level " << int(C.Level));
    CONTROL_INFO Control{};
    Control.Flags = CONTROL_FLAG_VALID | (C.Bits << 1);
    Control.Opcode = (UINT64)(UINTN)(C.Suppressed ? I.At("q") : I.At("q2"));
    Control.Condition = (UINT64)(UINTN)(C.Suppressed ? I.At("true") : I.At("false"));
    gHandshake.SystemAccessLevel = C.Level;
    EXPECT_EQ(EvaluateControlCondition(&Control), C.Expected);
  }
}

TEST_F(ConditionsTest, AConditionOnAQuestionFollowsItsValue) {
  FormIfr F;
  F.Mark("mode").B.OneOf(Q(0x10, 0), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0)).End();
  F.Mark("cond").B.SuppressIf().EqIdVal(0x10, 1);
  Question(F);
  F.B.End();
  const Ifr &I = Keep(F.Finish());
  LoadPages({{.Controls = {Ctl(CONTROL_TYPE_ONE_OF, 0, 0x10), Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x100)}}});
  Bind(1, 0, I.At("mode"));
  CONTROL_INFO *Guarded = Bind(1, 1, I.At("q"), I.At("cond"));
  StartCache();
  EXPECT_EQ(EvaluateControlCondition(Guarded), CONDITION_NORMAL);
  UINT8 One = 1;
  ASSERT_EQ(SetVariableValue(0, 0, 1, &One), EFI_SUCCESS);
  EXPECT_EQ(EvaluateControlCondition(Guarded), CONDITION_SUPPRESSED);
}

TEST_F(ConditionsTest, AFormMapQuestionReadsItsValueThroughItsReadExpression) {
  FormIfr F;
  F.Mark("q").B.OneOf(Q(0x10, 4), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0));
  F.B.Read().Uint8(7).End().End();
  F.Mark("undefined").B.OneOf(Q(0x11, 5), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0));
  F.B.Read().Undefined().End().End();
  const Ifr &I = Keep(F.Finish());
  LoadPages({{.Flags = PAGE_FLAG_STANDARD_FORM_MAP,
              .Controls = {Ctl(CONTROL_TYPE_ONE_OF, 0, 0x10, 0x01 | CONTROL_FLAG_READ_EXPRESSION),
                           Ctl(CONTROL_TYPE_ONE_OF, 0, 0x11, 0x01 | CONTROL_FLAG_READ_EXPRESSION)}}});
  CONTROL_INFO *Read = Bind(1, 0, I.At("q"));
  CONTROL_INFO *Undefined = Bind(1, 1, I.At("undefined"));
  Bytes Setup(32, 0);
  Setup[5] = 0x44;
  StartCache(Setup);
  EXPECT_EQ(EvaluateControlCondition(Read), CONDITION_NORMAL);
  EXPECT_EQ(Cached(0)[4], 7);
  EXPECT_EQ(EvaluateControlCondition(Undefined), CONDITION_NORMAL);
  EXPECT_EQ(Cached(0)[5], 0x44);  // an undefined read leaves the value
}

TEST_F(ConditionsTest, AnOptionConditionCountsTheConditionsUpToTheOption) {
  FormIfr F;
  F.Mark("list").B.OneOf(Q(0x10, 0), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0));
  F.Mark("hidden").B.SuppressIf().True().Option(6, 0, hiitool::IfrValue::U8(1)).End();
  F.Mark("outer").B.SuppressIf().False().SuppressIf().True();
  F.Mark("inner-option").B.Option(7, 0, hiitool::IfrValue::U8(2));
  F.B.End().End().End();
  const Ifr &I = Keep(F.Finish());
  CONTROL_INFO Control{};
  Control.Opcode = (UINT64)(UINTN)I.At("list");
  EXPECT_EQ(EvaluateOptionCondition(&Control, I.At("hidden"), nullptr), CONDITION_SUPPRESSED);
  EXPECT_EQ(EvaluateOptionCondition(&Control, I.At("outer"), nullptr), CONDITION_NORMAL);
  EXPECT_EQ(EvaluateOptionCondition(&Control, I.At("outer"), I.At("inner-option")), CONDITION_SUPPRESSED);
  // The variable store's slot evaluates the outermost condition alone.
  EXPECT_EQ(gStoreExternals.EvaluateOptionCondition(&Control, I.At("hidden")), 1u);
  EXPECT_EQ(gStoreExternals.EvaluateOptionCondition(&Control, I.At("outer")), 0u);
}

}  // namespace
