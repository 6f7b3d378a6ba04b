// The POST services' boxes in x900sim: a board application, started as the
// first boot option, calls the box operations one after another while a
// script presses the keys; the text console is dumped while each box is up.
// With the POST-screen override installed the same calls go to it instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "PostServicesProtocol.h"
#include "SimRun.h"
#include "Simulator.h"
#include "TextDump.h"
#include "board/SampleBoard.h"
#include "console/PostOverride.h"
#include "core/Clock.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "hii/HiiServices.h"
#include "hii/PackageBuilder.h"

namespace {

// The application's own strings.
enum : EFI_STRING_ID {
  kTitle = 1,
  kDisk,
  kNetwork,
  kShell,
  kLeave,
  kAddress,
  kName,
  // Must stay last: PublishStrings gives the list entries the ids 8 to 37, counting up from here,
  // so a name added after it would share its id with "Entry 1".
  kFirstOfMany,  // 30 more, "Entry 0" ..
};
// More entries than fit on the text console at once, which the scrolling test depends on. That
// test looks for "Entry 29" by name, so the two change together.
constexpr int kMany = 30;

// What the application saw; the screens the test took while the boxes were up.
struct BoxesRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::map<uint64_t, std::string> Dumps;  // virtual ms -> the text console
  bool Ran = false;
  // The starting values are none that a successful call leaves behind, so a box that was never
  // reached cannot pass for one that was answered.
  EFI_STATUS QuestionStatus = EFI_NOT_STARTED, CancelStatus = EFI_NOT_STARTED;
  UINT8 Question = 0xEE, Cancelled = 0xEE;
  EFI_STATUS MenuStatus = EFI_NOT_STARTED, LongMenuStatus = EFI_NOT_STARTED;
  UINT16 MenuIndex = 0xEEEE, LongMenuIndex = 0xEEEE;
  EFI_STATUS InfoStatus = EFI_NOT_STARTED;
  EFI_STATUS FieldsStatus = EFI_NOT_STARTED;
  std::u16string Address, Name;
};

EFI_HII_HANDLE PublishStrings() {
  std::map<EFI_STRING_ID, std::u16string> S = {
      {kTitle, u"Boot device"}, {kDisk, u"SATA disk"},     {kNetwork, u"Network"}, {kShell, u"Shell"},
      {kLeave, u"Leave"},       {kAddress, u"Port"},       {kName, u"Name"},
  };
  for (int I = 0; I < kMany; I++) {
    std::string T = "Entry " + std::to_string(I);
    S[(EFI_STRING_ID)(kFirstOfMany + I)] = std::u16string(T.begin(), T.end());
  }
  EFI_GUID Guid = {0x5B1A0C3E, 0x22D4, 0x4F07, {0x9A, 0x31, 0x6E, 0x0D, 0x55, 0x10, 0x7C, 0x2B}};
  host::hii::Bytes List = host::hii::BuildPackageList(Guid, {host::hii::BuildStringPackage("en-US", S)});
  EFI_HII_HANDLE Handle = nullptr;
  host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr,
                                      &Handle);
  return Handle;
}

// Zeroes the whole item first, so a Scan of 0 leaves it without a hot key.
POST_MENU_ITEM Item(EFI_STRING_ID Id, UINT8 Type = POST_MENU_ITEM_NORMAL, UINT16 Scan = 0) {
  POST_MENU_ITEM I = {};
  I.StringId = Id;
  I.Type = Type;
  I.HotKey.ScanCode = Scan;
  return I;
}

// The application: every box the POST services offer, in turn.
EFI_STATUS CallTheBoxes(EFI_SYSTEM_TABLE *St, BoxesRun *R) {
  // The board's USB stick carries the same loader: only the first start counts.
  if (R->Ran) return EFI_LOAD_ERROR;
  R->Ran = true;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = nullptr;
  if (EFI_ERROR(St->BootServices->LocateProtocol(&Guid, nullptr, (VOID **)&Post))) return EFI_NOT_FOUND;
  EFI_HII_HANDLE Strings = PublishStrings();
  CHAR16 Question[] = u"Keep the new settings?", Title[] = u"Setup", Cancel[] = u"Write the log to disk?";
  // Type 3 gives Yes and No, type 2 below gives Ok and Cancel. The answer is the button's index: 0
  // for the first, 1 for the second.
  R->QuestionStatus = Post->PostShowMessageBox(Title, Question, 3, &R->Question);
  host::TraceLine("board", "boxes: yes/no answered %d", R->Question);
  R->CancelStatus = Post->PostShowMessageBox(Title, Cancel, 2, &R->Cancelled);
  host::TraceLine("board", "boxes: ok/cancel answered %d", R->Cancelled);
  // 0x0F is the UEFI scan code of F5 and 0x17 that of Esc. The index returned follows this array,
  // so F5 on Shell gives 2.
  POST_MENU_ITEM Menu[] = {Item(kDisk), Item(kNetwork), Item(kShell, POST_MENU_ITEM_NORMAL, 0x0F),
                           Item(kLeave, POST_MENU_ITEM_EXIT_KEY, 0x17)};
  R->MenuIndex = 0;
  R->MenuStatus = Post->PostShowMenu(Strings, kTitle, 0, Menu, 4, &R->MenuIndex);
  host::TraceLine("board", "boxes: menu 0x%llX index %d", (unsigned long long)R->MenuStatus, R->MenuIndex);
  CHAR16 Info[] = u"Settings saved", InfoTitle[] = u"Note";
  EFI_EVENT Event = nullptr;
  // Returns while the box is still up, unlike the calls before it. It opens right after the menu's
  // F5 at 8000 ms, so it is due to close at about 10000 ms.
  R->InfoStatus = Post->PostShowTimedInfoBox(InfoTitle, Info, 2, &Event);
  // Stall counts microseconds: three seconds outlast the box's two, and the long menu opens at
  // about 11000 ms, before its first key at 11500.
  St->BootServices->Stall(3000000);  // the box closes meanwhile
  std::vector<POST_MENU_ITEM> Long;
  for (int I = 0; I < kMany; I++) Long.push_back(Item((EFI_STRING_ID)(kFirstOfMany + I)));
  R->LongMenuIndex = 0;
  R->LongMenuStatus = Post->PostShowMenu(Strings, kTitle, 0, Long.data(), Long.size(), &R->LongMenuIndex);
  host::TraceLine("board", "boxes: long menu 0x%llX index %d", (unsigned long long)R->LongMenuStatus,
                  R->LongMenuIndex);
  // Each buffer has room for its field's maximum and the terminating null: 5 + 1 and 8 + 1.
  // Raising a maximum below means raising the size here.
  CHAR16 Address[6] = u"", Name[9] = u"";
  POST_TEXT_FIELD Fields[2] = {};
  Fields[0] = {kAddress, 5, POST_TEXT_FIELD_DIGITS, 0, {}, Address};
  Fields[1] = {kName, 8, POST_TEXT_FIELD_LETTERS, 0, {}, Name};
  R->FieldsStatus = Post->PostShowTextFieldsBox(Strings, kTitle, Fields, 2, nullptr);
  // Copied out, because the buffers end with this function while the tests read the result after
  // the run.
  R->Address = (const char16_t *)Address;
  R->Name = (const char16_t *)Name;
  host::TraceLine("board", "boxes: fields 0x%llX", (unsigned long long)R->FieldsStatus);
  return EFI_SUCCESS;
}

// The keys: each pressed while its box waits for it.
const char kScript[] =
    "at 6000\nkey RIGHT\nat 6200\nkey ENTER\n"          // Yes/No: No
    "at 7000\nkey ESC\n"                                // Ok/Cancel: cancelled
    "at 8000\nkey F5\n"                                 // the menu's hot key: Shell
    "at 11500\nkey UP\nat 12000\nkey DOWN\nat 12200\nkey DOWN\nat 12400\nkey ENTER\n"
    "at 13000\ntype \"1a2\"\nat 13300\nkey ENTER\nat 13500\ntype \"b3c\"\nat 13800\nkey ENTER\n";
// Virtual milliseconds, each between two steps of kScript. 5500 is before the first key; 6500 sees
// the second box, opened by the Enter at 6200; 7500 sees the menu, after Esc at 7000; 8500 and
// 10500 lie on either side of the information box's end; 11700 and 12100 follow Up and the first
// Down; 13200 follows the typing in the first field. Moving a key in the script means checking the
// dump that goes with it.
const uint64_t kDumpsAt[] = {5500, 6500, 7500, 8500, 10500, 11700, 12100, 13200};

BoxesRun RunBoxes(const std::string &Name, bool Override) {
  auto Dir = simtest::TempFolder("post-boxes-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  O.MaxMs = 30000;
  // Without a pointer setup cannot start, so the boot failure after the
  // boxes does not open the graphical setup.
  O.Pointer = false;
  // The override answers without waiting, so its run needs no keys.
  std::ofstream(O.ScriptPath) << (Override ? "" : kScript);
  BoxesRun R;
  O.AfterConnect = [&](unsigned Boot) {
    if (Boot != 0) return;
    host::ImageOptions App;
    App.Kind = host::ImageKind::Application;
    // Registered under the OS loader's name, the application is what the first boot option starts.
    // R is captured by reference, which holds because RunSimulation returns before R goes out of
    // scope.
    host::RegisterSimulatedImage(
        sim::kOsLoaderImageName, [&R](EFI_HANDLE, EFI_SYSTEM_TABLE *St) { return CallTheBoxes(St, &R); }, App);
    if (Override) {
      host::PostOverrideConfig C;
      // These answers, 0 and 1, differ from the scripted run's 1 and 2 and from what the result
      // fields hold before the calls, so the test can tell where they came from.
      C.Choice = 0;
      C.Selected = 1;
      host::InstallPostOverride(C);
    }
    // The host clock counts units of 100 ns, so 5500 ms becomes 55000000. Ms is captured by value,
    // since the loop variable is gone when the callback runs.
    for (uint64_t Ms : kDumpsAt) host::ScheduleHostCallback(Ms * 10000, [&R, Ms] { R.Dumps[Ms] = sim::TextDumpText(); });
  };
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::FindLine;
using simtest::Joined;

// A time without a dump counts as not shown.
bool Shows(const BoxesRun &R, uint64_t Ms, const std::string &Text) {
  auto It = R.Dumps.find(Ms);
  return It != R.Dumps.end() && It->second.find(Text) != std::string::npos;
}

// One simulated run serves all tests of the fixture: GoogleTest calls SetUpTestSuite once, before
// the first of them. They must not change it, or their results would depend on their order.
class PostBoxesScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Local = new BoxesRun(RunBoxes("local", false)); }
  static void TearDownTestSuite() { delete Local; }
  static BoxesRun *Local;
};
BoxesRun *PostBoxesScenario::Local = nullptr;

TEST_F(PostBoxesScenario, AYesNoBoxAnsweredWithRightThenEnterReturnsNo) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  EXPECT_EQ(R.QuestionStatus, EFI_SUCCESS);
  EXPECT_EQ(R.Question, 1);
  EXPECT_TRUE(Shows(R, 5500, "Keep the new settings?")) << R.Dumps.at(5500);
  EXPECT_TRUE(Shows(R, 5500, "Yes")) << R.Dumps.at(5500);
  int Asked = FindLine(R, "POST question box: [Setup] Keep the new settings?");
  int Answered = FindLine(R, "boxes: yes/no answered 1", Asked);
  ASSERT_GE(Asked, 0) << Joined(R);
  EXPECT_GT(Answered, Asked) << Joined(R);
  // rfind from position 0 matches a prefix only. The Enter is scripted at 6200 ms, so the time at
  // the start of the line begins with 6.2.
  EXPECT_NE(R.Trace[Answered].rfind("6.2", 0), std::string::npos) << R.Trace[Answered];  // at the Enter
}

TEST_F(PostBoxesScenario, EscCancelsABox) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  EXPECT_EQ(R.CancelStatus, EFI_SUCCESS);
  EXPECT_EQ(R.Cancelled, 1);
  EXPECT_TRUE(Shows(R, 6500, "Cancel")) << R.Dumps.at(6500);
  EXPECT_GE(FindLine(R, "boxes: ok/cancel answered 1"), 0) << Joined(R);
}

TEST_F(PostBoxesScenario, AMenuItemIsChosenByItsHotKey) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  EXPECT_EQ(R.MenuStatus, EFI_SUCCESS);
  EXPECT_EQ(R.MenuIndex, 2);
  for (const char *T : {"Boot device", "SATA disk", "Network", "Shell"}) EXPECT_TRUE(Shows(R, 7500, T)) << T;
  EXPECT_FALSE(Shows(R, 7500, "Leave"));  // the exit hot key is not an entry
  EXPECT_GE(FindLine(R, "boxes: menu 0x0 index 2"), 0) << Joined(R);
}

TEST_F(PostBoxesScenario, ATimedInformationBoxClosesAfterItsVirtualTime) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  EXPECT_EQ(R.InfoStatus, EFI_SUCCESS);
  EXPECT_TRUE(Shows(R, 8500, "Settings saved")) << R.Dumps.at(8500);
  EXPECT_FALSE(Shows(R, 10500, "Settings saved")) << R.Dumps.at(10500);
  EXPECT_GE(FindLine(R, "POST information box for 2 s: [Note] Settings saved"), 0) << Joined(R);
}

TEST_F(PostBoxesScenario, AListLongerThanTheScreenScrollsAndWraps) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  // Up from the first entry wraps to the last: the list has scrolled.
  EXPECT_TRUE(Shows(R, 11700, "Entry 29")) << R.Dumps.at(11700);
  EXPECT_FALSE(Shows(R, 11700, "Entry 0 ")) << R.Dumps.at(11700);
  EXPECT_TRUE(Shows(R, 11700, "\u25B2")) << R.Dumps.at(11700);
  // Down from the last wraps back to the first.
  EXPECT_TRUE(Shows(R, 12100, "Entry 0 ")) << R.Dumps.at(12100);
  EXPECT_FALSE(Shows(R, 12100, "Entry 29")) << R.Dumps.at(12100);
  EXPECT_EQ(R.LongMenuStatus, EFI_SUCCESS);
  // From entry 0, Up goes to 29, Down to 0 and Down again to 1, where Enter takes it.
  EXPECT_EQ(R.LongMenuIndex, 1);
}

TEST_F(PostBoxesScenario, TextFieldsTakeOnlyTheirCharacterClasses) {
  const BoxesRun &R = *Local;
  ASSERT_TRUE(R.Ran) << Joined(R);
  EXPECT_EQ(R.FieldsStatus, EFI_SUCCESS);
  // Typed as "1a2": the letter is dropped and the digit after it still counts. In the same way
  // "b3c" loses its digit below.
  EXPECT_EQ(R.Address, u"12");
  EXPECT_EQ(R.Name, u"bc");
  EXPECT_TRUE(Shows(R, 13200, "[12")) << R.Dumps.at(13200);
  EXPECT_TRUE(Shows(R, 13200, "Port")) << R.Dumps.at(13200);
  EXPECT_GE(FindLine(R, "boxes: fields 0x0"), 0) << Joined(R);
}

TEST(PostBoxesOverride, WithTheOverrideTheBoxesGoToItAndNoneIsDrawn) {
  BoxesRun R = RunBoxes("override", true);
  ASSERT_TRUE(R.Ran) << Joined(R);
  std::map<std::string, size_t> Calls;
  for (const char *Member : {"MessageBox", "Menu", "TimedInfoBox", "TextFieldsBox"})
    Calls[Member] = host::PostOverrideCallsOf(Member).size();
  EXPECT_EQ(Calls["MessageBox"], 2u);
  EXPECT_EQ(Calls["Menu"], 2u);
  EXPECT_EQ(Calls["TimedInfoBox"], 1u);
  EXPECT_EQ(Calls["TextFieldsBox"], 1u);
  // The override's answers come back unchanged; nothing was drawn.
  EXPECT_EQ(R.Question, 0);
  EXPECT_EQ(R.MenuIndex, 1);
  for (const auto &[Ms, Dump] : R.Dumps) {
    EXPECT_EQ(Dump.find("Keep the new settings?"), std::string::npos) << Ms;
    EXPECT_EQ(Dump.find("Settings saved"), std::string::npos) << Ms;
  }
  // In the scripted run this line is traced for the first box, so its absence shows that the call
  // never reached the local drawing.
  EXPECT_EQ(FindLine(R, "POST question box"), -1) << Joined(R);
}

}  // namespace
