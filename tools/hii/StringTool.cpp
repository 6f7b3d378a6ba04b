#include "StringTool.h"

#include <cstdio>
#include <fstream>

#include "StringSource.h"
#include "core/Strings.h"

namespace hiitool {
namespace {

const char *kUsage =
    "usage: x900strings build SOURCE -o OUT.hpk --guid GUID [--header OUT.h] [--namespace NS] [--require LANG]...\n";

struct Options {
  std::string Source, Output, Header, Namespace;
  EFI_GUID Guid{};
  bool HaveGuid = false;
  std::vector<std::string> Require;
};

// Fills Opts; false with a message on a usage error.
bool ParseOptions(const std::vector<std::string> &Args, Options *Opts, std::string *Message) {
  if (Args.empty() || Args[0] != "build") {
    *Message = Args.empty() ? "no command given" : "unknown command '" + Args[0] + "'";
    return false;
  }
  for (size_t I = 1; I < Args.size(); I++) {
    const std::string &A = Args[I];
    bool Valued = A == "-o" || A == "--guid" || A == "--header" || A == "--namespace" || A == "--require";
    if (Valued && I + 1 >= Args.size()) {
      *Message = A + " needs a value";
      return false;
    }
    if (A == "-o") Opts->Output = Args[++I];
    else if (A == "--header") Opts->Header = Args[++I];
    else if (A == "--namespace") Opts->Namespace = Args[++I];
    else if (A == "--require") Opts->Require.push_back(Args[++I]);
    else if (A == "--guid") {
      if (!host::TextToGuid(Args[++I], &Opts->Guid)) {
        *Message = "'" + Args[I] + "' is not a GUID";
        return false;
      }
      Opts->HaveGuid = true;
    } else if (!A.empty() && A[0] == '-') {
      *Message = "unknown option " + A;
      return false;
    } else if (Opts->Source.empty()) {
      Opts->Source = A;
    } else {
      *Message = "more than one source file";
      return false;
    }
  }
  if (Opts->Source.empty() || Opts->Output.empty() || !Opts->HaveGuid) {
    *Message = "build needs SOURCE, -o OUT and --guid GUID";
    return false;
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string &Path, const std::string &Data) {
  std::string Tmp = Path + ".tmp";
  {
    std::ofstream F(Tmp, std::ios::binary | std::ios::trunc);
    F.write(Data.data(), (std::streamsize)Data.size());
    F.close();
    if (!F) {
      std::remove(Tmp.c_str());
      throw Error(Path + ": cannot write the file");
    }
  }
  if (std::rename(Tmp.c_str(), Path.c_str()) != 0) {
    std::remove(Tmp.c_str());
    throw Error(Path + ": cannot write the file");
  }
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
    for (const std::string &L : Opts.Require) RequireLanguage(Source, L, Opts.Source);
    Bytes List;
    try {
      List = BuildStringPackageList(Opts.Guid, Source.Languages);
    } catch (const Error &E) {
      throw Error(Opts.Source + ": " + E.what());
    }
    WriteFileAtomically(Opts.Output, std::string(List.begin(), List.end()));
    if (!Opts.Header.empty()) WriteFileAtomically(Opts.Header, StringIdHeader(Source, Opts.Source, Opts.Namespace));
  } catch (const Error &E) {
    Err << "x900strings: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace hiitool
