#include "ToolArgs.h"

namespace toolcommon {

ValuedOption StoreIn(const char *Name, std::string *Into) {
  return {Name, [Into](const std::string &Value, std::string *) {
            *Into = Value;
            return true;
          }};
}

ValuedOption AppendTo(const char *Name, std::vector<std::string> *Into) {
  return {Name, [Into](const std::string &Value, std::string *) {
            Into->push_back(Value);
            return true;
          }};
}

bool ParseBuildCommand(const std::vector<std::string> &Args, const std::vector<ValuedOption> &Options,
                       std::string *Input, const char *SecondInput, std::string *Message) {
  if (Args.empty() || Args[0] != "build") {
    *Message = Args.empty() ? "no command given" : "unknown command '" + Args[0] + "'";
    return false;
  }
  for (size_t I = 1; I < Args.size(); I++) {
    const std::string &A = Args[I];
    const ValuedOption *Option = nullptr;
    for (const ValuedOption &O : Options)
      if (A == O.Name) Option = &O;
    if (Option != nullptr) {
      if (I + 1 >= Args.size()) {
        *Message = A + " needs a value";
        return false;
      }
      if (!Option->Take(Args[++I], Message)) return false;
    } else if (!A.empty() && A[0] == '-') {
      *Message = "unknown option " + A;
      return false;
    } else if (Input->empty()) {
      *Input = A;
    } else {
      *Message = SecondInput;
      return false;
    }
  }
  return true;
}

}  // namespace toolcommon
