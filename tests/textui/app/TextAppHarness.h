// The text-mode setup application on the simulated 100 x 31 text screen with
// the sample board's pages: the blob the build generates from the board's
// drivers, their formsets parsed and the variable cache loaded as at setup
// entry. The harness is the application's owner: it reads each action, hands
// it to the application and then to the current page, and draws the current
// page whenever the application asks for a redraw.
#pragma once
#include <string>
#include <vector>

#include "../PopupFixture.h"
#include "BlobBuilder.h"
#include "BlobGenerator.h"
#include "EngineBlob.h"
#include "board/forms/BoardDriver.h"
#include "BoardForms.h"
#include "engine/blob/SetupData.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/store/VariableStore.h"
#include "textui/PageHistory.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiFrame.h"

namespace textapp {

using popuptest::Char;
using popuptest::kEnter;
using popuptest::Key;
using popuptest::kScanDown;
using popuptest::kScanEsc;
using popuptest::kScanLeft;
using popuptest::kScanRight;
using popuptest::kScanUp;
using popuptest::Scan;
constexpr char16_t kTab = u'\t';

// The sample board's pages by index.
enum BoardPage : UINT32 {
  kMain = 1,
  kAdvanced = 2,
  kCpu = 3,
  kChipset = 4,
  kBoot = 7,
  kCsm = 8,
  kDeleteBootOption = 9,
  kDeleteDriverOption = 10,
  kSecurity = 11,
  kSecureBoot = 12,
  kTool = 13
};

class TextAppTest : public popuptest::PopupTest {
 protected:
  static void SetUpTestSuite() {
    Blob() = blobtool::BuildBlob(blobtool::GenerateBlob(
        blobtool::LoadBlobDescription(X900_SOURCE_DIR "/sim/board/board-blob.txt"), boardforms::BuildTimeFormsets()));
  }
  static std::vector<uint8_t> &Blob() {
    static std::vector<uint8_t> Generated;
    return Generated;
  }

  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_EQ(blobtool::InstallEngineBlob(Blob()), EFI_SUCCESS);
    ASSERT_EQ(boardforms::InstallBoardFormDrivers(), EFI_SUCCESS);
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    // The board's setup variable in the cache, as a board that saved setup
    // once holds it.
    std::vector<UINT8> Zeros(456, 0);
    UINT8 Probe = 0;
    if (EFI_ERROR(GetVariableValue(0, 0, 1, &Probe, FALSE)))
      ASSERT_EQ(SetVariableValue(0, 0, Zeros.size(), Zeros.data()), EFI_SUCCESS);
    InitScreenLayout();
    ASSERT_EQ(gTextScreen.ScreenColumns, 100);
  }
  void TearDown() override {
    if (App != nullptr) UiApplicationDestroy(App, 1);
    App = nullptr;
    FreePageHistory();
    ResetFormTables();
    boardforms::ForgetBoardFormDrivers();
    ResetTextLayout();
    PopupTest::TearDown();
  }

  // The application over the page list, showing page Start.
  void StartApp(UINT32 Start = kMain) {
    VOID *Object = nullptr;
    ASSERT_EQ(UiApplicationCreate(&Object), EFI_SUCCESS);
    App = (UI_APPLICATION *)Object;
    ASSERT_EQ(UiApplicationInitialize(App, gSetupData.PageList), EFI_SUCCESS);
    App->CurrentPage = Start;
    SetCurrentTextPage(Start);
    DrawIfAsked();
  }

  // What the owner does with one action: the page first, so that its
  // controls and frames see every key, then the application's function keys
  // and click regions.
  void Dispatch() {
    UI_ACTION_READER *R = App->Reader;
    UI_PAGE *Page = CurrentUiPage();
    EFI_STATUS Status = Page != nullptr ? UiPageHandleAction(Page, &R->Action) : EFI_UNSUPPORTED;
    if (EFI_ERROR(Status) && R->Action.Type != UI_ACTION_NONE) UiApplicationHandleAction(App, &R->Action);
    R->Methods->ClearAction(R);
    SetCurrentTextPage(App->CurrentPage);
    App->Redraw = 1;  // the owner redraws after every action, as a text loop does
    DrawIfAsked();
  }
  void DrawIfAsked() {
    if (App->Redraw == 0) return;
    UI_PAGE *Page = CurrentUiPage();
    if (Page != nullptr) UiPageDraw(Page);
    App->Redraw = 0;
    FlushScreenBuffer();
  }

  // The keys, 100 ms apart, each handled as it comes; the run ends 300 ms
  // after the last.
  void Keys(const std::vector<Key> &Sequence) {
    Press(Sequence);
    uint64_t End = host::Now100ns() + (Sequence.size() + 3) * 1000000;
    while (host::Now100ns() < End)
      if (!EFI_ERROR(App->Reader->Methods->GetAction(App->Reader))) Dispatch();
  }
  void TypeKeys(const std::u16string &Text) {
    std::vector<Key> K;
    for (char16_t C : Text) K.push_back(Char(C));
    Keys(K);
  }

  // Keys of a text: each character a key, as typed into a dialogue that the
  // keys run (modal popups read the keys themselves while the first waits).
  void Dialogue(const std::u16string &Text) {
    host::ClearTextCallLog();
    std::vector<Key> K;
    for (char16_t C : Text) K.push_back(C == u'\x1b' ? Scan(kScanEsc) : Char(C));
    Keys(K);
  }
  // Whether the console was sent Text since the last dialogue began.
  static bool Shown(const std::string &Text) {
    for (const host::TextCall &C : host::TextCallLog())
      if (C.Kind == host::TextCallKind::OutputString && host::Utf16ToUtf8(C.Text).find(Text) != std::string::npos)
        return true;
    return false;
  }

  UI_FRAME *Main() { return FindPageFrame(CurrentUiPage(), UI_FRAME_MAIN); }
  UI_CONTROL *Selected() {
    UI_FRAME *F = Main();
    return F != nullptr && F->Selected < F->Controls.Count() ? UiControlOf(F->Controls[F->Selected]) : nullptr;
  }
  // Down until the control whose prompt row shows Prompt is selected.
  void SelectPrompt(const std::string &Prompt) {
    for (int I = 0; I < 20; I++) {
      UI_CONTROL *C = Selected();
      if (C != nullptr && Cells(C->Top, C->Left, 40).find(Prompt) != std::string::npos) return;
      Keys({Scan(kScanDown)});
    }
    FAIL() << "no control " << Prompt << "\n" << Screen();
  }
  static std::vector<UINT8> Cached(UINT32 Variable, UINT64 Offset, UINT64 Width) {
    std::vector<UINT8> V(Width);
    EXPECT_EQ(GetVariableValue(Variable, Offset, Width, V.data(), FALSE), EFI_SUCCESS)
        << "variable " << Variable << " offset " << Offset << " width " << Width;
    return V;
  }

  UI_APPLICATION *App = nullptr;
};

}  // namespace textapp
