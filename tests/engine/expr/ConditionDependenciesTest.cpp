// The condition dependencies over parsed formsets: which controls an edit
// names, that no control outside them ever changes its shown state or its
// options after the edit, and that the index follows the tables through
// added, removed and replaced formsets and a second full parse.
#include <algorithm>
#include <set>

#include "../forms/FormsFixture.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/expr/ConditionDependencies.h"
#include "ShownState.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"

namespace formstest {
namespace {

using hiitool::IfrQuestion;
using hiitool::Scope;

inline const EFI_GUID kStoreD = {0x5A1E0201, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kStoreE = {0x5A1E0202, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kStandardForm = EFI_HII_STANDARD_FORM_GUID;

// Question ids of the formset below.
enum : uint16_t {
  kM = 0x10, kN = 0x11,  // a mode checkbox at 0 and a two-byte numeric at 1..2
  kX1 = 0x20, kX2, kX3, kX4, kX5, kX6, kO, kS, kX7, kX8, kX9, kX10, kX11,
  kT = 0x38, kL, kP,  // a 16-byte string at 30, an ordered list at 48, a checkbox in the list's bytes
  kY = 0x30, kZ, kW, kAlias, kU,
  kR = 0x40,  // the form-map question
};

IfrQuestion At(uint16_t Id, uint16_t Offset) {
  return {.Prompt = 1, .Help = 2, .Id = Id, .VarStore = 1, .VarOffset = Offset};
}

// Form 1 holds the questions whose conditions read others, form 2 the ones
// they read across pages (and a question that shares the mode's storage),
// form 3 a form-map question with a READ expression.
Bytes DependentForms() {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetD, 0x10, 0x11);
  B.VarStore(kStoreD, 1, 64, "Setup");
  B.Form(1, 0x20);
  B.Checkbox(At(kM, 0));
  B.Numeric(At(kN, 1), EFI_IFR_NUMERIC_SIZE_2, 0, 999, 1);
  B.SuppressIf().EqIdVal(kM, 1).Checkbox(At(kX1, 8)).End();
  // The inner condition counts whatever the outer one gives.
  B.SuppressIf().EqIdVal(kM, 1).GrayOutIf().EqIdVal(kY, 1).Checkbox(At(kX2, 9)).End().End();
  B.GrayOutIf().QuestionRef1(kN).Uint16(5).GreaterThan().Checkbox(At(kX3, 10)).End();
  B.SuppressIf().EqIdId(kM, kZ).Checkbox(At(kX4, 11)).End();
  B.SuppressIf().RuleRef(1).Checkbox(At(kX5, 12)).End();
  // A question id computed on the stack.
  B.SuppressIf().Uint16(kM).QuestionRef2().Uint8(1).Equal().Checkbox(At(kX6, 13)).End();
  B.OneOf(At(kO, 14), EFI_IFR_NUMERIC_SIZE_1)
      .Option(3, 0, hiitool::IfrValue::U8(0))
      .SuppressIf().EqIdVal(kM, 1).Option(4, 0, hiitool::IfrValue::U8(1)).End()
      .End();
  B.Numeric(At(kS, 15), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open)
      .InconsistentIf(5).This().Uint8(3).Equal().End()
      .End();
  B.GrayOutIf().This().Uint8(1).Equal().Checkbox(At(kX7, 16)).End();
  B.SuppressIf().EqIdValList(kY, {2, 3}).Checkbox(At(kX8, 17)).End();
  B.SuppressIf().EqIdVal(kU, 1).Checkbox(At(kX9, 18)).End();
  // A value holds a question's first 8 bytes only.
  B.SuppressIf().QuestionRef1(kT).Uint8(0).Equal().Checkbox(At(kX10, 19)).End();
  B.SuppressIf().EqIdVal(kP, 1).Checkbox(At(kX11, 25)).End();
  B.Rule(1).EqIdVal(kN, 3).End();
  B.End();
  B.Form(2, 0x21);
  B.String(At(kT, 30), 0, 8);
  B.OrderedList(At(kL, 48), 4).Option(3, 0, hiitool::IfrValue::U8(1)).Option(4, 0, hiitool::IfrValue::U8(2)).End();
  B.Checkbox(At(kP, 50));
  B.Checkbox(At(kY, 20));
  B.Checkbox(At(kZ, 21));
  B.SuppressIf().EqIdVal(kM, 1).Checkbox(At(kW, 22)).End();
  B.Checkbox(At(kAlias, 0));
  B.End();
  B.FormMap(3, {{0x22, kStandardForm}});
  B.Numeric(At(kR, 24), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, Scope::Open).Read().This().End().End();
  B.End();
  B.End();
  return B.Package();
}

// A second formset: its own mode and one question that depends on it.
Bytes OtherForms(uint16_t Mode, uint16_t Guarded) {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetB, 0x10, 0x11);
  B.VarStore(kStoreE, 1, 16, "Setup");
  B.Form(1, 0x20);
  B.Checkbox(At(Mode, 0));
  B.SuppressIf().EqIdVal(Mode, 1).Checkbox(At(Guarded, 1)).End();
  B.End();
  B.End();
  return B.Package();
}

class ConditionDependenciesTest : public FormsTest {
 public:
  void SetUp() override {
    LoadPlainBlob();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    // The store has its bytes in NVRAM: every read of it succeeds from the start.
    Put(u"Setup", kStoreD, Bytes(64, 0));
    HandleD = Register(DependentForms());
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    ASSERT_EQ(PagesOf(HandleD).size(), 3u);
  }
  void TearDown() override { FreeConditionDependents(&Dependents); }

  // The control of a question of a handle's pages; the check entry of kS by
  // its type.
  static CONTROL_INFO *Control(EFI_HII_HANDLE Handle, uint16_t Id) {
    for (uint32_t P : PagesOf(Handle))
      for (uint32_t I = 0; I < Page(P)->ControlCount; I++) {
        CONTROL_INFO *C = PageControl(P, I);
        if (C->QuestionId == Id && ControlOpcode(C) != nullptr) return C;
      }
    return nullptr;
  }
  static CONTROL_INFO *CheckEntry(EFI_HII_HANDLE Handle) {
    for (uint32_t P : PagesOf(Handle))
      for (uint32_t I = 0; I < Page(P)->ControlCount; I++)
        if (PageControl(P, I)->ControlType == CONTROL_TYPE_INCONSISTENT_IF) return PageControl(P, I);
    return nullptr;
  }
  CONTROL_INFO *D(uint16_t Id) { return Control(HandleD, Id); }

  // The question ids (the check entry as kCheckEntry) of what an edit names.
  static constexpr uint16_t kCheckEntry = 0xFFFF;
  std::set<uint16_t> Named() {
    std::set<uint16_t> Ids;
    for (CONTROL_INFO *C : Dependents.Controls)
      Ids.insert(C->ControlType == CONTROL_TYPE_INCONSISTENT_IF ? kCheckEntry : C->QuestionId);
    return Ids;
  }
  std::set<uint16_t> NamedByEdit(uint16_t Id) {
    FreeConditionDependents(&Dependents);
    EXPECT_EQ(CollectQuestionDependents(D(Id), &Dependents), EFI_SUCCESS);
    EXPECT_FALSE(Dependents.All);
    return Named();
  }

  static std::vector<CONTROL_INFO *> Listed() {
    std::vector<CONTROL_INFO *> All;
    for (uint32_t P = 1; P < PageCount(); P++)
      for (uint32_t I = 0; Page(P)->HiiHandle != 0xFFFF && I < Page(P)->ControlCount; I++)
        All.push_back(PageControl(P, I));
    return All;
  }

  EFI_HII_HANDLE HandleD = nullptr;
  CONDITION_DEPENDENTS Dependents = {};
};

// The rule's and the computed reference's questions are named by every edit.
const std::set<uint16_t> kAlways = {kX5, kX6, kR};

TEST_F(ConditionDependenciesTest, AnEditNamesTheControlsWhoseConditionsReadIt) {
  struct Case {
    const char *Name;
    uint16_t Edited;
    std::set<uint16_t> Named;  // besides kAlways
  } Cases[] = {
      {"the mode: suppress-ifs, an id pair, an option, another page", kM, {kX1, kX2, kX4, kO, kW}},
      {"a question that shares the mode's byte", kAlias, {kX1, kX2, kX4, kO, kW}},
      {"a reference inside an expression", kN, {kX3}},
      {"an inner condition and a value list, from another page", kY, {kX2, kX8}},
      {"the second of an id pair", kZ, {kX4}},
      {"a check's own question, through its THIS", kS, {kCheckEntry}},
      {"a condition on its own question", kX7, {kX7}},
      {"a question that nothing reads", kX1, {}},
      {"an ordered list: the bytes from its offset on", kL, {kX11}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::set<uint16_t> Expected = C.Named;
    Expected.insert(kAlways.begin(), kAlways.end());
    EXPECT_EQ(NamedByEdit(C.Edited), Expected);
  }
}

TEST_F(ConditionDependenciesTest, WhatIsNamedDoesNotDependOnTheValues) {
  std::set<uint16_t> Before = NamedByEdit(kY);
  // The mode suppresses X2 now, so its grey-out is not evaluated; it still counts.
  UINT8 One = 1;
  ASSERT_EQ(SetVariableValue(D(kM)->VariableIndex, 0, 1, &One), EFI_SUCCESS);
  ASSERT_EQ(EvaluateControlCondition(D(kX2)), CONDITION_SUPPRESSED);
  EXPECT_EQ(NamedByEdit(kY), Before);
  EXPECT_TRUE(Before.count(kX2));
}

TEST_F(ConditionDependenciesTest, ByteRangesOfAVariable) {
  uint32_t Var = D(kM)->VariableIndex;
  struct Case {
    const char *Name;
    uint32_t Variable;
    uint64_t Offset, Width;
    std::set<uint16_t> Named;  // besides kAlways
  } Cases[] = {
      {"the numeric's second byte", Var, 2, 1, {kX3, kX5}},
      {"just before the numeric", Var, 0, 1, {kX1, kX2, kX4, kO, kW}},
      {"just after it", Var, 3, 1, {}},
      {"a range over both", Var, 0, 3, {kX1, kX2, kX3, kX4, kO, kW}},
      {"the last byte of the variable", Var, 63, 1, {}},
      {"another variable", Var + 1, 0, 64, {}},
      {"nothing", Var, 0, 0, {}},
      {"a string's first bytes", Var, 37, 1, {kX10}},
      {"a string past what a value holds", Var, 38, 8, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    FreeConditionDependents(&Dependents);
    ASSERT_EQ(CollectVariableDependents(C.Variable, C.Offset, C.Width, &Dependents), EFI_SUCCESS);
    std::set<uint16_t> Expected = C.Named;
    Expected.insert(kAlways.begin(), kAlways.end());
    EXPECT_EQ(Named(), Expected);
  }
}

// A variable without cached bytes fails every read; the write that gives it
// its first ones makes them all succeed.
TEST_F(ConditionDependenciesTest, TheFirstWriteOfAVariableNamesAllItsReaders) {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetB, 0x10, 0x11);
  B.VarStore(kStoreE, 1, 16, "Setup");
  B.Form(1, 0x20);
  B.Checkbox(At(0x50, 0));
  B.Checkbox(At(0x51, 1));
  B.SuppressIf().EqIdVal(0x50, 0).Checkbox(At(0x52, 2)).End();
  B.End();
  B.End();
  EFI_HII_HANDLE E = Register(B.Package());
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  CONTROL_INFO *Written = Control(E, 0x51), *Guarded = Control(E, 0x52);
  ASSERT_EQ(EvaluateControlCondition(Guarded), CONDITION_NORMAL);  // 0x50 cannot be read
  UINT8 One = 1;
  ASSERT_EQ(SetVariableValue(Written->VariableIndex, 1, 1, &One), EFI_SUCCESS);
  ASSERT_EQ(EvaluateControlCondition(Guarded), CONDITION_SUPPRESSED);
  ASSERT_EQ(CollectQuestionDependents(Written, &Dependents), EFI_SUCCESS);
  EXPECT_TRUE(IsConditionDependent(&Dependents, Guarded));
  // A later write inside the bytes it has names only the readers of its own.
  ASSERT_EQ(SetVariableValue(Written->VariableIndex, 4, 1, &One), EFI_SUCCESS);
  FreeConditionDependents(&Dependents);
  ASSERT_EQ(CollectQuestionDependents(Written, &Dependents), EFI_SUCCESS);
  EXPECT_FALSE(IsConditionDependent(&Dependents, Guarded));
}

// A converted variable is written whole (a language code for an index, an
// order for one entry): a change anywhere in it names every reader of it.
TEST_F(ConditionDependenciesTest, AChangeOfAConvertedVariableNamesAllItsReaders) {
  for (uint32_t Converted : {VAR_INDEX_LANGUAGE, VAR_INDEX_BOOT_ORDER, VAR_INDEX_LEGACY_DEV_ORDER,
                             VAR_INDEX_DRIVER_ORDER}) {
    SCOPED_TRACE(Converted);
    // The mode's records moved into the variable, the index built again.
    D(kM)->VariableIndex = D(kAlias)->VariableIndex = Converted;
    FreeConditionDependencies();
    FreeConditionDependents(&Dependents);
    ASSERT_EQ(CollectVariableDependents(Converted, 40, 1, &Dependents), EFI_SUCCESS);
    std::set<uint16_t> Expected = {kX1, kX2, kX4, kO, kW};
    Expected.insert(kAlways.begin(), kAlways.end());
    EXPECT_EQ(Named(), Expected);
  }
  // Any other variable only where it is read.
  D(kM)->VariableIndex = D(kAlias)->VariableIndex = VAR_INDEX_BOOT_TIMEOUT;
  FreeConditionDependencies();
  FreeConditionDependents(&Dependents);
  ASSERT_EQ(CollectVariableDependents(VAR_INDEX_BOOT_TIMEOUT, 40, 1, &Dependents), EFI_SUCCESS);
  EXPECT_EQ(Named(), kAlways);
}

// The soundness the screens rely on: after any edit, a control whose shown
// state or options changed is among those the edit named.
TEST_F(ConditionDependenciesTest, NoControlOutsideTheNamedOnesChangesAfterAnEdit) {
  std::vector<CONTROL_INFO *> All = Listed();
  const uint16_t Edited[] = {kM, kN, kY, kZ, kS, kX7, kAlias, kX1, kO};
  const UINT8 Values[] = {1, 2, 3, 0, 6, 1, 3};
  int Changed = 0;
  for (UINT8 Value : Values)
    for (uint16_t Id : Edited) {
      SCOPED_TRACE(testing::Message() << "question 0x" << std::hex << Id << " := " << (int)Value);
      std::vector<std::vector<UINT8>> Before;
      for (CONTROL_INFO *C : All) Before.push_back(ShownState(C));
      CONTROL_INFO *E = D(Id);
      ASSERT_EQ(SetVariableValue(E->VariableIndex, IfrGetVarOffset(ControlOpcode(E)), 1, &Value), EFI_SUCCESS);
      FreeConditionDependents(&Dependents);
      ASSERT_EQ(CollectQuestionDependents(E, &Dependents), EFI_SUCCESS);
      for (size_t I = 0; I < All.size(); I++) {
        if (ShownState(All[I]) == Before[I]) continue;
        Changed++;
        EXPECT_TRUE(IsConditionDependent(&Dependents, All[I])) << "question 0x" << std::hex << All[I]->QuestionId;
      }
    }
  EXPECT_GT(Changed, 20);  // the edits did change what is shown
}

TEST_F(ConditionDependenciesTest, TheIndexFollowsFormsetsAddedReplacedAndRemoved) {
  EXPECT_EQ(NamedByEdit(kN), (std::set<uint16_t>{kX3, kX5, kX6, kR}));
  // Added while setup runs: its mode names its guarded question.
  EFI_HII_HANDLE E = Register(OtherForms(0x50, 0x51));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_EQ(CollectQuestionDependents(Control(E, 0x50), &Dependents), EFI_SUCCESS);
  EXPECT_TRUE(IsConditionDependent(&Dependents, Control(E, 0x51)));
  EXPECT_FALSE(IsConditionDependent(&Dependents, D(kX1)));

  // Replaced: the guard moves to another question.
  Update(E, OtherForms(0x60, 0x61));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_EQ(Control(E, 0x50), nullptr);
  FreeConditionDependents(&Dependents);
  ASSERT_EQ(CollectQuestionDependents(Control(E, 0x60), &Dependents), EFI_SUCCESS);
  EXPECT_TRUE(IsConditionDependent(&Dependents, Control(E, 0x61)));

  // Removed: its pages wait under the pending handle and name nothing.
  CONTROL_INFO *Guarded = Control(E, 0x61);
  uint32_t Var = Control(E, 0x60)->VariableIndex;
  Unregister(E);
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  FreeConditionDependents(&Dependents);
  ASSERT_EQ(CollectVariableDependents(Var, 0, 1, &Dependents), EFI_SUCCESS);
  EXPECT_FALSE(IsConditionDependent(&Dependents, Guarded));
  EXPECT_EQ(Named(), kAlways);
}

TEST_F(ConditionDependenciesTest, ASecondFullParseNamesTheNewControls) {
  EXPECT_EQ(NamedByEdit(kN), (std::set<uint16_t>{kX3, kX5, kX6, kR}));
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  FreeConditionDependents(&Dependents);
  ASSERT_EQ(CollectQuestionDependents(D(kN), &Dependents), EFI_SUCCESS);
  EXPECT_TRUE(IsConditionDependent(&Dependents, D(kX3)));
  for (CONTROL_INFO *C : Dependents.Controls) EXPECT_NE(std::find(Listed().begin(), Listed().end(), C), Listed().end());
}

// What the index cannot follow asks for every control.
TEST_F(ConditionDependenciesTest, EverythingWhenTheChangeCannotBeFollowed) {
  struct Case {
    const char *Name;
    EFI_STATUS (*Collect)(ConditionDependenciesTest *, CONDITION_DEPENDENTS *);
    EFI_STATUS Status;
  } Cases[] = {
      {"no control",
       [](ConditionDependenciesTest *, CONDITION_DEPENDENTS *Out) { return CollectQuestionDependents(nullptr, Out); },
       EFI_SUCCESS},
      {"a control without a question",
       [](ConditionDependenciesTest *T, CONDITION_DEPENDENTS *Out) {
         return CollectQuestionDependents(CheckEntry(T->HandleD), Out);
       },
       EFI_SUCCESS},
      {"no pool for the index",
       [](ConditionDependenciesTest *T, CONDITION_DEPENDENTS *Out) {
         FreeConditionDependencies();
         host::PoolFailAllocationsAbove(sizeof(CONDITION_READ));
         EFI_STATUS Status = CollectQuestionDependents(T->D(kM), Out);
         host::PoolClearFailures();
         return Status;
       },
       EFI_OUT_OF_RESOURCES},
      {"no tables",
       [](ConditionDependenciesTest *T, CONDITION_DEPENDENTS *Out) {
         CONTROL_INFO Copy = *T->D(kM);
         SetCurrentSetupTables(nullptr, nullptr, nullptr, nullptr, nullptr);
         return CollectQuestionDependents(&Copy, Out);
       },
       EFI_NOT_READY},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    FreeConditionDependents(&Dependents);
    EXPECT_EQ(C.Collect(this, &Dependents), C.Status);
    EXPECT_TRUE(Dependents.All);
    CONTROL_INFO Any{};
    EXPECT_TRUE(IsConditionDependent(&Dependents, &Any));
  }
  EXPECT_EQ(CollectQuestionDependents(nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(IsConditionDependent(nullptr, nullptr));
}

// Edits of several questions add up; each control is named once.
TEST_F(ConditionDependenciesTest, EditsAddUpAndEachControlIsNamedOnce) {
  ASSERT_EQ(CollectQuestionDependents(D(kM), &Dependents), EFI_SUCCESS);
  ASSERT_EQ(CollectQuestionDependents(D(kY), &Dependents), EFI_SUCCESS);
  ASSERT_EQ(CollectQuestionDependents(D(kAlias), &Dependents), EFI_SUCCESS);
  std::set<uint16_t> Expected = {kX1, kX2, kX4, kO, kW, kX8};
  Expected.insert(kAlways.begin(), kAlways.end());
  EXPECT_EQ(Named(), Expected);
  EXPECT_EQ(Dependents.Controls.Count(), Expected.size());
  EXPECT_FALSE(IsConditionDependent(&Dependents, D(kX3)));
  EXPECT_TRUE(IsConditionDependent(&Dependents, D(kX8)));
}

}  // namespace
}  // namespace formstest
