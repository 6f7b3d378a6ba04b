// Constants, logic, comparisons and arithmetic of the evaluation loop, and
// the comparison of two typed values. Operands come off the value stack
// right first.
#include "engine/core/DriverLib.h"
#include "engine/expr/ExpressionsInternal.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/core/Support.h"

namespace {

// Pops the right operand, then the left.
EFI_STATUS PopTwo(EXPR_CONTEXT *Context, EXPR_VALUE *Left, EXPR_VALUE *Right) {
  EFI_STATUS Status = ExprPop(Context, Right);
  if (EFI_ERROR(Status)) return Status;
  return ExprPop(Context, Left);
}

EFI_STATUS EvalConstant(EXPR_CONTEXT *Context, EXPR_VALUE *Result) { return ExprConstant(Context->Opcode, Result); }

EFI_STATUS EvalAndOr(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Left, Right;
  EFI_STATUS Status = PopTwo(Context, &Left, &Right);
  if (EFI_ERROR(Status)) return Status;
  if (Left.Type != EFI_IFR_TYPE_BOOLEAN || Right.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  BOOLEAN L = ExprTrue(&Left), R = ExprTrue(&Right);
  ExprSetBoolean(Result, Context->Opcode[0] == EFI_IFR_AND_OP ? (BOOLEAN)(L && R) : (BOOLEAN)(L || R));
  return EFI_SUCCESS;
}

EFI_STATUS EvalNot(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Operand;
  EFI_STATUS Status = ExprPop(Context, &Operand);
  if (EFI_ERROR(Status)) return Status;
  if (Operand.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  ExprSetBoolean(Result, !ExprTrue(&Operand));
  return EFI_SUCCESS;
}

EFI_STATUS EvalCompare(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Left, Right;
  EFI_STATUS Status = PopTwo(Context, &Left, &Right);
  if (EFI_ERROR(Status)) return Status;
  if (Right.Type >= EFI_IFR_TYPE_TIME && Right.Type != EFI_IFR_TYPE_STRING) return EFI_INVALID_PARAMETER;
  INTN C = CompareExprValues(&Left, &Right, Context->Handle);
  if (C == (INTN)EFI_INVALID_PARAMETER) return EFI_INVALID_PARAMETER;
  BOOLEAN Answer = FALSE;
  switch (Context->Opcode[0]) {
    case EFI_IFR_EQUAL_OP: Answer = C == 0; break;
    case EFI_IFR_NOT_EQUAL_OP: Answer = C != 0; break;
    case EFI_IFR_GREATER_THAN_OP: Answer = C > 0; break;
    case EFI_IFR_GREATER_EQUAL_OP: Answer = C >= 0; break;
    case EFI_IFR_LESS_THAN_OP: Answer = C < 0; break;
    default: Answer = C <= 0; break;
  }
  ExprSetBoolean(Result, Answer);
  return EFI_SUCCESS;
}

EFI_STATUS EvalBitwiseNot(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Operand;
  EFI_STATUS Status = ExprPop(Context, &Operand);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsScalar(&Operand)) return EFI_INVALID_PARAMETER;
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, ~ExprNumber(&Operand));
  return EFI_SUCCESS;
}

// Two 64-bit operands, a 64-bit result; division and modulo by zero fail
// instead of trapping.
EFI_STATUS EvalArithmetic(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Left, Right;
  EFI_STATUS Status = PopTwo(Context, &Left, &Right);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsScalar(&Left) || !ExprIsScalar(&Right)) return EFI_INVALID_PARAMETER;
  EFI_STATUS Error = EFI_SUCCESS;
  UINT64 Value = ExprArithmetic(Context->Opcode[0], ExprNumber(&Left), ExprNumber(&Right), &Error);
  if (EFI_ERROR(Error)) return Error;
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, Value);
  return EFI_SUCCESS;
}

// The condition goes first, then the value for true, then the value for
// false; the top of the stack is the false value.
EFI_STATUS EvalConditional(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE WhenFalse, WhenTrue, Condition;
  EFI_STATUS Status = ExprPop(Context, &WhenFalse);
  if (!EFI_ERROR(Status)) Status = ExprPop(Context, &WhenTrue);
  if (!EFI_ERROR(Status)) Status = ExprPop(Context, &Condition);
  if (EFI_ERROR(Status)) return Status;
  if (Condition.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  CopyMem(Result, ExprTrue(&Condition) ? &WhenTrue : &WhenFalse, sizeof *Result);
  return EFI_SUCCESS;
}

EFI_STATUS EvalDup(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EFI_STATUS Status = ExprPop(Context, Result);
  if (EFI_ERROR(Status)) return Status;
  return PushValue(Result);
}

}  // namespace

EFI_STATUS ExprConstant(const UINT8 *Op, EXPR_VALUE *Result) {
  switch (Op[0]) {
    case EFI_IFR_UINT8_OP:
      ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_8, IFR_FIELD(Op, EFI_IFR_UINT8, Value));
      break;
    case EFI_IFR_UINT16_OP:
      ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_16, IFR_FIELD(Op, EFI_IFR_UINT16, Value));
      break;
    case EFI_IFR_UINT32_OP:
      ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_32, IFR_FIELD(Op, EFI_IFR_UINT32, Value));
      break;
    case EFI_IFR_UINT64_OP:
      ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, IFR_FIELD(Op, EFI_IFR_UINT64, Value));
      break;
    case EFI_IFR_TRUE_OP: ExprSetBoolean(Result, TRUE); break;
    case EFI_IFR_FALSE_OP: ExprSetBoolean(Result, FALSE); break;
    case EFI_IFR_ZERO_OP: ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_8, 0); break;
    case EFI_IFR_ONE_OP: ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_8, 1); break;
    case EFI_IFR_ONES_OP: ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, ~(UINT64)0); break;
    case EFI_IFR_UNDEFINED_OP: ExprSetNumber(Result, EFI_IFR_TYPE_UNDEFINED, 0); break;
    case EFI_IFR_VERSION_OP: ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_16, 0x231); break;
    default: return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

UINT64 ExprArithmetic(UINT8 Opcode, UINT64 Left, UINT64 Right, EFI_STATUS *Status) {
  *Status = EFI_SUCCESS;
  switch (Opcode) {
    case EFI_IFR_BITWISE_AND_OP: return Left & Right;
    case EFI_IFR_BITWISE_OR_OP: return Left | Right;
    case EFI_IFR_SHIFT_LEFT_OP: return Left << (Right & 0x3F);
    case EFI_IFR_SHIFT_RIGHT_OP: return Left >> (Right & 0x3F);
    case EFI_IFR_ADD_OP: return Left + Right;
    case EFI_IFR_SUBTRACT_OP: return Left - Right;
    case EFI_IFR_MULTIPLY_OP: return Left * Right;
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP:
      if (Right == 0) {
        *Status = EFI_INVALID_PARAMETER;
        return 0;
      }
      return Opcode == EFI_IFR_DIVIDE_OP ? Left / Right : Left % Right;
    default:
      *Status = EFI_UNSUPPORTED;
      return 0;
  }
}

INTN EFIAPI CompareExprValues(const EXPR_VALUE *Left, const EXPR_VALUE *Right, EFI_HII_HANDLE Handle) {
  if (Left == NULL || Right == NULL) return (INTN)EFI_INVALID_PARAMETER;
  if (Left->Type >= EFI_IFR_TYPE_OTHER || Right->Type >= EFI_IFR_TYPE_OTHER) return (INTN)EFI_INVALID_PARAMETER;
  if (Left->Type != EFI_IFR_TYPE_STRING && Right->Type != EFI_IFR_TYPE_STRING) {
    // IFR numbers are unsigned: a difference of 2^63 or more keeps its sign.
    UINT64 L = ExprNumber(Left), R = ExprNumber(Right);
    return L > R ? 1 : (L < R ? -1 : 0);
  }
  if (Left->Type != EFI_IFR_TYPE_STRING || Right->Type != EFI_IFR_TYPE_STRING) return (INTN)EFI_INVALID_PARAMETER;
  UINT16 LeftId = ExprStringId(Left), RightId = ExprStringId(Right);
  if (LeftId == 0 || RightId == 0) return (INTN)EFI_INVALID_PARAMETER;
  if (LeftId == RightId) return 0;
  PoolPtr<CHAR16> L(ExprFetchString(Handle, LeftId));
  PoolPtr<CHAR16> R(ExprFetchString(Handle, RightId));
  if (!L || !R) return (INTN)EFI_INVALID_PARAMETER;
  const CHAR16 *A = L.Get(), *B = R.Get();
  for (; *A != 0 && *A == *B; A++, B++) {
  }
  return (INTN)(UINT16)*A - (INTN)(UINT16)*B;
}

const EXPR_HANDLER_ENTRY kExprLogicHandlers[] = {
    {EFI_IFR_UINT8_OP, EvalConstant},       {EFI_IFR_UINT16_OP, EvalConstant},
    {EFI_IFR_UINT32_OP, EvalConstant},      {EFI_IFR_UINT64_OP, EvalConstant},
    {EFI_IFR_TRUE_OP, EvalConstant},        {EFI_IFR_FALSE_OP, EvalConstant},
    {EFI_IFR_ZERO_OP, EvalConstant},        {EFI_IFR_ONE_OP, EvalConstant},
    {EFI_IFR_ONES_OP, EvalConstant},        {EFI_IFR_UNDEFINED_OP, EvalConstant},
    {EFI_IFR_VERSION_OP, EvalConstant},     {EFI_IFR_AND_OP, EvalAndOr},
    {EFI_IFR_OR_OP, EvalAndOr},             {EFI_IFR_NOT_OP, EvalNot},
    {EFI_IFR_EQUAL_OP, EvalCompare},        {EFI_IFR_NOT_EQUAL_OP, EvalCompare},
    {EFI_IFR_GREATER_THAN_OP, EvalCompare}, {EFI_IFR_GREATER_EQUAL_OP, EvalCompare},
    {EFI_IFR_LESS_THAN_OP, EvalCompare},    {EFI_IFR_LESS_EQUAL_OP, EvalCompare},
    {EFI_IFR_BITWISE_AND_OP, EvalArithmetic}, {EFI_IFR_BITWISE_OR_OP, EvalArithmetic},
    {EFI_IFR_BITWISE_NOT_OP, EvalBitwiseNot}, {EFI_IFR_SHIFT_LEFT_OP, EvalArithmetic},
    {EFI_IFR_SHIFT_RIGHT_OP, EvalArithmetic}, {EFI_IFR_ADD_OP, EvalArithmetic},
    {EFI_IFR_SUBTRACT_OP, EvalArithmetic},  {EFI_IFR_MULTIPLY_OP, EvalArithmetic},
    {EFI_IFR_DIVIDE_OP, EvalArithmetic},    {EFI_IFR_MODULO_OP, EvalArithmetic},
    {EFI_IFR_CONDITIONAL_OP, EvalConditional}, {EFI_IFR_DUP_OP, EvalDup},
};
const UINTN kExprLogicHandlerCount = ARRAY_SIZE(kExprLogicHandlers);
