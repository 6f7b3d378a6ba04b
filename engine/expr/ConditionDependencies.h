// Which controls a change of a stored value may show differently: a reverse
// index from every value that the question references of a control's
// conditions read (the variable, offset and bytes of the question found) to
// the control, covering the conditions around the control and those of its
// options. After an edit the screens evaluate only those controls again
// instead of every control of every page.
//
// A condition that reads what no look at its opcodes can name (a rule, a
// question id computed on the stack, a form-map READ expression) makes its
// control a dependent of every change. The index is built from the current
// tables on the first query after the question index was built again (a
// parse, a dynamic formset, a package change, a re-parse).
#pragma once
#include "SetupTypes.h"
#include "base/PoolArray.h"
#include "efi/Efi.h"

// One value a control's conditions read.
struct CONDITION_READ {
  UINT64 Offset;
  UINT32 VariableIndex;
  UINT32 Width;
  UINT32 PageIndex;  // the control: its page and its place there
  UINT32 Slot;
};

struct CONDITION_CONTROL_SLOT {
  UINT32 PageIndex;
  UINT32 Slot;
};

struct ConditionDependenciesState {
  PoolArray<CONDITION_READ, 256> Reads;  // sorted by variable, then offset
  PoolArray<CONDITION_CONTROL_SLOT, 16> Always;
  UINT64 WidestRead;
  UINT64 Serial;  // of the question index it was built over; 0: none
};
extern ConditionDependenciesState gConditionDependencies;

// The controls to evaluate again after one or more changes: collect each
// value written (a driver's callback or a hook that may have written others
// is a change of what it wrote, or of everything), then evaluate the named
// controls, or every control with All. The pointers hold until the tables
// change. Zeroed is empty; FreeConditionDependents empties it again.
struct CONDITION_DEPENDENTS {
  BOOLEAN All;  // the change cannot be followed: evaluate every control
  PoolArray<CONTROL_INFO *, 64> Controls;  // in address order, each once
};

// Adds the controls whose conditions may read bytes [Offset, Offset + Width)
// of variable VariableIndex, once they are written. A converted variable (the
// language, the boot, driver and legacy orders) counts as changed whole, and
// so does one whose cached bytes end inside the range (the write may have
// given it its first ones, readable only since). EFI_INVALID_PARAMETER
// without Dependents; EFI_NOT_READY without tables and EFI_OUT_OF_RESOURCES,
// both with All set.
EFI_STATUS EFIAPI CollectVariableDependents(UINT32 VariableIndex, UINT64 Offset, UINT64 Width,
                                            CONDITION_DEPENDENTS *Dependents);
// The same for the stored value of the question of Changed; All is set when
// it has none the index can follow.
EFI_STATUS EFIAPI CollectQuestionDependents(const CONTROL_INFO *Changed, CONDITION_DEPENDENTS *Dependents);
// True when Control is to be evaluated again (always with All).
BOOLEAN EFIAPI IsConditionDependent(const CONDITION_DEPENDENTS *Dependents, const CONTROL_INFO *Control);
VOID EFIAPI FreeConditionDependents(CONDITION_DEPENDENTS *Dependents);

// Frees the index; the next query builds it again.
VOID EFIAPI FreeConditionDependencies(VOID);
