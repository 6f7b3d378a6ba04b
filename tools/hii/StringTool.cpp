/*
 * Runs the x900strings command from its arguments to the written files. RunStringTool parses the
 * options, loads the source, checks the --require languages and builds the whole package list in
 * memory before it writes, so an error in the source leaves existing outputs as they were. Usage
 * errors return 2 and a thrown Error returns 1, both with a message on Err.
 */
#include "StringTool.h"

#include "StringSource.h"
#include "ToolArgs.h"
#include "ToolOutput.h"
#include "core/Strings.h"

namespace hiitool {
namespace {

const char *kUsage =
    "usage: x900strings build SOURCE -o OUT.hpk --guid GUID [--header OUT.h] [--namespace NS] [--require LANG]...\n";

struct Options {
  std::string Source, Output, Header, Namespace;
  EFI_GUID Guid{};
  // Set only after a GUID has parsed, because the value of Guid alone cannot tell whether --guid
  // was given.
  bool HaveGuid = false;
  std::vector<std::string> Require;
};

// Fills Opts; false with a message on a usage error.
bool ParseOptions(const std::vector<std::string> &Args, Options *Opts, std::string *Message) {
  toolcommon::ValuedOption Guid{"--guid", [Opts](const std::string &Value, std::string *Why) {
                                  if (!host::TextToGuid(Value, &Opts->Guid)) {
                                    *Why = "'" + Value + "' is not a GUID";
                                    return false;
                                  }
                                  Opts->HaveGuid = true;
                                  return true;
                                }};
  if (!toolcommon::ParseBuildCommand(Args,
                                     {toolcommon::StoreIn("-o", &Opts->Output), Guid,
                                      toolcommon::StoreIn("--header", &Opts->Header),
                                      toolcommon::StoreIn("--namespace", &Opts->Namespace),
                                      toolcommon::AppendTo("--require", &Opts->Require)},
                                     &Opts->Source, "more than one source file", Message))
    return false;
  if (Opts->Source.empty() || Opts->Output.empty() || !Opts->HaveGuid) {
    *Message = "build needs SOURCE, -o OUT and --guid GUID";
    return false;
  }
  return true;
}

}  // namespace

// Turns the helper's false into an Error, which RunStringTool reports as status 1.
void WriteFileAtomically(const std::string &Path, const std::string &Data) {
  std::string Detail;
  if (!toolcommon::WriteFileAtomically(Path, Data, &Detail)) throw Error(Path + ": cannot write the file");
}

int RunStringTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err) {
  (void)Out;
  Options Opts;
  std::string Message;
  if (!ParseOptions(Args, &Opts, &Message)) {
    Err << "x900strings: " << Message << "\n" << kUsage;
    return 2;
  }
  try {
    StringSource Source = LoadStringSource(Opts.Source);
    // The first language with missing texts throws, so later --require languages are not reported
    // in that run.
    for (const std::string &L : Opts.Require) RequireLanguage(Source, L, Opts.Source);
    Bytes List;
    // Errors from the package builder do not know the source, so its path is added here.
    // LoadStringSource's messages already start with it, which is why that call stays outside this
    // block.
    try {
      List = BuildStringPackageList(Opts.Guid, Source.Languages);
    } catch (const Error &E) {
      throw Error(Opts.Source + ": " + E.what());
    }
    WriteFileAtomically(Opts.Output, std::string(List.begin(), List.end()));
    // Written second: if this fails, the new package list is already in place.
    if (!Opts.Header.empty()) WriteFileAtomically(Opts.Header, StringIdHeader(Source, Opts.Source, Opts.Namespace));
  } catch (const Error &E) {
    Err << "x900strings: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace hiitool
