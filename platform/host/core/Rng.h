// The platform's random number generator protocol, as a board whose
// firmware has an entropy source carries it. Its bytes come from a generator
// seeded once per machine, so a run of the simulator repeats itself: the
// firmware cannot tell, and a test sees the same salts on every run.
//
// Trace: "rng <N> bytes" for each request that was served.
#pragma once
#include "efi/Efi.h"

namespace host {

// Installs the protocol on a new handle of the current machine (its default
// algorithm is the raw one). Returns the handle, or null.
EFI_HANDLE InstallRngProtocol();

}  // namespace host
