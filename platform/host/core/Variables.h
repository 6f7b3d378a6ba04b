// UEFI variables of the simulated machine: limits, injected faults, and host
// access that does not go through the EFIAPI services.
//
// Volatile variables live as long as the machine. Non-volatile ones are kept
// in MachineConfig::NvramPath (NvramFile.h), rewritten whole on every change,
// and come back when a new machine starts on the same file. With no path
// they are kept in memory only.
//
// Authenticated variables are not supported: SetVariable with
// EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, ..._TIME_BASED_AUTHENTICATED_...
// or the enhanced-authentication bit returns EFI_UNSUPPORTED, as a firmware
// without secure variables does (it holds no keys to check a signature
// against, so it cannot report a verification failure); so does
// EFI_VARIABLE_HARDWARE_ERROR_RECORD, for which there is no separate store.
//
// Every function here acts on the current machine, except the Default...Limits pair.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/NvramFile.h"
#include "efi/Efi.h"

namespace host {

struct VariableLimits {
  // Space for non-volatile variables, counted with VariableFootprint.
  uint64_t NvStorageSize = 256 * 1024;
  // Space for volatile variables, counted the same way.
  uint64_t VolatileStorageSize = 64 * 1024;
  // Largest variable: name (with its terminator) plus data, in bytes.
  uint64_t MaxVariableSize = 64 * 1024;
};

// Bookkeeping bytes a variable takes in its store besides its name and data.
constexpr uint64_t kVariableHeaderSize = 32;

// Store space of one variable: the header, the UTF-16 name with its
// terminator and the data.
constexpr uint64_t VariableFootprint(uint64_t NameLength, uint64_t DataSize) {
  return kVariableHeaderSize + (NameLength + 1) * 2 + DataSize;
}

// The limits that machines created from now on start with (and check their
// NVRAM file against).
void SetDefaultVariableLimits(const VariableLimits &Limits);
VariableLimits DefaultVariableLimits();

// Changes the current machine's limits. EFI_OUT_OF_RESOURCES, with the limits
// unchanged, when the variables already stored would not fit.
EFI_STATUS SetVariableLimits(const VariableLimits &Limits);
VariableLimits CurrentVariableLimits();

// Injected faults. A faulted write changes neither the stored value nor the
// NVRAM file. They act on SetVariable; the host functions below bypass them.
//   Every write or delete of a variable of this name (any GUID) fails.
void FailSetVariableNamed(const std::u16string &Name, EFI_STATUS Status = EFI_DEVICE_ERROR);
//   The next Count writes or deletes fail.
void FailNextSetVariables(unsigned Count, EFI_STATUS Status = EFI_DEVICE_ERROR);
//   The next Count rewrites of the NVRAM file fail once the temporary file is
//   written, just before the rename; SetVariable returns EFI_DEVICE_ERROR.
void FailNextNvramWrites(unsigned Count);
//   Both stores report no free space: a write that needs more space returns
//   EFI_OUT_OF_RESOURCES; deletes and writes that do not grow still work.
void SetVariableStoreFull(bool Full);
void ClearVariableFaults();

// A read-only store refuses every write and delete with EFI_WRITE_PROTECTED
// (the host functions below too).
void SetVariableStoreReadOnly(bool ReadOnly);
bool VariableStoreReadOnly();

// Why the NVRAM file was refused when the machine started, or empty when it
// was loaded or absent. While it is set, the non-volatile store is write
// protected so that the refused file is never overwritten; a successful
// LoadNvramFile clears it.
const std::string &NvramLoadError();

// Host access with the rules of SetVariable (attributes, sizes, limits;
// empty Data deletes) but no injected faults. Returns the SetVariable status.
EFI_STATUS HostSetVariable(const std::u16string &Name, const EFI_GUID &Guid, UINT32 Attributes,
                           const std::vector<uint8_t> &Data);
// False when the variable does not exist.
bool HostGetVariable(const std::u16string &Name, const EFI_GUID &Guid, std::vector<uint8_t> *Data,
                     UINT32 *Attributes = nullptr);
EFI_STATUS HostDeleteVariable(const std::u16string &Name, const EFI_GUID &Guid);
// Every variable, volatile ones too, in the order GetNextVariableName gives.
std::vector<NvramVariable> HostListVariables();

// Replaces every non-volatile variable with those of the file (and writes
// them to the machine's own NVRAM file when that is another file). On error
// nothing changes and Error says why.
bool LoadNvramFile(const std::string &Path, std::string *Error);
// Writes the non-volatile variables to a file, atomically.
bool SaveNvramFile(const std::string &Path, std::string *Error);

}  // namespace host
