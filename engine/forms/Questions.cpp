// Question accessors over IFR opcodes, option lists, and the string measures
// of the screens.
#include "engine/forms/Questions.h"

#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

BOOLEAN IsPromptOpcode(UINT8 Op) {
  switch (Op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

// NUMERIC fields by the size flags: the width and the {minimum, maximum,
// step} offsets.
struct NumericLayout {
  UINT8 Bytes;
  UINTN Min, Max, Step;
};
#define NUMERIC_LAYOUT(Data)                                                                   \
  {IFR_FIELD_SIZE(EFI_IFR_NUMERIC, Data.MinValue), IFR_OFFSET(EFI_IFR_NUMERIC, Data.MinValue), \
   IFR_OFFSET(EFI_IFR_NUMERIC, Data.MaxValue), IFR_OFFSET(EFI_IFR_NUMERIC, Data.Step)}
const NumericLayout kNumeric[4] = {NUMERIC_LAYOUT(data.u8), NUMERIC_LAYOUT(data.u16), NUMERIC_LAYOUT(data.u32),
                                   NUMERIC_LAYOUT(data.u64)};

UINT64 ReadSized(const UINT8 *Opcode, UINTN Offset, UINT8 Bytes) {
  switch (Bytes) {
    case 1:
      return IfrRead<UINT8>(Opcode, Offset);
    case 2:
      return IfrRead<UINT16>(Opcode, Offset);
    case 4:
      return IfrRead<UINT32>(Opcode, Offset);
    default:
      return IfrRead<UINT64>(Opcode, Offset);
  }
}

const NumericLayout &NumericOf(const UINT8 *Opcode) {
  return kNumeric[IFR_FIELD(Opcode, EFI_IFR_NUMERIC, Flags) & EFI_IFR_NUMERIC_SIZE];
}

// True when VarStoreId names a name/value variable of the current page's formset.
BOOLEAN IsNameValueStoreOfCurrentPage(UINT16 VarStoreId) {
  PAGE_INFO *Page = NULL;
  if (EFI_ERROR(GetPageInfo(gVariableStore.CurrentPageIndex, &Page))) return FALSE;
  for (UINT32 I = 0; I < GetVariableCount(); I++) {
    VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info != NULL && Info->HiiHandle == Page->HiiHandle && (UINT16)Info->VarStoreId == VarStoreId &&
        (Info->Flags & VARIABLE_FLAG_NAME_VALUE) != 0)
      return TRUE;
  }
  return FALSE;
}

UINT64 OptionValue(const UINT8 *Option) {
  switch (IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Type)) {
    case EFI_IFR_TYPE_NUM_SIZE_16:
      return IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Value.u16);
    case EFI_IFR_TYPE_NUM_SIZE_32:
      return IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Value.u32);
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Value.u64);
    default:
      return IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Value.u8);
  }
}

// Walks the options of a question's scope that are not suppressed; Visit
// returns FALSE to stop.
template <class F>
EFI_STATUS ForEachOption(CONTROL_INFO *Control, F Visit) {
  const UINT8 *Question = ControlOpcode(Control);
  const UINT8 *Outer = NULL;  // the outermost SUPPRESS_IF around the walk
  UINTN OuterDepth = 0;
  for (IfrScopeWalk W(Question); W.Current() != NULL; W.Next()) {
    const UINT8 *Op = W.Current();
    if (Outer != NULL && Op[0] == EFI_IFR_END_OP && W.Depth() == OuterDepth + 1) {
      Outer = NULL;
      continue;
    }
    if (Op[0] == EFI_IFR_SUPPRESS_IF_OP && IfrOpensScope(Op) && Outer == NULL) {
      Outer = Op;
      OuterDepth = W.Depth();
      continue;
    }
    if (Op[0] != EFI_IFR_ONE_OF_OPTION_OP) continue;
    if (Outer != NULL && gStoreExternals.EvaluateOptionCondition(Control, Outer) == 1) continue;
    EFI_STATUS Status = EFI_SUCCESS;
    if (!Visit(Op, &Status)) return Status;
  }
  return EFI_SUCCESS;
}

// Grows both option arrays by 10 entries.
EFI_STATUS GrowOptions(UINT16 **StringIds, UINT64 **Values, UINTN Count, UINTN *Capacity) {
  UINTN NewCapacity = *Capacity + 10;
  UINT16 *Ids = (UINT16 *)ReallocateBuffer(*StringIds, Count * sizeof(UINT16), NewCapacity * sizeof(UINT16));
  if (Ids == NULL) return EFI_OUT_OF_RESOURCES;
  *StringIds = Ids;
  UINT64 *Vals = (UINT64 *)ReallocateBuffer(*Values, Count * sizeof(UINT64), NewCapacity * sizeof(UINT64));
  if (Vals == NULL) return EFI_OUT_OF_RESOURCES;
  *Values = Vals;
  *Capacity = NewCapacity;
  return EFI_SUCCESS;
}

UINTN LineCells(const CHAR16 *Start, UINTN Length) {
  PoolPtr<CHAR16> Line((CHAR16 *)AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (!Line) return 0;
  CopyMem(Line, Start, Length * sizeof(CHAR16));
  return GetStringWidth(Line) / TEXT_CELL_WIDTH;
}

}  // namespace

BOOLEAN EFIAPI IfrIsQuestion(const UINT8 *Opcode) {
  return Opcode != NULL && IsPromptOpcode(Opcode[0]) && Opcode[0] != EFI_IFR_RESET_BUTTON_OP;
}

UINT16 EFIAPI IfrGetPromptId(const UINT8 *Opcode) {
  if (Opcode == NULL || !IsPromptOpcode(Opcode[0])) return 0;
  return IFR_FIELD(Opcode, IFR_STATEMENT_HEAD, Statement.Prompt);
}

UINT16 EFIAPI IfrGetHelpId(const UINT8 *Opcode) {
  if (Opcode == NULL || (!IsPromptOpcode(Opcode[0]) && Opcode[0] != EFI_IFR_TEXT_OP)) return 0;
  return IFR_FIELD(Opcode, IFR_STATEMENT_HEAD, Statement.Help);
}

UINT16 EFIAPI IfrGetTitleId(const UINT8 *Opcode) {
  if (Opcode == NULL) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_FORM_OP:
      return IFR_FIELD(Opcode, EFI_IFR_FORM, FormTitle);
    case EFI_IFR_SUBTITLE_OP:
      return IFR_FIELD(Opcode, EFI_IFR_SUBTITLE, Statement.Prompt);
    case EFI_IFR_FORM_SET_OP:
      return IFR_FIELD(Opcode, EFI_IFR_FORM_SET, FormSetTitle);
    default:
      return 0;
  }
}

UINT64 EFIAPI IfrGetMinimum(const UINT8 *Opcode) {
  if (Opcode == NULL) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_NUMERIC_OP:
      return ReadSized(Opcode, NumericOf(Opcode).Min, NumericOf(Opcode).Bytes);
    case EFI_IFR_PASSWORD_OP:
      return IFR_FIELD(Opcode, EFI_IFR_PASSWORD, MinSize);
    case EFI_IFR_STRING_OP:
      return IFR_FIELD(Opcode, EFI_IFR_STRING, MinSize);
    default:
      return 0;
  }
}

UINT64 EFIAPI IfrGetMaximum(const UINT8 *Opcode) {
  if (Opcode == NULL) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_NUMERIC_OP:
      return ReadSized(Opcode, NumericOf(Opcode).Max, NumericOf(Opcode).Bytes);
    case EFI_IFR_PASSWORD_OP:
      return IFR_FIELD(Opcode, EFI_IFR_PASSWORD, MaxSize);
    case EFI_IFR_STRING_OP:
      return IFR_FIELD(Opcode, EFI_IFR_STRING, MaxSize);
    default:
      return 0;
  }
}

UINT64 EFIAPI IfrGetStep(const UINT8 *Opcode) {
  if (Opcode == NULL || Opcode[0] != EFI_IFR_NUMERIC_OP) return 0;
  return ReadSized(Opcode, NumericOf(Opcode).Step, NumericOf(Opcode).Bytes);
}

// ONE_OF and NUMERIC keep their size flags in the same place.
static_assert(IFR_OFFSET(EFI_IFR_ONE_OF, Flags) == IFR_OFFSET(EFI_IFR_NUMERIC, Flags), "size flags of ONE_OF");

UINT16 EFIAPI IfrGetQuestionWidth(const UINT8 *Opcode) {
  if (Opcode == NULL) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
      return (UINT16)(1U << (IFR_FIELD(Opcode, EFI_IFR_ONE_OF, Flags) & EFI_IFR_NUMERIC_SIZE));
    case EFI_IFR_CHECKBOX_OP:
      return 1;
    case EFI_IFR_PASSWORD_OP:
      return (UINT16)(2U * IFR_FIELD(Opcode, EFI_IFR_PASSWORD, MaxSize));
    case EFI_IFR_DATE_OP:
      return 4;
    case EFI_IFR_TIME_OP:
      return 3;
    case EFI_IFR_STRING_OP:
      return (UINT16)(2U * IFR_FIELD(Opcode, EFI_IFR_STRING, MaxSize));
    default:
      return 0;
  }
}

UINT16 EFIAPI IfrGetVarOffset(const UINT8 *Opcode) {
  if (Opcode == NULL || !IsPromptOpcode(Opcode[0]) ||
      !IFR_HAS_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreInfo.VarOffset))
    return 0;
  if (IsNameValueStoreOfCurrentPage(IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreId))) return 0;
  return IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreInfo.VarOffset);
}

BOOLEAN EFIAPI IfrHasNoStorage(const UINT8 *Opcode) {
  if (!IfrIsQuestion(Opcode) || !IFR_HAS_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreId)) return FALSE;
  return IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreId) == 0 ? TRUE : FALSE;
}

UINT16 EFIAPI IfrGetQuestionId(const UINT8 *Opcode) {
  return IfrIsQuestion(Opcode) ? IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.QuestionId) : 0;
}

UINT16 EFIAPI IfrGetConditionCompareValue(const UINT8 *Condition, const UINT8 *Opcode) {
  if (Condition == NULL || Opcode == NULL || Condition[0] != EFI_IFR_SUPPRESS_IF_OP || Opcode <= Condition)
    return 0xFFFF;
  // The last SUPPRESS_IF that opens before the opcode.
  const UINT8 *Last = NULL;
  for (const UINT8 *At = Condition; At < Opcode;) {
    UINT8 Length = IfrLength(At);
    if (Length < 2) return 0xFFFF;
    if (At[0] == EFI_IFR_SUPPRESS_IF_OP) Last = At;
    At += Length;
  }
  if (Last == NULL) return 0xFFFF;
  for (IfrScopeWalk W(Last); W.Current() != NULL && W.Current() < Opcode; W.Next())
    if (W.Current()[0] == EFI_IFR_EQ_ID_VAL_OP) return IFR_FIELD(W.Current(), EFI_IFR_EQ_ID_VAL, Value);
  return 0xFFFF;
}

EFI_STATUS EFIAPI CollectQuestionOptions(CONTROL_INFO *Control, UINT16 **StringIds, UINT64 **Values, UINTN *Count,
                                         UINTN *Capacity) {
  if (StringIds == NULL || Values == NULL || Count == NULL || Capacity == NULL) return EFI_INVALID_PARAMETER;
  return ForEachOption(Control, [&](const UINT8 *Option, EFI_STATUS *Status) {
    if (*Count >= *Capacity || *StringIds == NULL || *Values == NULL) {
      *Status = GrowOptions(StringIds, Values, *Count, Capacity);
      if (EFI_ERROR(*Status)) return FALSE;
    }
    (*StringIds)[*Count] = IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Option);
    (*Values)[*Count] = OptionValue(Option);
    (*Count)++;
    return TRUE;
  });
}

EFI_STATUS EFIAPI GetQuestionOptions(CONTROL_INFO *Control, EFI_HII_HANDLE *StringHandle, UINT16 **StringIds,
                                     UINT64 **Values, UINTN *Count, UINT8 *CallbackFlag, UINT16 *QuestionId) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL || StringIds == NULL || Values == NULL || Count == NULL) return EFI_INVALID_PARAMETER;
  FreePoolAndClear(StringIds);
  FreePoolAndClear(Values);
  *Count = 0;
  if ((IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.Flags) & EFI_IFR_FLAG_CALLBACK) != 0) {
    if (CallbackFlag != NULL) *CallbackFlag = 1;
    if (QuestionId != NULL) *QuestionId = IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.QuestionId);
  }
  BOOLEAN Checkbox = Opcode[0] == EFI_IFR_CHECKBOX_OP;
  UINTN Capacity = Checkbox ? 2 : 10;
  *StringIds = (UINT16 *)AllocateZeroPool(Capacity * sizeof(UINT16));
  if (*StringIds == NULL) return EFI_OUT_OF_RESOURCES;
  *Values = (UINT64 *)AllocateZeroPool(Capacity * sizeof(UINT64));
  if (*Values == NULL) {
    FreePoolAndClear(StringIds);
    return EFI_OUT_OF_RESOURCES;
  }
  if (Checkbox) {
    if (StringHandle != NULL) *StringHandle = HII_HANDLE_SYSTEM;
    (*StringIds)[0] = 6;  // "Disabled"
    (*Values)[0] = 0;
    (*StringIds)[1] = 5;  // "Enabled"
    (*Values)[1] = 1;
    *Count = 2;
    return EFI_SUCCESS;
  }
  return CollectQuestionOptions(Control, StringIds, Values, Count, &Capacity);
}

VOID EFIAPI GetOptionValueType(CONTROL_INFO *Control, UINT8 *Type, UINTN *Width) {
  ForEachOption(Control, [&](const UINT8 *Option, EFI_STATUS *) {
    UINT8 T = IFR_FIELD(Option, EFI_IFR_ONE_OF_OPTION, Type);
    UINTN W = T == EFI_IFR_TYPE_NUM_SIZE_16 ? 2 : T == EFI_IFR_TYPE_NUM_SIZE_32 ? 4 : T == EFI_IFR_TYPE_NUM_SIZE_64 ? 8 : 1;
    if (W == 1) T = EFI_IFR_TYPE_NUM_SIZE_8;
    if (Type != NULL) *Type = T;
    if (Width != NULL) *Width = W;
    return FALSE;
  });
}

UINTN EFIAPI GetStringCellWidth(EFI_HII_HANDLE Handle, EFI_STRING_ID Id) {
  if (Id == HII_STRING_ID_NONE) return 0;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(Handle, Id, NULL));
  if (!Text) return 0;
  return GetStringWidth(Text) / TEXT_CELL_WIDTH;
}

UINTN EFIAPI GetMaxLineCellWidth(EFI_HII_HANDLE Handle, EFI_STRING_ID Id) {
  if (Id == HII_STRING_ID_NONE) return 0;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(Handle, Id, NULL));
  if (!Text) return 0;
  UINTN Widest = 0;
  const CHAR16 *Line = Text;
  for (const CHAR16 *At = Text;; At++) {
    BOOLEAN Break = At[0] == 0x0D && At[1] == 0x0A;
    if (At[0] == 0 || Break) {
      UINTN Cells = LineCells(Line, (UINTN)(At - Line));
      if (Cells > Widest) Widest = Cells;
      if (At[0] == 0) break;
      At++;  // past the LF
      Line = At + 1;
    }
  }
  return Widest;
}

EFI_STRING_ID EFIAPI SetStringAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const CHAR16 *String) {
  PoolPtr<CHAR8> Languages(GetSupportedLanguages(Handle));
  if (!Languages || String == NULL) return Id;
  CHAR16 Language[64];
  for (const CHAR8 *At = Languages; *At != 0;) {
    UINTN Length = 0;
    while (At[Length] != 0 && At[Length] != ';') Length++;
    if (Length > 0 && Length < 64) {
      for (UINTN I = 0; I < Length; I++) Language[I] = (CHAR16)(UINT8)At[I];
      Language[Length] = 0;
      UINT16 NewId = SetHiiStringForLanguage(Handle, Id, Language, String);
      if (NewId != HII_STRING_ID_NONE) Id = NewId;
    }
    At += Length;
    if (*At == ';') At++;
  }
  return Id;
}
