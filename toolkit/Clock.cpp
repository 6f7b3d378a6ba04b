#include "toolkit/Clock.h"

#include "Hardware.h"
#include "toolkit/ToolkitRuntime.h"

ToolkitClockState gToolkitClock;

namespace {
UINT64 MeasureTicksPerSecond() {
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (Bs == NULL) return 0;
  UINT64 Before = AsmReadTsc();
  Bs->Stall(1000);
  UINT64 After = AsmReadTsc();
  return (After - Before) * 1000;
}

INT32 HighestBit(UINT64 Value) { return Value == 0 ? -1 : 63 - __builtin_clzll(Value); }
}  // namespace

UINT64 TscToMilliseconds(UINT64 Tsc) {
  if (gToolkitClock.TicksPerSecond == 0) gToolkitClock.TicksPerSecond = MeasureTicksPerSecond();
  UINT64 F = gToolkitClock.TicksPerSecond;
  if (F == 0) return 0;
  UINT64 Rest = Tsc % F;
  // Shift both sides of the fraction so Rest * 1000 stays within 64 bits.
  INT32 Shift = HighestBit(Rest) - 33;
  if (Shift < 0) Shift = 0;
  UINT64 Divisor = F >> Shift;
  if (Divisor == 0) return (Tsc / F) * 1000;
  return (Tsc / F) * 1000 + ((Rest >> Shift) * 1000) / Divisor;
}

UINT64 ToolkitNowMs(VOID) { return TscToMilliseconds(AsmReadTsc()); }
