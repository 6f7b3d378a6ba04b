// What an edit may change of a control, for the tests of the condition
// dependencies: its evaluated condition, then the condition of each group of
// its options.
#pragma once
#include <vector>

#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/ifr/IfrWalk.h"

inline std::vector<UINT8> ShownState(CONTROL_INFO *C) {
  std::vector<UINT8> State = {EvaluateControlCondition(C)};
  const UINT8 *Op = ControlOpcode(C);
  if (Op == nullptr || !IfrOpensScope(Op)) return State;
  for (IfrScopeWalk W(Op); W.Current() != nullptr; W.Next())
    if (W.Current()[0] == EFI_IFR_SUPPRESS_IF_OP) State.push_back(EvaluateOptionCondition(C, W.Current(), nullptr));
  return State;
}
