/*
 * Starts a host machine with a display, keyboard and pointer, runs the toolkit on it and takes
 * both down again. A wrapper around the display's Blt notes each call in a shared list and passes
 * it on to the real function. StartMachine has to come before BuildScreen, which hands the
 * Graphics Output found there to the frame buffer; after RenderAndCompose the pixel readers show
 * the result. The list and the saved Blt are globals of this file, so only one machine can be
 * wrapped at a time.
 */
#include "ToolkitFixture.h"

#include <cstdlib>

namespace {
std::vector<BltCall> gBlts;
EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT gRealBlt = nullptr;

EFI_STATUS EFIAPI CountingBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                              EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                              UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  // The call is noted before it is passed on, so one that fails is in the list too.
  gBlts.push_back({Operation, DestinationX, DestinationY, Width, Height, Delta});
  return gRealBlt(This, Buffer, Operation, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta);
}
}  // namespace

std::vector<BltCall> &BltCalls() { return gBlts; }
void ClearBlts() { gBlts.clear(); }

UINT32 CColourView::Destroyed = 0;

CColourView *CColourView::Create(CElement *Parent, UINT32 Colour, INT32 X, INT32 Y, INT32 W, INT32 H) {
  CColourView *View = new CColourView();
  if (View == nullptr) return nullptr;
  EFI_STATUS Status = View->Construct(Parent);
  if (!EFI_ERROR(Status)) {
    View->Colour = Colour;
    CElement *E = View->GetElement();
    E->SetX(X);
    E->SetY(Y);
    E->SetWidth(W);
    E->SetHeight(H);
    E->SetHasContent(TRUE);
    E->Invalidate();
  }
  return Finish(View, Status);
}

VOID CColourView::Paint(CGfxCanvas *Canvas) {
  Paints++;
  CGfxPaint P;
  P.SetColor(Colour);
  Canvas->DrawPaint(P);
}

VOID CColourView::OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (!TakesPointer) return CView::OnPointerDown(X, Y, Buttons, Hit);
  if (Log) Log->push_back("down " + std::to_string(Colour));
}

BOOLEAN CColourView::HandleAction(UINT32 Action) {
  // The action is logged even when it is not taken. TakesPointer decides the result, so it governs
  // keys as well as the pointer.
  if (Log) Log->push_back("action " + std::to_string(Action));
  return TakesPointer;
}

void ToolkitFixture::StartMachine(const host::KeyboardConfig &Keys) {
  Machine = std::make_unique<host::Machine>(host::MachineConfig{});
  host::DisplayConfig Display;
  Display.InitialMode = 2;  // 1024 x 768
  ASSERT_NE(host::InstallDisplay(Display), nullptr);
  ASSERT_NE(host::InstallKeyboard(Keys), nullptr);
  ASSERT_NE(host::InstallPointer(), nullptr);
  Gop = host::DisplayGop();
  // The real function is saved before it is replaced, or CountingBlt would call itself without
  // end. Wrapping before ToolkitInitialize also catches copies made while the toolkit starts.
  gRealBlt = Gop->Blt;
  Gop->Blt = CountingBlt;
  ClearBlts();
  ASSERT_EQ(ToolkitInitialize(nullptr, Machine->SystemTable()), EFI_SUCCESS);
  CColourView::Destroyed = 0;
}

void ToolkitFixture::StopMachine() {
  ToolkitShutdown();
  EXPECT_EQ(gElements.Live, 0u) << "elements outlived the toolkit";
  // The counters are reset after the check, so elements leaked by one test do not fail the next.
  gElements = {};
  // Gop is still null when an ASSERT ended StartMachine early.
  if (Gop != nullptr) Gop->Blt = gRealBlt;
  host::UninstallDisplay();
  Machine.reset();
}

CApplicationView *ToolkitFixture::BuildScreen() {
  CFrameBuffer *Fb = GetFrameBuffer();
  EXPECT_NE(Fb, nullptr);
  EXPECT_EQ(Fb->SetGraphicsOutput(Gop), EFI_SUCCESS);
  CApplicationView *App = GetApplicationView();
  EXPECT_NE(App, nullptr);
  EXPECT_EQ(App->BuildScreen((INT32)Fb->Width, (INT32)Fb->Height), EFI_SUCCESS);
  return App;
}

void ToolkitFixture::RenderAndCompose() {
  CRenderManager *Render = GetRenderManager();
  Render->RenderPass();
  Render->ComposePass();
}

uint32_t ToolkitFixture::Screen(uint32_t X, uint32_t Y) {
  host::FrameView F = host::CurrentFrame();
  // Rows are PixelsPerScanLine apart, which may be more than the visible width.
  return F.Pixels[size_t(Y) * F.PixelsPerScanLine + X] & 0x00FFFFFFu;
}

uint32_t ToolkitFixture::Back(int32_t X, int32_t Y) {
  CRenderManager *Render = GetRenderManager();
  return Render->ScreenBitmap->GetPixel(X, Y);
}

::testing::AssertionResult NearColour(uint32_t Actual, uint32_t Expected, int Tolerance) {
  // Each byte is compared by itself, alpha included. 0x100 and 0x0FF are one apart as numbers but
  // fail, as their low bytes differ by 255.
  for (int Shift = 0; Shift < 32; Shift += 8) {
    int A = int((Actual >> Shift) & 0xFF), E = int((Expected >> Shift) & 0xFF);
    if (std::abs(A - E) > Tolerance) {
      char Text[96];
      snprintf(Text, sizeof Text, "0x%08X is not within %d of 0x%08X", Actual, Tolerance, Expected);
      return ::testing::AssertionFailure() << Text;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> SolidBmp(int32_t Width, int32_t Height, uint32_t Argb) {
  // The headers take 14 + 40 = 54 bytes, and rows of 32-bit pixels need no padding, so a 1 x 1
  // image is 58 bytes long.
  uint32_t PixelBytes = uint32_t(Width * Height * 4), Size = 54 + PixelBytes;
  std::vector<uint8_t> B(Size, 0);
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; I++) B[At + I] = uint8_t(V >> (8 * I));
  };
  B[0] = 'B';
  B[1] = 'M';
  Put32(2, Size);
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, uint32_t(Width));
  Put32(22, uint32_t(Height));
  B[26] = 1;
  B[28] = 32;
  Put32(34, PixelBytes);
  for (uint32_t I = 0; I < uint32_t(Width * Height); I++) Put32(54 + 4 * I, Argb);
  return B;
}
