#include "Simulator.h"

#include "DriverModule.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

#include "Demo.h"
#include "FormPagesDump.h"
#include "PostServicesProtocol.h"
#include "TempFolders.h"
#include "Screenshot.h"
#include "Script.h"
#include "TextDump.h"
#include "Window.h"
#include "board/SampleBoard.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "core/NvramFile.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace sim {
namespace {

// The GUID under which the setup driver publishes its end-of-POST service.
constexpr EFI_GUID kPostServicesGuid = POST_SERVICES_PROTOCOL_GUID;

void EchoToStderr(const std::string &Line) { std::fprintf(stderr, "%s\n", Line.c_str()); }

const char *ResetName(EFI_RESET_TYPE Type) {
  switch (Type) {
    case EfiResetCold: return "Cold";
    case EfiResetWarm: return "Warm";
    case EfiResetShutdown: return "Shutdown";
    case EfiResetPlatformSpecific: return "PlatformSpecific";
  }
  return "Unknown";
}

// Makes the NVRAM file of the run: the user's, or a fresh copy of the board's.
// A new file is written as the store writes it (temporary file, flush,
// rename), so a run killed meanwhile leaves no file rather than a broken one.
bool PrepareNvram(const Options &O, std::string *Path, std::string *Error) {
  if (!O.NvramPath.empty()) {
    *Path = O.NvramPath;
    std::error_code Ec;
    if (std::filesystem::exists(*Path, Ec) || Ec) return true;  // the store reports what it cannot read
    if (!host::WriteNvramText(*Path, BoardNvramText(), Error)) {
      *Error = "cannot create NVRAM file " + *Path + ": " + *Error;
      return false;
    }
    return true;
  }
  std::string Folder = MakeTempFolder("");
  if (Folder.empty()) {
    *Error = "cannot create a temporary folder for the NVRAM";
    return false;
  }
  *Path = Folder + "/nvram.txt";
  if (!host::WriteNvramText(*Path, BoardNvramText(), Error)) {
    *Error = "cannot write " + *Path + ": " + *Error;
    return false;
  }
  return true;
}

// A stop signal ended the run (RequestStop from main's handler).
RunResult StoppedResult() {
  int Signal = host::StopRequested();
  const char *Name = Signal == SIGINT ? "SIGINT" : Signal == SIGTERM ? "SIGTERM" : Signal == SIGHUP ? "SIGHUP" : nullptr;
  RunResult R;
  R.Status = kExitError;  // main ends the process by the signal itself
  R.EndLine = Name != nullptr ? std::string("signal ") + Name : "signal " + std::to_string(Signal);
  R.Signal = Signal;
  return R;
}

// What a run keeps across its boots: the script, the window, the shots.
struct RunContext {
  const Options &O;
  std::unique_ptr<ScriptFeeder> Feeder;
  std::unique_ptr<Window> Win;
  std::vector<std::string> Problems;  // reported on stderr, the run goes on
};

void TakeShot(RunContext &Ctx, const std::string &Path) {
  std::string Error;
  if (host::DisplayHandle() == nullptr) {
    Ctx.Problems.push_back("no display for the screenshot " + Path);
  } else if (!WriteFramePng(Path, &Error)) {
    Ctx.Problems.push_back(Error);
  } else {
    host::TraceLine("machine", "screenshot %s", Path.c_str());
  }
}

// Schedules the --shot-at screenshots that fall into this boot.
void ScheduleShots(RunContext &Ctx, uint64_t ElapsedMs) {
  for (const auto &[Ms, Path] : Ctx.O.ShotsAt) {
    if (Ms < ElapsedMs) continue;
    std::string P = Path;
    host::ScheduleHostCallback((Ms - ElapsedMs) * 10000, [&Ctx, P] { TakeShot(Ctx, P); });
  }
}

// What the run leaves behind when it ends: the last screenshot and text dump.
void WriteEndOfRunFiles(RunContext &Ctx) {
  if (!Ctx.O.ScreenshotPath.empty()) TakeShot(Ctx, Ctx.O.ScreenshotPath);
  if (!Ctx.O.TextDumpPath.empty()) {
    std::string Error;
    if (host::TextConsoleHandle() == nullptr)
      Ctx.Problems.push_back("no text console for the text dump " + Ctx.O.TextDumpPath);
    else if (!WriteTextDump(Ctx.O.TextDumpPath, &Error))
      Ctx.Problems.push_back(Error);
  }
}

// A person watching the window sees how the run ended until they close it.
void HoldWindowUntilClosed(Window &Win) {
  std::fprintf(stderr, "x900sim: the run has ended (close the window to exit)\n");
  try {
    while (host::StopRequested() == 0) {
      Win.Pump(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  } catch (const host::BootEnded &) {
  }
}

// The toolkit's demo scene in place of the boot manager. Only ESC or the
// time limit ends it, so a run that can have neither would never end.
RunResult RunDemo(RunContext &Ctx) {
  if (!Ctx.Win && !Ctx.Feeder && Ctx.O.MaxMs == 0)
    return {kExitError, "error --demo without a window needs --script or --max-ms to end", 0};
  std::string Error;
  if (!RunToolkitDemo(&Error)) return {kExitError, "error " + Error, 0};
  return {kExitHalted, "halted", 0};
}

void ReportPool() {
  host::PoolStats S = host::GetPoolStats();
  std::fprintf(stderr, "x900sim: pool at the end of the run: %llu bytes in %llu blocks", (unsigned long long)S.BytesInUse,
               (unsigned long long)S.LiveBlocks);
  if (S.PagesInUse != 0) std::fprintf(stderr, ", %llu pages", (unsigned long long)S.PagesInUse);
  std::fprintf(stderr, "\n");
}

// Plays the platform's boot manager for one boot.
RunResult BootOnce(RunContext &Ctx, unsigned Boot, uint64_t ElapsedMs, EFI_IMAGE_ENTRY_POINT DriverEntry) {
  const Options &O = Ctx.O;
  EFI_HANDLE Fv = InstallBoardPlatform(O, DriverEntry);
  // The demo stands in for the whole POST: no setup driver polls its keys.
  if (!O.Demo) DispatchSetupDriver(Fv);
  if (O.DumpPages && !O.Demo) {
    std::string Listing, Error;
    if (!DumpDriverFormPages(&Listing, &Error)) return {kExitError, "error --dump-pages: " + Error, 0};
    std::fwrite(Listing.data(), 1, Listing.size(), stdout);
    std::fflush(stdout);
    return {kExitHalted, "halted", 0};
  }
  // A person's input reaches the machine from its power-on: the consoles'
  // start may already ask for a password.
  ScheduleShots(Ctx, ElapsedMs);
  if (Ctx.Feeder) Ctx.Feeder->StartBoot(Boot);
  if (Ctx.Win) Ctx.Win->AttachToMachine();
  if (O.BeforeConnect) O.BeforeConnect(Boot);
  ConnectBoardDevices(O);
  if (O.AfterConnect) O.AfterConnect(Boot);
  if (O.Demo) return RunDemo(Ctx);

  host::Machine &M = host::Current();
  EFI_GUID Guid = kPostServicesGuid;
  VOID *PostServices = nullptr;
  if (EFI_ERROR(M.BootServices()->LocateProtocol(&Guid, nullptr, &PostServices)) || PostServices == nullptr) {
    host::TraceLine("machine", "no end-of-POST service installed; the boot manager stops");
    return {kExitHalted, "halted", 0};
  }
  // The boot manager's last act: the handshake boots an option and does not
  // come back; a return means nothing was booted.
  host::TraceLine("machine", "end-of-POST service found; calling the handshake");
  EFI_STATUS Status = static_cast<POST_SERVICES_PROTOCOL *>(PostServices)->PostHandshake();
  host::TraceLine("machine", "the handshake returned 0x%llX; nothing booted", static_cast<unsigned long long>(Status));
  return {kExitHalted, "halted", 0};
}

}  // namespace

RunResult RunSimulation(const Options &O) {
  std::string NvramPath, Error;
  if (!PrepareNvram(O, &NvramPath, &Error)) return {kExitError, "error " + Error, 0};
  RunContext Ctx{O, nullptr, nullptr, {}};
  if (!O.ScriptPath.empty()) {
    Script S;
    if (!LoadScript(O.ScriptPath, &S, &Error)) return {kExitError, "error " + Error, 0};
    Ctx.Feeder = std::make_unique<ScriptFeeder>(std::move(S), [&Ctx](const std::string &Path) { TakeShot(Ctx, Path); });
  }
  if (!O.Headless && DisplayAvailable()) {
    WindowConfig W;
    W.Title = "x900sim - KVT X900M-CORE SERIES";
    std::string WhyNot;
    Ctx.Win = Window::Open(W, &WhyNot);
    if (!Ctx.Win) std::fprintf(stderr, "x900sim: no window (%s); running headless\n", WhyNot.c_str());
  }
  if (O.EchoTrace) host::SetTraceEcho(EchoToStderr);

  uint64_t ElapsedMs = 0;
  RunResult Result;
  for (unsigned Boot = 0;; Boot++) {
    host::MachineConfig Config;
    Config.NvramPath = NvramPath;
    Config.TracePath = O.TracePath;
    Config.BootIndex = Boot;
    Config.BootMode = O.BootMode;
    if (O.MaxMs != 0) Config.MaxVirtualMs = O.MaxMs > ElapsedMs ? O.MaxMs - ElapsedMs : 1;
    DriverModule Driver;
    if (!Driver.Load(&Error)) return {kExitError, "error " + Error, Boot};
    auto M = std::make_unique<host::Machine>(Config);
    bool Again = false;
    try {
      Result = BootOnce(Ctx, Boot, ElapsedMs, Driver.Entry());
    } catch (const host::BootEnded &E) {
      switch (E.How) {
        case host::BootEnded::Reset:
          if (Boot < O.Reboots) {
            Again = true;
          } else {
            Result = {kExitReset, std::string("reset ") + ResetName(E.ResetType), 0};
          }
          break;
        case host::BootEnded::TimeLimit: Result = {kExitTimeLimit, "time limit", 0}; break;
        case host::BootEnded::Halted: Result = {kExitHalted, "halted", 0}; break;
        case host::BootEnded::Error: Result = {kExitError, "error " + E.Text, 0}; break;
        case host::BootEnded::Booted: Result = {kExitBooted, "booted " + E.Text, 0}; break;
        case host::BootEnded::Stopped: Result = StoppedResult(); break;
      }
      if (E.How == host::BootEnded::Halted && !E.Text.empty())
        std::fprintf(stderr, "x900sim: halted: %s\n", E.Text.c_str());
      if (!E.Text.empty() && E.How != host::BootEnded::Error && E.How != host::BootEnded::Booted) host::TraceLine("machine", "boot ended: %s", E.Text.c_str());
    }
    // A boot that ended inside the graphical setup (a time limit, a reset
    // from a page) gives its setup's blocks back to this machine before it
    // goes, so that no later boot meets them in the shared 2D library.
    if (Driver.Links() != nullptr) Driver.Links()->ReleaseGraphicalSetup();
    ElapsedMs += host::Now100ns() / 10000;
    if (Again && host::StopRequested() != 0) {
      Result = StoppedResult();
      Again = false;
    }
    Result.Boots = Boot + 1;
    if (!Again) {
      WriteEndOfRunFiles(Ctx);
      if (Ctx.Win && host::StopRequested() == 0) HoldWindowUntilClosed(*Ctx.Win);
      if (Ctx.Feeder) Ctx.Feeder->EndRun();
    }
    // What the boot leaves allocated: resident state, or a leak. The trace
    // lists it by allocation site; the run's last boot also says it on stderr.
    host::TracePoolReport();
    if (!Again) ReportPool();
    std::string TraceError = host::TraceFileError();
    if (!TraceError.empty() && std::find(Ctx.Problems.begin(), Ctx.Problems.end(), TraceError) == Ctx.Problems.end())
      Ctx.Problems.push_back(TraceError);
    M.reset();
    if (!Driver.Unload(&Error)) return {kExitError, "error " + Error, Result.Boots};
    if (!Again) break;
  }
  host::SetTraceEcho(nullptr);
  for (const std::string &P : Ctx.Problems) std::fprintf(stderr, "x900sim: %s\n", P.c_str());
  // A file the run was asked for and could not write is a failure, whatever
  // the machine did.
  if (!Ctx.Problems.empty() && Result.Signal == 0) Result.Status = kExitError;
  return Result;
}

}  // namespace sim
