/*
 * Checks the tables that a freshly built Machine publishes through the system table: the HOB list,
 * the ACPI root tables and the SMBIOS data. Most tests make their own Machine, change something
 * through boot services or a helper such as SetHobExtras, AddAcpiTable or SetSmbiosBoard, then
 * find the table again by GUID and read its raw bytes. Those helpers take no machine argument, so
 * they depend on the Machine that the test keeps alive. Checksums and the system table CRC are
 * checked again after changes, since a change leaves the old sum wrong.
 */
#include "core/ConfigTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

constexpr EFI_GUID kHobList = EFI_HOB_LIST_GUID;
constexpr EFI_GUID kAcpi20 = EFI_ACPI_20_TABLE_GUID;
constexpr EFI_GUID kSmbios = SMBIOS_TABLE_GUID;
constexpr EFI_GUID kSmbios3 = SMBIOS3_TABLE_GUID;
constexpr EFI_GUID kTableA = {0xA0A0A0A0, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr EFI_GUID kTableB = {0xB0B0B0B0, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// CRC-32 as UEFI defines it, computed here apart from the firmware's.
uint32_t Crc32(const void *Data, size_t Size) {
  const uint8_t *P = static_cast<const uint8_t *>(Data);
  // Bit-by-bit CRC-32, lowest bit first: a byte is mixed into the low end, then eight shifts apply
  // the reflected polynomial whenever a 1 falls out. The start value of all ones and the final
  // inversion are both part of the standard, so an empty range gives 0.
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = 0; I < Size; I++) {
    C ^= P[I];
    for (int K = 0; K < 8; K++) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
  }
  return ~C;
}

bool SystemTableCrcIsRight(EFI_SYSTEM_TABLE *St) {
  // The stored CRC was taken with its own field at zero, so the field is cleared before summing.
  // That is done in a copy to leave the live table untouched. The sum covers the entry count and
  // the array's address, not the entries in the array.
  EFI_SYSTEM_TABLE Copy = *St;
  Copy.Hdr.CRC32 = 0;
  return Crc32(&Copy, St->Hdr.HeaderSize) == St->Hdr.CRC32;
}

std::unique_ptr<Machine> MakeMachine(EFI_BOOT_MODE Mode = BOOT_WITH_FULL_CONFIGURATION) {
  MachineConfig Config;
  Config.BootMode = Mode;
  return std::make_unique<Machine>(Config);
}

// Cuts a trace line after its first space, so the text compared starts at the kind, as in "config
// ... installed". A line without a space comes back whole, because npos + 1 wraps to 0.
std::string TextOf(const std::string &Line) { return Line.substr(Line.find(' ') + 1); }

TEST(ConfigTable, MachineStartsWithHobListAcpiAndSmbios) {
  auto M = MakeMachine();
  EFI_SYSTEM_TABLE *St = M->SystemTable();
  EXPECT_GE(St->NumberOfTableEntries, 3u);
  EXPECT_NE(FindConfigurationTable(kHobList), nullptr);
  EXPECT_NE(FindConfigurationTable(kAcpi20), nullptr);
  EXPECT_NE(FindConfigurationTable(kSmbios3), nullptr);
  EXPECT_TRUE(SystemTableCrcIsRight(St));
  auto Lines = TraceLinesOfKind("config");
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(TextOf(Lines[0]), "config " + GuidLabel(kHobList) + " installed");
}

TEST(ConfigTable, InstallReplaceAndDeleteEntries) {
  auto M = MakeMachine();
  EFI_SYSTEM_TABLE *St = M->SystemTable();
  EFI_BOOT_SERVICES *Bs = M->BootServices();
  // The machine brings entries of its own, so counts are checked relative to this start value.
  UINTN Start = St->NumberOfTableEntries;
  int A = 1, A2 = 2, B = 3;
  EFI_GUID Ga = kTableA, Gb = kTableB;

  ASSERT_EQ(Bs->InstallConfigurationTable(&Ga, &A), EFI_SUCCESS);
  EXPECT_EQ(St->NumberOfTableEntries, Start + 1);
  EXPECT_EQ(FindConfigurationTable(kTableA), &A);
  EXPECT_TRUE(SystemTableCrcIsRight(St));

  uint32_t Crc = St->Hdr.CRC32;
  ASSERT_EQ(Bs->InstallConfigurationTable(&Ga, &A2), EFI_SUCCESS);  // replace
  EXPECT_EQ(St->NumberOfTableEntries, Start + 1);
  EXPECT_EQ(FindConfigurationTable(kTableA), &A2);
  ASSERT_EQ(Bs->InstallConfigurationTable(&Gb, &B), EFI_SUCCESS);
  EXPECT_EQ(St->NumberOfTableEntries, Start + 2);
  EXPECT_NE(St->Hdr.CRC32, Crc);
  EXPECT_TRUE(SystemTableCrcIsRight(St));

  ASSERT_EQ(Bs->InstallConfigurationTable(&Ga, nullptr), EFI_SUCCESS);  // delete
  EXPECT_EQ(St->NumberOfTableEntries, Start + 1);
  EXPECT_EQ(FindConfigurationTable(kTableA), nullptr);
  EXPECT_EQ(FindConfigurationTable(kTableB), &B);
  EXPECT_TRUE(SystemTableCrcIsRight(St));
  EXPECT_EQ(Bs->InstallConfigurationTable(&Ga, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->InstallConfigurationTable(nullptr, &A), EFI_INVALID_PARAMETER);
  EXPECT_EQ(St->NumberOfTableEntries, Start + 1);

  auto Lines = TraceLinesOfKind("config");
  ASSERT_GE(Lines.size(), 4u);
  // The delete is still the last config line although two failing calls came after it, so a
  // refused change leaves no trace line of this kind.
  EXPECT_EQ(TextOf(Lines.back()), "config " + GuidLabel(kTableA) + " removed");
  EXPECT_EQ(TextOf(Lines[Lines.size() - 2]), "config " + GuidLabel(kTableB) + " installed");
}

VOID EFIAPI CountNotify(EFI_EVENT, VOID *Context) { ++*static_cast<int *>(Context); }

TEST(ConfigTable, ChangesSignalTheTablesEventGroup) {
  auto M = MakeMachine();
  EFI_BOOT_SERVICES *Bs = M->BootServices();
  int Calls = 0, Table = 0;
  EFI_GUID Ga = kTableA, Gb = kTableB;
  EFI_EVENT Event = nullptr;
  // The event joins the group named by the table's GUID, which is what InstallConfigurationTable
  // signals. Calls is read straight after an install, so the notify function must have run before
  // that call returns.
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &Calls, &Ga, &Event), EFI_SUCCESS);
  ASSERT_EQ(Bs->InstallConfigurationTable(&Ga, &Table), EFI_SUCCESS);
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Bs->InstallConfigurationTable(&Gb, &Table), EFI_SUCCESS);  // another group
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Bs->InstallConfigurationTable(&Ga, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Bs->InstallConfigurationTable(&Ga, nullptr), EFI_NOT_FOUND);  // nothing changed
  EXPECT_EQ(Calls, 2);
  // Calls was declared after M and is destroyed before it, so the event is closed while its
  // context still exists.
  Bs->CloseEvent(Event);
}

TEST(ConfigTable, ManyEntriesGrowTheArray) {
  auto M = MakeMachine();
  EFI_SYSTEM_TABLE *St = M->SystemTable();
  UINTN Start = St->NumberOfTableEntries;
  // Sized once and not grown, so the element addresses handed to the firmware stay valid for the
  // lookups below.
  std::vector<int> Tables(100);
  for (int I = 0; I < 100; I++) {
    EFI_GUID G = kTableA;
    G.Data1 = (UINT32)I;
    ASSERT_EQ(M->BootServices()->InstallConfigurationTable(&G, &Tables[I]), EFI_SUCCESS);
  }
  ASSERT_EQ(St->NumberOfTableEntries, Start + 100);
  for (int I = 0; I < 100; I++) {
    EFI_GUID G = kTableA;
    G.Data1 = (UINT32)I;
    EXPECT_EQ(FindConfigurationTable(G), &Tables[I]);
  }
  EXPECT_NE(FindConfigurationTable(kHobList), nullptr);  // the early entries survive the moves
  EXPECT_TRUE(SystemTableCrcIsRight(St));
}

TEST(ConfigTable, HobListCarriesTheBootMode) {
  for (EFI_BOOT_MODE Mode : {BOOT_WITH_FULL_CONFIGURATION, BOOT_ON_S3_RESUME, BOOT_ON_FLASH_UPDATE,
                             BOOT_IN_RECOVERY_MODE}) {
    auto M = MakeMachine(Mode);
    EFI_BOOT_MODE Seen = 0xFFFF;
    ASSERT_TRUE(HobBootMode(&Seen));
    EXPECT_EQ(Seen, Mode);
    auto Hobs = HobListEntries();
    ASSERT_EQ(Hobs.size(), 2u);
    EXPECT_EQ(Hobs[0]->HobType, EFI_HOB_TYPE_HANDOFF);
    EXPECT_EQ(Hobs[1]->HobType, EFI_HOB_TYPE_END_OF_HOB_LIST);
    auto *Phit = reinterpret_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(Hobs[0]);
    EXPECT_EQ(Phit->Header.HobLength, sizeof(EFI_HOB_HANDOFF_INFO_TABLE));
    EXPECT_EQ(Phit->Version, (UINT32)EFI_HOB_HANDOFF_TABLE_VERSION);
    // The hand-off HOB stores the address of the end marker itself, not of the byte after it.
    EXPECT_EQ(Phit->EfiEndOfHobList, (EFI_PHYSICAL_ADDRESS)(uintptr_t)Hobs[1]);
    EXPECT_EQ((const void *)Hobs[0], FindConfigurationTable(kHobList));
  }
}

TEST(ConfigTable, CapsuleAndGuidHobs) {
  auto M = MakeMachine(BOOT_ON_FLASH_UPDATE);
  HobExtras Extras;
  Extras.Capsules = {{1, 2, 3, 4, 5}, std::vector<uint8_t>(4096, 0xCC)};
  Extras.GuidHobs = {{kTableA, {9, 8, 7, 6, 5}}, {kTableB, {}}};
  ASSERT_EQ(SetHobExtras(Extras), EFI_SUCCESS);
  Extras.Capsules[0][0] = 0xFF;  // the HOBs hold copies

  auto Hobs = HobListEntries();
  ASSERT_EQ(Hobs.size(), 6u);
  const UINT16 Types[] = {EFI_HOB_TYPE_HANDOFF, EFI_HOB_TYPE_UEFI_CAPSULE, EFI_HOB_TYPE_UEFI_CAPSULE,
                          EFI_HOB_TYPE_GUID_EXTENSION, EFI_HOB_TYPE_GUID_EXTENSION, EFI_HOB_TYPE_END_OF_HOB_LIST};
  for (size_t I = 0; I < Hobs.size(); I++) {
    EXPECT_EQ(Hobs[I]->HobType, Types[I]) << I;
    // A walker reaches the next HOB by adding HobLength, so a length that is no multiple of 8
    // would leave the next header misaligned.
    EXPECT_EQ(Hobs[I]->HobLength % 8, 0u) << I;
  }
  EFI_BOOT_MODE Mode = 0;
  ASSERT_TRUE(HobBootMode(&Mode));
  EXPECT_EQ(Mode, (EFI_BOOT_MODE)BOOT_ON_FLASH_UPDATE);

  auto *C0 = reinterpret_cast<const EFI_HOB_UEFI_CAPSULE *>(Hobs[1]);
  auto *C1 = reinterpret_cast<const EFI_HOB_UEFI_CAPSULE *>(Hobs[2]);
  ASSERT_EQ(C0->Length, 5u);
  EXPECT_EQ(std::memcmp((const void *)(uintptr_t)C0->BaseAddress, "\x01\x02\x03\x04\x05", 5), 0);
  ASSERT_EQ(C1->Length, 4096u);
  EXPECT_EQ(((const uint8_t *)(uintptr_t)C1->BaseAddress)[4095], 0xCC);

  auto *G0 = reinterpret_cast<const EFI_HOB_GUID_TYPE *>(Hobs[3]);
  EXPECT_TRUE(G0->Name == kTableA);
  // The 5 data bytes are padded to 8, giving 24 + 8 = 32. HobLength therefore does not tell how
  // many bytes were given.
  EXPECT_EQ(G0->Header.HobLength, sizeof(EFI_HOB_GUID_TYPE) + 8);
  EXPECT_EQ(std::memcmp(G0 + 1, "\x09\x08\x07\x06\x05", 5), 0);
  EXPECT_EQ(Hobs[4]->HobLength, sizeof(EFI_HOB_GUID_TYPE));

  // Data that does not fit a HOB's 16-bit length is refused and the list stays.
  const void *Before = FindConfigurationTable(kHobList);
  HobExtras TooBig;
  // 0x10000 data bytes plus the 24 of header and name pass the 16-bit maximum of 0xFFFF.
  TooBig.GuidHobs = {{kTableA, std::vector<uint8_t>(0x10000, 0)}};
  EXPECT_EQ(SetHobExtras(TooBig), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindConfigurationTable(kHobList), Before);
  EXPECT_EQ(HobListEntries().size(), 6u);
}

TEST(ConfigTable, HobWalkStopsAtAMalformedForeignList) {
  auto M = MakeMachine();
  // A list someone else installed whose second HOB has a zero length.
  alignas(8) uint8_t List[64] = {};
  // Length 24 is the 8-byte header plus a 16-byte GUID with no data, which puts the broken HOB at
  // offset 24.
  EFI_HOB_GENERIC_HEADER First = {EFI_HOB_TYPE_GUID_EXTENSION, 24, 0};
  EFI_HOB_GENERIC_HEADER Broken = {EFI_HOB_TYPE_GUID_EXTENSION, 0, 0};
  std::memcpy(List, &First, sizeof First);
  std::memcpy(List + 24, &Broken, sizeof Broken);
  EFI_GUID G = kHobList;
  ASSERT_EQ(M->BootServices()->InstallConfigurationTable(&G, List), EFI_SUCCESS);
  // Just the first HOB counts: adding a length of 0 would keep the walk at the same place for
  // ever, so it has to stop there.
  EXPECT_EQ(HobListEntries().size(), 1u);
  EFI_BOOT_MODE Mode;
  EXPECT_FALSE(HobBootMode(&Mode));  // it does not start with a hand-off HOB
  // Taken out before List goes out of scope. With no list installed the walk gives an empty
  // result.
  ASSERT_EQ(M->BootServices()->InstallConfigurationTable(&G, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(HobListEntries().empty());
}

TEST(ConfigTable, AcpiRootTablesHaveRightChecksums) {
  auto M = MakeMachine();
  auto *R = static_cast<const AcpiRsdp *>(FindConfigurationTable(kAcpi20));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(std::memcmp(R->Signature, "RSD PTR ", 8), 0);
  EXPECT_EQ(R->Revision, 2);
  EXPECT_EQ(R->Length, 36u);
  // The RSDP has two sums: one over its first 20 bytes, one over all 36. The first checksum byte
  // lies inside the second range, so code that updates both must set the 20-byte one first.
  EXPECT_EQ(ByteSum(R, 20), 0);
  EXPECT_EQ(ByteSum(R, 36), 0);
  auto *X = reinterpret_cast<const AcpiTableHeader *>((uintptr_t)R->XsdtAddress);
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(std::memcmp(X->Signature, "XSDT", 4), 0);
  EXPECT_EQ(X->Length, sizeof(AcpiTableHeader));
  EXPECT_EQ(ByteSum(X, X->Length), 0);
}

TEST(ConfigTable, AcpiTablesCanBeAddedAndRemoved) {
  auto M = MakeMachine();
  auto *R = static_cast<const AcpiRsdp *>(FindConfigurationTable(kAcpi20));
  struct {
    AcpiTableHeader Header;
    uint8_t Body[4];
  } Table = {};
  std::memcpy(Table.Header.Signature, "TEST", 4);
  Table.Header.Length = sizeof Table;
  Table.Header.Checksum = 0x55;  // wrong on purpose
  Table.Body[0] = 0x42;
  UINTN K1 = 0, K2 = 0;
  ASSERT_EQ(AddAcpiTable(&Table, sizeof Table, &K1), EFI_SUCCESS);
  Table.Body[0] = 0x43;
  ASSERT_EQ(AddAcpiTable(&Table, sizeof Table, &K2), EFI_SUCCESS);
  EXPECT_NE(K1, K2);

  // The RSDP stays where it is; the XSDT lists both copies; every sum is right.
  EXPECT_EQ(FindConfigurationTable(kAcpi20), R);
  EXPECT_EQ(ByteSum(R, 20), 0);
  EXPECT_EQ(ByteSum(R, 36), 0);
  auto *X = reinterpret_cast<const AcpiTableHeader *>((uintptr_t)R->XsdtAddress);
  // An XSDT entry is an 8-byte address, so two tables add 16 and the length is 36 + 16 = 52.
  EXPECT_EQ(X->Length, sizeof(AcpiTableHeader) + 16);
  EXPECT_EQ(ByteSum(X, X->Length), 0);
  const AcpiTableHeader *T0 = FindAcpiTable("TEST", 0);
  const AcpiTableHeader *T1 = FindAcpiTable("TEST", 1);
  ASSERT_NE(T0, nullptr);
  ASSERT_NE(T1, nullptr);
  EXPECT_NE((const void *)T0, (const void *)&Table);
  EXPECT_EQ(ByteSum(T0, T0->Length), 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(T0)[36], 0x42);
  EXPECT_EQ(FindAcpiTable("TEST", 2), nullptr);
  EXPECT_EQ(FindAcpiTable("NONE"), nullptr);

  ASSERT_EQ(RemoveAcpiTable(K1), EFI_SUCCESS);
  EXPECT_EQ(RemoveAcpiTable(K1), EFI_NOT_FOUND);
  // The XSDT address is read from the RSDP again because adding or removing a table may move the
  // XSDT. The RSDP itself kept its address above, so R stays usable.
  X = reinterpret_cast<const AcpiTableHeader *>((uintptr_t)R->XsdtAddress);
  EXPECT_EQ(X->Length, sizeof(AcpiTableHeader) + 8);
  EXPECT_EQ(ByteSum(X, X->Length), 0);
  EXPECT_EQ(ByteSum(R, 36), 0);
  ASSERT_NE(FindAcpiTable("TEST"), nullptr);
  // With the first copy gone, index 0 now finds the one with 0x43, so indexes are positions and
  // not lasting names.
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(FindAcpiTable("TEST"))[36], 0x43);

  UINTN K = 0;
  EXPECT_EQ(AddAcpiTable(&Table, 20, &K), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AddAcpiTable(&Table, sizeof Table - 1, &K), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AddAcpiTable(nullptr, sizeof Table, &K), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AddAcpiTable(&Table, sizeof Table, nullptr), EFI_INVALID_PARAMETER);
  std::memcpy(Table.Header.Signature, "XSDT", 4);
  EXPECT_EQ(AddAcpiTable(&Table, sizeof Table, &K), EFI_INVALID_PARAMETER);
}

TEST(ConfigTable, SmbiosDescribesTheBoard) {
  auto M = MakeMachine();
  auto *Ep = static_cast<const Smbios3EntryPoint *>(FindConfigurationTable(kSmbios3));
  ASSERT_NE(Ep, nullptr);
  EXPECT_EQ(std::memcmp(Ep->Anchor, "_SM3_", 5), 0);
  EXPECT_EQ(Ep->Length, 24);
  EXPECT_EQ(Ep->MajorVersion, 3);
  EXPECT_EQ(ByteSum(Ep, Ep->Length), 0);

  auto All = SmbiosStructures();
  std::vector<int> Types;
  size_t Total = 0;
  for (const SmbiosStructure &S : All) {
    Types.push_back(S.Header->Type);
    Total += S.Size;
  }
  EXPECT_EQ(Types, (std::vector<int>{0, 1, 2, 3, 4, 16, 17, 17, 17, 17, 127}));
  // S.Size has to count a structure's strings along with its fixed part, or the sum would fall
  // short of the table size.
  EXPECT_EQ(Total, Ep->TableMaximumSize);

  auto Bios = SmbiosStructuresOfType(0);
  ASSERT_EQ(Bios.size(), 1u);
  const uint8_t *B = reinterpret_cast<const uint8_t *>(Bios[0].Header);
  // The byte at offset 4 is not text but a string number, counted from 1 among the strings behind
  // this structure. Number 0 means no string, and a number past the last one gives an empty result
  // as well.
  EXPECT_EQ(SmbiosString(Bios[0], B[4]), "X900 Host Firmware");
  EXPECT_EQ(SmbiosString(Bios[0], B[5]), "1.00");
  EXPECT_EQ(SmbiosString(Bios[0], B[8]), "01/01/2026");
  EXPECT_EQ(SmbiosString(Bios[0], 0), "");
  EXPECT_EQ(SmbiosString(Bios[0], 9), "");

  auto Board = SmbiosStructuresOfType(2);
  ASSERT_EQ(Board.size(), 1u);
  const uint8_t *Bb = reinterpret_cast<const uint8_t *>(Board[0].Header);
  EXPECT_EQ(SmbiosString(Board[0], Bb[4]), "KVT");
  EXPECT_EQ(SmbiosString(Board[0], Bb[5]), "X900M-CORE SERIES");
  EXPECT_EQ(Bb[0x0D], 0x0A);  // a motherboard

  auto System = SmbiosStructuresOfType(1);
  ASSERT_EQ(System.size(), 1u);
  const uint8_t *Sys = reinterpret_cast<const uint8_t *>(System[0].Header);
  EXPECT_EQ(SmbiosString(System[0], Sys[4]), "KVT");
  EXPECT_EQ(SmbiosString(System[0], Sys[5]), "X900M-CORE SERIES");

  auto Cpu = SmbiosStructuresOfType(4);
  ASSERT_EQ(Cpu.size(), 1u);
  uint16_t Cores;
  std::memcpy(&Cores, reinterpret_cast<const uint8_t *>(Cpu[0].Header) + 0x2A, 2);
  EXPECT_EQ(Cores, 8);

  // Two slots are filled; an empty one has size 0 and no maker string.
  auto Dimms = SmbiosStructuresOfType(17);
  ASSERT_EQ(Dimms.size(), 4u);
  uint16_t Sizes[4];
  for (int I = 0; I < 4; I++)
    std::memcpy(&Sizes[I], reinterpret_cast<const uint8_t *>(Dimms[I].Header) + 0x0C, 2);
  EXPECT_EQ(Sizes[0], 0);
  EXPECT_EQ(Sizes[1], 16384);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(Dimms[0].Header)[0x17], 0);
  const uint8_t *D1 = reinterpret_cast<const uint8_t *>(Dimms[1].Header);
  EXPECT_EQ(SmbiosString(Dimms[1], D1[0x10]), "DIMM_A2");
}

TEST(ConfigTable, SmbiosLegacyEntryPointMatchesWhenPresent) {
  auto M = MakeMachine();
  auto *Ep3 = static_cast<const Smbios3EntryPoint *>(FindConfigurationTable(kSmbios3));
  auto *Ep = static_cast<const SmbiosEntryPoint *>(FindConfigurationTable(kSmbios));
  // The legacy entry point holds a 32-bit table address, so it can be missing when the host gives
  // no memory that low. The SMBIOS 3 one has a 64-bit address and does not depend on that.
  if (Ep == nullptr) GTEST_SKIP() << "no memory below 4 GiB for the 32-bit entry point";
  EXPECT_EQ(std::memcmp(Ep->Anchor, "_SM_", 4), 0);
  EXPECT_EQ(std::memcmp(Ep->IntermediateAnchor, "_DMI_", 5), 0);
  EXPECT_EQ(Ep->Length, 31);
  EXPECT_EQ(ByteSum(Ep, 31), 0);
  // The last 15 of the 31 bytes have a checksum of their own, so they must sum to zero alone and
  // also together with the first 16.
  EXPECT_EQ(ByteSum(Ep->IntermediateAnchor, 15), 0);
  EXPECT_EQ((UINT64)Ep->TableAddress, Ep3->TableAddress);
  EXPECT_EQ(Ep->TableLength, Ep3->TableMaximumSize);
  EXPECT_EQ(Ep->NumberOfStructures, SmbiosStructures().size());
}

TEST(ConfigTable, SmbiosBoardCanBeChanged) {
  auto M = MakeMachine();
  SmbiosBoard Board;
  Board.BiosVersion = "2.05";
  Board.SerialNumber = "";  // no string at all
  Board.Memory = {{"DIMM_A1", "BANK 0", 65536, 5600, "Simulated", "SIM-64G"}};
  ASSERT_EQ(SetSmbiosBoard(Board), EFI_SUCCESS);
  auto *Ep = static_cast<const Smbios3EntryPoint *>(FindConfigurationTable(kSmbios3));
  EXPECT_EQ(ByteSum(Ep, Ep->Length), 0);
  auto Bios = SmbiosStructuresOfType(0);
  ASSERT_EQ(Bios.size(), 1u);
  EXPECT_EQ(SmbiosString(Bios[0], reinterpret_cast<const uint8_t *>(Bios[0].Header)[5]), "2.05");
  auto System = SmbiosStructuresOfType(1);
  // Offset 7 holds the string number of the serial number; an empty serial is stored as 0.
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(System[0].Header)[7], 0);
  auto Dimms = SmbiosStructuresOfType(17);
  ASSERT_EQ(Dimms.size(), 1u);
  const uint8_t *D = reinterpret_cast<const uint8_t *>(Dimms[0].Header);
  uint16_t Size;
  uint32_t Extended;
  std::memcpy(&Size, D + 0x0C, 2);
  std::memcpy(&Extended, D + 0x1C, 4);
  // The 16-bit field counts MiB and has no room for 65536, so the marker 0x7FFF sends the reader
  // to the 32-bit field at 0x1C. The 16384 of the default board still fits the short field.
  EXPECT_EQ(Size, 0x7FFF);  // 64 GiB needs the extended field
  EXPECT_EQ(Extended, 65536u);
}

TEST(ConfigTable, SmbiosWalkerStaysInsideTruncatedTables) {
  std::vector<uint8_t> Table = BuildSmbiosTable(SmbiosBoard());
  size_t Full = WalkSmbiosTable(Table.data(), Table.size()).size();
  for (size_t Cut = 0; Cut < Table.size(); Cut++) {
    // A copy of just Cut bytes puts the end of the data at the end of the vector, where a memory
    // checker can catch a read past it.
    std::vector<uint8_t> Part(Table.begin(), Table.begin() + (ptrdiff_t)Cut);
    auto Seen = WalkSmbiosTable(Part.data(), Part.size());
    // Even a cut of one byte has to lose a structure, because the end structure is then
    // incomplete.
    EXPECT_LT(Seen.size(), Full) << Cut;
    for (const SmbiosStructure &S : Seen)
      for (UINT8 I = 1; I < 10; I++) SmbiosString(S, I);  // reads stay inside the copy
  }
  // A structure with a length shorter than its header ends the walk.
  std::vector<uint8_t> Bad = {1, 2, 0, 0, 0, 0};
  EXPECT_TRUE(WalkSmbiosTable(Bad.data(), Bad.size()).empty());
}

}  // namespace
}  // namespace host
