// The form-map evaluator of READ, WRITE and default VALUE expressions.
#include "ExprFixture.h"

namespace exprtest {
namespace {

// Checks the evaluator that runs a READ, WRITE or VALUE scope for a given control, first with a
// table of READ bodies and then with single tests for writing, scope end and null arguments. Small
// builders assemble the opcodes, with 16-bit fields low byte first; Expr turns the bytes into a
// pointer for EvaluateValueExpression. Unlike the SUPPRESS_IF evaluator it passes over TRUE and
// string operators and takes a number as a condition. The value stack must be empty after every
// table row.
Bytes Storage(uint8_t Code, uint16_t VarStore, uint16_t Offset, uint8_t Type) {
  return {Code, 7, (uint8_t)VarStore, (uint8_t)(VarStore >> 8), (uint8_t)Offset, (uint8_t)(Offset >> 8), Type};
}
// 0x82 is length 2 plus the scope bit 0x80, which is why an End is needed. Pairs alternate match
// and result: input 2 with 1, 10, 2, 20 gives 20.
Bytes Map(const Bytes &Pairs) { return Cat({{EFI_IFR_MAP_OP, 0x82}, Pairs, End()}); }

struct ValueVector {
  const char *Name;
  Bytes Expr;  // inside a READ scope
  EFI_STATUS Status;
  // Compared on failures too: failing rows expect 9, undefined, although R starts with type 0, so
  // the evaluator has to set it itself.
  uint8_t Type;
  uint64_t Value;
};

// "comparison keeps the type" pushes 5, then a 16-bit 3; 5 > 3 writes value 1 and leaves type 1
// from the second constant. The two GET rows read the same offset: 64 bits give
// 0x0102030405060708, 16 bits its low half 0x0708.
const std::vector<ValueVector> &ValueVectors() {
  static const std::vector<ValueVector> V = {
      {"constant", U16(7), EFI_SUCCESS, 1, 7},
      {"add", Cat({U8(2), U8(3), Op(EFI_IFR_ADD_OP)}), EFI_SUCCESS, 3, 5},
      {"multiply by 64 bits", Cat({U8(2), U64(0x100000000ull), Op(EFI_IFR_MULTIPLY_OP)}), EFI_SUCCESS, 3,
       0x200000000ull},
      {"modulo gives 0", Cat({U8(7), U8(2), Op(EFI_IFR_MODULO_OP)}), EFI_SUCCESS, 3, 0},
      {"divide by zero", Cat({U8(7), U8(0), Op(EFI_IFR_DIVIDE_OP)}), EFI_INVALID_PARAMETER, 9, 0},
      {"conditional true", Cat({U8(1), U8(10), U8(20), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_SUCCESS, 0, 10},
      {"conditional false", Cat({U8(0), U8(10), U8(20), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_SUCCESS, 0, 20},
      // Comparisons write only the value bytes: the type is the last constant's.
      {"comparison keeps the type", Cat({U8(5), U16(3), Op(EFI_IFR_GREATER_THAN_OP)}), EFI_SUCCESS, 1, 1},
      {"string operators are passed over", Cat({U8(9), Str(kAbc), Op(EFI_IFR_LENGTH_OP)}), EFI_SUCCESS, 0, 9},
      {"map match", Cat({U8(2), Map(Cat({U8(1), U8(10), U8(2), U8(20)}))}), EFI_SUCCESS, 0, 20},
      {"map without match", Cat({U8(3), Map(Cat({U8(1), U8(10), U8(2), U8(20)}))}), EFI_SUCCESS, 0, 2},
      {"get", Storage(EFI_IFR_GET_OP, 2, 4, EFI_IFR_TYPE_NUM_SIZE_64), EFI_SUCCESS, 4, 0x0102030405060708ull},
      {"get 16 bits", Storage(EFI_IFR_GET_OP, 2, 4, EFI_IFR_TYPE_NUM_SIZE_16), EFI_SUCCESS, 4, 0x0708},
      {"get unknown varstore", Storage(EFI_IFR_GET_OP, 7, 0, 0), EFI_NOT_FOUND, 9, 0},
      {"this", Op(EFI_IFR_THIS_OP), EFI_SUCCESS, 3, 3},
      {"undefined", Cat({U8(1), Op(EFI_IFR_UNDEFINED_OP)}), EFI_SUCCESS, 9, 0},
      {"true is passed over", True(), EFI_SUCCESS, 9, 0},
      {"empty", {}, EFI_SUCCESS, 9, 0},
      {"operator without operands", Op(EFI_IFR_ADD_OP), EFI_ACCESS_DENIED, 9, 0},
      {"malformed", {EFI_IFR_UINT8_OP, 1}, EFI_VOLUME_CORRUPTED, 9, 0},
  };
  return V;
}

class ValueExpressions : public ExprTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ValueExpressions, GiveTheirResult) {
  const ValueVector &V = ValueVectors()[GetParam()];
  SCOPED_TRACE(V.Name);
  // The READ opcode encloses the row, and its closing END is where evaluation stops.
  const uint8_t *Read = Expr(Scope(EFI_IFR_READ_OP, V.Expr));
  EXPR_VALUE R{};
  // The control supplies the context; row "this" reads its current value, 3.
  EXPECT_EQ(EvaluateValueExpression(Read, Control(1, 0), &R), V.Status);
  EXPECT_EQ(R.Type, V.Type);
  if (V.Status == EFI_SUCCESS) {
    EXPECT_EQ(Number(R), V.Value);
  }
  // Operands pushed before an error, such as the 7 and 0 of "divide by zero", must be gone too.
  EXPECT_EQ(ValueDepth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueExpressions, ::testing::Range<size_t>(0, ValueVectors().size()),
                         [](const ::testing::TestParamInfo<size_t> &Info) {
                           std::string Name = ValueVectors()[Info.param].Name;
                           for (char &C : Name)
                             if (!isalnum((unsigned char)C)) C = '_';
                           return Name;
                         });

using ValueExpression = ExprTest;

// Type 1 is a 16-bit store, so 0xABCD lands as CD, AB, and the untouched third byte shows that no
// more was written.
TEST_F(ValueExpression, SetWritesTheVariableAndPushesTheValue) {
  const uint8_t *Write = Expr(Scope(EFI_IFR_WRITE_OP, Cat({U16(0xABCD), Storage(EFI_IFR_SET_OP, 2, 0, 1)})));
  EXPR_VALUE R{};
  ASSERT_EQ(EvaluateValueExpression(Write, Control(1, 0), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 0xABCDu);
  EXPECT_EQ(Var(4)[0], 0xCD);
  EXPECT_EQ(Var(4)[1], 0xAB);
  EXPECT_EQ(Var(4)[2], 0x00);
}

TEST_F(ValueExpression, StopsAtTheEndOfItsScope) {
  // The VALUE's scope ends before the UINT8 that follows it.
  const uint8_t *Value = Expr(Cat({Scope(EFI_IFR_VALUE_OP, U8(4)), U8(99)}));
  EXPR_VALUE R{};
  ASSERT_EQ(EvaluateValueExpression(Value, Control(1, 0), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 4u);
  // Both null cases reuse a result structure that is already filled; just the status is checked.
  EXPECT_EQ(EvaluateValueExpression(nullptr, Control(1, 0), &R), EFI_INVALID_PARAMETER);
  EXPECT_EQ(EvaluateValueExpression(Value, nullptr, &R), EFI_INVALID_PARAMETER);
}

TEST_F(ValueExpression, ConditionalSelectsAlikeInBothEvaluators) {
  // A true condition first, then 1, then 2: both evaluators give 1. The
  // value evaluator passes TRUE over, so its condition is a non-zero number.
  Bytes Tail = Cat({U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)});
  // The condition is left out because the evaluators need different ones: a U8 condition is
  // EFI_INVALID_PARAMETER in the SUPPRESS_IF evaluator.
  EXPR_VALUE A{}, B{};
  ASSERT_EQ(Eval(Suppress(Cat({True(), Tail})), &A), EFI_SUCCESS);
  ASSERT_EQ(EvaluateValueExpression(Expr(Scope(EFI_IFR_VALUE_OP, Cat({U8(1), Tail}))), Control(1, 0), &B),
            EFI_SUCCESS);
  EXPECT_EQ(Number(A), 1u);
  EXPECT_EQ(Number(B), 1u);
}

}  // namespace
}  // namespace exprtest
