#include "toolkit/Clock.h"

#include "Hardware.h"
#include "toolkit/ToolkitRuntime.h"

ToolkitClockState gToolkitClock;

namespace {
INT32 HighestBit(UINT64 Value) { return Value == 0 ? -1 : 63 - __builtin_clzll(Value); }

// Whole seconds times Unit, plus the remainder scaled to Unit. Both sides of
// the remainder's fraction are shifted so Rest * Unit stays within 64 bits.
UINT64 TscToUnits(UINT64 Tsc, UINT64 Unit) {
  UINT64 F = TscFrequency();
  if (F == 0) return 0;
  UINT64 Rest = Tsc % F;
  INT32 Shift = ToolkitMax(0, HighestBit(Rest) - 33);
  UINT64 Divisor = F >> Shift;
  if (Divisor == 0) return (Tsc / F) * Unit;
  return (Tsc / F) * Unit + ((Rest >> Shift) * Unit) / Divisor;
}
}  // namespace

UINT64 TscFrequency(VOID) {
  if (gToolkitClock.TicksPerSecond != 0) return gToolkitClock.TicksPerSecond;
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (Bs == NULL) return 0;
  UINT64 Before = AsmReadTsc();
  Bs->Stall(1000);
  UINT64 After = AsmReadTsc();
  gToolkitClock.TicksPerSecond = (After - Before) * 1000;
  return gToolkitClock.TicksPerSecond;
}

UINT64 TscToMilliseconds(UINT64 Tsc) { return TscToUnits(Tsc, 1000); }
UINT64 TscToNanoseconds(UINT64 Tsc) { return TscToUnits(Tsc, 1000000000ULL); }

UINT64 ToolkitNowMs(VOID) { return TscToMilliseconds(AsmReadTsc()); }
