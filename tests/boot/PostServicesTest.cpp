#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "boot/PostServices.h"
#include "core/Trace.h"
#include "engine/HiiStrings.h"
#include "hii/HiiServices.h"

namespace {

class PostServicesTest : public BootTest {
 protected:
  // A console output, the text screen and a progress-bar record, as start-up leaves them.
  void WithConsole() {
    ASSERT_NE(host::InstallTextConsole(), nullptr);
    ASSERT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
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

TEST_F(PostServicesTest, BoxesNeedAConsoleAndGiveTheFirstChoice) {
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
  WithConsole();
  gPostServices.PostState = POST_STATE_BOOT_LOGO;
  for (const Call &C : Calls) EXPECT_EQ(C.Run(), C.What == std::string("menu") ? EFI_NOT_READY : EFI_SUCCESS) << C.What;
  EXPECT_EQ(Choice, 0);
  EXPECT_EQ(Event, nullptr);
  gPostServices.PostState = POST_STATE_HANDSHAKE;  // the menu waits for the handshake
  EXPECT_EQ(PostShowMenu(nullptr, 56, 57, Items, 1, &Selected), EFI_SUCCESS);
  EXPECT_EQ(Selected, 2);
  // The message box's texts reach the debug log.
  bool Logged = false;
  for (const std::string &L : host::TraceLinesOfKind("status"))
    Logged |= L.find("POST question box: [T] M") != std::string::npos;
  EXPECT_TRUE(Logged);
}

TEST_F(PostServicesTest, StateAttributeHandshakeAndScreenRefresh) {
  gPostServices.PostState = POST_STATE_BOOT_MENU_HOT_KEY;
  EXPECT_EQ(PostGetState(), (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  EXPECT_EQ(*gTextUiExternals.PostState, (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  EXPECT_EQ(gStoreExternals.PostState(), (UINT32)POST_STATE_BOOT_MENU_HOT_KEY);
  UINT8 Attribute = 0;
  EXPECT_EQ(PostSetTextAttribute(0x1F), EFI_SUCCESS);
  EXPECT_EQ(PostGetTextAttribute(&Attribute), EFI_SUCCESS);
  EXPECT_EQ(Attribute, 0x1F);
  EXPECT_EQ(PostGetTextAttribute(nullptr), EFI_SUCCESS);
  EXPECT_EQ(PostHandshake(), EFI_SUCCESS);
  EXPECT_EQ(InvalidateBootLogo(), EFI_SUCCESS);
}

TEST_F(PostServicesTest, TheTextImageIsRenderedOnlyOverTheBootLogo) {
  CHAR16 Text[] = u"Please press DEL or F2 to enter UEFI BIOS setting";
  CHAR16 Empty[] = u"";
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0x98, 0x98, 0x98, 0}, Black = {0, 0, 0, 0};
  gHiiStrings = HiiStringState{};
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
  gHiiStrings = HiiStringState{};
}

}  // namespace
