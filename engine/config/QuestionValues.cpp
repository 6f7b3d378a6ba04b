// Question values beyond the cache: clock-backed dates and times, the refresh
// of one control from its storage, and the lookups of the question behind a
// control's condition.
#include "engine/config/QuestionValues.h"

#include "engine/config/ConfigStrings.h"
#include "engine/core/DriverLib.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

UINT8 StorageOf(const UINT8 *Opcode) {
  // A REF's question flags, else the question's own flags (DATE and TIME keep
  // their storage there).
  UINT8 Flags = Opcode[0] == EFI_IFR_REF_OP ? IFR_FIELD(Opcode, EFI_IFR_REF, Question.Flags)
                                            : IFR_FIELD(Opcode, EFI_IFR_DATE, Flags);
  return (UINT8)(Flags & QUESTION_STORAGE_MASK);
}

BOOLEAN IsDateControl(const CONTROL_INFO *Control, const UINT8 *Opcode) {
  return Control->ControlType == CONTROL_TYPE_DATE || (Opcode != NULL && Opcode[0] == EFI_IFR_DATE_OP);
}

BOOLEAN IsConditionOpcode(const UINT8 *Op) {
  return Op != NULL && (Op[0] == EFI_IFR_SUPPRESS_IF_OP || Op[0] == EFI_IFR_GRAY_OUT_IF_OP);
}

BOOLEAN IsEqualityTest(const UINT8 *Op) {
  return Op != NULL && (Op[0] == EFI_IFR_EQ_ID_VAL_OP || Op[0] == EFI_IFR_EQ_ID_VAL_LIST_OP);
}

// The variable of the question with QuestionId on a page, through its first
// control; FALSE when the page has none.
BOOLEAN VariableOfQuestion(UINT32 PageIndex, UINT16 QuestionId, UINT32 *Var) {
  UINT32 Index = 0;
  PAGE_INFO *Page = NULL;
  if (EFI_ERROR(FindControlIndexByQuestionId(PageIndex, QuestionId, &Index)) || EFI_ERROR(GetPageInfo(PageIndex, &Page)))
    return FALSE;
  CONTROL_INFO *Found = GetPageControl(Page, Index);
  if (Found == NULL) return FALSE;
  *Var = Found->VariableIndex;
  return TRUE;
}

// The variable that a condition opcode (SUPPRESS_IF or GRAY_OUT_IF, an
// optional NOT, then an equality test) tests, looked up from Control's page.
UINT32 ConditionVarIndexOf(const CONTROL_INFO *Control, const UINT8 *Condition) {
  if (!IsConditionOpcode(Condition) || IfrLength(Condition) < 2) return 0;
  const UINT8 *Test = Condition + IfrLength(Condition);
  if (IfrLength(Test) < 2) return 0;
  if (Test[0] == EFI_IFR_NOT_OP) Test += IfrLength(Test);
  if (IfrLength(Test) < 2 || !IsEqualityTest(Test)) return 0;
  UINT16 QuestionId = IFR_FIELD(Test, EFI_IFR_EQ_ID_VAL, QuestionId);  // first in every equality test

  PAGE_INFO *Own = NULL;
  UINT64 Handle = Control->HiiHandle;
  UINT32 Var = 0;
  if (!EFI_ERROR(GetPageInfo(Control->PageIndex, &Own)) && Own->HiiHandle != 0) {
    Handle = Own->HiiHandle;
    if (VariableOfQuestion(Control->PageIndex, QuestionId, &Var)) return Var;
  }
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (P == Control->PageIndex || EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle != Handle) continue;
    if (VariableOfQuestion(P, QuestionId, &Var)) return Var;
  }
  return 0;
}

const UINT8 *SpecialRecordFor(const EFI_GUID *Guid) {
  SETUP_OFFSET_TABLE *Table = gSetupData.SpecialControlList;
  if (Table == NULL) return NULL;
  for (UINT32 I = 0; I < Table->Count; I++) {
    const UINT8 *Record = (const UINT8 *)Table + OffsetTableEntry(Table, I);
    if (SameGuid((const EFI_GUID *)Record, Guid)) return Record;
  }
  return NULL;
}

// The stored bytes of a question for ReadControlValue: Width bytes at Offset,
// NULL when nothing could be read.
VOID *ReadStoredBytes(UINT32 Var, UINT64 Offset, UINT64 Width) {
  VARIABLE_INFO *Info = GetVariableInfo(Var);
  if (Info == NULL || Width == 0) return NULL;
  if (IsDirectNvramVariable(Var, Info)) {
    if (Info->Attributes == 0) Info->Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                  EFI_VARIABLE_RUNTIME_ACCESS;
    VariableName Name(Info);
    UINTN Size = 0;
    PoolPtr<UINT8> Whole((UINT8 *)GetVariableAlloc(Name.Text, &Info->VendorGuid, NULL, &Size));
    if (!Whole) return AllocateZeroPool((UINTN)Width);  // not stored yet: a zero value
    if (Size < Offset + Width) return NULL;
    return AllocateCopyPool((UINTN)Width, Whole.Get() + Offset);
  }
  if ((UINT64)Info->Size < Offset + Width) return NULL;
  VOID *Data = NULL;
  UINT64 Read = Width;
  if (EFI_ERROR(ReadNameValueVariable(Info, &Data, Offset, &Read))) return NULL;
  return Data;
}

}  // namespace

EFI_STATUS EFIAPI GetDateTimeValue(CONTROL_INFO *Control, EFI_TIME *Time) {
  if (Control == NULL || Time == NULL || Rt() == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return Rt()->GetTime(Time, NULL);
  switch (StorageOf(Opcode)) {
    case QUESTION_STORAGE_RTC:
      return Rt()->GetTime(Time, NULL);
    case QUESTION_STORAGE_WAKEUP: {
      BOOLEAN Enabled = FALSE, Pending = FALSE;
      return Rt()->GetWakeupTime(&Enabled, &Pending, Time);
    }
    case QUESTION_STORAGE_VARIABLE:
      break;
    default:
      return EFI_UNSUPPORTED;
  }
  UINT8 Bytes[4] = {0, 0, 0, 0};
  BOOLEAN Date = IsDateControl(Control, Opcode);
  EFI_STATUS Status =
      GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Opcode), Date ? 4 : 3, Bytes, FALSE);
  if (EFI_ERROR(Status)) return Status;
  if (Date) {
    Time->Year = ReadUint16(Bytes);
    Time->Month = Bytes[2];
    Time->Day = Bytes[3];
  } else {
    Time->Hour = Bytes[0];
    Time->Minute = Bytes[1];
    Time->Second = Bytes[2];
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetDateTimeValue(CONTROL_INFO *Control, const EFI_TIME *Time) {
  if (Control == NULL || Time == NULL || Rt() == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *Opcode = ControlOpcode(Control);
  UINT8 Storage = Opcode != NULL ? StorageOf(Opcode) : QUESTION_STORAGE_RTC;
  if (Storage == QUESTION_STORAGE_RTC) return Rt()->SetTime((EFI_TIME *)Time);
  if (Storage == QUESTION_STORAGE_WAKEUP) return Rt()->SetWakeupTime(TRUE, (EFI_TIME *)Time);
  if (Storage != QUESTION_STORAGE_VARIABLE) return EFI_UNSUPPORTED;

  BOOLEAN Date = IsDateControl(Control, Opcode);
  UINT16 Offset = IfrGetVarOffset(Opcode);
  UINT8 Old[4] = {0, 0, 0, 0};
  GetVariableValue(Control->VariableIndex, Offset, Date ? 4 : 3, Old, FALSE);
  // A field out of range keeps the stored one when that is in range.
  auto Pick = [](UINT8 New, UINT8 Stored, UINT8 Max, UINT8 Fallback) -> UINT8 {
    if (New <= Max) return New;
    return Stored <= Max ? Stored : Fallback;
  };
  UINT8 Bytes[4];
  if (Date) {
    WriteUint16(Bytes, Time->Year);
    Bytes[2] = Pick(Time->Month, Old[2], 12, 1);
    Bytes[3] = Pick(Time->Day, Old[3], 31, 1);
  } else {
    Bytes[0] = Pick(Time->Hour, Old[0], 23, 0);
    Bytes[1] = Pick(Time->Minute, Old[1], 59, 0);
    Bytes[2] = Pick(Time->Second, Old[2], 59, 0);
  }
  return SetVariableValue(Control->VariableIndex, Offset, Date ? 4 : 3, Bytes);
}

UINT16 EFIAPI GetQuestionStorageWidth(const CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Control == NULL) return 0;
  switch (Control->ControlType) {
    case CONTROL_TYPE_TEXT:
      return 2;
    case CONTROL_TYPE_DATE:
      return 4;
    case CONTROL_TYPE_TIME:
      return 3;
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_STRING:
      return IfrGetQuestionWidth(Opcode);
    case CONTROL_TYPE_ORDERED_LIST:
      return IFR_FIELD(Opcode, EFI_IFR_ORDERED_LIST, MaxContainers);
    default:
      return 0;
  }
}

EFI_STATUS EFIAPI ReadControlValue(CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return EFI_INVALID_PARAMETER;
  // 1. Offset and widths.
  UINT64 Offset = IfrGetVarOffset(Opcode);
  UINT64 Width = IfrGetQuestionWidth(Opcode);
  if (Control->ControlType == CONTROL_TYPE_ORDERED_LIST) {
    UINT8 Type = 0;
    UINTN EntrySize = 1;
    GetOptionValueType(Control, &Type, &EntrySize);
    Width = (UINT64)IFR_FIELD(Opcode, EFI_IFR_ORDERED_LIST, MaxContainers) * EntrySize;
  }
  UINT64 StorageWidth = GetQuestionStorageWidth(Control);
  // 2. The stored bytes.
  PoolPtr<UINT8> Stored((UINT8 *)ReadStoredBytes(Control->VariableIndex, Offset, StorageWidth));
  // 3.
  if (!Stored) return EFI_SUCCESS;
  if (StorageWidth < Width) return EFI_UNSUPPORTED;
  // 4.
  switch (Control->ControlType) {
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME:
      if (StorageOf(Opcode) != QUESTION_STORAGE_VARIABLE) return EFI_SUCCESS;
      break;
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_ORDERED_LIST:
    case CONTROL_TYPE_STRING:
      break;
    default:
      return EFI_UNSUPPORTED;
  }
  if (Width == 0) return EFI_SUCCESS;
  // 5. A changed value goes into the cache; an equal one asks the driver.
  PoolPtr<UINT8> Cached((UINT8 *)AllocateZeroPool((UINTN)Width));
  if (!Cached) return EFI_OUT_OF_RESOURCES;
  SETUP_VARIABLE_ARRAY *Cache = &gVariableStore.SetupVariableCache;
  EFI_STATUS Status = CopyVariableBytes(VARIABLE_COPY_READ, Cache, Control->VariableIndex, Offset, Width, Cached);
  if (EFI_ERROR(Status) || CompareMem(Cached, Stored, (UINTN)Width) != 0)
    return CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, Control->VariableIndex, Offset, Width, Stored);
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) != 0)
    return gStoreExternals.InvokeConfigAccessCallback(Control, EFI_BROWSER_ACTION_RETRIEVE);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FindControlIndexByQuestionId(UINT32 PageIndex, UINT16 QuestionId, UINT32 *Index) {
  PAGE_INFO *Page = NULL;
  EFI_STATUS Status = GetPageInfo(PageIndex, &Page);
  if (EFI_ERROR(Status)) return Status;
  if (Index == NULL) return EFI_INVALID_PARAMETER;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    const UINT8 *Opcode = ControlOpcode(GetPageControl(Page, I));
    UINT16 Id = IfrGetQuestionId(Opcode);
    if (Id == QuestionId) {
      *Index = I;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

UINT32 EFIAPI GetConditionVarIndex(CONTROL_INFO *Control) {
  if (Control == NULL) return 0;
  return ConditionVarIndexOf(Control, ControlCondition(Control));
}

const UINT8 *EFIAPI FindSpecialControlRecord(CONTROL_INFO *Control, UINT32 *VarIndex, const UINT8 **Record) {
  if (Control == NULL || VarIndex == NULL) return NULL;
  const UINT8 *Opcode = ControlOpcode(Control);
  const UINT8 *Condition = ControlCondition(Control);
  while (IsConditionOpcode(Condition)) {
    // 1. The condition's equality test, inside its scope.
    const UINT8 *Test = NULL;
    for (IfrScopeWalk W(Condition); W.Current() != NULL; W.Next())
      if (IsEqualityTest(W.Current())) {
        Test = W.Current();
        break;
      }
    if (Test == NULL) return NULL;
    // 2. A special-control record for the tested variable's GUID.
    VARIABLE_INFO *Info = GetVariableInfo(*VarIndex);
    const UINT8 *Found = Info != NULL ? SpecialRecordFor(&Info->VendorGuid) : NULL;
    if (Found != NULL) {
      if (Record != NULL) *Record = Found;
      return Test;
    }
    // 3. The next condition before the control's own opcode, if any.
    const UINT8 *Next = NULL;
    if (Opcode == NULL || Opcode <= Test) return NULL;
    for (const UINT8 *At = Test + IfrLength(Test); At < Opcode && IfrLength(At) >= 2; At += IfrLength(At))
      if (IsConditionOpcode(At)) {
        Next = At;
        break;
      }
    if (Next == NULL) return NULL;
    Condition = Next;
    *VarIndex = ConditionVarIndexOf(Control, Next);
  }
  return NULL;
}

UINT16 EFIAPI GetConditionCompareValue(CONTROL_INFO *Control, const UINT8 **Record) {
  UINT32 Var = GetConditionVarIndex(Control);
  const UINT8 *Test = FindSpecialControlRecord(Control, &Var, Record);
  if (Test == NULL) return 0xFFFE;
  if (Test[0] == EFI_IFR_EQ_ID_VAL_OP) return IFR_FIELD(Test, EFI_IFR_EQ_ID_VAL, Value);
  return IfrRead<UINT16>(Test, IFR_OFFSET(EFI_IFR_EQ_ID_VAL_LIST, ValueList));  // the first value of the list
}
