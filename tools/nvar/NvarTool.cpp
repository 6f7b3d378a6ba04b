#include "NvarTool.h"

#include <cstdio>

#include "NvarSource.h"
#include "ToolArgs.h"
#include "ToolOutput.h"
#include "core/Strings.h"

namespace nvartool {
namespace {

const char *kUsage =
    "usage: x900nvar build IN -o OUT [--depfile OUT.d] [--nvram FILE --name NAME [--attributes 0x3|0x7]]\n";

struct Options {
  std::string Input, Output, Depfile, Nvram, Name;
  uint32_t Attributes = 0x3;
};

bool ParseOptions(const std::vector<std::string> &Args, Options *O, std::string *Message) {
  toolcommon::ValuedOption Attributes{"--attributes", [O](const std::string &V, std::string *Why) {
                                        if (V != "0x3" && V != "0x7") {
                                          *Why = "--attributes takes 0x3 or 0x7 (a stored variable is "
                                                     "non-volatile with boot-service access)";
                                          return false;
                                        }
                                        O->Attributes = V == "0x3" ? 3 : 7;
                                        return true;
                                      }};
  if (!toolcommon::ParseBuildCommand(Args,
                                     {toolcommon::StoreIn("-o", &O->Output),
                                      toolcommon::StoreIn("--depfile", &O->Depfile),
                                      toolcommon::StoreIn("--nvram", &O->Nvram),
                                      toolcommon::StoreIn("--name", &O->Name), Attributes},
                                     &O->Input, "more than one input", Message))
    return false;
  if (O->Input.empty() || O->Output.empty()) {
    *Message = "build needs IN and -o OUT";
    return false;
  }
  if (O->Nvram.empty() != O->Name.empty()) {
    *Message = "--nvram and --name go together";
    return false;
  }
  return true;
}

void WriteFile(const std::string &Path, const std::string &Data) {
  std::string Detail;
  if (!toolcommon::WriteFileAtomically(Path, Data, &Detail)) throw Error(Path + ": cannot write the file");
}

}  // namespace

std::string NvramEntry(const EFI_GUID &Guid, const std::u16string &Name, uint32_t Attributes, const Bytes &Data) {
  std::string Line = host::GuidToText(Guid) + " ";
  for (char16_t C : Name) {
    if (C == '\\') {
      Line += "\\\\";
    } else if (C > 0x20 && C < 0x7F && C != '#') {
      Line += (char)C;
    } else {
      char B[8];
      std::snprintf(B, sizeof B, "\\u%04X", (unsigned)C);
      Line += B;
    }
  }
  char A[16];
  std::snprintf(A, sizeof A, " 0x%X\n", (unsigned)Attributes);
  Line += A;
  for (size_t I = 0; I < Data.size(); I += 32) {
    Line += "  ";
    for (size_t J = I; J < Data.size() && J < I + 32; J++) {
      char H[4];
      std::snprintf(H, sizeof H, "%02X", Data[J]);
      Line += H;
    }
    Line += "\n";
  }
  return Line;
}

int RunNvarTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err) {
  (void)Out;
  Options O;
  std::string Message;
  if (!ParseOptions(Args, &O, &Message)) {
    Err << "x900nvar: " << Message << "\n" << kUsage;
    return 2;
  }
  try {
    std::vector<std::string> Inputs;
    StoreBuilder B = LoadStoreSource(O.Input, &Inputs);
    Bytes Image;
    try {
      Image = B.Build();
    } catch (const Error &E) {
      throw Error(O.Input + ": " + E.what());
    }
    WriteFile(O.Output, std::string(Image.begin(), Image.end()));
    if (!O.Nvram.empty()) {
      if (Image.empty()) throw Error(O.Input + ": an empty store cannot be an NVRAM variable");
      std::string Text = "# " + O.Name + ", built by x900nvar from " + O.Input + ".\n" +
                         NvramEntry(kDefaultsStoreGuid, host::Utf8ToUtf16(O.Name), O.Attributes, Image);
      WriteFile(O.Nvram, Text);
    }
    if (!O.Depfile.empty()) WriteFile(O.Depfile, toolcommon::DepfileRule(O.Output, O.Input, Inputs, " "));
  } catch (const Error &E) {
    Err << "x900nvar: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace nvartool
