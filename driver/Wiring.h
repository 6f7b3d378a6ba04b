// The one wiring step: every late-bound slot of every module of the driver,
// set at start-up to the routine that serves it, or to its stand-in while
// that is not built (driver/StandIns.h).
#pragma once
#include "efi/Efi.h"

// Sets every slot structure to the driver's wiring. Start-up runs it first;
// tests run it to put back what their fakes replaced.
VOID EFIAPI WireDriverModules(VOID);

// Every slot structure the wiring sets, for the start-up check: each is a
// run of pointer-sized slots.
struct SLOT_STRUCTURE {
  const CHAR8 *Name;
  const VOID *Address;
  UINTN Size;
};
extern const SLOT_STRUCTURE kSlotStructures[];
extern const UINTN kSlotStructureCount;
