// The evaluation loop: which scopes it evaluates, where it stops, malformed
// and truncated IFR, checks and their owning questions, and the question
// value accessors.
#include "ExprFixture.h"
#include "efi/protocols/UnicodeCollation.h"

namespace exprtest {
namespace {

using ExpressionLoop = ExprTest;

TEST_F(ExpressionLoop, StopsAtTheFirstStatementAndReportsItsOffset) {
  // SUPPRESS_IF TRUE ONE_OF ... END: the position is the ONE_OF's offset.
  EXPR_VALUE R{};
  UINTN Position = 99;
  Bytes OneOf = Question(EFI_IFR_ONE_OF_OP, 0x40, 0, {0, 0, 0, 0});
  ASSERT_EQ(Eval(Cat({{EFI_IFR_SUPPRESS_IF_OP, 0x82}, True(), OneOf, End()}), &R, &Position), EFI_SUCCESS);
  EXPECT_EQ(R.Type, EFI_IFR_TYPE_BOOLEAN);
  EXPECT_EQ(Position, 4u);
}

TEST_F(ExpressionLoop, PositionPassesTheClosingEnd) {
  EXPR_VALUE R{};
  UINTN Position = 0;
  ASSERT_EQ(Eval(Suppress(Cat({U8(1), U8(2), Op(EFI_IFR_ADD_OP)})), &R, &Position), EFI_SUCCESS);
  EXPECT_EQ(Position, 2u + 3 + 3 + 2 + 2);
}

TEST_F(ExpressionLoop, EvaluatesEveryConditionAndValueScope) {
  for (uint8_t Code : {EFI_IFR_SUPPRESS_IF_OP, EFI_IFR_GRAY_OUT_IF_OP, EFI_IFR_DISABLE_IF_OP, EFI_IFR_VALUE_OP}) {
    EXPR_VALUE R{};
    ASSERT_EQ(Eval(Scope(Code, U8(5)), &R), EFI_SUCCESS) << (int)Code;
    EXPECT_EQ(Number(R), 5u);
  }
  for (uint8_t Code : {EFI_IFR_INCONSISTENT_IF_OP, EFI_IFR_NO_SUBMIT_IF_OP}) {
    EXPR_VALUE R{};
    ASSERT_EQ(Eval(Cat({{Code, 0x84, 1, 0}, U8(6), End()}), &R), EFI_SUCCESS) << (int)Code;
    EXPECT_EQ(Number(R), 6u);
    EXPECT_EQ(gCurrentCheckCondition, nullptr);
  }
}

TEST_F(ExpressionLoop, OtherOpcodesGiveOtherAtPositionZero) {
  EXPR_VALUE R{};
  UINTN Position = 5;
  ASSERT_EQ(Eval(Cat({{EFI_IFR_RULE_OP, 0x83, 1}, U8(1), End()}), &R, &Position), EFI_SUCCESS);
  EXPECT_EQ(R.Type, EFI_IFR_TYPE_OTHER);
  EXPECT_EQ(Position, 0u);

  CONTROL_INFO NoCondition = *Control(1, 0);
  ASSERT_EQ(EvaluateExpression(&NoCondition, &R, &Position), EFI_SUCCESS);
  EXPECT_EQ(R.Type, EFI_IFR_TYPE_OTHER);
  EXPECT_EQ(EvaluateExpression(nullptr, &R, &Position), EFI_INVALID_PARAMETER);
}

TEST_F(ExpressionLoop, MalformedOpcodeEndsTheEvaluation) {
  EXPR_VALUE R{};
  EXPECT_EQ(Eval(Suppress(Cat({True(), {EFI_IFR_NOT_OP, 1}})), &R), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Eval(Suppress(Cat({True(), {EFI_IFR_NOT_OP, 0x80}})), &R), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Eval({EFI_IFR_SUPPRESS_IF_OP, 0x81}, &R), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(ValueDepth(), 0u);
  EXPECT_EQ(ScopeDepth(), 0u);
}

TEST_F(ExpressionLoop, NothingIsReadPastThePackage) {
  // The package ends inside a UINT64 constant and, in the second case, after
  // the expression without its END.
  EXPR_VALUE R{};
  Bytes Cut = {EFI_IFR_SUPPRESS_IF_OP, 0x82, EFI_IFR_UINT64_OP, 10, 1, 2, 3};
  EXPECT_EQ(Eval(Cut, &R), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Eval({EFI_IFR_SUPPRESS_IF_OP, 0x82, EFI_IFR_TRUE_OP, 2}, &R), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(ConditionHeaderLength(Expr(Cut)), 0u);
}

TEST_F(ExpressionLoop, ScopesOpenedBeforeStayOpen) {
  // The form parser may hold scopes of its own while a condition is evaluated.
  ASSERT_EQ(PushScope(EFI_IFR_FORM_OP), EFI_SUCCESS);
  EXPR_VALUE R{};
  ASSERT_EQ(Eval(Suppress(U8(8)), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 8u);
  EXPECT_EQ(Eval(Suppress(Cat({U8(1), U8(0), Op(EFI_IFR_DIVIDE_OP)})), &R), EFI_INVALID_PARAMETER);
  UINT8 Opcode = 0;
  EXPECT_EQ(ScopeDepth(), 1u);
  ASSERT_EQ(PopScope(&Opcode), EFI_SUCCESS);
  EXPECT_EQ(Opcode, EFI_IFR_FORM_OP);
}

TEST_F(ExpressionLoop, DeepExpressionsGrowTheStack) {
  // 250 constants on the stack at once, then added up.
  Bytes E;
  for (int I = 1; I <= 250; I++) E = Cat({E, U8((uint8_t)I)});
  for (int I = 1; I < 250; I++) E = Cat({E, Op(EFI_IFR_ADD_OP)});
  EXPR_VALUE R{};
  ASSERT_EQ(Eval(Suppress(E), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 250u * 251 / 2);
}

TEST_F(ExpressionLoop, ConditionHeaderLengthCoversTheFirstOpcodeAndItsScope) {
  EXPECT_EQ(ConditionHeaderLength(Expr(Suppress(EqIdVal(0x10, 3)))), 2u + 6);
  EXPECT_EQ(ConditionHeaderLength(Expr(Cat({{EFI_IFR_GRAY_OUT_IF_OP, 0x82}, Scope(EFI_IFR_VALUE_OP, U8(1)), End()}))),
            2u + 7);
  EXPECT_EQ(ConditionHeaderLength(Expr(Cat({{EFI_IFR_INCONSISTENT_IF_OP, 0x84, 1, 0}, True(), End()}))), 4u + 2);
  EXPECT_EQ(ConditionHeaderLength(Expr(Scope(EFI_IFR_VALUE_OP, U8(1)))), 0u);
  EXPECT_EQ(ConditionHeaderLength(Expr({EFI_IFR_SUPPRESS_IF_OP, 0x82, EFI_IFR_TRUE_OP, 0})), 0u);
  EXPECT_EQ(ConditionHeaderLength(nullptr), 0u);
}

// The check entry of page 1 tests the length of the string question it
// belongs to through THIS.
class CheckEntries : public ExprTest {
 protected:
  EFI_STATUS EvalCheck(EXPR_VALUE *R) {
    EXPECT_EQ(RegisterExpressionPackage(Package.data(), Package.size()), EFI_SUCCESS);
    UINTN Position = 0;
    return EvaluateExpression(Control(1, 4), R, &Position);
  }
  void SetText(const char16_t *T) {
    memset(Var(0) + 16, 0, 8);
    memcpy(Var(0) + 16, T, std::char_traits<char16_t>::length(T) * 2);
  }
};

TEST_F(CheckEntries, ThisIsTheOwningStringQuestion) {
  EXPR_VALUE R{};
  ASSERT_EQ(EvalCheck(&R), EFI_SUCCESS);
  EXPECT_EQ(R.Type, EFI_IFR_TYPE_BOOLEAN);
  EXPECT_EQ(Number(R), 0u);  // "hi" is not longer than 2
  SetText(u"four");
  ASSERT_EQ(EvalCheck(&R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 1u);
  EXPECT_EQ(gCurrentCheckCondition, nullptr);
}

TEST_F(CheckEntries, EmptyStringIsNotStarted) {
  SetText(u"");
  EXPR_VALUE R{};
  EXPECT_EQ(EvalCheck(&R), EFI_NOT_STARTED);
}

TEST_F(CheckEntries, OtherQuestionsReadTheirOwnValues) {
  // An inconsistent-if that tests another question of the page.
  CONTROL_INFO Copy = *Control(1, 4);
  const uint8_t *Scope = Expr(Cat({{EFI_IFR_INCONSISTENT_IF_OP, 0x84, 9, 0}, EqIdVal(0x11, 0x1234), End()}));
  Copy.Condition = (UINT64)(UINTN)Scope;
  EXPR_VALUE R{};
  UINTN Position = 0;
  ASSERT_EQ(EvaluateExpression(&Copy, &R, &Position), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 1u);
}

using QuestionValues = ExprTest;

TEST_F(QuestionValues, GetReadsTheQuestionWidthZeroExtended) {
  EXPR_VALUE V{};
  ASSERT_EQ(GetQuestionExprValue(0x11, 1, &V), EFI_SUCCESS);
  EXPECT_EQ(V.Type, EFI_IFR_TYPE_NUM_SIZE_64);
  EXPECT_EQ(Number(V), 0x1234u);
  ASSERT_EQ(GetQuestionExprValue(0x10, 3, &V), EFI_SUCCESS);
  EXPECT_EQ(Number(V), 77u);
  ASSERT_EQ(GetQuestionExprValue(0x20, 1, &V), EFI_SUCCESS);  // another page of the handle
  EXPECT_EQ(Number(V), 9u);
  EXPECT_EQ(GetQuestionExprValue(0x99, 1, &V), EFI_NOT_FOUND);
  EXPECT_EQ(GetQuestionExprValue(0x10, 0, &V), EFI_NOT_FOUND);   // page without a handle
  EXPECT_EQ(GetQuestionExprValue(0x10, 40, &V), EFI_NOT_FOUND);  // no such page
  EXPECT_EQ(GetQuestionExprValue(0x10, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(QuestionValues, SetWritesOnlyTheQuestionWidth) {
  EXPR_VALUE V{};
  V.Type = EFI_IFR_TYPE_NUM_SIZE_64;
  uint64_t N = 0x1122334455667788ull;
  memcpy(V.Value, &N, 8);
  ASSERT_EQ(SetQuestionExprValue(0x11, 1, &V), EFI_SUCCESS);
  EXPECT_EQ(Var(0)[2], 0x88);
  EXPECT_EQ(Var(0)[3], 0x77);
  EXPECT_EQ(Var(0)[4], 0x00);
  EXPECT_EQ(Var(0)[0], 3);
  EXPECT_EQ(SetQuestionExprValue(0x99, 1, &V), EFI_NOT_FOUND);
  EXPECT_EQ(SetQuestionExprValue(0x11, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(QuestionValues, EqIdValListComparesOnlyTheListInsideTheOpcode) {
  // The list claims 50 entries but carries none: the zero value must not
  // match the bytes after the opcode.
  Var(0)[0] = 0;
  EXPR_VALUE R{};
  ASSERT_EQ(Eval(Suppress(EqIdValList(0x10, {}, 50)), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 0u);
  ASSERT_EQ(Eval(Suppress(EqIdValList(0x10, {5, 0})), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 1u);
}

TEST_F(QuestionValues, FindPageByFormsetGuid) {
  UINT32 Page = 0;
  ASSERT_EQ(FindPageByFormsetGuid(&kFormsetA, &Page), EFI_SUCCESS);
  EXPECT_EQ(Page, 1u);
  ASSERT_EQ(FindPageByFormsetGuid(&kFormsetB, &Page), EFI_SUCCESS);
  EXPECT_EQ(Page, 3u);
  ASSERT_EQ(FindPageByFormsetGuid(&kFormsetMain, &Page), EFI_SUCCESS);
  EXPECT_EQ(Page, 0u);
  EFI_GUID Unknown = {1, 2, 3, {4}};
  EXPECT_EQ(FindPageByFormsetGuid(&Unknown, &Page), EFI_INVALID_PARAMETER);
  SetCurrentSetupTables(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FindPageByFormsetGuid(&kFormsetA, &Page), EFI_INVALID_PARAMETER);
}

TEST_F(QuestionValues, CompareExprValues) {
  auto Num = [](uint8_t Type, uint64_t N) {
    EXPR_VALUE V{};
    V.Type = Type;
    memcpy(V.Value, &N, 8);
    return V;
  };
  EXPR_VALUE A = Num(0, 5), B = Num(3, 7), S1 = Num(7, kAb), S2 = Num(7, kCd), Zero = Num(7, 0), Other = Num(8, 0);
  EXPECT_EQ(CompareExprValues(&A, &B, Handle), -1);
  EXPECT_EQ(CompareExprValues(&B, &A, Handle), 1);
  EXPECT_EQ(CompareExprValues(&A, &A, Handle), 0);
  EXPECT_EQ(CompareExprValues(&S1, &S2, Handle), (INTN)'a' - (INTN)'c');
  EXPECT_EQ(CompareExprValues(&S1, &S1, Handle), 0);
  EXPECT_EQ(CompareExprValues(&S1, &Zero, Handle), (INTN)EFI_INVALID_PARAMETER);
  EXPECT_EQ(CompareExprValues(&A, &S1, Handle), (INTN)EFI_INVALID_PARAMETER);
  EXPECT_EQ(CompareExprValues(&A, &Other, Handle), (INTN)EFI_INVALID_PARAMETER);
  EXPECT_EQ(CompareExprValues(nullptr, &A, Handle), (INTN)EFI_INVALID_PARAMETER);
}

TEST_F(QuestionValues, NoCollationProtocolFailsCaseOperators) {
  EFI_GUID Guid = EFI_UNICODE_COLLATION_PROTOCOL2_GUID;
  EFI_HANDLE Handles[4];
  UINTN Size = sizeof Handles;
  ASSERT_EQ(Bs->LocateHandle(ByProtocol, &Guid, nullptr, &Size, Handles), EFI_SUCCESS);
  VOID *Interface = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Handles[0], &Guid, &Interface), EFI_SUCCESS);
  ASSERT_EQ(Bs->UninstallProtocolInterface(Handles[0], &Guid, Interface), EFI_SUCCESS);
  EXPR_VALUE R{};
  EXPECT_EQ(Eval(Suppress(Cat({Str(kAbc), Op(EFI_IFR_TO_UPPER_OP)})), &R), EFI_NOT_FOUND);
  // FIND falls back to ASCII upper case.
  ASSERT_EQ(Eval(Suppress(Cat({Str(kABC), Str(kB), U8(0), Op8(EFI_IFR_FIND_OP, 1)})), &R), EFI_SUCCESS);
  EXPECT_EQ(Number(R), 1u);
}

}  // namespace
}  // namespace exprtest
