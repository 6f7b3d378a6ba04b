// The legacy region around the boots: the ACPI and SMBIOS entry points copied
// there before a UEFI boot, the RSDP copy cleared before a legacy boot with
// CSM on (the region opened by the fixed-range MTRRs and closed again), and
// the tries of a legacy group's other devices.
#include <cstring>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "Hardware.h"
#include "boot/BoardHooks.h"
#include "boot/BootOptions.h"
#include "core/BoardProtocols.h"
#include "core/Hardware.h"
#include "core/Trace.h"
#include "core/LegacyBios.h"
#include "core/Variables.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LegacyRegionTest : public BootTest {
 protected:
  static Bytes Region(size_t At, size_t Size) {
    const Bytes &R = host::LegacyRegionBytes();
    return Bytes(R.begin() + At, R.begin() + At + Size);
  }
  static Bytes Table(const EFI_GUID &Guid, size_t Size) {
    const uint8_t *T = (const uint8_t *)GetConfigurationTable(&Guid);
    return T == nullptr ? Bytes() : Bytes(T, T + Size);
  }
  static void SetupCsm(uint8_t Csm) {
    Bytes Setup(456, 0);
    Setup[439] = Csm;
    host::HostSetVariable(u"Setup", SETUP_VARIABLE_GUID, 7, Setup);
  }
};

TEST_F(LegacyRegionTest, TheEntryPointsAreCopiedEachAtASixteenByteBoundary) {
  ExitFlagHook();  // no legacy-region protocol: nothing to copy to
  host::InstallLegacyRegion();
  ExitFlagHook();
  const EFI_GUID Acpi20 = EFI_ACPI_20_TABLE_GUID, Smbios = SMBIOS_TABLE_GUID;
  ASSERT_EQ(Table(Acpi20, 36).size(), 36u);
  EXPECT_EQ(Region(0, 36), Table(Acpi20, 36));
  EXPECT_EQ(Region(48, 5), (Bytes{'I', 'F', 'E', '$', 0}));
  Bytes EntryPoint = Table(Smbios, 31);
  ASSERT_FALSE(EntryPoint.empty());
  EXPECT_EQ(Region(64, 31), EntryPoint);
  EXPECT_EQ(host::LegacyRegionOffset(gBoardHooks.LegacyRegionAddress), 0);
  EXPECT_EQ(gBoardHooks.LegacyRegionSize, 36u);
}

TEST_F(LegacyRegionTest, AFirstRevisionRsdpIsCopiedAtItsOwnSize) {
  // Only an ACPI 1.0 table whose RSDP is of revision 0 (20 bytes).
  EFI_GUID Acpi20 = EFI_ACPI_20_TABLE_GUID, Acpi10 = EFI_ACPI_TABLE_GUID;
  static uint8_t Rsdp[20] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' ', 0x11, 'O', 'E', 'M', 'I', 'D', ' ', 0, 1, 2, 3, 4};
  ASSERT_EQ(Bs->InstallConfigurationTable(&Acpi20, nullptr), EFI_SUCCESS);
  ASSERT_EQ(Bs->InstallConfigurationTable(&Acpi10, Rsdp), EFI_SUCCESS);
  host::InstallLegacyRegion();
  ExitFlagHook();
  EXPECT_EQ(Region(0, 20), Bytes(Rsdp, Rsdp + 20));
  EXPECT_EQ(Region(20, 12), Bytes(12, 0));  // nothing read past it
  EXPECT_EQ(gBoardHooks.LegacyRegionSize, 20u);
  // Without any ACPI table nothing is copied.
  ASSERT_EQ(Bs->InstallConfigurationTable(&Acpi10, nullptr), EFI_SUCCESS);
  host::InstallLegacyRegion();
  ExitFlagHook();
  EXPECT_EQ(host::LegacyRegionBytes(), Bytes(0x20000, 0));
}

TEST_F(LegacyRegionTest, ExitflagStopsTheCopies) {
  host::InstallLegacyRegion();
  host::HostSetVariable(u"Exitflag", EXIT_FLAG_VARIABLE_GUID, 3, {1, 2});
  ExitFlagHook();
  EXPECT_EQ(host::LegacyRegionBytes(), Bytes(0x20000, 0));
  EXPECT_EQ(gBoardHooks.LegacyRegionAddress, 0u);
}

TEST_F(LegacyRegionTest, TheRsdpCopyIsClearedBeforeALegacyBootWithCsmOn) {
  for (int Csm : {-1, 2, 1}) {
    host::InstallLegacyRegion();
    ResetBoardHooksState();
    ExitFlagHook();
    if (Csm < 0) host::HostDeleteVariable(u"Setup", SETUP_VARIABLE_GUID);
    else SetupCsm((uint8_t)Csm);
    host::SetMsr(0xC0010010, 0x0000000000740601ULL);
    for (UINT32 Mtrr : {0x26CU, 0x26DU, 0x26EU, 0x26FU}) host::SetMsr(Mtrr, 0x0505050505050505ULL + Mtrr);
    size_t From = host::TraceLines().size();
    ClearLegacyRegionHook();
    bool Cleared = Csm == 1;
    EXPECT_EQ(Region(0, 36) == Bytes(36, 0), Cleared) << Csm;
    EXPECT_EQ(Region(48, 4), (Bytes{'I', 'F', 'E', '$'})) << Csm;  // only the RSDP's bytes
    // Opened and closed again: every register as it was.
    EXPECT_EQ(AsmReadMsr64(0xC0010010), 0x0000000000740601ULL);
    for (UINT32 Mtrr : {0x26CU, 0x26DU, 0x26EU, 0x26FU}) EXPECT_EQ(AsmReadMsr64(Mtrr), 0x0505050505050505ULL + Mtrr);
    std::vector<std::string> Writes;
    for (size_t I = From; I < host::TraceLines().size(); I++)
      if (host::TraceLines()[I].find(" io msr ") != std::string::npos) Writes.push_back(host::TraceLines()[I]);
    if (!Cleared) {
      EXPECT_TRUE(Writes.empty()) << Csm;
      continue;
    }
    // SYSCFG with the fixed-range DRAM bits, then the four segments opened
    // F0000, F8000, E0000, E8000, and everything put back.
    ASSERT_EQ(Writes.size(), 12u);
    EXPECT_NE(Writes[0].find("msr 0xC0010010 <- 0x7C0601"), std::string::npos) << Writes[0];
    EXPECT_NE(Writes[1].find("msr 0x0000026E <- 0x1818181818181818"), std::string::npos) << Writes[1];
    EXPECT_NE(Writes[3].find("msr 0x0000026C <- 0x1818181818181818"), std::string::npos) << Writes[3];
    EXPECT_NE(Writes[11].find("msr 0xC0010010 <- 0x740601"), std::string::npos) << Writes[11];
  }
}

TEST_F(LegacyRegionTest, ALegacyGroupIsTriedOnceMorePerFurtherDevice) {
  std::vector<host::LegacyDevice> Devices(3);
  for (auto &D : Devices) D.Bootable = false;  // each try returns
  ASSERT_NE(host::InstallLegacyBios(Devices), nullptr);
  Bytes Bbs = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, BBS_HARDDISK, 0, 0, 0, 0, 0};
  Bbs[2] = 10;  // header, type, flags, one character and its terminator
  Bbs.insert(Bbs.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  const EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  host::HostSetVariable(u"Boot0003", Global, 7, LoadOptionOf(1, u"Hard Drive", Bbs));
  host::HostSetVariable(u"BootOrder", Global, 7, {3, 0});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  BOOT_OPTION_RECORD *Record = FindBootOption(3);
  ASSERT_NE(Record, nullptr);
  ASSERT_TRUE(IsLegacyBootOption(Record));
  struct Case {
    int Current;  // BootCurrent; -1: absent
    UINT16 Devices;
    size_t Tries;
  } Cases[] = {{3, 3, 2}, {3, 1, 0}, {4, 3, 0}, {-1, 3, 0}};
  for (const Case &C : Cases) {
    Record->LegacyDeviceCount = C.Devices;
    host::HostDeleteVariable(u"BootCurrent", Global);
    if (C.Current >= 0) host::HostSetVariable(u"BootCurrent", Global, 6, {(uint8_t)C.Current, 0});
    size_t Before = host::LegacyBootCalls().size();
    RetryLegacyBootInGroup();
    EXPECT_EQ(host::LegacyBootCalls().size() - Before, C.Tries) << C.Current << "/" << C.Devices;
  }
}

}  // namespace
