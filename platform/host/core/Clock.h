// The virtual clock. Time only moves when the firmware waits (Stall,
// WaitForEvent, a key poll, the idle hook of a device), so a test of a
// ten-second time-out runs in microseconds and the same way every time.
#pragma once
#include <cstdint>

namespace host {

// Virtual time since the machine started, in 100 ns units.
uint64_t Now100ns();

// Moves the clock forward, firing every timer that falls due on the way in
// time order (each at its own due time) and dispatching notifies as the TPL
// allows. Throws BootEnded{TimeLimit} when the configured limit is passed.
void AdvanceTime(uint64_t Delta100ns);

// The due time of the earliest armed timer, or UINT64_MAX when none is armed.
uint64_t NextTimerDue100ns();

// Time-stamp counter frequency of the simulated processor (ticks per second).
constexpr uint64_t kTscHz = 3600000000ULL;

}  // namespace host
