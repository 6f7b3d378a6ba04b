// The pointer panel: its frame around the firmware's window, the drag that
// only the frame starts, and the drop kept on the screen and told to the
// firmware.
#include "ToolkitFixture.h"
#include "console/Cursor.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/widgets/MouseCursor.h"

namespace {

// Installs a firmware cursor window of 300 x 100 at (200, 150) and lets the cursor integration
// build the panel around it.
class MouseCursorTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    host::CursorDrawConfig C;
    C.Top = 150;
    C.Left = 200;
    C.Width = 300;
    C.Height = 100;
    C.Pixels.assign(300 * 100, 0xFF336699);
    ASSERT_NE(host::InstallCursorDraw(C), nullptr);
    BuildScreen();
    // Comes after the protocol is installed and the screen is built, as it ties the two together.
    ASSERT_EQ(SetUpCursorIntegration(), EFI_SUCCESS);
    Panel = gMouseIntegration.CursorWidget;
    Panel->Update(TRUE, nullptr, 0);
  }
  CMouseCursor *Panel = nullptr;
};

TEST_F(MouseCursorTest, TheFrameSitsAroundTheWindowUnderItsTitleStrip) {
  CElement *E = Panel->GetElement();
  // The strip is a fifth of the window's height, 100 / 5. With a border of 2 the frame starts at
  // 200 - 2 and 150 - 20, and measures 300 + 4 by 20 + 100 + 2.
  EXPECT_EQ(Panel->TitleHeight, 20);
  EXPECT_EQ(E->GetX(), 198);
  EXPECT_EQ(E->GetY(), 130);
  EXPECT_EQ(E->GetWidth(), 304);
  EXPECT_EQ(E->GetHeight(), 122);
  CElement *C = Panel->GetChildHost();
  EXPECT_EQ(C->GetAbsoluteX(), 200);
  EXPECT_EQ(C->GetAbsoluteY(), 150);
  EXPECT_EQ(C->GetWidth(), 300);
  EXPECT_EQ(C->GetHeight(), 100);
  ASSERT_NE(C->GetImage(), nullptr);
  EXPECT_EQ(C->GetImage()->GetPixel(10, 10), 0xFF336699u);
  EXPECT_EQ(E->GetBackgroundColor(), (UINT32)MOUSE_CURSOR_FRAME_COLOUR);
}

TEST_F(MouseCursorTest, OnlyAPressOnTheFrameDrags) {
  CElement *E = Panel->GetElement(), *C = Panel->GetChildHost();
  // A press on the window's pixels counts as dragging but does not enable moving the panel.
  Panel->OnPointerHover(0, 0, 0, C);
  Panel->OnPointerDown(0, 0, 0, C);
  EXPECT_FALSE(Panel->MoveEnabled);
  EXPECT_TRUE(Panel->Dragging);
  Panel->OnPointerUp(0, 0, 0, C);
  EXPECT_FALSE(Panel->Dragging);
  // Hovering over the frame is what allows the grab, so it has to come before the press.
  Panel->OnPointerHover(0, 0, 0, E);
  EXPECT_TRUE(Panel->GrabAllowed);
  Panel->OnPointerDown(0, 0, 0, E);
  EXPECT_TRUE(Panel->MoveEnabled);
  EXPECT_TRUE(Panel->MoveTracker.Dragging);
  Panel->OnPointerUp(0, 0, 0, E);
  EXPECT_FALSE(Panel->MoveEnabled);
  EXPECT_FALSE(Panel->GrabAllowed);
}

TEST_F(MouseCursorTest, ADropOffTheScreenComesBackAndTheFirmwareFollows) {
  CElement *E = Panel->GetElement();
  // A frame at 900 would end at 1204, so it returns to 1024 - 304 = 720; negative positions become
  // 0.
  struct {
    INT32 X, Y, WantX, WantY;
  } Cases[] = {{900, 130, 1024 - 304, 130}, {-40, -10, 0, 0}, {100, 700, 100, 768 - 122}};
  for (const auto &C : Cases) {
    // Places the frame directly instead of simulating a drag; the release alone does the clamping.
    E->SetX(C.X);
    E->SetY(C.Y);
    Panel->OnPointerUp(0, 0, 0, E);
    EXPECT_EQ(E->GetX(), C.WantX);
    EXPECT_EQ(E->GetY(), C.WantY);
    host::CursorDrawInfo I = host::CursorDrawState();
    // For the first case the window lands at 722, inside the border of 2, and its top at 130 + 20
    // = 150.
    EXPECT_EQ(I.Left, (UINT32)(C.WantX + 2)) << "the window is where its pixels show";
    EXPECT_EQ(I.Top, (UINT32)(C.WantY + Panel->TitleHeight));
    // The next placement from the firmware's window leaves the frame where it was dropped.
    Panel->Update(FALSE, nullptr, 0);
    EXPECT_EQ(E->GetX(), C.WantX);
    EXPECT_EQ(E->GetY(), C.WantY);
  }
}

}  // namespace
