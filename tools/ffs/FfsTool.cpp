#include "FfsTool.h"

#include "Manifest.h"
#include "ToolArgs.h"
#include "ToolOutput.h"
#include "core/Strings.h"

namespace fvtool {
namespace {

int Usage(std::ostream &Err, const std::string &Message) {
  Err << "x900ffs: " << Message << "\n"
      << "usage: x900ffs build MANIFEST --file GUID -o OUT.ffs [--depfile OUT.d]\n";
  return 2;
}

}  // namespace

Bytes BuildManifestFfs(const std::string &ManifestPath, const EFI_GUID &Guid, std::vector<std::string> *Inputs) {
  VolumeSpec Volume = LoadManifest(ManifestPath, Inputs);
  for (const FileSpec &File : Volume.Files) {
    if (File.Name != Guid) continue;
    try {
      return BuildFile(File, Volume.ErasePolarity);
    } catch (const FvBuildError &E) {
      throw ManifestError(ManifestPath + ": file " + host::GuidToText(Guid) + ": " + E.what());
    }
  }
  throw ManifestError(ManifestPath + ": no file " + host::GuidToText(Guid));
}

int RunFfsTool(const std::vector<std::string> &Args, std::ostream &Err) {
  std::string Manifest, Output, Depfile, FileText, Message;
  EFI_GUID Guid{};
  bool HaveGuid = false;
  std::vector<toolcommon::ValuedOption> Options = {
      toolcommon::StoreIn("-o", &Output),
      toolcommon::StoreIn("--depfile", &Depfile),
      {"--file",
       [&](const std::string &Value, std::string *Why) {
         if ((HaveGuid = host::TextToGuid(Value, &Guid))) return true;
         *Why = "'" + Value + "' is not a GUID";
         return false;
       }},
  };
  if (!toolcommon::ParseBuildCommand(Args, Options, &Manifest, "more than one manifest given", &Message))
    return Usage(Err, Message);
  if (Manifest.empty()) return Usage(Err, "no manifest given");
  if (Output.empty()) return Usage(Err, "no output given (-o)");
  if (!HaveGuid) return Usage(Err, "no file given (--file GUID)");

  std::vector<std::string> Inputs;
  Bytes File;
  try {
    File = BuildManifestFfs(Manifest, Guid, &Inputs);
  } catch (const ManifestError &E) {
    Err << "x900ffs: " << E.what() << "\n";
    return 1;
  }
  std::string Error;
  bool Written =
      toolcommon::WriteFileAtomically(Output, File.data(), File.size(), &Error) &&
      (Depfile.empty() ||
       toolcommon::WriteFileAtomically(Depfile, toolcommon::DepfileRule(Output, Manifest, Inputs, " \\\n  "), &Error));
  if (!Written) {
    Err << "x900ffs: " << Error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace fvtool
