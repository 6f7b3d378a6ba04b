// The smaller evaluator of form-map READ and WRITE expressions and of default
// VALUE scopes: constants, arithmetic, comparisons, CONDITIONAL, MAP, GET,
// SET and THIS over one working value; every other opcode is passed over.
//
// The working value's type is set only by constants, arithmetic (64-bit),
// CONDITIONAL and THIS; comparisons, GET and MAP write its value bytes alone.
#include "engine/core/DriverLib.h"
#include "engine/expr/ExpressionsInternal.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/VarstoreOpcodes.h"
#include "engine/store/VariableStore.h"

namespace {

struct ValueWalk {
  EXPR_CONTEXT Context;
  EXPR_VALUE Working;
  const UINT8 *At;
  BOOLEAN Undefined;  // UNDEFINED ends the walk with type 9
};

VOID SetValueBytes(EXPR_VALUE *Working, UINT64 Number) {
  ZeroMem(Working->Value, sizeof Working->Value);
  CopyMem(Working->Value, &Number, sizeof Number);
}

EFI_STATUS PopTwo(ValueWalk *W, EXPR_VALUE *Left, EXPR_VALUE *Right) {
  EFI_STATUS Status = ExprPop(&W->Context, Right);
  if (EFI_ERROR(Status)) return Status;
  return ExprPop(&W->Context, Left);
}

EFI_STATUS Arithmetic(ValueWalk *W, UINT8 Opcode) {
  EXPR_VALUE Left, Right;
  EFI_STATUS Status = PopTwo(W, &Left, &Right);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsScalar(&Left) || !ExprIsScalar(&Right)) return EFI_INVALID_PARAMETER;
  UINT64 Number = 0;
  if (Opcode != EFI_IFR_MODULO_OP) {
    Number = ExprArithmetic(Opcode, ExprNumber(&Left), ExprNumber(&Right), &Status);
    if (EFI_ERROR(Status)) return Status;
  }
  ExprSetNumber(&W->Working, EFI_IFR_TYPE_NUM_SIZE_64, Number);
  return PushValue(&W->Working);
}

// A comparison the values refuse pushes nothing.
EFI_STATUS Compare(ValueWalk *W, UINT8 Opcode) {
  EXPR_VALUE Left, Right;
  EFI_STATUS Status = PopTwo(W, &Left, &Right);
  if (EFI_ERROR(Status)) return Status;
  if (Right.Type >= EFI_IFR_TYPE_TIME && Right.Type != EFI_IFR_TYPE_STRING) return EFI_INVALID_PARAMETER;
  INTN C = CompareExprValues(&Left, &Right, W->Context.Handle);
  if (C == (INTN)EFI_INVALID_PARAMETER) return EFI_SUCCESS;
  BOOLEAN Answer = FALSE;
  switch (Opcode) {
    case EFI_IFR_EQUAL_OP: Answer = C == 0; break;
    case EFI_IFR_NOT_EQUAL_OP: Answer = C != 0; break;
    case EFI_IFR_GREATER_THAN_OP: Answer = C > 0; break;
    case EFI_IFR_GREATER_EQUAL_OP: Answer = C >= 0; break;
    case EFI_IFR_LESS_THAN_OP: Answer = C < 0; break;
    default: Answer = C <= 0; break;
  }
  SetValueBytes(&W->Working, Answer ? 1 : 0);
  return PushValue(&W->Working);
}

// The condition first, then the value for true, then the value for false.
EFI_STATUS Conditional(ValueWalk *W) {
  EXPR_VALUE WhenFalse, WhenTrue, Condition;
  EFI_STATUS Status = ExprPop(&W->Context, &WhenFalse);
  if (!EFI_ERROR(Status)) Status = ExprPop(&W->Context, &WhenTrue);
  if (!EFI_ERROR(Status)) Status = ExprPop(&W->Context, &Condition);
  if (EFI_ERROR(Status)) return Status;
  CopyMem(&W->Working, Condition.Value[0] != 0 ? &WhenTrue : &WhenFalse, sizeof W->Working);
  return PushValue(&W->Working);
}

// Bytes of one element of a MAP: an opcode with its scope.
UINTN ElementLength(const UINT8 *At, const UINT8 *End) {
  UINTN Depth = 0;
  const UINT8 *P = At;
  do {
    UINTN Length = ExprOpcodeLength(P, End);
    if (Length == 0) return 0;
    if (P[0] == EFI_IFR_END_OP) {
      if (Depth > 0) Depth--;
    } else if ((P[1] & 0x80) != 0) {
      Depth++;
    }
    P += Length;
  } while (Depth > 0);
  return (UINTN)(P - At);
}

// Pairs of (match, result) constants: the result of the first match equal
// to the key, else the last match. The walk goes on after the MAP's END.
EFI_STATUS Map(ValueWalk *W, UINTN MapLength) {
  EXPR_VALUE Key;
  EFI_STATUS Status = ExprPop(&W->Context, &Key);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *End = W->Context.End;
  const UINT8 *At = W->At + MapLength;
  EXPR_VALUE Chosen = W->Working, Match;
  BOOLEAN Found = FALSE;
  for (BOOLEAN IsMatch = TRUE;; IsMatch = !IsMatch) {
    UINTN Length = ExprOpcodeLength(At, End);
    if (Length == 0) return EFI_VOLUME_CORRUPTED;
    if (At[0] == EFI_IFR_END_OP) {
      At += Length;
      break;
    }
    EXPR_VALUE Element;
    if (EFI_ERROR(ExprConstant(At, &Element))) ExprSetNumber(&Element, EFI_IFR_TYPE_OTHER, 0);
    if (IsMatch) {
      Match = Element;
      if (!Found) Chosen = Element;
    } else if (!Found && CompareExprValues(&Key, &Match, W->Context.Handle) == 0) {
      Chosen = Element;
      Found = TRUE;
    }
    Length = ElementLength(At, End);
    if (Length == 0) return EFI_VOLUME_CORRUPTED;
    At += Length;
  }
  CopyMem(W->Working.Value, Chosen.Value, sizeof Chosen.Value);
  W->At = At;
  return PushValue(&W->Working);
}

// The variable, offset and width of a GET or SET (whose fields lie alike).
EFI_STATUS StorageOf(ValueWalk *W, UINT32 *Index, UINT64 *Offset, UINTN *Width) {
  const UINT8 *Op = W->At;
  EFI_STATUS Status = FindVariableByVarStoreId(IFR_FIELD(Op, EFI_IFR_GET, VarStoreId), W->Context.Control, Index);
  if (EFI_ERROR(Status)) return Status;
  *Offset = IFR_FIELD(Op, EFI_IFR_GET, VarStoreInfo.VarOffset);
  *Width = IfrTypeWidth(IFR_FIELD(Op, EFI_IFR_GET, VarStoreType));
  if (*Width > EXPR_MAX_VALUE_BYTES) *Width = EXPR_MAX_VALUE_BYTES;
  return EFI_SUCCESS;
}

EFI_STATUS Get(ValueWalk *W) {
  UINT32 Index = 0;
  UINT64 Offset = 0;
  UINTN Width = 0;
  EFI_STATUS Status = StorageOf(W, &Index, &Offset, &Width);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Bytes[EXPR_MAX_VALUE_BYTES] = {0};
  if (Width > 0) {
    Status = GetVariableValue(Index, Offset, Width, Bytes, FALSE);
    if (EFI_ERROR(Status)) return Status;
  }
  ZeroMem(W->Working.Value, sizeof W->Working.Value);
  CopyMem(W->Working.Value, Bytes, sizeof Bytes);
  return PushValue(&W->Working);
}

EFI_STATUS Set(ValueWalk *W) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(&W->Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (Value.Type != EFI_IFR_TYPE_UNDEFINED) {
    UINT32 Index = 0;
    UINT64 Offset = 0;
    UINTN Width = 0;
    Status = StorageOf(W, &Index, &Offset, &Width);
    if (!EFI_ERROR(Status) && Width > 0) Status = SetVariableValue(Index, Offset, Width, Value.Value);
    if (EFI_ERROR(Status)) return Status;
  }
  return PushValue(&Value);
}

// One opcode; *Consumed becomes FALSE when the handler moved the walk itself.
EFI_STATUS Step(ValueWalk *W, BOOLEAN *Consumed) {
  UINT8 Opcode = W->At[0];
  *Consumed = TRUE;
  switch (Opcode) {
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_UINT32_OP:
    case EFI_IFR_UINT64_OP:
      ExprConstant(W->At, &W->Working);
      return PushValue(&W->Working);
    case EFI_IFR_BITWISE_AND_OP:
    case EFI_IFR_BITWISE_OR_OP:
    case EFI_IFR_SHIFT_LEFT_OP:
    case EFI_IFR_SHIFT_RIGHT_OP:
    case EFI_IFR_ADD_OP:
    case EFI_IFR_SUBTRACT_OP:
    case EFI_IFR_MULTIPLY_OP:
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP:
      return Arithmetic(W, Opcode);
    case EFI_IFR_EQUAL_OP:
    case EFI_IFR_NOT_EQUAL_OP:
    case EFI_IFR_GREATER_THAN_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_LESS_THAN_OP:
    case EFI_IFR_LESS_EQUAL_OP:
      return Compare(W, Opcode);
    case EFI_IFR_CONDITIONAL_OP: return Conditional(W);
    case EFI_IFR_MAP_OP: *Consumed = FALSE; return Map(W, W->At[1] & 0x7F);
    case EFI_IFR_GET_OP: return Get(W);
    case EFI_IFR_SET_OP: return Set(W);
    case EFI_IFR_THIS_OP: {
      EFI_STATUS Status =
          ExprQuestionValue(W->Context.Control->QuestionId, W->Context.Control->PageIndex, &W->Working);
      return EFI_ERROR(Status) ? Status : PushValue(&W->Working);
    }
    case EFI_IFR_UNDEFINED_OP: W->Undefined = TRUE; return EFI_SUCCESS;
    default: return EFI_SUCCESS;
  }
}

}  // namespace

EFI_STATUS EFIAPI EvaluateValueExpression(const UINT8 *First, const CONTROL_INFO *Control, EXPR_VALUE *Result) {
  if (Result == NULL) return EFI_INVALID_PARAMETER;
  ExprSetNumber(Result, EFI_IFR_TYPE_UNDEFINED, 0);
  if (First == NULL || Control == NULL) return EFI_INVALID_PARAMETER;
  ValueWalk W;
  ZeroMem(&W, sizeof W);
  W.Context.Control = Control;
  W.Context.Handle = (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
  W.Context.End = ExpressionPackageEnd(First);
  W.Context.ValueBase = ValueDepth();
  ExprSetBoolean(&W.Working, FALSE);
  W.At = First;
  EFI_STATUS Status = EFI_SUCCESS;
  // Opcodes are taken until the scopes opened are all closed again; a MAP
  // takes its whole scope.
  for (UINTN Depth = 0;;) {
    UINTN Length = ExprOpcodeLength(W.At, W.Context.End);
    if (Length == 0) {
      Status = EFI_VOLUME_CORRUPTED;
      break;
    }
    BOOLEAN Consumed = TRUE;
    Status = Step(&W, &Consumed);
    if (EFI_ERROR(Status) || W.Undefined) break;
    if (Consumed) {
      if (W.At[0] == EFI_IFR_END_OP) {
        if (Depth > 0) Depth--;
      } else if ((W.At[1] & 0x80) != 0) {
        Depth++;
      }
      W.At += Length;
    }
    if (Depth == 0) break;
  }
  if (!EFI_ERROR(Status) && !W.Undefined && ValueDepth() > W.Context.ValueBase) PopValue(Result);
  while (ValueDepth() > W.Context.ValueBase && !EFI_ERROR(PopValue(NULL))) {
  }
  return Status;
}
