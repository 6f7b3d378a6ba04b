// The configuration table, and the HOB list, ACPI and SMBIOS tables that the
// machine starts with.
#include "core/ConfigTable.h"

#include <sys/mman.h>

#include <cstring>
#include <memory>

#include "core/Machine.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

constexpr EFI_GUID kHobListGuid = EFI_HOB_LIST_GUID;
constexpr EFI_GUID kAcpi20Guid = EFI_ACPI_20_TABLE_GUID;
constexpr EFI_GUID kSmbiosGuid = SMBIOS_TABLE_GUID;
constexpr EFI_GUID kSmbios3Guid = SMBIOS3_TABLE_GUID;
// A HOB's length is 16 bits and a multiple of 8.
constexpr size_t kMaxHobLength = 0xFFF8;
// A list that is not the machine's own is walked at most this far.
constexpr size_t kMaxForeignHobs = 4096;

size_t Align8(size_t N) { return (N + 7) & ~(size_t)7; }

EFI_PHYSICAL_ADDRESS AddressOf(const void *P) { return (EFI_PHYSICAL_ADDRESS)(uintptr_t)P; }

// Memory that a 32-bit table address can reach when the host allows it,
// otherwise ordinary heap memory.
class TableMemory {
 public:
  explicit TableMemory(size_t Size) : Size_(Size) {
#ifdef MAP_32BIT
    size_t Round = (Size + 4095) & ~(size_t)4095;
    void *P = ::mmap(nullptr, Round, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (P != MAP_FAILED) {
      Mapped_ = Round;
      Data_ = static_cast<uint8_t *>(P);
      return;
    }
#endif
    Heap_ = std::make_unique<uint8_t[]>(Size);
    Data_ = Heap_.get();
  }
  ~TableMemory() {
    if (Mapped_ != 0) ::munmap(Data_, Mapped_);
  }
  TableMemory(const TableMemory &) = delete;
  TableMemory &operator=(const TableMemory &) = delete;
  uint8_t *Data() const { return Data_; }
  size_t Size() const { return Size_; }
  bool Below4G() const { return AddressOf(Data_) + Size_ <= 0x100000000ULL; }

 private:
  size_t Size_;
  size_t Mapped_ = 0;
  uint8_t *Data_ = nullptr;
  std::unique_ptr<uint8_t[]> Heap_;
};

struct AcpiCopy {
  UINTN Key;
  std::vector<uint64_t> Words;  // 8-byte aligned copy of the table
  const AcpiTableHeader *Header() const { return reinterpret_cast<const AcpiTableHeader *>(Words.data()); }
};

void SetChecksum(void *Data, size_t Size, UINT8 *Field) {
  *Field = 0;
  *Field = (UINT8)(0x100 - ByteSum(Data, Size));
}

void FillAcpiHeader(AcpiTableHeader *H, const char *Signature, UINT32 Length) {
  std::memcpy(H->Signature, Signature, 4);
  H->Length = Length;
  H->Revision = 1;
  std::memcpy(H->OemId, "KVT   ", 6);
  std::memcpy(H->OemTableId, "X900M   ", 8);
  H->OemRevision = 1;
  std::memcpy(&H->CreatorId, "KVTH", 4);
  H->CreatorRevision = 1;
}

}  // namespace

struct ConfigState {
  std::vector<EFI_CONFIGURATION_TABLE> Entries;
  std::vector<uint64_t> HobList;
  std::vector<std::vector<uint8_t>> Capsules;
  std::unique_ptr<AcpiRsdp> Rsdp;
  std::vector<uint64_t> Xsdt;
  std::vector<AcpiCopy> AcpiTables;
  UINTN NextAcpiKey = 1;
  std::unique_ptr<TableMemory> SmbiosTable;
  std::unique_ptr<Smbios3EntryPoint> Smbios3;
  std::unique_ptr<SmbiosEntryPoint> Smbios2;
};

namespace {

ConfigState &State() { return *Current().ConfigTables; }

// Puts the entries into the system table, whose CRC then changes.
void Publish(ConfigState &S) {
  EFI_SYSTEM_TABLE *St = Current().SystemTable();
  St->NumberOfTableEntries = S.Entries.size();
  St->ConfigurationTable = S.Entries.empty() ? nullptr : S.Entries.data();
  UpdateTableCrcs();
}

EFI_STATUS Install(ConfigState &S, const EFI_GUID &Guid, void *Table) {
  size_t I = 0;
  while (I < S.Entries.size() && S.Entries[I].VendorGuid != Guid) I++;
  if (Table == nullptr) {
    if (I == S.Entries.size()) return EFI_NOT_FOUND;
    S.Entries.erase(S.Entries.begin() + (ptrdiff_t)I);
    TraceLine("config", "%s removed", GuidLabel(Guid).c_str());
  } else {
    if (I == S.Entries.size()) S.Entries.push_back({Guid, Table});
    else S.Entries[I].VendorTable = Table;
    TraceLine("config", "%s installed", GuidLabel(Guid).c_str());
  }
  Publish(S);
  return EFI_SUCCESS;
}

VOID EFIAPI IgnoreNotify(EFI_EVENT, VOID *) {}

// Events of the group named by a table's GUID learn that the table changed.
void SignalTableGroup(const EFI_GUID &Guid) {
  EFI_BOOT_SERVICES *Bs = Current().BootServices();
  EFI_GUID Group = Guid;
  EFI_EVENT Event = nullptr;
  if (Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreNotify, nullptr, &Group, &Event) != EFI_SUCCESS)
    return;
  Bs->SignalEvent(Event);
  Bs->CloseEvent(Event);
}

std::vector<uint64_t> BuildHobList(EFI_BOOT_MODE Mode, const std::vector<std::vector<uint8_t>> &Capsules,
                                   const std::vector<HobExtras::GuidHob> &Guids) {
  size_t Bytes = sizeof(EFI_HOB_HANDOFF_INFO_TABLE) + Capsules.size() * sizeof(EFI_HOB_UEFI_CAPSULE) +
                 sizeof(EFI_HOB_GENERIC_HEADER);
  for (const HobExtras::GuidHob &G : Guids) Bytes += sizeof(EFI_HOB_GUID_TYPE) + Align8(G.Data.size());
  std::vector<uint64_t> Words(Bytes / 8, 0);
  uint8_t *Base = reinterpret_cast<uint8_t *>(Words.data());
  size_t Pos = 0;

  EFI_HOB_HANDOFF_INFO_TABLE Phit{};
  Phit.Header = {EFI_HOB_TYPE_HANDOFF, (UINT16)sizeof Phit, 0};
  Phit.Version = EFI_HOB_HANDOFF_TABLE_VERSION;
  Phit.BootMode = Mode;
  Phit.EfiMemoryBottom = AddressOf(Base);
  Phit.EfiMemoryTop = AddressOf(Base + Bytes);
  Phit.EfiFreeMemoryBottom = AddressOf(Base + Bytes);
  Phit.EfiFreeMemoryTop = AddressOf(Base + Bytes);
  Phit.EfiEndOfHobList = AddressOf(Base + Bytes - sizeof(EFI_HOB_GENERIC_HEADER));
  std::memcpy(Base + Pos, &Phit, sizeof Phit);
  Pos += sizeof Phit;

  for (const std::vector<uint8_t> &C : Capsules) {
    EFI_HOB_UEFI_CAPSULE Hob{};
    Hob.Header = {EFI_HOB_TYPE_UEFI_CAPSULE, (UINT16)sizeof Hob, 0};
    Hob.BaseAddress = AddressOf(C.data());
    Hob.Length = C.size();
    std::memcpy(Base + Pos, &Hob, sizeof Hob);
    Pos += sizeof Hob;
  }
  for (const HobExtras::GuidHob &G : Guids) {
    EFI_HOB_GUID_TYPE Hob{};
    Hob.Header = {EFI_HOB_TYPE_GUID_EXTENSION, (UINT16)(sizeof Hob + Align8(G.Data.size())), 0};
    Hob.Name = G.Name;
    std::memcpy(Base + Pos, &Hob, sizeof Hob);
    if (!G.Data.empty()) std::memcpy(Base + Pos + sizeof Hob, G.Data.data(), G.Data.size());
    Pos += Hob.Header.HobLength;
  }
  EFI_HOB_GENERIC_HEADER End = {EFI_HOB_TYPE_END_OF_HOB_LIST, (UINT16)sizeof End, 0};
  std::memcpy(Base + Pos, &End, sizeof End);
  return Words;
}

void RebuildXsdt(ConfigState &S) {
  size_t Bytes = sizeof(AcpiTableHeader) + 8 * S.AcpiTables.size();
  std::vector<uint64_t> Words(Align8(Bytes) / 8, 0);
  auto *Header = reinterpret_cast<AcpiTableHeader *>(Words.data());
  FillAcpiHeader(Header, "XSDT", (UINT32)Bytes);
  uint8_t *Entries = reinterpret_cast<uint8_t *>(Words.data()) + sizeof(AcpiTableHeader);
  for (size_t I = 0; I < S.AcpiTables.size(); I++) {
    UINT64 Address = AddressOf(S.AcpiTables[I].Words.data());
    std::memcpy(Entries + 8 * I, &Address, 8);
  }
  SetChecksum(Header, Bytes, &Header->Checksum);
  S.Xsdt.swap(Words);
  AcpiRsdp &R = *S.Rsdp;
  R.XsdtAddress = AddressOf(S.Xsdt.data());
  SetChecksum(&R, 20, &R.Checksum);
  SetChecksum(&R, sizeof R, &R.ExtendedChecksum);
}

void CreateAcpi(ConfigState &S) {
  S.Rsdp = std::make_unique<AcpiRsdp>();
  AcpiRsdp &R = *S.Rsdp;
  std::memcpy(R.Signature, "RSD PTR ", 8);
  std::memcpy(R.OemId, "KVT   ", 6);
  R.Revision = 2;
  R.RsdtAddress = 0;  // 64-bit host memory: the XSDT is the only root table
  R.Length = sizeof R;
  RebuildXsdt(S);
}

EFI_STATUS InstallSmbios(ConfigState &S, const SmbiosBoard &Board) {
  unsigned Count = 0;
  size_t Largest = 0;
  std::vector<uint8_t> Table = BuildSmbiosTable(Board, &Count, &Largest);
  auto Memory = std::make_unique<TableMemory>(Table.size());
  std::memcpy(Memory->Data(), Table.data(), Table.size());

  auto Ep3 = std::make_unique<Smbios3EntryPoint>();
  std::memcpy(Ep3->Anchor, "_SM3_", 5);
  Ep3->Length = sizeof(Smbios3EntryPoint);
  Ep3->MajorVersion = 3;
  Ep3->MinorVersion = 0;
  Ep3->EntryPointRevision = 1;
  Ep3->TableMaximumSize = (UINT32)Table.size();
  Ep3->TableAddress = AddressOf(Memory->Data());
  SetChecksum(Ep3.get(), sizeof *Ep3, &Ep3->Checksum);

  // The older entry point holds 32-bit and 16-bit fields; publish it only when they can be right.
  std::unique_ptr<SmbiosEntryPoint> Ep2;
  if (Memory->Below4G() && Table.size() <= 0xFFFF && Largest <= 0xFFFF) {
    Ep2 = std::make_unique<SmbiosEntryPoint>();
    std::memcpy(Ep2->Anchor, "_SM_", 4);
    Ep2->Length = sizeof(SmbiosEntryPoint);
    Ep2->MajorVersion = 3;
    Ep2->MinorVersion = 0;
    Ep2->MaxStructureSize = (UINT16)Largest;
    std::memcpy(Ep2->IntermediateAnchor, "_DMI_", 5);
    Ep2->TableLength = (UINT16)Table.size();
    Ep2->TableAddress = (UINT32)AddressOf(Memory->Data());
    Ep2->NumberOfStructures = (UINT16)Count;
    Ep2->BcdRevision = 0x30;
    SetChecksum(Ep2->IntermediateAnchor, 15, &Ep2->IntermediateChecksum);
    SetChecksum(Ep2.get(), sizeof *Ep2, &Ep2->Checksum);
  }
  EFI_STATUS Status = Install(S, kSmbios3Guid, Ep3.get());
  if (EFI_ERROR(Status)) return Status;
  if (Ep2 != nullptr) Install(S, kSmbiosGuid, Ep2.get());
  else if (S.Smbios2 != nullptr) Install(S, kSmbiosGuid, nullptr);
  // The old tables go only once nothing in the list points at them.
  S.SmbiosTable = std::move(Memory);
  S.Smbios3 = std::move(Ep3);
  S.Smbios2 = std::move(Ep2);
  return EFI_SUCCESS;
}

}  // namespace

UINT8 ByteSum(const void *Data, size_t Size) {
  const uint8_t *P = static_cast<const uint8_t *>(Data);
  unsigned Sum = 0;
  for (size_t I = 0; I < Size; I++) Sum += P[I];
  return (UINT8)Sum;
}

ConfigState *NewConfigState(const MachineConfig &Config) {
  auto *S = new ConfigState;
  S->HobList = BuildHobList(Config.BootMode, {}, {});
  Install(*S, kHobListGuid, S->HobList.data());
  CreateAcpi(*S);
  Install(*S, kAcpi20Guid, S->Rsdp.get());
  InstallSmbios(*S, SmbiosBoard());
  return S;
}

void DeleteConfigState(ConfigState *State) {
  // The entries point into this state; the system table must not keep them.
  if (HaveMachine()) {
    Current().SystemTable()->ConfigurationTable = nullptr;
    Current().SystemTable()->NumberOfTableEntries = 0;
  }
  delete State;
}

EFI_STATUS EFIAPI BsInstallConfigurationTable(EFI_GUID *Guid, VOID *Table) {
  if (Guid == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = Install(State(), *Guid, Table);
  if (Status == EFI_SUCCESS) SignalTableGroup(*Guid);
  return Status;
}

void *FindConfigurationTable(const EFI_GUID &Guid) {
  const EFI_SYSTEM_TABLE *St = Current().SystemTable();
  for (UINTN I = 0; I < St->NumberOfTableEntries; I++)
    if (St->ConfigurationTable[I].VendorGuid == Guid) return St->ConfigurationTable[I].VendorTable;
  return nullptr;
}

EFI_STATUS SetHobExtras(const HobExtras &Extras) {
  for (const HobExtras::GuidHob &G : Extras.GuidHobs)
    if (G.Data.size() > kMaxHobLength - sizeof(EFI_HOB_GUID_TYPE)) return EFI_INVALID_PARAMETER;
  ConfigState &S = State();
  std::vector<std::vector<uint8_t>> Capsules = Extras.Capsules;
  std::vector<uint64_t> List = BuildHobList(Current().Config().BootMode, Capsules, Extras.GuidHobs);
  EFI_STATUS Status = Install(S, kHobListGuid, List.data());
  if (EFI_ERROR(Status)) return Status;
  S.HobList.swap(List);
  S.Capsules.swap(Capsules);
  return EFI_SUCCESS;
}

std::vector<const EFI_HOB_GENERIC_HEADER *> HobListEntries() {
  std::vector<const EFI_HOB_GENERIC_HEADER *> Out;
  const auto *Base = static_cast<const uint8_t *>(FindConfigurationTable(kHobListGuid));
  if (Base == nullptr) return Out;
  const ConfigState &S = State();
  bool Own = Base == reinterpret_cast<const uint8_t *>(S.HobList.data());
  size_t Limit = Own ? S.HobList.size() * 8 : SIZE_MAX;
  size_t Pos = 0;
  while (Pos + sizeof(EFI_HOB_GENERIC_HEADER) <= Limit && (Own || Out.size() < kMaxForeignHobs)) {
    const auto *H = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(Base + Pos);
    if (H->HobLength < sizeof(EFI_HOB_GENERIC_HEADER) || Pos + H->HobLength > Limit) break;
    Out.push_back(H);
    if (H->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
    Pos += H->HobLength;
  }
  return Out;
}

bool HobBootMode(EFI_BOOT_MODE *Mode) {
  std::vector<const EFI_HOB_GENERIC_HEADER *> Hobs = HobListEntries();
  if (Hobs.empty() || Hobs[0]->HobType != EFI_HOB_TYPE_HANDOFF ||
      Hobs[0]->HobLength < sizeof(EFI_HOB_HANDOFF_INFO_TABLE))
    return false;
  *Mode = reinterpret_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(Hobs[0])->BootMode;
  return true;
}

EFI_STATUS AddAcpiTable(const void *Table, size_t Size, UINTN *Key) {
  if (Table == nullptr || Key == nullptr || Size < sizeof(AcpiTableHeader)) return EFI_INVALID_PARAMETER;
  AcpiTableHeader Header;
  std::memcpy(&Header, Table, sizeof Header);
  if (Header.Length != Size || std::memcmp(Header.Signature, "XSDT", 4) == 0 ||
      std::memcmp(Header.Signature, "RSDT", 4) == 0)
    return EFI_INVALID_PARAMETER;
  ConfigState &S = State();
  AcpiCopy Copy{S.NextAcpiKey++, std::vector<uint64_t>(Align8(Size) / 8, 0)};
  auto *Bytes = reinterpret_cast<uint8_t *>(Copy.Words.data());
  std::memcpy(Bytes, Table, Size);
  SetChecksum(Bytes, Size, &reinterpret_cast<AcpiTableHeader *>(Bytes)->Checksum);
  *Key = Copy.Key;
  S.AcpiTables.push_back(std::move(Copy));
  RebuildXsdt(S);
  return EFI_SUCCESS;
}

EFI_STATUS RemoveAcpiTable(UINTN Key) {
  ConfigState &S = State();
  for (size_t I = 0; I < S.AcpiTables.size(); I++) {
    if (S.AcpiTables[I].Key != Key) continue;
    // Take the table out of the XSDT before its memory goes.
    AcpiCopy Gone = std::move(S.AcpiTables[I]);
    S.AcpiTables.erase(S.AcpiTables.begin() + (ptrdiff_t)I);
    RebuildXsdt(S);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

const AcpiTableHeader *FindAcpiTable(const char Signature[4], size_t Index) {
  const auto *R = static_cast<const AcpiRsdp *>(FindConfigurationTable(kAcpi20Guid));
  if (R == nullptr || std::memcmp(R->Signature, "RSD PTR ", 8) != 0 || R->Revision < 2 || R->XsdtAddress == 0)
    return nullptr;
  const auto *X = reinterpret_cast<const AcpiTableHeader *>((uintptr_t)R->XsdtAddress);
  if (std::memcmp(X->Signature, "XSDT", 4) != 0 || X->Length < sizeof(AcpiTableHeader)) return nullptr;
  size_t Count = (X->Length - sizeof(AcpiTableHeader)) / 8;
  const uint8_t *Entries = reinterpret_cast<const uint8_t *>(X) + sizeof(AcpiTableHeader);
  for (size_t I = 0; I < Count; I++) {
    UINT64 Address;
    std::memcpy(&Address, Entries + 8 * I, 8);
    const auto *T = reinterpret_cast<const AcpiTableHeader *>((uintptr_t)Address);
    if (T != nullptr && std::memcmp(T->Signature, Signature, 4) == 0 && Index-- == 0) return T;
  }
  return nullptr;
}

EFI_STATUS SetSmbiosBoard(const SmbiosBoard &Board) { return InstallSmbios(State(), Board); }

std::vector<SmbiosStructure> SmbiosStructures() {
  const auto *Ep = static_cast<const Smbios3EntryPoint *>(FindConfigurationTable(kSmbios3Guid));
  if (Ep == nullptr || std::memcmp(Ep->Anchor, "_SM3_", 5) != 0) return {};
  return WalkSmbiosTable(reinterpret_cast<const void *>((uintptr_t)Ep->TableAddress), Ep->TableMaximumSize);
}

std::vector<SmbiosStructure> SmbiosStructuresOfType(UINT8 Type) {
  std::vector<SmbiosStructure> Out;
  for (const SmbiosStructure &S : SmbiosStructures())
    if (S.Header->Type == Type) Out.push_back(S);
  return Out;
}

}  // namespace host
