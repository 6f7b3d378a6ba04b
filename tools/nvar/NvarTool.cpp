#include "NvarTool.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "NvarSource.h"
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
  if (Args.empty() || Args[0] != "build") {
    *Message = Args.empty() ? "no command given" : "unknown command '" + Args[0] + "'";
    return false;
  }
  for (size_t I = 1; I < Args.size(); I++) {
    const std::string &A = Args[I];
    bool Valued = A == "-o" || A == "--depfile" || A == "--nvram" || A == "--name" || A == "--attributes";
    if (Valued && I + 1 >= Args.size()) {
      *Message = A + " needs a value";
      return false;
    }
    if (A == "-o") O->Output = Args[++I];
    else if (A == "--depfile") O->Depfile = Args[++I];
    else if (A == "--nvram") O->Nvram = Args[++I];
    else if (A == "--name") O->Name = Args[++I];
    else if (A == "--attributes") {
      const std::string &V = Args[++I];
      if (V != "0x3" && V != "0x7") {
        *Message = "--attributes takes 0x3 or 0x7 (a stored variable is non-volatile with boot-service access)";
        return false;
      }
      O->Attributes = V == "0x3" ? 3 : 7;
    } else if (!A.empty() && A[0] == '-') {
      *Message = "unknown option " + A;
      return false;
    } else if (O->Input.empty()) {
      O->Input = A;
    } else {
      *Message = "more than one input";
      return false;
    }
  }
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

// Make's rule syntax: spaces in paths are escaped.
std::string DepPath(const std::string &P) {
  std::string Out;
  for (char C : P) {
    if (C == ' ' || C == '#') Out += '\\';
    Out += C;
  }
  return Out;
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
    if (!O.Depfile.empty()) {
      std::string D = DepPath(O.Output) + ":";
      D += " " + DepPath(O.Input);
      std::vector<std::string> Seen;
      for (const std::string &I : Inputs) {
        if (std::find(Seen.begin(), Seen.end(), I) != Seen.end()) continue;
        Seen.push_back(I);
        D += " " + DepPath(I);
      }
      WriteFile(O.Depfile, D + "\n");
    }
  } catch (const Error &E) {
    Err << "x900nvar: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace nvartool
