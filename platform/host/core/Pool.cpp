// Pool and page allocation, the memory map, the memory helpers and CRC32.
#include "core/Pool.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_set>

#include "core/Services.h"
#include "core/Trace.h"

namespace host {

namespace {

const std::string kNoTag;

struct Block {
  uint64_t Size = 0;
  uint32_t Type = 0;
  bool Pages = false;
  uint64_t Sequence = 0;
  const void *Site = nullptr;
  const std::string *Tag = &kNoTag;  // interned in PoolState::Tags
};

// The live pool blocks by address: open addressing with linear probing, so
// that an allocation or free costs no heap block of its own and a lookup
// touches a slot or two. Addresses are never NULL, which marks a free slot.
class BlockTable {
 public:
  Block *Find(const void *Address) {
    if (Slots_.empty()) return nullptr;
    for (size_t I = Home(Address);; I = Next(I)) {
      if (Slots_[I].Address == Address) return &Slots_[I].B;
      if (Slots_[I].Address == nullptr) return nullptr;
    }
  }
  // Address must not be in the table.
  void Insert(const void *Address, const Block &B) {
    if ((Count_ + 1) * 2 > Slots_.size()) Grow();
    size_t I = Home(Address);
    while (Slots_[I].Address != nullptr) I = Next(I);
    Slots_[I] = {Address, B};
    Count_++;
  }
  // Takes the block out; false when Address is not in the table.
  bool Erase(const void *Address, Block *Out) {
    if (Slots_.empty()) return false;
    size_t I = Home(Address);
    for (; Slots_[I].Address != Address; I = Next(I))
      if (Slots_[I].Address == nullptr) return false;
    *Out = Slots_[I].B;
    // Moves later entries of the probe run back into the gap, so that no
    // run is broken and no tombstone is needed.
    for (size_t J = Next(I);; J = Next(J)) {
      if (Slots_[J].Address == nullptr) break;
      size_t H = Home(Slots_[J].Address);
      bool Between = I <= J ? (I < H && H <= J) : (I < H || H <= J);
      if (Between) continue;
      Slots_[I] = Slots_[J];
      I = J;
    }
    Slots_[I] = Slot{};
    Count_--;
    return true;
  }
  template <class F>
  void ForEach(F Fn) const {
    for (const Slot &S : Slots_)
      if (S.Address != nullptr) Fn(S.Address, S.B);
  }

 private:
  struct Slot {
    const void *Address = nullptr;
    Block B;
  };
  size_t Home(const void *Address) const {
    return (size_t)(((uint64_t)(uintptr_t)Address >> 4) * 0x9E3779B97F4A7C15ULL >> Shift_);
  }
  size_t Next(size_t I) const { return (I + 1) & (Slots_.size() - 1); }
  void Grow() {
    std::vector<Slot> Previous(Slots_.empty() ? 1024 : Slots_.size() * 2);
    Previous.swap(Slots_);
    Shift_ = 64 - (unsigned)__builtin_ctzll(Slots_.size());
    Count_ = 0;
    for (const Slot &S : Previous)
      if (S.Address != nullptr) Insert(S.Address, S.B);
  }
  std::vector<Slot> Slots_;
  size_t Count_ = 0;
  unsigned Shift_ = 64;
};

}  // namespace

struct PoolState {
  // Keyed by address, so that lookups never touch the block itself (an
  // invalid pointer is only compared, never read). Page ranges are kept in
  // address order for the memory map.
  BlockTable Live;
  std::map<const void *, Block> LivePages;
  PoolStats Stats;
  uint64_t PageBytes = 0;
  uint64_t Sequence = 0;
  UINTN MapKey = 1;
  const std::string *Tag = &kNoTag;
  std::unordered_set<std::string> Tags;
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

void Record(PoolState &S, const void *Address, uint64_t Bytes, uint32_t Type, bool Pages, const void *Site) {
  Block B;
  B.Size = Bytes;
  B.Type = Type;
  B.Pages = Pages;
  B.Sequence = ++S.Sequence;
  B.Site = Site;
  B.Tag = S.Tag;
  if (Pages)
    S.LivePages[Address] = B;
  else
    S.Live.Insert(Address, B);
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

void Forget(PoolState &S, const Block &B) {
  if (B.Pages) {
    S.PageBytes -= B.Size;
    S.Stats.PagesInUse -= B.Size / EFI_PAGE_SIZE;
  } else {
    S.Stats.BytesInUse -= B.Size;
    S.Stats.LiveBlocks--;
  }
  S.MapKey++;
}

void Release(const void *Address, const Block &B) {
  if (B.Pages)
    std::free(const_cast<void *>(Address));
  else
    ::operator delete(const_cast<void *>(Address));
}

}  // namespace

PoolState *NewPoolState(const MachineConfig &) {
  // A firmware's pool keeps what is freed for the next allocation. The host
  // heap's defaults hand large blocks back to the system and map them afresh,
  // so each one would pay its page faults again.
  static const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)kHeapKept;
  return new PoolState;
}

void DeletePoolState(PoolState *S) {
  // Whoever wants the leak report has taken it by now.
  S->Live.ForEach(Release);
  for (auto &[Address, B] : S->LivePages) Release(Address, B);
  delete S;
}

EFI_STATUS EFIAPI BsAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer) {
  // Called through the table, never inlined: this is the caller's address.
  const void *Site = __builtin_return_address(0);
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
  Record(S, P, Size, Type, false, Site);
  *Buffer = P;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsFreePool(VOID *Buffer) {
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  PoolState &S = State();
  Block B;
  if (!S.Live.Erase(Buffer, &B)) {
    TraceLine("bug", "FreePool of %p, which is not a live pool block", Buffer);
    return EFI_INVALID_PARAMETER;
  }
  Forget(S, B);
  Release(Buffer, B);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsAllocatePages(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                                  EFI_PHYSICAL_ADDRESS *Memory) {
  const void *Site = __builtin_return_address(0);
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
  Record(S, P, Bytes, MemType, true, Site);
  *Memory = (EFI_PHYSICAL_ADDRESS)(uintptr_t)P;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsFreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages) {
  PoolState &S = State();
  auto It = S.LivePages.find((const void *)(uintptr_t)Memory);
  if (It == S.LivePages.end() || It->second.Size != EFI_PAGES_TO_SIZE(Pages)) {
    TraceLine("bug", "FreePages of 0x%llX, %llu pages, which is not a live page range", (unsigned long long)Memory,
              (unsigned long long)Pages);
    return EFI_NOT_FOUND;
  }
  Block B = It->second;
  S.LivePages.erase(It);
  Forget(S, B);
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
  for (const auto &[Address, B] : S.LivePages) {
    uint64_t Start = (uint64_t)(uintptr_t)Address;
    if (Start < kBoardMapEnd) continue;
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
  PoolState &S = State();
  auto Add = [&Out](const void *Address, const Block &B) {
    PoolLeak L;
    L.Address = Address;
    L.Size = B.Size;
    L.Type = B.Type;
    L.Sequence = B.Sequence;
    L.Pages = B.Pages;
    L.Tag = *B.Tag;
    L.Site = B.Site;
    Out.push_back(std::move(L));
  };
  S.Live.ForEach(Add);
  for (const auto &[Address, B] : S.LivePages) Add(Address, B);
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

namespace {

// "Name" of a demangled "Name(arguments)": sites read better without them.
std::string WithoutArguments(std::string Name) {
  if (Name.empty() || Name.back() != ')') return Name;
  int Depth = 0;
  for (size_t I = Name.size(); I-- > 0;) {
    if (Name[I] == ')') Depth++;
    if (Name[I] == '(' && --Depth == 0) return Name.substr(0, I);
  }
  return Name;
}

}  // namespace

std::string PoolSiteName(const void *Site) {
  char Text[64];
  Dl_info Info{};
  const ElfW(Sym) *Symbol = nullptr;
  if (Site == nullptr || dladdr1(Site, &Info, (void **)&Symbol, RTLD_DL_SYMENT) == 0 || Info.dli_fname == nullptr) {
    std::snprintf(Text, sizeof Text, "%p", Site);
    return Text;
  }
  const char *Slash = std::strrchr(Info.dli_fname, '/');
  std::snprintf(Text, sizeof Text, "+0x%llx",
                (unsigned long long)((uintptr_t)Site - (uintptr_t)Info.dli_fbase));
  std::string Module = std::string(Slash != nullptr ? Slash + 1 : Info.dli_fname) + Text;
  // dladdr names the nearest exported symbol below the address; it is the
  // caller only when the address lies inside it.
  uintptr_t Into = (uintptr_t)Site - (uintptr_t)Info.dli_saddr;
  if (Info.dli_sname == nullptr || Symbol == nullptr || Into >= Symbol->st_size) return Module;
  int Status = 0;
  char *Demangled = abi::__cxa_demangle(Info.dli_sname, nullptr, nullptr, &Status);
  std::string Name = WithoutArguments(Status == 0 && Demangled != nullptr ? Demangled : Info.dli_sname);
  std::free(Demangled);
  std::snprintf(Text, sizeof Text, "+0x%llx", (unsigned long long)Into);
  return Name + Text + " (" + Module + ")";
}

std::vector<PoolSite> PoolSites() {
  std::map<std::pair<const void *, bool>, PoolSite> BySite;
  for (const PoolLeak &L : PoolLeaks()) {
    PoolSite &S = BySite[{L.Site, L.Pages}];
    S.Site = L.Site;
    S.Pages = L.Pages;
    S.Bytes += L.Size;
    S.Blocks++;
  }
  std::vector<PoolSite> Out;
  for (auto &Entry : BySite) Out.push_back(Entry.second);
  std::stable_sort(Out.begin(), Out.end(), [](const PoolSite &A, const PoolSite &B) { return A.Bytes > B.Bytes; });
  return Out;
}

void TracePoolReport() {
  PoolStats S = GetPoolStats();
  TraceLine("pool", "live %llu bytes in %llu blocks, %llu pages", (unsigned long long)S.BytesInUse,
            (unsigned long long)S.LiveBlocks, (unsigned long long)S.PagesInUse);
  for (const PoolSite &Site : PoolSites())
    TraceLine("pool", "site %llu bytes in %llu %s at %s", (unsigned long long)Site.Bytes,
              (unsigned long long)Site.Blocks, Site.Pages ? "page ranges" : Site.Blocks == 1 ? "block" : "blocks",
              PoolSiteName(Site.Site).c_str());
}

namespace {
void SetTag(std::string Tag) {
  PoolState &S = State();
  S.Tag = Tag.empty() ? &kNoTag : &*S.Tags.insert(std::move(Tag)).first;
}
}  // namespace

// The previous tag is kept by value: the tag may outlive its machine.
ScopedPoolTag::ScopedPoolTag(std::string Tag) : Previous_(*State().Tag) { SetTag(std::move(Tag)); }
ScopedPoolTag::~ScopedPoolTag() {
  if (HaveMachine() && Current().Pool != nullptr) SetTag(Previous_);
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
  const Block *B = State().Live.Find(Buffer);
  if (B == nullptr) return false;
  if (Size != nullptr) *Size = B->Size;
  return true;
}

}  // namespace host
