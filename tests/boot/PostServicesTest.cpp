#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "tests/textui/DriverStrings.h"
#include "boot/PostServices.h"
#include "console/Keyboard.h"
#include "console/PostOverride.h"
#include "core/Clock.h"
#include "textui/Console.h"
#include "textui/PostBoxes.h"
#include "core/Trace.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace {

class PostServicesTest : public BootTest {
 protected:
  // A console output, the text screen and a progress-bar record, as start-up leaves them.
  void WithConsole() {
    ASSERT_NE(host::InstallTextConsole(), nullptr);
    ASSERT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
  }
  // What the boxes drawn here need: the keyboard and the driver's strings.
  void WithBoxes() {
    ASSERT_NE(host::InstallKeyboard(), nullptr);
    InstallDriverStrings(M);
  }
  void WithProgressBar() {
    Bar_ = (PROGRESS_BAR_STATE *)AllocateZeroPool(sizeof(PROGRESS_BAR_STATE));
    gSetupData.ProgressBar = Bar_;
  }
  ~PostServicesTest() override {
    if (Bar_ != nullptr) {
      FreePool(Bar_->Background);
      FreePool(Bar_->Frame);
      FreePool(Bar_->Fill);
      FreePool(Bar_);
      gSetupData.ProgressBar = nullptr;
    }
  }
  PROGRESS_BAR_STATE *Bar_ = nullptr;
};

TEST_F(PostServicesTest, TheSlotsAreInTheirFixedOrder) {
  VOID *const *Slots = (VOID *const *)&gPostServicesProtocol;
  const VOID *Expected[] = {
      (VOID *)PostHandshake,          (VOID *)PostPrintLine,        (VOID *)PostPrintAtCursor,
      (VOID *)PostDrawTextImage,      (VOID *)PostShowMessageBox,   (VOID *)PostSwitchToTextScreen,
      (VOID *)PostSetCursor,          (VOID *)PostGetCursor,        (VOID *)PostInitProgressBar,
      (VOID *)PostAdvanceProgressBar, (VOID *)PostGetState,         (VOID *)PostShowTimedInfoBox,
      (VOID *)PostSetTextAttribute,   (VOID *)PostShowMenu,         (VOID *)PostShowOptionBox,
      (VOID *)PostShowProgressBox,    (VOID *)PostGetTextAttribute, (VOID *)PostShowTextFieldsBox,
  };
  for (size_t I = 0; I < 18; I++) EXPECT_EQ(Slots[I], Expected[I]) << "slot " << I;
  EXPECT_EQ((VOID *)gScreenRefreshProtocol.InvalidateBootLogo, (VOID *)InvalidateBootLogo);
}

TEST_F(PostServicesTest, PrintingNeedsOutputEnabledAndAConsole) {
  CHAR16 Text[] = u"Hello";
  EXPECT_EQ(PostPrintLine(Text), EFI_NOT_READY);  // no ConOut yet
  WithConsole();
  gPostServices.PostOutputEnabled = 0;  // setup runs
  EXPECT_EQ(PostPrintLine(Text), EFI_UNSUPPORTED);
  EXPECT_EQ(PostPrintAtCursor(Text, 1), EFI_UNSUPPORTED);
  gPostServices.PostOutputEnabled = 1;
  EXPECT_EQ(PostPrintLine(Text), EFI_SUCCESS);
  EXPECT_EQ(PostPrintAtCursor(Text, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(PostPrintAtCursor(Text, 1), EFI_SUCCESS);
  // Both texts reached the POST message area.
  std::u16string Cells((const char16_t *)gTextScreen.Live->Cell, SCREEN_CELL_COUNT);
  size_t First = Cells.find(u"Hello");
  ASSERT_NE(First, std::u16string::npos);
  EXPECT_NE(Cells.find(u"Hello", First + 5), std::u16string::npos);
}

TEST_F(PostServicesTest, TheCursorStaysOnTheScreen) {
  UINTN Column = 0, Row = 0;
  EXPECT_EQ(PostSetCursor(gTextScreen.ScreenColumns, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(PostSetCursor(0, gTextScreen.ScreenRows), EFI_UNSUPPORTED);
  ASSERT_EQ(PostSetCursor(5, 3), EFI_SUCCESS);
  ASSERT_EQ(PostGetCursor(&Column, &Row), EFI_SUCCESS);
  EXPECT_EQ(Column, 5u);
  EXPECT_EQ(Row, 3u);
  // A cursor the message area moved past the screen reads as its last cell.
  gPostMessage.PostCursorColumn = 250;
  gPostMessage.PostCursorRow = 40;
  ASSERT_EQ(PostGetCursor(&Column, &Row), EFI_SUCCESS);
  EXPECT_EQ(Column, gTextScreen.ScreenColumns - 1u);
  EXPECT_EQ(Row, gTextScreen.ScreenRows - 1u);
  EXPECT_EQ(PostGetCursor(nullptr, &Row), EFI_INVALID_PARAMETER);
  EXPECT_EQ(PostGetCursor(&Column, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(PostServicesTest, TheProgressBarIsCutToWholeStepsAndAdvancesOnlyOnceSetUp) {
  EXPECT_EQ(PostAdvanceProgressBar(), EFI_UNSUPPORTED);  // no record at all
  EXPECT_EQ(PostInitProgressBar(10, 20, 100, 8, 3), EFI_NOT_READY);
  WithProgressBar();
  EXPECT_EQ(PostAdvanceProgressBar(), EFI_UNSUPPORTED);  // never set up
  EXPECT_EQ(PostInitProgressBar(10, 20, 100, 8, 0), EFI_INVALID_PARAMETER);
  ASSERT_EQ(PostInitProgressBar(10, 20, 100, 8, 3), EFI_SUCCESS);
  EXPECT_EQ(Bar_->Step, 33u);
  EXPECT_EQ(Bar_->Width, 99u);
  EXPECT_EQ(Bar_->X, 10u);
  EXPECT_EQ(Bar_->Y, 20u);
  EXPECT_EQ(Bar_->Height, 8u);
  EXPECT_EQ(Bar_->SetUp, 1);
  EXPECT_EQ(Bar_->Shown, 0);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0xC0, 0xC0, 0xC0, 0};
  EXPECT_EQ(memcmp(Bar_->Frame, &Grey, 4), 0);
  EXPECT_EQ(memcmp(Bar_->Fill, &Grey, 4), 0);
  EXPECT_EQ(*(const UINT32 *)Bar_->Background, 0u);
  for (int I = 0; I < 5; I++) EXPECT_EQ(PostAdvanceProgressBar(), EFI_SUCCESS);
  EXPECT_EQ(Bar_->Current, 99u);  // never past the bar
  // Setting it up again keeps its colour buffers.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Fill = Bar_->Fill;
  ASSERT_EQ(PostInitProgressBar(0, 0, 10, 10, 10), EFI_SUCCESS);
  EXPECT_EQ(Bar_->Fill, Fill);
  EXPECT_EQ(Bar_->Current, 0u);
}

TEST_F(PostServicesTest, AdvancingTheShownBarDrawsItOverTheLogo) {
  WithConsole();
  WithProgressBar();
  ASSERT_NE(host::InstallDisplay(), nullptr);
  LocateGraphicsOutput();
  ClearGraphicsScreen();
  gTextScreen.QuietBoot = 1;
  ASSERT_EQ(PostInitProgressBar(100, 200, 60, 10, 3), EFI_SUCCESS);
  Bar_->Shown = 1;  // as console start-up leaves it once the logo is up
  ASSERT_EQ(PostAdvanceProgressBar(), EFI_SUCCESS);
  host::FrameView F = host::CurrentFrame();
  auto Pixel = [&](UINTN X, UINTN Y) { return F.Pixels[Y * F.PixelsPerScanLine + X] & 0xFFFFFF; };
  EXPECT_EQ(Pixel(110, 205), 0xC0C0C0u);  // filled: one step of 20
  EXPECT_EQ(Pixel(130, 205), 0u);         // still empty
  EXPECT_EQ(Pixel(130, 200), 0xC0C0C0u);  // the frame
}

TEST_F(PostServicesTest, SwitchingToTheTextScreenHappensOnceWhileTheLogoIsShown) {
  WithConsole();
  EXPECT_EQ(PostSwitchToTextScreen(), EFI_UNSUPPORTED);  // no logo shown
  gTextScreen.QuietBoot = 1;
  EXPECT_EQ(PostSwitchToTextScreen(), EFI_UNSUPPORTED);  // no Graphics Output
  ASSERT_NE(host::InstallDisplay(), nullptr);
  gPostServices.PostOutputEnabled = 0;
  EXPECT_EQ(PostSwitchToTextScreen(), EFI_UNSUPPORTED);
  gPostServices.PostOutputEnabled = 1;
  EXPECT_EQ(PostSwitchToTextScreen(), EFI_SUCCESS);
  EXPECT_EQ(gTextScreen.QuietBoot, 0);
  EXPECT_EQ(PostSwitchToTextScreen(), EFI_UNSUPPORTED);
}

TEST_F(PostServicesTest, BoxesNeedAConsoleAndTheMenuTheHandshake) {
  CHAR16 Title[] = u"T", Message[] = u"M";
  UINT8 Choice = 9;
  EFI_EVENT Event = (EFI_EVENT)1;
  UINT16 Selected = 2;
  POST_MENU_ITEM Items[1] = {};
  POST_TEXT_FIELD Fields[1] = {};
  VOID *Box = nullptr;
  struct Call {
    const char *What;
    std::function<EFI_STATUS()> Run;
  };
  const std::vector<Call> Calls = {
      {"message box", [&] { return PostShowMessageBox(Title, Message, 2, &Choice); }},
      {"information box", [&] { return PostShowTimedInfoBox(Title, Message, 5, &Event); }},
      {"menu", [&] { return PostShowMenu(nullptr, 56, 57, Items, 1, &Selected); }},
      {"option box",
       [&] { return PostShowOptionBox(Title, Message, nullptr, 0, 1, nullptr, 0, nullptr, 0, &Choice, nullptr); }},
      {"progress box",
       [&] { return PostShowProgressBox(POST_PROGRESS_OPEN, Title, Message, nullptr, 0, &Box, nullptr); }},
      {"text fields box", [&] { return PostShowTextFieldsBox(nullptr, 56, Fields, 1, nullptr); }},
  };
  for (const Call &C : Calls) EXPECT_EQ(C.Run(), EFI_NOT_READY) << C.What;
  EXPECT_EQ(Choice, 9);
  EXPECT_EQ(Event, (EFI_EVENT)1);
  EXPECT_EQ(Box, nullptr);
  // With a console, the menu still waits for the handshake.
  WithConsole();
  gPostServices.PostState = POST_STATE_BOOT_LOGO;
  EXPECT_EQ(PostShowMenu(nullptr, 56, 57, Items, 1, &Selected), EFI_NOT_READY);
  EXPECT_EQ(Selected, 2);
}

TEST_F(PostServicesTest, StateAttributeHandshakeAndScreenRefresh) {
  gPostServices.PostState = POST_STATE_BOOT_MENU_HOT_KEY;
  EXPECT_EQ(PostGetState(), (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  EXPECT_EQ(*gTextUiExternals.PostState, (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  EXPECT_EQ(gStoreExternals.PostState(), (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  EXPECT_EQ((VOID *)gStoreExternals.ShowConfirmBox, (VOID *)ShowConfirmationBox);
  UINT8 Attribute = 0;
  EXPECT_EQ(PostSetTextAttribute(0x1F), EFI_SUCCESS);
  EXPECT_EQ(PostGetTextAttribute(&Attribute), EFI_SUCCESS);
  EXPECT_EQ(Attribute, 0x1F);
  EXPECT_EQ(PostGetTextAttribute(nullptr), EFI_SUCCESS);
  // Slot 0 runs the handshake: no boot option and no setup to enter here.
  EXPECT_EQ(PostHandshake(), EFI_NOT_FOUND);
  EXPECT_EQ(InvalidateBootLogo(), EFI_SUCCESS);
}

TEST_F(PostServicesTest, TheTextImageIsRenderedOnlyOverTheBootLogo) {
  CHAR16 Text[] = u"Please press DEL or F2 to enter UEFI BIOS setting";
  CHAR16 Empty[] = u"";
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0x98, 0x98, 0x98, 0}, Black = {0, 0, 0, 0};
  EXPECT_EQ(PostDrawTextImage(Text, 0, 60, 5, Grey, Black), EFI_NOT_READY);
  WithConsole();
  EXPECT_EQ(PostDrawTextImage(Text, 0, 60, 5, Grey, Black), EFI_UNSUPPORTED);  // no HII protocols
  ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(PostDrawTextImage(Text, 0, 60, 5, Grey, Black), EFI_UNSUPPORTED);  // no logo shown
  gTextScreen.QuietBoot = 1;
  EXPECT_EQ(PostDrawTextImage(Empty, 0, 60, 5, Grey, Black), EFI_SUCCESS);
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  EXPECT_EQ(PostDrawTextImage(Text, 0, 60, 5, Grey, Black), EFI_SUCCESS);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before);  // the image is freed
}

// With the override installed, each box and the progress bar go to its
// member with exactly the caller's arguments, its status comes back unchanged,
// and the link hands over the shared items before each call.
class PostOverrideTest : public PostServicesTest {
 protected:
  ~PostOverrideTest() override { host::UninstallPostOverride(); }
  static uint64_t A(const void *P) { return (uint64_t)(uintptr_t)P; }
};

TEST_F(PostOverrideTest, BoxesAndTheProgressBarAreForwardedWithTheirArguments) {
  WithConsole();
  WithProgressBar();
  host::PostOverrideConfig Config;
  Config.BoxStatus = EFI_ABORTED;  // a status of its own, to see it passed back
  Config.Choice = 3;
  Config.Selected = 4;
  ASSERT_NE(host::InstallPostOverride(Config), nullptr);
  gPostServices.PostState = POST_STATE_HANDSHAKE;
  CHAR16 Title[] = u"T", Message[] = u"M", Legend[] = u"L";
  UINT8 Choice = 0;
  UINT16 Selected = 0, Buttons[2] = {56, 57};
  EFI_EVENT Event = nullptr;
  POST_MENU_ITEM Items[2] = {};
  POST_TEXT_FIELD Fields[1] = {};
  POST_HOT_KEY Keys[1] = {}, Key = {};
  VOID *Box = nullptr;
  EFI_HII_HANDLE Hii = (EFI_HII_HANDLE)0x1234;
  struct Case {
    const char *Member;
    std::function<EFI_STATUS()> Run;
    std::vector<uint64_t> Args;
  };
  const std::vector<Case> Cases = {
      {"MessageBox", [&] { return PostShowMessageBox(Title, Message, 2, &Choice); },
       {A(Title), A(Message), 2, A(&Choice)}},
      {"InitProgressBar", [&] { return PostInitProgressBar(1, 2, 300, 4, 5); }, {1, 2, 300, 4, 5}},
      {"AdvanceProgressBar", [&] { return PostAdvanceProgressBar(); }, {}},
      {"TimedInfoBox", [&] { return PostShowTimedInfoBox(Title, Message, 7, &Event); },
       {A(Title), A(Message), 7, A(&Event)}},
      {"Menu", [&] { return PostShowMenu(Hii, 10, 11, Items, 2, &Selected); },
       {A(Hii), 10, 11, A(Items), 2, A(&Selected)}},
      {"OptionBox",
       [&] { return PostShowOptionBox(Title, Message, Legend, 6, 4, Buttons, 2, Keys, 1, &Choice, &Key); },
       {A(Title), A(Message), A(Legend), 6, 4, A(Buttons), 2, A(Keys), 1, A(&Choice), A(&Key)}},
      {"ProgressBox", [&] { return PostShowProgressBox(POST_PROGRESS_UPDATE, Title, Message, Legend, 40, &Box, &Key); },
       {POST_PROGRESS_UPDATE, A(Title), A(Message), A(Legend), 40, A(&Box), A(&Key)}},
      {"TextFieldsBox", [&] { return PostShowTextFieldsBox(Hii, 12, Fields, 1, nullptr); },
       {A(Hii), 12, A(Fields), 1, 0}},
  };
  for (const Case &C : Cases) {
    host::ClearPostOverrideCalls();
    EXPECT_EQ(C.Run(), EFI_ABORTED) << C.Member;
    const auto &Calls = host::PostOverrideCalls();
    // Ten shared items, the initialisation, then the member itself.
    ASSERT_EQ(Calls.size(), 12u) << C.Member;
    EXPECT_EQ(Calls[10].Member, "Initialise");
    EXPECT_EQ(Calls[10].Args, (std::vector<uint64_t>{A(host::FirmwareImageHandle()), A(M.SystemTable())}));
    EXPECT_EQ(Calls[11].Member, C.Member);
    EXPECT_EQ(Calls[11].Args, C.Args) << C.Member;
  }
  EXPECT_EQ(Choice, 3);
  EXPECT_EQ(Selected, 4);
  // The local progress bar was left alone.
  EXPECT_EQ(Bar_->SetUp, 0);
  // Without a console the boxes still refuse before asking the override.
  host::ClearPostOverrideCalls();
  host::UninstallTextConsole();
  EXPECT_EQ(PostShowMessageBox(Title, Message, 2, &Choice), EFI_NOT_READY);
  EXPECT_TRUE(host::PostOverrideCalls().empty());
  // The menu waits for the handshake even with the override.
  WithConsole();
  gPostServices.PostState = POST_STATE_BOOT_LOGO;
  EXPECT_EQ(PostShowMenu(Hii, 10, 11, Items, 2, &Selected), EFI_NOT_READY);
  EXPECT_TRUE(host::PostOverrideCallsOf("Menu").empty());
}

TEST_F(PostOverrideTest, TheSharedItemsNameThisDriversStateInOrder) {
  ASSERT_NE(host::InstallPostOverride(), nullptr);
  ASSERT_EQ(RegisterWithPostOverride(), EFI_SUCCESS);
  auto Shared = host::PostOverrideCallsOf("ShareData");
  ASSERT_EQ(Shared.size(), 10u);
  const std::vector<uint64_t> Items = {0, 3, 4, 5, 6, 7, 8, 9, 12, 13};
  for (size_t I = 0; I < Shared.size(); I++) {
    EXPECT_EQ(Shared[I].Args[0], Items[I]) << I;
    EXPECT_EQ(Shared[I].Args[1], 1u) << "the flag is always 1";
  }
  EXPECT_EQ(Shared[0].Args[2], A(&gHiiStrings.SystemHiiHandle));
  EXPECT_EQ(Shared[0].Args[3], 0u);
  EXPECT_EQ(Shared[2].Args[2], A(&gTextScreen.GraphicsOutput));
  EXPECT_NE(Shared[1].Args[2], 0u);  // language table and its count
  EXPECT_NE(Shared[1].Args[3], 0u);
  EXPECT_EQ(Shared[3].Args[2], 0u);  // from item 5 on the address is in the second slot
  EXPECT_EQ(Shared[3].Args[3], A(&gPostServices.PostState));
  EXPECT_EQ(Shared[4].Args[3], A(&gTextScreen.QuietBoot));
  EXPECT_EQ(Shared[5].Args[3], A(gPostServices.ConsoleFlags));
  for (size_t I = 3; I < Shared.size(); I++) EXPECT_NE(Shared[I].Args[3], 0u) << I;
}

TEST_F(PostOverrideTest, TheLinkReportsItsHandOverButTheOverrideStillTakesTheBox) {
  WithConsole();
  host::PostOverrideConfig Config;
  Config.FailShareItem = 13;
  ASSERT_NE(host::InstallPostOverride(Config), nullptr);
  EXPECT_EQ(RegisterWithPostOverride(), EFI_DEVICE_ERROR);
  CHAR16 Title[] = u"T", Message[] = u"M";
  EXPECT_EQ(PostShowMessageBox(Title, Message, 1, nullptr), EFI_SUCCESS);
  EXPECT_EQ(host::PostOverrideCallsOf("MessageBox").size(), 1u);
  // A failure of another item does not decide the link's status.
  Config.FailShareItem = 5;
  ASSERT_NE(host::InstallPostOverride(Config), nullptr);
  gPostServices.Override = nullptr;
  EXPECT_EQ(RegisterWithPostOverride(), EFI_SUCCESS);
}

TEST_F(PostOverrideTest, WithoutTheOverrideTheLinkFailsAndTheBoxWorksLocally) {
  WithConsole();
  WithProgressBar();
  EXPECT_EQ(RegisterWithPostOverride(), EFI_NOT_FOUND);
  EXPECT_EQ(ReachPostOverride(), nullptr);
  ASSERT_EQ(PostInitProgressBar(0, 0, 100, 8, 3), EFI_SUCCESS);
  EXPECT_EQ(Bar_->SetUp, 1);
  // Once found the override is held: an override that arrives later is
  // used from then on.
  ASSERT_NE(host::InstallPostOverride(), nullptr);
  EXPECT_EQ(PostAdvanceProgressBar(), EFI_SUCCESS);
  EXPECT_EQ(host::PostOverrideCallsOf("AdvanceProgressBar").size(), 1u);
  EXPECT_EQ(Bar_->Current, 0u);
}

TEST_F(PostServicesTest, AMessageBoxOverTheTextScreenPutsTheScreenBack) {
  WithConsole();
  WithBoxes();
  ASSERT_NE(host::InstallDisplay(), nullptr);
  LocateGraphicsOutput();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  ASSERT_NE(Gop, nullptr);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Red = {0, 0, 0xFF, 0};
  ASSERT_EQ(Gop->Blt(Gop, &Red, EfiBltVideoFill, 0, 0, 0, 0, 4, 4, 0), EFI_SUCCESS);
  gPostServices.PostState = POST_STATE_TEXT_SCREEN;
  CHAR16 Title[] = u"T", Message[] = u"M";
  // The box's strings are made the first time; the second box uses them again.
  host::PushKey(0, u'\r', 0, 0, host::Now100ns() + 1000000);
  EXPECT_EQ(PostShowMessageBox(Title, Message, 1, nullptr), EFI_SUCCESS);
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  host::PushKey(0, u'\r', 0, 0, host::Now100ns() + 1000000);
  EXPECT_EQ(PostShowMessageBox(Title, Message, 1, nullptr), EFI_SUCCESS);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before);  // the copy is freed
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel = {};
  ASSERT_EQ(Gop->Blt(Gop, &Pixel, EfiBltVideoToBltBuffer, 3, 3, 0, 0, 1, 1, 0), EFI_SUCCESS);
  EXPECT_EQ(Pixel.Red, 0xFF);
  // No pool for the copy: the box still runs.
  host::PoolFailAllocationsAbove(1024 * 1024);
  host::PushKey(0, u'\r', 0, 0, host::Now100ns() + 1000000);
  EXPECT_EQ(PostShowMessageBox(Title, Message, 1, nullptr), EFI_SUCCESS);
  host::PoolClearFailures();
}

}  // namespace
