/*
 * Parses the line-based string source into languages and named ids, and offers the completeness
 * check and the id header that work on the result. Parse cuts the text into lines, turns each into
 * tokens and picks a handler by the first token: quoted text continues the text above, '#' starts
 * a directive, and any other word is a language code. The handlers share the current #string and
 * the last text, so line order matters. Checks that need the whole source wait for Finish. The
 * first error throws and ends the parse.
 */
#include "StringSource.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/Strings.h"

namespace hiitool {
namespace {

struct Token {
  // Kept apart from Text because a quoted "" is a valid empty text, and a quoted "#x" is a
  // continuation rather than a directive.
  bool Quoted = false;
  std::u32string Text;  // a word's code points, or a quoted text after its escapes
};

bool IsSpace(char32_t C) { return C == ' ' || C == '\t'; }

std::string CodePoint(char32_t C) {
  char B[16];
  std::snprintf(B, sizeof B, "U+%04X", (unsigned)C);
  return B;
}

std::string Lower(std::string S) {
  for (char &C : S) C = (char)std::tolower((unsigned char)C);
  return S;
}

// Good for one source only: Line_ and the maps are never reset, and Parse moves Out_ away at the
// end.
class Parser {
 public:
  Parser(const std::string &File) : File_(File) {}
  StringSource Parse(const std::string &Text);

 private:
  struct Language {
    size_t Index;  // into Out_.Languages
    std::optional<std::u16string> Name;
    int Line;
  };

  // Reports whatever Line_ holds, so Finish sets Line_ back to the offending line before it calls
  // this.
  [[noreturn]] void Fail(const std::string &Message) const {
    throw Error(File_ + ":" + std::to_string(Line_) + ": " + Message);
  }
  std::u32string DecodeUtf8(const std::string &Line) const;
  std::vector<Token> Tokenise(const std::u32string &Line) const;
  char32_t Escape(const std::u32string &Line, size_t *Pos) const;
  uint32_t Number(const Token &T, const char *What) const;
  std::u16string ToUcs2(const std::u32string &Text) const;
  void Directive(const std::vector<Token> &T);
  void LanguageLine(const std::vector<Token> &T);
  void StringLine(const std::vector<Token> &T);
  void TextLine(const std::vector<Token> &T);
  void Continuation(const std::vector<Token> &T);
  void Finish();

  std::string File_;
  int Line_ = 0;
  StringSource Out_;
  // Runs parallel to Out_.Languages. It holds the declared name back until Finish can tell whether
  // a #string took the same id.
  std::vector<Language> Languages_;
  std::map<std::string, size_t> LanguageByCode_;  // lower-case primary code -> Languages_ index
  std::map<EFI_STRING_ID, int> IdLines_;          // id -> line of its #string
  std::map<std::string, int> NameLines_;
  EFI_STRING_ID NameId_ = 1;
  bool NameIdSet_ = false;
  // The base for automatic ids. It is 32 bits wide so that the id after 65535 shows up as 65536
  // and is refused instead of wrapping.
  uint32_t HighestId_ = 0;
  std::optional<size_t> Current_;               // the #string the text lines belong to
  // Points into a map inside Out_.Languages. #language and #string clear it, so a continuation
  // cannot reach back past them, and no pointer is kept when the vector of languages grows.
  std::u16string *LastText_ = nullptr;          // the text a continuation line extends
  // Language index and id to the line of that text, for the duplicate message.
  std::map<std::pair<size_t, EFI_STRING_ID>, int> TextLines_;
};

std::u32string Parser::DecodeUtf8(const std::string &Line) const {
  std::u32string Out;
  if (!host::Utf8ToUtf32Strict(Line, &Out)) Fail("the line is not valid UTF-8");
  return Out;
}

// Returns one code point and leaves *Pos just behind the escape. Values a text may not hold, such
// as 0 from \x00, pass here and are refused by ToUcs2.
char32_t Parser::Escape(const std::u32string &Line, size_t *Pos) const {
  // *Pos is at the backslash.
  if (*Pos + 1 >= Line.size()) Fail("a backslash ends the line");
  char32_t E = Line[*Pos + 1];
  *Pos += 2;
  // Reads exactly the given number of digits: \xE7 gives 14 * 16 + 7 = 231, and a digit after it
  // is ordinary text.
  auto Hex = [&](int Digits) {
    uint32_t V = 0;
    for (int K = 0; K < Digits; K++, (*Pos)++) {
      // Past the end of the line D is 0, which is no hex digit, so a cut-off escape ends in Fail.
      char32_t D = *Pos < Line.size() ? Line[*Pos] : 0;
      if (D >= '0' && D <= '9') V = V * 16 + (D - '0');
      else if (D >= 'a' && D <= 'f') V = V * 16 + (D - 'a' + 10);
      else if (D >= 'A' && D <= 'F') V = V * 16 + (D - 'A' + 10);
      else Fail(std::string("\\") + (char)E + " needs " + std::to_string(Digits) + " hex digits");
    }
    return (char32_t)V;
  };
  switch (E) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'e': return 0x1B;
    case '"': return '"';
    case '\\': return '\\';
    case 'x': return Hex(2);
    case 'u': return Hex(4);
    default: Fail("unknown escape \\" + host::Utf32ToUtf8(std::u32string(1, E)));
  }
}

std::vector<Token> Parser::Tokenise(const std::u32string &Line) const {
  std::vector<Token> Out;
  size_t I = 0;
  while (I < Line.size()) {
    char32_t C = Line[I];
    if (IsSpace(C)) {
      I++;
    } else if (C == '/' && I + 1 < Line.size() && Line[I + 1] == '/') {
      break;
    } else if (C == '"') {
      Token T{true, {}};
      for (I++;; ) {
        if (I >= Line.size()) Fail("the quoted text is not closed");
        char32_t D = Line[I];
        if (D == '"') break;
        if (D == '\\') {
          T.Text += Escape(Line, &I);
          continue;
        }
        if (D < 0x20 && D != '\t') Fail("a control character inside quotes; write it as an escape");
        T.Text += D;
        I++;
      }
      I++;
      Out.push_back(std::move(T));
    } else {
      // A word ends at a space, tab or quote. A // therefore starts a comment only where a token
      // could start; in a//b it is part of the word.
      Token T;
      while (I < Line.size() && !IsSpace(Line[I]) && Line[I] != '"') T.Text += Line[I++];
      Out.push_back(std::move(T));
    }
  }
  return Out;
}

uint32_t Parser::Number(const Token &T, const char *What) const {
  std::string S = host::Utf32ToUtf8(T.Text);
  if (T.Quoted || S.empty()) Fail(std::string(What) + " must be a number");
  uint64_t V = 0;
  // "0x" alone is too short to count as hex, so it is read as decimal and fails on the 'x'. "0x1F"
  // gives 1 * 16 + 15 = 31.
  bool Hex = S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X');
  for (size_t K = Hex ? 2 : 0; K < S.size(); K++) {
    int D = std::isdigit((unsigned char)S[K]) ? S[K] - '0'
            : (Hex && std::isxdigit((unsigned char)S[K])) ? std::tolower((unsigned char)S[K]) - 'a' + 10 : -1;
    if (D < 0) Fail(std::string(What) + " '" + S + "' is not a number");
    V = V * (Hex ? 16 : 10) + (uint64_t)D;
    // Checked after every digit, so V is at most 0xFFFFFFFF before the next multiplication and the
    // 64-bit value cannot overflow.
    if (V > 0xFFFFFFFF) Fail(std::string(What) + " '" + S + "' is too large");
  }
  return (uint32_t)V;
}

// BuildStringPackage refuses the same characters except those above 0xFFFF, which its 16-bit input
// cannot show. Checking here lets the message name the source line, and makes the narrowing cast
// lossless.
std::u16string Parser::ToUcs2(const std::u32string &Text) const {
  std::u16string Out;
  for (char32_t C : Text) {
    if (C == 0) Fail("a text may not hold NUL");
    if (C >= 0xD800 && C <= 0xDFFF) Fail("a text may not hold the surrogate " + CodePoint(C));
    if (C > 0xFFFF) Fail(CodePoint(C) + " lies outside UCS-2, which HII strings are written in");
    Out += (char16_t)C;
  }
  return Out;
}

void Parser::Directive(const std::vector<Token> &T) {
  std::string Name = host::Utf32ToUtf8(T[0].Text);
  if (Name == "#language") return LanguageLine(T);
  if (Name == "#string") return StringLine(T);
  if (Name == "#name-id") {
    if (T.size() != 2) Fail("#name-id takes one id");
    if (NameIdSet_) Fail("#name-id is given twice");
    // LanguageLine uses NameId_ at once to reserve the id, so a later change would leave the wrong
    // id reserved.
    if (!Languages_.empty()) Fail("#name-id must come before the first #language");
    uint32_t V = Number(T[1], "the name id");
    // 0 is accepted and means that no language name is stored; LanguageLine then refuses a quoted
    // name.
    if (V > 0xFFFF) Fail("the name id must fit 16 bits");
    NameId_ = (EFI_STRING_ID)V;
    NameIdSet_ = true;
    return;
  }
  Fail("unknown directive " + Name);
}

void Parser::LanguageLine(const std::vector<Token> &T) {
  if (T.size() < 2 || T.size() > 3 || T[1].Quoted || (T.size() == 3 && !T[2].Quoted))
    Fail("#language takes a code and an optional quoted name: #language en-US \"English\"");
  std::string Code = host::Utf32ToUtf8(T[1].Text);
  for (char C : Code)
    if (!std::isalnum((unsigned char)C) && C != '-' && C != ';')
      Fail("language code '" + Code + "' may hold only letters, digits, '-' and ';'");
  std::string Primary = Code.substr(0, Code.find(';'));
  if (Primary.empty()) Fail("language code '" + Code + "' has no primary language");
  if (LanguageByCode_.count(Lower(Primary))) Fail("language " + Primary + " is declared twice");
  Language L{Out_.Languages.size(), std::nullopt, Line_};
  if (T.size() == 3) {
    if (NameId_ == 0) Fail("a language name needs a #name-id other than 0");
    L.Name = ToUcs2(T[2].Text);
    // Keeps automatic ids clear of the name: with name id 1, the first #string without an id gets
    // 2. A source whose languages have no names starts at 1.
    HighestId_ = std::max<uint32_t>(HighestId_, NameId_);
  }
  // Stores the index the next push_back will fill, so it must come before it.
  LanguageByCode_[Lower(Primary)] = Languages_.size();
  Languages_.push_back(L);
  Out_.Languages.push_back(LanguageStrings{Code, 0, {}});
  LastText_ = nullptr;
}

void Parser::StringLine(const std::vector<Token> &T) {
  if (T.size() < 2 || T.size() > 3 || T[1].Quoted) Fail("#string takes a name and an optional id: #string STR_X 3");
  std::string Name = host::Utf32ToUtf8(T[1].Text);
  bool Ident = !Name.empty() && !std::isdigit((unsigned char)Name[0]);
  for (char C : Name) Ident = Ident && (std::isalnum((unsigned char)C) || C == '_');
  if (!Ident) Fail("string name '" + Name + "' is not an identifier");
  if (auto It = NameLines_.find(Name); It != NameLines_.end())
    Fail(Name + " is already defined on line " + std::to_string(It->second));
  // An automatic id follows the highest id so far and does not fill gaps: after ids 10 and 4 the
  // next one is 11.
  uint32_t Id = T.size() == 3 ? Number(T[2], "the string id") : HighestId_ + 1;
  // Must come before the casts below, which would turn 65537 into 1.
  if (Id == 0 || Id > 0xFFFF) Fail("string id " + std::to_string(Id) + " of " + Name + " is not in 1..65535");
  if (auto It = IdLines_.find((EFI_STRING_ID)Id); It != IdLines_.end())
    Fail("string id " + std::to_string(Id) + " of " + Name + " is already taken on line " + std::to_string(It->second));
  IdLines_[(EFI_STRING_ID)Id] = Line_;
  NameLines_[Name] = Line_;
  HighestId_ = std::max(HighestId_, Id);
  Out_.Names.push_back(StringName{Name, (EFI_STRING_ID)Id, Line_});
  Current_ = Out_.Names.size() - 1;
  LastText_ = nullptr;
}

void Parser::TextLine(const std::vector<Token> &T) {
  std::string Code = host::Utf32ToUtf8(T[0].Text);
  if (!Current_) Fail("a text line needs a #string above it");
  // Only the primary code finds a language, in any letter case: a language declared as
  // "en-US;en-GB" takes its texts from lines starting with en-US.
  auto It = LanguageByCode_.find(Lower(Code));
  if (It == LanguageByCode_.end()) Fail("language " + Code + " is not declared with #language");
  if (T.size() < 2) Fail("the " + Code + " text is missing");
  // Several quoted pieces on one line are joined with nothing between them: "a" "b" gives "ab".
  std::u16string Text;
  for (size_t K = 1; K < T.size(); K++) {
    if (!T[K].Quoted) Fail("the " + Code + " text must be quoted");
    Text += ToUcs2(T[K].Text);
  }
  size_t L = Languages_[It->second].Index;
  EFI_STRING_ID Id = Out_.Names[*Current_].Id;
  if (auto Seen = TextLines_.find({L, Id}); Seen != TextLines_.end())
    Fail(Out_.Names[*Current_].Name + " already has a " + Code + " text on line " + std::to_string(Seen->second));
  TextLines_[{L, Id}] = Line_;
  // Map entries stay where they are when others are added, so the pointer holds while continuation
  // lines append to the text.
  LastText_ = &(Out_.Languages[L].Strings[Id] = Text);
}

void Parser::Continuation(const std::vector<Token> &T) {
  if (LastText_ == nullptr) Fail("a quoted continuation needs a text line above it");
  for (const Token &K : T) {
    if (!K.Quoted) Fail("a continuation line holds only quoted texts");
    *LastText_ += ToUcs2(K.Text);
  }
}

void Parser::Finish() {
  for (const Language &L : Languages_) {
    LanguageStrings &Out = Out_.Languages[L.Index];
    if (L.Name) {
      // Tested only now because a #string after the #language may claim the name id explicitly.
      if (auto It = IdLines_.find(NameId_); It != IdLines_.end()) {
        Line_ = L.Line;
        Fail("the name of " + Out.Language + " goes to id " + std::to_string(NameId_) +
             ", which the #string on line " + std::to_string(It->second) + " also uses");
      }
      Out.Strings[NameId_] = *L.Name;
    }
    // Also covers a language declared without a name: if a #string uses the name id and has a text
    // in this language, that text becomes its name.
    if (NameId_ != 0 && Out.Strings.count(NameId_)) Out.LanguageName = NameId_;
  }
  for (const StringName &N : Out_.Names) {
    bool Any = false;
    // Looks for the entry and not its content, so an empty "" counts as a text.
    for (const LanguageStrings &L : Out_.Languages) Any = Any || L.Strings.count(N.Id);
    if (!Any) {
      Line_ = N.Line;
      Fail(N.Name + " has no text in any language");
    }
  }
}

StringSource Parser::Parse(const std::string &Text) {
  size_t Pos = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first word.
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) Pos = 3;
  // With <= the piece after the last newline is handled too, even when empty. Without a further
  // newline, Pos becomes size + 1 and the loop ends.
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string Raw = Text.substr(Pos, End - Pos);
    if (!Raw.empty() && Raw.back() == '\r') Raw.pop_back();
    Line_++;
    Pos = End + 1;
    std::vector<Token> T = Tokenise(DecodeUtf8(Raw));
    // Blank and comment lines leave LastText_ alone, so a continuation may follow them.
    if (T.empty()) continue;
    if (T[0].Quoted) Continuation(T);
    else if (!T[0].Text.empty() && T[0].Text[0] == '#') Directive(T);
    else TextLine(T);
  }
  Finish();
  return std::move(Out_);
}

}  // namespace

StringSource ParseStringSource(const std::string &Text, const std::string &File) { return Parser(File).Parse(Text); }

StringSource LoadStringSource(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw Error(Path + ": cannot read the file");
  std::ostringstream S;
  S << In.rdbuf();
  return ParseStringSource(S.str(), Path);
}

// Language is compared with the primary codes in any letter case. The missing texts are gathered
// into one message, so a single run shows them all.
void RequireLanguage(const StringSource &Source, const std::string &Language, const std::string &File) {
  const LanguageStrings *L = nullptr;
  for (const LanguageStrings &K : Source.Languages)
    if (Lower(K.Language.substr(0, K.Language.find(';'))) == Lower(Language)) L = &K;
  if (L == nullptr) throw Error(File + ": language " + Language + " is not declared");
  std::string Message;
  for (const StringName &N : Source.Names)
    if (!L->Strings.count(N.Id))
      Message += (Message.empty() ? "" : "\n") + File + ":" + std::to_string(N.Line) + ": " + N.Name + " has no " +
                 Language + " text";
  if (!Message.empty()) throw Error(Message);
}

// Names are written unchanged; StringLine has already limited them to letters, digits and '_',
// with no leading digit and no duplicates.
std::string StringIdHeader(const StringSource &Source, const std::string &SourceName, const std::string &Namespace) {
  std::string H = "// String ids of " + SourceName + ", generated by x900strings.\n#pragma once\n#include \"efi/Hii.h\"\n\n";
  if (!Namespace.empty()) H += "namespace " + Namespace + " {\n\n";
  for (const StringName &N : Source.Names)
    H += "constexpr EFI_STRING_ID " + N.Name + " = " + std::to_string(N.Id) + ";\n";
  if (!Namespace.empty()) H += "\n}  // namespace " + Namespace + "\n";
  return H;
}

}  // namespace hiitool
