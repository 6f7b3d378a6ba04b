// Pool and page allocation, the memory map, the memory helpers and CRC32.
#include "core/Pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "core/Services.h"
#include "core/Trace.h"

namespace host {

namespace {

struct Block {
  uint64_t Size = 0;
  uint32_t Type = 0;
  uint64_t Sequence = 0;
  bool Pages = false;
  std::string Tag;
};

}  // namespace

struct PoolState {
  // Keyed by address so leaks list in a stable order and lookups never touch
  // the block itself (an invalid pointer is only compared, never read).
  std::map<const void *, Block> Live;
  PoolStats Stats;
  uint64_t PageBytes = 0;
  uint64_t Sequence = 0;
  UINTN MapKey = 1;
  std::string Tag;
  uint64_t FailNth = 0;       // 0: off; counts down to the failing allocation
  uint64_t FailAbove = 0;     // 0: off
  bool FailAboveSet = false;
  uint64_t Refused = 0;
};

namespace {

constexpr uint8_t kFreshFill = 0xAF;

constexpr uint64_t EFI_MEMORY_UC = 0x1;
constexpr uint64_t EFI_MEMORY_WC = 0x2;
constexpr uint64_t EFI_MEMORY_WT = 0x4;
constexpr uint64_t EFI_MEMORY_WB = 0x8;
constexpr uint64_t EFI_MEMORY_RUNTIME = 0x8000000000000000ULL;
constexpr uint32_t EFI_MEMORY_DESCRIPTOR_VERSION = 1;
// Larger than the structure, as real firmware reports, so a caller that
// strides by sizeof instead of DescriptorSize reads garbage in tests.
constexpr UINTN kDescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR) + 8;

constexpr uint32_t kOemFirst = 0x70000000U;

PoolState &State() { return *Current().Pool; }

// Reads an enum parameter as the raw 32-bit value the caller passed: callers
// may hand in OEM and OS values that lie outside the enumerators.
template <typename E>
uint32_t Raw(const E &Value) {
  static_assert(sizeof(E) == sizeof(uint32_t), "32-bit enum");
  uint32_t V;
  std::memcpy(&V, &Value, sizeof V);
  return V;
}

bool IsValidMemoryType(uint32_t Type) {
  if (Type >= kOemFirst) return true;  // OEM 0x70000000.., OS 0x80000000..
  if (Type >= EfiMaxMemoryType) return false;
  return Type != EfiConventionalMemory && Type != EfiPersistentMemory;
}

const char *TypeName(uint32_t Type) {
  static const char *const kNames[] = {"Reserved",        "LoaderCode",       "LoaderData",
                                       "BootServicesCode", "BootServicesData", "RuntimeServicesCode",
                                       "RuntimeServicesData", "Conventional",  "Unusable",
                                       "ACPIReclaim",     "ACPINVS",          "MMIO",
                                       "MMIOPortSpace",   "PalCode",          "Persistent"};
  if (Type < EfiMaxMemoryType) return kNames[Type];
  return Type >= 0x80000000U ? "OS" : "OEM";
}

// Applies the limits and the injected failures to one allocation of Bytes.
bool MayAllocate(PoolState &S, uint64_t Bytes) {
  bool Fail = false;
  if (S.FailNth != 0 && --S.FailNth == 0) Fail = true;
  if (S.FailAboveSet && Bytes > S.FailAbove) Fail = true;
  if (Bytes > kMaxSingleAllocation) Fail = true;
  if (S.Stats.BytesInUse + S.PageBytes + Bytes > kMemoryBytes) Fail = true;
  if (Fail) S.Refused++;
  return !Fail;
}

void Record(PoolState &S, const void *Address, uint64_t Bytes, uint32_t Type, bool Pages) {
  Block B;
  B.Size = Bytes;
  B.Type = Type;
  B.Sequence = ++S.Sequence;
  B.Pages = Pages;
  B.Tag = S.Tag;
  S.Live[Address] = std::move(B);
  S.MapKey++;
  if (Pages) {
    S.PageBytes += Bytes;
    S.Stats.PagesInUse += Bytes / EFI_PAGE_SIZE;
    return;
  }
  S.Stats.BytesInUse += Bytes;
  S.Stats.PeakBytes = std::max(S.Stats.PeakBytes, S.Stats.BytesInUse);
  S.Stats.LiveBlocks++;
  S.Stats.TotalAllocations++;
}

void Forget(PoolState &S, std::map<const void *, Block>::iterator It) {
  if (It->second.Pages) {
    S.PageBytes -= It->second.Size;
    S.Stats.PagesInUse -= It->second.Size / EFI_PAGE_SIZE;
  } else {
    S.Stats.BytesInUse -= It->second.Size;
    S.Stats.LiveBlocks--;
  }
  S.Live.erase(It);
  S.MapKey++;
}

void Release(const void *Address, const Block &B) {
  if (B.Pages)
    std::free(const_cast<void *>(Address));
  else
    ::operator delete(const_cast<void *>(Address));
}

}  // namespace

PoolState *NewPoolState(const MachineConfig &) { return new PoolState; }

void DeletePoolState(PoolState *S) {
  // Whoever wants the leak report has taken it by now.
  for (auto &[Address, B] : S->Live) Release(Address, B);
  delete S;
}

EFI_STATUS EFIAPI BsAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer) {
  uint32_t Type = Raw(PoolType);
  if (Buffer == nullptr || !IsValidMemoryType(Type)) return EFI_INVALID_PARAMETER;
  PoolState &S = State();
  if (!MayAllocate(S, Size)) return EFI_OUT_OF_RESOURCES;
  // Each block its own heap block; operator new returns a unique pointer even
  // for size 0 and is 16-byte aligned, above the 8 that pool promises.
  void *P = ::operator new(Size, std::nothrow);
  if (P == nullptr) {
    S.Refused++;
    return EFI_OUT_OF_RESOURCES;
  }
  if (Size != 0) std::memset(P, kFreshFill, Size);
  Record(S, P, Size, Type, false);
  *Buffer = P;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsFreePool(VOID *Buffer) {
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  PoolState &S = State();
  auto It = S.Live.find(Buffer);
  if (It == S.Live.end() || It->second.Pages) {
    TraceLine("bug", "FreePool of %p, which is not a live pool block", Buffer);
    return EFI_INVALID_PARAMETER;
  }
  Block B = It->second;
  Forget(S, It);
  Release(Buffer, B);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsAllocatePages(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                                  EFI_PHYSICAL_ADDRESS *Memory) {
  uint32_t How = Raw(Type);
  uint32_t MemType = Raw(MemoryType);
  if (Memory == nullptr || How >= MaxAllocateType || !IsValidMemoryType(MemType) || Pages == 0)
    return EFI_INVALID_PARAMETER;
  // A fixed host address cannot be promised.
  if (How == AllocateAddress) return EFI_NOT_FOUND;
  PoolState &S = State();
  if (Pages > kMaxSingleAllocation / EFI_PAGE_SIZE) {
    S.Refused++;
    return EFI_OUT_OF_RESOURCES;
  }
  uint64_t Bytes = EFI_PAGES_TO_SIZE(Pages);
  if (!MayAllocate(S, Bytes)) return EFI_OUT_OF_RESOURCES;
  void *P = std::aligned_alloc(EFI_PAGE_SIZE, Bytes);
  if (P == nullptr) {
    S.Refused++;
    return EFI_OUT_OF_RESOURCES;
  }
  // The host heap decides where the block lies; honour a ceiling only when it
  // happens to fit below it.
  if (How == AllocateMaxAddress && (uint64_t)(uintptr_t)P + Bytes - 1 > *Memory) {
    std::free(P);
    return EFI_NOT_FOUND;
  }
  std::memset(P, kFreshFill, Bytes);
  Record(S, P, Bytes, MemType, true);
  *Memory = (EFI_PHYSICAL_ADDRESS)(uintptr_t)P;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsFreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages) {
  PoolState &S = State();
  auto It = S.Live.find((const void *)(uintptr_t)Memory);
  if (It == S.Live.end() || !It->second.Pages || It->second.Size != EFI_PAGES_TO_SIZE(Pages)) {
    TraceLine("bug", "FreePages of 0x%llX, %llu pages, which is not a live page range", (unsigned long long)Memory,
              (unsigned long long)Pages);
    return EFI_NOT_FOUND;
  }
  Block B = It->second;
  Forget(S, It);
  Release((const void *)(uintptr_t)Memory, B);
  return EFI_SUCCESS;
}

namespace {

struct MapEntry {
  uint32_t Type;
  uint64_t Start;
  uint64_t Pages;
  uint64_t Attribute;
};

// The simulated board: 2 GiB below 4 GiB with the usual holes, firmware
// regions and the flash window, and 2 GiB more above 4 GiB. Page allocations
// are listed at their host addresses, which lie far above all of these.
constexpr MapEntry kBoardMap[] = {
    {EfiConventionalMemory, 0x00000000, 0xA0, EFI_MEMORY_WB},
    {EfiReservedMemoryType, 0x000A0000, 0x60, EFI_MEMORY_UC},
    {EfiBootServicesCode, 0x00100000, 0x800, EFI_MEMORY_WB},
    {EfiBootServicesData, 0x00900000, 0x800, EFI_MEMORY_WB},
    {EfiConventionalMemory, 0x01100000, 0x7CF00, EFI_MEMORY_WB},
    {EfiRuntimeServicesCode, 0x7E000000, 0x100, EFI_MEMORY_WB | EFI_MEMORY_RUNTIME},
    {EfiRuntimeServicesData, 0x7E100000, 0x200, EFI_MEMORY_WB | EFI_MEMORY_RUNTIME},
    {EfiACPIReclaimMemory, 0x7E300000, 0x40, EFI_MEMORY_WB},
    {EfiACPIMemoryNVS, 0x7E340000, 0x40, EFI_MEMORY_WB},
    {EfiReservedMemoryType, 0x7E380000, 0x1C80, EFI_MEMORY_UC},
    {EfiMemoryMappedIO, 0xFED00000, 0x1, EFI_MEMORY_UC | EFI_MEMORY_RUNTIME},
    {EfiMemoryMappedIO, 0xFF000000, 0x1000, EFI_MEMORY_UC | EFI_MEMORY_RUNTIME},
    {EfiConventionalMemory, 0x100000000ULL, 0x80000, EFI_MEMORY_WB | EFI_MEMORY_WC | EFI_MEMORY_WT | EFI_MEMORY_UC},
};
constexpr uint64_t kBoardMapEnd = 0x180000000ULL;

std::vector<MapEntry> BuildMap(const PoolState &S) {
  std::vector<MapEntry> Map(std::begin(kBoardMap), std::end(kBoardMap));
  for (const auto &[Address, B] : S.Live) {
    uint64_t Start = (uint64_t)(uintptr_t)Address;
    if (!B.Pages || Start < kBoardMapEnd) continue;
    Map.push_back({B.Type, Start, B.Size / EFI_PAGE_SIZE, EFI_MEMORY_WB});
  }
  return Map;
}

}  // namespace

EFI_STATUS EFIAPI BsGetMemoryMap(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey,
                                 UINTN *DescriptorSize, UINT32 *DescriptorVersion) {
  if (MemoryMapSize == nullptr) return EFI_INVALID_PARAMETER;
  PoolState &S = State();
  std::vector<MapEntry> Map = BuildMap(S);
  UINTN Needed = Map.size() * kDescriptorSize;
  if (DescriptorSize != nullptr) *DescriptorSize = kDescriptorSize;
  if (DescriptorVersion != nullptr) *DescriptorVersion = EFI_MEMORY_DESCRIPTOR_VERSION;
  if (*MemoryMapSize < Needed) {
    *MemoryMapSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (MemoryMap == nullptr || MapKey == nullptr) return EFI_INVALID_PARAMETER;
  auto *Out = (UINT8 *)MemoryMap;
  std::memset(Out, 0, Needed);
  for (size_t I = 0; I < Map.size(); I++) {
    EFI_MEMORY_DESCRIPTOR D{};
    D.Type = Map[I].Type;
    D.PhysicalStart = Map[I].Start;
    D.VirtualStart = 0;
    D.NumberOfPages = Map[I].Pages;
    D.Attribute = Map[I].Attribute;
    std::memcpy(Out + I * kDescriptorSize, &D, sizeof D);
  }
  *MemoryMapSize = Needed;
  *MapKey = S.MapKey;
  return EFI_SUCCESS;
}

VOID EFIAPI BsCopyMem(VOID *Destination, VOID *Source, UINTN Length) {
  if (Length == 0) return;
  if (Destination == nullptr || Source == nullptr) {
    TraceLine("bug", "CopyMem of %llu bytes with a NULL buffer", (unsigned long long)Length);
    return;
  }
  std::memmove(Destination, Source, Length);
}

VOID EFIAPI BsSetMem(VOID *Buffer, UINTN Size, UINT8 Value) {
  if (Size == 0) return;
  if (Buffer == nullptr) {
    TraceLine("bug", "SetMem of %llu bytes with a NULL buffer", (unsigned long long)Size);
    return;
  }
  std::memset(Buffer, Value, Size);
}

namespace {
struct Crc32Table {
  uint32_t Entry[256];
  constexpr Crc32Table() : Entry() {
    for (uint32_t I = 0; I < 256; I++) {
      uint32_t C = I;
      for (int K = 0; K < 8; K++) C = (C & 1) ? 0xEDB88320U ^ (C >> 1) : C >> 1;
      Entry[I] = C;
    }
  }
};
constexpr Crc32Table kCrc32;
}  // namespace

EFI_STATUS EFIAPI BsCalculateCrc32(VOID *Data, UINTN DataSize, UINT32 *Crc32) {
  if (Data == nullptr || DataSize == 0 || Crc32 == nullptr) return EFI_INVALID_PARAMETER;
  const auto *P = (const UINT8 *)Data;
  uint32_t C = 0xFFFFFFFFU;
  for (UINTN I = 0; I < DataSize; I++) C = kCrc32.Entry[(C ^ P[I]) & 0xFF] ^ (C >> 8);
  *Crc32 = C ^ 0xFFFFFFFFU;
  return EFI_SUCCESS;
}

PoolStats GetPoolStats() { return State().Stats; }

std::vector<PoolLeak> PoolLeaks() {
  std::vector<PoolLeak> Out;
  for (const auto &[Address, B] : State().Live) {
    PoolLeak L;
    L.Address = Address;
    L.Size = B.Size;
    L.Type = B.Type;
    L.Sequence = B.Sequence;
    L.Pages = B.Pages;
    L.Tag = B.Tag;
    Out.push_back(std::move(L));
  }
  std::sort(Out.begin(), Out.end(), [](const PoolLeak &A, const PoolLeak &B) { return A.Sequence < B.Sequence; });
  return Out;
}

std::string PoolLeakReport() {
  std::vector<PoolLeak> Leaks = PoolLeaks();
  if (Leaks.empty()) return "no pool leaks\n";
  std::string Out;
  uint64_t Total = 0;
  for (const PoolLeak &L : Leaks) {
    char Line[256];
    std::snprintf(Line, sizeof Line, "#%llu %s %llu bytes %s%s%s\n", (unsigned long long)L.Sequence,
                  L.Pages ? "pages" : "pool", (unsigned long long)L.Size, TypeName(L.Type),
                  L.Tag.empty() ? "" : " tag=", L.Tag.c_str());
    Out += Line;
    Total += L.Size;
  }
  char Sum[96];
  std::snprintf(Sum, sizeof Sum, "%zu blocks, %llu bytes still allocated\n", Leaks.size(),
                (unsigned long long)Total);
  return Out + Sum;
}

ScopedPoolTag::ScopedPoolTag(std::string Tag) : Previous_(State().Tag) { State().Tag = std::move(Tag); }
ScopedPoolTag::~ScopedPoolTag() {
  if (HaveMachine() && Current().Pool != nullptr) State().Tag = Previous_;
}

void PoolFailNthAllocation(uint64_t N) { State().FailNth = N; }

void PoolFailAllocationsAbove(uint64_t Bytes) {
  State().FailAbove = Bytes;
  State().FailAboveSet = true;
}

void PoolClearFailures() {
  State().FailNth = 0;
  State().FailAboveSet = false;
}

uint64_t PoolFailedAllocations() { return State().Refused; }

UINTN PoolMapKey() { return State().MapKey; }

bool IsLivePoolBlock(const void *Buffer, uint64_t *Size) {
  auto &Live = State().Live;
  auto It = Live.find(Buffer);
  if (It == Live.end() || It->second.Pages) return false;
  if (Size != nullptr) *Size = It->second.Size;
  return true;
}

}  // namespace host
