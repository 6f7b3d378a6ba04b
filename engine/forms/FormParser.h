// The form parser: one HII formset (the IFR of a forms package) becomes pages
// appended to the form build buffers, one page per FORM or FORM_MAP and one
// control per statement, question, rule, inconsistent-if and no-submit-if.
// Other drivers' IFR is outside input: no opcode is read past the package,
// and a malformed opcode ends the formset.
#pragma once
#include "base/PoolArray.h"
#include "engine/forms/FormTables.h"

// One node of the varstore map of the formset being parsed.
struct VARSTORE_MAP_NODE {
  UINT32 VarStoreId;
  UINT16 VariableIndex;
  UINT64 HiiHandle;
  VARSTORE_MAP_NODE *Next;
};

struct FormParserState {
  // {UINT16 count; count x {form id; parent page index; page index}}, for
  // the formset being parsed; room for FormHierarchyCapacity entries.
  UINT16 *FormHierarchy;
  UINTN FormHierarchyCapacity;
  VARSTORE_MAP_NODE *VarStoreMap;
  const UINT8 *FormsetCondition;  // a condition at formset level, while open
  const EFI_GUID *FormsetGuid;
  UINT16 FormsetTitle;
  const UINT8 *PackageEnd;        // one past the forms package being parsed
};
extern FormParserState gFormParser;

// Nesting deeper than this is refused as malformed: real forms nest a few
// levels, and every open scope costs a scope-stack entry.
#define FORM_PARSER_MAX_DEPTH 512

// EFI_UNSUPPORTED for a package that is not a forms package, EFI_ABORTED
// for a formset whose class is not accepted, EFI_INVALID_PARAMETER for a
// short FORM_MAP, EFI_VOLUME_CORRUPTED for a package whose opcodes do not
// hold together before the formset ends (nothing is appended then),
// EFI_OUT_OF_RESOURCES. Sets the record's Handled byte once pages may exist.
EFI_STATUS EFIAPI ParseFormset(FORMSET_LIST_RECORD *Record);
// Parses the form that starts at Data (its FORM or FORM_MAP opcode), at most
// Length bytes, into the page being built; the bytes consumed (Length when it
// stopped early).
UINTN EFIAPI ParseForm(EFI_HII_HANDLE Handle, const UINT8 *Data, UINTN Length, PAGE_INFO **Page, UINTN *Capacity,
                       UINTN *Used);

// One per-default-id entry as ParseQuestionScope collects it.
struct QUESTION_DEFAULT_ENTRY {
  UINT16 DefaultId;
  UINT8 Value[8];
};

// What a question's scope tells the parser.
struct QUESTION_SCOPE_INFO {
  UINT16 Width;         // the value width w; 0 without a built-in default
  UINT16 BufferSize;    // bytes of Mfg and Std (at least Width)
  UINT8 *Mfg;           // manufacturing default
  UINT8 *Std;           // standard default
  PoolArray<QUESTION_DEFAULT_ENTRY, 8> Defaults;  // in the order of the DEFAULT opcodes
  UINT32 Flags;         // control flags, in and out
  UINT32 VariableIndex;
  EFI_GUID RefreshGroup;     // with CONTROL_FLAG_REFRESH_GROUP
  BOOLEAN NeedsNestedParse;  // an INCONSISTENT_IF or NO_SUBMIT_IF in the scope
};

// Reads storage, width, flags, refresh byte and built-in defaults from the
// question opcode and its scope (never past End); Condition is the question's
// condition pointer. Returns the number of per-default-id entries.
// EFI_OUT_OF_RESOURCES leaves the entries collected so far. Free the buffers
// with FreeQuestionScopeInfo.
UINTN EFIAPI ParseQuestionScope(EFI_HII_HANDLE Handle, const UINT8 *Question, const UINT8 *End,
                                const UINT8 *Condition, QUESTION_SCOPE_INFO *Info);
VOID EFIAPI FreeQuestionScopeInfo(QUESTION_SCOPE_INFO *Info);

// The page index of a form of the formset being parsed; 0 when the form id
// is not in the hierarchy.
UINT16 EFIAPI FormIdToPageIndex(UINT16 FormId);
// The parent recorded for a page index (0 when none).
UINT16 EFIAPI HierarchyParentOfPage(UINT16 PageIndex);
// Builds gFormParser.FormHierarchy for the formset whose FORM_SET opcode is
// FormSet (walked no further than End), pages numbered from FirstPageIndex.
// EFI_OUT_OF_RESOURCES.
EFI_STATUS EFIAPI BuildFormHierarchy(const UINT8 *FormSet, const UINT8 *End, UINT16 FirstPageIndex);
VOID EFIAPI FreeFormHierarchy(VOID);
// CONTROL_TYPE_CHECKBOX, or CONTROL_TYPE_SWITCH when the checkbox's scope
// holds a GUID opcode with SWITCH_CHECKBOX_GUID.
UINT16 EFIAPI GetCheckboxControlType(const UINT8 *Checkbox, const UINT8 *End);
