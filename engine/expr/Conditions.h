// Control conditions: how a control is shown (normal, suppressed, greyed),
// whether a page or the whole setup may be left (inconsistent-if and
// no-submit-if checks), a question's default expression and the defaults of a
// reset button. Conditions are IFR expressions evaluated over the variable
// cache; a condition whose evaluation fails counts as false.
#pragma once
#include "SetupTypes.h"
#include "engine/expr/Expressions.h"
#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"

// Condition results of a control.
#define CONDITION_NORMAL 0
#define CONDITION_SUPPRESSED 1  // a true SUPPRESS_IF or DISABLE_IF
#define CONDITION_GREYED 3      // a true GRAY_OUT_IF
#define CONDITION_INCONSISTENT 4
#define CONDITION_NO_SUBMIT 5

// The access bits of a control's flags (bits 1-2, from the blob): when set
// they replace the evaluated condition.
#define CONTROL_ACCESS_BITS(Flags) (((Flags) >> 1) & 3)

// The string ids of the check boxes' titles in the system's own package.
#define STRING_INCONSISTENCY_ERROR 76
#define STRING_SUBMIT_ERROR 77

// How the control is shown now. A form-map question first reads its value
// through its READ expression.
UINT8 EFIAPI EvaluateControlCondition(const CONTROL_INFO *Control);
// The condition at Condition around one option of the control's question:
// with Option, every condition between them counts; without, the condition
// at Condition alone.
UINT8 EFIAPI EvaluateOptionCondition(const CONTROL_INFO *Control, const UINT8 *Condition, const UINT8 *Option);

// Everything that EvaluateControlCondition and the conditions of the
// control's options may read, whatever the values are, given to Reads.
// EFI_INVALID_PARAMETER without a control or Reads.
EFI_STATUS EFIAPI ScanControlConditions(const CONTROL_INFO *Control, EXPR_READS *Reads);

// The first inconsistent-if of the page that holds is shown in a message
// box ("Inconsistency error" and its error string); TRUE when one was shown.
// Without the POST services no box can be shown and the check goes on.
BOOLEAN EFIAPI CheckPageInconsistency(const PAGE_INFO *Page);
// The same for the first no-submit-if of any page ("Submit error").
BOOLEAN EFIAPI CheckNoSubmit(VOID);

// Evaluates the VALUE expression of the question's DEFAULT into Value (at
// most ValueSize bytes) by its IFR type, buffer values at the question's
// storage width; the bytes written, 0 when there is no such default or its
// evaluation failed.
UINT16 EFIAPI EvaluateDefaultExpression(const CONTROL_INFO *Control, UINT8 *Value, UINTN ValueSize);
// Writes into the cache every default of the button's page whose default id
// is DefaultId, and every default expression (with DefaultId 1 also into the
// standard-defaults copy). EFI_UNSUPPORTED when the page has no handle; else
// the status of the last write (EFI_SUCCESS when there was none).
EFI_STATUS EFIAPI ApplyResetButtonDefaults(const CONTROL_INFO *Button, UINT16 DefaultId);

// The variable store's view of this module: a control's config-access
// callback by browser action (CHANGING or CHANGED stands for the whole
// value-change sequence), and the condition at Condition alone around an
// option (1 when it suppresses the option).
EFI_STATUS EFIAPI InvokeCallbackForAction(CONTROL_INFO *Control, EFI_BROWSER_ACTION Action);
UINTN EFIAPI OptionConditionAlone(CONTROL_INFO *Control, const UINT8 *Condition);
