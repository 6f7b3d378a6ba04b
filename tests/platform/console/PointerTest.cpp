#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "console/Display.h"
#include "console/Pointer.h"
#include "core/Clock.h"
#include "core/Machine.h"

namespace {

constexpr uint64_t kMs = 10000;

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_NE(host::InstallPointer(), nullptr);
    Dev = host::PointerDevice();
    Simple = host::PointerSimple();
  }

  // One reading as the setup's pointer object takes it: refresh, position, button code.
  struct Reading {
    INT32 X, Y;
    UINT32 Code;
  };
  Reading Read(POINTER_DEVICE_PROTOCOL *Through = nullptr) {
    POINTER_DEVICE_PROTOCOL *P = Through ? Through : Dev;
    Reading R{};
    INT32 Z = 5;
    EXPECT_EQ(P->Refresh(P), EFI_SUCCESS);
    EXPECT_EQ(P->GetPosition(P, &R.X, &R.Y, &Z), EFI_SUCCESS);
    EXPECT_EQ(Z, 0);
    EXPECT_EQ(P->GetButtonState(P, &R.Code), EFI_SUCCESS);
    return R;
  }
  std::vector<UINT32> Codes(int N) {
    std::vector<UINT32> Out;
    for (int I = 0; I < N; I++) Out.push_back(Read().Code);
    return Out;
  }

  std::unique_ptr<host::Machine> M;
  POINTER_DEVICE_PROTOCOL *Dev = nullptr;
  EFI_SIMPLE_POINTER_PROTOCOL *Simple = nullptr;
};

TEST_F(PointerTest, LayoutOfThePointerDevice) {
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, Refresh), 0x08u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, SetBounds), 0x10u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, GetPosition), 0x30u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, GetButtonState), 0x48u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, SetCursorVisible), 0x80u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, IsButtonHeld), 0x98u);
  EXPECT_EQ(offsetof(POINTER_DEVICE_PROTOCOL, Turn), 0xA0u);
  // Every slot is callable: the ones not used do nothing.
  auto *Slots = (POINTER_DEVICE_NO_ARGS *)((char *)Dev + 8);
  for (int I = 0; I < 20; I++) EXPECT_NE((void *)Slots[I], nullptr) << "slot " << I + 1;
  EXPECT_EQ(Dev->Reserved5(Dev), EFI_SUCCESS);
}

TEST_F(PointerTest, StartsInTheMiddleOfItsBounds) {
  Reading R = Read();
  EXPECT_EQ(R.X, 512);
  EXPECT_EQ(R.Y, 384);
  EXPECT_EQ(R.Code, (UINT32)POINTER_BUTTON_NONE);
}

TEST_F(PointerTest, ButtonsGiveOneCodePerReading) {
  struct Case {
    host::PointerButton Which;
    UINT32 Code;
  } Cases[] = {{host::PointerButton::Primary, POINTER_BUTTON_PRIMARY},
               {host::PointerButton::Secondary, POINTER_BUTTON_SECONDARY},
               {host::PointerButton::Tertiary, POINTER_BUTTON_TERTIARY}};
  for (const Case &C : Cases) {
    host::PushMouseMove(100, 200);
    host::PushButton(C.Which, true);
    host::PushButton(C.Which, false);  // a click: both at the same moment
    Reading Down = Read();
    EXPECT_EQ(Down.X, 100);
    EXPECT_EQ(Down.Y, 200);
    EXPECT_EQ(Down.Code, C.Code);
    EXPECT_TRUE(Dev->IsButtonHeld(Dev));
    EXPECT_EQ(Read().Code, (UINT32)POINTER_BUTTON_NONE) << "the release shows in the next reading";
    EXPECT_FALSE(Dev->IsButtonHeld(Dev));
  }
  // Primary wins while two buttons are held.
  host::PushButton(host::PointerButton::Secondary, true);
  host::PushButton(host::PointerButton::Primary, true);
  EXPECT_EQ(Codes(2), (std::vector<UINT32>{POINTER_BUTTON_SECONDARY, POINTER_BUTTON_PRIMARY}));
}

TEST_F(PointerTest, WheelStepsShowForOneReadingEach) {
  host::PushWheel(2);
  host::PushWheel(-1);
  EXPECT_EQ(Codes(7), (std::vector<UINT32>{POINTER_BUTTON_WHEEL_UP, 0, POINTER_BUTTON_WHEEL_UP, 0,
                                           POINTER_BUTTON_WHEEL_DOWN, 0, 0}));
  // A wheel step while the primary button is held goes back to the button.
  host::PushButton(host::PointerButton::Primary, true);
  host::PushWheel(-1);
  EXPECT_EQ(Codes(3), (std::vector<UINT32>{POINTER_BUTTON_PRIMARY, POINTER_BUTTON_WHEEL_DOWN,
                                           POINTER_BUTTON_PRIMARY}));
}

TEST_F(PointerTest, BoundsClampThePosition) {
  ASSERT_EQ(Dev->SetBounds(Dev, 0, 0, 640, 480), EFI_SUCCESS);
  host::PushMouseMove(5000, -3);
  Reading R = Read();
  EXPECT_EQ(R.X, 639);
  EXPECT_EQ(R.Y, 0);
  EXPECT_EQ(Dev->SetBounds(Dev, 10, 10, 10, 20), EFI_INVALID_PARAMETER);
  ASSERT_EQ(Dev->SetPosition(Dev, -50, 1000), EFI_SUCCESS);
  R = Read();
  EXPECT_EQ(R.X, 0);
  EXPECT_EQ(R.Y, 479);
  host::PointerDeviceInfo Info = host::PointerInfo();
  EXPECT_TRUE(Info.BoundsSet);
  EXPECT_EQ(Info.MaxX, 640);
}

TEST(PointerBounds, FollowTheDisplayModeUntilSet) {
  host::Machine M(host::MachineConfig{});
  host::DisplayConfig D;
  D.InitialMode = 0;  // 640 x 480
  ASSERT_NE(host::InstallDisplay(D), nullptr);
  ASSERT_NE(host::InstallPointer(), nullptr);
  POINTER_DEVICE_PROTOCOL *Dev = host::PointerDevice();
  host::PushMouseMove(2000, 2000);
  Dev->Refresh(Dev);
  INT32 X = 0, Y = 0;
  Dev->GetPosition(Dev, &X, &Y, nullptr);
  EXPECT_EQ(X, 639);
  EXPECT_EQ(Y, 479);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = host::DisplayGop();
  ASSERT_EQ(Gop->SetMode(Gop, 2), EFI_SUCCESS);  // 1024 x 768
  host::PushMouseMove(2000, 2000);
  Dev->Refresh(Dev);
  Dev->GetPosition(Dev, &X, &Y, nullptr);
  EXPECT_EQ(X, 1023);
  EXPECT_EQ(Y, 767);
}

TEST_F(PointerTest, ADisabledPointerMovesButLosesItsButtons) {
  ASSERT_EQ(Dev->Disable(Dev), EFI_SUCCESS);
  host::PushMouseMove(10, 20);
  host::PushButton(host::PointerButton::Primary, true);
  host::PushWheel(1);
  Reading R = Read();
  EXPECT_EQ(R.X, 10);
  EXPECT_EQ(R.Code, (UINT32)POINTER_BUTTON_NONE);
  EXPECT_FALSE(Dev->IsButtonHeld(Dev));
  ASSERT_EQ(Dev->Enable(Dev), EFI_SUCCESS);
  EXPECT_EQ(Read().Code, (UINT32)POINTER_BUTTON_PRIMARY) << "the button is still physically down";
  EXPECT_EQ(Read().Code, (UINT32)POINTER_BUTTON_PRIMARY) << "the wheel step was dropped";
}

TEST_F(PointerTest, ModeCursorAndTurnsAreRecorded) {
  ASSERT_EQ(Dev->SetMode(Dev, 3), EFI_SUCCESS);
  ASSERT_EQ(Dev->SetCursorVisible(Dev, POINTER_CURSOR_HIDDEN), EFI_SUCCESS);
  ASSERT_EQ(Dev->Turn(Dev), EFI_SUCCESS);
  ASSERT_EQ(Dev->Turn(Dev), EFI_SUCCESS);
  host::PointerDeviceInfo Info = host::PointerInfo();
  EXPECT_EQ(Info.Mode, 3u);
  EXPECT_EQ(Info.CursorVisibility, (uint64_t)POINTER_CURSOR_HIDDEN);
  EXPECT_EQ(Info.Turns, 2u);
  ASSERT_EQ(Dev->ResetMode(Dev), EFI_SUCCESS);
  EXPECT_EQ(host::PointerInfo().Mode, 0u);
}

TEST_F(PointerTest, ACopyOfTheRecordReadsTheSameMouse) {
  // The setup hands the cursor protocol a copy of the record with two
  // members replaced; the members it keeps must still work through the copy.
  POINTER_DEVICE_PROTOCOL Copy = *Dev;
  host::PushMouseMove(300, 301);
  host::PushButton(host::PointerButton::Secondary, true);
  Reading R = Read(&Copy);
  EXPECT_EQ(R.X, 300);
  EXPECT_EQ(R.Code, (UINT32)POINTER_BUTTON_SECONDARY);
}

TEST_F(PointerTest, SimplePointerReportsRelativeMotionAndButtons) {
  EXPECT_EQ(Simple->Mode->ResolutionX, 4u);
  EXPECT_EQ(Simple->Mode->ResolutionY, 4u);
  EXPECT_TRUE(Simple->Mode->LeftButton);
  EXPECT_TRUE(Simple->Mode->RightButton);
  EFI_SIMPLE_POINTER_STATE S{};
  EXPECT_EQ(Simple->GetState(Simple, &S), EFI_NOT_READY);
  host::PushMouseMove(542, 364);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_EQ(S.RelativeMovementX, 30);
  EXPECT_EQ(S.RelativeMovementY, -20);
  EXPECT_EQ(S.RelativeMovementZ, 0);
  EXPECT_FALSE(S.LeftButton);
  EXPECT_EQ(Simple->GetState(Simple, &S), EFI_NOT_READY);

  host::PushButton(host::PointerButton::Primary, true);
  host::PushButton(host::PointerButton::Primary, false);
  host::PushWheel(-2);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_TRUE(S.LeftButton);
  EXPECT_EQ(S.RelativeMovementX, 0);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_FALSE(S.LeftButton);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_EQ(S.RelativeMovementZ, -1);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_EQ(S.RelativeMovementZ, -1);

  // Both protocols read the one mouse.
  host::PushMouseMove(10, 10);
  EXPECT_EQ(Read().X, 10);
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_EQ(S.RelativeMovementX, 10 - 542);
}

TEST_F(PointerTest, WaitForInputWakesAtTheMoveTime) {
  host::PushMouseMove(1, 2, 40 * kMs);
  EFI_EVENT Wait = Simple->WaitForInput;
  UINTN Index = 7;
  ASSERT_EQ(M->BootServices()->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
  EXPECT_EQ(host::Now100ns(), 40 * kMs);
  EFI_SIMPLE_POINTER_STATE S{};
  ASSERT_EQ(Simple->GetState(Simple, &S), EFI_SUCCESS);
  EXPECT_EQ(S.RelativeMovementX, 1 - 512);
}

TEST(PointerMachines, NoPointerWithoutInstall) {
  host::Machine M(host::MachineConfig{});
  EXPECT_EQ(host::PointerDevice(), nullptr);
  EFI_GUID Guid = POINTER_DEVICE_PROTOCOL_GUID;
  VOID *If = nullptr;
  EXPECT_EQ(M.BootServices()->LocateProtocol(&Guid, nullptr, &If), EFI_NOT_FOUND);
  ASSERT_NE(host::InstallPointer(), nullptr);
  EXPECT_EQ(M.BootServices()->LocateProtocol(&Guid, nullptr, &If), EFI_SUCCESS);
  EXPECT_EQ(If, host::PointerDevice());
  EXPECT_EQ(host::InstallPointer(), nullptr);
}

}  // namespace
