// A machine with the driver library and the POST services connected, torn
// down with every console device and notification the test left behind.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "StandAlone.h"
#include "boot/PostServices.h"
#include "console/ConsoleControl.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/StatusCode.h"
#include "core/UnicodeCollation.h"
#include "driver/ModuleStates.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "textui/Externals.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"

class BootTest : public ::testing::Test {
 protected:
  BootTest() {
    EXPECT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
    host::InstallStatusCodeProtocol();
    // The option list matches the variable names through it.
    host::InstallUnicodeCollationProtocol();
    ForgetModuleStates();
    ResetHandshakeLinks();
    ConnectPostServices();
  }
  ~BootTest() override {
    FreeModuleStates();
    host::UninstallConsoleControl();
    host::UninstallTextConsole();
    host::UninstallDisplay();
    ResetHandshakeLinks();
    ResetTextUiExternals();
    ResetStoreExternals();
    host::PoolClearFailures();
  }

  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
};

// One module's state freed and put back to its start, through the registry.
inline void FreeModuleState(const char *Name) {
  for (UINTN I = 0; I < kModuleStateCount; I++)
    if (std::strcmp(kModuleStates[I].Name, Name) == 0) return kModuleStates[I].Free();
  ADD_FAILURE() << "no module state " << Name;
}
