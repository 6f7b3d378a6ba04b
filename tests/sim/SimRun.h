// Runs the x900sim program the way a user or a CI script does, and reads back
// its exit status, standard output and error, and end line.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

// The end line of a run on the sample board's own NVRAM: the handshake boots
// Boot0000, the OS loader on the SATA disk.
inline const std::string kSampleBootedLine =
    "booted PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0)/"
    "HD(1,GPT,3C1D3F4E-8A36-4B1F-9C2E-6E7A8B9C0D1E,0x800,0x8000000)/\\EFI\\BOOT\\BOOTX64.EFI";

struct SimRunResult {
  int ExitStatus = -1;
  std::string Stdout;
  std::string Stderr;
  std::string EndLine;  // the text after "end: " on the last line of stderr
};

// A fresh folder for one test's files.
inline std::filesystem::path TempFolder(const std::string &Name) {
  auto P = std::filesystem::temp_directory_path() / ("x900simtest-" + Name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(P);
  std::filesystem::create_directories(P);
  return P;
}

inline std::string ReadFile(const std::filesystem::path &P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A run of x900sim still going, for tests that signal it or limit it.
struct SimChild {
  pid_t Pid = -1;
  std::filesystem::path Dir;  // its standard output and error
};

// What a test may change of the child's world before x900sim starts.
struct SimSetup {
  std::vector<std::string> Env;  // "NAME=value" added to the environment
  rlim_t FileSizeLimit = RLIM_INFINITY;  // a write past it kills the run (SIGXFSZ)
  std::vector<int> IgnoredSignals;
};

// Starts x900sim with standard input from /dev/null; the signals it may be
// sent start as their defaults, whatever the test runner inherited.
inline SimChild StartSim(const std::vector<std::string> &Args, const SimSetup &Setup = {}) {
  static unsigned Runs = 0;  // children may overlap: each its own folder
  SimChild C;
  C.Dir = TempFolder("run" + std::to_string(++Runs));
  std::vector<std::string> Argv = {X900SIM_PATH};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::vector<char *> ArgPtrs;
  for (std::string &A : Argv) ArgPtrs.push_back(A.data());
  ArgPtrs.push_back(nullptr);
  std::vector<std::string> Env;
  for (char **E = environ; *E != nullptr; E++) Env.push_back(*E);
  Env.insert(Env.end(), Setup.Env.begin(), Setup.Env.end());
  std::vector<char *> EnvPtrs;
  for (std::string &E : Env) EnvPtrs.push_back(E.data());
  EnvPtrs.push_back(nullptr);
  std::string Out = (C.Dir / "out").string(), Err = (C.Dir / "err").string();
  C.Pid = ::fork();
  if (C.Pid != 0) return C;
  // The child: only what is safe between fork and exec.
  int In = ::open("/dev/null", O_RDONLY);
  int O = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int E = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (In < 0 || O < 0 || E < 0 || ::dup2(In, 0) < 0 || ::dup2(O, 1) < 0 || ::dup2(E, 2) < 0) ::_exit(127);
  for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(Signal, SIG_DFL);
  for (int Signal : Setup.IgnoredSignals) ::signal(Signal, SIG_IGN);
  sigset_t None;
  sigemptyset(&None);
  ::sigprocmask(SIG_SETMASK, &None, nullptr);
  struct rlimit NoCore = {0, 0}, Size = {Setup.FileSizeLimit, Setup.FileSizeLimit};
  ::setrlimit(RLIMIT_CORE, &NoCore);
  if (Setup.FileSizeLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &Size);
  ::execve(ArgPtrs[0], ArgPtrs.data(), EnvPtrs.data());
  ::_exit(127);
}

// Waits for the child's end; a run killed by a signal has ExitStatus -1 and
// the signal in *KilledBy.
inline SimRunResult WaitSim(const SimChild &C, int *KilledBy = nullptr) {
  int Raw = 0;
  while (::waitpid(C.Pid, &Raw, 0) < 0 && errno == EINTR) {
  }
  SimRunResult R;
  R.ExitStatus = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  if (KilledBy != nullptr) *KilledBy = WIFSIGNALED(Raw) ? WTERMSIG(Raw) : 0;
  R.Stdout = ReadFile(C.Dir / "out");
  R.Stderr = ReadFile(C.Dir / "err");
  size_t End = R.Stderr.rfind("end: ");
  if (End != std::string::npos) {
    size_t Nl = R.Stderr.find('\n', End);
    R.EndLine = R.Stderr.substr(End + 5, Nl == std::string::npos ? std::string::npos : Nl - End - 5);
  }
  std::filesystem::remove_all(C.Dir);
  return R;
}

inline SimRunResult RunSim(const std::vector<std::string> &Args, const SimSetup &Setup = {}) {
  return WaitSim(StartSim(Args, Setup));
}

// The lines of a trace file.
inline std::vector<std::string> TraceLines(const std::filesystem::path &Path) {
  std::vector<std::string> Lines;
  std::istringstream In(ReadFile(Path));
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  return Lines;
}

// A run's trace as one text, and the first trace line from From on that
// holds Text (-1: none), for every scenario's run record with a Trace.
template <class Run>
std::string Joined(const Run &R) {
  std::string T;
  for (const std::string &L : R.Trace) T += L + "\n";
  return T;
}
template <class Run>
int FindLine(const Run &R, const std::string &Text, int From = 0) {
  for (size_t I = (size_t)std::max(From, 0); I < R.Trace.size(); I++)
    if (R.Trace[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

}  // namespace simtest
