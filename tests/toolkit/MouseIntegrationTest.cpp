// The mouse pointer integration: the cursor protocol draws its window
// through the toolkit's own Graphics Output into the cursor widget, reads a
// filtered pointer that reports positions only over its window, and is let
// go when the toolkit shuts down.
#include <algorithm>

#include "ToolkitFixture.h"
#include "console/Cursor.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/PointerObject.h"
#include "toolkit/widgets/MouseCursor.h"

namespace {

constexpr UINT32 kTop = 150, kLeft = 200, kW = 30, kH = 20;

class MouseIntegrationTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    host::CursorDrawConfig C;
    C.Top = kTop;
    C.Left = kLeft;
    C.Width = kW;
    C.Height = kH;
    C.Pixels.assign(kW * kH, 0xFF102030);
    ASSERT_NE(host::InstallCursorDraw(C), nullptr);
    App = BuildScreen();
    ASSERT_EQ(SetUpCursorIntegration(), EFI_SUCCESS);
    Out = &gMouseIntegration.VirtualOutput;
  }
  const CGfxBitmap *Image() { return gMouseIntegration.CursorWidget->GetChildHost()->GetImage(); }
  EFI_STATUS Blt(std::vector<UINT32> &Pixels, EFI_GRAPHICS_OUTPUT_BLT_OPERATION Op, UINTN X, UINTN Y, UINTN W,
                 UINTN H) {
    return Out->Blt(Out, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Pixels.data(), Op, 0, 0, X, Y, W, H, 0);
  }
  CApplicationView *App = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Out = nullptr;
};

TEST_F(MouseIntegrationTest, TheProtocolIsHandedTheToolkitsOutputAndAFilteredPointer) {
  host::CursorDrawInfo I = host::CursorDrawState();
  EXPECT_EQ(I.Output, Out);
  EXPECT_EQ(I.Pointer, &gMouseIntegration.FilteredPointer);
  EXPECT_TRUE(I.Started);
  EXPECT_EQ(Out->Mode, Gop->Mode);
  CElement *Cursor = gMouseIntegration.CursorElement;
  ASSERT_NE(Cursor, nullptr);
  EXPECT_EQ(Cursor->GetParent(), App->GetElement());
  EXPECT_EQ(App->RootElement->GetLastChild(), App->CursorView->GetElement()) << "the pointer view in front";
  // A second set-up changes nothing.
  EXPECT_EQ(SetUpCursorIntegration(), EFI_SUCCESS);
  EXPECT_EQ(gMouseIntegration.CursorElement, Cursor);
}

TEST_F(MouseIntegrationTest, TheWindowsDrawsBecomeTheCursorImage) {
  // Switching the window on makes the protocol draw it whole.
  ASSERT_EQ(ToggleMousePointer(), EFI_SUCCESS);
  EXPECT_TRUE(gMouseIntegration.CursorShown);
  CElement *Cursor = gMouseIntegration.CursorElement;
  EXPECT_TRUE(Cursor->GetVisible());
  // The window's pixels sit where the firmware draws them, inside the panel's frame.
  CElement *Pixels = gMouseIntegration.CursorWidget->GetChildHost();
  EXPECT_EQ(Pixels->GetAbsoluteX(), INT32(kLeft));
  EXPECT_EQ(Pixels->GetAbsoluteY(), INT32(kTop));
  EXPECT_EQ(Cursor->GetX(), INT32(kLeft) - 2);
  EXPECT_EQ(Cursor->GetY(), INT32(kTop - kH / 5));
  ASSERT_NE(Image(), nullptr);
  EXPECT_EQ(Image()->Width(), INT32(kW));
  EXPECT_EQ(Image()->GetPixel(5, 5), 0xFF102030u);
  // A part of the window merges into the image; what lies outside it is cut off.
  std::vector<UINT32> Patch(10 * 10, 0xFFABCDEF);
  EXPECT_EQ(Blt(Patch, EfiBltBufferToVideo, kLeft + kW - 5, kTop + kH - 5, 10, 10), EFI_SUCCESS);
  EXPECT_EQ(Image()->GetPixel(kW - 1, kH - 1), 0xFFABCDEFu);
  EXPECT_EQ(Image()->GetPixel(kW - 6, kH - 6), 0xFF102030u);
  EXPECT_EQ(Image()->GetPixel(0, kH - 4), 0xFF102030u) << "the part past the right edge went nowhere";
  std::vector<UINT32> Far(4, 0xFF00FF00);
  EXPECT_EQ(Blt(Far, EfiBltBufferToVideo, 900, 700, 2, 2), EFI_SUCCESS);
  EXPECT_EQ(Blt(Far, EfiBltBufferToVideo, 0, 0, 2, 2), EFI_SUCCESS);
  EXPECT_EQ(Image()->GetPixel(0, 0), 0xFF102030u);
  // Reading back gives the image, clipped the same way.
  std::vector<UINT32> Back(10 * 10, 0);
  EXPECT_EQ(Out->Blt(Out, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Back.data(), EfiBltVideoToBltBuffer, kLeft + kW - 5,
                     kTop + kH - 5, 0, 0, 10, 10, 0),
            EFI_SUCCESS);
  EXPECT_EQ(Back[0], 0xFFABCDEFu);
  EXPECT_EQ(Back[9], 0u) << "outside the window nothing is read";
  // A whole window replaces the image at once; fills and screen copies do nothing.
  std::vector<UINT32> Whole(kW * kH, 0xFF445566);
  EXPECT_EQ(Blt(Whole, EfiBltBufferToVideo, kLeft, kTop, kW, kH), EFI_SUCCESS);
  EXPECT_EQ(Image()->GetPixel(0, 0), 0xFF445566u);
  std::vector<UINT32> Fill(1, 0xFFFFFFFF);
  EXPECT_EQ(Blt(Fill, EfiBltVideoFill, kLeft, kTop, kW, kH), EFI_SUCCESS);
  EXPECT_EQ(Blt(Fill, EfiBltVideoToVideo, kLeft, kTop, kW, kH), EFI_SUCCESS);
  EXPECT_EQ(Image()->GetPixel(0, 0), 0xFF445566u);
  // A draw without a buffer hides the cursor.
  EXPECT_EQ(Out->Blt(Out, nullptr, EfiBltBufferToVideo, 0, 0, kLeft, kTop, kW, kH, 0), EFI_SUCCESS);
  EXPECT_FALSE(Cursor->GetVisible());
  // Toggling again switches the window off and sends the cursor behind.
  ASSERT_EQ(ToggleMousePointer(), EFI_SUCCESS);
  EXPECT_FALSE(gMouseIntegration.CursorShown);
  EXPECT_EQ(App->GetElement()->GetFirstChild(), Cursor);
}

TEST_F(MouseIntegrationTest, TheFilteredPointerReportsOnlyStrictlyInsideTheWindow) {
  POINTER_DEVICE_PROTOCOL *Filtered = &gMouseIntegration.FilteredPointer;
  INT32 X = -1, Y = -1, Z = -1;
  EXPECT_EQ(Filtered->GetPosition(Filtered, &X, &Y, &Z), EFI_UNSUPPORTED) << "window off";
  ASSERT_EQ(ToggleMousePointer(), EFI_SUCCESS);
  struct {
    INT32 X, Y;
    BOOLEAN Inside;
  } Cases[] = {{kLeft + 1, kTop + 1, TRUE},  {kLeft, kTop + 5, FALSE},       {kLeft + 5, kTop, FALSE},
               {kLeft + kW - 1, kTop + 5, TRUE}, {kLeft + kW, kTop + 5, FALSE}, {10, 10, FALSE}};
  for (auto &C : Cases) {
    host::PushMouseMove(C.X, C.Y);
    host::PointerDevice()->Refresh(host::PointerDevice());
    EXPECT_EQ(Filtered->GetPosition(Filtered, &X, &Y, &Z), C.Inside ? EFI_SUCCESS : EFI_NOT_READY) << C.X << "," << C.Y;
    EXPECT_EQ(X, C.Inside ? C.X : 0);
    UINT32 State = 99;
    EXPECT_EQ(Filtered->GetButtonState(Filtered, &State), C.Inside ? EFI_SUCCESS : EFI_NOT_READY);
    EXPECT_EQ(CheckPointUnderCursor(C.X, C.Y), C.Inside);
    EXPECT_EQ(host::CursorDrawState().Pointer, C.Inside ? Filtered : nullptr);
  }
  // While the widget captures the pointer nothing is reported.
  gMouseIntegration.CursorWidget->Capture = TRUE;
  EXPECT_FALSE(CheckPointUnderCursor(kLeft + 2, kTop + 2));
}

TEST_F(MouseIntegrationTest, OverTheWindowThePointerObjectReportsNoButtons) {
  ASSERT_EQ(ToggleMousePointer(), EFI_SUCCESS);
  CFirmwarePointerObject P;
  P.Device = host::PointerDevice();
  host::PushMouseMove(kLeft + 3, kTop + 3);
  PointerState S = {};
  ASSERT_EQ(P.GetMousePointerState(&S), EFI_SUCCESS);
  host::PushButton(host::PointerButton::Primary, true);
  ASSERT_EQ(P.GetMousePointerState(&S), EFI_SUCCESS);
  EXPECT_EQ(S.X, INT32(kLeft + 3));
  EXPECT_FALSE(S.Primary);
  host::PushButton(host::PointerButton::Primary, false);
  P.GetMousePointerState(&S);
  // Away from the window the press is the page's, and an unchanged reading is none.
  host::PushMouseMove(20, 20);
  P.GetMousePointerState(&S);
  host::PushButton(host::PointerButton::Primary, true);
  ASSERT_EQ(P.GetMousePointerState(&S), EFI_SUCCESS);
  EXPECT_TRUE(S.Primary);
  EXPECT_EQ(P.GetMousePointerState(&S), EFI_NOT_READY);
}

TEST_F(MouseIntegrationTest, TheProtocolIsLetGoWhenTheToolkitShutsDown) {
  HideFirmwareCursor();
  EXPECT_FALSE(host::CursorDrawState().Focus);
  ToolkitShutdown();
  host::CursorDrawInfo I = host::CursorDrawState();
  EXPECT_EQ(I.Output, nullptr);
  EXPECT_EQ(I.Pointer, nullptr);
  EXPECT_FALSE(I.Started);
  EXPECT_EQ(gMouseIntegration.CursorProtocol, nullptr);
  EXPECT_EQ(gMouseIntegration.CursorWidget, nullptr);
  auto Has = [&](const char *Call) { return std::find(I.Calls.begin(), I.Calls.end(), Call) != I.Calls.end(); };
  EXPECT_TRUE(Has("Stop"));
  EXPECT_TRUE(Has("SetOutput none 0"));
}

}  // namespace
