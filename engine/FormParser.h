// The form parser: one HII formset (the IFR of a forms package) becomes pages
// appended to the form build buffers, one page per FORM or FORM_MAP and one
// control per statement, question, rule, inconsistent-if and no-submit-if.
// Other drivers' IFR is outside input: no opcode is read past the package,
// and a malformed opcode ends the formset.
#pragma once
#include "engine/FormTables.h"

// Control types the parser produces.
#define CONTROL_TYPE_NONE 0
#define CONTROL_TYPE_LINK 1
#define CONTROL_TYPE_TEXT 3
#define CONTROL_TYPE_DATE 4
#define CONTROL_TYPE_TIME 5
#define CONTROL_TYPE_ONE_OF 6
#define CONTROL_TYPE_SUBTITLE 8
#define CONTROL_TYPE_INCONSISTENT_IF 9
#define CONTROL_TYPE_CHECKBOX 10
#define CONTROL_TYPE_NUMERIC 11
#define CONTROL_TYPE_PASSWORD 13
#define CONTROL_TYPE_ORDERED_LIST 15
#define CONTROL_TYPE_STRING 19
#define CONTROL_TYPE_NO_SUBMIT_IF 22
#define CONTROL_TYPE_ACTION 27
#define CONTROL_TYPE_RESET_BUTTON 28
#define CONTROL_TYPE_RULE 29
#define CONTROL_TYPE_LINK_BUILTIN 30  // from the blob only
#define CONTROL_TYPE_SWITCH 31

// {7FDE1BF0-D936-4E50-AEF6-56A16D461CB6}: a GUID opcode with it in a
// checkbox's scope makes the checkbox a switch.
#define SWITCH_CHECKBOX_GUID \
  { 0x7FDE1BF0, 0xD936, 0x4E50, { 0xAE, 0xF6, 0x56, 0xA1, 0x6D, 0x46, 0x1C, 0xB6 } }

// One node of the varstore map of the formset being parsed.
struct VARSTORE_MAP_NODE {
  UINT32 VarStoreId;
  UINT16 VariableIndex;
  UINT64 HiiHandle;
  VARSTORE_MAP_NODE *Next;
};

struct FormParserState {
  // {UINT16 count; count x {form id; parent page index; page index}}, for
  // the formset being parsed.
  UINT16 *FormHierarchy;
  VARSTORE_MAP_NODE *VarStoreMap;
  const UINT8 *FormsetCondition;  // a condition at formset level, while open
  const EFI_GUID *FormsetGuid;
  UINT16 FormsetTitle;
  const UINT8 *PackageEnd;        // one past the forms package being parsed
};
extern FormParserState gFormParser;

// EFI_UNSUPPORTED for a package that is not a forms package, EFI_ABORTED
// for a formset whose class is not accepted, EFI_INVALID_PARAMETER for a
// short FORM_MAP, EFI_OUT_OF_RESOURCES. Sets the record's Handled byte.
EFI_STATUS EFIAPI ParseFormset(FORMSET_LIST_RECORD *Record);
// Parses the form that starts at Data (its FORM or FORM_MAP opcode), at most
// Length bytes; the bytes consumed (Length when it stopped early).
UINTN EFIAPI ParseForm(EFI_HII_HANDLE Handle, const UINT8 *Data, UINTN Length, PAGE_INFO **Page, UINTN *Capacity,
                       UINTN *Used);
// Reads storage, width, flags and built-in defaults from a question's scope;
// the number of per-default-id entries. *Defaults gets a pool array of
// entries {UINT16 id; UINT64 value} (caller frees), *Mfg and *Std pool
// buffers of *Width bytes (caller frees).
UINTN EFIAPI ParseQuestionScope(EFI_HII_HANDLE Handle, const UINT8 *Question, const UINT8 *End, UINT16 *Width,
                                UINT8 **Mfg, UINT8 **Std, UINT8 **Defaults, UINT32 *Flags, UINT32 *VariableIndex,
                                const UINT8 *Condition);
UINT16 EFIAPI FormIdToPageIndex(UINT16 FormId);
EFI_STATUS EFIAPI BuildFormHierarchy(const UINT8 *FirstOpcode, const UINT8 *End, UINT16 FirstPageIndex);
UINT16 EFIAPI GetCheckboxControlType(const UINT8 *Checkbox, const UINT8 *End);
