// Control conditions over the IFR of the control's formset: the chain of
// condition scopes from the control's outermost condition down to the
// control, combined into one result; the inconsistent-if and no-submit-if
// checks; default expressions and reset-button defaults. The IFR belongs to
// other drivers: no opcode is read past the package that holds it (or past
// the control's own opcode while the chain is walked).
#include "engine/expr/Conditions.h"

#include "PostServicesProtocol.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormParser.h"
#include "engine/store/StoreBytes.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/forms/VarstoreOpcodes.h"
#include "engine/store/VariableStore.h"

namespace {

// Nested condition scopes tracked around one control; deeper ones are walked
// but take no part in the result.
constexpr UINTN kMaxLevels = 32;

// The access level of the user password, while an administrator password exists.
constexpr UINT8 kUserAccess = 1;

BOOLEAN IsConditionOp(UINT8 Op) {
  return Op == EFI_IFR_SUPPRESS_IF_OP || Op == EFI_IFR_GRAY_OUT_IF_OP || Op == EFI_IFR_DISABLE_IF_OP ||
         Op == EFI_IFR_INCONSISTENT_IF_OP || Op == EFI_IFR_NO_SUBMIT_IF_OP;
}

// The result a true condition of this opcode gives.
UINT8 CodeOf(UINT8 Op) {
  switch (Op) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
      return CONDITION_SUPPRESSED;
    case EFI_IFR_GRAY_OUT_IF_OP:
      return CONDITION_GREYED;
    case EFI_IFR_INCONSISTENT_IF_OP:
      return CONDITION_INCONSISTENT;
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return CONDITION_NO_SUBMIT;
    default:
      return CONDITION_NORMAL;
  }
}

BOOLEAN IsCheckCode(UINT8 Code) { return Code == CONDITION_INCONSISTENT || Code == CONDITION_NO_SUBMIT; }

// The length of the opcode at At when it is well formed and ends before
// Limit; 0 otherwise.
UINTN OpLength(const UINT8 *At, const UINT8 *Limit) {
  if (At == NULL || Limit == NULL || At >= Limit || (UINTN)(Limit - At) < 2) return 0;
  UINTN Length = At[1] & 0x7F;
  return Length >= 2 && Length <= (UINTN)(Limit - At) ? Length : 0;
}

// One past the END that closes the scope Open opens (past Open itself when
// it opens none); NULL when that END does not come before Limit.
const UINT8 *ScopeEnd(const UINT8 *Open, const UINT8 *Limit) {
  UINTN Length = OpLength(Open, Limit);
  if (Length == 0) return NULL;
  if (!IfrOpensScope(Open)) return Open + Length;
  UINTN Depth = 1;
  for (const UINT8 *At = Open + Length; (Length = OpLength(At, Limit)) != 0; At += Length) {
    if (At[0] == EFI_IFR_END_OP) {
      if (--Depth == 0) return At + Length;
    } else if (IfrOpensScope(At)) {
      Depth++;
    }
  }
  return NULL;
}

// One condition evaluated: its truth, the bytes to the first opcode after
// its expression (0: the walk cannot go on), and whether the expression ran
// up to the END of the condition's own scope, which then closed with it.
struct ConditionStep {
  BOOLEAN True;
  UINTN Step;
  BOOLEAN Closed;
};

BOOLEAN EndsWithEnd(const UINT8 *Condition, UINTN Position, const UINT8 *Limit) {
  const UINT8 *Stop = Condition + Position;
  const UINT8 *Last = NULL;
  const UINT8 *At = Condition;
  while (At < Stop) {
    UINTN Length = OpLength(At, Limit);
    if (Length == 0) return FALSE;
    Last = At;
    At += Length;
  }
  return At == Stop && Last != NULL && Last != Condition && Last[0] == EFI_IFR_END_OP;
}

// With Reads the condition is only looked at for what it may read (its
// result then counts as false, so the walk passes every condition that any
// value could bring into play).
ConditionStep EvaluateAt(CONTROL_INFO *Copy, const UINT8 *At, const UINT8 *Limit, EXPR_READS *Reads) {
  ConditionStep S = {FALSE, 0, FALSE};
  Copy->Condition = (UINT64)(UINTN)At;
  EXPR_VALUE Value;
  UINTN Position = 0;
  EFI_STATUS Status =
      Reads != NULL ? ScanExpression(Copy, Reads, &Value, &Position) : EvaluateExpression(Copy, &Value, &Position);
  if (EFI_ERROR(Status) || Position == 0) {
    // A failed evaluation counts as false.
    S.Step = ConditionHeaderLength(At);
    return S;
  }
  S.True = Value.Type == EFI_IFR_TYPE_BOOLEAN && Value.Value[0] != 0;
  S.Step = Position;
  S.Closed = EndsWithEnd(At, Position, Limit);
  return S;
}

// The codes of the open condition scopes, outermost first.
struct LevelList {
  UINT8 Codes[kMaxLevels];
  UINTN Depth;
  UINTN Hidden;  // levels past kMaxLevels

  VOID Push(UINT8 Code) {
    if (Depth < kMaxLevels) Codes[Depth++] = Code;
    else Hidden++;
  }
  VOID Pop() {
    if (Hidden > 0) Hidden--;
    else if (Depth > 0) Depth--;
  }
  UINTN Count() const { return Depth + Hidden; }

  // Innermost outwards: a suppressed result is final; any other result takes
  // the code of a true enclosing condition. A false condition changes
  // nothing, so an inconsistent-if inside a false suppress-if still counts.
  UINT8 Combine() const {
    UINT8 Result = CONDITION_NORMAL;
    for (UINTN I = Depth; I-- > 0 && Result != CONDITION_SUPPRESSED;)
      if (Codes[I] != CONDITION_NORMAL) Result = Codes[I];
    return Result;
  }
};

// Steps 2-5: the combined condition of Control, whose condition pointer
// opens the chain, walked up to StopAt (the control's own opcode, NULL when
// it has none). With FirstOnly the outermost condition alone counts. *Check
// gets the inconsistent-if or no-submit-if the walk ended at. With Reads the
// conditions are scanned instead of evaluated.
UINT8 WalkConditions(const CONTROL_INFO *Control, const UINT8 *StopAt, BOOLEAN FirstOnly, const UINT8 **Check,
                     EXPR_READS *Reads = NULL) {
  *Check = NULL;
  const UINT8 *First = ControlCondition(Control);
  if (First == NULL || !IsConditionOp(First[0])) return CONDITION_NORMAL;
  const UINT8 *Limit = ExpressionPackageEnd(First);
  if (StopAt != NULL && (StopAt <= First || StopAt >= Limit)) StopAt = NULL;
  if (StopAt != NULL) Limit = StopAt;
  CONTROL_INFO Copy;
  CopyMem(&Copy, Control, sizeof Copy);
  // 3.
  ConditionStep S = EvaluateAt(&Copy, First, Limit, Reads);
  UINT8 Code = CodeOf(First[0]);
  if (IsCheckCode(Code)) *Check = First;
  if (FirstOnly || (S.True && Code != CONDITION_GREYED)) return S.True ? Code : CONDITION_NORMAL;
  // 4.
  LevelList Levels;
  ZeroMem(&Levels, sizeof Levels);
  if (!S.Closed) Levels.Push(S.True ? Code : CONDITION_NORMAL);
  if (IsCheckCode(Code)) return Levels.Combine();
  const UINT8 *At = First + S.Step;
  while (S.Step != 0 && Levels.Count() > 0 && (StopAt == NULL || At < StopAt)) {
    UINTN Length = OpLength(At, Limit);
    if (Length == 0) break;
    UINT8 Op = At[0];
    if (IsConditionOp(Op)) {
      S = EvaluateAt(&Copy, At, Limit, Reads);
      if (S.Step == 0) break;
      // A check's scope holds its expression alone; the walk ends with it.
      if (IsCheckCode(CodeOf(Op))) {
        Levels.Push(S.True ? CodeOf(Op) : CONDITION_NORMAL);
        *Check = At;
        break;
      }
      if (!S.Closed) Levels.Push(S.True ? CodeOf(Op) : CONDITION_NORMAL);
      At += S.Step;
    } else if (Op == EFI_IFR_END_OP) {
      Levels.Pop();
      At += Length;
    } else if (!IfrOpensScope(At)) {
      At += Length;
    } else if (Op == EFI_IFR_FORM_OP || Op == EFI_IFR_FORM_MAP_OP) {
      Levels.Push(CONDITION_NORMAL);
      At += Length;
    } else {
      // Another scope is stepped over whole, unless the control lies in it.
      const UINT8 *End = ScopeEnd(At, Limit);
      if (End == NULL && StopAt == NULL) break;
      if (End == NULL) {
        Levels.Push(CONDITION_NORMAL);
        At += Length;
      } else {
        At = End;
      }
    }
  }
  // 5.
  return Levels.Combine();
}

// Step 6: the blob's access bits replace the condition.
UINT8 ApplyAccessBits(const CONTROL_INFO *Control, UINT8 Result) {
  UINT32 Bits = CONTROL_ACCESS_BITS(Control->Flags);
  if (Bits == 0) return Result;
  if (gStoreExternals.SystemAccessLevel() == kUserAccess) {
    if (Bits == 2) return CONDITION_GREYED;
    if (Bits == 3) return CONDITION_SUPPRESSED;
  }
  return CONDITION_NORMAL;
}

// Step 1: a form-map question's value comes from its READ expression; its
// WRITE and default expressions are evaluated for what they store.
VOID ReadFormMapValue(const CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL || !IfrOpensScope(Opcode)) return;
  const UINT8 *End = ScopeEnd(Opcode, ExpressionPackageEnd(Opcode));
  if (End == NULL) return;
  UINTN Length = 0;
  for (const UINT8 *At = Opcode + IfrLength(Opcode); (Length = OpLength(At, End)) != 0; At += Length) {
    EXPR_VALUE Value;
    if (At[0] == EFI_IFR_READ_OP) {
      if (!EFI_ERROR(EvaluateValueExpression(At, Control, &Value)) && Value.Type != EFI_IFR_TYPE_UNDEFINED)
        SetQuestionExprValue(Control->QuestionId, Control->PageIndex, &Value);
    } else if (At[0] == EFI_IFR_WRITE_OP) {
      EvaluateValueExpression(At, Control, &Value);
    } else if (At[0] == EFI_IFR_DEFAULT_OP) {
      const UINT8 *Next = At + Length;
      if (OpLength(Next, End) != 0 && Next[0] == EFI_IFR_VALUE_OP) EvaluateValueExpression(Next, Control, &Value);
    }
  }
}

// The evaluated condition with its check opcode, access bits applied.
UINT8 ControlResult(const CONTROL_INFO *Control, const UINT8 **Check) {
  *Check = NULL;
  if (Control == NULL) return CONDITION_NORMAL;
  if ((Control->Flags & CONTROL_FLAG_READ_EXPRESSION) != 0) ReadFormMapValue(Control);
  UINT8 Result = WalkConditions(Control, ControlOpcode(Control), FALSE, Check);
  return ApplyAccessBits(Control, Result);
}

BOOLEAN PageHasHandle(const PAGE_INFO *Page) { return Page->HiiHandle != 0 && Page->HiiHandle != 0xFFFF; }

// The first control of the page of Type whose condition gives Code is shown
// in a message box titled by the system string TitleId, its check's error
// string as the message; TRUE when a box was shown.
BOOLEAN ShowFirstFailedCheck(const PAGE_INFO *Page, UINT16 Type, UINT8 Code, UINT16 TitleId) {
  if (!PageHasHandle(Page)) return FALSE;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    const CONTROL_INFO *Control = GetPageControl(Page, I);
    const UINT8 *Check = NULL;
    if (Control == NULL || Control->ControlType != Type || ControlResult(Control, &Check) != Code) continue;
    EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
    POST_SERVICES_PROTOCOL *Post = NULL;
    if (EFI_ERROR(Bs()->LocateProtocol(&PostGuid, NULL, (VOID **)&Post)) || Post == NULL) continue;
    PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TitleId, NULL));
    PoolPtr<CHAR16> Message(
        GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle,
                                   IFR_FIELD(Check, EFI_IFR_INCONSISTENT_IF, Error), NULL));  // NO_SUBMIT_IF's alike
    CHAR16 Empty[1] = {0};
    UINT8 Choice = 0;
    Post->PostShowMessageBox(Title ? Title.Get() : Empty, Message ? Message.Get() : Empty, 1, &Choice);
    return TRUE;
  }
  return FALSE;
}

// The DEFAULT of the question's scope whose VALUE gives the default; NULL
// when there is none.
const UINT8 *FindDefaultValue(const UINT8 *Opcode, const UINT8 **Value, const UINT8 **End) {
  if (Opcode == NULL || !IfrOpensScope(Opcode)) return NULL;
  *End = ScopeEnd(Opcode, ExpressionPackageEnd(Opcode));
  if (*End == NULL) return NULL;
  UINTN Length = 0;
  for (const UINT8 *At = Opcode + IfrLength(Opcode); (Length = OpLength(At, *End)) != 0; At += Length) {
    const UINT8 *Next = At + Length;
    if (At[0] == EFI_IFR_DEFAULT_OP && OpLength(Next, *End) != 0 && Next[0] == EFI_IFR_VALUE_OP) {
      *Value = Next;
      return At;
    }
  }
  return NULL;
}

}  // namespace

// CHANGING (or CHANGED) stands for the whole value-change sequence, every
// other action is its own kind.
EFI_STATUS EFIAPI InvokeCallbackForAction(CONTROL_INFO *Control, EFI_BROWSER_ACTION Action) {
  UINTN Kind = Action == EFI_BROWSER_ACTION_CHANGING || Action == EFI_BROWSER_ACTION_CHANGED ? CALLBACK_KIND_VALUE_CHANGE
                                                                                              : (UINTN)Action;
  return InvokeConfigAccessCallback(Control, Control != NULL ? Control->QuestionId : 0, 0, Kind);
}

UINTN EFIAPI OptionConditionAlone(CONTROL_INFO *Control, const UINT8 *Condition) {
  return EvaluateOptionCondition(Control, Condition, NULL);
}

UINT8 EFIAPI EvaluateControlCondition(const CONTROL_INFO *Control) {
  const UINT8 *Check = NULL;
  return ControlResult(Control, &Check);
}

EFI_STATUS EFIAPI ScanControlConditions(const CONTROL_INFO *Control, EXPR_READS *Reads) {
  if (Control == NULL || Reads == NULL || Reads->Read == NULL) return EFI_INVALID_PARAMETER;
  // A READ expression runs before every evaluation and may store anything.
  if ((Control->Flags & CONTROL_FLAG_READ_EXPRESSION) != 0) Reads->Unknown = TRUE;
  const UINT8 *Check = NULL;
  WalkConditions(Control, ControlOpcode(Control), FALSE, &Check, Reads);
  // The conditions of its options, inside the question's own scope.
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return EFI_SUCCESS;
  CONTROL_INFO Copy;
  CopyMem(&Copy, Control, sizeof Copy);
  for (IfrBoundedScopeWalk W(Opcode, ExpressionPackageEnd(Opcode)); W.Current() != NULL; W.Next()) {
    UINT8 Op = W.Current()[0];
    if (Op != EFI_IFR_SUPPRESS_IF_OP && Op != EFI_IFR_GRAY_OUT_IF_OP && Op != EFI_IFR_DISABLE_IF_OP) continue;
    Copy.Condition = (UINT64)(UINTN)W.Current();
    EXPR_VALUE Ignored;
    UINTN Position = 0;
    LOG_IF_FAILED(ScanExpression(&Copy, Reads, &Ignored, &Position));
  }
  return EFI_SUCCESS;
}

UINT8 EFIAPI EvaluateOptionCondition(const CONTROL_INFO *Control, const UINT8 *Condition, const UINT8 *Option) {
  if (Control == NULL || Condition == NULL) return CONDITION_NORMAL;
  CONTROL_INFO Temporary;
  CopyMem(&Temporary, Control, sizeof Temporary);
  Temporary.Condition = (UINT64)(UINTN)Condition;
  Temporary.Opcode = (UINT64)(UINTN)Option;
  const UINT8 *Check = NULL;
  return WalkConditions(&Temporary, Option, Option == NULL, &Check);
}

BOOLEAN EFIAPI CheckPageInconsistency(const PAGE_INFO *Page) {
  if (Page == NULL) return FALSE;
  return ShowFirstFailedCheck(Page, CONTROL_TYPE_INCONSISTENT_IF, CONDITION_INCONSISTENT, STRING_INCONSISTENCY_ERROR);
}

BOOLEAN EFIAPI CheckNoSubmit(VOID) {
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page))) continue;
    if (ShowFirstFailedCheck(Page, CONTROL_TYPE_NO_SUBMIT_IF, CONDITION_NO_SUBMIT, STRING_SUBMIT_ERROR)) return TRUE;
  }
  return FALSE;
}

UINT16 EFIAPI EvaluateDefaultExpression(const CONTROL_INFO *Control, UINT8 *Value, UINTN ValueSize) {
  if (Control == NULL || Value == NULL) return 0;
  const UINT8 *Expression = NULL;
  const UINT8 *End = NULL;
  const UINT8 *Default = FindDefaultValue(ControlOpcode(Control), &Expression, &End);
  if (Default == NULL) return 0;
  CONTROL_INFO Temporary;
  CopyMem(&Temporary, Control, sizeof Temporary);
  Temporary.Condition = (UINT64)(UINTN)Expression;
  EXPR_VALUE Result;
  UINTN Position = 0;
  if (EFI_ERROR(EvaluateExpression(&Temporary, &Result, &Position))) return 0;
  if (Result.Type >= EFI_IFR_TYPE_OTHER) return 0;
  // A buffer value is as wide as the question's storage, but never wider
  // than the bytes an expression value carries.
  UINT16 Storage = GetQuestionStorageWidth(Control);
  UINT16 Width = Storage < sizeof Result.Value ? Storage : (UINT16)sizeof Result.Value;
  UINT8 Bytes[sizeof Result.Value + 8];
  ZeroMem(Bytes, sizeof Bytes);
  // The value is the expression's, not a field of the opcode: no opcode bounds it.
  IfrValueToBytes(Result.Type, Result.Value, &Width, Bytes, NULL, NULL);
  if (Width > sizeof Bytes) return 0;
  // A value wider than the question (a 64-bit sum for a byte) is cut to the
  // question, so that the bytes after it are not overwritten.
  if (Storage != 0 && Width > Storage) Width = Storage;
  if (Width > ValueSize) return 0;
  CopyMem(Value, Bytes, Width);
  return Width;
}

EFI_STATUS EFIAPI ApplyResetButtonDefaults(const CONTROL_INFO *Button, UINT16 DefaultId) {
  PAGE_INFO *Page = NULL;
  if (Button == NULL || EFI_ERROR(GetPageInfo(Button->PageIndex, &Page)) || !PageHasHandle(Page))
    return EFI_UNSUPPORTED;
  EFI_STATUS Status = EFI_SUCCESS;
  UINT32 SavedPage = gVariableStore.CurrentPageIndex;
  gVariableStore.CurrentPageIndex = Button->PageIndex;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    const UINT8 *Opcode = ControlOpcode(Control);
    if (Opcode == NULL) continue;
    UINT32 Var = Control->VariableIndex;
    UINT64 Offset = IfrGetVarOffset(Opcode);
    // 1. The per-default-id entries {UINT16 id; value} after the two defaults.
    UINT16 W = Control->ValueWidth;
    UINT16 Width = Control->DefaultWidth != 0 && Control->DefaultWidth < W ? Control->DefaultWidth : W;
    const UINT8 *Entry = (const UINT8 *)(Control + 1) + 2 * (UINTN)W;
    for (UINT8 E = 0; W != 0 && E < Control->DefaultEntryCount; E++, Entry += W + 2)
      if (ReadUint16(Entry) == DefaultId) Status = SetVariableValue(Var, Offset, Width, Entry + 2);
    // 2.
    if ((Control->Flags & CONTROL_FLAG_DEFAULT_EXPRESSION) == 0) continue;
    UINT8 Value[32];
    UINT16 Computed = EvaluateDefaultExpression(Control, Value, sizeof Value);
    if (Computed == 0) continue;
    Status = SetVariableValue(Var, Offset, Computed, Value);
    if (DefaultId == 1)
      Status = CopyVariableBytes(VARIABLE_COPY_WRITE, &gVariableStore.StdDefaults, Var, Offset, Computed, Value);
  }
  gVariableStore.CurrentPageIndex = SavedPage;
  return Status;
}
