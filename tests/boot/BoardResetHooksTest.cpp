// The board's handlers at a reset and at a boot by index: a reset another
// driver asked for, the cold reset of a flash-update boot, a bit of extended
// CMOS, and the SATA feature switched off on the drives that the bus driver
// marks.
#include <vector>

#include "BootFixture.h"
#include "boot/BoardHooks.h"
#include "core/BoardProtocols.h"
#include "core/Hardware.h"

namespace {

using BoardResetHooksTest = BootTest;

// Runs Call; the reset type when it reset the machine, -1 when it returned.
template <class F>
int ResetTypeOf(F Call) {
  try {
    Call();
  } catch (const host::BootEnded &E) {
    EXPECT_EQ(E.How, host::BootEnded::Reset);
    return (int)E.ResetType;
  }
  return -1;
}

TEST_F(BoardResetHooksTest, APendingResetRequestIsCarriedOutOnce) {
  struct Case {
    uint8_t Requested, Type;
    int Reset;
  } Cases[] = {
      {0, 1, -1},
      {1, 0, EfiResetCold},
      {1, 1, EfiResetWarm},
      {2, 2, EfiResetShutdown},
      {1, 3, EfiResetCold},  // platform-specific needs data the record has not
      {1, 0xFF, EfiResetCold},
  };
  EXPECT_EQ(ResetTypeOf(HandlePendingResetRequest), -1);  // no record at all
  for (const Case &C : Cases) {
    host::InstallResetRequest(C.Requested, C.Type);
    EXPECT_EQ(ResetTypeOf(HandlePendingResetRequest), C.Reset) << int(C.Requested) << "/" << int(C.Type);
    // The request is taken back before the reset, so the next boot runs.
    EXPECT_EQ(host::ResetRequestRecord()->Requested, 0);
    EXPECT_EQ(ResetTypeOf(HandlePendingResetRequest), -1);
  }
}

TEST(ColdResetOnFlashUpdateBoot, OnlyAFlashUpdateBootResets) {
  for (EFI_BOOT_MODE Mode : {BOOT_WITH_FULL_CONFIGURATION, BOOT_IN_RECOVERY_MODE, BOOT_ON_FLASH_UPDATE}) {
    host::MachineConfig Config;
    Config.BootMode = Mode;
    host::Machine M(Config);
    ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
    EXPECT_EQ(ResetTypeOf(ColdResetOnFlashUpdateBoot), Mode == BOOT_ON_FLASH_UPDATE ? (int)EfiResetCold : -1) << Mode;
    DriverLibDestructor();
  }
}

TEST_F(BoardResetHooksTest, ExtendedCmosRegister84LosesBit1Only) {
  for (uint8_t Before : {0xFF, 0x02, 0x00, 0x55}) {
    host::GetCmosStore()->Extended[0x84] = Before;
    host::GetCmosStore()->Extended[0x85] = 0xA5;
    ClearExtCmos84Bit1();
    EXPECT_EQ(host::GetCmosStore()->Extended[0x84], Before & ~0x02) << int(Before);
    EXPECT_EQ(host::GetCmosStore()->Extended[0x85], 0xA5);
  }
}

TEST_F(BoardResetHooksTest, SettingsPreservationIsSwitchedOffOnTheMarkedDrives) {
  std::vector<host::SataDeviceConfig> Devices = {
      {0, 0x40, 0x0002},       // marked
      {0xFFFF, 0x40, 0x0002},  // the link names no device
      {2, 0x00, 0x0002},       // without the feature set
      {3, 0x40, 0x0000},       // not marked
      {4, 0x40, 0x0006},       // bit 2 set
      {5, 0xC0, 0x00FA},       // marked among other bits
  };
  host::InstallSataBus(Devices);
  DisableDriveSettingsPreservation();
  const auto &Commands = host::SataCommands();
  ASSERT_EQ(Commands.size(), 2u);
  EXPECT_EQ(Commands[0].Port, 0);
  EXPECT_EQ(Commands[1].Port, 5);
  // SET FEATURES, disable SATA feature 6: all else zero.
  std::array<uint8_t, ATA_COMMAND_BLOCK_SIZE> Want{};
  Want[12] = 0x90, Want[14] = 6, Want[23] = 0xEF;
  EXPECT_EQ(Commands[0].Block, Want);
}

TEST_F(BoardResetHooksTest, ADeviceListThatComesRoundAgainIsWalkedOnce) {
  host::InstallSataBus({{1, 0x40, 0x0002}, {2, 0x40, 0x0002}}, /*Loop=*/true);
  DisableDriveSettingsPreservation();
  EXPECT_EQ(host::SataCommands().size(), 2u);
}

}  // namespace
