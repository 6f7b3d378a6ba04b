// The graphical setup's door: the 1024-wide mode and the scale factors of
// the screen, the pointer object the GUI manager polls, and a driver's
// browser action request.
#include <gtest/gtest.h>

#include <vector>

#include "../engine/EngineFixture.h"
#include "StandAlone.h"
#include "boot/ControlActions.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/store/VariableStore.h"
#include "frontend/Bootstrap.h"
#include "frontend/GuiPointer.h"
#include "toolkit/StyleAttributes.h"

namespace {

// A Graphics Output of the given modes; QueryMode hands out pool copies.
struct FakeGop {
  EFI_GRAPHICS_OUTPUT_PROTOCOL Protocol{};
  std::vector<std::pair<UINT32, UINT32>> Modes;
  std::vector<UINT32> Set;
  UINT32 Queried = 0;
  EFI_BOOT_SERVICES *Bs = nullptr;

  static FakeGop *Of(EFI_GRAPHICS_OUTPUT_PROTOCOL *P) { return reinterpret_cast<FakeGop *>(P); }
  static EFI_STATUS EFIAPI Query(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 Mode, UINTN *Size,
                                 EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info) {
    FakeGop *G = Of(This);
    G->Queried++;
    if (Mode >= G->Modes.size()) return EFI_INVALID_PARAMETER;
    *Size = sizeof **Info;
    G->Bs->AllocatePool(EfiBootServicesData, *Size, (VOID **)Info);
    **Info = {};
    (*Info)->HorizontalResolution = G->Modes[Mode].first;
    (*Info)->VerticalResolution = G->Modes[Mode].second;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 Mode) {
    Of(This)->Set.push_back(Mode);
    return EFI_SUCCESS;
  }
  explicit FakeGop(EFI_BOOT_SERVICES *Services, std::vector<std::pair<UINT32, UINT32>> List)
      : Modes(std::move(List)), Bs(Services) {
    Protocol.QueryMode = Query;
    Protocol.SetMode = SetMode;
  }
};
static_assert(offsetof(FakeGop, Protocol) == 0);

class BootstrapTest : public EngineTest {
 protected:
  BootstrapTest() { UseStandAloneSlots(); }
  ~BootstrapTest() override {
    gScreenScale = {1.0f, 1.0f};
    UseStandAloneSlots();
  }
};

TEST_F(BootstrapTest, TheFirstModeExactly1024WideIsSetAndEveryDescriptionFreed) {
  struct Case {
    std::vector<std::pair<UINT32, UINT32>> Modes;
    std::vector<UINT32> Set;
    UINT32 Queried;
  } Cases[] = {
      {{{800, 600}, {1024, 768}, {1024, 600}}, {1}, 2},
      {{{1024, 600}, {1024, 768}}, {0}, 1},
      // No mode 1024 pixels wide: the walk ends at the first failing query.
      {{{800, 600}, {1280, 1024}, {1920, 1080}}, {}, 4},
      {{}, {}, 1},
  };
  for (const Case &C : Cases) {
    FakeGop Gop(Bs, C.Modes);
    uint64_t Before = LiveBlocks();
    SetGopMode1024(&Gop.Protocol);
    EXPECT_EQ(Gop.Set, C.Set) << C.Modes.size();
    EXPECT_EQ(Gop.Queried, C.Queried) << C.Modes.size();
    EXPECT_EQ(LiveBlocks(), Before) << "the mode descriptions are freed";
  }
}

TEST_F(BootstrapTest, TheScaleFactorsComeFromTheScreenAgainstThe1024x768Design) {
  struct Case {
    UINT32 Width, Height;
    float X, Y;
  } Cases[] = {{1024, 768, 1.0f, 1.0f}, {1920, 1080, 1.875f, 1.40625f}, {800, 600, 0.78125f, 0.78125f},
               {1024, 600, 1.0f, 0.78125f}};
  for (const Case &C : Cases) {
    SetScreenGeometry(C.Width, C.Height);
    EXPECT_EQ(gGraphicalSetup.ScreenWidth, C.Width);
    EXPECT_EQ(gGraphicalSetup.ScreenHeight, C.Height);
    EXPECT_FLOAT_EQ(gScreenScale.X, C.X) << C.Width << "x" << C.Height;
    EXPECT_FLOAT_EQ(gScreenScale.Y, C.Y) << C.Width << "x" << C.Height;
  }
}

// A pointer device whose position and button code the test sets.
struct FakePointer {
  POINTER_DEVICE_PROTOCOL Protocol{};
  INT32 X = 0, Y = 0;
  UINT32 Code = POINTER_BUTTON_NONE;
  UINT32 Refreshes = 0;
  static FakePointer *Of(POINTER_DEVICE_PROTOCOL *P) { return reinterpret_cast<FakePointer *>(P); }
  static EFI_STATUS EFIAPI Refresh(POINTER_DEVICE_PROTOCOL *This) {
    Of(This)->Refreshes++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Position(POINTER_DEVICE_PROTOCOL *This, INT32 *X, INT32 *Y, INT32 *Z) {
    *X = Of(This)->X;
    *Y = Of(This)->Y;
    *Z = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Buttons(POINTER_DEVICE_PROTOCOL *This, UINT32 *Code) {
    *Code = Of(This)->Code;
    return EFI_SUCCESS;
  }
  FakePointer() {
    Protocol.Refresh = Refresh;
    Protocol.GetPosition = Position;
    Protocol.GetButtonState = Buttons;
  }
};
static_assert(offsetof(FakePointer, Protocol) == 0);

TEST_F(BootstrapTest, ThePointerReportsChangesOnlyWithOneFlagPerButtonCode) {
  FakePointer Device;
  GuiPointerObject Object;
  PointerState S{};
  // Without a device there is no reading at all.
  EXPECT_EQ(Object.GetMousePointerState(&S), (EFI_STATUS)~(UINTN)0);
  Object.Device = &Device.Protocol;
  struct Case {
    INT32 X, Y;
    UINT32 Code;
    EFI_STATUS Status;
    BOOLEAN Primary, Secondary, Middle, Up, Down;
  } Cases[] = {
      {10, 20, POINTER_BUTTON_NONE, EFI_SUCCESS, 0, 0, 0, 0, 0},
      {10, 20, POINTER_BUTTON_NONE, EFI_NOT_READY, 0, 0, 0, 0, 0},  // nothing changed
      {10, 20, POINTER_BUTTON_PRIMARY, EFI_SUCCESS, 1, 0, 0, 0, 0},
      {11, 20, POINTER_BUTTON_PRIMARY, EFI_SUCCESS, 1, 0, 0, 0, 0},  // a drag
      {11, 20, POINTER_BUTTON_SECONDARY, EFI_SUCCESS, 0, 1, 0, 0, 0},
      {11, 20, POINTER_BUTTON_TERTIARY, EFI_SUCCESS, 0, 0, 1, 0, 0},
      {11, 20, POINTER_BUTTON_WHEEL_UP, EFI_SUCCESS, 0, 0, 0, 1, 0},
      {11, 20, POINTER_BUTTON_WHEEL_DOWN, EFI_SUCCESS, 0, 0, 0, 0, 1},
      {11, 20, 5, EFI_SUCCESS, 0, 0, 0, 0, 0},  // a code of no button
      {11, 20, 5, EFI_NOT_READY, 0, 0, 0, 0, 0},
  };
  UINT32 Step = 0;
  for (const Case &C : Cases) {
    Device.X = C.X;
    Device.Y = C.Y;
    Device.Code = C.Code;
    S = PointerState{};
    EXPECT_EQ(Object.GetMousePointerState(&S), C.Status) << Step;
    if (C.Status == EFI_SUCCESS) {
      EXPECT_EQ(S.X, C.X) << Step;
      EXPECT_EQ(S.Y, C.Y) << Step;
      EXPECT_EQ(S.Primary, C.Primary) << Step;
      EXPECT_EQ(S.Secondary, C.Secondary) << Step;
      EXPECT_EQ(S.Tertiary, C.Middle) << Step;
      EXPECT_EQ(S.WheelUp, C.Up) << Step;
      EXPECT_EQ(S.WheelDown, C.Down) << Step;
    }
    Step++;
  }
  // Every reading first takes in what the device received.
  EXPECT_EQ(Device.Refreshes, Step);
}

struct Confirmations {
  static std::vector<const char *> &Calls() {
    static std::vector<const char *> C;
    return C;
  }
  static VOID EFIAPI SaveAndExit(VOID) { Calls().push_back("save and exit"); }
  static VOID EFIAPI ExitWithoutSaving(VOID) { Calls().push_back("exit without saving"); }
  static VOID EFIAPI ResetWithoutSaving(VOID) { Calls().push_back("reset without saving"); }
};

TEST_F(BootstrapTest, ABrowserActionRequestRunsItsExitActionAndEmptiesTheVisitedPages) {
  gSpecialActionExternals.ConfirmSaveAndExit = Confirmations::SaveAndExit;
  gSpecialActionExternals.ConfirmExitWithoutSaving = Confirmations::ExitWithoutSaving;
  gSpecialActionExternals.ConfirmResetWithoutSaving = Confirmations::ResetWithoutSaving;
  struct Case {
    UINT64 Request;
    const char *Action;  // nullptr: none of the three
    BOOLEAN Discards;
  } Cases[] = {
      {EFI_BROWSER_ACTION_REQUEST_RESET, "reset without saving", FALSE},
      {EFI_BROWSER_ACTION_REQUEST_SUBMIT, "save and exit", FALSE},
      {EFI_BROWSER_ACTION_REQUEST_EXIT, "exit without saving", FALSE},
      {EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT, nullptr, FALSE},
      {EFI_BROWSER_ACTION_REQUEST_FORM_APPLY, nullptr, FALSE},
      {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD, nullptr, TRUE},
      {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT, nullptr, TRUE},
      {0, nullptr, FALSE},
      {99, nullptr, FALSE},
  };
  for (const Case &C : Cases) {
    Confirmations::Calls().clear();
    gConfigCallbacks.ActionRequestHandled = FALSE;
    ASSERT_EQ(MarkPageVisited(3), EFI_SUCCESS);
    ASSERT_EQ(MarkPageVisited(5), EFI_SUCCESS);
    EXPECT_EQ(HandleBrowserActionRequest(C.Request), EFI_SUCCESS) << C.Request;
    if (C.Action != nullptr) {
      ASSERT_EQ(Confirmations::Calls().size(), 1u) << C.Request;
      EXPECT_STREQ(Confirmations::Calls()[0], C.Action);
    } else {
      EXPECT_TRUE(Confirmations::Calls().empty()) << C.Request;
    }
    EXPECT_EQ(gConfigCallbacks.ActionRequestHandled, C.Discards) << C.Request;
    EXPECT_FALSE(IsPageVisited(3)) << C.Request;
    EXPECT_FALSE(IsPageVisited(5)) << C.Request;
    EXPECT_EQ(gPageValues.VisitedPages.Count(), 0u) << C.Request;
  }
}

}  // namespace
