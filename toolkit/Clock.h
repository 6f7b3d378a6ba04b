// The toolkit's only clock: the time-stamp counter in milliseconds.
#pragma once
#include "efi/Base.h"

struct ToolkitClockState {
  UINT64 TicksPerSecond;  // measured once across a 1 ms Stall; 0 until then
};
extern ToolkitClockState gToolkitClock;

// Time-stamp-counter ticks per second, measured on the first call across a
// 1000-microsecond Stall and kept; 0 while it cannot be measured.
UINT64 TscFrequency(VOID);

// Milliseconds (nanoseconds) of a counter reading; 0 while the frequency is unknown.
UINT64 TscToMilliseconds(UINT64 Tsc);
UINT64 TscToNanoseconds(UINT64 Tsc);

// TscToMilliseconds of the counter now.
UINT64 ToolkitNowMs(VOID);
