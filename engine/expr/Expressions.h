// The IFR expression evaluator: conditions (suppress-if, grey-out-if,
// disable-if, inconsistent-if, no-submit-if) and VALUE scopes evaluated over
// the shared stacks, and the smaller evaluator of form-map READ, WRITE and
// default expressions. Question values are read through the variable cache.
#pragma once
#include "SetupTypes.h"
#include "engine/expr/ExprStack.h"

// The inconsistent-if or no-submit-if being evaluated (NULL otherwise).
extern const UINT8 *gCurrentCheckCondition;

// Evaluates the expression that opens the scope at Control->Condition (a
// condition or VALUE opcode; any other opcode gives type 8 and position 0).
// *Position gets the offset of the first opcode after the expression, from
// the scope opcode.
EFI_STATUS EFIAPI EvaluateExpression(const CONTROL_INFO *Control, EXPR_VALUE *Result, UINTN *Position);
// What an expression may read, as the condition dependencies learn it
// without evaluating: Read gets each stored value a question reference of
// the expression reads, and Unknown is set when the expression reads what no
// look at its opcodes can name (a rule, a question id computed on the stack).
struct EXPR_READS {
  VOID(EFIAPI *Read)(EXPR_READS *Reads, UINT32 VariableIndex, UINT64 Offset, UINT64 Width);
  BOOLEAN Unknown;
};
// Walks the expression at Control->Condition as EvaluateExpression would run
// it, without running it: the same statuses and *Position, and a result of
// type 8, so that a walk of conditions takes the same steps over it.
EFI_STATUS EFIAPI ScanExpression(const CONTROL_INFO *Control, EXPR_READS *Reads, EXPR_VALUE *Result,
                                 UINTN *Position);
EFI_STATUS EFIAPI EvaluateValueExpression(const UINT8 *First, const CONTROL_INFO *Control, EXPR_VALUE *Result);
EFI_STATUS EFIAPI GetQuestionExprValue(UINT16 QuestionId, UINT32 PageIndex, EXPR_VALUE *Value);
EFI_STATUS EFIAPI SetQuestionExprValue(UINT16 QuestionId, UINT32 PageIndex, const EXPR_VALUE *Value);
// Sign of left - right, or EFI_INVALID_PARAMETER (as an INTN) when the
// values cannot be compared.
INTN EFIAPI CompareExprValues(const EXPR_VALUE *Left, const EXPR_VALUE *Right, EFI_HII_HANDLE Handle);
EFI_STATUS EFIAPI FindPageByFormsetGuid(const EFI_GUID *FormsetGuid, UINT32 *PageIndex);
// A condition opcode's length plus the first opcode after it with its scope;
// 0 for any other opcode.
UINTN EFIAPI ConditionHeaderLength(const UINT8 *Opcode);

// Forms packages that expressions are read from. An expression whose opcode
// lies in a registered package is never read past that package's end; the
// loader registers each package copy it keeps and unregisters it before
// freeing it. EFI_OUT_OF_RESOURCES when the list cannot grow.
EFI_STATUS EFIAPI RegisterExpressionPackage(const UINT8 *Start, UINTN Size);
VOID EFIAPI UnregisterExpressionPackage(const UINT8 *Start);
// Drops the list without freeing it (its pool belonged to a system that is gone).
VOID EFIAPI ForgetExpressionPackages(VOID);
VOID EFIAPI FreeExpressionPackages(VOID);
// One past the last byte that an expression at Opcode may read: the end of
// its registered package, or IFR_MAX_WALK bytes on when none holds it.
const UINT8 *EFIAPI ExpressionPackageEnd(const UINT8 *Opcode);
