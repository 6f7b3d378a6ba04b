/*
 * Checks how console start-up settles the text geometry, finds the Graphics Output and chooses
 * between the text screen and the logo. The fakes and the hook recorder append names to one shared
 * log, so a test proves the order of steps by comparing the whole list. The fixture points the
 * externals at the fakes; a test then typically installs a console, allocates the buffers, sets
 * the quiet-boot byte if it wants the logo, and calls the function under test. Results are read
 * from the global screen state, the log and the recorded console calls.
 */
#include <vector>

#include "TextUiFixture.h"
#include "core/Clock.h"
#include "core/Protocols.h"
#include "engine/blob/SetupData.h"
#include "textui/Console.h"

namespace {

std::vector<std::string> &Log() { return HookRecorder::Log(); }

// Fakes of the services that later modules provide; each leaves a mark.
UINT8 gQuietBootByte = 0;
VOID EFIAPI FakeInitLanguages() { Log().push_back("languages"); }
// Hands out 81 zeroed bytes with the quiet-boot byte in the last one, index 80. A test sets
// gQuietBootByte before ConsoleInit, which reports it back in gTextScreen.QuietBoot.
EFI_STATUS EFIAPI FakeReadPassword(VOID **Buffer, UINTN *Size) {
  Log().push_back("password-variable");
  UINT8 *B = static_cast<UINT8 *>(AllocateZeroPool(81));
  B[80] = gQuietBootByte;
  *Buffer = B;
  *Size = 81;
  return EFI_SUCCESS;
}
EFI_CONSOLE_CONTROL_PROTOCOL *EFIAPI FakeArrivedConsoleControl() {
  Log().push_back("console-control");
  return host::ConsoleControlProtocol();
}
EFI_STATUS EFIAPI FakeAdvanceProgressBar() {
  Log().push_back("progress");
  return EFI_SUCCESS;
}
VOID EFIAPI FakeLoadHotKeys() { Log().push_back("hot-keys"); }

class ConsoleTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    gQuietBootByte = 0;
    SelectHookTable(HookRecorder::Table());
    gTextUiExternals.InitPlatformLanguages = FakeInitLanguages;
    gTextUiExternals.ReadPasswordVariable = FakeReadPassword;
    gTextUiExternals.ArrivedConsoleControl = FakeArrivedConsoleControl;
    gTextUiExternals.PostAdvanceProgressBar = FakeAdvanceProgressBar;
    gTextUiExternals.LoadBootOptionHotKeys = FakeLoadHotKeys;
  }
  void TearDown() override {
    // Tests store the address of a local PROGRESS_BAR_STATE here; cleared, it cannot lead a later
    // test to a dead stack frame.
    gSetupData.ProgressBar = nullptr;
    TextUiTest::TearDown();
  }
  static UINTN ConsoleMode() { return (UINTN)host::TextConsoleProtocol()->Mode->Mode; }
  // Gathers the first argument of each recorded call of one kind, in call order, so that a test
  // can compare the mode numbers tried with a plain list.
  static std::vector<uint64_t> Args(host::TextCallKind Kind) {
    std::vector<uint64_t> Out;
    for (const host::TextCall &C : Calls(Kind)) Out.push_back(C.Arg0);
    return Out;
  }
};

// The search queries modes from 0 up and stops at the one that fits: 0, 1, then 2, which is 100 x
// 31. Only that mode is set, and the console is reset once.
TEST_F(ConsoleTest, SetTextModeTakesTheModeOfTheGeometry) {
  InstallConsole(kMode80x25);
  EXPECT_EQ(SetTextMode(), EFI_SUCCESS);
  EXPECT_EQ(ConsoleMode(), kMode100x31);
  EXPECT_EQ(host::TextColumns(), 100u);
  EXPECT_EQ(Args(host::TextCallKind::QueryMode), (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(Args(host::TextCallKind::SetMode), (std::vector<uint64_t>{2}));
  EXPECT_EQ(Calls(host::TextCallKind::Reset).size(), 1u);
}

TEST_F(ConsoleTest, WithoutAModeOfTheGeometryItFallsBackTo80x24InMode0) {
  // A 640 x 480 screen has no room for 100 x 31, so no mode matches. The geometry becomes 24 rows
  // although mode 0 itself has 25.
  host::DisplayConfig Small;
  Small.Modes = {{640, 480}};
  Small.InitialMode = 0;
  Small.NativeMode = 0;
  InstallConsole(kMode80x25, Small);
  EXPECT_EQ(SetTextMode(), EFI_SUCCESS);
  EXPECT_EQ(gTextScreen.ScreenColumns, 80);
  EXPECT_EQ(gTextScreen.ScreenRows, 24);
  // The mode tried after the last is MaxMode, which fails; then mode 0.
  EXPECT_EQ(Args(host::TextCallKind::SetMode), (std::vector<uint64_t>{3, 0}));
  EXPECT_EQ(ConsoleMode(), kMode80x25);
}

TEST_F(ConsoleTest, SetTextModeWithoutConsoleDoesNothing) {
  EXPECT_EQ(SetTextMode(), EFI_NOT_READY);
  EXPECT_EQ(gTextScreen.ScreenColumns, 100);
}

TEST_F(ConsoleTest, LocateGraphicsOutputSkipsHandlesWithoutDevicePath) {
  EXPECT_EQ(gTextScreen.GraphicsOutput, nullptr);
  LocateGraphicsOutput();
  EXPECT_EQ(gTextScreen.GraphicsOutput, nullptr);
  InstallConsole();
  // A virtual console's Graphics Output, on a handle of its own without a path.
  EFI_GRAPHICS_OUTPUT_PROTOCOL Virtual = *host::DisplayGop();
  // A null handle makes InstallProtocolInterface create a new one, which therefore carries no
  // device path. The protocol is a copy, so its address tells it from the display's own.
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Gop = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Gop, EFI_NATIVE_INTERFACE, &Virtual), EFI_SUCCESS);
  LocateGraphicsOutput();
  EXPECT_EQ(gTextScreen.GraphicsOutput, host::DisplayGop());
  // Of several with a path, the last one listed wins.
  EFI_GRAPHICS_OUTPUT_PROTOCOL Second = *host::DisplayGop();
  // Packed, because a device path is walked by node length: the end node must follow the 20 bytes
  // of the vendor node directly.
  static const struct {
    VENDOR_DEVICE_PATH Vendor;
    EFI_DEVICE_PATH_PROTOCOL End;
  } __attribute__((packed)) Path = {
      {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
       {0x1234, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}}},
      {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}}};
  EFI_HANDLE WithPath = host::NewHandleWithDevicePath(&Path.Vendor.Header);
  ASSERT_NE(WithPath, nullptr);
  ASSERT_EQ(Bs->InstallProtocolInterface(&WithPath, &Gop, EFI_NATIVE_INTERFACE, &Second), EFI_SUCCESS);
  LocateGraphicsOutput();
  EXPECT_EQ(gTextScreen.GraphicsOutput, &Second);
  // Both protocols are locals of this test and must leave the handle database before it returns.
  Bs->UninstallProtocolInterface(WithPath, &Gop, &Second);
  Bs->UninstallProtocolInterface(Handle, &Gop, &Virtual);
}

TEST_F(ConsoleTest, ClearGraphicsScreenBlanksTheWholeMode) {
  ClearGraphicsScreen();  // nothing to clear yet
  InstallConsole();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = host::DisplayGop();
  // White first, so that each zero pixel found below was written by the clear.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL White = {0xFF, 0xFF, 0xFF, 0};
  Gop->Blt(Gop, &White, EfiBltVideoFill, 0, 0, 0, 0, 800, 600, 0);
  LocateGraphicsOutput();
  ClearGraphicsScreen();
  host::FrameView F = host::CurrentFrame();
  for (uint32_t Y = 0; Y < F.Height; Y++)
    for (uint32_t X = 0; X < F.Width; X++) ASSERT_EQ(F.Pixels[Y * F.PixelsPerScanLine + X], 0u) << X << "," << Y;
}

TEST_F(ConsoleTest, ConsoleInitShowsTheTextPostScreenInItsOrder) {
  InstallConsole();
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  AllocateBuffers();
  ConsoleInit();
  // The password variable has to be read before a screen is chosen, since its buffer carries the
  // quiet-boot byte; here that byte is 0 and the text screen follows.
  EXPECT_EQ(Log(), (std::vector<std::string>{"console-control", "languages", "password-variable", "password",
                                             "screen-shown", "console-ready", "key-poll"}));
  EXPECT_EQ(gTextScreen.ConsoleControl, host::ConsoleControlProtocol());
  EXPECT_EQ(gTextScreen.QuietBoot, 0);
  EXPECT_EQ(*gTextUiExternals.PostState, (UINT32)POST_STATE_TEXT_SCREEN);
  EXPECT_TRUE(gPostMessage.PostScreenShown);
  EXPECT_EQ(host::ConsoleScreenMode(), EfiConsoleControlScreenText);
  EXPECT_NE(gTextScreen.PostTimerEvent, nullptr);
  EXPECT_EQ(gTextScreen.ScreenColumns, 100);
  EXPECT_EQ(gTextScreen.ScreenRows, 31);
}

TEST_F(ConsoleTest, ConsoleInitWithQuietBootShowsTheLogoAndAdvancesTheProgressBar) {
  InstallConsole();
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  AllocateBuffers();
  PROGRESS_BAR_STATE Bar{};
  Bar.SetUp = 1;
  gSetupData.ProgressBar = &Bar;
  gQuietBootByte = 1;
  ConsoleInit();
  EXPECT_EQ(Log(), (std::vector<std::string>{"console-control", "languages", "password-variable", "password", "logo",
                                             "progress", "console-ready", "key-poll"}));
  EXPECT_EQ(gTextScreen.QuietBoot, 1);
  EXPECT_EQ(*gTextUiExternals.PostState, (UINT32)POST_STATE_BOOT_LOGO);
  EXPECT_EQ(host::ConsoleScreenMode(), EfiConsoleControlScreenGraphics);
  EXPECT_EQ(Bar.Shown, 1);
  EXPECT_FALSE(gPostMessage.PostScreenShown);
}

// The quiet-boot byte asks for the logo, but without a Graphics Output there is nowhere to draw
// it, so the text path runs and the bar stays hidden.
TEST_F(ConsoleTest, QuietBootWithoutGraphicsShowsTheTextScreen) {
  InstallConsoleOnly();
  AllocateBuffers();
  PROGRESS_BAR_STATE Bar{};
  gSetupData.ProgressBar = &Bar;
  gQuietBootByte = 1;
  ConsoleInit();
  EXPECT_EQ(Log(), (std::vector<std::string>{"console-control", "languages", "password-variable", "password",
                                             "screen-shown", "console-ready", "key-poll"}));
  EXPECT_EQ(Bar.Shown, 0);
}

TEST_F(ConsoleTest, ASmallerConsoleShrinksTheGeometryAndRepacksTheMessages) {
  InstallConsoleOnly(kMode80x25);
  AllocateBuffers();
  // Printed while the geometry is still 100 columns wide. If the second line kept its start at
  // cell 100, an 80-column reading would show it at column 20 of row 1 instead of column 0.
  PrintPostMessage(u"first line", TRUE);
  PrintPostMessage(u"second line", TRUE);
  ConsoleInit();
  EXPECT_EQ(gTextScreen.ScreenColumns, 80);
  EXPECT_EQ(gTextScreen.ScreenRows, 25);
  EXPECT_EQ(host::TextRowUtf8(0), Pad("first line", 80));
  EXPECT_EQ(host::TextRowUtf8(1), Pad("second line", 80));
  EXPECT_EQ(LiveText(1, 0, 11), "second line");
}

TEST_F(ConsoleTest, ALargerConsoleIsLeftAloneWhileTheLogoIsUp) {
  host::DisplayConfig Tall;
  Tall.InitialMode = 3;  // 1280 x 1024, room for 80 x 50
  InstallConsole(kMode80x50, Tall);
  AllocateBuffers();
  // Makes the geometry smaller than the console's 80 x 50. Without the logo such a difference
  // leads to SetMode calls, as the next test shows.
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  gQuietBootByte = 1;
  ConsoleInit();
  EXPECT_TRUE(Calls(host::TextCallKind::SetMode).empty());
  EXPECT_EQ(ConsoleMode(), kMode80x50);
}

TEST_F(ConsoleTest, ALargerConsoleIsSetToTheGeometry) {
  InstallConsole(kMode100x31);
  AllocateBuffers();
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  ConsoleInit();
  // No mode is 80 x 24, so the console ends in mode 0.
  EXPECT_FALSE(Calls(host::TextCallKind::SetMode).empty());
  EXPECT_EQ(ConsoleMode(), kMode80x25);
  EXPECT_EQ(gTextScreen.ScreenColumns, 80);
  EXPECT_EQ(gTextScreen.ScreenRows, 24);
}

TEST_F(ConsoleTest, AFailedQueryOfTheCurrentModeFallsBackTo80x24) {
  InstallConsole();
  AllocateBuffers();
  // No console mode has the number 99, so the query of the current mode fails.
  host::TextConsoleProtocol()->Mode->Mode = 99;
  ConsoleInit();
  EXPECT_EQ(gTextScreen.ScreenColumns, 80);
  EXPECT_EQ(gTextScreen.ScreenRows, 24);
}

TEST_F(ConsoleTest, ThePostTimerStartsOnceAndPollsEvery500Milliseconds) {
  ASSERT_EQ(StartPostTimer(), EFI_SUCCESS);
  EFI_EVENT Event = gTextScreen.PostTimerEvent;
  ASSERT_NE(Event, nullptr);
  EXPECT_EQ(Log().size(), 1u);  // signalled at once
  // One tick short of the period nothing fires; the next tick adds the second entry, and two
  // further periods bring the count to four.
  host::AdvanceTime(POST_TIMER_PERIOD - 1);
  EXPECT_EQ(Log().size(), 1u);
  host::AdvanceTime(1);
  EXPECT_EQ(Log().size(), 2u);
  host::AdvanceTime(2 * POST_TIMER_PERIOD);
  EXPECT_EQ(Log().size(), 4u);
  // A second start succeeds but keeps the event and signals nothing, so the count stays at 4.
  EXPECT_EQ(StartPostTimer(), EFI_SUCCESS);
  EXPECT_EQ(gTextScreen.PostTimerEvent, Event);
  EXPECT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log().back(), "key-poll");
}

TEST_F(ConsoleTest, OnConsoleStartedLoadsTheHotKeysAndFindsGraphicsOutput) {
  OnConsoleStarted();
  EXPECT_EQ(Log(), std::vector<std::string>{"hot-keys"});
  EXPECT_EQ(gTextScreen.GraphicsOutput, nullptr);
  InstallConsole();
  OnConsoleStarted();
  EXPECT_EQ(gTextScreen.GraphicsOutput, host::DisplayGop());
}

}  // namespace
