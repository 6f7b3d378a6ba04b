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

// GUIDs that nothing on the machine uses: a formset of the test's own and a
// section subtype no reader asks for.
inline const EFI_GUID kTestFormsetGuid = {0x47A9B926, 0x8022, 0x4C21, {0xB5, 0xC7, 0x92, 0xC8, 0x44, 0x2D, 0x14, 0x18}};
inline const EFI_GUID kDecoySectionGuid = {0x15CA8484, 0x5A0F, 0x426D,
                                           {0x8B, 0xD6, 0x56, 0x24, 0xA4, 0xD0, 0xBE, 0xF5}};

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
