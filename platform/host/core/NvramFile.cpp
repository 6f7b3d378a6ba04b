/*
 * Converts non-volatile variables to and from a line-based text format and keeps that text in a
 * file. Reading goes from ReadNvramFile through ParseNvramText to a Parser, which takes one line
 * at a time and stops at the first error, reported with its line number. Writing formats the list
 * and hands it to WriteNvramText, which fills a temporary file beside the target and renames it
 * into place. EscapeVariableName and ParseName are a pair: what one escapes the other must be able
 * to read back. RemoveStaleNvramTempFiles finds leftovers by the same name pattern that the writer
 * uses.
 */
#include "core/NvramFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "core/Strings.h"

namespace host {
namespace {

constexpr std::string_view kMagic = "x900-nvram";
constexpr std::string_view kVersion = "1";
// Data bytes per line when the writer breaks a long variable into data lines.
constexpr size_t kBytesPerLine = 32;
// A file larger than this is not an NVRAM image of this board.
constexpr size_t kMaxFileBytes = 64u << 20;

// Returns -1 for a character that is not a hex digit, so callers must test the sign before
// shifting the value in.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// A token quoted in an error message: printable, and short enough to read.
std::string Quote(std::string_view Token) {
  std::string Out = "'";
  // The limit counts input bytes, not output: 40 unprintable bytes still expand to 160 characters.
  for (size_t I = 0; I < Token.size() && I < 40; I++) {
    unsigned char C = (unsigned char)Token[I];
    if (C >= 0x20 && C < 0x7F) {
      Out += (char)C;
    } else {
      char Buf[8];
      std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
      Out += Buf;
    }
  }
  if (Token.size() > 40) Out += "...";
  return Out + "'";
}

// Splits one line into tokens, stopping at a token that starts with '#'.
// Only printable ASCII may appear outside comments.
bool Tokenize(std::string_view Line, std::vector<std::string_view> *Tokens, std::string *Why) {
  size_t I = 0;
  while (I < Line.size()) {
    char C = Line[I];
    if (C == ' ' || C == '\t') {
      I++;
      continue;
    }
    // This test runs only at the start of a token, so "a#b" stays one token while "a #b" ends
    // after "a".
    if (C == '#') return true;
    size_t Start = I;
    while (I < Line.size() && Line[I] != ' ' && Line[I] != '\t') {
      unsigned char B = (unsigned char)Line[I];
      if (B < 0x21 || B > 0x7E) {
        char Buf[80];
        std::snprintf(Buf, sizeof Buf, "unexpected byte 0x%02X at column %zu (write names with \\uXXXX)", B, I + 1);
        *Why = Buf;
        return false;
      }
      I++;
    }
    // The tokens are views into Line and stay valid only while the caller keeps that text alive.
    Tokens->push_back(Line.substr(Start, I - Start));
  }
  return true;
}

bool ParseName(std::string_view Token, std::u16string *Name, std::string *Why) {
  Name->clear();
  for (size_t I = 0; I < Token.size();) {
    char C = Token[I];
    if (C != '\\') {
      *Name += (char16_t)(unsigned char)C;
      I++;
      continue;
    }
    if (I + 1 < Token.size() && Token[I + 1] == '\\') {
      *Name += u'\\';
      I += 2;
      continue;
    }
    if (I + 1 >= Token.size() || Token[I + 1] != 'u' || I + 6 > Token.size()) {
      *Why = "bad escape in name " + Quote(Token) + " (use \\\\ or \\uXXXX)";
      return false;
    }
    uint32_t Unit = 0;
    for (size_t K = I + 2; K < I + 6; K++) {
      int D = HexDigit(Token[K]);
      if (D < 0) {
        *Why = "bad \\u escape in name " + Quote(Token) + " (four hex digits expected)";
        return false;
      }
      // Each digit shifts the earlier ones up by four bits, so "0041" runs through 0, 0, 4 and
      // ends at 0x41, the letter A.
      Unit = (Unit << 4) | (uint32_t)D;
    }
    if (Unit == 0) {
      *Why = "a name cannot contain \\u0000";
      return false;
    }
    *Name += (char16_t)Unit;
    I += 6;
  }
  if (Name->empty()) {
    *Why = "empty variable name";
    return false;
  }
  return true;
}

bool ParseAttributes(std::string_view Token, UINT32 *Attributes, std::string *Why) {
  // Between 3 and 10 characters means 1 to 8 digits after "0x", so Value cannot overflow its 32
  // bits.
  if (Token.size() < 3 || Token.size() > 10 || Token[0] != '0' || (Token[1] != 'x' && Token[1] != 'X')) {
    *Why = "bad attributes " + Quote(Token) + " (0x followed by 1 to 8 hex digits expected)";
    return false;
  }
  UINT32 Value = 0;
  for (size_t I = 2; I < Token.size(); I++) {
    int D = HexDigit(Token[I]);
    if (D < 0) {
      *Why = "bad attributes " + Quote(Token);
      return false;
    }
    Value = (Value << 4) | (UINT32)D;
  }
  if ((Value & ~kNvramStorableAttributes) != 0) {
    *Why = "attributes " + Quote(Token) + " hold bits other than NV (0x1), BS (0x2) and RT (0x4)";
    return false;
  }
  // 0x7 and 0x3 pass; 0x6 is refused for lacking NV, and 0x5 for lacking BS.
  if ((Value & EFI_VARIABLE_NON_VOLATILE) == 0 || (Value & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    *Why = "attributes " + Quote(Token) + " lack NV (0x1) or BS (0x2); only non-volatile variables are stored";
    return false;
  }
  *Attributes = Value;
  return true;
}

// Appends to Data rather than replacing it, which is how the tokens and continuation lines of one
// variable add up. Bytes decoded before a bad digit stay in Data, so the caller must give up on
// the variable when this fails.
bool AppendHex(std::string_view Token, std::vector<uint8_t> *Data, std::string *Why) {
  if (Token.size() % 2 != 0) {
    *Why = "odd number of hex digits in " + Quote(Token);
    return false;
  }
  for (size_t I = 0; I < Token.size(); I += 2) {
    int Hi = HexDigit(Token[I]), Lo = HexDigit(Token[I + 1]);
    if (Hi < 0 || Lo < 0) {
      *Why = "bad hex data " + Quote(Token);
      return false;
    }
    Data->push_back((uint8_t)(Hi << 4 | Lo));
  }
  return true;
}

// The parser's state between lines.
class Parser {
 public:
  bool Line(size_t Number, std::string_view Text, std::string *Why);
  bool Finish(std::string *Why);
  std::vector<NvramVariable> Variables;
  // Normally the line being parsed, but CloseRecord moves it back to the start of a variable when
  // the fault lies there.
  size_t ErrorLine = 0;

 private:
  bool Record(size_t Number, const std::vector<std::string_view> &Tokens, std::string *Why);
  bool CloseRecord(std::string *Why);

  bool SawHeader = false;
  // True while the last element of Variables may still receive indented data lines. OpenLine is
  // the line where that variable began.
  bool Open = false;
  size_t OpenLine = 0;
  // Maps GUID text and name to the defining line, both to detect a duplicate and to name the first
  // definition in the message.
  std::map<std::pair<std::string, std::u16string>, size_t> Defined;
};

bool Parser::Line(size_t Number, std::string_view Text, std::string *Why) {
  ErrorLine = Number;
  std::vector<std::string_view> Tokens;
  if (!Tokenize(Text, &Tokens, Why)) return false;
  // Blank and comment lines are accepted anywhere, even before the header or between the data
  // lines of one variable.
  if (Tokens.empty()) return true;
  if (!SawHeader) {
    if (Tokens.size() != 2 || Tokens[0] != kMagic) {
      *Why = "expected the header line 'x900-nvram 1'";
      return false;
    }
    if (Tokens[1] != kVersion) {
      *Why = "unsupported format version " + Quote(Tokens[1]);
      return false;
    }
    SawHeader = true;
    return true;
  }
  // Text[0] exists here because at least one token was found. Indentation alone decides that a
  // line continues the previous variable.
  bool Continuation = Text[0] == ' ' || Text[0] == '\t';
  if (!Continuation) return Record(Number, Tokens, Why);
  if (!Open) {
    *Why = "indented data line with no variable before it";
    return false;
  }
  for (std::string_view T : Tokens)
    if (!AppendHex(T, &Variables.back().Data, Why)) return false;
  return true;
}

bool Parser::Record(size_t Number, const std::vector<std::string_view> &Tokens, std::string *Why) {
  // The previous variable ends where a new one starts, so its missing data is reported first.
  // ErrorLine is then set again for the checks on this line.
  if (!CloseRecord(Why)) return false;
  ErrorLine = Number;
  if (Tokens.size() < 3) {
    *Why = "a variable line needs <GUID> <name> <attributes> [data]";
    return false;
  }
  NvramVariable V;
  if (!TextToGuid(std::string(Tokens[0]), &V.Guid)) {
    *Why = "bad GUID " + Quote(Tokens[0]);
    return false;
  }
  if (!ParseName(Tokens[1], &V.Name, Why)) return false;
  if (!ParseAttributes(Tokens[2], &V.Attributes, Why)) return false;
  for (size_t I = 3; I < Tokens.size(); I++)
    if (!AppendHex(Tokens[I], &V.Data, Why)) return false;
  // The key is built from the parsed GUID, not from the token, so two spellings of the same GUID
  // still count as one.
  auto Key = std::make_pair(GuidToText(V.Guid), V.Name);
  // emplace leaves an existing entry alone, so on a duplicate It->second is still the line of the
  // first definition.
  auto [It, Inserted] = Defined.emplace(Key, Number);
  if (!Inserted) {
    *Why = "variable " + EscapeVariableName(V.Name) + " " + Key.first + " is already defined on line " +
           std::to_string(It->second);
    return false;
  }
  Variables.push_back(std::move(V));
  Open = true;
  OpenLine = Number;
  return true;
}

// Checks that the open variable received data. This can't be done in Record, because a line with
// only GUID, name and attributes is valid when indented data follows it.
bool Parser::CloseRecord(std::string *Why) {
  if (!Open) return true;
  Open = false;
  if (Variables.back().Data.empty()) {
    ErrorLine = OpenLine;
    *Why = "variable " + EscapeVariableName(Variables.back().Name) + " has no data";
    return false;
  }
  return true;
}

bool Parser::Finish(std::string *Why) {
  if (!SawHeader) {
    *Why = "expected the header line 'x900-nvram 1'";
    return false;
  }
  // No further line will close the last variable, so the end of the text has to.
  return CloseRecord(Why);
}

void AppendHexBytes(std::string *Out, const uint8_t *Bytes, size_t Count) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t I = 0; I < Count; I++) {
    *Out += kDigits[Bytes[I] >> 4];
    *Out += kDigits[Bytes[I] & 15];
  }
}

// "nv.txt" gives ".", "/nv.txt" gives "/" and "a/b/nv.txt" gives "a/b".
std::string DirectoryOf(const std::string &Path) {
  size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

// write may take only part of the text, so the loop goes on from Done. An interrupted call is
// repeated; a result of 0 counts as failure, as retrying it could loop forever.
bool WriteAll(int Fd, const std::string &Text) {
  size_t Done = 0;
  while (Done < Text.size()) {
    ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += (size_t)N;
  }
  return true;
}

// The temporary files of a write of Path are named ".<file name>.tmp-XXXXXX"
// beside it.
std::string TempPrefix(const std::string &Path) {
  // For "a/nv.txt" this is ".nv.txt.tmp-". The writer and the stale-file cleanup both rely on it,
  // so a change here also changes which leftovers are recognized.
  size_t Slash = Path.rfind('/');
  return "." + Path.substr(Slash == std::string::npos ? 0 : Slash + 1) + ".tmp-";
}

// Reads errno, so call it straight after the failing system call, before another call can
// overwrite the value.
std::string SystemError(const std::string &What, const std::string &Path) {
  return What + " " + Path + ": " + std::strerror(errno);
}

}  // namespace

std::string EscapeVariableName(const std::u16string &Name) {
  std::string Out;
  for (char16_t C : Name) {
    if (C == u'\\') {
      Out += "\\\\";
    } else if (C > 0x20 && C < 0x7F && C != u'#') {
      Out += (char)C;
    } else {
      char Buf[8];
      std::snprintf(Buf, sizeof Buf, "\\u%04X", (unsigned)C);
      Out += Buf;
    }
  }
  return Out;
}

bool ParseNvramText(std::string_view Text, std::vector<NvramVariable> *Out, std::string *Error) {
  // Out is filled only after the whole text has parsed, so on failure it is left empty rather than
  // half loaded.
  Out->clear();
  Parser P;
  std::string Why;
  size_t Number = 0;
  bool Ok = true;
  for (size_t Pos = 0; Ok && Pos < Text.size();) {
    size_t End = Text.find('\n', Pos);
    // A last line without a newline still counts as a line.
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Pos, End - Pos);
    // Drops the carriage return of a CRLF ending, which Tokenize would otherwise reject as an
    // unexpected byte.
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Ok = P.Line(++Number, Line, &Why);
    Pos = End + 1;
  }
  if (Ok) {
    P.ErrorLine = Number == 0 ? 1 : Number;
    Ok = P.Finish(&Why);
  }
  if (!Ok) {
    *Error = "line " + std::to_string(P.ErrorLine) + ": " + Why;
    return false;
  }
  *Out = std::move(P.Variables);
  return true;
}

std::string FormatNvramText(const std::vector<NvramVariable> &Variables) {
  std::string Out =
      "# Non-volatile UEFI variables of the simulated X900 board; see docs/nvram-format.md.\n"
      "# One variable per line: <GUID> <name> <attributes> <data in hex>; long data goes on indented lines.\n"
      "x900-nvram 1\n";
  for (const NvramVariable &V : Variables) {
    Out += GuidToText(V.Guid);
    Out += ' ';
    Out += EscapeVariableName(V.Name);
    char Attr[16];
    std::snprintf(Attr, sizeof Attr, " 0x%X", V.Attributes);
    Out += Attr;
    // 32 bytes stay on the variable's own line. With 33 that line ends after the attributes, and
    // two indented lines follow with 32 bytes and 1 byte.
    if (V.Data.size() <= kBytesPerLine) {
      Out += ' ';
      AppendHexBytes(&Out, V.Data.data(), V.Data.size());
      Out += '\n';
      continue;
    }
    Out += '\n';
    for (size_t I = 0; I < V.Data.size(); I += kBytesPerLine) {
      Out += "  ";
      AppendHexBytes(&Out, V.Data.data() + I, std::min(kBytesPerLine, V.Data.size() - I));
      Out += '\n';
    }
  }
  return Out;
}

NvramReadResult ReadNvramFile(const std::string &Path, std::vector<NvramVariable> *Out, std::string *Error) {
  Out->clear();
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    // A file that does not exist is a separate result and leaves Error untouched, so the caller
    // can tell a first start from a damaged file.
    if (errno == ENOENT) return NvramReadResult::Missing;
    *Error = SystemError("cannot open", Path);
    return NvramReadResult::Invalid;
  }
  std::string Text;
  char Buf[65536];
  bool Ok = true;
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      *Error = SystemError("cannot read", Path);
      Ok = false;
      break;
    }
    if (N == 0) break;
    // Checked before appending, so Text never grows beyond the limit whatever the file's size.
    if (Text.size() + (size_t)N > kMaxFileBytes) {
      *Error = Path + ": file larger than " + std::to_string(kMaxFileBytes) + " bytes";
      Ok = false;
      break;
    }
    Text.append(Buf, (size_t)N);
  }
  ::close(Fd);
  if (!Ok) return NvramReadResult::Invalid;
  if (!ParseNvramText(Text, Out, Error)) {
    *Error = Path + ": " + *Error;
    return NvramReadResult::Invalid;
  }
  return NvramReadResult::Loaded;
}

// Replaces the file in one step: a reader that opens Path sees either the old content or the new,
// not a partly written file. BeforeRename, when given, runs after the temporary file is complete
// and closed; returning false from it abandons the write and keeps the old file.
bool WriteNvramText(const std::string &Path, const std::string &Text, std::string *Error,
                   bool (*BeforeRename)(void *Context), void *Context) {
  if (Path.empty() || Path.back() == '/') {
    *Error = "bad NVRAM file name '" + Path + "'";
    return false;
  }
  std::string Dir = DirectoryOf(Path);
  // The temporary file sits in the target's folder because rename cannot move a file across file
  // systems.
  std::string Temp = Dir + "/" + TempPrefix(Path) + "XXXXXX";
  // mkostemp overwrites the X characters in Temp with the name it chose, so Temp is the real path
  // from here on.
  int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
  if (Fd < 0) {
    *Error = SystemError("cannot create a temporary file in", Dir);
    return false;
  }
  // A new file gets the old one's permissions, so a rewrite changes only the content.
  struct stat Old;
  mode_t Mode = ::stat(Path.c_str(), &Old) == 0 ? (Old.st_mode & 07777) : 0644;
  // The flush has to precede the rename; otherwise a crash could leave the new name pointing at
  // data that never reached the disk.
  bool Ok = ::fchmod(Fd, Mode) == 0 && WriteAll(Fd, Text) && ::fsync(Fd) == 0;
  if (!Ok) *Error = SystemError("cannot write", Temp);
  // close can report a late write error, so its result counts too. Testing Ok second closes the
  // descriptor in either case and keeps the first error message.
  if (::close(Fd) != 0 && Ok) {
    *Error = SystemError("cannot write", Temp);
    Ok = false;
  }
  if (Ok && BeforeRename != nullptr && !BeforeRename(Context)) {
    *Error = "write of " + Path + " abandoned before the rename";
    Ok = false;
  }
  if (Ok && ::rename(Temp.c_str(), Path.c_str()) != 0) {
    *Error = SystemError("cannot rename the temporary file over", Path);
    Ok = false;
  }
  if (!Ok) {
    ::unlink(Temp.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is flushed too.
  int DirFd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure here does not fail the write, since the new file is already in place under its final
  // name.
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
  return true;
}

bool WriteNvramFile(const std::string &Path, const std::vector<NvramVariable> &Variables, std::string *Error,
                    bool (*BeforeRename)(void *Context), void *Context) {
  return WriteNvramText(Path, FormatNvramText(Variables), Error, BeforeRename, Context);
}

// Deletes temporary files left by interrupted writes of Path and returns the paths it removed. The
// file of a write still in progress matches as well, so call this only when no write of Path is
// running.
std::vector<std::string> RemoveStaleNvramTempFiles(const std::string &Path) {
  std::vector<std::string> Removed;
  if (Path.empty() || Path.back() == '/') return Removed;
  std::string Dir = DirectoryOf(Path);
  std::string Prefix = TempPrefix(Path);
  DIR *D = ::opendir(Dir.c_str());
  // An unreadable or missing folder simply yields an empty list, with no error reported.
  if (D == nullptr) return Removed;
  while (const dirent *E = ::readdir(D)) {
    std::string_view Name = E->d_name;
    // Exactly what mkostemp makes of the template, nothing a user named alike.
    if (Name.size() != Prefix.size() + 6 || Name.substr(0, Prefix.size()) != Prefix) continue;
    std::string Full = Dir + "/" + std::string(Name);
    if (::unlink(Full.c_str()) == 0) Removed.push_back(Full);  // never a folder
  }
  ::closedir(D);
  return Removed;
}

}  // namespace host
