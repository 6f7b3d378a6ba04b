// Question accessors: a question's strings, limits, storage offset and width
// and its option list, read from the IFR opcode of its control, and three
// string measures for the screens. The opcodes come from other drivers' forms:
// no field is read past the opcode's own length (such a field reads as 0).
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/Hii.h"

// The opcode of a control (NULL when it has none).
inline const UINT8 *ControlOpcode(const CONTROL_INFO *Control) {
  return Control != NULL ? (const UINT8 *)(UINTN)Control->Opcode : NULL;
}
inline const UINT8 *ControlCondition(const CONTROL_INFO *Control) {
  return Control != NULL ? (const UINT8 *)(UINTN)Control->Condition : NULL;
}

// An opcode's length (the low 7 bits of its second byte) and scope bit.
inline UINT8 IfrLength(const UINT8 *Opcode) { return (UINT8)(Opcode[1] & 0x7F); }
inline BOOLEAN IfrOpensScope(const UINT8 *Opcode) { return (Opcode[1] & 0x80) != 0 ? TRUE : FALSE; }

UINT16 EFIAPI IfrGetPromptId(const UINT8 *Opcode);
UINT16 EFIAPI IfrGetHelpId(const UINT8 *Opcode);
UINT16 EFIAPI IfrGetTitleId(const UINT8 *Opcode);
UINT64 EFIAPI IfrGetMinimum(const UINT8 *Opcode);
UINT64 EFIAPI IfrGetMaximum(const UINT8 *Opcode);
UINT64 EFIAPI IfrGetStep(const UINT8 *Opcode);
// Bytes of the question's value; 0 for an ordered list (its width is the
// option width times the item count) and for opcodes without a value.
UINT16 EFIAPI IfrGetQuestionWidth(const UINT8 *Opcode);
// The question's offset in its variable; 0 when its varstore is a name/value
// store of the current page's formset, or for opcodes that are no question.
UINT16 EFIAPI IfrGetVarOffset(const UINT8 *Opcode);
// True for a question of no varstore (varstore id 0), whose value lives in no
// variable: other drivers' forms have them (their offset is then 0xFFFF). Its
// control names variable 0 all the same, which is the Setup variable.
BOOLEAN EFIAPI IfrHasNoStorage(const UINT8 *Opcode);
// The question id of a question opcode (offset 6), 0 for other opcodes.
UINT16 EFIAPI IfrGetQuestionId(const UINT8 *Opcode);
// When Condition opens a SUPPRESS_IF: the value that the first EQ_ID_VAL
// after the last SUPPRESS_IF before Opcode compares with; 0xFFFF otherwise.
UINT16 EFIAPI IfrGetConditionCompareValue(const UINT8 *Condition, const UINT8 *Opcode);
// True for the opcodes that carry a question header.
BOOLEAN EFIAPI IfrIsQuestion(const UINT8 *Opcode);

// The options of a question. A checkbox has the fixed list {6 "Disabled", 0},
// {5 "Enabled", 1} of the system's own package (*StringHandle is set only for
// it); other questions list their ONE_OF_OPTIONs that are not suppressed.
// Arrays the out pointers hold are freed first; new ones come from the pool.
// *CallbackFlag and *QuestionId are set for a question with the CALLBACK flag.
EFI_STATUS EFIAPI GetQuestionOptions(CONTROL_INFO *Control, EFI_HII_HANDLE *StringHandle, UINT16 **StringIds,
                                     UINT64 **Values, UINTN *Count, UINT8 *CallbackFlag, UINT16 *QuestionId);
// Appends the options of the question's scope to the arrays, which grow by
// 10 entries when full. EFI_OUT_OF_RESOURCES when they cannot grow.
EFI_STATUS EFIAPI CollectQuestionOptions(CONTROL_INFO *Control, UINT16 **StringIds, UINT64 **Values, UINTN *Count,
                                         UINTN *Capacity);
// The IFR type and width of the first option that is not suppressed; the
// outputs stay as they were without one.
VOID EFIAPI GetOptionValueType(CONTROL_INFO *Control, UINT8 *Type, UINTN *Width);

// A string's display width in character cells; 0 for id 0xFFFF or a missing string.
UINTN EFIAPI GetStringCellWidth(EFI_HII_HANDLE Handle, EFI_STRING_ID Id);
// The cells of the widest line (lines end with CR LF).
UINTN EFIAPI GetMaxLineCellWidth(EFI_HII_HANDLE Handle, EFI_STRING_ID Id);
// Sets (Id non-zero) or creates (Id 0) String in every language of the
// package; the id the last successful language gave.
EFI_STRING_ID EFIAPI SetStringAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const CHAR16 *String);
