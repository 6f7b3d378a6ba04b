// The inconsistent-if and no-submit-if checks and the boxes they show.
#include "ConditionsFixture.h"

namespace {

using namespace condtest;

class ChecksTest : public ConditionsTest {
 protected:
  // Page 1: a numeric with two inconsistent-ifs that hold. Page 2: a
  // form-level inconsistent-if inside a false suppress-if. Page 3: one
  // inside a true suppress-if. Page 4: a no-submit-if that holds when
  // question 0x30 (offset 3 of Setup) is 1.
  void SetUp() override {
    FormIfr F;
    F.B.Numeric(Q(0x20, 0), EFI_IFR_NUMERIC_SIZE_1, 0, 100, 1, hiitool::Scope::Open);
    F.Mark("first").B.InconsistentIf(kFirstError).True().End();
    F.Mark("second").B.InconsistentIf(kSecondError).True().End();
    F.B.End();
    F.Mark("open-guard").B.SuppressIf().False();
    F.Mark("open-check").B.InconsistentIf(kSecondError).True().End();
    F.B.End();
    F.Mark("hidden-guard").B.SuppressIf().True();
    F.B.InconsistentIf(kFirstError).True().End();
    F.B.End();
    F.Mark("value").B.OneOf(Q(0x30, 3), EFI_IFR_NUMERIC_SIZE_1).Option(5, 0, hiitool::IfrValue::U8(0)).End();
    F.Mark("no-submit").B.NoSubmitIf(kSubmitError).EqIdVal(0x30, 1).End();
    I = &Keep(F.Finish());
    LoadPages({{.Controls = {Ctl(CONTROL_TYPE_INCONSISTENT_IF, 0, 0x20), Ctl(CONTROL_TYPE_INCONSISTENT_IF, 0, 0x20)}},
               {.Controls = {Ctl(CONTROL_TYPE_INCONSISTENT_IF, 0, 0)}},
               {.Controls = {Ctl(CONTROL_TYPE_INCONSISTENT_IF, 0, 0)}},
               {.Controls = {Ctl(CONTROL_TYPE_ONE_OF, 0, 0x30), Ctl(CONTROL_TYPE_NO_SUBMIT_IF, 0, 0x30)}}});
    Bind(1, 0, nullptr, I->At("first"));
    Bind(1, 1, nullptr, I->At("second"));
    Bind(2, 0, nullptr, I->At("open-guard"));
    Bind(3, 0, nullptr, I->At("hidden-guard"));
    Bind(4, 0, I->At("value"));
    Bind(4, 1, nullptr, I->At("no-submit"));
    StartCache();
  }
  static PAGE_INFO *Page(uint32_t Index) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(Index, &P), EFI_SUCCESS);
    return P;
  }
  const Ifr *I = nullptr;
};

TEST_F(ChecksTest, APageWithTwoFailingChecksShowsOneBoxForTheFirst) {
  InstallPostServices();
  EXPECT_TRUE(CheckPageInconsistency(Page(1)));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, u"Inconsistency error");
  EXPECT_EQ(Boxes[0].Message, u"First error");
  EXPECT_EQ(Boxes[0].Type, 1);
}

TEST_F(ChecksTest, AnEnclosingConditionDecidesWhetherACheckCounts) {
  InstallPostServices();
  // A false suppress-if around the check leaves it in force.
  EXPECT_TRUE(CheckPageInconsistency(Page(2)));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Second error");
  // A suppressed check is not made.
  EXPECT_FALSE(CheckPageInconsistency(Page(3)));
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(EvaluateControlCondition(Control(3, 0)), CONDITION_SUPPRESSED);
}

TEST_F(ChecksTest, WithoutPostServicesNoBoxIsShownAndTheCheckPasses) {
  EXPECT_FALSE(CheckPageInconsistency(Page(1)));
  EXPECT_EQ(EvaluateControlCondition(Control(1, 0)), CONDITION_INCONSISTENT);
  UINT8 One = 1;
  ASSERT_EQ(SetVariableValue(0, 3, 1, &One), EFI_SUCCESS);
  EXPECT_FALSE(CheckNoSubmit());
}

TEST_F(ChecksTest, NoSubmitRefusesWhileItsConditionHolds) {
  InstallPostServices();
  EXPECT_FALSE(gStoreExternals.NoSubmitRefuses());
  EXPECT_TRUE(Boxes.empty());
  UINT8 One = 1;
  ASSERT_EQ(SetVariableValue(0, 3, 1, &One), EFI_SUCCESS);
  EXPECT_TRUE(gStoreExternals.NoSubmitRefuses());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, u"Submit error");
  EXPECT_EQ(Boxes[0].Message, u"Submit refused");
  // Saving is refused before anything is written.
  EXPECT_EQ(SaveAllVariables(), EFI_ABORTED);
}

}  // namespace
