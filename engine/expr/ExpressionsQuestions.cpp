// Question values as expression values: the controls of a page found by
// question id, their bytes read from and written to the variable cache, and
// the question-reference opcodes of the evaluation loop.
#include "engine/config/ConfigCallbacks.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExpressionsInternal.h"
#include "engine/forms/FormParser.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"
#include "engine/core/TextUtil.h"

namespace {

struct QuestionMatch {
  PAGE_INFO *Page;
  CONTROL_INFO *Control;
  UINT32 Index;
};

BOOLEAN IsCheckEntry(const CONTROL_INFO *C) {
  return C->ControlType == CONTROL_TYPE_INCONSISTENT_IF || C->ControlType == CONTROL_TYPE_NO_SUBMIT_IF ? TRUE : FALSE;
}

// CheckOnly: the entries of the check being evaluated; otherwise every
// control but check entries.
BOOLEAN Matches(const CONTROL_INFO *C, UINT16 QuestionId, BOOLEAN CheckOnly) {
  if (C == NULL || C->QuestionId != QuestionId) return FALSE;
  if (CheckOnly) return ControlCondition(C) == gCurrentCheckCondition ? TRUE : FALSE;
  return IsCheckEntry(C) ? FALSE : TRUE;
}

BOOLEAN FindOnPage(PAGE_INFO *Page, UINT16 QuestionId, BOOLEAN CheckOnly, QuestionMatch *Match) {
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *C = GetPageControl(Page, I);
    if (!Matches(C, QuestionId, CheckOnly)) continue;
    *Match = {Page, C, I};
    return TRUE;
  }
  return FALSE;
}

// The index's controls of the question: the first match on the page, else
// the first on another page, as the walk of the pages finds them.
EFI_STATUS FindIndexed(Span<const QUESTION_INDEX_ENTRY> Entries, UINT16 QuestionId, UINT32 PageIndex,
                       BOOLEAN CheckOnly, QuestionMatch *Match) {
  BOOLEAN Elsewhere = FALSE;
  for (const QUESTION_INDEX_ENTRY &E : Entries) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(E.PageIndex, &Page))) continue;
    CONTROL_INFO *C = GetPageControl(Page, E.Slot);
    if (!Matches(C, QuestionId, CheckOnly)) continue;
    if (E.PageIndex == PageIndex) {
      *Match = {Page, C, E.Slot};
      return EFI_SUCCESS;
    }
    if (!Elsewhere) *Match = {Page, C, E.Slot};
    Elsewhere = TRUE;
  }
  return Elsewhere ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The page first, then every page of the same HII handle.
EFI_STATUS FindQuestion(UINT16 QuestionId, UINT32 PageIndex, BOOLEAN CheckOnly, QuestionMatch *Match) {
  PAGE_INFO *Page = NULL;
  if (EFI_ERROR(GetPageInfo(PageIndex, &Page)) || Page->HiiHandle == 0) return EFI_NOT_FOUND;
  Span<const QUESTION_INDEX_ENTRY> Entries;
  if (!EFI_ERROR(LookupQuestionIndex(Page->HiiHandle, QuestionId, &Entries)))
    return FindIndexed(Entries, QuestionId, PageIndex, CheckOnly, Match);
  // Without an index (no pool for one) the pages are walked.
  if (FindOnPage(Page, QuestionId, CheckOnly, Match)) return EFI_SUCCESS;
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 I = 0; I < Count; I++) {
    PAGE_INFO *Other = NULL;
    if (I == PageIndex || EFI_ERROR(GetPageInfo(I, &Other)) || Other->HiiHandle != Page->HiiHandle) continue;
    if (FindOnPage(Other, QuestionId, CheckOnly, Match)) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// min(question width, 8) bytes at the question's offset, into a type-3 value.
EFI_STATUS ReadControlValue(const CONTROL_INFO *Control, EXPR_VALUE *Value) {
  ExprSetNumber(Value, EFI_IFR_TYPE_NUM_SIZE_64, 0);
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return EFI_NOT_FOUND;
  UINTN Width = IfrGetQuestionWidth(Opcode);
  if (Width > EXPR_MAX_VALUE_BYTES) Width = EXPR_MAX_VALUE_BYTES;
  if (Width == 0) return EFI_SUCCESS;
  return GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Opcode), Width, Value->Value, FALSE);
}

// Whether the scope that Open opens holds a THIS, read inside the package.
BOOLEAN ScopeHoldsThis(const UINT8 *Open) {
  const UINT8 *End = ExpressionPackageEnd(Open);
  UINTN Length = ExprOpcodeLength(Open, End);
  if (Length == 0 || !IfrOpensScope(Open)) return FALSE;
  UINTN Depth = 1;
  for (const UINT8 *At = Open + Length; Depth > 0;) {
    Length = ExprOpcodeLength(At, End);
    if (Length == 0) return FALSE;
    if (At[0] == EFI_IFR_THIS_OP) return TRUE;
    if (At[0] == EFI_IFR_END_OP) Depth--;
    else if (IfrOpensScope(At)) Depth++;
    At += Length;
  }
  return FALSE;
}

// The value of the question that owns a check entry: the nearest control
// before it that is no check entry. A string question's text becomes a new
// string.
const CONTROL_INFO *OwnerOf(const QuestionMatch &Entry) {
  for (UINT32 I = Entry.Index; I > 0; I--) {
    const CONTROL_INFO *C = GetPageControl(Entry.Page, I - 1);
    if (C != NULL && !IsCheckEntry(C)) return C;
  }
  return NULL;
}

EFI_STATUS ReadOwnerValue(const QuestionMatch &Entry, EXPR_VALUE *Value) {
  const CONTROL_INFO *Owner = OwnerOf(Entry);
  if (Owner == NULL) return EFI_NOT_FOUND;
  if (Owner->ControlType != CONTROL_TYPE_STRING) return ReadControlValue(Owner, Value);
  const UINT8 *Opcode = ControlOpcode(Owner);
  if (Opcode == NULL) return EFI_NOT_FOUND;
  UINTN Width = IfrGetQuestionWidth(Opcode);
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16)));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = Width == 0 ? EFI_SUCCESS
                                 : GetVariableValue(Owner->VariableIndex, IfrGetVarOffset(Opcode), Width, Text, FALSE);
  if (EFI_ERROR(Status)) return Status;
  if (Text.Get()[0] == 0) return EFI_NOT_STARTED;
  return ExprNewString((EFI_HII_HANDLE)(UINTN)Owner->HiiHandle, Text, Value);
}

// While a check runs its own entry stands for the question it checks (when
// its expression uses THIS); any other reference reads the question itself.
EFI_STATUS FindForValue(UINT16 QuestionId, UINT32 PageIndex, QuestionMatch *Match, BOOLEAN *IsOwnerEntry) {
  *IsOwnerEntry = FALSE;
  if (gCurrentCheckCondition != NULL && !EFI_ERROR(FindQuestion(QuestionId, PageIndex, TRUE, Match))) {
    if (ControlOpcode(Match->Control) != NULL) return EFI_SUCCESS;
    if (ScopeHoldsThis(gCurrentCheckCondition)) {
      *IsOwnerEntry = TRUE;
      return EFI_SUCCESS;
    }
  }
  return FindQuestion(QuestionId, PageIndex, FALSE, Match);
}

EFI_STATUS QuestionOf(EXPR_CONTEXT *Context, UINT16 QuestionId, EXPR_VALUE *Result) {
  return ExprQuestionValue(QuestionId, Context->Control->PageIndex, Result);
}

EFI_STATUS EvalEqIdVal(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Question, Constant;
  EFI_STATUS Status = QuestionOf(Context, IFR_FIELD(Context->Opcode, EFI_IFR_EQ_ID_VAL, QuestionId), &Question);
  if (EFI_ERROR(Status)) return Status;
  ExprSetNumber(&Constant, EFI_IFR_TYPE_NUM_SIZE_16, IFR_FIELD(Context->Opcode, EFI_IFR_EQ_ID_VAL, Value));
  ExprSetBoolean(Result, CompareExprValues(&Question, &Constant, Context->Handle) == 0);
  return EFI_SUCCESS;
}

EFI_STATUS EvalEqIdId(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE First, Second;
  EFI_STATUS Status = QuestionOf(Context, IFR_FIELD(Context->Opcode, EFI_IFR_EQ_ID_ID, QuestionId1), &First);
  if (!EFI_ERROR(Status))
    Status = QuestionOf(Context, IFR_FIELD(Context->Opcode, EFI_IFR_EQ_ID_ID, QuestionId2), &Second);
  if (EFI_ERROR(Status)) return Status;
  ExprSetBoolean(Result, CompareExprValues(&First, &Second, Context->Handle) == 0);
  return EFI_SUCCESS;
}

// Only the list entries that lie inside the opcode are compared.
EFI_STATUS EvalEqIdValList(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Question;
  const UINT8 *Op = Context->Opcode;
  EFI_STATUS Status = QuestionOf(Context, IFR_FIELD(Op, EFI_IFR_EQ_ID_VAL_LIST, QuestionId), &Question);
  if (EFI_ERROR(Status)) return Status;
  const UINTN List = IFR_OFFSET(EFI_IFR_EQ_ID_VAL_LIST, ValueList);
  UINTN Length = IfrLength(Op);
  UINTN Count = IFR_FIELD(Op, EFI_IFR_EQ_ID_VAL_LIST, ListLength);
  UINTN Fits = Length > List ? (Length - List) / sizeof(UINT16) : 0;
  if (Count > Fits) Count = Fits;
  UINT16 Low = (UINT16)ExprNumber(&Question);
  BOOLEAN Found = FALSE;
  for (UINTN I = 0; I < Count && !Found; I++) Found = IfrRead<UINT16>(Op, List + sizeof(UINT16) * I) == Low;
  ExprSetBoolean(Result, Found);
  return EFI_SUCCESS;
}

EFI_STATUS EvalQuestionRef1(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  return QuestionOf(Context, IFR_FIELD(Context->Opcode, EFI_IFR_QUESTION_REF1, QuestionId), Result);
}

// A question id operand: a number of at most 0xFFFF.
EFI_STATUS PopQuestionId(EXPR_CONTEXT *Context, UINT16 *QuestionId) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsNumber(&Value) || ExprNumber(&Value) > 0xFFFF) return EFI_NOT_FOUND;
  *QuestionId = (UINT16)ExprNumber(&Value);
  return EFI_SUCCESS;
}

EFI_STATUS EvalQuestionRef2(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT16 QuestionId = 0;
  EFI_STATUS Status = PopQuestionId(Context, &QuestionId);
  if (EFI_ERROR(Status)) return Status;
  return QuestionOf(Context, QuestionId, Result);
}

// Whether the page's package list was installed by a driver whose device
// path reads as Text.
BOOLEAN PageHasDevicePath(const PAGE_INFO *Page, const CHAR16 *Text) {
  PoolPtr<CHAR16> PathText(GetHiiHandleDevicePathText((EFI_HII_HANDLE)(UINTN)Page->HiiHandle));
  return PathText && CompareStringN(PathText, Text, (UINTN)-1) == 0 ? TRUE : FALSE;
}

// The top-level pages of the driver whose device path the string names:
// *Count of them, *PageIndex the last.
VOID CountDevicePathPages(EXPR_CONTEXT *Context, UINT16 PathId, UINTN *Count, UINT32 *PageIndex) {
  *Count = 0;
  if (Bs() == NULL || gSetupData.PageList == NULL) return;
  PoolPtr<CHAR16> Text(ExprFetchString(Context->Handle, PathId));
  if (!Text) return;
  for (UINT32 I = 0; I < gSetupData.PageList->Count; I++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(I, &Page)) || Page->ParentPageIndex != 0) continue;
    if (Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF) continue;
    if (!PageHasDevicePath(Page, Text)) continue;
    (*Count)++;
    *PageIndex = I;
  }
}

EFI_STATUS EvalQuestionRef3(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT16 QuestionId = 0;
  EFI_STATUS Status = PopQuestionId(Context, &QuestionId);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Op = Context->Opcode;
  UINT32 PageIndex = Context->Control->PageIndex;
  static const EFI_GUID kNoGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EFI_GUID Formset = kNoGuid;
  Formset = IFR_FIELD(Op, EFI_IFR_QUESTION_REF3_3, Guid);  // zeros when the opcode has none
  UINT16 PathId = IFR_FIELD(Op, EFI_IFR_QUESTION_REF3_2, DevicePath);
  if (!SameGuid(&Formset, &kNoGuid)) {
    Status = FindPageByFormsetGuid(&Formset, &PageIndex);
    if (EFI_ERROR(Status)) return Status;
  } else if (PathId != 0) {
    UINTN Count = 0;
    UINT32 Found = 0;
    CountDevicePathPages(Context, PathId, &Count, &Found);
    if (Count > 1) {
      Context->EndUndecided = TRUE;
      return EFI_SUCCESS;
    }
    if (Count == 1) PageIndex = Found;
  }
  return ExprQuestionValue(QuestionId, PageIndex, Result);
}

EFI_STATUS EvalThis(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  return QuestionOf(Context, Context->Control->QuestionId, Result);
}

}  // namespace

EFI_STATUS ExprQuestionValue(UINT16 QuestionId, UINT32 PageIndex, EXPR_VALUE *Value) {
  ExprSetNumber(Value, EFI_IFR_TYPE_NUM_SIZE_64, 0);
  QuestionMatch Match;
  BOOLEAN IsOwnerEntry = FALSE;
  EFI_STATUS Status = FindForValue(QuestionId, PageIndex, &Match, &IsOwnerEntry);
  if (EFI_ERROR(Status)) return Status;
  return IsOwnerEntry ? ReadOwnerValue(Match, Value) : ReadControlValue(Match.Control, Value);
}

EFI_STATUS ExprQuestionStorage(UINT16 QuestionId, UINT32 PageIndex, const UINT8 *Check, UINT32 *VariableIndex,
                               UINT64 *Offset, UINT64 *Width) {
  QuestionMatch Match;
  BOOLEAN IsOwnerEntry = FALSE;
  const UINT8 *Saved = gCurrentCheckCondition;
  gCurrentCheckCondition = Check;
  EFI_STATUS Status = FindForValue(QuestionId, PageIndex, &Match, &IsOwnerEntry);
  gCurrentCheckCondition = Saved;
  if (EFI_ERROR(Status)) return EFI_NOT_FOUND;
  const CONTROL_INFO *Control = IsOwnerEntry ? OwnerOf(Match) : Match.Control;
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return EFI_NOT_FOUND;
  // As the reads above take them: a check's string owner whole, any other
  // value cut to what an expression value holds.
  UINT64 Bytes = IfrGetQuestionWidth(Opcode);
  if (!(IsOwnerEntry && Control->ControlType == CONTROL_TYPE_STRING) && Bytes > EXPR_MAX_VALUE_BYTES)
    Bytes = EXPR_MAX_VALUE_BYTES;
  if (Bytes == 0) return EFI_NOT_FOUND;
  *VariableIndex = Control->VariableIndex;
  *Offset = IfrGetVarOffset(Opcode);
  *Width = Bytes;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetQuestionExprValue(UINT16 QuestionId, UINT32 PageIndex, EXPR_VALUE *Value) {
  if (Value == NULL) return EFI_INVALID_PARAMETER;
  return ExprQuestionValue(QuestionId, PageIndex, Value);
}

EFI_STATUS EFIAPI SetQuestionExprValue(UINT16 QuestionId, UINT32 PageIndex, const EXPR_VALUE *Value) {
  if (Value == NULL) return EFI_INVALID_PARAMETER;
  QuestionMatch Match;
  BOOLEAN IsOwnerEntry = FALSE;
  EFI_STATUS Status = FindForValue(QuestionId, PageIndex, &Match, &IsOwnerEntry);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Opcode = ControlOpcode(Match.Control);
  if (IsOwnerEntry || Opcode == NULL) return EFI_UNSUPPORTED;
  UINTN Width = IfrGetQuestionWidth(Opcode);
  if (Width > EXPR_MAX_VALUE_BYTES) Width = EXPR_MAX_VALUE_BYTES;
  if (Width == 0) return EFI_SUCCESS;
  return SetVariableValue(Match.Control->VariableIndex, IfrGetVarOffset(Opcode), Width, Value->Value);
}

EFI_STATUS EFIAPI FindPageByFormsetGuid(const EFI_GUID *FormsetGuid, UINT32 *PageIndex) {
  if (FormsetGuid == NULL || PageIndex == NULL || gSetupData.PageList == NULL) return EFI_INVALID_PARAMETER;
  for (UINT32 I = 0; I < gSetupData.PageList->Count; I++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(I, &Page))) continue;
    const FORMSET_GUID_RECORD *Record = GetFormsetRecord(Page->FormsetIndex);
    if (Record == NULL || !SameGuid(&Record->FormsetGuid, FormsetGuid)) continue;
    *PageIndex = I;
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}

const EXPR_HANDLER_ENTRY kExprQuestionHandlers[] = {
    {EFI_IFR_EQ_ID_VAL_OP, EvalEqIdVal},          {EFI_IFR_EQ_ID_ID_OP, EvalEqIdId},
    {EFI_IFR_EQ_ID_VAL_LIST_OP, EvalEqIdValList}, {EFI_IFR_QUESTION_REF1_OP, EvalQuestionRef1},
    {EFI_IFR_QUESTION_REF2_OP, EvalQuestionRef2}, {EFI_IFR_QUESTION_REF3_OP, EvalQuestionRef3},
    {EFI_IFR_THIS_OP, EvalThis},
};
const UINTN kExprQuestionHandlerCount = ARRAY_SIZE(kExprQuestionHandlers);
