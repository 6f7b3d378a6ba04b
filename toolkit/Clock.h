// The toolkit's only clock: the time-stamp counter in milliseconds.
#pragma once
#include "efi/Base.h"

struct ToolkitClockState {
  UINT64 TicksPerSecond;  // measured once across a 1 ms Stall; 0 until then
};
extern ToolkitClockState gToolkitClock;

// Milliseconds of a counter reading. The counter frequency is measured on the
// first call (0 is returned while it cannot be measured).
UINT64 TscToMilliseconds(UINT64 Tsc);

// TscToMilliseconds of the counter now.
UINT64 ToolkitNowMs(VOID);
