// Question values beyond the cache: questions whose value lives in the real-
// time clock or the wake-up timer, the refresh of one control's value from its
// storage, the engine's own "changed" callback and ACTION configuration
// strings, the special-control record behind a control's condition, and
// writing a block into the form browser's copy of a store.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"

// Where a date or time question keeps its value (its flags' storage bits).
#define QUESTION_STORAGE_MASK 0x30
#define QUESTION_STORAGE_VARIABLE 0x00
#define QUESTION_STORAGE_RTC 0x10
#define QUESTION_STORAGE_WAKEUP 0x20

// The value of a date or time control: from its variable, the clock or the
// wake-up timer. EFI_UNSUPPORTED for the storage bits 0x30.
EFI_STATUS EFIAPI GetDateTimeValue(CONTROL_INFO *Control, EFI_TIME *Time);
// Stores a date or time; a field out of range keeps the value stored before
// (or becomes 1 for month and day, 0 for the time fields).
EFI_STATUS EFIAPI SetDateTimeValue(CONTROL_INFO *Control, const EFI_TIME *Time);

// Refreshes the control's value in the cache from its storage; an equal value
// of an interactive control runs its RETRIEVE callback instead.
EFI_STATUS EFIAPI ReadControlValue(CONTROL_INFO *Control);
// Bytes a control type keeps in storage (its opcode gives the question's width).
UINT16 EFIAPI GetQuestionStorageWidth(const CONTROL_INFO *Control);

// The position among the page's controls of the first with QuestionId.
EFI_STATUS EFIAPI FindControlIndexByQuestionId(UINT32 PageIndex, UINT16 QuestionId, UINT32 *Index);
// The variable index of the question that the control's suppress or grey-out
// condition tests, or 0.
UINT32 EFIAPI GetConditionVarIndex(CONTROL_INFO *Control);
// The EQ_ID_VAL or EQ_ID_VAL_LIST of the control's condition that names a
// special control, with its special-control record; NULL when none does.
// *VarIndex: in, the variable the first condition tests; out, the variable of
// the condition that matched.
const UINT8 *EFIAPI FindSpecialControlRecord(CONTROL_INFO *Control, UINT32 *VarIndex, const UINT8 **Record);
// The value the control's special condition compares with, or 0xFFFE when the
// control is not special.
UINT16 EFIAPI GetConditionCompareValue(CONTROL_INFO *Control, const UINT8 **Record);

// Routes the configuration string of an ACTION question (its string id at
// byte 13 of a 15-byte opcode); nothing for other controls.
EFI_STATUS EFIAPI ProcessActionConfigString(CONTROL_INFO *Control);
// Calls the owning driver's Callback with CHANGED and a 64-bit value, then
// applies the form updates asked for meanwhile.
EFI_STATUS EFIAPI SendChangedCallback(EFI_HII_HANDLE Handle, UINT16 QuestionId, UINT64 Value);
// Writes Block into the form browser's copy of the store Guid/Name.
EFI_STATUS EFIAPI SetBrowserData(UINTN Size, const VOID *Block, const EFI_GUID *Guid, const CHAR16 *Name);
