// The event and TPL model of the simulated machine, for tests, the simulator
// and the other host modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "efi/Efi.h"

namespace host {

// Events created and not yet closed.
size_t LiveEventCount();
// True when Event is an event created and not yet closed.
bool IsLiveEvent(EFI_EVENT Event);
// The task priority level the firmware runs at now.
EFI_TPL CurrentTpl();
// Notify functions queued and waiting for the TPL to drop.
size_t PendingNotifyCount();

// Signals every event of a group, as SignalEvent on a member would; for the
// firmware's own phases (ready to boot, exit boot services) when the caller
// holds no member event. Returns the number of member events.
size_t SignalEventGroup(const EFI_GUID &Group);

// The watchdog as SetWatchdogTimer left it.
struct WatchdogInfo {
  bool Armed = false;
  uint64_t Due100ns = 0;
  uint64_t TimeoutSeconds = 0;
  uint64_t Code = 0;
  std::u16string Data;
};
WatchdogInfo Watchdog();

// The platform's monotonic counter: the high 32 bits are shared with the
// runtime service GetNextHighMonotonicCount, which calls this to bump them.
uint32_t NextHighMonotonicCount();

}  // namespace host
