/*
 * Checks the scripted input from text to delivery: the parser turns lines into timed steps, and
 * the feeder plays those steps into the keyboard, the pointer and a screenshot callback as virtual
 * time passes. The parser keeps a clock per boot that starts at 0, moves by "wait" and "at", and
 * by default leaves 50 ms after a key, pointer, wheel or lock command. The parser tests compare
 * steps as text or errors by line and column. The feeder tests boot a machine, call StartBoot for
 * that boot and wait for keys, since it is the waiting that lets time run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Script.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "core/Clock.h"
#include "core/Machine.h"

namespace {

// Units of the 100 ns clock in one millisecond.
constexpr uint64_t kMs = 10000;

// One line per step: "<boot> @<ms> <what>".
std::string Describe(const sim::ScriptStep &S) {
  char Buf[160];
  switch (S.What) {
    case sim::ScriptStep::Key:
      // Prints scan code, character and shift state. The top bit of the shift state marks it as
      // valid and is set even without a modifier, so plain DEL reads "0008 0000 80000000".
      std::snprintf(Buf, sizeof Buf, "%u @%llu key %04X %04X %08X", S.Boot, (unsigned long long)S.AtMs,
                    S.KeyPress.ScanCode, (unsigned)S.KeyPress.UnicodeChar, S.KeyPress.ShiftState);
      break;
    case sim::ScriptStep::Lock:
      std::snprintf(Buf, sizeof Buf, "%u @%llu lock %u %s", S.Boot, (unsigned long long)S.AtMs, S.LockBit,
                    S.LockOn ? "on" : "off");
      break;
    case sim::ScriptStep::Pointer:
      std::snprintf(Buf, sizeof Buf, "%u @%llu pointer %s", S.Boot, (unsigned long long)S.AtMs,
                    host::DescribePointer(S.Input).c_str());
      break;
    case sim::ScriptStep::Shot:
      std::snprintf(Buf, sizeof Buf, "%u @%llu shot %s", S.Boot, (unsigned long long)S.AtMs, S.Path.c_str());
      break;
  }
  return Buf;
}

std::vector<std::string> Steps(const std::string &Text) {
  sim::Script S;
  sim::ScriptError E;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
  // after a failed parse the comparison in the caller still runs.
  EXPECT_TRUE(sim::ParseScript(Text, &S, &E)) << E.Text();
  std::vector<std::string> Out;
  for (const sim::ScriptStep &Step : S.Steps) Out.push_back(Describe(Step));
  return Out;
}

// The pace is added after a step, using the value then in force: with "pace 0" a and b fall at 0,
// and after "pace 10" c still falls at 0 and d at 10. A click's down and up share one time, and a
// shot adds no pace, so two shots after a key are both at 50. Modifiers without a side mean the
// left key: ctrl+alt gives 08 + 20 = 28, while the right-hand ones with menu and sysreq add up to
// 04 + 10 + 01 + 40 + 100 + 200 = 355, all in hex.
TEST(ScriptParse, GoodLines) {
  struct Case {
    const char *Text;
    std::vector<std::string> Want;
  } Cases[] = {
      {"key DEL", {"0 @0 key 0008 0000 80000000"}},
      {"  KEY del   # the setup key", {"0 @0 key 0008 0000 80000000"}},
      {"key F10\nkey f1\nkey F12", {"0 @0 key 0014 0000 80000000", "0 @50 key 000B 0000 80000000",
                                    "0 @100 key 0016 0000 80000000"}},
      {"key ENTER\nkey ESC", {"0 @0 key 0000 000D 80000000", "0 @50 key 0017 0000 80000000"}},
      {"key UP\nkey DOWN\nkey LEFT\nkey RIGHT",
       {"0 @0 key 0001 0000 80000000", "0 @50 key 0002 0000 80000000", "0 @100 key 0004 0000 80000000",
        "0 @150 key 0003 0000 80000000"}},
      {"key PGUP\nkey PGDN\nkey HOME\nkey END",
       {"0 @0 key 0009 0000 80000000", "0 @50 key 000A 0000 80000000", "0 @100 key 0005 0000 80000000",
        "0 @150 key 0006 0000 80000000"}},
      {"key TAB\nkey BACKSPACE\nkey SPACE", {"0 @0 key 0000 0009 80000000", "0 @50 key 0000 0008 80000000",
                                             "0 @100 key 0000 0020 80000000"}},
      {"key ctrl+alt+DEL", {"0 @0 key 0008 0000 80000028"}},
      {"key shift+TAB", {"0 @0 key 0000 0009 80000002"}},
      {"key rctrl+ralt+rshift+rwin+menu+sysreq+x", {"0 @0 key 0000 0078 80000355"}},
      {"key A\nkey a\nkey .\nkey ctrl++\nkey +", {"0 @0 key 0000 0041 80000000", "0 @50 key 0000 0061 80000000",
                                                  "0 @100 key 0000 002E 80000000", "0 @150 key 0000 002B 80000008",
                                                  "0 @200 key 0000 002B 80000000"}},
      {"key \"#\"", {"0 @0 key 0000 0023 80000000"}},
      {"type \"a\\\"\\n\"", {"0 @0 key 0000 0061 80000000", "0 @50 key 0000 0022 80000000",
                             "0 @100 key 0000 000D 80000000"}},
      {"type \"\xC3\xA9\"  # accented", {"0 @0 key 0000 00E9 80000000"}},
      {"wait 500\nkey ESC\nwait 0\nkey ESC", {"0 @500 key 0017 0000 80000000", "0 @550 key 0017 0000 80000000"}},
      {"at 2000\nkey F2\nat 2050\nkey F2", {"0 @2000 key 000C 0000 80000000", "0 @2050 key 000C 0000 80000000"}},
      {"pace 0\nkey a\nkey b\npace 10\nkey c\nkey d",
       {"0 @0 key 0000 0061 80000000", "0 @0 key 0000 0062 80000000", "0 @0 key 0000 0063 80000000",
        "0 @10 key 0000 0064 80000000"}},
      {"mouse move 512 384\nmouse click\nmouse click right",
       {"0 @0 pointer move 512,384", "0 @50 pointer primary down", "0 @50 pointer primary up",
        "0 @100 pointer secondary down", "0 @100 pointer secondary up"}},
      {"mouse down middle\nmouse up MIDDLE", {"0 @0 pointer tertiary down", "0 @50 pointer tertiary up"}},
      {"wheel up\nwheel down 3", {"0 @0 pointer wheel +1", "0 @50 pointer wheel -3"}},
      {"caps on\nnum off\nscroll on", {"0 @0 lock 4 on", "0 @50 lock 2 off", "0 @100 lock 1 on"}},
      {"key a\nshot out/first.png\nshot \"with space.PNG\"",
       {"0 @0 key 0000 0061 80000000", "0 @50 shot out/first.png", "0 @50 shot with space.PNG"}},
      {"key a\nboot\nwait 10\nkey b\r\nboot\nkey c",
       {"0 @0 key 0000 0061 80000000", "1 @10 key 0000 0062 80000000", "2 @0 key 0000 0063 80000000"}},
      {"# only a comment\n\n   \n# \xF0\x9F\x98\x80 is fine in a comment", {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(Steps(C.Text), C.Want);
  }
  sim::Script S;
  // Two "boot" lines make three boots even though the last two hold no steps. The error argument
  // may be null, at least for a script that parses.
  ASSERT_TRUE(sim::ParseScript("key a\nboot\nboot\n", &S, nullptr));
  EXPECT_EQ(S.Boots, 3u);
}

// Columns count from 1 and point at the offending part, not at the start of the command: in "key
// ctrl+hyper+DEL" the word hyper starts at column 10. Where an argument is missing, the column is
// the one just past the end of the line's text, so a bare "key" gives 1:4.
TEST(ScriptParse, BadLinesNameLineAndColumn) {
  struct Case {
    const char *Text;
    const char *Want;  // "line:column: message"
  } Cases[] = {
      {"hop 3", "1:1: unknown command 'hop'"},
      {"key DELL", "1:5: unknown key 'DELL'"},
      {"key F13", "1:5: unknown key 'F13'"},
      {"key F0", "1:5: unknown key 'F0'"},
      {"key ctrl+hyper+DEL", "1:10: unknown modifier 'hyper'"},
      {"key ctrl+", "1:10: unknown key ''"},
      {"key ++", "1:5: unknown modifier ''"},
      {"key", "1:4: 'key' needs a key name"},
      {"key a b", "1:7: unexpected 'b'"},
      {"key \"ab\"", "1:5: a quoted key is one character"},
      {"\n\nwait", "3:5: 'wait' needs a time in milliseconds"},
      {"wait 12x", "1:6: '12x' is not a number"},
      {"wait -5", "1:6: '-5' is not a number"},
      {"wait 99999999999", "1:6: '99999999999' is too large (at most 1000000000)"},
      {"wait 500\nat 100", "2:4: 'at 100' is earlier than the script's clock here (500 ms)"},
      {"pace 70000", "1:6: '70000' is too large (at most 60000)"},
      {"type hello", "1:6: 'type' needs text in double quotes"},
      {"type \"abc", "1:6: text is missing its closing '\"'"},
      {"type \"a\\qb\"", "1:8: unknown escape '\\q'"},
      {"type \"a\"b", "1:9: unexpected text after the closing '\"'"},
      {"type \"\xF0\x9F\x98\x80\"", "1:6: the text holds a character that one key cannot carry"},
      {"key a\ntype \"\xC3\x28\"", "2:7: the line is not valid UTF-8"},
      {"mouse", "1:6: 'mouse' needs move X Y, click, down or up"},
      {"mouse jump", "1:7: 'mouse' needs move X Y, click, down or up"},
      {"mouse move 10", "1:14: 'mouse move' needs X and Y in screen pixels"},
      {"mouse move 10 99999", "1:15: '99999' is too large (at most 16383)"},
      {"mouse click both", "1:13: unknown button 'both' (left, right or middle)"},
      {"mouse click left now", "1:18: unexpected 'now'"},
      {"wheel sideways", "1:7: 'wheel' needs up or down"},
      {"wheel up 0", "1:10: a wheel turn of 0 steps does nothing"},
      {"wheel up 5000", "1:10: '5000' is too large (at most 1000)"},
      {"caps maybe", "1:6: 'caps' needs on or off"},
      {"shot", "1:5: 'shot' needs a file name ending in .png"},
      {"shot picture.bmp", "1:6: 'shot' needs a file name ending in .png"},
      {"boot now", "1:6: unexpected 'now'"},
      // The clock stops at 1000000000 ms: enough waits would otherwise wrap it.
      {"wait 1000000000\nwait 1", "2:6: 'wait 1' takes the script's clock past 1000000000 ms"},
      {"at 999999999\nwait 2", "2:6: 'wait 2' takes the script's clock past 1000000000 ms"},
      {"at 1000000000\nkey a\nkey b", "3:1: this step falls at 1000000050 ms, past 1000000000 ms"},
      {"at 999999990\ntype \"abc\"", "2:1: this step falls at 1000000040 ms"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    sim::Script S;
    sim::ScriptError E;
    ASSERT_FALSE(sim::ParseScript(C.Text, &S, &E));
    // Only the beginning is compared, so a case may leave out the end of a message, as the last
    // one does: there a falls at 999999990 and fits, and b, 50 ms later, is the step refused.
    EXPECT_EQ(E.Text().substr(0, std::string(C.Want).size()), C.Want);
  }
  std::string Long(5000, 'x');
  sim::Script S;
  sim::ScriptError E;
  EXPECT_FALSE(sim::ParseScript("key a\n" + Long, &S, &E));
  // The 5000 bytes are over the line limit, and the error must name the second line although the
  // first one parsed.
  EXPECT_EQ(E.Line, 2u);
}

// Key b lands exactly on 1000000000 ms. The pace that would follow it breaks no limit by itself,
// and a "wait 0" there is still accepted; only another step would fall too late.
TEST(ScriptParse, TheClockReachesItsLimitExactly) {
  EXPECT_EQ(Steps("at 999999950\nkey a\nkey b\nwait 0"),
            (std::vector<std::string>{"0 @999999950 key 0000 0061 80000000", "0 @1000000000 key 0000 0062 80000000"}));
}

// The text stays clear of the other limits, so that only the step count can refuse it: each line
// is 4007 bytes long without its newline, below 4096, and the millionth step falls at 999999 * 50
// = 49999950 ms, far below the clock's end.
TEST(ScriptParse, StepsAreBounded) {
  // 250 lines of 4000 typed characters are a million steps; one more is refused.
  std::string Line = "type \"" + std::string(4000, 'x') + "\"\n";
  std::string Text;
  for (int I = 0; I < 250; I++) Text += Line;
  sim::Script S;
  sim::ScriptError E;
  ASSERT_TRUE(sim::ParseScript(Text, &S, &E)) << E.Text();
  EXPECT_EQ(S.Steps.size(), 1000000u);
  EXPECT_FALSE(sim::ParseScript(Text + "key a\n", &S, &E));
  EXPECT_EQ(E.Text(), "251:1: the script has more than 1000000 steps");
}

// Each limit holds at its exact fit and is refused one past it.
TEST(ScriptParse, LimitsHoldToTheLastUnit) {
  // An "at" equal to the current clock is allowed, as it does not go back. The length limit covers
  // comments too: "# " and 4094 characters make 4096 bytes, and the error for one more points at
  // column 4097, the first byte too many.
  struct Case {
    std::string Fits, OnePast, Want;
  } Cases[] = {
      {"pace 60000", "pace 60001", "1:6: '60001' is too large (at most 60000)"},
      {"wait 100\nat 100", "wait 101\nat 100", "2:4: 'at 100' is earlier than the script's clock here (101 ms)"},
      {"# " + std::string(4094, 'x'), "# " + std::string(4095, 'x'), "1:4097: the line is longer than 4096 bytes"},
  };
  for (const Case &C : Cases) {
    sim::Script S;
    sim::ScriptError E;
    EXPECT_TRUE(sim::ParseScript(C.Fits, &S, &E)) << E.Text();
    ASSERT_FALSE(sim::ParseScript(C.OnePast, &S, &E)) << C.OnePast;
    EXPECT_EQ(E.Text().substr(0, C.Want.size()), C.Want);
  }
}

TEST(ScriptParse, LoadScriptNamesTheFile) {
  std::string Path = (std::filesystem::temp_directory_path() / "x900-script-test.txt").string();
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // LoadScript opens it. The same holds for the rewrite below, which also truncates the old
  // content.
  std::ofstream(Path) << "key DEL\nkey NOPE\n";
  sim::Script S;
  std::string Error;
  EXPECT_FALSE(sim::LoadScript(Path, &S, &Error));
  EXPECT_EQ(Error, Path + ":2:5: unknown key 'NOPE'");
  std::ofstream(Path) << "key DEL\n";
  EXPECT_TRUE(sim::LoadScript(Path, &S, &Error)) << Error;
  EXPECT_EQ(S.Steps.size(), 1u);
  std::filesystem::remove(Path);
  EXPECT_FALSE(sim::LoadScript(Path, &S, &Error));
  EXPECT_NE(Error.find("cannot open"), std::string::npos);
}

// Both paths exist and are no ordinary files. On Linux a directory can be opened for reading and
// fails only at the read, hence a message other than "cannot open". /dev/zero never ends and
// reports no useful size, so the limit has to be applied to the bytes actually read, or the load
// would not return.
TEST(ScriptParse, LoadScriptRefusesWhatIsNoScriptFile) {
  struct Case {
    std::string Path;
    std::string Error;
  } Cases[] = {
      {std::filesystem::temp_directory_path().string(), ": cannot read the script: Is a directory"},
      {"/dev/zero", ": the script is larger than 64 MiB"},  // read no further than that
  };
  for (const Case &C : Cases) {
    sim::Script S;
    std::string Error;
    EXPECT_FALSE(sim::LoadScript(C.Path, &S, &Error)) << C.Path;
    EXPECT_EQ(Error, C.Path + C.Error);
  }
}

// Holds one machine at a time. A test calls Boot before StartBoot, and calls both again to imitate
// a reset.
class FeederTest : public ::testing::Test {
 protected:
  void Boot() {
    // The old machine has to be gone before the new one is built; assigning alone would construct
    // the second while the first still exists.
    M.reset();
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_NE(host::InstallKeyboard(), nullptr);
    ASSERT_NE(host::InstallPointer(), nullptr);
  }
  sim::Script Parse(const std::string &Text) {
    sim::Script S;
    sim::ScriptError E;
    EXPECT_TRUE(sim::ParseScript(Text, &S, &E)) << E.Text();
    return S;
  }
  // Waits for the next key and says when it came.
  std::pair<uint64_t, KEY_CODE_RECORD> NextKey() {
    // Waiting on the event moves the virtual clock, and the feeder's steps that fall due on the
    // way are carried out, including pointer steps and shots that produce no key. The time
    // returned is therefore the one at which the key arrived, cut to whole milliseconds.
    KEY_CODE_INPUT_PROTOCOL *K = host::KeyboardKeyCode();
    EFI_EVENT Wait = K->WaitForKey;
    UINTN Index = 0;
    EXPECT_EQ(M->BootServices()->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
    KEY_CODE_RECORD R{};
    EXPECT_EQ(K->ReadKey(K, &R), EFI_SUCCESS);
    return {host::Now100ns() / kMs, R};
  }
  std::unique_ptr<host::Machine> M;
};

TEST_F(FeederTest, DeliversStepsAtTheirVirtualTimes) {
  Boot();
  std::vector<std::pair<uint64_t, std::string>> Shots;
  // The callback notes the virtual time at which it is called, so the test can check when a shot
  // is taken as well as its path.
  sim::ScriptFeeder F(Parse("at 100\nkey DEL\nwait 200\nkey ctrl+F2\nmouse move 10 20\nmouse click\n"
                            "shot a.png\ncaps on\ntype \"ok\""),
                      [&](const std::string &Path) { Shots.push_back({host::Now100ns() / kMs, Path}); });
  F.StartBoot(0);
  auto [At1, K1] = NextKey();
  EXPECT_EQ(At1, 100u);
  EXPECT_EQ(K1.ScanCode, SCAN_DELETE);
  auto [At2, K2] = NextKey();
  // DEL at 100, 50 ms of pace and the wait of 200 make 350. From there the move falls at 400, the
  // click at 450, and the shot and the caps lock both at 500.
  EXPECT_EQ(At2, 350u);
  EXPECT_EQ(K2.ScanCode, SCAN_F2);
  EXPECT_EQ(K2.ShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);

  auto [At3, K3] = NextKey();  // the caps-lock record, after the pointer steps and the shot
  EXPECT_EQ(At3, 500u);
  // A lock change arrives as a record of its own, flagged as state only, with no key in it. The
  // mask leaves other toggle bits out of the check.
  EXPECT_EQ(K3.ToggleState & (KEY_CODE_STATE_ONLY | EFI_CAPS_LOCK_ACTIVE), KEY_CODE_STATE_ONLY | EFI_CAPS_LOCK_ACTIVE);
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(Shots[0], std::make_pair(uint64_t{500}, std::string("a.png")));
  POINTER_DEVICE_PROTOCOL *P = host::PointerDevice();
  UINT32 Code = 0;
  INT32 X = 0, Y = 0;
  // Nobody has polled the pointer yet, so the move and both halves of the click are waiting. The
  // first Refresh gives the new position with the button down and the second gives the release: a
  // click with no time between down and up must not be lost to a late poll.
  P->Refresh(P);
  P->GetPosition(P, &X, &Y, nullptr);
  P->GetButtonState(P, &Code);
  EXPECT_EQ(X, 10);
  EXPECT_EQ(Y, 20);
  EXPECT_EQ(Code, (UINT32)POINTER_BUTTON_PRIMARY);
  P->Refresh(P);
  P->GetButtonState(P, &Code);
  EXPECT_EQ(Code, (UINT32)POINTER_BUTTON_NONE);

  auto [At4, K4] = NextKey();
  EXPECT_EQ(At4, 550u);
  EXPECT_EQ(K4.UnicodeChar, u'o');
  EXPECT_EQ(K4.ToggleState, EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE) << "later keys carry the new lock state";
  auto [At5, K5] = NextKey();
  EXPECT_EQ(At5, 600u);
  EXPECT_EQ(K5.UnicodeChar, u'k');
  EXPECT_TRUE(F.Done());
  // DEL, ctrl+F2, move, button down, button up, shot, caps lock, o and k: the click counts as two
  // steps and the typed text as one for each character.
  EXPECT_EQ(F.StepsRun(), 9u);
}

TEST_F(FeederTest, FollowsBootsAndDropsWhatABootDidNotReach) {
  // The feeder can be made before there is a machine and outlives each of them; StartBoot ties it
  // to the current one. No shot occurs in this script, so the callback may be null.
  sim::ScriptFeeder F(Parse("key a\nwait 1000\nkey b\nboot\nwait 10\nkey c\nboot\nkey d"), nullptr);
  Boot();
  F.StartBoot(0);
  auto [At1, K1] = NextKey();
  EXPECT_EQ(K1.UnicodeChar, u'a');
  EXPECT_EQ(At1, 0u);
  Boot();  // the first boot ended (a reset, say) before "key b" at 1050 ms
  F.StartBoot(1);
  EXPECT_EQ(F.DroppedLines(), std::vector<unsigned>{3});
  auto [At2, K2] = NextKey();
  EXPECT_EQ(K2.UnicodeChar, u'c');
  EXPECT_EQ(At2, 10u) << "a boot's clock starts at 0";
  EXPECT_FALSE(F.Done());
  F.EndRun();
  EXPECT_EQ(F.DroppedLines(), (std::vector<unsigned>{3, 8}));
  EXPECT_TRUE(F.Done());
}

TEST_F(FeederTest, NeverSchedulesATimeTheClockCannotCount) {
  // Built by hand, past what a script may say: in 100 ns units the time
  // would wrap to 0.8 ms.
  sim::Script S = Parse("at 5\nkey b");
  sim::ScriptStep Far = S.Steps[0];
  Far.KeyPress.UnicodeChar = u'a';
  // The smallest millisecond count whose product with kMs no longer fits in 64 bits:
  // 1844674407370956 * 10000 passes 2^64 by 8384 units.
  Far.AtMs = UINT64_MAX / kMs + 1;
  // A line number of its own, unlike the 2 of "key b", tells the two steps apart in the dropped
  // list.
  Far.Line = 9;
  // Placed first, the unreachable step must neither fire early nor hold up the valid one behind
  // it. It is reported as dropped once the run ends.
  S.Steps.insert(S.Steps.begin(), Far);
  sim::ScriptFeeder F(std::move(S), nullptr);
  Boot();
  F.StartBoot(0);
  auto [At, K] = NextKey();
  EXPECT_EQ(K.UnicodeChar, u'b');
  EXPECT_EQ(At, 5u);
  F.EndRun();
  EXPECT_EQ(F.DroppedLines(), std::vector<unsigned>{9});
}

}  // namespace
