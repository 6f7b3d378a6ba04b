// What an expression may read, found without evaluating it: the stored
// values of its question references, resolved from the control's page as
// the evaluation resolves them; the references that cannot be named; and
// the same steps over the IFR as the evaluation takes, malformed IFR too.
#include <set>
#include <tuple>

#include "ExprFixture.h"
#include "engine/expr/Conditions.h"

namespace exprtest {
namespace {

using Read = std::tuple<uint32_t, uint64_t, uint64_t>;  // variable, offset, width

struct Recorder {
  EXPR_READS Reads = {Note, FALSE};
  std::set<Read> Seen;
  static VOID EFIAPI Note(EXPR_READS *R, UINT32 Variable, UINT64 Offset, UINT64 Width) {
    ((Recorder *)R)->Seen.insert({Variable, Offset, Width});
  }
};

class ExpressionReads : public ExprTest {
 protected:
  // Scans Scope as the condition of a copy of Owner, and evaluates it too.
  EFI_STATUS Scan(const CONTROL_INFO &Owner, const Bytes &ScopeBytes, Recorder *R, UINTN *Position,
                  UINTN *Evaluated = nullptr, EFI_STATUS *EvaluatedStatus = nullptr) {
    CONTROL_INFO Copy = Owner;
    Copy.Condition = (UINT64)(UINTN)Expr(ScopeBytes);
    EXPR_VALUE Value{};
    EFI_STATUS Status = ScanExpression(&Copy, &R->Reads, &Value, Position);
    EXPECT_EQ(Value.Type, EFI_IFR_TYPE_OTHER);
    UINTN Ignored = 0;
    EFI_STATUS Run = EvaluateExpression(&Copy, &Value, Evaluated != nullptr ? Evaluated : &Ignored);
    if (EvaluatedStatus != nullptr) *EvaluatedStatus = Run;
    return Status;
  }
};

TEST_F(ExpressionReads, QuestionReferencesNameTheValuesTheEvaluationReads) {
  Bytes Check = {EFI_IFR_INCONSISTENT_IF_OP, 0x84, 9, 0};
  struct Case {
    const char *Name;
    int Owner;  // 0: question 0x10's control, 1: the check entry
    Bytes Scope;
    std::set<Read> Reads;
    bool Unknown;
  } Cases[] = {
      {"a numeric's two bytes", 0, Suppress(EqIdVal(0x11, 5)), {{0, 2, 2}}, false},
      {"a 64-bit question inside an expression", 0, Suppress(Cat({Ref1(0x12), U8(1), Op(EFI_IFR_EQUAL_OP)})),
       {{0, 8, 8}}, false},
      {"an id pair, one of them on another page", 0, Suppress(EqIdId(0x11, 0x20)), {{0, 2, 2}, {0, 24, 1}}, false},
      {"a value list", 0, Suppress(EqIdValList(0x10, {1, 2})), {{0, 0, 1}}, false},
      {"THIS", 0, Suppress(Cat({Op(EFI_IFR_THIS_OP), U8(3), Op(EFI_IFR_EQUAL_OP)})), {{0, 0, 1}}, false},
      {"a question that does not exist", 0, Suppress(EqIdVal(0x77, 1)), {}, false},
      {"a question id computed on the stack", 0, Suppress(Cat({U16(0x11), Op(EFI_IFR_QUESTION_REF2_OP)})), {}, true},
      {"a rule", 0, Suppress(Op8(EFI_IFR_RULE_REF_OP, 5)), {}, true},
      {"a reference into another formset", 0, Suppress(Cat({U16(0x10), Ref3Guid(kFormsetB)})), {}, true},
      {"a check's THIS is its string question, whole", 1,
       Cat({Check, Op(EFI_IFR_THIS_OP), Op(EFI_IFR_LENGTH_OP), U8(2), Op(EFI_IFR_GREATER_THAN_OP), End()}),
       {{0, 16, 8}}, false},
      {"a check's other references are the questions", 1, Cat({Check, EqIdVal(0x11, 1), End()}), {{0, 2, 2}}, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Recorder R;
    UINTN Position = 0, Evaluated = 0;
    EFI_STATUS Run = EFI_SUCCESS;
    ASSERT_EQ(Scan(*Control(1, C.Owner == 0 ? 0 : 4), C.Scope, &R, &Position, &Evaluated, &Run), EFI_SUCCESS);
    EXPECT_EQ(R.Seen, C.Reads);
    EXPECT_EQ(R.Reads.Unknown, C.Unknown ? TRUE : FALSE);
    // The walk of conditions goes on where the evaluation would.
    if (!EFI_ERROR(Run)) {
      EXPECT_EQ(Position, Evaluated);
    }
  }
}

TEST_F(ExpressionReads, MalformedAndTruncatedExpressionsEndTheScan) {
  struct Case {
    const char *Name;
    Bytes Scope;
    EFI_STATUS Status;
    std::set<Read> Reads;
  } Cases[] = {
      {"an opcode of length 1", Suppress(Cat({EqIdVal(0x11, 1), {EFI_IFR_NOT_OP, 1}, EqIdVal(0x20, 1)})),
       EFI_VOLUME_CORRUPTED, {{0, 2, 2}}},
      {"an opcode of length 0", Suppress(Cat({EqIdVal(0x11, 1), {EFI_IFR_NOT_OP, 0x80}, EqIdVal(0x20, 1)})),
       EFI_VOLUME_CORRUPTED, {{0, 2, 2}}},
      {"no END before the package ends", Cat({{EFI_IFR_SUPPRESS_IF_OP, 0x82}, EqIdVal(0x11, 1)}), EFI_VOLUME_CORRUPTED,
       {{0, 2, 2}}},
      {"a reference cut by the package end", Cat({{EFI_IFR_SUPPRESS_IF_OP, 0x82}, Bytes{EFI_IFR_EQ_ID_VAL_OP, 6, 0x11}}),
       EFI_VOLUME_CORRUPTED, {}},
      {"a short scope opcode", {EFI_IFR_SUPPRESS_IF_OP, 0x81}, EFI_VOLUME_CORRUPTED, {}},
      {"no condition at all", Cat({{EFI_IFR_RULE_OP, 0x83, 1}, EqIdVal(0x11, 1), End()}), EFI_SUCCESS, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Recorder R;
    UINTN Position = 0;
    EXPECT_EQ(Scan(*Control(1, 0), C.Scope, &R, &Position), C.Status);
    EXPECT_EQ(R.Seen, C.Reads);
  }
}

// The walk over a control's chain of conditions scans what an evaluation
// could reach with any values: conditions that a true outer one would cut
// short, and the conditions of its options.
TEST_F(ExpressionReads, AControlsConditionsAndItsOptionsAreScannedWhole) {
  // SUPPRESS_IF TRUE { GRAY_OUT_IF 0x11 { ONE_OF { SUPPRESS_IF 0x20 { OPTION } } } }
  Bytes Option = {EFI_IFR_ONE_OF_OPTION_OP, 7, 1, 0, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1};
  Bytes List = Question(EFI_IFR_ONE_OF_OP, 0x30, 30, {0, 0, 0, 0});
  List[1] |= 0x80;
  const uint8_t *Start = Expr(Cat({{EFI_IFR_SUPPRESS_IF_OP, 0x82}, True(), {EFI_IFR_GRAY_OUT_IF_OP, 0x82},
                                   EqIdVal(0x11, 1), List, {EFI_IFR_SUPPRESS_IF_OP, 0x82}, EqIdVal(0x20, 1), Option,
                                   End(), End(), End(), End()}));
  CONTROL_INFO C = *Control(1, 0);
  C.Condition = (UINT64)(UINTN)Start;
  C.Opcode = (UINT64)(UINTN)(Start + 2 + 2 + 2 + 6);
  ASSERT_EQ(*(const uint8_t *)(UINTN)C.Opcode, EFI_IFR_ONE_OF_OP);
  ASSERT_EQ(EvaluateControlCondition(&C), CONDITION_SUPPRESSED);
  Recorder R;
  ASSERT_EQ(ScanControlConditions(&C, &R.Reads), EFI_SUCCESS);
  EXPECT_EQ(R.Seen, (std::set<Read>{{0, 2, 2}, {0, 24, 1}}));
  EXPECT_FALSE(R.Reads.Unknown);

  // A question whose value comes through a READ expression reads anything.
  C.Flags |= CONTROL_FLAG_READ_EXPRESSION;
  Recorder Mapped;
  ASSERT_EQ(ScanControlConditions(&C, &Mapped.Reads), EFI_SUCCESS);
  EXPECT_TRUE(Mapped.Reads.Unknown);
  EXPECT_EQ(ScanControlConditions(nullptr, &Mapped.Reads), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ScanControlConditions(&C, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace exprtest
