// A machine with the simulated display (800 x 600 unless a test picks another
// configuration), torn down with every console device the test installed.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "console/ConsoleControl.h"
#include "console/ConsoleFont.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Machine.h"

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine = std::make_unique<host::Machine>(host::MachineConfig{});
    Bs = Machine->BootServices();
  }
  void TearDown() override {
    host::UninstallConsoleControl();
    host::UninstallTextConsole();
    host::UninstallDisplay();
    host::SelectConsoleFont(host::kDefaultConsoleFontPath);
    Machine.reset();
  }

  EFI_GRAPHICS_OUTPUT_PROTOCOL *InstallGop(const host::DisplayConfig &Config = host::DisplayConfig()) {
    EFI_HANDLE Handle = host::InstallDisplay(Config);
    EXPECT_NE(Handle, nullptr);
    return host::DisplayGop();
  }

  // The frame pixel at (X, Y).
  static uint32_t Pixel(uint32_t X, uint32_t Y) {
    host::FrameView F = host::CurrentFrame();
    return F.Pixels[size_t(Y) * F.PixelsPerScanLine + X];
  }

  std::unique_ptr<host::Machine> Machine;
  EFI_BOOT_SERVICES *Bs = nullptr;
};
