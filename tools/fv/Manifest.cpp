#include "Manifest.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "core/FirmwareVolume.h"
#include "core/Strings.h"

namespace fvtool {
namespace {

struct Args {
  std::string Word;  // the first word after "section" or the line's keyword
  std::map<std::string, std::string> Values;
};

// Splits one line into words and key=value pairs, honouring quotes; a '#'
// outside quotes starts a comment.
bool SplitLine(const std::string &Line, std::vector<std::string> *Words, std::string *Error) {
  std::string Cur;
  bool InWord = false, Quoted = false;
  for (size_t I = 0; I < Line.size(); I++) {
    char C = Line[I];
    if (Quoted) {
      if (C == '"') {
        Quoted = false;
      } else if (C == '\\') {
        if (I + 1 >= Line.size()) break;
        char N = Line[++I];
        Cur += N == 'n' ? '\n' : N == 't' ? '\t' : N;
      } else {
        Cur += C;
      }
      continue;
    }
    if (C == '#') break;
    if (C == ' ' || C == '\t' || C == '\r') {
      if (InWord) Words->push_back(Cur);
      Cur.clear();
      InWord = false;
      continue;
    }
    InWord = true;
    if (C == '"') Quoted = true;
    else Cur += C;
  }
  if (Quoted) {
    *Error = "unterminated quoted value";
    return false;
  }
  if (InWord) Words->push_back(Cur);
  return true;
}

class Parser {
 public:
  Parser(std::string Name, std::string BaseDir, std::vector<std::string> *Inputs)
      : Name_(std::move(Name)), BaseDir_(std::move(BaseDir)), Inputs_(Inputs) {}

  VolumeSpec Run(const std::string &Text);
  // Parses and builds; a build failure names the fv line.
  Bytes Build(const std::string &Text);

 private:
  struct Open {
    EFI_SECTION_TYPE Type;
    EFI_GUID Guid{};
    uint16_t Attributes = 0;
    int Line;
    std::vector<Bytes> Children;
  };
  using Leaf = std::function<Bytes(Parser &, Args &)>;

  [[noreturn]] void Fail(const std::string &Message) const {
    throw ManifestError(Name_ + ":" + std::to_string(Line_) + ": " + Message);
  }
  void Line(std::vector<std::string> Words);
  void FvLine(Args &A);
  void FileLine(Args &A);
  void SectionLine(Args &A);
  void EndLine();
  void FinishFile();
  void CheckKeys(const Args &A, std::initializer_list<const char *> Allowed) const;

  std::optional<std::string> Get(const Args &A, const char *Key) const;
  std::string Need(const Args &A, const char *Key) const;
  uint64_t Number(const std::string &Key, const std::string &Text, uint64_t Max) const;
  EFI_GUID Guid(const std::string &Key, const std::string &Text) const;
  bool Flag(const std::string &Key, const std::string &Text) const;
  Bytes ReadInput(const std::string &Path) const;
  Bytes Hex(const std::string &Text) const;
  Bytes Data(const Args &A) const;

  static const std::map<std::string, Leaf> &Leaves();

  std::string Name_, BaseDir_;
  std::vector<std::string> *Inputs_;
  int Line_ = 0;
  bool SawFv_ = false;
  VolumeSpec Volume_;
  std::optional<FileSpec> File_;
  int FileLine_ = 0;
  int FvLine_ = 0;
  std::map<std::string, int> FileNames_;
  bool FileHasContent_ = false;
  std::vector<Bytes> Sections_;
  std::vector<Open> Stack_;
};

std::optional<std::string> Parser::Get(const Args &A, const char *Key) const {
  auto It = A.Values.find(Key);
  if (It == A.Values.end()) return std::nullopt;
  return It->second;
}

std::string Parser::Need(const Args &A, const char *Key) const {
  auto V = Get(A, Key);
  if (!V) Fail("'" + A.Word + "' needs " + Key + "=");
  return *V;
}

void Parser::CheckKeys(const Args &A, std::initializer_list<const char *> Allowed) const {
  for (const auto &[Key, Value] : A.Values) {
    bool Ok = false;
    for (const char *K : Allowed) Ok |= Key == K;
    if (!Ok) Fail("unknown key '" + Key + "' for '" + A.Word + "'");
  }
}

uint64_t Parser::Number(const std::string &Key, const std::string &Text, uint64_t Max) const {
  size_t Used = 0;
  uint64_t V = 0;
  bool Ok = !Text.empty() && Text[0] != '-' && Text[0] != '+';
  if (Ok) {
    try {
      V = std::stoull(Text, &Used, 0);
    } catch (const std::exception &) {
      Ok = false;
    }
  }
  if (!Ok || Used != Text.size()) Fail(Key + "=" + Text + " is not a number");
  if (V > Max) Fail(Key + "=" + Text + " is larger than " + std::to_string(Max));
  return V;
}

EFI_GUID Parser::Guid(const std::string &Key, const std::string &Text) const {
  EFI_GUID G{};
  if (!host::TextToGuid(Text, &G)) Fail(Key + "=" + Text + " is not a GUID");
  return G;
}

bool Parser::Flag(const std::string &Key, const std::string &Text) const {
  if (Text == "yes" || Text == "1") return true;
  if (Text == "no" || Text == "0") return false;
  Fail(Key + "=" + Text + " is not yes or no");
}

Bytes Parser::ReadInput(const std::string &Path) const {
  std::filesystem::path P(Path);
  if (P.is_relative() && !BaseDir_.empty()) P = std::filesystem::path(BaseDir_) / P;
  std::ifstream In(P, std::ios::binary);
  if (!In) Fail("cannot read '" + P.string() + "'");
  Bytes Out((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) Fail("error reading '" + P.string() + "'");
  if (Inputs_) Inputs_->push_back(P.string());
  return Out;
}

Bytes Parser::Hex(const std::string &Text) const {
  Bytes Out;
  int High = -1;
  for (char C : Text) {
    if (C == ' ' || C == '\t' || C == ',') continue;
    int D = (C >= '0' && C <= '9') ? C - '0' : (C >= 'a' && C <= 'f') ? C - 'a' + 10
            : (C >= 'A' && C <= 'F') ? C - 'A' + 10 : -1;
    if (D < 0) Fail(std::string("hex= holds '") + C + "', which is not a hex digit");
    if (High < 0) {
      High = D;
    } else {
      Out.push_back((uint8_t)(High << 4 | D));
      High = -1;
    }
  }
  if (High >= 0) Fail("hex= has an odd number of digits");
  return Out;
}

// The data of a leaf section: exactly one of file=, text= (its UTF-8 bytes) or hex=.
Bytes Parser::Data(const Args &A) const {
  auto F = Get(A, "file"), T = Get(A, "text"), H = Get(A, "hex");
  if ((F ? 1 : 0) + (T ? 1 : 0) + (H ? 1 : 0) != 1) Fail("'" + A.Word + "' needs one of file=, text= or hex=");
  if (F) return ReadInput(*F);
  if (T) return Bytes(T->begin(), T->end());
  return Hex(*H);
}

const std::map<std::string, Parser::Leaf> &Parser::Leaves() {
  static const std::map<std::string, Leaf> kLeaves = {
      {"raw", [](Parser &P, Args &A) { P.CheckKeys(A, {"file", "text", "hex"}); return RawSection(P.Data(A)); }},
      {"dxe-depex",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"file", "text", "hex"});
         return LeafSection(EFI_SECTION_DXE_DEPEX, P.Data(A));
       }},
      {"pe32",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"image", "file"});
         auto Image = P.Get(A, "image"), File = P.Get(A, "file");
         if ((Image ? 1 : 0) + (File ? 1 : 0) != 1) P.Fail("'pe32' needs one of image= or file=");
         if (Image && Image->empty()) P.Fail("image= is empty");
         return Pe32Section(Image ? SimulatedImage(*Image) : P.ReadInput(*File));
       }},
      {"freeform",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"subtype", "file", "text", "hex"});
         EFI_GUID Sub = P.Guid("subtype", P.Need(A, "subtype"));
         return FreeformSection(Sub, P.Data(A));
       }},
      {"ui",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"text"});
         return UiSection(host::Utf8ToUtf16(P.Need(A, "text")));
       }},
      {"version",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"text", "build"});
         auto Build = P.Get(A, "build");
         uint16_t N = Build ? (uint16_t)P.Number("build", *Build, 0xFFFF) : 0;
         return VersionSection(N, host::Utf8ToUtf16(P.Need(A, "text")));
       }},
      {"fv",
       [](Parser &P, Args &A) {
         P.CheckKeys(A, {"file"});
         return FvImageSection(P.ReadInput(P.Need(A, "file")));
       }},
  };
  return kLeaves;
}

void Parser::FvLine(Args &A) {
  if (SawFv_) Fail("a manifest describes one volume; 'fv' appears again");
  SawFv_ = true;
  FvLine_ = Line_;
  CheckKeys(A, {"name", "block", "size", "polarity"});
  if (auto V = Get(A, "name")) Volume_.Name = Guid("name", *V);
  if (auto V = Get(A, "block")) Volume_.BlockSize = (uint32_t)Number("block", *V, UINT32_MAX);
  if (Volume_.BlockSize == 0) Fail("block=0 is not a block size");
  if (auto V = Get(A, "size")) Volume_.Size = Number("size", *V, UINT64_MAX);
  if (auto V = Get(A, "polarity")) Volume_.ErasePolarity = Number("polarity", *V, 1) == 1;
}

EFI_FV_FILETYPE FileType(std::string Text, bool *Ok) {
  *Ok = true;
  for (char &C : Text) C = (char)std::toupper((unsigned char)C);
  for (unsigned T = 1; T < 256; T++)
    if (host::FvFileTypeName((UINT8)T) == Text) return (EFI_FV_FILETYPE)T;
  *Ok = false;
  return 0;
}

void Parser::FileLine(Args &A) {
  if (!SawFv_) Fail("the manifest must start with an 'fv' line");
  FinishFile();
  CheckKeys(A, {"guid", "type", "checksum", "fixed", "content"});
  FileSpec F;
  F.Name = Guid("guid", Need(A, "guid"));
  std::string Type = Need(A, "type");
  bool Named;
  F.Type = FileType(Type, &Named);
  if (!Named) F.Type = (EFI_FV_FILETYPE)Number("type", Type, 0xFF);
  if (F.Type == EFI_FV_FILETYPE_ALL) Fail("type=" + Type + " is not a file type");
  if (F.Type != EFI_FV_FILETYPE_FFS_PAD) {
    auto [It, New] = FileNames_.emplace(host::GuidToText(F.Name), Line_);
    if (!New) Fail("file " + It->first + " is already defined at line " + std::to_string(It->second));
  }
  if (auto V = Get(A, "checksum"); V && Flag("checksum", *V)) F.Attributes |= FFS_ATTRIB_CHECKSUM;
  if (auto V = Get(A, "fixed"); V && Flag("fixed", *V)) F.Attributes |= FFS_ATTRIB_FIXED;
  FileHasContent_ = false;
  if (auto V = Get(A, "content")) {
    F.Data = ReadInput(*V);
    FileHasContent_ = true;
  }
  File_ = std::move(F);
  FileLine_ = Line_;
}

void Parser::SectionLine(Args &A) {
  if (!File_) Fail("'section' outside a file");
  if (FileHasContent_) Fail("a file with content= holds no sections");
  std::vector<Bytes> &Into = Stack_.empty() ? Sections_ : Stack_.back().Children;
  if (A.Word == "guid-defined") {
    CheckKeys(A, {"guid", "attributes"});
    Open O{EFI_SECTION_GUID_DEFINED, Guid("guid", Need(A, "guid")), 0, Line_, {}};
    if (auto V = Get(A, "attributes")) O.Attributes = (uint16_t)Number("attributes", *V, 0xFFFF);
    Stack_.push_back(std::move(O));
    return;
  }
  if (A.Word == "compression") {
    CheckKeys(A, {});
    Stack_.push_back(Open{EFI_SECTION_COMPRESSION, {}, 0, Line_, {}});
    return;
  }
  auto It = Leaves().find(A.Word);
  if (It == Leaves().end()) Fail("unknown section kind '" + A.Word + "'");
  try {
    Into.push_back(It->second(*this, A));
  } catch (const FvBuildError &E) {
    Fail(E.what());
  }
}

void Parser::EndLine() {
  if (Stack_.empty()) Fail("'end' with no open guid-defined or compression section");
  Open O = std::move(Stack_.back());
  Stack_.pop_back();
  std::vector<Bytes> &Into = Stack_.empty() ? Sections_ : Stack_.back().Children;
  try {
    Bytes Children = JoinSections(O.Children);
    Into.push_back(O.Type == EFI_SECTION_GUID_DEFINED ? GuidDefinedSection(O.Guid, O.Attributes, Children)
                                                      : CompressionSection(Children));
  } catch (const FvBuildError &E) {
    Fail(E.what());
  }
}

void Parser::FinishFile() {
  if (!Stack_.empty()) {
    Line_ = Stack_.back().Line;
    Fail("section opened here has no 'end'");
  }
  if (!File_) return;
  if (!FileHasContent_) File_->Data = JoinSections(Sections_);
  Volume_.Files.push_back(std::move(*File_));
  File_.reset();
  Sections_.clear();
}

void Parser::Line(std::vector<std::string> Words) {
  std::string Keyword = Words[0];
  Args A;
  size_t First = 1;
  if (Keyword == "section") {
    if (Words.size() < 2 || Words[1].find('=') != std::string::npos) Fail("'section' needs a kind");
    A.Word = Words[1];
    First = 2;
  } else {
    A.Word = Keyword;
  }
  for (size_t I = First; I < Words.size(); I++) {
    size_t Eq = Words[I].find('=');
    if (Eq == std::string::npos || Eq == 0) Fail("expected key=value, found '" + Words[I] + "'");
    std::string Key = Words[I].substr(0, Eq);
    if (!A.Values.emplace(Key, Words[I].substr(Eq + 1)).second) Fail("key '" + Key + "' given twice");
  }
  if (Keyword == "fv") FvLine(A);
  else if (Keyword == "file") FileLine(A);
  else if (Keyword == "section") SectionLine(A);
  else if (Keyword == "end") {
    CheckKeys(A, {});
    EndLine();
  } else Fail("unknown keyword '" + Keyword + "'");
}

VolumeSpec Parser::Run(const std::string &Text) {
  std::istringstream In(Text);
  std::string Raw;
  while (std::getline(In, Raw)) {
    Line_++;
    std::vector<std::string> Words;
    std::string Error;
    if (!SplitLine(Raw, &Words, &Error)) Fail(Error);
    if (!Words.empty()) Line(std::move(Words));
  }
  if (!SawFv_) {
    Line_ = Line_ == 0 ? 1 : Line_;
    Fail("no 'fv' line");
  }
  FinishFile();
  return Volume_;
}

Bytes Parser::Build(const std::string &Text) {
  VolumeSpec V = Run(Text);
  try {
    return BuildVolume(V);
  } catch (const FvBuildError &E) {
    Line_ = FvLine_;
    Fail(E.what());
  }
}

}  // namespace

VolumeSpec ParseManifest(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                         std::vector<std::string> *Inputs) {
  return Parser(Name, BaseDir, Inputs).Run(Text);
}

Bytes BuildManifest(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                    std::vector<std::string> *Inputs) {
  return Parser(Name, BaseDir, Inputs).Build(Text);
}

namespace {
std::string ReadManifest(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw ManifestError(Path + ": cannot read the manifest");
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}
std::string FolderOf(const std::string &Path) { return std::filesystem::path(Path).parent_path().string(); }
}  // namespace

VolumeSpec LoadManifest(const std::string &Path, std::vector<std::string> *Inputs) {
  return ParseManifest(ReadManifest(Path), Path, FolderOf(Path), Inputs);
}

Bytes BuildManifestFile(const std::string &Path, std::vector<std::string> *Inputs) {
  return BuildManifest(ReadManifest(Path), Path, FolderOf(Path), Inputs);
}

}  // namespace fvtool
