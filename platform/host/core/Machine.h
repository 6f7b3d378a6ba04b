// The simulated machine: one UEFI environment on the host, with a virtual clock.
//
// Every EFIAPI service of the host layer acts on the current machine. Exactly
// one machine exists at a time; a test or the simulator creates it, runs the
// product code against its system table, and destroys it. Module state lives
// in one record per module, owned here and reached through Current().
#pragma once
#include <cstdint>
#include <string>

#include "efi/Efi.h"

namespace host {

struct PoolState;
struct EventState;
struct ProtocolState;
struct ImageState;
struct VariableState;
struct RuntimeState;
struct ConfigState;
struct FvState;
struct HardwareState;
struct TraceState;

struct MachineConfig {
  // NVRAM file holding the non-volatile variables; empty keeps them in memory.
  std::string NvramPath;
  // Trace file; empty writes no trace.
  std::string TracePath;
  // The trace text kept in memory (TraceLines) for tests and reports; past
  // it the oldest lines go. The trace file gets every line.
  size_t TraceMemoryBytes = 16u << 20;
  // Virtual time limit in milliseconds; 0 means none.
  uint64_t MaxVirtualMs = 0;
  EFI_BOOT_MODE BootMode = BOOT_WITH_FULL_CONFIGURATION;
  // Wall-clock time of the real-time clock at virtual time 0.
  EFI_TIME RtcStart = {2026, 1, 1, 12, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  // Which boot of a multi-boot run this is (0 for the first).
  unsigned BootIndex = 0;
};

// Thrown by the host layer to end the current boot of the machine: ResetSystem,
// the virtual time limit, a wait that can never be satisfied, a stop asked
// for from outside (Stopped, see RequestStop), or a simulated OS loader that
// took the machine over (Booted; Text is its device path). Only host code
// catches it (the simulator's boot loop, a test). Product code is compiled with
// unwind tables, so it unwinds through product frames.
struct BootEnded {
  enum Kind { Reset, TimeLimit, Halted, Error, Booted, Stopped };
  Kind How;
  EFI_RESET_TYPE ResetType = EfiResetCold;
  std::string Text;
};

class Machine {
 public:
  explicit Machine(const MachineConfig &Config);
  ~Machine();
  Machine(const Machine &) = delete;
  Machine &operator=(const Machine &) = delete;

  EFI_SYSTEM_TABLE *SystemTable() { return &SystemTable_; }
  EFI_BOOT_SERVICES *BootServices() { return &BootServices_; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &RuntimeServices_; }
  const MachineConfig &Config() const { return Config_; }
  // Unique per machine of the process, so state kept outside a machine can
  // tell a new machine from an old one even at the same address.
  uint64_t Serial() const { return Serial_; }

  // Module state, created in dependency order and destroyed in reverse.
  TraceState *Trace = nullptr;
  PoolState *Pool = nullptr;
  EventState *Events = nullptr;
  ProtocolState *Protocols = nullptr;
  ImageState *Images = nullptr;
  VariableState *Variables = nullptr;
  RuntimeState *Runtime = nullptr;
  ConfigState *ConfigTables = nullptr;
  FvState *Fv = nullptr;
  HardwareState *Hardware = nullptr;

 private:
  MachineConfig Config_;
  uint64_t Serial_ = 0;
  EFI_SYSTEM_TABLE SystemTable_{};
  EFI_BOOT_SERVICES BootServices_{};
  EFI_RUNTIME_SERVICES RuntimeServices_{};
};

// The machine the services act on. Calling a service with no machine is a bug
// of the host program and aborts with a message.
Machine &Current();
bool HaveMachine();

// Recomputes the CRC32 of the three table headers after a table changed.
void UpdateTableCrcs();

}  // namespace host
