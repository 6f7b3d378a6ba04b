// What the evaluator's source files share: the evaluation context, the
// handler tables of each topic, typed-value helpers and the string and
// question helpers. Not for use outside the evaluator.
#pragma once
#include "engine/expr/Expressions.h"
#include "engine/store/StoreBytes.h"

// A rule may refer to another rule; a chain deeper than this is refused so
// that a rule referring to itself cannot recurse without end.
#define EXPR_MAX_RULE_DEPTH 8

// A question value or a GET/SET value the evaluator reads and writes is at
// most this wide; wider ones are cut to it.
#define EXPR_MAX_VALUE_BYTES 8

struct EXPR_CONTEXT {
  const CONTROL_INFO *Control;  // handle, own question, current page
  EFI_HII_HANDLE Handle;        // strings
  const UINT8 *Opcode;          // the opcode being evaluated
  const UINT8 *End;             // one past the last readable byte
  UINTN ValueBase;              // values below belong to an outer evaluation
  UINTN RuleDepth;
  BOOLEAN EndUndecided;         // the evaluation ends at once with type 8
};

// Pops the handler's operands and fills *Result, which the loop pushes.
typedef EFI_STATUS (*EXPR_HANDLER)(EXPR_CONTEXT *Context, EXPR_VALUE *Result);

struct EXPR_HANDLER_ENTRY {
  UINT8 Opcode;
  EXPR_HANDLER Handler;
};

// The handlers of each topic file; RULE_REF belongs to the loop.
extern const EXPR_HANDLER_ENTRY kExprLogicHandlers[];
extern const UINTN kExprLogicHandlerCount;
extern const EXPR_HANDLER_ENTRY kExprStringHandlers[];
extern const UINTN kExprStringHandlerCount;
extern const EXPR_HANDLER_ENTRY kExprQuestionHandlers[];
extern const UINTN kExprQuestionHandlerCount;

// Evaluates the rule of the control's page with RuleId; the caller's values
// stay as they were.
EFI_STATUS ExprEvaluateRule(EXPR_CONTEXT *Context, UINT8 RuleId, EXPR_VALUE *Result);

// The value of a constant opcode (numbers, TRUE, FALSE, ZERO, ONE, ONES,
// UNDEFINED, VERSION); EFI_UNSUPPORTED for any other opcode.
EFI_STATUS ExprConstant(const UINT8 *Opcode, EXPR_VALUE *Result);
// Left op Right for the bit, shift and arithmetic opcodes, 64 bits wide.
// *Status is EFI_INVALID_PARAMETER for a division or modulo by zero.
UINT64 ExprArithmetic(UINT8 Opcode, UINT64 Left, UINT64 Right, EFI_STATUS *Status);

// Pops one operand; EFI_ACCESS_DENIED when only an outer evaluation's values
// are left.
EFI_STATUS ExprPop(EXPR_CONTEXT *Context, EXPR_VALUE *Value);

inline UINT64 ExprNumber(const EXPR_VALUE *V) { return ReadUint64(V->Value); }
inline BOOLEAN ExprTrue(const EXPR_VALUE *V) { return V->Value[0] != 0 ? TRUE : FALSE; }
inline UINT16 ExprStringId(const EXPR_VALUE *V) { return ReadUint16(V->Value); }
inline VOID ExprSetNumber(EXPR_VALUE *V, UINT8 Type, UINT64 Number) {
  ZeroMem(V, sizeof *V);
  V->Type = Type;
  CopyMem(V->Value, &Number, sizeof Number);
}
inline VOID ExprSetBoolean(EXPR_VALUE *V, BOOLEAN Value) {
  ExprSetNumber(V, EFI_IFR_TYPE_BOOLEAN, Value ? 1 : 0);
}
inline VOID ExprSetString(EXPR_VALUE *V, UINT16 Id) { ExprSetNumber(V, EFI_IFR_TYPE_STRING, Id); }
inline BOOLEAN ExprIsNumber(const EXPR_VALUE *V) { return V->Type <= EFI_IFR_TYPE_NUM_SIZE_64 ? TRUE : FALSE; }
// Numbers, booleans, times and dates: the operands of bit and arithmetic operators.
inline BOOLEAN ExprIsScalar(const EXPR_VALUE *V) { return V->Type <= EFI_IFR_TYPE_DATE ? TRUE : FALSE; }

// A new copy of a string of the handle in the current language (the caller
// frees it), or NULL.
CHAR16 *ExprFetchString(EFI_HII_HANDLE Handle, UINT16 Id);
// Adds Text as a new string of every language; *Result becomes its id.
// EFI_OUT_OF_RESOURCES when it cannot be added.
EFI_STATUS ExprNewString(EFI_HII_HANDLE Handle, const CHAR16 *Text, EXPR_VALUE *Result);

// The value of a question on a page, type 3 before the bytes are read.
EFI_STATUS ExprQuestionValue(UINT16 QuestionId, UINT32 PageIndex, EXPR_VALUE *Value);

// Where the value that a reference to QuestionId from PageIndex reads is
// stored, the check being evaluated standing for gCurrentCheckCondition:
// variable, offset and the bytes read. EFI_NOT_FOUND when the reference
// reads no stored value (no such question, or one of no width).
EFI_STATUS ExprQuestionStorage(UINT16 QuestionId, UINT32 PageIndex, const UINT8 *Check, UINT32 *VariableIndex,
                               UINT64 *Offset, UINT64 *Width);

// Bytes the opcode at At takes when it lies inside [At, End) and is not
// malformed (length below 2); 0 otherwise.
inline UINTN ExprOpcodeLength(const UINT8 *At, const UINT8 *End) {
  if (At == NULL || End == NULL || At >= End || (UINTN)(End - At) < 2) return 0;
  UINTN Length = At[1] & 0x7F;
  if (Length < 2 || Length > (UINTN)(End - At)) return 0;
  return Length;
}
