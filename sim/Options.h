// Command-line options of x900sim.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct Options {
  std::string NvramPath;   // empty: a fresh copy of the board's NVRAM
  std::string TracePath;   // empty: no trace file
  bool Headless = false;
  unsigned Reboots = 0;    // resets followed into a next boot
  uint64_t MaxMs = 0;      // virtual time limit of the whole run; 0 = none
  std::string ScriptPath;
  std::string ScreenshotPath;                                // at the end
  std::vector<std::pair<uint64_t, std::string>> ShotsAt;     // virtual ms -> PNG path
  std::string TextDumpPath;
  std::vector<std::string> UsbFolders;
  std::vector<std::string> HpkFiles;
  uint32_t Width = 0, Height = 0;  // --resolution; 0 = the board's default mode
  bool KeyCodeProtocol = true;
  bool Pointer = true;
  // --disk-lock: the board's SATA disk has these passwords and comes up
  // locked; an empty user password leaves its security off.
  std::string DiskUserPassword;
  std::string DiskMasterPassword;
  bool EchoTrace = false;
  bool Demo = false;       // the toolkit's demo scene instead of the boot manager
  // The board maker's setup drivers: "standard", a variant of
  // boardforms::ParseBoardVariant, or "none".
  std::string BoardForms = "standard";
  bool DumpPages = false;  // print the parsed pages and controls, then end the run
  bool Help = false;
  // In-process tests only: runs in each boot once the devices are connected,
  // as the platform's own code would before it calls the boot manager.
  std::function<void(unsigned Boot)> AfterConnect;
};

// Parses argv; on a usage error returns false with a message.
bool ParseOptions(int Argc, const char *const *Argv, Options *Out, std::string *Error);

// The --help text, exit statuses included.
const char *UsageText();

// Exit statuses of x900sim.
enum ExitStatus {
  kExitBooted = 0,
  kExitError = 1,
  kExitUsage = 2,
  kExitHalted = 3,
  kExitReset = 4,
  kExitTimeLimit = 5,
};

}  // namespace sim
