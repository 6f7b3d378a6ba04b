// The one-shot boot flow's launch through the platform's protocol, and the
// shell arrival notifications that live while an image runs.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "OneShotBootProtocol.h"
#include "SetupGuids.h"
#include "SignalRecorder.h"
#include "boot/BootFlow.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"

namespace {

const EFI_GUID kBeforeImage = BEFORE_EFI_IMAGE_SIGNAL_GUID;
const EFI_GUID kAfterBoot = AFTER_BOOT_SIGNAL_GUID;
const EFI_GUID kShellGuids[] = {SHELL_ENVIRONMENT_PROTOCOL_GUID, SHELL_PROTOCOL_GUID};

struct OneShotRecord {
  int Calls = 0;
  EFI_STATUS Result = EFI_SUCCESS;
  bool ShellWatchedDuringBoot = false;
} gOneShot;

EFI_STATUS EFIAPI FakeOneShotBoot(VOID) {
  gOneShot.Calls++;
  gOneShot.ShellWatchedDuringBoot = gLaunch.ShellEvents[0] != nullptr && gLaunch.ShellEvents[1] != nullptr;
  return gOneShot.Result;
}

bool ShellWatched() { return gLaunch.ShellEvents[0] != nullptr || gLaunch.ShellEvents[1] != nullptr; }

class OneShotLaunchTest : public BootTest {
 protected:
  OneShotLaunchTest() {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gOneShot = OneShotRecord{};
    host::RegisterSimulatedImage("os", [this](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      Started++;
      return EFI_SUCCESS;
    });
    EXPECT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)OsPath.data(), "os"));
  }
  ~OneShotLaunchTest() override {
    if (OneShotHandle != nullptr) Bs->UninstallProtocolInterface(OneShotHandle, &kOneShotGuid, &OneShot);
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  void InstallOneShot() {
    ASSERT_EQ(Bs->InstallProtocolInterface(&OneShotHandle, &kOneShotGuid, EFI_NATIVE_INTERFACE, &OneShot),
              EFI_SUCCESS);
  }
  EFI_STATUS Launch(const std::vector<uint8_t> &Path) {
    return LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE);
  }

  EFI_GUID kOneShotGuid = ONE_SHOT_BOOT_PROTOCOL_GUID;
  ONE_SHOT_BOOT_PROTOCOL OneShot{FakeOneShotBoot};
  EFI_HANDLE OneShotHandle = nullptr;
  std::vector<uint8_t> OsPath = FilePath(u"\\os.efi");
  std::vector<uint8_t> LegacyPath = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  int Started = 0;
};

TEST_F(OneShotLaunchTest, WithoutThePlatformProtocolTheOneShotFlowBootsNothing) {
  gHandshake.CurrentBootFlow = 7;
  gPostServices.PostState = POST_STATE_HANDSHAKE;
  SignalRecorder Signals({{kBeforeImage, "before image"}, {kAfterBoot, "after boot"}});
  EXPECT_EQ(Launch(OsPath), EFI_UNSUPPORTED);
  EXPECT_EQ(Started, 0);
  EXPECT_EQ(Signals.Seen, (std::vector<std::string>{"before image", "after boot"}));
  // The one-shot launch leaves the POST state at booting.
  EXPECT_EQ(gPostServices.PostState, (UINT32)POST_STATE_BOOT_LAUNCH);
  EXPECT_FALSE(ShellWatched());
}

TEST_F(OneShotLaunchTest, ThePlatformPerformsTheOneShotBootAndItsStatusIsTheResult) {
  struct Case {
    const char *What;
    bool Legacy;
    std::vector<std::string> Signals;
    bool ShellWatchedDuringBoot;
  } Cases[] = {
      {"UEFI path", false, {"before image", "after boot"}, true},
      {"legacy path", true, {"after boot"}, false},
  };
  InstallOneShot();
  for (const Case &C : Cases) {
    gHandshake.CurrentBootFlow = 7;
    gOneShot = OneShotRecord{};
    gOneShot.Result = EFI_ABORTED;
    SignalRecorder Signals({{kBeforeImage, "before image"}, {kAfterBoot, "after boot"}});
    EXPECT_EQ(Launch(C.Legacy ? LegacyPath : OsPath), EFI_ABORTED) << C.What;
    EXPECT_EQ(gOneShot.Calls, 1) << C.What;
    EXPECT_EQ(Started, 0) << C.What;
    EXPECT_EQ(Signals.Seen, C.Signals) << C.What;
    EXPECT_EQ(gOneShot.ShellWatchedDuringBoot, C.ShellWatchedDuringBoot) << C.What;
    EXPECT_FALSE(ShellWatched()) << C.What;  // the boot returned
  }
  // Out of the one-shot flow the platform protocol is not used.
  gHandshake.CurrentBootFlow = 0;
  gOneShot = OneShotRecord{};
  EXPECT_EQ(Launch(OsPath), EFI_SUCCESS);
  EXPECT_EQ(gOneShot.Calls, 0);
  EXPECT_EQ(Started, 1);
}

EFI_STATUS EFIAPI FlowChoosesOneShot(VOID) {
  gHandshake.CurrentBootFlow = 7;
  return EFI_NOT_STARTED;
}
UINT8 gPasswords;
UINT8 EFIAPI FakePasswords(VOID) { return gPasswords; }

TEST_F(OneShotLaunchTest, TheHandshakeReturnsAfterTheOneShotBootUnlessAUserPasswordStandsInTheWay) {
  struct Case {
    const char *What;
    UINT8 Passwords, AccessLevel;
    int Calls;
    EFI_STATUS Result;
  } Cases[] = {
      {"no password", 0, 0, 1, EFI_ABORTED},
      {"a user password nobody typed", PASSWORD_USER_INSTALLED, 0, 0, EFI_UNSUPPORTED},
      {"a user password, administrator already in", PASSWORD_USER_INSTALLED, 2, 1, EFI_ABORTED},
      {"only an administrator password", PASSWORD_ADMIN_INSTALLED, 0, 1, EFI_ABORTED},
  };
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  auto Option = LoadOptionOf(1, u"OS", OsPath);
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"Boot0001", &Global, 7, Option.size(), Option.data()),
            EFI_SUCCESS);
  UINT16 Order = 1;
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"BootOrder", &Global, 7, 2, &Order), EFI_SUCCESS);
  InstallOneShot();
  gBootFlowLinks.InstalledPasswords = FakePasswords;
  for (const Case &C : Cases) {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gHandshakeLinks.BootFlowProcess = FlowChoosesOneShot;
    gHandshake.SystemAccessLevel = C.AccessLevel;
    gPasswords = C.Passwords;
    gOneShot = OneShotRecord{};
    gOneShot.Result = EFI_ABORTED;
    EXPECT_EQ(RunPostHandshake(), C.Result) << C.What;
    EXPECT_EQ(gOneShot.Calls, C.Calls) << C.What;
    EXPECT_EQ(Started, 0) << C.What;
    EXPECT_EQ(gHandshake.Depth, 0u) << C.What;
    EXPECT_EQ(gHandshake.CurrentBootFlow, 0u) << C.What;
    EXPECT_EQ(ReadBootFlowVariable(nullptr), 0u) << C.What;
  }
  ResetBootFlowLinks();
  FreeBootOptions();
}

// The ConOut calls since From, as "Kind Arg" words.
std::vector<std::string> ConsoleCallsSince(size_t From) {
  std::vector<std::string> Calls;
  const auto &Log = host::TextCallLog();
  for (size_t I = From; I < Log.size(); I++)
    Calls.push_back(std::string(host::TextCallKindName(Log[I].Kind)) + " " + std::to_string(Log[I].Arg0));
  return Calls;
}

TEST_F(OneShotLaunchTest, AShellArrivingWhileTheImageRunsTakesTheConsole) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  for (const EFI_GUID &Shell : kShellGuids) {
    std::vector<std::string> Seen;
    bool WatchedBefore = false, WatchedAfter = true;
    host::RegisterSimulatedImage("shell", [&](EFI_HANDLE, EFI_SYSTEM_TABLE *St) {
      WatchedBefore = ShellWatched();
      size_t From = host::TextCallLog().size();
      EFI_HANDLE H = nullptr;
      EFI_GUID G = Shell;
      EXPECT_EQ(St->BootServices->InstallProtocolInterface(&H, &G, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
      Seen = ConsoleCallsSince(From);
      WatchedAfter = ShellWatched();
      St->BootServices->UninstallProtocolInterface(H, &G, nullptr);
      return EFI_SUCCESS;
    });
    auto Path = FilePath(u"\\shell.efi");
    ASSERT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), "shell"));
    EXPECT_EQ(Launch(Path), EFI_SUCCESS);
    EXPECT_TRUE(WatchedBefore);
    EXPECT_FALSE(WatchedAfter);  // both notifications end with the first arrival
    EXPECT_EQ(Seen, (std::vector<std::string>{"ClearScreen 0", "EnableCursor 1", "SetMode 3"}));
  }
}

TEST_F(OneShotLaunchTest, AShellArrivingAfterTheImageReturnedChangesNothing) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  EXPECT_EQ(Launch(OsPath), EFI_SUCCESS);
  EXPECT_FALSE(ShellWatched());
  size_t From = host::TextCallLog().size();
  for (const EFI_GUID &Shell : kShellGuids) {
    EFI_HANDLE H = nullptr;
    EFI_GUID G = Shell;
    ASSERT_EQ(Bs->InstallProtocolInterface(&H, &G, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
    Bs->UninstallProtocolInterface(H, &G, nullptr);
  }
  EXPECT_TRUE(ConsoleCallsSince(From).empty());
}

TEST_F(OneShotLaunchTest, RegisteringTheShellNotificationsAgainReplacesTheFirstPair) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  ASSERT_EQ(RegisterShellNotifications(), EFI_SUCCESS);
  ASSERT_EQ(RegisterShellNotifications(), EFI_SUCCESS);
  // Two arrivals: the first is handled once and ends the watch; a pair left
  // over from the first registration would handle the second as well.
  size_t From = host::TextCallLog().size();
  for (int Arrival = 0; Arrival < 2; Arrival++) {
    EFI_HANDLE H = nullptr;
    EFI_GUID G = kShellGuids[1];
    ASSERT_EQ(Bs->InstallProtocolInterface(&H, &G, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
    Bs->UninstallProtocolInterface(H, &G, nullptr);
  }
  EXPECT_EQ(ConsoleCallsSince(From), (std::vector<std::string>{"ClearScreen 0", "EnableCursor 1", "SetMode 3"}));
  EXPECT_FALSE(ShellWatched());
}

}  // namespace
