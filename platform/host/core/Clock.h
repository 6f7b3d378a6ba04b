// The virtual clock. Time only moves when the firmware waits (Stall,
// WaitForEvent, a key poll, the idle hook of a device), so a test of a
// ten-second time-out runs in microseconds and the same way every time.
#pragma once
#include <cstdint>
#include <functional>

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

// The clock tick: a timer set with a trigger time of 0 (periodic or relative)
// fires every tick, or at the next one.
constexpr uint64_t kTimerTick100ns = 10000;  // 1 ms

// Runs Fn when the virtual clock reaches Due100ns (absolute; a time already
// past runs at the next advance, even one of zero). Host devices use this for
// scripted keys, packets and the like; a scheduled callback counts as
// something that can still happen, so WaitForEvent keeps waiting for it.
// Callbacks at the same due time run in the order they were scheduled, and
// share one order with the timers. Returns an id (never 0).
uint64_t ScheduleHostCallback(uint64_t Due100ns, std::function<void()> Fn);

// Cancels a callback that has not run yet; false when the id is unknown or it
// has already run.
bool CancelHostCallback(uint64_t Id);

// The due time of the earliest timer, host callback or watchdog expiry, or
// UINT64_MAX when nothing is scheduled.
uint64_t NextScheduledDue100ns();

// How many timers, host callbacks and watchdog expiries were ever put on the
// clock's agenda; a change means something was scheduled in between.
uint64_t ScheduledCount();

// Asks the current boot, and any later one, to end at the clock's next
// advance with BootEnded{Stopped}; 0 withdraws the request. It only stores
// Code, so a signal handler may call it.
void RequestStop(int Code);

// The Code of RequestStop, 0 while none was asked for.
int StopRequested();

}  // namespace host
