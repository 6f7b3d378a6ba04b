// The text description of a blob and the x900blob command line.
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "BlobBuilder.h"
#include "core/Strings.h"

namespace blobtool {
namespace {

using Fields = std::map<std::string, std::string>;

// A special-control record after its GUID: the path field (80 bytes), the
// flags byte at 80 and the 32-bit kind at 84.
constexpr size_t kSpecialRestSize = 88, kSpecialFlagsAt = 80, kSpecialKindAt = 84;

class Parser {
 public:
  explicit Parser(std::string Name) : Name_(std::move(Name)) {}

  BlobSpec Run(const std::string &Text) {
    std::istringstream In(Text);
    std::string Line;
    bool SawBlob = false;
    while (std::getline(In, Line)) {
      LineNo_++;
      std::vector<std::string> Words = Split(Line);
      if (Words.empty()) continue;
      std::string Kind = Words[0];
      Fields F = KeyValues(Words);
      if (Kind == "blob") {
        if (SawBlob) Fail("a second blob line");
        SawBlob = true;
        Blob(F);
      } else if (!SawBlob) {
        Fail("the blob line must come first");
      } else if (Kind == "variable") {
        Variable(F);
      } else if (Kind == "formset") {
        Formset(F);
      } else if (Kind == "page") {
        Page(F);
      } else if (Kind == "control") {
        Control(F);
      } else if (Kind == "special") {
        Special(F);
      } else {
        Fail("unknown item '" + Kind + "'");
      }
    }
    if (!SawBlob) Fail("no blob line");
    return Spec_;
  }

 private:
  [[noreturn]] void Fail(const std::string &Message) const {
    throw BlobError(Name_ + ":" + std::to_string(LineNo_) + ": " + Message);
  }

  // Words of a line; a '#' outside quotes starts a comment.
  std::vector<std::string> Split(const std::string &Line) const {
    std::vector<std::string> Words;
    std::string Word;
    bool Quoted = false, Have = false;
    for (size_t I = 0; I < Line.size(); I++) {
      char C = Line[I];
      if (Quoted) {
        if (C == '\\' && I + 1 < Line.size())
          Word += Line[++I];
        else if (C == '"')
          Quoted = false;
        else
          Word += C;
      } else if (C == '"') {
        Quoted = Have = true;
      } else if (C == '#') {
        break;
      } else if (C == ' ' || C == '\t' || C == '\r') {
        if (Have) Words.push_back(Word);
        Word.clear();
        Have = false;
      } else {
        Word += C;
        Have = true;
      }
    }
    if (Quoted) Fail("unterminated quote");
    if (Have) Words.push_back(Word);
    return Words;
  }

  Fields KeyValues(const std::vector<std::string> &Words) const {
    Fields F;
    for (size_t I = 1; I < Words.size(); I++) {
      size_t Eq = Words[I].find('=');
      if (Eq == std::string::npos || Eq == 0) Fail("'" + Words[I] + "' is not key=value");
      if (!F.emplace(Words[I].substr(0, Eq), Words[I].substr(Eq + 1)).second)
        Fail("'" + Words[I].substr(0, Eq) + "' given twice");
    }
    return F;
  }

  // Takes the listed keys out of F, failing on any left over.
  void Only(const Fields &F, std::initializer_list<const char *> Keys) const {
    for (const auto &[Key, Value] : F) {
      bool Known = false;
      for (const char *K : Keys) Known = Known || Key == K;
      if (!Known) Fail("unknown key '" + Key + "'");
    }
  }
  bool Has(const Fields &F, const char *Key) const { return F.count(Key) != 0; }
  const std::string &Need(const Fields &F, const char *Key) const {
    auto It = F.find(Key);
    if (It == F.end()) Fail(std::string("missing ") + Key + "=");
    return It->second;
  }
  uint64_t Number(const Fields &F, const char *Key, uint64_t Default, uint64_t Max) const {
    if (!Has(F, Key)) return Default;
    const std::string &T = F.at(Key);
    size_t Used = 0;
    uint64_t V = 0;
    try {
      V = std::stoull(T, &Used, 0);
    } catch (...) {
      Used = 0;
    }
    if (T.empty() || Used != T.size() || T[0] == '-') Fail(std::string(Key) + "=" + T + " is not a number");
    if (V > Max) Fail(std::string(Key) + "=" + T + " is too large");
    return V;
  }
  EFI_GUID Guid(const Fields &F, const char *Key) const {
    EFI_GUID G{};
    if (!host::TextToGuid(Need(F, Key), &G)) Fail(std::string(Key) + "=" + F.at(Key) + " is not a GUID");
    return G;
  }
  Bytes Hex(const Fields &F, const char *Key) const {
    Bytes Out;
    if (!Has(F, Key)) return Out;
    int High = -1;
    for (char C : F.at(Key)) {
      if (C == ' ' || C == ',') continue;
      int D = (C >= '0' && C <= '9')   ? C - '0'
              : (C >= 'a' && C <= 'f') ? C - 'a' + 10
              : (C >= 'A' && C <= 'F') ? C - 'A' + 10
                                       : -1;
      if (D < 0) Fail(std::string(Key) + "= holds a character that is not hexadecimal");
      if (High < 0)
        High = D;
      else
        Out.push_back((uint8_t)(High << 4 | D)), High = -1;
    }
    if (High >= 0) Fail(std::string(Key) + "= has an odd number of digits");
    return Out;
  }

  void Blob(const Fields &F) {
    Only(F, {"main-formset", "title", "version", "extra"});
    Spec_.MainFormsetGuid = Guid(F, "main-formset");
    Spec_.TitleId = (uint16_t)Number(F, "title", 3, 0xFFFF);
    Spec_.VersionId = (uint16_t)Number(F, "version", 4, 0xFFFF);
    Spec_.ExtraId = (uint16_t)Number(F, "extra", 0, 0xFFFF);
  }

  void Variable(const Fields &F) {
    Only(F, {"index", "name", "guid", "size", "attributes", "varstore", "flags"});
    if (Number(F, "index", ~0ULL, ~0ULL) != Spec_.Variables.size())
      Fail("variable index=" + Need(F, "index") + " where index " + std::to_string(Spec_.Variables.size()) +
           " comes next");
    VariableSpec V;
    std::string Name = Need(F, "name");
    if (Name.size() >= 40) Fail("the name is longer than 39 characters");
    for (char C : Name)
      if ((unsigned char)C >= 0x80) Fail("the name is not ASCII");
    V.Name.assign(Name.begin(), Name.end());
    V.Guid = Guid(F, "guid");
    V.Size = (uint16_t)Number(F, "size", 0, 0xFFFF);
    V.Attributes = (uint32_t)Number(F, "attributes", 7, 0xFFFFFFFF);
    V.VarStoreId = (uint32_t)Number(F, "varstore", 0, 0xFFFFFFFF);
    V.Flags = (uint32_t)Number(F, "flags", 0, 0xFFFFFFFF);
    Spec_.Variables.push_back(V);
  }

  void Formset(const Fields &F) {
    Only(F, {"guid", "class", "subclass", "length"});
    FormsetSpec S;
    S.Guid = Guid(F, "guid");
    S.Class = (uint16_t)Number(F, "class", 0, 0xFFFF);
    S.SubClass = (uint16_t)Number(F, "subclass", 0, 0xFFFF);
    S.PackageLength = (uint32_t)Number(F, "length", 0, 0xFFFFFFFF);
    Spec_.Formsets.push_back(S);
  }

  void Page(const Fields &F) {
    Only(F, {"formset", "form", "title", "parent", "flags"});
    PageSpec P;
    P.FormsetIndex = (uint16_t)Number(F, "formset", 0, 0xFFFF);
    P.FormId = (uint16_t)Number(F, "form", 0, 0xFFFF);
    P.TitleId = (uint16_t)Number(F, "title", 0, 0xFFFF);
    P.ParentPage = (uint16_t)Number(F, "parent", 0, 0xFFFF);
    P.Flags = (uint32_t)Number(F, "flags", 0, 0xFFFFFFFF);
    Spec_.Pages.push_back(P);
  }

  void Control(const Fields &F) {
    Only(F,
         {"type", "variable", "question", "prompt", "help", "destination", "flags", "width", "default", "mfg-default"});
    if (Spec_.Pages.empty()) Fail("a control before the first page");
    ControlSpec C;
    if (!Has(F, "type")) Fail("missing type=");
    C.Type = (uint16_t)Number(F, "type", 0, 0xFFF);
    C.VariableIndex = (uint32_t)Number(F, "variable", 0, 0xFFFFFFFF);
    C.QuestionId = (uint16_t)Number(F, "question", 0, 0xFFFF);
    C.PromptId = (uint16_t)Number(F, "prompt", 0, 0xFFFF);
    C.HelpId = (uint16_t)Number(F, "help", 0, 0xFFFF);
    C.DestinationPage = (uint16_t)Number(F, "destination", 0xFFFF, 0xFFFF);
    C.Flags = (uint32_t)Number(F, "flags", 0x01, 0xFFFFFFFF);
    C.StandardDefault = Hex(F, "default");
    C.ManufacturingDefault = Hex(F, "mfg-default");
    size_t Widest = std::max(C.StandardDefault.size(), C.ManufacturingDefault.size());
    C.Width = (uint16_t)Number(F, "width", Widest, 0xFFFF);
    Spec_.Pages.back().Controls.push_back(C);
  }

  void Special(const Fields &F) {
    Only(F, {"guid", "hex", "flags", "kind"});
    SpecialControlSpec S;
    S.VariableGuid = Guid(F, "guid");
    if (Has(F, "hex")) {
      if (Has(F, "flags") || Has(F, "kind")) Fail("a special control takes hex or flags and kind");
      S.Rest = Hex(F, "hex");
    } else {
      // The record after its GUID: the path field, the flags byte, the kind.
      S.Rest.assign(kSpecialRestSize, 0);
      S.Rest[kSpecialFlagsAt] = (uint8_t)Number(F, "flags", 0, 0xFF);
      uint32_t Kind = (uint32_t)Number(F, "kind", 0, 0xFFFFFFFF);
      for (int I = 0; I < 4; I++) S.Rest[kSpecialKindAt + I] = (uint8_t)(Kind >> (8 * I));
    }
    Spec_.SpecialControls.push_back(S);
  }

  std::string Name_;
  unsigned LineNo_ = 0;
  BlobSpec Spec_;
};

int Usage(std::ostream &Err) {
  Err << "usage: x900blob build DESCRIPTION -o OUT\n";
  return 2;
}

}  // namespace

BlobSpec ParseBlobDescription(const std::string &Text, const std::string &Name) { return Parser(Name).Run(Text); }

BlobSpec LoadBlobDescription(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw BlobError("cannot read '" + Path + "'");
  std::stringstream Text;
  Text << In.rdbuf();
  return ParseBlobDescription(Text.str(), Path);
}

int RunBlobTool(const std::vector<std::string> &Args, std::ostream &Err) {
  if (Args.size() != 4 || Args[0] != "build" || Args[2] != "-o") return Usage(Err);
  try {
    Bytes Blob = BuildBlob(LoadBlobDescription(Args[1]));
    std::ofstream Out(Args[3], std::ios::binary | std::ios::trunc);
    Out.write((const char *)Blob.data(), (std::streamsize)Blob.size());
    Out.close();
    if (!Out) throw BlobError("cannot write '" + Args[3] + "'");
  } catch (const BlobError &E) {
    Err << "x900blob: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace blobtool
