// The evaluation loop of condition and VALUE expressions: the scope opcode is
// pushed on the scope stack, each opcode's handler pops its operands from the
// value stack and pushes its result, and the first opcode without a handler
// (END, a statement) closes the scope. Opcodes are read only inside the
// forms package that holds them.
#include "base/PoolArray.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExpressionsInternal.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/FormParser.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"

const UINT8 *gCurrentCheckCondition = NULL;

namespace {

constexpr UINTN kPackageStep = 16;

struct ExprPackage {
  const UINT8 *Start;
  UINTN Size;
};

struct ExpressionState {
  PoolArray<ExprPackage, kPackageStep> Packages;
  EXPR_HANDLER Dispatch[256];
  BOOLEAN DispatchReady;
};
ExpressionState gExpressions;

BOOLEAN IsConditionOpcode(UINT8 Opcode) {
  return Opcode == EFI_IFR_SUPPRESS_IF_OP || Opcode == EFI_IFR_NO_SUBMIT_IF_OP || Opcode == EFI_IFR_INCONSISTENT_IF_OP ||
                 Opcode == EFI_IFR_GRAY_OUT_IF_OP || Opcode == EFI_IFR_DISABLE_IF_OP
             ? TRUE
             : FALSE;
}

EFI_STATUS EvalRuleRef(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  return ExprEvaluateRule(Context, IFR_FIELD(Context->Opcode, EFI_IFR_RULE_REF, RuleId), Result);
}

VOID AddHandlers(const EXPR_HANDLER_ENTRY *Table, UINTN Count) {
  for (UINTN I = 0; I < Count; I++) gExpressions.Dispatch[Table[I].Opcode] = Table[I].Handler;
}

EXPR_HANDLER HandlerOf(UINT8 Opcode) {
  if (!gExpressions.DispatchReady) {
    AddHandlers(kExprLogicHandlers, kExprLogicHandlerCount);
    AddHandlers(kExprStringHandlers, kExprStringHandlerCount);
    AddHandlers(kExprQuestionHandlers, kExprQuestionHandlerCount);
    gExpressions.Dispatch[EFI_IFR_RULE_REF_OP] = EvalRuleRef;
    gExpressions.DispatchReady = TRUE;
  }
  return gExpressions.Dispatch[Opcode];
}

// Drops what an evaluation left above its bases.
VOID UnwindStacks(UINTN ValueBase, UINTN ScopeBase) {
  while (ValueDepth() > ValueBase && !EFI_ERROR(PopValue(NULL))) {
  }
  while (ScopeDepth() > ScopeBase && !EFI_ERROR(PopScope(NULL))) {
  }
}

// Evaluates the opcodes from First on inside a scope of ScopeOpcode, above
// the stacks' current depths. *Position gets the offset from Base of the
// first opcode after the expression.
EFI_STATUS RunExpression(EXPR_CONTEXT *Context, const UINT8 *Base, const UINT8 *First, UINT8 ScopeOpcode,
                         EXPR_VALUE *Result, UINTN *Position) {
  UINTN ScopeBase = ScopeDepth();
  Context->ValueBase = ValueDepth();
  const UINT8 *At = First;
  const UINT8 *Last = NULL;
  EFI_STATUS Status = PushScope(ScopeOpcode);
  while (!EFI_ERROR(Status) && ScopeDepth() > ScopeBase) {
    UINTN Length = ExprOpcodeLength(At, Context->End);
    if (Length == 0) {
      Status = EFI_VOLUME_CORRUPTED;
      break;
    }
    Last = At;
    EXPR_HANDLER Handler = HandlerOf(At[0]);
    if (Handler == NULL) {
      Status = PopScope(NULL);
      continue;
    }
    Context->Opcode = At;
    EXPR_VALUE Value;
    ExprSetBoolean(&Value, FALSE);
    Status = Handler(Context, &Value);
    if (EFI_ERROR(Status) || Context->EndUndecided) break;
    Status = PushValue(&Value);
    if (!EFI_ERROR(Status)) At += Length;
  }
  if (!EFI_ERROR(Status) && Context->EndUndecided) {
    ExprSetNumber(Result, EFI_IFR_TYPE_OTHER, 0);
  } else if (!EFI_ERROR(Status)) {
    if (Last != NULL && Last[0] == EFI_IFR_END_OP) At += Last[1] & 0x7F;
    EXPR_VALUE Value;
    Status = ExprPop(Context, &Value);
    if (!EFI_ERROR(Status) && ValueDepth() > Context->ValueBase) Status = EFI_INVALID_PARAMETER;
    if (!EFI_ERROR(Status)) CopyMem(Result, &Value, sizeof Value);
  }
  UnwindStacks(Context->ValueBase, ScopeBase);
  if (Position != NULL) *Position = (UINTN)(At - Base);
  return Status;
}

// The scope at the control's condition that an evaluation runs, its package
// end and length, the result set to type 8 first; NULL with *Status
// EFI_SUCCESS when there is nothing to run (no condition, another opcode),
// EFI_VOLUME_CORRUPTED for a malformed one, EFI_INVALID_PARAMETER without a
// control.
const UINT8 *RunnableScope(const CONTROL_INFO *Control, EXPR_VALUE *Result, const UINT8 **End, UINTN *Length,
                           EFI_STATUS *Status) {
  ExprSetNumber(Result, EFI_IFR_TYPE_OTHER, 0);
  *Status = Control == NULL ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  const UINT8 *Scope = ControlCondition(Control);
  if (Scope == NULL) return NULL;
  *End = ExpressionPackageEnd(Scope);
  *Length = ExprOpcodeLength(Scope, *End);
  if (*Length == 0) {
    *Status = EFI_VOLUME_CORRUPTED;
    return NULL;
  }
  if (!IsConditionOpcode(Scope[0]) && Scope[0] != EFI_IFR_VALUE_OP) return NULL;
  return Scope;
}

// The check whose entry stands for its question while Scope runs, or NULL.
const UINT8 *CheckOf(const UINT8 *Scope) {
  return Scope[0] == EFI_IFR_INCONSISTENT_IF_OP || Scope[0] == EFI_IFR_NO_SUBMIT_IF_OP ? Scope : NULL;
}

// The stored values a question opcode of an expression reads.
VOID NoteReads(const CONTROL_INFO *Control, const UINT8 *Op, const UINT8 *Check, EXPR_READS *Reads) {
  UINT16 Ids[2] = {0, 0};
  UINTN Count = 1;
  switch (Op[0]) {
    case EFI_IFR_EQ_ID_VAL_OP:
      Ids[0] = IFR_FIELD(Op, EFI_IFR_EQ_ID_VAL, QuestionId);
      break;
    case EFI_IFR_EQ_ID_VAL_LIST_OP:
      Ids[0] = IFR_FIELD(Op, EFI_IFR_EQ_ID_VAL_LIST, QuestionId);
      break;
    case EFI_IFR_EQ_ID_ID_OP:
      Ids[0] = IFR_FIELD(Op, EFI_IFR_EQ_ID_ID, QuestionId1);
      Ids[1] = IFR_FIELD(Op, EFI_IFR_EQ_ID_ID, QuestionId2);
      Count = 2;
      break;
    case EFI_IFR_QUESTION_REF1_OP:
      Ids[0] = IFR_FIELD(Op, EFI_IFR_QUESTION_REF1, QuestionId);
      break;
    case EFI_IFR_THIS_OP:
      Ids[0] = Control->QuestionId;
      break;
    case EFI_IFR_QUESTION_REF2_OP:
    case EFI_IFR_QUESTION_REF3_OP:
    case EFI_IFR_RULE_REF_OP:
      Reads->Unknown = TRUE;
      return;
    default:
      return;
  }
  for (UINTN I = 0; I < Count; I++) {
    UINT32 Variable = 0;
    UINT64 Offset = 0, Width = 0;
    if (!EFI_ERROR(ExprQuestionStorage(Ids[I], Control->PageIndex, Check, &Variable, &Offset, &Width)))
      Reads->Read(Reads, Variable, Offset, Width);
  }
}

}  // namespace

EFI_STATUS ExprPop(EXPR_CONTEXT *Context, EXPR_VALUE *Value) {
  if (ValueDepth() <= Context->ValueBase) return EFI_ACCESS_DENIED;
  return PopValue(Value);
}

EFI_STATUS ExprEvaluateRule(EXPR_CONTEXT *Context, UINT8 RuleId, EXPR_VALUE *Result) {
  if (Context->RuleDepth >= EXPR_MAX_RULE_DEPTH) return EFI_INVALID_PARAMETER;
  PAGE_INFO *Page = NULL;
  EFI_STATUS Status = GetPageInfo(Context->Control->PageIndex, &Page);
  if (EFI_ERROR(Status)) return EFI_NOT_FOUND;
  const UINT8 *Rule = NULL;
  for (UINT32 I = 0; I < Page->ControlCount && Rule == NULL; I++) {
    const CONTROL_INFO *C = GetPageControl(Page, I);
    if (C != NULL && C->ControlType == CONTROL_TYPE_RULE && C->QuestionId == RuleId) Rule = ControlCondition(C);
  }
  if (Rule == NULL) return EFI_NOT_FOUND;
  // The rule runs above the caller's values, which it never pops.
  EXPR_CONTEXT Inner = *Context;
  Inner.End = ExpressionPackageEnd(Rule);
  Inner.RuleDepth = Context->RuleDepth + 1;
  Inner.EndUndecided = FALSE;
  Status = RunExpression(&Inner, Rule, Rule, EFI_IFR_RULE_OP, Result, NULL);
  return Status;
}

EFI_STATUS EFIAPI EvaluateExpression(const CONTROL_INFO *Control, EXPR_VALUE *Result, UINTN *Position) {
  if (Position != NULL) *Position = 0;
  if (Result == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *End = NULL;
  UINTN Length = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  const UINT8 *Scope = RunnableScope(Control, Result, &End, &Length, &Status);
  if (Scope == NULL) return Status;

  // 1. A fresh value stack; the check's own entry matches question references.
  ResetValueStack();
  if (CheckOf(Scope) != NULL) gCurrentCheckCondition = Scope;
  EXPR_CONTEXT Context;
  ZeroMem(&Context, sizeof Context);
  Context.Control = Control;
  Context.Handle = (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
  Context.End = End;
  // 2.-4. The loop, the result and the position.
  EXPR_VALUE Value;
  Status = RunExpression(&Context, Scope, Scope + Length, Scope[0], &Value, Position);
  if (!EFI_ERROR(Status)) CopyMem(Result, &Value, sizeof Value);
  gCurrentCheckCondition = NULL;
  return Status;
}

EFI_STATUS EFIAPI ScanExpression(const CONTROL_INFO *Control, EXPR_READS *Reads, EXPR_VALUE *Result,
                                 UINTN *Position) {
  if (Position != NULL) *Position = 0;
  if (Result == NULL || Reads == NULL || Reads->Read == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *End = NULL;
  UINTN Length = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  const UINT8 *Scope = RunnableScope(Control, Result, &End, &Length, &Status);
  if (Scope == NULL) return Status;
  const UINT8 *Check = CheckOf(Scope);
  // The loop's own end: the first opcode without a handler closes the scope.
  const UINT8 *At = Scope + Length;
  for (;;) {
    Length = ExprOpcodeLength(At, End);
    if (Length == 0 || HandlerOf(At[0]) == NULL) break;
    NoteReads(Control, At, Check, Reads);
    At += Length;
  }
  // A malformed opcode, or one cut by the package end, ends it as it ends
  // the evaluation.
  if (Length != 0 && At[0] == EFI_IFR_END_OP) At += Length;
  if (Position != NULL) *Position = (UINTN)(At - Scope);
  return Length == 0 ? EFI_VOLUME_CORRUPTED : EFI_SUCCESS;
}

UINTN EFIAPI ConditionHeaderLength(const UINT8 *Opcode) {
  if (Opcode == NULL) return 0;
  const UINT8 *End = ExpressionPackageEnd(Opcode);
  UINTN Length = ExprOpcodeLength(Opcode, End);
  if (Length == 0 || !IsConditionOpcode(Opcode[0])) return 0;
  const UINT8 *At = Opcode + Length;
  UINTN Depth = 0;
  do {
    UINTN Next = ExprOpcodeLength(At, End);
    if (Next == 0) return 0;
    if (At[0] == EFI_IFR_END_OP) {
      if (Depth > 0) Depth--;
    } else if ((At[1] & 0x80) != 0) {
      Depth++;
    }
    At += Next;
  } while (Depth > 0);
  return (UINTN)(At - Opcode);
}

EFI_STATUS EFIAPI RegisterExpressionPackage(const UINT8 *Start, UINTN Size) {
  if (Start == NULL || Size == 0) return EFI_INVALID_PARAMETER;
  ExpressionState &S = gExpressions;
  for (ExprPackage &P : S.Packages) {
    if (P.Start == Start) {
      P.Size = Size;
      return EFI_SUCCESS;
    }
  }
  return S.Packages.Append({Start, Size});
}

VOID EFIAPI UnregisterExpressionPackage(const UINT8 *Start) {
  ExpressionState &S = gExpressions;
  for (ExprPackage &P : S.Packages) {
    if (P.Start != Start) continue;
    S.Packages.RemoveLast(&P);  // the last one takes its place
    return;
  }
}

VOID EFIAPI ForgetExpressionPackages(VOID) { gExpressions = ExpressionState{}; }

VOID EFIAPI FreeExpressionPackages(VOID) {
  gExpressions.Packages.Free();
}

const UINT8 *EFIAPI ExpressionPackageEnd(const UINT8 *Opcode) {
  const ExpressionState &S = gExpressions;
  for (const ExprPackage &P : S.Packages) {
    if (Opcode >= P.Start && (UINTN)(Opcode - P.Start) < P.Size) return P.Start + P.Size;
  }
  // The forms packages the formset loader keeps: each copy is exactly as
  // long as its header says.
  const FormsetLoadingState &L = gFormsetLoading;
  for (UINTN I = 0; L.Formsets != NULL && I < L.FormsetCount; I++) {
    const UINT8 *Start = L.Formsets[I].FormPackage;
    if (Start == NULL) continue;
    UINTN Size = (UINTN)(Start[0] | (Start[1] << 8) | (Start[2] << 16));
    if (Opcode >= Start && (UINTN)(Opcode - Start) < Size) return Start + Size;
  }
  return Opcode + IFR_MAX_WALK;
}
