// Linked into a program, sets the stand-alone slots before main runs.
#include "StandAlone.h"

namespace {

struct Start {
  Start() { UseStandAloneSlots(); }
} gStart;

}  // namespace
