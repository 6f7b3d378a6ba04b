// Runs the x900sim program the way a user or a CI script does, and reads back
// its exit status, standard output and error, and end line.
#pragma once
#include <sys/wait.h>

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

inline std::string Quote(const std::string &S) {
  std::string Q = "'";
  for (char C : S) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Q + "'";
}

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

inline SimRunResult RunSim(const std::vector<std::string> &Args) {
  auto Dir = TempFolder("run");
  std::string Cmd = Quote(X900SIM_PATH);
  for (const std::string &A : Args) Cmd += " " + Quote(A);
  Cmd += " </dev/null >" + Quote((Dir / "out").string()) + " 2>" + Quote((Dir / "err").string());
  int Raw = std::system(Cmd.c_str());
  SimRunResult R;
  R.ExitStatus = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  R.Stdout = ReadFile(Dir / "out");
  R.Stderr = ReadFile(Dir / "err");
  size_t End = R.Stderr.rfind("end: ");
  if (End != std::string::npos) {
    size_t Nl = R.Stderr.find('\n', End);
    R.EndLine = R.Stderr.substr(End + 5, Nl == std::string::npos ? std::string::npos : Nl - End - 5);
  }
  std::filesystem::remove_all(Dir);
  return R;
}

}  // namespace simtest
