// Two steps of the handshake that depend on the platform: the CMOS-failure
// check through the platform's two protocols, and the key byte waiting in the
// keyboard controller at the start of a one-shot boot.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "CmosFailureProtocol.h"
#include "SetupGuids.h"
#include "SignalRecorder.h"
#include "boot/Handshake.h"
#include "core/Clock.h"
#include "core/Hardware.h"
#include "engine/hooks/Hooks.h"

namespace {

const EFI_GUID kBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;
const EFI_GUID kSetupGuid = SETUP_VARIABLE_GUID;
const EFI_GUID kCmosFlagGuid = CMOS_FAIL_FLAG_VARIABLE_GUID;
const EFI_GUID kKeysPolled = KEYS_POLLED_SIGNAL_GUID;

// What the platform's fakes saw and answer.
struct CmosFakes {
  int Prepares = 0;
  int Prompts = 0;
  int Judged = 0;
  CMOS_FAILURE_PROTOCOL *JudgedWith = nullptr;
  EFI_STATUS JudgeResult = EFI_SUCCESS;
  EFI_STATUS PromptStatus = EFI_SUCCESS;
  UINT8 PromptResult = 0;
  SignalRecorder *Signals = nullptr;
  size_t SignalsAtPrompt = 0;
} gCmos;

EFI_STATUS EFIAPI FakePrepare(VOID) {
  gCmos.Prepares++;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FakePrompt(UINT8 *Result) {
  gCmos.Prompts++;
  if (gCmos.Signals != nullptr) gCmos.SignalsAtPrompt = gCmos.Signals->Seen.size();
  *Result = gCmos.PromptResult;
  return gCmos.PromptStatus;
}
EFI_STATUS EFIAPI FakeJudge(CMOS_FAILURE_PROTOCOL *Failure) {
  gCmos.Judged++;
  gCmos.JudgedWith = Failure;
  return gCmos.JudgeResult;
}

int gSetupRuns;
EFI_STATUS EFIAPI CountingSetup(VOID) {
  gSetupRuns++;
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI FlowSkipsTheWait(VOID) { return EFI_NOT_STARTED; }

class HandshakeStepsTest : public BootTest {
 protected:
  HandshakeStepsTest() {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gCmos = CmosFakes{};
    gSetupRuns = 0;
    Cmos.Prompt = FakePrompt;
    Cmos.Prepare = FakePrepare;
  }
  ~HandshakeStepsTest() override {
    if (CmosHandle != nullptr) Bs->UninstallProtocolInterface(CmosHandle, &kCmosGuid, &Cmos);
    if (JudgeHandle != nullptr) Bs->UninstallProtocolInterface(JudgeHandle, &kJudgeGuid, &Judge);
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  void InstallCmos() {
    ASSERT_EQ(Bs->InstallProtocolInterface(&CmosHandle, &kCmosGuid, EFI_NATIVE_INTERFACE, &Cmos), EFI_SUCCESS);
  }
  void InstallJudge() {
    ASSERT_EQ(Bs->InstallProtocolInterface(&JudgeHandle, &kJudgeGuid, EFI_NATIVE_INTERFACE, &Judge), EFI_SUCCESS);
  }
  void SetBootFlow(UINT32 Value) {
    EFI_GUID G = kBootFlowGuid;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"BootFlow", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, 4, &Value),
              EFI_SUCCESS);
  }
  UINT32 BootFlow() {
    EFI_GUID G = kBootFlowGuid;
    UINT32 V = 0xDEAD;
    UINTN Size = 4;
    return M.RuntimeServices()->GetVariable((CHAR16 *)u"BootFlow", &G, nullptr, &Size, &V) == EFI_SUCCESS ? V : 0xDEAD;
  }
  // Setup of Size bytes with the given bytes set; Size 0 deletes it.
  void SetSetup(size_t Size, const std::vector<std::pair<size_t, uint8_t>> &Bytes) {
    std::vector<uint8_t> Data(Size, 0);
    for (auto [At, V] : Bytes) Data[At] = V;
    EFI_GUID G = kSetupGuid;
    M.RuntimeServices()->SetVariable((CHAR16 *)u"Setup", &G, 7, Size, Data.data());
  }
  void SetCmosFlag(std::vector<uint8_t> Flag) {
    EFI_GUID G = kCmosFlagGuid;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"CMOSfailflag", &G, 7, Flag.size(), Flag.data()),
              EFI_SUCCESS);
  }
  std::vector<uint8_t> CmosFlag(UINT32 *Attributes = nullptr) {
    EFI_GUID G = kCmosFlagGuid;
    uint8_t B[8];
    UINTN Size = sizeof(B);
    if (M.RuntimeServices()->GetVariable((CHAR16 *)u"CMOSfailflag", &G, Attributes, &Size, B) != EFI_SUCCESS)
      return {};
    return std::vector<uint8_t>(B, B + Size);
  }

  EFI_GUID kCmosGuid = CMOS_FAILURE_PROTOCOL_GUID;
  EFI_GUID kJudgeGuid = CMOS_FAILURE_JUDGE_PROTOCOL_GUID;
  CMOS_FAILURE_PROTOCOL Cmos{};
  CMOS_FAILURE_JUDGE_PROTOCOL Judge{FakeJudge};
  EFI_HANDLE CmosHandle = nullptr, JudgeHandle = nullptr;
};

TEST_F(HandshakeStepsTest, WithoutTheCmosFailureProtocolTheCheckDoesNothing) {
  InstallJudge();
  SetCmosFlag({0, 1});
  CheckCmosFailure(CmosFlag().data());
  EXPECT_EQ(gCmos.Judged, 0);
  EXPECT_EQ(CmosFlag(), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
}

TEST_F(HandshakeStepsTest, ThePreparationThePromptAndItsAnswer) {
  struct Case {
    const char *What;
    UINT32 Flow;
    size_t SetupSize;  // 0: no Setup variable
    std::vector<std::pair<size_t, uint8_t>> SetupBytes;
    UINT8 Failure, Second;
    bool Judge;
    EFI_STATUS JudgeResult, PromptStatus;
    UINT8 PromptResult;
    int Prepares, Prompts;
    UINT8 FailureAfter, EnterSetup;
  } Cases[] = {
      {"no judge: only the preparation", 0, 0, {}, 1, 0, false, EFI_SUCCESS, EFI_SUCCESS, 0, 1, 0, 1, 0},
      {"the judge keeps it quiet", 0, 0, {}, 1, 0, true, EFI_UNSUPPORTED, EFI_SUCCESS, 0, 1, 0, 1, 0},
      {"shown, the user goes on", 0, 0, {}, 1, 0, true, EFI_SUCCESS, EFI_SUCCESS, 0, 1, 1, 1, 0},
      {"shown, the user asks for setup", 0, 0, {}, 1, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1, 1, 1, 1, 1},
      {"the prompt's status asks for setup", 0, 0, {}, 1, 0, true, EFI_SUCCESS, 0x88000001ULL, 0, 1, 1, 1, 1},
      {"the second failure byte is shown too", 0, 0, {}, 0, 1, true, EFI_SUCCESS, EFI_SUCCESS, 0, 1, 1, 0, 0},
      {"nothing failed", 0, 0, {}, 0, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1, 1, 0, 0, 0},
      {"one-shot: the failure byte is cleared", 7, 456, {{4, 1}}, 1, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1, 1, 0, 0,
       0},
      {"one-shot: Setup byte 5 of 2 skips the preparation", 7, 456, {{4, 1}, {5, 2}}, 0, 0, true, EFI_SUCCESS,
       EFI_SUCCESS, 0, 0, 0, 0, 0},
      {"one-shot: Setup byte 4 of 0 skips the preparation", 7, 456, {}, 0, 0, true, EFI_SUCCESS, EFI_SUCCESS, 0, 0,
       0, 0, 0},
      {"one-shot: Setup reports the failure", 7, 456, {{366, 11}, {367, 1}}, 0, 0, true, EFI_SUCCESS, EFI_SUCCESS,
       1, 0, 1, 0, 1},
      {"one-shot: another report kind", 7, 456, {{366, 10}, {367, 1}}, 0, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1, 0,
       0, 0, 0},
      {"one-shot without Setup", 7, 0, {}, 1, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1, 0, 0, 0, 0},
      {"one-shot, Setup too large to read", 7, 600, {{4, 1}, {366, 11}, {367, 1}}, 0, 0, true, EFI_SUCCESS,
       EFI_SUCCESS, 1, 0, 0, 0, 0},
      {"one-shot, a short Setup reads zeros past its end", 7, 6, {{4, 1}}, 0, 0, true, EFI_SUCCESS, EFI_SUCCESS, 1,
       1, 0, 0, 0},
      {"out of the one-shot flow Setup does not count", 0, 456, {{366, 11}, {367, 1}}, 0, 0, true, EFI_SUCCESS,
       EFI_SUCCESS, 1, 1, 0, 0, 0},
  };
  InstallCmos();
  for (const Case &C : Cases) {
    if (C.Judge && JudgeHandle == nullptr) InstallJudge();
    if (!C.Judge && JudgeHandle != nullptr) {
      Bs->UninstallProtocolInterface(JudgeHandle, &kJudgeGuid, &Judge);
      JudgeHandle = nullptr;
    }
    SetBootFlow(C.Flow);
    SetSetup(C.SetupSize, C.SetupBytes);
    gCmos = CmosFakes{};
    gCmos.JudgeResult = C.JudgeResult;
    gCmos.PromptStatus = C.PromptStatus;
    gCmos.PromptResult = C.PromptResult;
    Cmos.Failure = C.Failure;
    Cmos.SecondFailure = C.Second;
    gHandshake.EnterSetupRequest = 0;
    gHandshake.CurrentBootFlow = 0x33;
    CheckCmosFailure(nullptr);
    EXPECT_EQ(gCmos.Prepares, C.Prepares) << C.What;
    EXPECT_EQ(gCmos.Prompts, C.Prompts) << C.What;
    EXPECT_EQ(Cmos.Failure, C.FailureAfter) << C.What;
    EXPECT_EQ(gHandshake.EnterSetupRequest, C.EnterSetup) << C.What;
    if (C.Judge) {
      EXPECT_EQ(gCmos.JudgedWith, &Cmos) << C.What;
    }
    // Setup asked for drops the flow, in memory and in BootFlow.
    EXPECT_EQ(gHandshake.CurrentBootFlow, C.EnterSetup ? 0u : 0x33u) << C.What;
    EXPECT_EQ(BootFlow(), C.EnterSetup ? 0u : C.Flow) << C.What;
  }
}

TEST_F(HandshakeStepsTest, AFailureFlagIsClearedOnlyOnceTheUserWasTold) {
  struct Case {
    const char *What;
    std::vector<uint8_t> Flag;  // empty: the flag could not be read
    EFI_STATUS JudgeResult;
    std::vector<uint8_t> After;
  } Cases[] = {
      {"told: byte 1 cleared, byte 0 kept", {0x5A, 1}, EFI_SUCCESS, {0x5A, 0}},
      {"not told", {0x5A, 1}, EFI_UNSUPPORTED, {0x5A, 1}},
      {"no failure in the flag", {0x5A, 0}, EFI_SUCCESS, {0x5A, 0}},
  };
  InstallCmos();
  InstallJudge();
  Cmos.Failure = 1;
  for (const Case &C : Cases) {
    SetCmosFlag(C.Flag);
    gCmos = CmosFakes{};
    gCmos.JudgeResult = C.JudgeResult;
    std::vector<uint8_t> Read = CmosFlag();
    CheckCmosFailure(Read.data());
    UINT32 Attributes = 0;
    EXPECT_EQ(CmosFlag(&Attributes), C.After) << C.What;
    EXPECT_EQ(Attributes, 7u) << C.What;
    Cmos.Failure = 1;
  }
  // A flag of the wrong size is not read at all.
  SetCmosFlag({0x5A, 1, 0});
  UINT8 Flag[CMOS_FAIL_FLAG_SIZE];
  EXPECT_FALSE(ReadCmosFailFlag(Flag));
  SetCmosFlag({1});
  EXPECT_FALSE(ReadCmosFailFlag(Flag));
}

TEST_F(HandshakeStepsTest, ThePromptAfterTheKeysWerePolledLeadsIntoSetupBeforeAnyBoot) {
  InstallCmos();
  InstallJudge();
  Cmos.Failure = 1;
  gCmos.PromptResult = 1;
  SetCmosFlag({0, 1});
  gHandshakeLinks.RunSetup = CountingSetup;
  SignalRecorder Signals({{kKeysPolled, "keys polled"}});
  gCmos.Signals = &Signals;
  uint64_t Before = host::Now100ns();
  RunPostHandshake();
  gCmos.Signals = nullptr;
  EXPECT_EQ(gCmos.Prompts, 1);
  EXPECT_EQ(gCmos.SignalsAtPrompt, 1u);  // after the keys-polled signal
  EXPECT_GE(gSetupRuns, 1);
  EXPECT_EQ(CmosFlag(), (std::vector<uint8_t>{0, 0}));
  // Setup was asked for: the ten-second wait was cut short.
  EXPECT_LT(host::Now100ns() - Before, 10000000u);
}

// Each run of the POST key poll: when, and at which TPL.
struct Poll {
  uint64_t At100ns;
  EFI_TPL Tpl;
};
std::vector<Poll> gPolls;
VOID EFIAPI RecordPoll(VOID *, VOID *) {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  EFI_TPL Tpl = Bs->RaiseTPL(TPL_HIGH_LEVEL);
  Bs->RestoreTPL(Tpl);
  gPolls.push_back({host::Now100ns(), Tpl});
}
const HOOK_HANDLER kRecordPoll[] = {{.Args = RecordPoll}};
const HOOK_GROUP kPollTable[] = {
    {HOOK_POST_KEY_POLL, HookShapeArgs, {.Args = nullptr}, kRecordPoll, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

TEST_F(HandshakeStepsTest, AKeyByteWaitingAtAOneShotBootGetsASecondOfPolls) {
  struct Case {
    const char *What;
    UINT8 KbcStatus;
    UINT32 Flow;
    UINT8 EnterSetup;
    bool Polled;
  } Cases[] = {
      {"byte waiting in a one-shot boot", 0x1D, 7, 0, true},
      {"no byte waiting", 0x1C, 7, 0, false},
      {"not a one-shot boot", 0x1D, 0, 0, false},
      {"setup already asked for", 0x1D, 7, 1, false},
  };
  const HOOK_GROUP *Old = SelectHookTable(kPollTable);
  for (const Case &C : Cases) {
    ResetHandshakeState();
    ResetHandshakeLinks();
    // A console started before: its POST timer would add a poll of its own.
    gPostServices.ConsoleStarted = TRUE;
    gHandshakeLinks.BootFlowProcess = FlowSkipsTheWait;
    gHandshakeLinks.RunSetup = CountingSetup;
    gHandshake.EnterSetupRequest = C.EnterSetup;
    host::SetKbcStatus(C.KbcStatus);
    SetBootFlow(C.Flow);
    gPolls.clear();
    size_t Codes = host::PostCodes().size();
    uint64_t Start = host::Now100ns();
    RunPostHandshake();
    // No poll timer outlives the handshake.
    size_t Polls = gPolls.size();
    Bs->Stall(1000000);
    EXPECT_EQ(gPolls.size(), Polls) << C.What;
    std::vector<uint8_t> Written(host::PostCodes().begin() + Codes, host::PostCodes().end());
    EXPECT_EQ(Written, C.Polled ? std::vector<uint8_t>{C.KbcStatus} : std::vector<uint8_t>{}) << C.What;
    ASSERT_FALSE(gPolls.empty()) << C.What;
    if (!C.Polled) {
      // The first poll is the handshake's own, at once.
      EXPECT_EQ(gPolls[0].At100ns, Start) << C.What;
      continue;
    }
    // Every 100 ms from the timer, then once more after the second.
    size_t Timer = 0;
    while (Timer < gPolls.size() && gPolls[Timer].Tpl == TPL_CALLBACK) {
      EXPECT_EQ(gPolls[Timer].At100ns - Start, (Timer + 1) * 1000000u) << C.What << " poll " << Timer;
      Timer++;
    }
    EXPECT_GE(Timer, 9u) << C.What;
    ASSERT_LT(Timer, gPolls.size()) << C.What;
    EXPECT_EQ(gPolls[Timer].Tpl, (EFI_TPL)TPL_APPLICATION) << C.What;
    EXPECT_EQ(gPolls[Timer].At100ns - Start, 10000000u) << C.What;
  }
  SelectHookTable(Old);
  host::SetKbcStatus(0x1C);
}

}  // namespace
