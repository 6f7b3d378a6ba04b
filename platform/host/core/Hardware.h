// The board's register model behind include/Hardware.h: I/O ports, the PCI
// configuration window, the TPM window, MSRs, CPUID and the time-stamp counter.
//
// Defaults model the sample board: standard and extended CMOS (0x70/0x71,
// 0x72/0x73), the POST-code port 0x80, the keyboard-controller status port
// 0x64, the reset control register 0xCF9, PCI configuration space through the
// memory-mapped window at 0xF8000000 with the system-management-network index
// and data registers of device 0 (offsets 0xB8 and 0xBC), and the TPM window at
// 0xFED40000. Tests and the simulator script further registers with handlers.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "efi/Base.h"

namespace host {

// Battery-backed CMOS: it outlives a machine, so a simulated reset keeps it.
struct CmosStore {
  std::array<uint8_t, 128> Standard{};
  std::array<uint8_t, 256> Extended{};
};

constexpr uint64_t kPciWindowBase = 0xF8000000ULL;
constexpr uint64_t kPciWindowSize = 0x10000000ULL;
constexpr uint64_t kTpmWindowBase = 0xFED40000ULL;
constexpr uint64_t kTpmWindowSize = 0x5000ULL;

// Uses the given CMOS for this and later machines (the simulator keeps one per run).
void SetCmosStore(std::shared_ptr<CmosStore> Store);
std::shared_ptr<CmosStore> GetCmosStore();

// A port handler replaces the default behaviour of one port. Width is 1, 2 or 4.
using PortRead = std::function<uint32_t(uint16_t Port, int Width)>;
using PortWrite = std::function<void(uint16_t Port, int Width, uint32_t Value)>;
void SetPortHandler(uint16_t Port, PortRead Read, PortWrite Write);

// A memory-mapped range handled by the host; later ranges take precedence.
using MmioRead = std::function<uint32_t(uint64_t Address, int Width)>;
using MmioWrite = std::function<void(uint64_t Address, int Width, uint32_t Value)>;
void SetMmioHandler(uint64_t Base, uint64_t Size, MmioRead Read, MmioWrite Write);

// PCI configuration space of one function (4 KiB); absent functions read all ones.
void SetPciConfig(uint8_t Bus, uint8_t Device, uint8_t Function, const std::vector<uint8_t> &Space);
std::vector<uint8_t> GetPciConfig(uint8_t Bus, uint8_t Device, uint8_t Function);
void SetSmnRegister(uint32_t Address, uint32_t Value);
uint32_t GetSmnRegister(uint32_t Address);

// The reset control register's readable value (bit 3 selects a full reset).
void SetResetControlValue(uint8_t Value);
// The keyboard controller's status byte read from port 0x64.
void SetKbcStatus(uint8_t Value);
// The last value written to the POST-code port, and every value in order.
uint8_t LastPostCode();
const std::vector<uint8_t> &PostCodes();

// A TPM that answers in its window (vendor/device id register at 0xF00).
void SetTpmPresent(bool Present, uint32_t DidVid = 0x001A1022);

void SetMsr(uint32_t Index, uint64_t Value);
struct CpuidResult {
  uint32_t Eax, Ebx, Ecx, Edx;
};
void SetCpuid(uint32_t Leaf, uint32_t SubLeaf, CpuidResult Result);

}  // namespace host
