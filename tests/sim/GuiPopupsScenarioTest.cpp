// The graphical popups that other drivers reach while the graphical setup
// runs, in one headless x900sim run: DEL opens setup, SATA Mode is changed,
// and the board driver's callback (a small test driver here) calls the POST
// services' list popup (chosen with the keys, with a click, left with Esc and
// with Ok, and one with nothing to show), their progress popup (open, update,
// close) and the setup-variable protocol's edit box, while keys and the
// pointer are pushed on the virtual clock. After setup the boot's OS loader
// finds the POST services' own operations back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "PostServicesProtocol.h"
#include "Screenshot.h"
#include "SetupVariableProtocol.h"
#include "SimRun.h"
#include "Simulator.h"
#include "board/SampleBoard.h"
#include "board/forms/BoardDriver.h"
#include "console/InputQueue.h"
#include "core/Clock.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "hii/HiiServices.h"
#include "hii/PackageBuilder.h"

namespace {

constexpr EFI_QUESTION_ID kSataMode = 0x2301;

enum : EFI_STRING_ID { kTitle = 2, kHelp, kDisk, kNetwork, kHidden, kShell, kBoxTitle, kBoxPrompt, kMissing = 900 };

struct MenuCall {
  EFI_STATUS Status = EFI_NOT_STARTED;
  UINT16 Index = 0xEEEE;
  std::vector<UINT8> TypesAfter;  // the caller's entry types after the call
};

struct PopupsRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  bool Called = false;
  // The POST services' operations before setup, during the callback and at the OS loader.
  POST_SHOW_MENU MenuBefore = nullptr, MenuDuring = nullptr, MenuAfter = nullptr;
  POST_SHOW_PROGRESS_BOX ProgressBefore = nullptr, ProgressDuring = nullptr, ProgressAfter = nullptr;
  POST_SHOW_MESSAGE_BOX MessageBefore = nullptr, MessageAfter = nullptr;
  POST_INIT_PROGRESS_BAR BarBefore = nullptr, BarAfter = nullptr;
  std::map<std::string, MenuCall> Menus;
  std::map<std::string, EFI_STATUS> Progress;
  std::map<std::string, sim::Image> Shots;
  std::map<std::string, std::u16string> Edits;
};

EFI_HII_HANDLE PublishStrings() {
  std::map<EFI_STRING_ID, std::u16string> S = {
      {kTitle, u"Boot device"}, {kHelp, u"Pick one"},      {kDisk, u"SATA disk"},      {kNetwork, u"Network"},
      {kHidden, u"Hidden one"}, {kShell, u"Shell"},        {kBoxTitle, u"Asset tag"}, {kBoxPrompt, u"Type the tag"},
  };
  EFI_GUID Guid = {0x2D6E4C11, 0x7A30, 0x4B8E, {0x91, 0x0F, 0x3C, 0x5A, 0x66, 0x21, 0x0B, 0x4D}};
  host::hii::Bytes List = host::hii::BuildPackageList(Guid, {host::hii::BuildStringPackage("en-US", S)});
  EFI_HII_HANDLE Handle = nullptr;
  host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr,
                                      &Handle);
  return Handle;
}

POST_MENU_ITEM Item(EFI_STRING_ID Id, UINT8 Type = POST_MENU_ITEM_NORMAL) {
  POST_MENU_ITEM I = {};
  I.StringId = Id;
  I.Type = Type;
  return I;
}

// Input on the virtual clock, Ms after the time it is pushed.
void Key(uint64_t Ms, uint16_t Scan, char16_t Char = 0) {
  host::PushKeyInput({Scan, Char}, host::Now100ns() + Ms * 10000);
}
void Enter(uint64_t Ms) { Key(Ms, SCAN_NULL, u'\r'); }
void Type(uint64_t Ms, const std::u16string &Text) {
  for (size_t I = 0; I < Text.size(); I++) Key(Ms + 40 * I, SCAN_NULL, Text[I]);
}
void Click(uint64_t Ms, int32_t X, int32_t Y) {
  uint64_t T = host::Now100ns() + Ms * 10000;
  host::PointerInput Move;
  Move.What = host::PointerInput::Move;
  Move.X = X;
  Move.Y = Y;
  host::PushPointerInput(Move, T);
  host::PointerInput Button;
  Button.What = host::PointerInput::Button;
  Button.Down = true;
  host::PushPointerInput(Button, T + 500000);
  Button.Down = false;
  host::PushPointerInput(Button, T + 1000000);
}
void ShotAt(PopupsRun *R, uint64_t Ms, const std::string &Name) {
  host::ScheduleHostCallback(host::Now100ns() + Ms * 10000, [R, Name] { R->Shots[Name] = sim::CaptureFrame(); });
}

// The list popup's geometry at 1024 x 768: its list's rows, 22 pixels each,
// and the Ok button.
constexpr int32_t kListX = 300, kListTop = 226, kRowHeight = 22, kOkX = 407, kOkY = 574;

MenuCall Menu(POST_SERVICES_PROTOCOL *Post, EFI_HII_HANDLE Strings, std::vector<POST_MENU_ITEM> Items) {
  MenuCall C;
  C.Status = Post->PostShowMenu(Strings, kTitle, kHelp, Items.data(), Items.size(), &C.Index);
  for (const POST_MENU_ITEM &I : Items) C.TypesAfter.push_back(I.Type);
  return C;
}

// What the board driver's SATA Mode callback does once the change is made.
void CallThePopups(PopupsRun *R, EFI_SYSTEM_TABLE *St) {
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID, VarGuid = SETUP_VARIABLE_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = nullptr;
  SETUP_VARIABLE_PROTOCOL *Vars = nullptr;
  if (EFI_ERROR(St->BootServices->LocateProtocol(&PostGuid, nullptr, (VOID **)&Post)) ||
      EFI_ERROR(St->BootServices->LocateProtocol(&VarGuid, nullptr, (VOID **)&Vars)))
    return;
  R->Called = true;
  R->MenuDuring = Post->PostShowMenu;
  R->ProgressDuring = Post->PostShowProgressBox;
  EFI_HII_HANDLE Strings = PublishStrings();
  // The entries: one hidden by its type, one never shown (string id 1).
  std::vector<POST_MENU_ITEM> Items = {Item(kDisk), Item(kHidden, POST_MENU_ITEM_HOT_KEY), Item(kNetwork),
                                       Item(POST_MENU_HOT_KEY_ENTRY), Item(kShell)};
  // Down twice from the first shown entry, then Enter: Shell.
  ShotAt(R, 300, "list");
  Key(400, SCAN_DOWN);
  Key(500, SCAN_DOWN);
  ShotAt(R, 600, "list-moved");
  Enter(700);
  R->Menus["keys"] = Menu(Post, Strings, Items);
  // A click on the second row: Network.
  Click(400, kListX, kListTop + kRowHeight + kRowHeight / 2);
  R->Menus["click"] = Menu(Post, Strings, Items);
  // Esc, and Ok without a choice.
  Key(400, SCAN_ESC);
  R->Menus["esc"] = Menu(Post, Strings, Items);
  Click(400, kOkX, kOkY);
  R->Menus["ok"] = Menu(Post, Strings, Items);
  // A title and an entry whose strings the package does not have: empty
  // texts; the entry after it is chosen.
  std::vector<POST_MENU_ITEM> Missing = {Item(kMissing), Item(kDisk)};
  Key(300, SCAN_DOWN);
  Enter(400);
  MenuCall M;
  M.Status = Post->PostShowMenu(Strings, kMissing, kMissing, Missing.data(), Missing.size(), &M.Index);
  R->Menus["missing"] = M;
  // Nothing to show: the message says so without waiting for it.
  R->Menus["hidden"] = Menu(Post, Strings, {Item(kDisk, POST_MENU_ITEM_EXIT_KEY), Item(POST_MENU_HOT_KEY_ENTRY)});

  // The progress popup: an update before the open, then open, updates, close.
  VOID *Box = nullptr;
  CHAR16 Title[] = u"Flashing", Message[] = u"Writing block 3";
  R->Progress["early"] = Post->PostShowProgressBox(POST_PROGRESS_UPDATE, Title, Message, nullptr, 10, &Box, nullptr);
  R->Progress["open"] = Post->PostShowProgressBox(POST_PROGRESS_OPEN, Title, Message, nullptr, 0, &Box, nullptr);
  R->Shots["progress-open"] = sim::CaptureFrame();
  R->Progress["half"] = Post->PostShowProgressBox(POST_PROGRESS_UPDATE, Title, Message, nullptr, 50, &Box, nullptr);
  R->Shots["progress-half"] = sim::CaptureFrame();
  R->Progress["nobox"] = Post->PostShowProgressBox(POST_PROGRESS_UPDATE, Title, Message, nullptr, 60, nullptr, nullptr);
  for (UINTN V : {98, 99, 100, 100, 100, 100, 100})
    R->Progress["v" + std::to_string(V)] =
        Post->PostShowProgressBox(POST_PROGRESS_UPDATE, Title, Message, nullptr, V, &Box, nullptr);
  R->Shots["progress-full"] = sim::CaptureFrame();
  R->Progress["close"] = Post->PostShowProgressBox(POST_PROGRESS_CLOSE, Title, Message, nullptr, 0, &Box, nullptr);
  // The progress bar's own operations do nothing while the GUI runs.
  R->Progress["bar"] = Post->PostInitProgressBar(0, 0, 100, 10, 5);
  R->Progress["step"] = Post->PostAdvanceProgressBar();

  // The edit box through the setup-variable protocol: typed after the text
  // the buffer holds; a buffer of four characters takes three; Esc keeps the
  // buffer; a buffer without room shows nothing.
  CHAR16 Tag[16] = u"A1";
  Type(300, u"b2");
  Enter(500);
  Vars->ShowEditBox(Strings, kBoxTitle, kBoxPrompt, Tag, sizeof Tag);
  R->Edits["typed"] = (const char16_t *)Tag;
  CHAR16 Small[4] = u"";
  ShotAt(R, 200, "edit-box");
  Type(300, u"abcdef");
  Enter(700);
  Vars->ShowEditBox(nullptr, 0, 0, Small, sizeof Small);
  R->Edits["small"] = std::u16string((const char16_t *)Small, 4);
  CHAR16 Kept[8] = u"keep";
  Type(300, u"zz");
  Key(500, SCAN_ESC);
  Vars->ShowEditBox(nullptr, 0, 0, Kept, sizeof Kept);
  R->Edits["esc"] = (const char16_t *)Kept;
  CHAR16 None[1] = {u'n'};
  Vars->ShowEditBox(nullptr, 0, 0, None, 0);
  Vars->ShowEditBox(nullptr, 0, 0, None, 3);
  R->Edits["none"] = std::u16string((const char16_t *)None, 1);
  // Back on the Advanced form; Esc to the top, Esc and Ok leave setup.
  Key(1000, SCAN_ESC);
  Key(1500, SCAN_ESC);
  Enter(2000);
}

const char kSession[] =
    "at 1000\nkey DEL\nwait 2000\nmouse move 221 94\nmouse click\nwait 500\n"
    "key DOWN\nkey DOWN\nkey ENTER\nwait 500\nkey DOWN\nkey DOWN\nwait 200\n"
    "key ENTER\nwait 300\nkey DOWN\nkey ENTER\n";

PopupsRun RunPopups() {
  auto Dir = simtest::TempFolder("gui-popups");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  O.MaxMs = 120000;
  std::ofstream(O.ScriptPath) << kSession;
  PopupsRun R;
  O.AfterConnect = [&R](unsigned Boot) {
    if (Boot != 0) return;
    EFI_SYSTEM_TABLE *St = host::Current().SystemTable();
    EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
    POST_SERVICES_PROTOCOL *Post = nullptr;
    if (!EFI_ERROR(St->BootServices->LocateProtocol(&PostGuid, nullptr, (VOID **)&Post))) {
      R.MenuBefore = Post->PostShowMenu;
      R.ProgressBefore = Post->PostShowProgressBox;
      R.MessageBefore = Post->PostShowMessageBox;
      R.BarBefore = Post->PostInitProgressBar;
    }
    boardforms::BoardDriver *Advanced = boardforms::FindBoardFormDriver("advanced");
    if (Advanced != nullptr)
      Advanced->Stores().OnCallback = [&R, St](host::SimDriver &, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8,
                                               EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
        if (Id != kSataMode) return EFI_UNSUPPORTED;
        if (Action == EFI_BROWSER_ACTION_CHANGED && !R.Called) CallThePopups(&R, St);
        return EFI_SUCCESS;
      };
    host::ImageOptions App;
    App.Kind = host::ImageKind::Application;
    host::RegisterSimulatedImage(
        sim::kOsLoaderImageName,
        [&R](EFI_HANDLE, EFI_SYSTEM_TABLE *Table) {
          EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
          POST_SERVICES_PROTOCOL *P = nullptr;
          if (!EFI_ERROR(Table->BootServices->LocateProtocol(&Guid, nullptr, (VOID **)&P))) {
            R.MenuAfter = P->PostShowMenu;
            R.ProgressAfter = P->PostShowProgressBox;
            R.MessageAfter = P->PostShowMessageBox;
            R.BarAfter = P->PostInitProgressBar;
          }
          return EFI_SUCCESS;
        },
        App);
  };
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::FindLine;
using simtest::Joined;

struct Box {
  int32_t X, Y, W, H;
};
unsigned Channel(uint32_t P, int Shift) { return (P >> Shift) & 0xFF; }
bool Ink(uint32_t P) { return Channel(P, 16) > 0xB0 && Channel(P, 8) > 0x90; }
bool Golden(uint32_t P) { return Channel(P, 16) > 0xC0 && Channel(P, 8) > 0x90 && Channel(P, 0) < 0x60; }
bool BarColour(uint32_t P) { return Channel(P, 16) > 0xE0 && Channel(P, 8) > 0x70 && Channel(P, 8) < 0x90; }
template <class Pred> int Count(const sim::Image &S, const Box &B, Pred P) {
  int N = 0;
  if (S.Width == 0) return -1;
  for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
    for (int32_t X = B.X; X < B.X + B.W; X++) N += P(S.Pixels[size_t(Y) * S.Width + size_t(X)]) ? 1 : 0;
  return N;
}

class GuiPopupsScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Run = new PopupsRun(RunPopups()); }
  static void TearDownTestSuite() { delete Run; }
  static PopupsRun *Run;
};
PopupsRun *GuiPopupsScenario::Run = nullptr;

TEST_F(GuiPopupsScenario, TheDriversCallbackRanInsideSetupWithTheGraphicalPopups) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Called) << Joined(R);
  EXPECT_NE(R.MenuDuring, R.MenuBefore);
  EXPECT_NE(R.ProgressDuring, R.ProgressBefore);
  // Setup ended after the callback and the boot went on to the OS loader.
  int Ends = FindLine(R, "Setup: the graphical setup ends");
  EXPECT_GT(Ends, FindLine(R, "Setup: edit box with a buffer of 3 bytes not shown")) << Joined(R);
  EXPECT_NE(R.MenuAfter, nullptr);
}

TEST_F(GuiPopupsScenario, AListPopupReturnsTheChosenEntrysPositionInTheCallersArray) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Called) << Joined(R);
  struct Case {
    const char *Name;
    EFI_STATUS Status;
    UINT16 Index;
  } Cases[] = {{"keys", EFI_SUCCESS, 4}, {"click", EFI_SUCCESS, 2}, {"esc", EFI_UNSUPPORTED, 0xEEEE},
               {"ok", EFI_UNSUPPORTED, 0xEEEE}, {"missing", EFI_SUCCESS, 1},
               {"hidden", EFI_UNSUPPORTED, 0xEEEE}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto It = R.Menus.find(C.Name);
    ASSERT_NE(It, R.Menus.end());
    EXPECT_EQ(It->second.Status, C.Status) << Joined(R);
    EXPECT_EQ(It->second.Index, C.Index);
  }
  // The entry of string id 1 comes back hidden; the others keep their types.
  EXPECT_EQ(R.Menus.at("keys").TypesAfter,
            (std::vector<UINT8>{POST_MENU_ITEM_NORMAL, POST_MENU_ITEM_HOT_KEY, POST_MENU_ITEM_NORMAL,
                                POST_MENU_ITEM_HOT_KEY, POST_MENU_ITEM_NORMAL}));
  EXPECT_GE(FindLine(R, "Setup: list popup of 5 entries, 2 hidden"), 0) << Joined(R);
  int Empty = FindLine(R, "Setup: list popup of 2 entries, 2 hidden");
  ASSERT_GE(Empty, 0) << Joined(R);
  EXPECT_GT(FindLine(R, "Setup: confirmation 21 asked", Empty), Empty) << Joined(R);
}

TEST_F(GuiPopupsScenario, TheListShowsOnlyTheShownEntriesAndMovesItsHighlight) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Shots.count("list") && R.Shots.count("list-moved")) << Joined(R);
  const sim::Image &Before = R.Shots.at("list"), &Moved = R.Shots.at("list-moved");
  auto Row = [](int I) { return Box{kListX - 30, kListTop + I * kRowHeight + 2, 200, kRowHeight - 4}; };
  // Three rows of text, no fourth; the highlight (golden) moves from the
  // first row to the third.
  for (int I = 0; I < 3; I++) EXPECT_GT(Count(Before, Row(I), Ink), 10) << I;
  EXPECT_EQ(Count(Before, Row(3), Ink), 0);
  EXPECT_GT(Count(Before, Row(0), Golden), 10);
  EXPECT_EQ(Count(Before, Row(2), Golden), 0);
  EXPECT_EQ(Count(Moved, Row(0), Golden), 0);
  EXPECT_GT(Count(Moved, Row(2), Golden), 10);
}

TEST_F(GuiPopupsScenario, TheProgressPopupOpensUpdatesAndCloses) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Called) << Joined(R);
  EXPECT_EQ(R.Progress.at("early"), EFI_NOT_READY);
  for (const char *Name : {"open", "half", "v98", "v100", "close", "bar", "step"})
    EXPECT_EQ(R.Progress.at(Name), EFI_SUCCESS) << Name;
  EXPECT_EQ(R.Progress.at("nobox"), EFI_UNSUPPORTED);
  for (const char *Text : {"Setup: progress Flashing: Writing block 3", "Setup: progress Progress: 50%",
                           "Setup: progress Progress: 98%", "Setup: progress closed"})
    EXPECT_GE(FindLine(R, Text), 0) << Text;
  // At 100 the dots grow by one on every update and wrap from 3 to 0.
  int At = FindLine(R, "Setup: progress Progress: 99%", FindLine(R, "Progress: 98%"));
  ASSERT_GE(At, 0) << Joined(R);
  std::vector<std::string> Seen;
  for (int I = At + 1; I < (int)R.Trace.size() && Seen.size() < 5; I++) {
    size_t P = R.Trace[I].find("Setup: progress Progress: ");
    if (P != std::string::npos) Seen.push_back(R.Trace[I].substr(P + 26));
  }
  EXPECT_EQ(Seen, (std::vector<std::string>{"99%", "99%.", "99%..", "99%...", "99%"}));
  // The bar: half filled at 50, full at 100, gone with the popup.
  ASSERT_EQ(R.Shots.at("progress-half").Width, 1024u);
  int Half = Count(R.Shots.at("progress-half"), {225, 425, 574, 10}, BarColour);
  int Full = Count(R.Shots.at("progress-full"), {225, 425, 574, 10}, BarColour);
  EXPECT_GT(Half, 574 * 10 * 4 / 10) << Half;
  EXPECT_LT(Half, 574 * 10 * 6 / 10) << Half;
  EXPECT_GT(Full, 574 * 10 * 9 / 10) << Full;
  EXPECT_EQ(Count(R.Shots.at("progress-open"), {225, 425, 574, 10}, BarColour), 0);
}

TEST_F(GuiPopupsScenario, TheEditBoxEditsTheCallersBufferWithinItsSize) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Called) << Joined(R);
  EXPECT_EQ(R.Edits.at("typed"), u"A1b2");
  EXPECT_EQ(R.Edits.at("small"), std::u16string(u"abc\0", 4));
  EXPECT_EQ(R.Edits.at("esc"), u"keep");
  EXPECT_EQ(R.Edits.at("none"), u"n");
  EXPECT_GE(FindLine(R, "Setup: edit box of 3 characters"), 0) << Joined(R);
  EXPECT_GE(FindLine(R, "Setup: edit box with a buffer of 0 bytes not shown"), 0) << Joined(R);
  EXPECT_GE(FindLine(R, "Setup: edit box with a buffer of 3 bytes not shown"), 0) << Joined(R);
  EXPECT_GE(FindLine(R, "Setup: edit box of 15 characters"), 0) << Joined(R);
}

TEST_F(GuiPopupsScenario, AfterSetupThePostServicesHaveTheirOwnOperationsBack) {
  const PopupsRun &R = *Run;
  ASSERT_TRUE(R.Called) << Joined(R);
  ASSERT_NE(R.MenuAfter, nullptr) << Joined(R);
  EXPECT_EQ(R.MenuAfter, R.MenuBefore);
  EXPECT_EQ(R.ProgressAfter, R.ProgressBefore);
  EXPECT_EQ(R.MessageAfter, R.MessageBefore);
  EXPECT_EQ(R.BarAfter, R.BarBefore);
}

}  // namespace
