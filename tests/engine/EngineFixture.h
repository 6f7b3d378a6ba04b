// A machine with the driver library constructed on it, for the engine's tests.
#pragma once
#include <gtest/gtest.h>

#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "driver/ModuleStates.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/blob/SetupData.h"

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    EXPECT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
    ForgetModuleStates();
  }
  ~EngineTest() override {
    FreeModuleStates();
    host::PoolClearFailures();
  }

  // Live pool blocks now; compare before and after an operation that promises
  // to free what it allocates.
  static uint64_t LiveBlocks() { return host::GetPoolStats().LiveBlocks; }

  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
};
