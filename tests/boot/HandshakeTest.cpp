#include <algorithm>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "core/Clock.h"
#include "efi/Guids.h"
#include "engine/hooks/Hooks.h"

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
std::vector<std::string> gStarted;
int gSetupRuns;
EFI_STATUS gSetupResult;

EFI_STATUS EFIAPI FakeSetup(VOID) {
  gSetupRuns++;
  // A nested call while setup runs only runs setup again.
  if (gSetupRuns == 1 && gHandshake.Depth == 1) {
    EFI_STATUS Nested = RunPostHandshake();
    EXPECT_EQ(Nested, gSetupResult);
    EXPECT_EQ(gHandshake.Depth, 1u);
  }
  return gSetupResult;
}

int gPolls;
VOID EFIAPI PressSetupKeyOnThirdPoll(VOID *, VOID *) {
  if (++gPolls == 3) gHandshake.EnterSetupRequest = 1;
}
EFI_STATUS EFIAPI SetupThatCannotStart(VOID) {
  gStarted.push_back("setup");
  return EFI_NOT_FOUND;
}
const HOOK_HANDLER kPollHandlers[] = {{.Args = PressSetupKeyOnThirdPoll}};
const HOOK_GROUP kPollTable[] = {
    {HOOK_POST_KEY_POLL, HookShapeArgs, {.Args = nullptr}, kPollHandlers, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

// The wait's first poll comes after its timer was armed: from then on the
// services work again. A wait that would never end is broken off, so that
// the test fails instead of hanging (ten seconds of 1 ms polls are far fewer).
int gWaitPolls;
EFI_BOOT_SERVICES *gBrokenServices;
EFI_CREATE_EVENT gRealCreateEvent;
EFI_SET_TIMER gRealSetTimer;
VOID EFIAPI EndARunawayWait(VOID) {
  gBrokenServices->CreateEvent = gRealCreateEvent;
  gBrokenServices->SetTimer = gRealSetTimer;
  if (++gWaitPolls == 60000) gHandshake.EnterSetupRequest = 1;
}
const HOOK_HANDLER kWaitHandlers[] = {{.Void = EndARunawayWait}};
const HOOK_GROUP kWaitTable[] = {
    {HOOK_POST_WAIT, HookShapeVoid, {.Void = nullptr}, kWaitHandlers, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

EFI_STATUS EFIAPI NoEvent(UINT32, EFI_TPL, EFI_EVENT_NOTIFY, VOID *, EFI_EVENT *) { return EFI_OUT_OF_RESOURCES; }
EFI_STATUS EFIAPI NoRelativeTimer(EFI_EVENT, EFI_TIMER_DELAY Type, UINT64) {
  return Type == TimerRelative ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

class HandshakeTest : public BootTest {
 protected:
  HandshakeTest() {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gStarted.clear();
    gSetupRuns = 0;
    gSetupResult = EFI_SUCCESS;
  }
  ~HandshakeTest() override {
    FreeBootOptions();
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  void SetVar(const char16_t *Name, const std::vector<uint8_t> &Data) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, &kGlobal, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
  bool Exists(const char16_t *Name) {
    uint8_t B[8];
    UINTN Size = sizeof(B);
    return M.RuntimeServices()->GetVariable((CHAR16 *)Name, &kGlobal, nullptr, &Size, B) == EFI_SUCCESS;
  }
  void Option(uint16_t Number, uint32_t Attributes, const std::string &Name) {
    std::u16string File = u"\\" + std::u16string(Name.begin(), Name.end()) + u".efi";
    auto Path = FilePath(File);
    host::RegisterSimulatedImage(Name, [Name](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      gStarted.push_back(Name);
      return EFI_LOAD_ERROR;
    });
    ASSERT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), Name));
    char16_t VarName[9];
    const char16_t *Hex = u"0123456789ABCDEF";
    std::u16string N = u"Boot";
    for (int S = 12; S >= 0; S -= 4) N += Hex[(Number >> S) & 0xF];
    std::copy(N.begin(), N.end(), VarName);
    VarName[8] = 0;
    SetVar(VarName, LoadOptionOf(Attributes, u"Opt", Path));
  }
};

TEST_F(HandshakeTest, BootsBootNextThenTheActiveRunOfBootOrder) {
  Option(1, 1, "a");
  Option(2, 1, "b");
  Option(3, 0, "c");
  SetVar(u"BootOrder", {2, 0, 1, 0, 3, 0});
  SetVar(u"BootNext", {3, 0});
  uint64_t Before = host::Now100ns() / 10000;
  EFI_STATUS Status = RunPostHandshake();
  EXPECT_EQ(Status, EFI_NOT_FOUND);  // nothing booted and setup cannot run here
  ASSERT_GE(gStarted.size(), 3u);
  EXPECT_EQ(gStarted[0], "c");  // BootNext, even inactive
  EXPECT_EQ(gStarted[1], "b");
  EXPECT_EQ(gStarted[2], "a");
  EXPECT_EQ(std::count(gStarted.begin(), gStarted.end(), "c"), 1);
  EXPECT_FALSE(Exists(u"BootNext"));
  EXPECT_EQ(gHandshake.Depth, 0u);
  // The default timeout of ten seconds passed first.
  EXPECT_GE(host::Now100ns() / 10000 - Before, 10000u);
}

TEST_F(HandshakeTest, BootNextOfTheWrongSizeIsNeitherDeletedNorBooted) {
  Option(1, 1, "a");
  Option(3, 0, "c");  // inactive, so only BootNext could boot it
  SetVar(u"BootOrder", {1, 0});
  SetVar(u"BootNext", {3, 0, 0, 0});
  RunPostHandshake();
  EXPECT_TRUE(Exists(u"BootNext"));
  EXPECT_EQ(std::count(gStarted.begin(), gStarted.end(), "c"), 0);
  EXPECT_GE(std::count(gStarted.begin(), gStarted.end(), "a"), 1);
}

TEST_F(HandshakeTest, InactiveFirstEntryGoesToSetupAndNestedCallOnlyRunsSetup) {
  Option(1, 0, "a");
  Option(2, 1, "b");
  SetVar(u"BootOrder", {1, 0, 2, 0});
  gHandshakeLinks.RunSetup = FakeSetup;
  gSetupResult = EFI_NOT_FOUND;  // setup that cannot start ends the loop
  RunPostHandshake();
  // Normalisation moved the active option first, so it is tried.
  EXPECT_EQ(std::count(gStarted.begin(), gStarted.end(), "b"), 2);
  EXPECT_EQ(std::count(gStarted.begin(), gStarted.end(), "a"), 0);
  EXPECT_GE(gSetupRuns, 2);  // the outer run and the nested one
  EXPECT_EQ(gHandshake.SetupActive, 0);
  EXPECT_EQ(gPostServices.PostOutputEnabled, 1);
}

TEST_F(HandshakeTest, EmptyRunGoesStraightToSetup) {
  gHandshakeLinks.RunSetup = FakeSetup;
  gSetupResult = EFI_NOT_FOUND;
  RunPostHandshake();
  EXPECT_TRUE(gStarted.empty());
  EXPECT_GE(gSetupRuns, 1);
}

// When the timeout's timer cannot be made or set, the wait still ends after
// the timeout and the boot goes on, rather than waiting for ever.
TEST_F(HandshakeTest, AWaitWhoseTimerCannotBeArmedStillEndsAtTheTimeout) {
  struct Case {
    const char *Name;
    bool BreakCreate;
  } Cases[] = {{"no timer event", true}, {"timer not set", false}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetHandshakeState();
    gStarted.clear();
    Option(1, 1, "a");
    SetVar(u"BootOrder", {1, 0});
    gBrokenServices = Bs;
    gRealCreateEvent = Bs->CreateEvent;
    gRealSetTimer = Bs->SetTimer;
    if (C.BreakCreate) {
      Bs->CreateEvent = NoEvent;
    } else {
      Bs->SetTimer = NoRelativeTimer;
    }
    gWaitPolls = 0;
    const HOOK_GROUP *Old = SelectHookTable(kWaitTable);
    uint64_t Before = host::Now100ns() / 10000;
    RunPostHandshake();
    SelectHookTable(Old);
    Bs->CreateEvent = gRealCreateEvent;
    Bs->SetTimer = gRealSetTimer;
    EXPECT_GT(gWaitPolls, 0);
    EXPECT_LT(gWaitPolls, 60000) << "the wait did not end by itself";
    uint64_t Waited = host::Now100ns() / 10000 - Before;
    EXPECT_GE(Waited, 10000u);  // the default ten seconds
    EXPECT_LT(Waited, 12000u);
    ASSERT_FALSE(gStarted.empty());
    EXPECT_EQ(gStarted[0], "a");
  }
}

TEST_F(HandshakeTest, AKeyPolledDuringTheWaitEntersSetupBeforeAnyBoot) {
  Option(1, 1, "a");
  SetVar(u"BootOrder", {1, 0});
  gPolls = 0;
  gHandshakeLinks.RunSetup = SetupThatCannotStart;
  const HOOK_GROUP *Old = SelectHookTable(kPollTable);
  uint64_t Before = host::Now100ns() / 10000;
  RunPostHandshake();
  SelectHookTable(Old);
  ASSERT_FALSE(gStarted.empty());
  EXPECT_EQ(gStarted[0], "setup");
  EXPECT_LT(host::Now100ns() / 10000 - Before, 1000u);  // the wait ended long before its ten seconds
  EXPECT_EQ(gHandshake.Depth, 0u);
}

}  // namespace
