// The board's hooks around a setup session in whole x900sim runs: DEL enters
// setup, whose session plays what the graphical front end does at entry (the
// setup-entry and setup-data hooks), what a completed save runs (the
// after-save hook), a load of defaults, a pick in the boot menu and the
// reset at setup's end. A board maker's driver that waits for the
// setup-variable protocol changes setup data through it and is refused the
// password variable.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimRun.h"
#include "Simulator.h"
#include "board/SetupDataDriver.h"
#include "board/SetupEngineLink.h"
#include "core/BoardProtocols.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "efi/Hob.h"
#include "efi/ImageAuthentication.h"

namespace {

const EFI_GUID kBoardItemsGuid = BOARD_ITEM_CONTROL_VARIABLE_GUID;
const EFI_GUID kPasswordGuid = ELBZOP_SETUP_VARIABLE_GUID;
const EFI_GUID kUpdateCountGuid = SET_UPDATE_COUNT_VARIABLE_GUID;
const EFI_GUID kGlobalGuid = EFI_GLOBAL_VARIABLE_GUID;
const EFI_GUID kSecureStateGuid = SECURE_KEY_FORMSET_GUID;
const EFI_GUID kBbsPopupGuid = BBS_POPUP_CALLED_VARIABLE_GUID;

// A platform key of one X.509 signature of 40 bytes (a 28-byte list header,
// the 16-byte owner, the certificate).
std::vector<uint8_t> PlatformKey() {
  std::vector<uint8_t> List(28 + 16 + 40, 0x5C);
  const EFI_GUID X509 = EFI_CERT_X509_GUID;
  std::memcpy(List.data(), &X509, sizeof X509);
  const uint32_t Sizes[3] = {(uint32_t)List.size(), 0, 16 + 40};
  std::memcpy(List.data() + 16, Sizes, sizeof Sizes);
  return List;
}

// The board's TPM information record: each byte its own offset plus 0x40,
// the bank mask 0x13 (SHA-1, SHA-256, SM3).
std::array<uint8_t, TPM_INFO_RECORD_SIZE> TpmRecord() {
  std::array<uint8_t, TPM_INFO_RECORD_SIZE> Record{};
  for (size_t I = 0; I < Record.size(); I++) Record[I] = uint8_t(0x40 + I);
  Record[24] = 0x13;
  Record[25] = Record[26] = Record[27] = 0;
  return Record;
}

struct SetupRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::string BindError;
  sim::SetupDataDriverRun Driver;
  uint8_t CachedSetupByte = 0;  // the driver's byte of Setup in the cache
  std::vector<uint8_t> BoardItems, Password, UpdateCount;  // NVRAM once the session ends
  std::vector<uint8_t> PasswordBefore;
  std::vector<uint8_t> SecureVarPresent, BbsPopupCalled;  // NVRAM once the session ends
  uint8_t TpmBytes[3] = {};  // Setup's bytes 20, 33 and 37 after the defaults
};

std::vector<uint8_t> Nvram(const std::u16string &Name, const EFI_GUID &Guid) {
  std::vector<uint8_t> Data;
  host::HostGetVariable(Name, Guid, &Data);
  return Data;
}

// DEL at once; the session: the entry hooks, then the after-save hook.
SetupRun RunSetupSession(const std::string &Name) {
  auto Dir = simtest::TempFolder("boardsetup-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  std::ofstream(O.ScriptPath) << "key DEL\n";
  SetupRun R;
  sim::SetupEngine E;
  O.AfterConnect = [&](unsigned) {
    if (!sim::BindSetupEngine(&E, &R.BindError)) return;
    host::InstallBoardSetupPlatform();
    host::InstallTpmInfo(TpmRecord());
    host::InstallFirmwareHash();
    host::InstallSataBus({host::SataDeviceConfig{}});
    host::HostSetVariable(u"PK", kGlobalGuid, 0x7, PlatformKey());
    host::HostSetVariable(u"PKDefault", kGlobalGuid, 0x7, PlatformKey());
    sim::InstallSetupDataDriver(&R.Driver);
    sim::PlaySetupSession(E, [&] {
      R.PasswordBefore = Nvram(u"ELBZOPSetup", kPasswordGuid);
      E.Link->InvokeHook(HOOK_SETUP_ENTRY, nullptr);
      E.Link->InvokeHook(HOOK_SETUP_DATA_LOADED, nullptr);
      E.Link->InvokeHook(HOOK_SETUP_DATA_LOADED_LATE, nullptr);
      E.Link->GetVariableValue(0, sim::kSetupDataDriverOffset, 1, &R.CachedSetupByte, FALSE);
      E.Link->InvokeHook(HOOK_AFTER_SAVE, nullptr);
      R.BoardItems = Nvram(u"SIBoardItemControl", kBoardItemsGuid);
      R.Password = Nvram(u"ELBZOPSetup", kPasswordGuid);
      R.UpdateCount = Nvram(u"SetUpdateCountVar", kUpdateCountGuid);
      E.Link->InvokeHook(HOOK_AFTER_LOAD_DEFAULTS, nullptr);
      const uint64_t TpmOffsets[3] = {20, 33, 37};
      for (int I = 0; I < 3; I++) E.Link->GetVariableValue(0, TpmOffsets[I], 1, &R.TpmBytes[I], FALSE);
      R.SecureVarPresent = Nvram(u"SecureVarPresent", kSecureStateGuid);
      E.Link->InvokeHook(HOOK_BOOT_MENU, nullptr);
      R.BbsPopupCalled = Nvram(u"BbsPopupCalled", kBbsPopupGuid);
      E.Link->InvokeHook(HOOK_BEFORE_RESET, nullptr);
      return EFI_SUCCESS;
    });
  };
  R.Result = sim::RunSimulation(O);
  sim::ForgetSetupSession();
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::FindLine;
using simtest::Joined;

class BoardSetupScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Run = new SetupRun(RunSetupSession("session")); }
  static void TearDownTestSuite() { delete Run; }
  static SetupRun *Run;
};
SetupRun *BoardSetupScenario::Run = nullptr;

TEST_F(BoardSetupScenario, ABoardDriverChangesSetupDataThroughTheProtocol) {
  const SetupRun &R = *Run;
  ASSERT_EQ(R.BindError, "");
  ASSERT_TRUE(R.Driver.Notified) << Joined(R);
  EXPECT_EQ(R.Result.EndLine.rfind("booted ", 0), 0u) << R.Result.EndLine;
  // The driver came when the protocol was installed.
  int Installed = FindLine(R, "install 451175CF-377B-4BBC-B0C3-F592C4920871");
  int Driver = FindLine(R, "setup-data driver: Setup found 0x0");
  EXPECT_GE(FindLine(R, "install 56A12F31-1AE8-47E8-AB28-4AAF6BDAA834"), 0) << Joined(R);
  ASSERT_GE(Installed, 0) << Joined(R);
  EXPECT_GT(Driver, Installed) << Joined(R);
  // The byte it set through the pointer it was given is the cache's own.
  EXPECT_EQ(R.CachedSetupByte, sim::kSetupDataDriverValue);
  // The switch it wrote through the protocol is in NVRAM.
  EXPECT_EQ(R.Driver.WriteBoardItems, EFI_SUCCESS);
  ASSERT_GT(R.BoardItems.size(), sim::kBoardItemOffset);
  EXPECT_EQ(R.BoardItems[sim::kBoardItemOffset], sim::kBoardItemValue);
}

TEST_F(BoardSetupScenario, TheDriverIsRefusedThePasswordVariable) {
  const SetupRun &R = *Run;
  ASSERT_TRUE(R.Driver.Notified) << Joined(R);
  EXPECT_EQ(R.Driver.FindPassword, EFI_ACCESS_DENIED);
  EXPECT_EQ(R.Driver.WritePassword, EFI_ACCESS_DENIED);
  EXPECT_FALSE(R.Driver.PasswordRead);
  ASSERT_FALSE(R.PasswordBefore.empty());
  EXPECT_EQ(R.Password, R.PasswordBefore);
  EXPECT_GE(FindLine(R, "SetupVariableProtocol: write of variable 5 refused"), 0) << Joined(R);
}

TEST_F(BoardSetupScenario, TheBoardPlatformSeesSetupEntryAndASaveIsCounted) {
  const SetupRun &R = *Run;
  EXPECT_GE(FindLine(R, "board setup platform: setup entry"), 0) << Joined(R);
  EXPECT_EQ(R.UpdateCount, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(BoardSetupScenario, TheDefaultsPublishTheKeyStatesAndCopyTheTpmIntoSetup) {
  const SetupRun &R = *Run;
  // dbx, dbt, dbr, db, KEK absent; PK as its default, its certificate hashed.
  EXPECT_EQ(R.SecureVarPresent, (std::vector<uint8_t>{0, 0, 0, 0, 0, 2})) << Joined(R);
  EXPECT_GE(FindLine(R, "board firmware hash: SHA-256 of 40 bytes"), 0) << Joined(R);
  // Record byte 19, bank SHA-1, bank SM3.
  EXPECT_EQ(R.TpmBytes[0], 0x40 + 19);
  EXPECT_EQ(R.TpmBytes[1], 0x01);
  EXPECT_EQ(R.TpmBytes[2], 1);
}

TEST_F(BoardSetupScenario, ABootMenuPickLeavesItsMarkerAndTheResetSwitchesTheDrivesFeatureOff) {
  const SetupRun &R = *Run;
  EXPECT_EQ(R.BbsPopupCalled, (std::vector<uint8_t>{0xAA, 0x55, 0xAA, 0x55}));
  // Before the reset: the extended CMOS bit, then SET FEATURES to the disk.
  int Cmos = FindLine(R, "cmos-ext [0x84] <- ");
  int Sata = FindLine(R, "board SATA port 0: command 0xEF features 0x90 count 6");
  ASSERT_GE(Cmos, 0) << Joined(R);
  EXPECT_GT(Sata, Cmos) << Joined(R);
}

// A setup session that boots a boot-list entry, as the front end's boot
// page does, in the given boot mode of the hand-off HOB.
sim::RunResult RunBootByIndex(const std::string &Name, uint32_t BootMode, std::string *Trace) {
  auto Dir = simtest::TempFolder("boardbootindex-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  O.BootMode = BootMode;
  std::ofstream(O.ScriptPath) << "key DEL\n";
  sim::SetupEngine E;
  std::string BindError;
  O.AfterConnect = [&](unsigned) {
    if (!sim::BindSetupEngine(&E, &BindError)) return;
    sim::PlaySetupSession(E, [&] {
      E.Link->InvokeHook(HOOK_BOOT_BY_INDEX, nullptr);
      return EFI_SUCCESS;
    });
  };
  sim::RunResult Result = sim::RunSimulation(O);
  sim::ForgetSetupSession();
  EXPECT_EQ(BindError, "");
  *Trace = simtest::ReadFile(O.TracePath);
  std::filesystem::remove_all(Dir);
  return Result;
}

TEST(BoardBootByIndexScenario, ABootOnFlashUpdateResetsTheMachineCold) {
  std::string Trace;
  sim::RunResult Flash = RunBootByIndex("flash", BOOT_ON_FLASH_UPDATE, &Trace);
  EXPECT_EQ(Flash.EndLine, "reset Cold") << Trace;
  sim::RunResult Normal = RunBootByIndex("normal", BOOT_WITH_FULL_CONFIGURATION, &Trace);
  EXPECT_EQ(Normal.EndLine, simtest::kSampleBootedLine) << Trace;
}

}  // namespace
