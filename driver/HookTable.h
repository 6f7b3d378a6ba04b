// The firmware's hook table: every hook id with its shape, its entry function
// and its handlers in the order they run. The wiring hands it to the
// dispatcher (engine/hooks/Hooks.h).
#pragma once
#include "engine/hooks/Hooks.h"

extern const HOOK_GROUP SetupHookTable[];
