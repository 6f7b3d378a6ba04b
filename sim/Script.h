// Input scripts for x900sim --script FILE: keys, typed text, mouse and wheel,
// screenshots, on the virtual clock. The format is described in SCRIPT.md.
//
// Parsing turns the text into timed steps; every time is known then (it
// depends only on the script), so a step lands at the same virtual time in
// every run whatever the firmware does in between.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/InputQueue.h"

namespace sim {

struct ScriptStep {
  enum Kind { Key, Lock, Pointer, Shot } What = Key;
  unsigned Line = 0;     // 1-based line of the script
  unsigned Boot = 0;     // the boot it runs in, 0 for the first
  uint64_t AtMs = 0;     // virtual milliseconds since that boot started
  host::KeyInput KeyPress;    // Key
  uint8_t LockBit = 0;        // Lock: an EFI_*_LOCK_ACTIVE bit
  bool LockOn = false;
  host::PointerInput Input;   // Pointer
  std::string Path;           // Shot
};

struct Script {
  std::vector<ScriptStep> Steps;  // in time order within each boot
  unsigned Boots = 1;             // boots the script has steps for
};

struct ScriptError {
  unsigned Line = 0, Column = 0;  // 1-based
  std::string Message;
  std::string Text() const;  // "3:9: unknown key 'DELL'"
};

// Parses a whole script. False with the first error.
bool ParseScript(const std::string &Text, Script *Out, ScriptError *Error);

// Reads and parses a script file; errors read "FILE:3:9: unknown key 'DELL'".
bool LoadScript(const std::string &Path, Script *Out, std::string *Error);

// The key of a "key" name ("DEL", "F10", "a", "ctrl+alt+DEL"); false with a
// message for an unknown key or modifier.
bool ParseKeyName(const std::string &Name, host::KeyInput *Out, std::string *Message, size_t *BadOffset);

// Plays a script into the simulated machine: for each boot, StartBoot
// schedules that boot's steps as host callbacks on the machine's virtual
// clock. Steps of a boot that ended before they ran are dropped, with a trace
// line. The feeder must outlive the machines it feeds.
class ScriptFeeder {
 public:
  using ShotFn = std::function<void(const std::string &Path)>;
  ScriptFeeder(Script S, ShotFn Shot);

  // Call once per boot, after the machine and its input devices exist.
  void StartBoot(unsigned BootIndex);

  // Drops what has not run when the run is over (traced like a boot's end).
  void EndRun();

  size_t StepsRun() const { return Run_; }
  // Steps that did not run because their boot ended first (by line).
  const std::vector<unsigned> &DroppedLines() const { return Dropped_; }
  // True once every step ran or was dropped.
  bool Done() const { return Run_ + Dropped_.size() == S_.Steps.size(); }

 private:
  void RunStep(size_t Index);
  void DropUnrun(unsigned BeforeBoot);

  Script S_;
  ShotFn Shot_;
  std::vector<char> Ran_;
  std::vector<char> Scheduled_;
  size_t Run_ = 0;
  std::vector<unsigned> Dropped_;
};

}  // namespace sim
