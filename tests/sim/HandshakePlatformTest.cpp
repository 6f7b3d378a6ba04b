// Whole boots in which the platform takes part in the handshake: its
// one-shot boot protocol, its CMOS-failure protocols, and an OS loader the
// platform's security check refuses. The platform's side is played by fakes
// installed once the board's devices are connected.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CmosFailureProtocol.h"
#include "HandshakeScenario.h"
#include "OneShotBootProtocol.h"
#include "SetupGuids.h"
#include "Simulator.h"
#include "board/SampleBoard.h"
#include "core/Images.h"
#include "core/Machine.h"

namespace {

using namespace scenario;

const EFI_GUID kBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;

struct InProcessRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::string NvramAfter;
};

// One boot of the sample board on Nvram (the board's own when empty), with
// Platform run once the devices are connected.
InProcessRun RunWithPlatform(const std::string &Name, const std::string &Nvram, std::function<void()> Platform,
                             const std::string &Script = "", bool Pointer = true) {
  auto Dir = TempFolder("handshake-platform-" + Name);
  sim::Options O;
  O.Headless = true;
  O.Pointer = Pointer;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  if (!Nvram.empty()) std::ofstream(O.NvramPath) << Nvram;
  if (!Script.empty()) {
    O.ScriptPath = (Dir / "script.txt").string();
    std::ofstream(O.ScriptPath) << Script;
  }
  O.AfterConnect = [&Platform](unsigned) { Platform(); };
  InProcessRun R;
  R.Result = sim::RunSimulation(O);
  std::istringstream In(ReadFile(O.TracePath));
  std::string Line;
  while (std::getline(In, Line)) R.Trace.push_back(Line);
  R.NvramAfter = ReadFile(O.NvramPath);
  std::filesystem::remove_all(Dir);
  return R;
}

int FindIn(const InProcessRun &R, const std::string &Text, int From = 0) {
  for (size_t I = (size_t)From; I < R.Trace.size(); I++)
    if (R.Trace[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

std::string TraceOf(const InProcessRun &R) {
  std::string T;
  for (const std::string &L : R.Trace) T += L + "\n";
  return T;
}

void SetOneShotFlow() {
  EFI_GUID G = kBootFlowGuid;
  UINT32 Flow = 7;
  host::Current().RuntimeServices()->SetVariable((CHAR16 *)u"BootFlow", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, 4,
                                                 &Flow);
}

int gOneShotCalls;
EFI_STATUS EFIAPI PlatformBoot(VOID) {
  gOneShotCalls++;
  return EFI_SUCCESS;
}
ONE_SHOT_BOOT_PROTOCOL gOneShot = {PlatformBoot};

TEST(HandshakePlatform, TheOneShotFlowHandsItsBootToThePlatformAndReturns) {
  gOneShotCalls = 0;
  InProcessRun R = RunWithPlatform("one-shot", "", [] {
    SetOneShotFlow();
    EFI_HANDLE H = nullptr;
    EFI_GUID G = ONE_SHOT_BOOT_PROTOCOL_GUID;
    host::Current().BootServices()->InstallProtocolInterface(&H, &G, EFI_NATIVE_INTERFACE, &gOneShot);
  });
  EXPECT_EQ(gOneShotCalls, 1);
  // The platform booted: the handshake returns its status and the OS loader
  // on the disk is never loaded by the setup driver.
  EXPECT_EQ(R.Result.EndLine, "halted") << TraceOf(R);
  EXPECT_GE(FindIn(R, "the handshake returned 0x0; nothing booted"), 0) << TraceOf(R);
  EXPECT_EQ(FindIn(R, "image.load PciRoot(0x0)/Pci(0x11,0x0)"), -1) << TraceOf(R);
  // The launch's signals around the platform's boot, the first attempt's
  // signal, then BootFlow written back before the handshake returns.
  int Before = FindIn(R, "install 3677770F-EFB2-43B2-B8AE-B302E9604882");
  int After = FindIn(R, "install 8C12A959-70BC-4362-B437-B80514A1916E", Before);
  int First = FindIn(R, "install C48D651C-9D0E-4CE7-AD39-EDD1AB836B30", After);
  int Reset = FindIn(R, "variable.set BootFlow", First);
  ASSERT_GE(Before, 0) << TraceOf(R);
  EXPECT_GT(After, Before) << TraceOf(R);
  EXPECT_GT(First, After) << TraceOf(R);
  EXPECT_GT(Reset, First) << TraceOf(R);
  EXPECT_GT(FindIn(R, "the handshake returned", Reset), Reset) << TraceOf(R);
}

TEST(HandshakePlatform, WithoutThePlatformsProtocolTheOneShotFlowEndsUnsupported) {
  InProcessRun R = RunWithPlatform("one-shot-none", "", SetOneShotFlow);
  EXPECT_EQ(R.Result.EndLine, "halted") << TraceOf(R);
  EXPECT_GE(FindIn(R, "the handshake returned 0x8000000000000003; nothing booted"), 0) << TraceOf(R);
  EXPECT_EQ(FindIn(R, "image.load PciRoot(0x0)/Pci(0x11,0x0)"), -1) << TraceOf(R);
}

struct CmosPlatform {
  CMOS_FAILURE_PROTOCOL Failure{};
  CMOS_FAILURE_JUDGE_PROTOCOL Judge{};
  int Prompts = 0;
} gCmos;

EFI_STATUS EFIAPI CmosPrompt(UINT8 *Result) {
  gCmos.Prompts++;
  *Result = 1;  // the user asks for setup
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CmosPrepare(VOID) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI CmosJudge(CMOS_FAILURE_PROTOCOL *) { return EFI_SUCCESS; }

TEST(HandshakePlatform, ALostCmosIsPromptedSetupIsAskedForAndTheBootGoesOn) {
  gCmos = CmosPlatform{};
  gCmos.Failure.Failure = 1;
  gCmos.Failure.Prompt = CmosPrompt;
  gCmos.Failure.Prepare = CmosPrepare;
  gCmos.Judge.Judge = CmosJudge;
  std::string Nvram = NvramWith("", "C89DC9C7-5105-472C-A743-B1621E142B41 CMOSfailflag 0x7 0001\n");
  InProcessRun R = RunWithPlatform("cmos", Nvram, [] {
    EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
    EFI_HANDLE A = nullptr, B = nullptr;
    EFI_GUID Failure = CMOS_FAILURE_PROTOCOL_GUID, Judge = CMOS_FAILURE_JUDGE_PROTOCOL_GUID;
    Bs->InstallProtocolInterface(&A, &Failure, EFI_NATIVE_INTERFACE, &gCmos.Failure);
    Bs->InstallProtocolInterface(&B, &Judge, EFI_NATIVE_INTERFACE, &gCmos.Judge);
  }, "at 1000\nkey ESC\nwait 500\nkey ENTER\n");
  EXPECT_EQ(gCmos.Prompts, 1);
  // Setup opens before the first boot attempt; Esc and Ok leave it, the boot goes
  // on and the OS loader boots.
  int Setup = FindIn(R, "RunSetup: Success");
  ASSERT_GE(Setup, 0) << TraceOf(R);
  EXPECT_GT(FindIn(R, kLoaderLoad + kBootLoaded, Setup), Setup) << TraceOf(R);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << TraceOf(R);
  // The next boot is not told again.
  EXPECT_NE(R.NvramAfter.find("CMOSfailflag 0x7 0000"), std::string::npos) << R.NvramAfter;
}

TEST(HandshakePlatform, AnOsLoaderTheSecurityCheckRefusesShowsTheViolationAndNeverRuns) {
  InProcessRun R = RunWithPlatform("refused", "", [] {
    host::ImageOptions Refused;
    Refused.Kind = host::ImageKind::Application;
    Refused.LoadStatus = EFI_SECURITY_VIOLATION;
    host::RegisterSimulatedImage(
        sim::kOsLoaderImageName, [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }, Refused);
  }, "at 8000\nkey ENTER\nat 9000\nkey ENTER\n",  // each of the two refused loads shows the box
     false);  // and setup, which cannot start without a pointer, comes in between
  int Load = FindIn(R, kLoaderLoad + "HD(1,GPT,3C1D3F4E-8A36-4B1F-9C2E-6E7A8B9C0D1E,0x800,0x8000000)/"
                                     "\\EFI\\BOOT\\BOOTX64.EFI status=0x800000000000001A");
  ASSERT_GE(Load, 0) << TraceOf(R);
  int Box = FindIn(R, "POST option box: [Secure Boot Violation]", Load);
  EXPECT_GT(Box, Load) << TraceOf(R);
  EXPECT_GT(FindIn(R, "POST option box answered 0", Box), Box) << TraceOf(R);
  // The refused image is unloaded and never started; nothing else boots.
  EXPECT_EQ(FindIn(R, "image.start PciRoot(0x0)/Pci(0x11,0x0)"), -1) << TraceOf(R);
  EXPECT_EQ(R.Result.EndLine, "halted") << TraceOf(R);
}

}  // namespace
