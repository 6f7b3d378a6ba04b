// What the handshake makes sure of before waiting and booting: the console
// started once, the variable cache built, the 500 ms key-poll timer closed,
// and a short password variable repaired before any boot.
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "BootFixture.h"
#include "EngineBlob.h"
#include "SetupGuids.h"
#include "SetupTypes.h"
#include "boot/Handshake.h"
#include "core/Clock.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/VariableStore.h"
#include "textui/Console.h"

namespace {

const EFI_GUID kPasswordGuid = ELBZOP_SETUP_VARIABLE_GUID;

// Five cache-only slots before the password variable, one after it.
const char *const kBlob = R"(
blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418
variable index=0 name=Slot0 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=1 name=Slot1 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=2 name=Slot2 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=3 name=Slot3 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=4 name=Slot4 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=5 name=PasswordVar guid=C811FA38-42C8-4579-A9BB-60E94EDDFB34 size=81
variable index=6 name=Slot6 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
page
)";

int gLanguageBuilds;
VOID EFIAPI CountLanguageBuilds(VOID) { gLanguageBuilds++; }

int gPolls;
VOID EFIAPI CountPoll(VOID *, VOID *) { gPolls++; }

// The password variable's size when the default-boot hook ran; -1 absent.
std::vector<long> gSizeAtDefaultBoot;
long PasswordSize() {
  EFI_GUID G = kPasswordGuid;
  UINTN Size = 0;
  UINT8 Probe = 0;
  EFI_STATUS Status = host::Current().RuntimeServices()->GetVariable((CHAR16 *)u"PasswordVar", &G, nullptr, &Size,
                                                                     &Probe);
  return Status == EFI_BUFFER_TOO_SMALL || Status == EFI_SUCCESS ? (long)Size : -1;
}
VOID EFIAPI RecordAtDefaultBoot(VOID) { gSizeAtDefaultBoot.push_back(PasswordSize()); }

const HOOK_HANDLER kPoll[] = {{.Args = CountPoll}};
const HOOK_HANDLER kDefaultBoot[] = {{.Void = RecordAtDefaultBoot}};
const HOOK_GROUP kHooks[] = {
    {HOOK_POST_KEY_POLL, HookShapeArgs, {.Args = nullptr}, kPoll, 1},
    {HOOK_DEFAULT_BOOT, HookShapeVoid, {.Void = nullptr}, kDefaultBoot, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

EFI_STATUS EFIAPI FlowSkipsTheWait(VOID) { return EFI_NOT_STARTED; }
int gSetupRuns;
EFI_STATUS EFIAPI SetupCannotStart(VOID) {
  gSetupRuns++;
  return EFI_NOT_FOUND;
}

// Variable 2 is the global Timeout, in seconds.
const char *const kTimeoutBlob = R"(
blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418
variable index=0 name=Slot0 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=1 name=Slot1 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=2 name=Timeout guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C size=2
page
)";

uint64_t gWaitStartMs;
uint64_t NowMs() { return host::Now100ns() / 10000; }
VOID EFIAPI EndTheWaitAfterOneSecond(VOID) {
  if (NowMs() - gWaitStartMs >= 1000) gHandshake.WaitDone = 1;
}
const HOOK_HANDLER kEndWait[] = {{.Void = EndTheWaitAfterOneSecond}};
const HOOK_GROUP kWaitHooks[] = {
    {HOOK_POST_WAIT, HookShapeVoid, {.Void = nullptr}, kEndWait, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

class HandshakeSetupDataTest : public BootTest {
 protected:
  HandshakeSetupDataTest() {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gHandshakeLinks.BootFlowProcess = FlowSkipsTheWait;
    gHandshakeLinks.RunSetup = SetupCannotStart;
    gLanguageBuilds = gPolls = gSetupRuns = 0;
    gSizeAtDefaultBoot.clear();
    gTextUiExternals.InitPlatformLanguages = CountLanguageBuilds;
    OldHooks = SelectHookTable(kHooks);
  }
  ~HandshakeSetupDataTest() override {
    SelectHookTable(OldHooks);
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  void LoadBlob() {
    blobtool::BlobSpec Desc = blobtool::ParseBlobDescription(kBlob, "test");
    ASSERT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(Desc)), EFI_SUCCESS);
  }
  void SetPassword(const std::vector<uint8_t> &Bytes) {
    EFI_GUID G = kPasswordGuid;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PasswordVar", &G, 7, Bytes.size(), (VOID *)Bytes.data()),
              EFI_SUCCESS);
  }
  std::vector<uint8_t> Password() {
    EFI_GUID G = kPasswordGuid;
    std::vector<uint8_t> B(256);
    UINTN Size = B.size();
    if (M.RuntimeServices()->GetVariable((CHAR16 *)u"PasswordVar", &G, nullptr, &Size, B.data()) != EFI_SUCCESS)
      return {};
    B.resize(Size);
    return B;
  }
  const HOOK_GROUP *OldHooks = nullptr;
};

TEST_F(HandshakeSetupDataTest, TheConsoleStartsOnceWhetherTheNotificationOrTheHandshakeStartsIt) {
  struct Case {
    const char *What;
    BOOLEAN StartedBefore;
    int Builds;  // console start-ups (each builds the language table)
  } Cases[] = {
      {"console not started yet: the handshake starts it", FALSE, 1},
      {"started by the arrival notification: left alone", TRUE, 0},
  };
  for (const Case &C : Cases) {
    gPostServices.ConsoleStarted = C.StartedBefore;
    gPostServices.ConsoleFlags[0] = C.StartedBefore;
    gLanguageBuilds = 0;
    PrepareHandshakeConsole();
    EXPECT_EQ(gLanguageBuilds, C.Builds) << C.What;
    EXPECT_TRUE(gPostServices.ConsoleStarted) << C.What;
    EXPECT_EQ(gPostServices.ConsoleFlags[0], 1) << C.What;
    // A second call never starts it again.
    PrepareHandshakeConsole();
    EXPECT_EQ(gLanguageBuilds, C.Builds) << C.What;
  }
}

TEST_F(HandshakeSetupDataTest, ThePostKeyPollTimerIsClosedNotJustForgotten) {
  gPostServices.ConsoleStarted = TRUE;
  ASSERT_EQ(StartPostTimer(), EFI_SUCCESS);
  ASSERT_NE(gTextScreen.PostTimerEvent, nullptr);
  EFI_EVENT Timer = gTextScreen.PostTimerEvent;
  Bs->Stall(1000000);  // two periods: the timer runs
  EXPECT_GE(gPolls, 2);
  PrepareHandshakeConsole();
  EXPECT_EQ(gTextScreen.PostTimerEvent, nullptr);
  EXPECT_EQ(Bs->CheckEvent(Timer), EFI_INVALID_PARAMETER);  // the event is gone
  int Polls = gPolls;
  Bs->Stall(2000000);
  EXPECT_EQ(gPolls, Polls);
  // Without a timer there is nothing to close.
  PrepareHandshakeConsole();
  EXPECT_EQ(gTextScreen.PostTimerEvent, nullptr);
}

TEST_F(HandshakeSetupDataTest, TheVariableCacheIsBuiltOnlyWhenThereIsNone) {
  LoadBlob();
  gPostServices.ConsoleStarted = TRUE;
  ASSERT_EQ(gVariableStore.SetupVariableCache.Entries, nullptr);
  SetPassword(std::vector<uint8_t>(81, 0x11));
  PrepareHandshakeConsole();
  ASSERT_NE(gVariableStore.SetupVariableCache.Entries, nullptr);
  UINT8 Byte = 0;
  EXPECT_EQ(GetVariableValue(VAR_INDEX_PASSWORD, 0, 1, &Byte, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Byte, 0x11);
  // An existing cache keeps what setup changed in it.
  UINT8 Edited = 0x22;
  ASSERT_EQ(SetVariableValueQuiet(VAR_INDEX_PASSWORD, 0, 1, &Edited), EFI_SUCCESS);
  SETUP_VARIABLE_ENTRY *Entries = gVariableStore.SetupVariableCache.Entries;
  PrepareHandshakeConsole();
  EXPECT_EQ(gVariableStore.SetupVariableCache.Entries, Entries);
  EXPECT_EQ(GetVariableValue(VAR_INDEX_PASSWORD, 0, 1, &Byte, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Byte, 0x22);
}

TEST_F(HandshakeSetupDataTest, AShortPasswordVariableIsRewrittenAtFullSizeBeforeAnyBoot) {
  struct Case {
    const char *What;
    std::vector<uint8_t> Stored;  // empty: absent
    bool Reloaded;
  } Cases[] = {
      {"absent", {}, true},
      {"40 bytes", std::vector<uint8_t>(40, 0x5A), true},
      {"80 bytes", std::vector<uint8_t>(80, 0x5A), true},
      {"81 bytes", std::vector<uint8_t>(81, 0x5A), false},
  };
  for (const Case &C : Cases) {
    LoadBlob();
    ResetHandshakeState();
    ResetHandshakeLinks();
    gHandshakeLinks.BootFlowProcess = FlowSkipsTheWait;
    gHandshakeLinks.RunSetup = SetupCannotStart;
    gSizeAtDefaultBoot.clear();
    EFI_GUID G = kPasswordGuid;
    M.RuntimeServices()->SetVariable((CHAR16 *)u"PasswordVar", &G, 7, 0, nullptr);
    if (!C.Stored.empty()) SetPassword(C.Stored);
    RunPostHandshake();
    std::vector<uint8_t> After = Password();
    ASSERT_EQ(After.size(), 81u) << C.What;
    // The stored bytes are kept; what was missing reads as zeros.
    for (size_t I = 0; I < 81; I++) {
      uint8_t Expected = I < C.Stored.size() && I < 80 ? C.Stored[I] : 0;
      if (C.Stored.size() == 81) Expected = C.Stored[I];
      ASSERT_EQ(After[I], Expected) << C.What << " byte " << I;
    }
    // Repaired before the first boot, then never again.
    ASSERT_FALSE(gSizeAtDefaultBoot.empty()) << C.What;
    for (long Size : gSizeAtDefaultBoot) EXPECT_EQ(Size, 81) << C.What;
    // The reload's tables and cache are released by the clean-up.
    EXPECT_EQ(gVariableStore.SetupVariableCache.Entries == nullptr, C.Reloaded) << C.What;
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
  }
}

TEST_F(HandshakeSetupDataTest, WithoutAPasswordVariableInTheListNothingIsReloaded) {
  // No setup data at all: no variable 5.
  ReloadShortPasswordVariable();
  EXPECT_EQ(Password(), std::vector<uint8_t>{});
  EXPECT_EQ(gVariableStore.SetupVariableCache.Entries, nullptr);
}

TEST_F(HandshakeSetupDataTest, ANestedCallRunsSetupWithoutTouchingThePasswordVariable) {
  LoadBlob();
  SetPassword(std::vector<uint8_t>(10, 1));
  gPostServices.ConsoleStarted = TRUE;
  gHandshake.Depth = 1;  // a first call is running
  EXPECT_EQ(RunPostHandshake(), EFI_NOT_FOUND);
  EXPECT_EQ(gSetupRuns, 1);
  EXPECT_EQ(Password().size(), 10u);
  EXPECT_TRUE(gSizeAtDefaultBoot.empty());
}

// The wait is kept in tenths of a second: a timeout too long for that waits
// the longest it can rather than wrapping round to a short wait. The hook
// ends each wait after a second; a short timeout ends it sooner.
TEST_F(HandshakeSetupDataTest, TimeoutsTooLongForTenthsWaitTheLongestInstead) {
  ASSERT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(blobtool::ParseBlobDescription(kTimeoutBlob, "test"))),
            EFI_SUCCESS);
  SelectHookTable(kWaitHooks);
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  struct Case {
    uint16_t Seconds;
    uint64_t AtLeastMs, AtMostMs;
  } Cases[] = {{0, 0, 0}, {1, 1000, 1000}, {6553, 1000, 1001}, {6554, 1000, 1001}, {13108, 1000, 1001},
               {0xFFFE, 1000, 1001}};
  for (const Case &C : Cases) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"Timeout", &Global, 7, 2, (VOID *)&C.Seconds), EFI_SUCCESS);
    ResetHandshakeState();
    ResetHandshakeLinks();
    gHandshakeLinks.RunSetup = SetupCannotStart;
    gWaitStartMs = NowMs();
    RunPostHandshake();
    uint64_t Waited = NowMs() - gWaitStartMs;
    EXPECT_GE(Waited, C.AtLeastMs) << C.Seconds;
    EXPECT_LE(Waited, C.AtMostMs) << C.Seconds;
  }
}

}  // namespace
