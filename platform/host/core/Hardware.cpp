#include "core/Hardware.h"

#include <cstring>

#include "Hardware.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace host {

struct MmioRange {
  uint64_t Base, Size;
  MmioRead Read;
  MmioWrite Write;
};

struct HardwareState {
  std::shared_ptr<CmosStore> Cmos;
  uint8_t CmosIndex = 0;
  uint8_t ExtCmosIndex = 0;
  std::map<uint16_t, std::pair<PortRead, PortWrite>> Ports;
  std::vector<MmioRange> Mmio;
  std::map<uint32_t, std::vector<uint8_t>> Pci;  // key: bus << 16 | dev << 8 | fn
  std::map<uint32_t, uint32_t> Smn;
  uint8_t ResetControl = 0;
  uint8_t KbcStatus = 0x1C;
  std::vector<uint8_t> PostCodes;
  bool TpmPresent = false;
  uint32_t TpmDidVid = 0;
  std::map<uint32_t, uint64_t> Msrs;
  std::map<uint64_t, CpuidResult> Cpuid;
};

namespace {
std::shared_ptr<CmosStore> gCmos;

HardwareState &Hw() { return *Current().Hardware; }

uint32_t PciKey(uint8_t Bus, uint8_t Device, uint8_t Function) {
  return ((uint32_t)Bus << 16) | ((uint32_t)(Device & 0x1F) << 8) | (Function & 7);
}

void SetCpuidText(HardwareState &S, uint32_t Leaf, const char *Text16) {
  uint32_t R[4];
  std::memcpy(R, Text16, 16);
  S.Cpuid[(uint64_t)Leaf << 32] = {R[0], R[1], R[2], R[3]};
}

void InstallDefaultCpu(HardwareState &S) {
  // "AuthenticAMD" is returned in EBX, EDX, ECX order.
  S.Cpuid[0] = {0x10, 0x68747541, 0x444D4163, 0x69746E65};
  S.Cpuid[(uint64_t)1 << 32] = {0x00A20F12, 0x00100800, 0x7ED8320B, 0x178BFBFF};
  S.Cpuid[(uint64_t)0x80000000 << 32] = {0x80000020, 0x68747541, 0x444D4163, 0x69746E65};
  const char Brand[49] = "Simulated 8-Core Processor                      ";
  SetCpuidText(S, 0x80000002, Brand);
  SetCpuidText(S, 0x80000003, Brand + 16);
  SetCpuidText(S, 0x80000004, Brand + 32);
  S.Msrs[0x10] = 0;           // time-stamp counter, read live
  S.Msrs[0xC0010064] = 0x8000000000000000ULL | 0x488;  // P-state 0 enabled
}

uint32_t ReadPci(HardwareState &S, uint64_t Offset, int Width) {
  uint8_t Bus = (uint8_t)(Offset >> 20), Dev = (uint8_t)((Offset >> 15) & 0x1F), Fn = (uint8_t)((Offset >> 12) & 7);
  uint32_t Reg = (uint32_t)(Offset & 0xFFF);
  if (Bus == 0 && Dev == 0 && Fn == 0 && Reg == 0xBC && Width == 4) {
    uint32_t Index = 0;
    auto It = S.Pci.find(0);
    if (It != S.Pci.end()) std::memcpy(&Index, It->second.data() + 0xB8, 4);
    auto V = S.Smn.find(Index);
    return V == S.Smn.end() ? 0 : V->second;
  }
  auto It = S.Pci.find(PciKey(Bus, Dev, Fn));
  if (It == S.Pci.end() || Reg + (uint32_t)Width > It->second.size()) return Width == 1 ? 0xFF : Width == 2 ? 0xFFFF : 0xFFFFFFFF;
  uint32_t V = 0;
  std::memcpy(&V, It->second.data() + Reg, (size_t)Width);
  return V;
}

void WritePci(HardwareState &S, uint64_t Offset, int Width, uint32_t Value) {
  uint8_t Bus = (uint8_t)(Offset >> 20), Dev = (uint8_t)((Offset >> 15) & 0x1F), Fn = (uint8_t)((Offset >> 12) & 7);
  uint32_t Reg = (uint32_t)(Offset & 0xFFF);
  if (Bus == 0 && Dev == 0 && Fn == 0 && Reg == 0xBC && Width == 4) {
    uint32_t Index = 0;
    auto It = S.Pci.find(0);
    if (It != S.Pci.end()) std::memcpy(&Index, It->second.data() + 0xB8, 4);
    S.Smn[Index] = Value;
    TraceLine("mmio", "smn [0x%08X] <- 0x%08X", Index, Value);
    return;
  }
  auto It = S.Pci.find(PciKey(Bus, Dev, Fn));
  if (It == S.Pci.end() || Reg + (uint32_t)Width > It->second.size()) return;
  std::memcpy(It->second.data() + Reg, &Value, (size_t)Width);
  TraceLine("mmio", "pci %02X:%02X.%X [0x%03X] <- 0x%X", Bus, Dev, Fn, Reg, Value);
}

uint32_t ReadTpm(HardwareState &S, uint64_t Offset, int Width) {
  if (!S.TpmPresent) return Width == 1 ? 0xFF : Width == 2 ? 0xFFFF : 0xFFFFFFFF;
  if (Offset == 0xF00) return S.TpmDidVid;
  if (Offset == 0x0) return 0xA1;  // access register: valid, active locality 0
  return 0;
}

uint32_t ReadMmio(uint64_t Address, int Width) {
  HardwareState &S = Hw();
  for (auto It = S.Mmio.rbegin(); It != S.Mmio.rend(); ++It)
    if (Address >= It->Base && Address - It->Base < It->Size) return It->Read ? It->Read(Address, Width) : 0;
  if (Address >= kPciWindowBase && Address - kPciWindowBase < kPciWindowSize)
    return ReadPci(S, Address - kPciWindowBase, Width);
  if (Address >= kTpmWindowBase && Address - kTpmWindowBase < kTpmWindowSize)
    return ReadTpm(S, Address - kTpmWindowBase, Width);
  return Width == 1 ? 0xFF : Width == 2 ? 0xFFFF : 0xFFFFFFFF;
}

void WriteMmio(uint64_t Address, int Width, uint32_t Value) {
  HardwareState &S = Hw();
  for (auto It = S.Mmio.rbegin(); It != S.Mmio.rend(); ++It)
    if (Address >= It->Base && Address - It->Base < It->Size) {
      if (It->Write) It->Write(Address, Width, Value);
      return;
    }
  if (Address >= kPciWindowBase && Address - kPciWindowBase < kPciWindowSize) {
    WritePci(S, Address - kPciWindowBase, Width, Value);
    return;
  }
  TraceLine("mmio", "[0x%llX] <- 0x%X (unclaimed)", (unsigned long long)Address, Value);
}

uint32_t ReadPort(uint16_t Port, int Width) {
  HardwareState &S = Hw();
  auto H = S.Ports.find(Port);
  if (H != S.Ports.end() && H->second.first) return H->second.first(Port, Width);
  switch (Port) {
    case 0x71: return S.Cmos->Standard[S.CmosIndex & 0x7F];
    case 0x73: return S.Cmos->Extended[S.ExtCmosIndex];
    case 0x70: return S.CmosIndex;
    case 0x72: return S.ExtCmosIndex;
    case 0x64: return S.KbcStatus;
    case 0x80: return S.PostCodes.empty() ? 0 : S.PostCodes.back();
    case 0xCF9: return S.ResetControl;
    default: return Width == 1 ? 0xFF : Width == 2 ? 0xFFFF : 0xFFFFFFFF;
  }
}

void WritePort(uint16_t Port, int Width, uint32_t Value) {
  HardwareState &S = Hw();
  auto H = S.Ports.find(Port);
  if (H != S.Ports.end() && H->second.second) {
    H->second.second(Port, Width, Value);
    return;
  }
  uint8_t B = (uint8_t)Value;
  switch (Port) {
    case 0x70: S.CmosIndex = B; return;
    case 0x71: S.Cmos->Standard[S.CmosIndex & 0x7F] = B; return;
    case 0x72: S.ExtCmosIndex = B; return;
    case 0x73:
      S.Cmos->Extended[S.ExtCmosIndex] = B;
      TraceLine("io", "cmos-ext [0x%02X] <- 0x%02X", S.ExtCmosIndex, B);
      return;
    case 0x80:
      S.PostCodes.push_back(B);
      TraceLine("postcode", "0x%02X", B);
      return;
    case 0xCF9: {
      TraceLine("io", "port 0xCF9 <- 0x%02X", B);
      S.ResetControl = B & 0x0A;
      if (B & 0x04) {
        bool Full = (B & 0x08) != 0;
        TraceLine("reset", "%s (reset control register)", Full ? "Cold" : "Warm");
        throw BootEnded{BootEnded::Reset, Full ? EfiResetCold : EfiResetWarm, "reset control register"};
      }
      return;
    }
    default:
      TraceLine("io", "port 0x%04X <- 0x%X", Port, Value);
      return;
  }
}
}  // namespace

HardwareState *NewHardwareState(const MachineConfig &) {
  auto *S = new HardwareState;
  if (!gCmos) gCmos = std::make_shared<CmosStore>();
  S->Cmos = gCmos;
  S->Pci[0] = std::vector<uint8_t>(4096, 0);
  uint32_t HostBridgeId = 0x14801022;  // vendor 0x1022, device 0x1480
  std::memcpy(S->Pci[0].data(), &HostBridgeId, 4);
  InstallDefaultCpu(*S);
  return S;
}

void DeleteHardwareState(HardwareState *S) { delete S; }

void SetCmosStore(std::shared_ptr<CmosStore> Store) {
  gCmos = std::move(Store);
  if (HaveMachine() && Current().Hardware != nullptr) Hw().Cmos = gCmos ? gCmos : std::make_shared<CmosStore>();
}
std::shared_ptr<CmosStore> GetCmosStore() { return HaveMachine() ? Hw().Cmos : gCmos; }

void SetPortHandler(uint16_t Port, PortRead Read, PortWrite Write) { Hw().Ports[Port] = {std::move(Read), std::move(Write)}; }
void SetMmioHandler(uint64_t Base, uint64_t Size, MmioRead Read, MmioWrite Write) {
  Hw().Mmio.push_back({Base, Size, std::move(Read), std::move(Write)});
}
void SetPciConfig(uint8_t Bus, uint8_t Device, uint8_t Function, const std::vector<uint8_t> &Space) {
  std::vector<uint8_t> Copy = Space;
  Copy.resize(4096, 0);
  Hw().Pci[PciKey(Bus, Device, Function)] = std::move(Copy);
}
std::vector<uint8_t> GetPciConfig(uint8_t Bus, uint8_t Device, uint8_t Function) {
  auto It = Hw().Pci.find(PciKey(Bus, Device, Function));
  return It == Hw().Pci.end() ? std::vector<uint8_t>() : It->second;
}
void SetSmnRegister(uint32_t Address, uint32_t Value) { Hw().Smn[Address] = Value; }
uint32_t GetSmnRegister(uint32_t Address) {
  auto It = Hw().Smn.find(Address);
  return It == Hw().Smn.end() ? 0 : It->second;
}
void SetResetControlValue(uint8_t Value) { Hw().ResetControl = Value; }
void SetKbcStatus(uint8_t Value) { Hw().KbcStatus = Value; }
uint8_t LastPostCode() { return Hw().PostCodes.empty() ? 0 : Hw().PostCodes.back(); }
const std::vector<uint8_t> &PostCodes() { return Hw().PostCodes; }
void SetTpmPresent(bool Present, uint32_t DidVid) {
  Hw().TpmPresent = Present;
  Hw().TpmDidVid = DidVid;
}
void SetMsr(uint32_t Index, uint64_t Value) { Hw().Msrs[Index] = Value; }
void SetCpuid(uint32_t Leaf, uint32_t SubLeaf, CpuidResult Result) {
  Hw().Cpuid[((uint64_t)Leaf << 32) | SubLeaf] = Result;
}

}  // namespace host

using host::Hw;

extern "C" {
UINT8 EFIAPI IoRead8(UINT16 Port) { return (UINT8)host::ReadPort(Port, 1); }
UINT16 EFIAPI IoRead16(UINT16 Port) { return (UINT16)host::ReadPort(Port, 2); }
UINT32 EFIAPI IoRead32(UINT16 Port) { return host::ReadPort(Port, 4); }
VOID EFIAPI IoWrite8(UINT16 Port, UINT8 Value) { host::WritePort(Port, 1, Value); }
VOID EFIAPI IoWrite16(UINT16 Port, UINT16 Value) { host::WritePort(Port, 2, Value); }
VOID EFIAPI IoWrite32(UINT16 Port, UINT32 Value) { host::WritePort(Port, 4, Value); }
UINT8 EFIAPI MmioRead8(UINT64 Address) { return (UINT8)host::ReadMmio(Address, 1); }
UINT16 EFIAPI MmioRead16(UINT64 Address) { return (UINT16)host::ReadMmio(Address, 2); }
UINT32 EFIAPI MmioRead32(UINT64 Address) { return host::ReadMmio(Address, 4); }
VOID EFIAPI MmioWrite8(UINT64 Address, UINT8 Value) { host::WriteMmio(Address, 1, Value); }
VOID EFIAPI MmioWrite16(UINT64 Address, UINT16 Value) { host::WriteMmio(Address, 2, Value); }
VOID EFIAPI MmioWrite32(UINT64 Address, UINT32 Value) { host::WriteMmio(Address, 4, Value); }
UINT64 EFIAPI AsmReadTsc(VOID) { return host::Now100ns() * (host::kTscHz / 10000000ULL); }
UINT64 EFIAPI AsmReadMsr64(UINT32 Index) {
  if (Index == 0x10) return AsmReadTsc();
  auto It = Hw().Msrs.find(Index);
  return It == Hw().Msrs.end() ? 0 : It->second;
}
VOID EFIAPI AsmWriteMsr64(UINT32 Index, UINT64 Value) {
  Hw().Msrs[Index] = Value;
  host::TraceLine("io", "msr 0x%08X <- 0x%llX", Index, (unsigned long long)Value);
}
VOID EFIAPI AsmCpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  auto &Table = Hw().Cpuid;
  auto It = Table.find(((uint64_t)Leaf << 32) | SubLeaf);
  if (It == Table.end()) It = Table.find((uint64_t)Leaf << 32);
  host::CpuidResult R = It == Table.end() ? host::CpuidResult{0, 0, 0, 0} : It->second;
  if (Eax) *Eax = R.Eax;
  if (Ebx) *Ebx = R.Ebx;
  if (Ecx) *Ecx = R.Ecx;
  if (Edx) *Edx = R.Edx;
}
}
