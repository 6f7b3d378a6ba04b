// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct FvState {};
FvState *NewFvState(const MachineConfig &) { return new FvState; }
void DeleteFvState(FvState *State) { delete State; }

}  // namespace host
