/*
 * Turns the line-based description of a store into a filled StoreBuilder. Parse splits each line
 * into words and picks a handler by the first one: store and define lines take effect at once, a
 * record line opens a pending record, and data lines append bytes to it. Flush hands the pending
 * record to the builder when the next record line or the end of the text shows that its data is
 * complete. Handles_ remembers the variables already added so that update lines can find them, and
 * Line_ gives error messages their position.
 */
#include "NvarSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/Strings.h"

namespace nvartool {
namespace {

// Quoted is set when some part of the word was in quotes, so name="a b" is one quoted word with
// the text name=a b.
struct Word {
  std::string Text;  // UTF-8, escapes resolved for quoted words
  bool Quoted = false;
};

// Good for one Parse call, which moves the builder out at its end. Inputs_ is not owned and may be
// null.
class Parser {
 public:
  Parser(const std::string &Name, const std::string &BaseDir, std::vector<std::string> *Inputs)
      : Name_(Name), BaseDir_(BaseDir), Inputs_(Inputs) {}
  StoreBuilder Parse(const std::string &Text);

 private:
  // The record being collected. Data serves all three kinds, Var belongs to a variable line, and
  // Handle and Options belong to an update line. What is None until the first record line.
  struct Pending {
    enum Kind { None, Variable, Update, Raw } What = None;
    nvartool::Variable Var;
    size_t Handle = 0;
    RecordOptions Options;
    Bytes Data;
    int Line = 0;  // of the record's first line
  };

  // Being noreturn lets callers such as YesNo end on it without returning a value.
  [[noreturn]] void Fail(const std::string &Message) const {
    throw Error(Name_ + ":" + std::to_string(Line_) + ": " + Message);
  }
  std::vector<Word> Split(const std::string &Line) const;
  uint64_t Number(const std::string &Text, uint64_t Max) const;
  bool YesNo(const std::string &Key, const std::string &Value) const;
  EFI_GUID Guid(const std::string &Text) const;
  std::u16string Utf16(const std::string &Text) const;
  void Flush();
  void Store(const std::vector<Word> &W);
  void Define(const std::vector<Word> &W);
  void Record(const std::vector<Word> &W);
  void Data(const std::vector<Word> &W);
  RecordOptions Options(const std::map<std::string, std::string> &Keys, std::map<std::string, std::string> *Rest);

  std::string Name_, BaseDir_;
  std::vector<std::string> *Inputs_;
  int Line_ = 0;
  StoreBuilder Builder_;
  // Set by the first record line; from then on Store refuses to run.
  bool AnyRecord_ = false;
  std::map<std::string, EFI_GUID> Defines_;
  // The GUID is part of the key because one name may exist under several GUIDs.
  std::map<std::pair<std::u16string, std::string>, size_t> Handles_;  // {name, GUID text} -> handle
  Pending Pending_;
};

// The line ascii "a b" # note gives two words, ascii and a b. An empty pair of quotes still gives
// a word, with empty text.
std::vector<Word> Parser::Split(const std::string &Line) const {
  std::vector<Word> Out;
  size_t I = 0;
  while (I < Line.size()) {
    char C = Line[I];
    // A carriage return counts as a space, so text with CRLF line ends parses the same.
    if (C == ' ' || C == '\t' || C == '\r') {
      I++;
      continue;
    }
    // A # starts a comment only where a word would start; a#b stays one word.
    if (C == '#') break;
    Word W;
    // A word runs to the next space; quoted parts inside it may hold spaces.
    while (I < Line.size() && Line[I] != ' ' && Line[I] != '\t' && Line[I] != '\r') {
      if (Line[I] != '"') {
        W.Text += Line[I++];
        continue;
      }
      W.Quoted = true;
      // Starts behind the opening quote and stops on the closing one, which the I++ after the loop
      // skips.
      for (I++;; I++) {
        if (I >= Line.size()) Fail("the quoted text is not closed");
        char D = Line[I];
        if (D == '"') break;
        if (D != '\\') {
          W.Text += D;
          continue;
        }
        if (++I >= Line.size()) Fail("a backslash ends the line");
        char E = Line[I];
        if (E == '"' || E == '\\') W.Text += E;
        else if (E == 'n') W.Text += '\n';
        else if (E == 't') W.Text += '\t';
        else if (E == 'x' || E == 'u') {
          size_t Digits = E == 'x' ? 2 : 4;
          if (I + Digits >= Line.size()) Fail(std::string("\\") + E + " needs " + std::to_string(Digits) + " hex digits");
          std::string Hex = Line.substr(I + 1, Digits);
          for (char H : Hex)
            if (!std::isxdigit((unsigned char)H)) Fail(std::string("\\") + E + " needs hex digits, not '" + Hex + "'");
          uint32_t V = (uint32_t)std::stoul(Hex, nullptr, 16);
          if (V == 0) Fail("a text may not hold NUL");
          if (V >= 0xD800 && V <= 0xDFFF) Fail("a text may not hold a lone surrogate");
          std::u16string One(1, (char16_t)V);
          // \xHH names a character and not a raw byte: \xE9 adds the two UTF-8 bytes C3 A9. Raw
          // bytes belong on hex lines.
          W.Text += host::Utf16ToUtf8(One);
          I += Digits;
        } else {
          Fail(std::string("unknown escape \\") + E);
        }
      }
      I++;
    }
    Out.push_back(W);
  }
  return Out;
}

// Reads decimal or 0x-hex; a leading zero doesn't mean octal, so 010 is ten. A bare 0x is taken as
// decimal and fails on the x.
uint64_t Parser::Number(const std::string &Text, uint64_t Max) const {
  bool Hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  std::string Digits = Hex ? Text.substr(2) : Text;
  if (Digits.empty()) Fail("'" + Text + "' is not a number");
  uint64_t V = 0;
  for (char C : Digits) {
    int D = std::isdigit((unsigned char)C) ? C - '0'
            : (Hex && std::isxdigit((unsigned char)C)) ? std::tolower((unsigned char)C) - 'a' + 10 : -1;
    if (D < 0) Fail("'" + Text + "' is not a number");
    uint64_t Base = Hex ? 16 : 10;
    // Tested before the multiplication, which would wrap round unnoticed. For 18446744073709551616
    // the last step has V = 1844674407370955161 and D = 6; the limit is then 1844674407370955160,
    // so the number is refused.
    if (V > (UINT64_MAX - (uint64_t)D) / Base) Fail("'" + Text + "' is too large");
    V = V * Base + (uint64_t)D;
  }
  if (V > Max) Fail("'" + Text + "' is larger than " + std::to_string(Max));
  return V;
}

bool Parser::YesNo(const std::string &Key, const std::string &Value) const {
  if (Value == "yes") return true;
  if (Value == "no") return false;
  Fail(Key + "= takes yes or no, not '" + Value + "'");
}

// Names and texts are UTF-8; a byte sequence that is not is an error rather
// than a replacement character in the store.
std::u16string Parser::Utf16(const std::string &Text) const {
  // The check is the round trip: text that doesn't come back byte for byte was not valid.
  std::u16string Out = host::Utf8ToUtf16(Text);
  if (host::Utf16ToUtf8(Out) != Text) Fail("the text is not valid UTF-8");
  return Out;
}

// Defined names are tried first, so a define wins over reading the same text as a GUID. The define
// line must stand above its use.
EFI_GUID Parser::Guid(const std::string &Text) const {
  if (auto It = Defines_.find(Text); It != Defines_.end()) return It->second;
  EFI_GUID G{};
  if (!host::TextToGuid(Text, &G)) Fail("'" + Text + "' is neither a GUID nor a defined name");
  return G;
}

// Takes out the options that variable and update lines share and leaves the others in Rest, where
// the caller handles or refuses them.
RecordOptions Parser::Options(const std::map<std::string, std::string> &Keys,
                              std::map<std::string, std::string> *Rest) {
  RecordOptions O;
  for (const auto &[K, V] : Keys) {
    if (K == "checksum") O.Checksum = YesNo(K, V);
    else if (K == "ext-header") O.ExtHeader = YesNo(K, V);
    else if (K == "valid") O.Valid = YesNo(K, V);
    else if (K == "attributes") {
      uint64_t A = Number(V, 0xFF);
      // The mask 0x61 is bits 0, 5 and 6: 0x21 passes and 0x02 fails.
      if (A & ~0x61ull) Fail("attributes= sets only bits 0, 5 and 6; the others follow from the record's options");
      O.ExtraAttributes = (uint8_t)A;
    } else {
      (*Rest)[K] = V;
    }
  }
  return O;
}

// Does nothing but reset when no record is pending, so the first record line can call it too.
void Parser::Flush() {
  Pending &P = Pending_;
  int Saved = Line_;
  // The builder sees the record only now, when Line_ has moved on to a later line. Its errors are
  // reported at the record's own first line instead, and Line_ is put back afterwards.
  Line_ = P.Line;
  try {
    if (P.What == Pending::Variable) {
      P.Var.Data = P.Data;
      size_t H = Builder_.Add(P.Var);
      // A variable can be found by update lines from here on. Record flushes before it looks
      // anything up, so an update directly below its variable works.
      Handles_[{P.Var.Name, host::GuidToText(P.Var.Guid)}] = H;
    } else if (P.What == Pending::Update) {
      Builder_.Update(P.Handle, P.Data, P.Options);
    } else if (P.What == Pending::Raw) {
      Builder_.Raw(P.Data);
    }
  } catch (const Error &E) {
    Fail(E.what());
  }
  Line_ = Saved;
  // Clears the data and options too, so nothing leaks into the next record.
  Pending_ = Pending{};
}

void Parser::Store(const std::vector<Word> &W) {
  if (AnyRecord_) Fail("store must come before the first record");
  for (size_t I = 1; I < W.size(); I++) {
    size_t Eq = W[I].Text.find('=');
    // A word without = keeps its whole text as the key and gets an empty value, which Number then
    // refuses.
    std::string K = W[I].Text.substr(0, Eq), V = Eq == std::string::npos ? "" : W[I].Text.substr(Eq + 1);
    if (K == "free") Builder_.SetFreeSpace((size_t)Number(V, 0x1000000));
    else if (K == "size") Builder_.SetImageSize((size_t)Number(V, 0x1000000));
    else Fail("store takes free= and size=, not '" + W[I].Text + "'");
  }
}

void Parser::Define(const std::vector<Word> &W) {
  if (W.size() != 3) Fail("define takes a name and a GUID");
  EFI_GUID G{};
  if (!host::TextToGuid(W[2].Text, &G)) Fail("'" + W[2].Text + "' is not a GUID");
  // emplace keeps the first entry and reports false for a repeated name, so a second define is an
  // error and not a replacement.
  if (!Defines_.emplace(W[1].Text, G).second) Fail(W[1].Text + " is defined twice");
}

void Parser::Record(const std::vector<Word> &W) {
  // Must come first: it closes the record above, which adds its handle and empties Pending_ for
  // the fields set below.
  Flush();
  AnyRecord_ = true;
  Pending_.Line = Line_;
  const std::string &Kind = W[0].Text;
  if (Kind == "raw") {
    if (W.size() != 1) Fail("raw takes no options; its bytes follow on data lines");
    Pending_.What = Pending::Raw;
    return;
  }
  if (W.size() < 2) Fail(Kind + " needs a variable name");
  std::u16string Name = Utf16(W[1].Text);
  if (Name.empty()) Fail("a variable needs a name");
  std::map<std::string, std::string> Keys, Rest;
  for (size_t I = 2; I < W.size(); I++) {
    size_t Eq = W[I].Text.find('=');
    if (Eq == std::string::npos || Eq == 0) Fail("'" + W[I].Text + "' is not a key=value option");
    // Splits at the first =, so a value may itself hold one. A repeated key is refused here,
    // before the map could hide it.
    if (!Keys.emplace(W[I].Text.substr(0, Eq), W[I].Text.substr(Eq + 1)).second)
      Fail(W[I].Text.substr(0, Eq) + "= is given twice");
  }
  RecordOptions O = Options(Keys, &Rest);
  if (Kind == "variable") {
    Pending_.What = Pending::Variable;
    Pending_.Var.Name = Name;
    Pending_.Var.Options = O;
    if (!Rest.count("guid")) Fail("variable needs guid=");
    Pending_.Var.Guid = Guid(Rest["guid"]);
    for (const auto &[K, V] : Rest) {
      if (K == "guid") continue;
      if (K == "guid-in-record") Pending_.Var.GuidInRecord = YesNo(K, V);
      else if (K == "name") {
        if (V == "auto") Pending_.Var.Form = NameForm::Auto;
        else if (V == "ascii") Pending_.Var.Form = NameForm::Ascii;
        else if (V == "utf16") Pending_.Var.Form = NameForm::Utf16;
        else Fail("name= takes auto, ascii or utf16, not '" + V + "'");
      } else {
        Fail("unknown option " + K + "=");
      }
    }
    // Compared as GUID text made from the parsed value, so a defined name and the same GUID
    // written out count as equal.
    if (Handles_.count({Name, host::GuidToText(Pending_.Var.Guid)}))
      Fail(W[1].Text + " with that GUID already has a first record; later versions are update lines");
    return;
  }
  // update NAME [guid=...]: the variable's next version.
  Pending_.What = Pending::Update;
  Pending_.Options = O;
  std::optional<size_t> Found;
  for (const auto &[K, V] : Rest) {
    if (K != "guid") Fail("unknown option " + K + "= for update");
  }
  // Without guid= the name alone must pick out one variable. If Setup exists under two GUIDs, the
  // second match fails and asks for guid=; with guid= the other one is skipped.
  for (const auto &[Key, H] : Handles_) {
    if (Key.first != Name) continue;
    if (Rest.count("guid") && Key.second != host::GuidToText(Guid(Rest["guid"]))) continue;
    if (Found) Fail("more than one variable is named " + W[1].Text + "; add guid=");
    Found = H;
  }
  if (!Found) Fail("update of " + W[1].Text + ", which has no variable line above");
  Pending_.Handle = *Found;
}

void Parser::Data(const std::vector<Word> &W) {
  static const char *const kData[] = {"hex", "u8", "u16", "u32", "u64", "ascii", "utf16", "zeros", "file"};
  // Tested before the pending record, so a misspelt keyword is reported as unknown and not as data
  // without a record.
  if (std::find(std::begin(kData), std::end(kData), W[0].Text) == std::end(kData)) Fail("unknown line '" + W[0].Text + "'");
  if (Pending_.What == Pending::None) Fail(W[0].Text + " needs a variable, update or raw line above it");
  Bytes &D = Pending_.Data;
  const std::string &K = W[0].Text;
  auto Need = [&](size_t N) {
    if (W.size() != N + 1) Fail(K + " takes " + std::to_string(N) + " value" + (N == 1 ? "" : "s"));
  };
  if (K == "hex") {
    for (size_t I = 1; I < W.size(); I++) {
      const std::string &H = W[I].Text;
      // Digits are paired within a word, so hex 00 01 0203 gives four bytes, while a byte split
      // over two words is an error.
      if (H.size() % 2 != 0) Fail("odd number of hex digits in '" + H + "'");
      for (size_t J = 0; J < H.size(); J += 2) {
        // Both digits are tested first because stoul would also accept signs and leading spaces.
        if (!std::isxdigit((unsigned char)H[J]) || !std::isxdigit((unsigned char)H[J + 1]))
          Fail("'" + H + "' is not hex");
        D.push_back((uint8_t)std::stoul(H.substr(J, 2), nullptr, 16));
      }
    }
  } else if (K == "u8" || K == "u16" || K == "u32" || K == "u64") {
    int Width = K == "u8" ? 1 : K == "u16" ? 2 : K == "u32" ? 4 : 8;
    // Shifting a 64-bit value by 64 is undefined, so the eight-byte width gets its maximum
    // directly.
    uint64_t Max = Width == 8 ? UINT64_MAX : (1ull << (8 * Width)) - 1;
    if (W.size() < 2) Fail(K + " needs at least one number");
    for (size_t I = 1; I < W.size(); I++) {
      uint64_t V = Number(W[I].Text, Max);
      // Little-endian: u16 0x1234 adds 34 12.
      for (int B = 0; B < Width; B++) D.push_back((uint8_t)(V >> (8 * B)));
    }
  } else if (K == "ascii") {
    Need(1);
    for (unsigned char C : W[1].Text) {
      if (C >= 0x80) Fail("ascii text holds a character that is not ASCII; use utf16");
      D.push_back(C);
    }
  } else if (K == "utf16") {
    Need(1);
    // Code units go out low byte first. Neither text form adds a terminating NUL; a record that
    // needs one adds a zeros line.
    for (char16_t C : Utf16(W[1].Text)) {
      D.push_back((uint8_t)C);
      D.push_back((uint8_t)(C >> 8));
    }
  } else if (K == "zeros") {
    Need(1);
    D.insert(D.end(), (size_t)Number(W[1].Text, 0xFFFF), 0);
  } else if (K == "file") {
    Need(1);
    // An absolute path in the word replaces BaseDir altogether, as path's / operator does.
    std::filesystem::path P = std::filesystem::path(BaseDir_) / W[1].Text;
    std::ifstream In(P, std::ios::binary);
    if (!In) Fail("cannot read " + P.string());
    // Recorded only after the open succeeded, so the list holds no file that couldn't be opened.
    if (Inputs_) Inputs_->push_back(P.string());
    D.insert(D.end(), std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // Runs after each data line, which reports an overflow at the line that caused it. It counts the
  // data alone; the builder checks the size with header, name and GUID at the flush.
  if (D.size() > kNvarMaxRecordSize) Fail("the data no longer fits a record");
}

StoreBuilder Parser::Parse(const std::string &Text) {
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    Line_++;
    std::vector<Word> W = Split(Line);
    if (W.empty()) continue;
    if (W[0].Quoted) Fail("a line starts with a keyword, not a quoted text");
    const std::string &K = W[0].Text;
    if (K == "store") Store(W);
    else if (K == "define") Define(W);
    else if (K == "variable" || K == "update" || K == "raw") Record(W);
    else Data(W);
  }
  // The last record has no record line after it to close it.
  Flush();
  return std::move(Builder_);
}

}  // namespace

StoreBuilder ParseStoreSource(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                              std::vector<std::string> *Inputs) {
  return Parser(Name, BaseDir, Inputs).Parse(Text);
}

StoreBuilder LoadStoreSource(const std::string &Path, std::vector<std::string> *Inputs) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw Error(Path + ": cannot read the file");
  std::ostringstream S;
  S << In.rdbuf();
  // A bare file name has no parent folder, so the current one is used. The description itself is
  // not added to Inputs; only the files it names are.
  std::string Base = std::filesystem::path(Path).parent_path().string();
  return ParseStoreSource(S.str(), Path, Base.empty() ? "." : Base, Inputs);
}

}  // namespace nvartool
