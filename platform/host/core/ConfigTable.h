// The configuration table of the simulated machine and the tables it starts
// with: the HOB list, ACPI (RSDP and XSDT) and SMBIOS.
//
// At machine start the list holds, in this order: the HOB list (a hand-off
// HOB with MachineConfig::BootMode, then the end HOB), the ACPI 2.0 RSDP, the
// SMBIOS 3.0 entry point and, when the structure table could be placed below
// 4 GiB, the 32-bit SMBIOS entry point. The helpers here let the simulator and
// tests change those tables and look into them. All act on the current machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

#pragma pack(push, 1)
struct AcpiRsdp {
  char Signature[8];  // "RSD PTR "
  UINT8 Checksum;     // over the first 20 bytes
  char OemId[6];
  UINT8 Revision;  // 2 for ACPI 2.0 and later
  UINT32 RsdtAddress;
  UINT32 Length;  // 36
  UINT64 XsdtAddress;
  UINT8 ExtendedChecksum;  // over all 36 bytes
  UINT8 Reserved[3];
};

struct AcpiTableHeader {
  char Signature[4];
  UINT32 Length;
  UINT8 Revision;
  UINT8 Checksum;
  char OemId[6];
  char OemTableId[8];
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
};

struct Smbios3EntryPoint {
  char Anchor[5];  // "_SM3_"
  UINT8 Checksum;
  UINT8 Length;  // 24
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT8 DocRev;
  UINT8 EntryPointRevision;
  UINT8 Reserved;
  UINT32 TableMaximumSize;
  UINT64 TableAddress;
};

struct SmbiosEntryPoint {
  char Anchor[4];  // "_SM_"
  UINT8 Checksum;
  UINT8 Length;  // 31
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT16 MaxStructureSize;
  UINT8 EntryPointRevision;
  UINT8 FormattedArea[5];
  char IntermediateAnchor[5];  // "_DMI_"
  UINT8 IntermediateChecksum;
  UINT16 TableLength;
  UINT32 TableAddress;
  UINT16 NumberOfStructures;
  UINT8 BcdRevision;
};

struct SmbiosHeader {
  UINT8 Type;
  UINT8 Length;
  UINT16 Handle;
};
#pragma pack(pop)

static_assert(sizeof(AcpiRsdp) == 36 && sizeof(AcpiTableHeader) == 36, "ACPI layouts");
static_assert(sizeof(Smbios3EntryPoint) == 24 && sizeof(SmbiosEntryPoint) == 31, "SMBIOS layouts");

// The table installed under Guid, or null.
void *FindConfigurationTable(const EFI_GUID &Guid);

// The 8-bit sum of the bytes: 0 for a table whose checksum is right.
UINT8 ByteSum(const void *Data, size_t Size);

// HOB list.

// HOBs that the pre-boot phase would have left, for the simulator and tests.
struct HobExtras {
  // Each becomes a capsule HOB over a copy of the bytes, in this order.
  std::vector<std::vector<uint8_t>> Capsules;
  struct GuidHob {
    EFI_GUID Name;
    std::vector<uint8_t> Data;
  };
  // Each becomes a GUID extension HOB after the capsules.
  std::vector<GuidHob> GuidHobs;
};

// Rebuilds the HOB list as hand-off, capsules, GUID HOBs, end, and installs
// it in place of the old one, which is freed. Call it right after creating
// the machine, before any driver has cached the list. EFI_INVALID_PARAMETER
// when a GUID HOB's data does not fit the 16-bit HOB length.
EFI_STATUS SetHobExtras(const HobExtras &Extras);

// The HOBs of the installed HOB list from the first to the end HOB, stopping
// early at a malformed length. Empty when no list is installed.
std::vector<const EFI_HOB_GENERIC_HEADER *> HobListEntries();

// The boot mode of the hand-off HOB that starts the installed list; false
// when there is no list or it does not start with a hand-off HOB.
bool HobBootMode(EFI_BOOT_MODE *Mode);

// ACPI. Tables added here are copied, their checksum is set, and they are
// listed in the XSDT (whose checksum and the RSDP's are kept right). The RSDP
// itself never moves, so its configuration table entry stays valid.

// EFI_INVALID_PARAMETER when the table is shorter than its header, its
// Length is not Size, or it is an RSDT or XSDT.
EFI_STATUS AddAcpiTable(const void *Table, size_t Size, UINTN *Key);
// EFI_NOT_FOUND for an unknown key.
EFI_STATUS RemoveAcpiTable(UINTN Key);
// The Index-th table of the XSDT with this signature, or null.
const AcpiTableHeader *FindAcpiTable(const char Signature[4], size_t Index = 0);

// SMBIOS.

struct SmbiosMemoryDevice {
  std::string Locator;
  std::string BankLocator;
  uint32_t SizeMiB = 0;  // 0: empty slot
  uint16_t SpeedMts = 0;
  std::string Manufacturer;
  std::string PartNumber;
};

// What the SMBIOS structures say about the board.
struct SmbiosBoard {
  std::string BiosVendor = "X900 Host Firmware";
  std::string BiosVersion = "1.00";
  std::string BiosReleaseDate = "01/01/2026";
  uint8_t BiosMajorRelease = 1;
  uint8_t BiosMinorRelease = 0;
  std::string Manufacturer = "KVT";
  std::string ProductName = "X900M-CORE SERIES";
  std::string Version = "1.0";
  std::string SerialNumber = "Default string";
  EFI_GUID Uuid = {0x58393030, 0x4B56, 0x5400, {0x4D, 0x43, 0x4F, 0x52, 0x45, 0x00, 0x00, 0x01}};
  std::string SocketDesignation = "CPU0";
  std::string ProcessorManufacturer = "Simulated";
  std::string ProcessorVersion = "X900 Simulated Processor";
  uint16_t CoreCount = 8;
  uint16_t ThreadCount = 16;
  uint16_t MaxSpeedMhz = 3600;
  std::vector<SmbiosMemoryDevice> Memory = {
      {"DIMM_A1", "BANK 0", 0, 0, "", ""},
      {"DIMM_A2", "BANK 1", 16384, 4800, "Simulated", "SIM-16G-4800"},
      {"DIMM_B1", "BANK 2", 0, 0, "", ""},
      {"DIMM_B2", "BANK 3", 16384, 4800, "Simulated", "SIM-16G-4800"},
  };
};

// The structure table for a board: types 0, 1, 2, 3, 4, 16, one 17 per memory
// slot, and 127. Count and MaxStructure (largest structure with its strings)
// are set when not null.
std::vector<uint8_t> BuildSmbiosTable(const SmbiosBoard &Board, unsigned *Count = nullptr,
                                      size_t *MaxStructure = nullptr);

// Rebuilds the SMBIOS tables of the current machine for this board and
// installs the new entry points in place of the old ones.
EFI_STATUS SetSmbiosBoard(const SmbiosBoard &Board);

struct SmbiosStructure {
  const SmbiosHeader *Header;
  size_t Size;  // formatted area, strings and the closing double zero
};

// The structures of a table in memory, up to and including type 127; stops
// early at a structure that does not fit in Size.
std::vector<SmbiosStructure> WalkSmbiosTable(const void *Table, size_t Size);
// The structures of the table that the installed SMBIOS 3.0 entry point
// points to (empty when there is none), optionally only those of one type.
std::vector<SmbiosStructure> SmbiosStructures();
std::vector<SmbiosStructure> SmbiosStructuresOfType(UINT8 Type);
// String number Index (from 1) of a structure; empty when 0 or absent.
std::string SmbiosString(const SmbiosStructure &Structure, UINT8 Index);

}  // namespace host
