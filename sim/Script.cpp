/*
 * Turns a script's text into a list of timed steps and later plays those steps into the running
 * machine. LoadScript reads the file in bounded pieces and hands the text to ParseScript, which
 * takes it line by line through UTF-8 checking, splitting into tokens and a table of command
 * handlers. The handlers share one Ctx, whose clock, pace and boot number carry over from line to
 * line and stamp each step as it is added. Parsing stops at the first error and gives out no
 * partial script. ScriptFeeder then schedules the steps of one boot at a time and tracks which ran
 * and which were dropped.
 */
#include "Script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "core/Clock.h"
#include "core/Trace.h"

namespace sim {
namespace {

// The latest time a step may have: about 11 days of virtual time.
constexpr uint64_t kMaxMs = 1000000000ULL;
// Number enforces this bound on 'pace', which also limits how far one AdvanceClock can move the
// clock.
constexpr uint64_t kMaxPaceMs = 60000;
constexpr uint64_t kMaxCoordinate = 16383;
constexpr uint64_t kMaxWheel = 1000;
constexpr size_t kMaxLine = 4096;
// Bounds on what a script may make the simulator hold (/dev/zero, a
// generated script gone wrong): no person's session comes near them.
constexpr size_t kMaxScriptBytes = 64u << 20;
constexpr size_t kMaxSteps = 1000000;

// One word or quoted string of a line. For quoted text, Text holds the content with escapes
// already replaced and without the quotes.
struct Token {
  std::string Text;
  size_t Col;  // 1-based byte column
  // Kept because quoting changes meaning: 'type' demands it, 'key' then takes the text as one
  // literal character, and command names, numbers and buttons refuse it.
  bool Quoted;
};

// Parser state for one ParseScript call. Line and LineEnd change per line, while Clock, Pace and
// Boot persist, so the result of a line depends on those before it.
struct Ctx {
  unsigned Line = 0;
  size_t LineEnd = 1;  // column just past the line, for "missing" errors
  // The time the next step gets, in virtual milliseconds since the current boot began.
  uint64_t Clock = 0;
  // Milliseconds added after an input command. With the default, three 'key' lines at the top of a
  // script fall at 0, 50 and 100.
  uint64_t Pace = 50;
  unsigned Boot = 0;
  Script *Out = nullptr;
  ScriptError *Error = nullptr;

  // Returns false in every case, so a handler can record the error and leave with a single return
  // statement. Error must not be null, which ParseScript ensures.
  bool Fail(size_t Col, const std::string &Message) {
    *Error = {Line, (unsigned)Col, Message};
    return false;
  }
  // Appends a step stamped with the current line, boot and clock. The reference points into the
  // Steps vector, so the next Add may invalidate it: fill in the step before adding another.
  ScriptStep &Add(ScriptStep::Kind What) {
    ScriptStep S;
    S.What = What;
    S.Line = Line;
    S.Boot = Boot;
    S.AtMs = Clock;
    Out->Steps.push_back(S);
    return Out->Steps.back();
  }
};

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 0x7F would be where char is signed.
std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return (char)std::tolower(C); });
  return S;
}

// Reads a double-quoted string starting at Line[I] == '"'; I ends past the
// closing quote.
bool ReadQuoted(const std::string &Line, size_t &I, std::string *Text, Ctx &C) {
  size_t Open = I++;
  Text->clear();
  while (I < Line.size() && Line[I] != '"') {
    if (Line[I] != '\\') {
      Text->push_back(Line[I++]);
      continue;
    }
    if (I + 1 >= Line.size()) break;
    // An escaped quote is consumed here as a pair, so it goes into the text and does not end it.
    static const std::map<char, char> kEscapes = {{'n', '\n'}, {'t', '\t'}, {'b', '\b'}, {'\\', '\\'}, {'"', '"'}};
    auto It = kEscapes.find(Line[I + 1]);
    if (It == kEscapes.end())
      return C.Fail(I + 1, std::string("unknown escape '\\") + Line[I + 1] + "' (\\n \\t \\b \\\\ \\\" are known)");
    Text->push_back(It->second);
    I += 2;
  }
  if (I >= Line.size()) return C.Fail(Open + 1, "text is missing its closing '\"'");
  I++;
  // Without this check, "a"b would quietly become two tokens although nothing separates them.
  if (I < Line.size() && !std::isspace((unsigned char)Line[I]))
    return C.Fail(I + 1, "unexpected text after the closing '\"'");
  return true;
}

// Splits a line into words and quoted strings; '#' where a word starts
// begins a comment.
bool Tokenize(const std::string &Line, std::vector<Token> *Out, Ctx &C) {
  size_t I = 0;
  while (I < Line.size()) {
    if (std::isspace((unsigned char)Line[I])) {
      I++;
      continue;
    }
    if (Line[I] == '#') break;
    // Only the first character decides: a '"' or '#' further inside a word is an ordinary
    // character, so a#b is one word.
    Token T{"", I + 1, Line[I] == '"'};
    if (T.Quoted) {
      if (!ReadQuoted(Line, I, &T.Text, C)) return false;
    } else {
      while (I < Line.size() && !std::isspace((unsigned char)Line[I])) T.Text.push_back(Line[I++]);
    }
    Out->push_back(std::move(T));
  }
  return true;
}

// Checks the argument count, leaving out the command word itself. T must hold at least that word;
// ParseLine returns early on lines without tokens.
bool NeedArgs(Ctx &C, const std::vector<Token> &T, size_t Min, size_t Max, const char *Usage) {
  size_t Args = T.size() - 1;
  // The error points to where the missing argument would go: 'mouse move 5' has its last word at
  // column 12 and reports column 13.
  if (Args < Min) return C.Fail(Args == 0 ? C.LineEnd : T.back().Col + T.back().Text.size(), Usage);
  if (Args > Max) return C.Fail(T[Max + 1].Col, "unexpected '" + T[Max + 1].Text + "'");
  return true;
}

// Accepts plain decimal digits only, so signs, spaces and quoted numbers are refused. Out is
// written only on success.
bool Number(Ctx &C, const Token &T, uint64_t Max, uint64_t *Out) {
  if (T.Quoted || T.Text.empty() || !std::all_of(T.Text.begin(), T.Text.end(), [](unsigned char Ch) { return std::isdigit(Ch) != 0; }))
    return C.Fail(T.Col, "'" + T.Text + "' is not a number");
  uint64_t V = 0;
  for (char Ch : T.Text) {
    V = V * 10 + (uint64_t)(Ch - '0');
    // Testing after each digit keeps V at or below Max before the next multiplication, so with the
    // limits used here a long run of digits cannot overflow.
    if (V > Max) return C.Fail(T.Col, "'" + T.Text + "' is too large (at most " + std::to_string(Max) + ")");
  }
  *Out = V;
  return true;
}

// Never past kMaxMs plus one pace, so it cannot wrap; a step added there is refused.
void AdvanceClock(Ctx &C) { C.Clock += C.Pace; }

// A quoted key is taken as a literal character, which allows keys that cannot stand as a bare
// word, such as "#" or a space. A bare word goes through ParseKeyName and may have modifiers.
bool CmdKey(Ctx &C, const std::vector<Token> &T) {
  if (!NeedArgs(C, T, 1, 1, "'key' needs a key name (DEL, F10, ctrl+alt+DEL, a ...)")) return false;
  host::KeyInput Key;
  std::string Message;
  size_t Bad = 0;
  if (T[1].Quoted) {
    std::u16string Chars;
    if (!host::DecodeUtf8Bmp(T[1].Text, &Chars, nullptr) || Chars.size() != 1)
      return C.Fail(T[1].Col, "a quoted key is one character");
    Key = host::KeyForChar(Chars[0]);
    Key.ShiftState = EFI_SHIFT_STATE_VALID;
  } else if (!ParseKeyName(T[1].Text, &Key, &Message, &Bad)) {
    // Bad is an offset within the name. For 'key ctrl+foo' the name starts at column 5 and Bad is
    // 5, so the error points at column 10, the 'f'.
    return C.Fail(T[1].Col + Bad, Message);
  }
  C.Add(ScriptStep::Key).KeyPress = Key;
  AdvanceClock(C);
  return true;
}

// Expands into one key step per character, each a pace apart: "abc" at clock 100 with pace 50
// gives 100, 150 and 200, and leaves the clock at 250. All of them carry the same script line.
bool CmdType(Ctx &C, const std::vector<Token> &T) {
  if (!NeedArgs(C, T, 1, 1, "'type' needs text in double quotes")) return false;
  if (!T[1].Quoted) return C.Fail(T[1].Col, "'type' needs text in double quotes");
  std::u16string Chars;
  size_t Bad = 0;
  if (!host::DecodeUtf8Bmp(T[1].Text, &Chars, &Bad))
    return C.Fail(T[1].Col, "the text holds a character that one key cannot carry");
  for (char16_t Ch : Chars) {
    host::KeyInput Key = host::KeyForChar(Ch);
    Key.ShiftState = EFI_SHIFT_STATE_VALID;
    C.Add(ScriptStep::Key).KeyPress = Key;
    AdvanceClock(C);
  }
  return true;
}

bool CmdWait(Ctx &C, const std::vector<Token> &T) {
  uint64_t Ms = 0;
  if (!NeedArgs(C, T, 1, 1, "'wait' needs a time in milliseconds") || !Number(C, T[1], kMaxMs, &Ms)) return false;
  // The clock may already stand slightly past the limit after a step near it. 'wait 0' is still
  // accepted then, as it moves nothing.
  if (Ms > 0 && C.Clock + Ms > kMaxMs)
    return C.Fail(T[1].Col, "'wait " + T[1].Text + "' takes the script's clock past " + std::to_string(kMaxMs) +
                                " ms, the latest time a step may have");
  C.Clock += Ms;
  return true;
}

bool CmdAt(Ctx &C, const std::vector<Token> &T) {
  uint64_t Ms = 0;
  if (!NeedArgs(C, T, 1, 1, "'at' needs a time in milliseconds") || !Number(C, T[1], kMaxMs, &Ms)) return false;
  // Refusing to go back keeps the steps of a boot in time order. The pace counts too: after a key
  // at 0 with pace 50, 'at 50' is accepted and 'at 40' is not.
  if (Ms < C.Clock)
    return C.Fail(T[1].Col, "'at " + T[1].Text + "' is earlier than the script's clock here (" +
                                std::to_string(C.Clock) + " ms)");
  C.Clock = Ms;
  return true;
}

// Number writes straight into the context, and only on success. A pace of 0 is allowed and puts
// the following input steps at the same time.
bool CmdPace(Ctx &C, const std::vector<Token> &T) {
  return NeedArgs(C, T, 1, 1, "'pace' needs a time in milliseconds") && Number(C, T[1], kMaxPaceMs, &C.Pace);
}

// The button is optional: when the line has no token at index At, the left one is used.
bool Button(Ctx &C, const std::vector<Token> &T, size_t At, host::PointerButton *Out) {
  if (T.size() <= At) {
    *Out = host::PointerButton::Primary;
    return true;
  }
  static const std::map<std::string, host::PointerButton> kButtons = {
      {"left", host::PointerButton::Primary},
      {"right", host::PointerButton::Secondary},
      {"middle", host::PointerButton::Tertiary}};
  auto It = kButtons.find(Lower(T[At].Text));
  if (T[At].Quoted || It == kButtons.end())
    return C.Fail(T[At].Col, "unknown button '" + T[At].Text + "' (left, right or middle)");
  *Out = It->second;
  return true;
}

void AddButton(Ctx &C, host::PointerButton Which, bool Down) {
  ScriptStep &S = C.Add(ScriptStep::Pointer);
  S.Input.What = host::PointerInput::Button;
  S.Input.Which = Which;
  S.Input.Down = Down;
}

bool CmdMouse(Ctx &C, const std::vector<Token> &T) {
  const char *Usage = "'mouse' needs move X Y, click, down or up";
  // A loose first check that makes T[1] safe to read; each subcommand then checks its own exact
  // count.
  if (!NeedArgs(C, T, 1, 3, Usage)) return false;
  std::string Sub = Lower(T[1].Text);
  if (Sub == "move") {
    uint64_t X = 0, Y = 0;
    if (!NeedArgs(C, T, 3, 3, "'mouse move' needs X and Y in screen pixels") ||
        !Number(C, T[2], kMaxCoordinate, &X) || !Number(C, T[3], kMaxCoordinate, &Y))
      return false;
    ScriptStep &S = C.Add(ScriptStep::Pointer);
    S.Input.What = host::PointerInput::Move;
    S.Input.X = (int32_t)X;
    S.Input.Y = (int32_t)Y;
  } else if (Sub == "click" || Sub == "down" || Sub == "up") {
    host::PointerButton Which = host::PointerButton::Primary;
    if (!NeedArgs(C, T, 1, 2, Usage) || !Button(C, T, 2, &Which)) return false;
    // A click becomes two steps, down then up, both at the same clock value, since the clock
    // advances only once at the end.
    if (Sub != "up") AddButton(C, Which, true);
    if (Sub != "down") AddButton(C, Which, false);
  } else {
    return C.Fail(T[1].Col, Usage);
  }
  AdvanceClock(C);
  return true;
}

bool CmdWheel(Ctx &C, const std::vector<Token> &T) {
  const char *Usage = "'wheel' needs up or down";
  if (!NeedArgs(C, T, 1, 2, Usage)) return false;
  std::string Dir = Lower(T[1].Text);
  if (Dir != "up" && Dir != "down") return C.Fail(T[1].Col, Usage);
  uint64_t Steps = 1;
  if (T.size() > 2 && (!Number(C, T[2], kMaxWheel, &Steps))) return false;
  // Zero can come only from an explicit argument, because Steps starts at 1, so T[2] exists here.
  if (Steps == 0) return C.Fail(T[2].Col, "a wheel turn of 0 steps does nothing");
  ScriptStep &S = C.Add(ScriptStep::Pointer);
  S.Input.What = host::PointerInput::Wheel;
  // The direction becomes the sign: 'wheel down 3' stores -3.
  S.Input.Steps = Dir == "up" ? (int32_t)Steps : -(int32_t)Steps;
  AdvanceClock(C);
  return true;
}

// Shared by caps, num and scroll, which differ only in the bit. The step stores a wanted state,
// not a toggle, so repeating 'caps on' leaves the lock on.
bool CmdLock(Ctx &C, const std::vector<Token> &T, uint8_t Bit) {
  const std::string Usage = "'" + T[0].Text + "' needs on or off";
  if (!NeedArgs(C, T, 1, 1, Usage.c_str())) return false;
  std::string V = Lower(T[1].Text);
  if (V != "on" && V != "off") return C.Fail(T[1].Col, Usage);
  ScriptStep &S = C.Add(ScriptStep::Lock);
  S.LockBit = Bit;
  S.LockOn = V == "on";
  AdvanceClock(C);
  return true;
}

bool CmdShot(Ctx &C, const std::vector<Token> &T) {
  if (!NeedArgs(C, T, 1, 1, "'shot' needs a file name ending in .png")) return false;
  const std::string &Path = T[1].Text;
  // Five characters is the shortest accepted name: at least one before the extension. The size
  // test also keeps the substr start from wrapping below zero.
  if (Path.size() < 5 || Lower(Path.substr(Path.size() - 4)) != ".png")
    return C.Fail(T[1].Col, "'shot' needs a file name ending in .png");
  // The clock is not advanced, so a screenshot takes no script time and the next step may share
  // its time.
  C.Add(ScriptStep::Shot).Path = Path;
  return true;
}

// Later steps belong to the next boot, with times counted from zero again; the pace carries over.
// The first 'boot' line makes Boot 1 and Boots 2.
bool CmdBoot(Ctx &C, const std::vector<Token> &T) {
  if (!NeedArgs(C, T, 0, 0, "")) return false;
  C.Boot++;
  C.Clock = 0;
  C.Out->Boots = C.Boot + 1;
  return true;
}

// Any well-formed UTF-8, characters above U+FFFF included (comments and
// file names may hold them).
bool ValidUtf8(const std::string &S, size_t *Bad) {
  for (size_t I = 0; I < S.size();) {
    unsigned char B = (unsigned char)S[I];
    // The lead byte gives the sequence length. A stray continuation byte such as 0x80 matches no
    // pattern and gets 0, which is refused below.
    size_t Len = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    // Four-byte sequences are decoded here because they lie outside the range DecodeUtf8Bmp
    // handles. One cut off by the end of the line fails this test and is refused further down.
    if (Len == 4 && I + 4 <= S.size()) {
      uint32_t Cp = B & 0x07;
      bool Ok = true;
      for (size_t J = 1; J < 4; J++) {
        unsigned char Next = (unsigned char)S[I + J];
        Ok = Ok && (Next & 0xC0) == 0x80;
        Cp = (Cp << 6) | (Next & 0x3F);
      }
      // Rejects bad continuation bytes, values that should have used a shorter form, and values
      // above the Unicode range. F0 9F 98 80 gives 0x1F600 and passes.
      if (!Ok || Cp < 0x10000 || Cp > 0x10FFFF) {
        *Bad = I;
        return false;
      }
      I += 4;
      continue;
    }
    std::u16string One;
    size_t At = 0;
    if (Len == 0 || Len == 4 || !host::DecodeUtf8Bmp(S.substr(I, Len), &One, &At)) {
      *Bad = I;
      return false;
    }
    I += Len;
  }
  return true;
}

using Handler = bool (*)(Ctx &, const std::vector<Token> &);
// Keys must be lower case, since ParseLine lowers the command word before looking it up.
const std::map<std::string, Handler> kCommands = {
    {"key", CmdKey},
    {"type", CmdType},
    {"wait", CmdWait},
    {"at", CmdAt},
    {"pace", CmdPace},
    {"mouse", CmdMouse},
    {"wheel", CmdWheel},
    {"caps", [](Ctx &C, const std::vector<Token> &T) { return CmdLock(C, T, EFI_CAPS_LOCK_ACTIVE); }},
    {"num", [](Ctx &C, const std::vector<Token> &T) { return CmdLock(C, T, EFI_NUM_LOCK_ACTIVE); }},
    {"scroll", [](Ctx &C, const std::vector<Token> &T) { return CmdLock(C, T, EFI_SCROLL_LOCK_ACTIVE); }},
    {"shot", CmdShot},
    {"boot", CmdBoot},
};

// Handles one line; blank and comment-only lines yield no tokens and succeed. UTF-8 is checked
// first, over the whole line, so even a comment must be valid.
bool ParseLine(Ctx &C, const std::string &Line) {
  size_t Bad = 0;
  if (!ValidUtf8(Line, &Bad)) return C.Fail(Bad + 1, "the line is not valid UTF-8");
  std::vector<Token> T;
  if (!Tokenize(Line, &T, C)) return false;
  if (T.empty()) return true;
  auto It = kCommands.find(Lower(T[0].Text));
  if (T[0].Quoted || It == kCommands.end()) return C.Fail(T[0].Col, "unknown command '" + T[0].Text + "'");
  // Marks where this line's steps begin, so the time check below looks only at new steps and not
  // at the whole list again.
  size_t Before = C.Out->Steps.size();
  if (!It->second(C, T)) return false;
  // Checked after the handler has run, so the list can exceed the limit by one line's steps before
  // the script is refused. The line length limit keeps that excess small.
  if (C.Out->Steps.size() > kMaxSteps)
    return C.Fail(T[0].Col, "the script has more than " + std::to_string(kMaxSteps) + " steps");
  for (size_t I = Before; I < C.Out->Steps.size(); I++)
    if (C.Out->Steps[I].AtMs > kMaxMs)
      return C.Fail(T[0].Col, "this step falls at " + std::to_string(C.Out->Steps[I].AtMs) + " ms, past " +
                                  std::to_string(kMaxMs) + " ms, the latest time a step may have");
  return true;
}

struct NamedKey {
  const char *Name;
  uint16_t Scan;
  char16_t Char;
};
// Each entry sets either a scan code or a character, with the other 0. Names are lower case
// because BaseKey compares them with a lowered name.
const NamedKey kNamedKeys[] = {
    {"del", SCAN_DELETE, 0},      {"delete", SCAN_DELETE, 0}, {"ins", SCAN_INSERT, 0},
    {"insert", SCAN_INSERT, 0},   {"home", SCAN_HOME, 0},     {"end", SCAN_END, 0},
    {"pgup", SCAN_PAGE_UP, 0},    {"pageup", SCAN_PAGE_UP, 0}, {"pgdn", SCAN_PAGE_DOWN, 0},
    {"pagedown", SCAN_PAGE_DOWN, 0}, {"up", SCAN_UP, 0},      {"down", SCAN_DOWN, 0},
    {"left", SCAN_LEFT, 0},       {"right", SCAN_RIGHT, 0},   {"esc", SCAN_ESC, 0},
    {"escape", SCAN_ESC, 0},      {"enter", 0, CHAR_CARRIAGE_RETURN}, {"return", 0, CHAR_CARRIAGE_RETURN},
    {"tab", 0, CHAR_TAB},         {"backspace", 0, CHAR_BACKSPACE}, {"bs", 0, CHAR_BACKSPACE},
    {"space", 0, u' '},           {"plus", 0, u'+'},
};

struct Modifier {
  const char *Name;
  uint32_t Bits;
};
// A name without a side, such as shift, ctrl or win, means the left key; altgr means the right
// Alt.
const Modifier kModifiers[] = {
    {"shift", EFI_LEFT_SHIFT_PRESSED},    {"lshift", EFI_LEFT_SHIFT_PRESSED},  {"rshift", EFI_RIGHT_SHIFT_PRESSED},
    {"ctrl", EFI_LEFT_CONTROL_PRESSED},   {"control", EFI_LEFT_CONTROL_PRESSED},
    {"lctrl", EFI_LEFT_CONTROL_PRESSED},  {"rctrl", EFI_RIGHT_CONTROL_PRESSED},
    {"alt", EFI_LEFT_ALT_PRESSED},        {"lalt", EFI_LEFT_ALT_PRESSED},      {"ralt", EFI_RIGHT_ALT_PRESSED},
    {"altgr", EFI_RIGHT_ALT_PRESSED},     {"logo", EFI_LEFT_LOGO_PRESSED},     {"win", EFI_LEFT_LOGO_PRESSED},
    {"lwin", EFI_LEFT_LOGO_PRESSED},      {"rlogo", EFI_RIGHT_LOGO_PRESSED},   {"rwin", EFI_RIGHT_LOGO_PRESSED},
    {"menu", EFI_MENU_KEY_PRESSED},       {"sysreq", EFI_SYS_REQ_PRESSED},
};

// Resolves a name without modifiers. The single-character test comes first, so 'f' is the letter
// while 'f1' goes on to the function keys.
bool BaseKey(const std::string &Name, host::KeyInput *Out) {
  std::u16string Chars;
  if (host::DecodeUtf8Bmp(Name, &Chars, nullptr) && Chars.size() == 1) {
    *Out = host::KeyForChar(Chars[0]);  // one character: that character, case kept
    return true;
  }
  std::string L = Lower(Name);
  for (const NamedKey &K : kNamedKeys)
    if (L == K.Name) {
      *Out = {K.Scan, K.Char};
      return true;
    }
  // Allows one or two digits without a leading zero, so stoi gets a short valid number. F10 gives
  // SCAN_F1 + 9, relying on the consecutive scan codes of F1 to F12; F13 and F05 are unknown keys.
  if (L.size() >= 2 && L.size() <= 3 && L[0] == 'f' && std::isdigit((unsigned char)L[1]) && L[1] != '0' &&
      (L.size() == 2 || std::isdigit((unsigned char)L[2]))) {
    int N = std::stoi(L.substr(1));
    if (N >= 1 && N <= 12) {
      *Out = {(uint16_t)(SCAN_F1 + N - 1), 0};
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ScriptError::Text() const {
  return std::to_string(Line) + ":" + std::to_string(Column) + ": " + Message;
}

bool ParseKeyName(const std::string &Name, host::KeyInput *Out, std::string *Message, size_t *BadOffset) {
  // "ctrl++" is Ctrl with the '+' key; otherwise '+' separates modifiers.
  size_t KeyStart = 0;
  // For "ctrl++" KeyStart is 5: the modifiers are "ctrl" and the key is "+". A lone "+" matches
  // neither branch and stays a plain key.
  if (Name.size() >= 2 && Name.compare(Name.size() - 2, 2, "++") == 0)
    KeyStart = Name.size() - 1;
  else if (Name != "+" && Name.rfind('+') != std::string::npos)
    KeyStart = Name.rfind('+') + 1;
  uint32_t Shift = 0;
  if (KeyStart > 0) {
    // Drops the '+' before the key. "ctrl+alt+DEL" has KeyStart 9, which leaves "ctrl+alt".
    std::string Mods = Name.substr(0, KeyStart - 1);
    for (size_t Pos = 0;;) {
      // Without another '+', find returns npos and min turns it into the end of the text, which is
      // also what ends the loop. An empty piece, as in "+a", matches no modifier and is an error.
      size_t End = std::min(Mods.find('+', Pos), Mods.size());
      std::string Mod = Lower(Mods.substr(Pos, End - Pos));
      const Modifier *Found = nullptr;
      for (const Modifier &M : kModifiers)
        if (Mod == M.Name) Found = &M;
      if (Found == nullptr) {
        *Message = "unknown modifier '" + Mods.substr(Pos, End - Pos) + "' (shift, ctrl, alt, logo, menu, sysreq)";
        *BadOffset = Pos;
        return false;
      }
      Shift |= Found->Bits;
      if (End == Mods.size()) break;
      Pos = End + 1;
    }
  }
  host::KeyInput Key;
  std::string Base = Name.substr(KeyStart);
  if (Base.empty() || !BaseKey(Base, &Key)) {
    *Message = "unknown key '" + Base + "'";
    *BadOffset = KeyStart;
    return false;
  }
  // Replaces whatever shift state the base key had. The valid flag is set even without modifiers.
  Key.ShiftState = EFI_SHIFT_STATE_VALID | Shift;
  *Out = Key;
  return true;
}

// Builds into a local Script and moves it to Out only after the last line, so Out keeps its old
// value on failure. Error may be null; Out may not.
bool ParseScript(const std::string &Text, Script *Out, ScriptError *Error) {
  Script Result;
  ScriptError Ignored;
  Ctx C;
  C.Out = &Result;
  C.Error = Error != nullptr ? Error : &Ignored;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    C.Line++;
    // Removes the carriage return of CRLF files before the length check, so it counts towards
    // neither the limit nor the end column.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.size() > kMaxLine) return C.Fail(kMaxLine + 1, "the line is longer than 4096 bytes");
    C.LineEnd = Line.size() + 1;
    if (!ParseLine(C, Line)) return false;
  }
  *Out = std::move(Result);
  return true;
}

// On failure Error is filled and Out is left alone. The file is read until its end without asking
// for its size first, so a pipe works as well.
bool LoadScript(const std::string &Path, Script *Out, std::string *Error) {
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    *Error = Path + ": cannot open the script: " + std::strerror(errno);
    return false;
  }
  std::string Text, Why;
  char Buf[65536];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    // A signal interrupted the read before it delivered data; that is no failure, so it is tried
    // again.
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Why = std::string("cannot read the script: ") + std::strerror(errno);
    // Tested before appending, so Text stays within the limit and an endless source stops here.
    if (N > 0 && Text.size() + (size_t)N > kMaxScriptBytes)
      Why = "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    if (N <= 0 || !Why.empty()) break;
    Text.append(Buf, (size_t)N);
  }
  ::close(Fd);
  if (!Why.empty()) {
    *Error = Path + ": " + Why;
    return false;
  }
  ScriptError E;
  if (!ParseScript(Text, Out, &E)) {
    *Error = Path + ":" + E.Text();
    return false;
  }
  return true;
}

// The two flag vectors take their size from the member S_, not from the parameter, which is
// already moved from. This needs S_ to stay declared before them in the class.
ScriptFeeder::ScriptFeeder(Script S, ShotFn Shot)
    : S_(std::move(S)), Shot_(std::move(Shot)), Ran_(S_.Steps.size(), 0), Scheduled_(S_.Steps.size(), 0) {}

// Gives up the steps of boots before BeforeBoot that have not run. A line is recorded once per
// step, so a wholly dropped 'type "abc"' appears three times.
void ScriptFeeder::DropUnrun(unsigned BeforeBoot) {
  size_t Count = 0;
  for (size_t I = 0; I < S_.Steps.size(); I++)
    if (S_.Steps[I].Boot < BeforeBoot && !Ran_[I]) {
      // Set for dropped steps too, so RunStep ignores them and a later call does not count them
      // twice. Done relies on each step being either run or dropped, not both.
      Ran_[I] = 1;  // never again
      Dropped_.push_back(S_.Steps[I].Line);
      Count++;
    }
  if (Count > 0) host::TraceLine("script", "%zu steps did not run before their boot ended", Count);
}

// The largest value lies above any boot index a script can reach, so this covers the last boot and
// boots the run never got to.
void ScriptFeeder::EndRun() { DropUnrun(UINT32_MAX); }

void ScriptFeeder::StartBoot(unsigned BootIndex) {
  DropUnrun(BootIndex);
  for (size_t I = 0; I < S_.Steps.size(); I++) {
    // The Scheduled_ flag makes a second call for the same boot harmless: no step is queued twice.
    if (S_.Steps[I].Boot != BootIndex || Ran_[I] || Scheduled_[I]) continue;
    // A time the clock cannot count in 100 ns units would wrap to an early
    // one: never scheduled, the step is dropped when its boot ends.
    if (S_.Steps[I].AtMs > UINT64_MAX / 10000) continue;
    Scheduled_[I] = 1;
    // Milliseconds become 100 ns units, so 50 ms is 500000. The callback holds this object's
    // address and an index, so the feeder must stay in place until its callbacks are done.
    host::ScheduleHostCallback(S_.Steps[I].AtMs * 10000, [this, I] { RunStep(I); });
  }
}

void ScriptFeeder::RunStep(size_t Index) {
  if (Ran_[Index]) return;
  // Marked and counted before acting, so a step whose action leaves by an exception still counts
  // as run and not as dropped.
  Ran_[Index] = 1;
  Run_++;
  const ScriptStep &S = S_.Steps[Index];
  switch (S.What) {
    case ScriptStep::Key:
      host::TraceLine("script", "line %u: key %s", S.Line, host::DescribeKey(S.KeyPress).c_str());
      host::PushKeyInput(S.KeyPress);
      break;
    case ScriptStep::Lock: {
      // The current locks are read when the step runs, so only its own bit changes: with Num Lock
      // on (0x02), 'caps on' gives 0x06.
      uint8_t Locks = host::KeyboardLocks();
      Locks = S.LockOn ? (uint8_t)(Locks | S.LockBit) : (uint8_t)(Locks & ~S.LockBit);
      host::TraceLine("script", "line %u: locks 0x%02X", S.Line, Locks);
      host::PushKeyState(Locks);
      break;
    }
    case ScriptStep::Pointer:
      host::TraceLine("script", "line %u: pointer %s", S.Line, host::DescribePointer(S.Input).c_str());
      host::PushPointerInput(S.Input);
      break;
    case ScriptStep::Shot:
      host::TraceLine("script", "line %u: shot %s", S.Line, S.Path.c_str());
      // With no shot function set, the step does nothing but still counts as run.
      if (Shot_) Shot_(S.Path);
      break;
  }
}

}  // namespace sim
