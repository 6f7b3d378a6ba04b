// The command line the build tools share:
//
//   TOOL build INPUT [OPTION VALUE]...
//
// Each tool names its valued options and what takes their values; the checks
// of what must be given come after, in the tool.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace toolcommon {

// A valued option and what takes its value. Take may refuse the value with
// a message, which ends the parse as a usage error.
struct ValuedOption {
  const char *Name;
  std::function<bool(const std::string &Value, std::string *Message)> Take;
};

// An option whose value goes to *Into (the last one given wins).
ValuedOption StoreIn(const char *Name, std::string *Into);
// An option that may repeat; its values go to *Into in order.
ValuedOption AppendTo(const char *Name, std::vector<std::string> *Into);

// Parses "build INPUT OPTION VALUE..." in order: the one argument that is not
// an option goes to *Input, the options' values to their Take. False with
// *Message on the first usage error: no command or another one, an option
// without a value, an unknown option, a value Take refused, or a second
// input (then *Message is SecondInput).
bool ParseBuildCommand(const std::vector<std::string> &Args, const std::vector<ValuedOption> &Options,
                       std::string *Input, const char *SecondInput, std::string *Message);

}  // namespace toolcommon
