// A machine with a 1024 x 768 display, keyboard and pointer, the toolkit
// started on it, and the display's Blt wrapped so tests see every copy to
// the screen. Each test gets fresh toolkit singletons.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/Display.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "core/Machine.h"
#include "toolkit/Element.h"
#include "toolkit/FrameBuffer.h"
#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/RenderManager.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/View.h"

struct BltCall {
  EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation;
  UINTN X, Y, Width, Height, Delta;
};

// What the wrapped Blt saw since the last ClearBlts.
std::vector<BltCall> &BltCalls();
void ClearBlts();

// A view that fills its element with one colour and records what reached it.
class CColourView : public CView {
 public:
  static CColourView *Create(CElement *Parent, UINT32 Colour, INT32 X, INT32 Y, INT32 W, INT32 H);
  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID SetColour(UINT32 NewColour) {
    Colour = NewColour;
    Element->Invalidate();
  }
  UINT32 Colour = 0;
  BOOLEAN TakesPointer = FALSE;
  std::vector<std::string> *Log = nullptr;
  UINT32 Paints = 0;
  static UINT32 Destroyed;

 protected:
  ~CColourView() override { Destroyed++; }
};

class ToolkitFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartMachine(host::KeyboardConfig()); }
  void TearDown() override { StopMachine(); }

  void StartMachine(const host::KeyboardConfig &Keys);
  void StopMachine();

  // The application view's screen at the display's size, with the frame
  // buffer on the display's Graphics Output.
  CApplicationView *BuildScreen();
  // Runs the render pass and then the compose pass, as a main-loop turn does.
  void RenderAndCompose();
  // The frame buffer pixel (0x00RRGGBB; the reserved byte is masked off).
  static uint32_t Screen(uint32_t X, uint32_t Y);
  // The back buffer pixel (premultiplied 0xAARRGGBB).
  static uint32_t Back(int32_t X, int32_t Y);

  std::unique_ptr<host::Machine> Machine;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
};

// A BMP file of Width x Height 32-bit pixels, all of one colour (0xAARRGGBB).
std::vector<uint8_t> SolidBmp(int32_t Width, int32_t Height, uint32_t Argb);

// Colour components within Tolerance of each other.
::testing::AssertionResult NearColour(uint32_t Actual, uint32_t Expected, int Tolerance);
