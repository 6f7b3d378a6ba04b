// The ACPI Boot Graphics Resource Table: where the boot logo's image lies and
// where it was drawn, so that the operating system can leave it on screen.
// The table is published through the ACPI Table protocol; when the logo goes
// away its displayed bit is cleared and the table published again.
#pragma once
#include "efi/Efi.h"

#pragma pack(push, 1)
struct BGRT_TABLE {
  UINT32 Signature;  // "BGRT"
  UINT32 Length;     // 56
  UINT8 Revision;    // 1
  UINT8 Checksum;    // the 56 bytes sum to 0
  CHAR8 OemId[6];
  CHAR8 OemTableId[8];
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
  UINT16 Version;   // 1
  UINT8 Status;     // bit 0: the image is displayed
  UINT8 ImageType;  // 0: bitmap
  UINT64 ImageAddress;
  UINT32 ImageOffsetX;
  UINT32 ImageOffsetY;
};
#pragma pack(pop)
static_assert(sizeof(BGRT_TABLE) == 56, "BGRT layout");
static_assert(__builtin_offsetof(BGRT_TABLE, Version) == 36, "BGRT layout");
static_assert(__builtin_offsetof(BGRT_TABLE, ImageAddress) == 40, "BGRT layout");

#define BGRT_SIGNATURE SIGNATURE_32('B', 'G', 'R', 'T')
#define BGRT_STATUS_DISPLAYED 0x01
#define BGRT_OEM_ID "QIMTOR"
#define BGRT_OEM_TABLE_ID "E L B "
#define BGRT_OEM_REVISION 0x01072009U
#define BGRT_CREATOR_ID SIGNATURE_32('E', 'L', 'B', ' ')
#define BGRT_CREATOR_REVISION 0x00010013U

struct BgrtState {
  BGRT_TABLE *Table;  // the last table installed; NULL before
  UINTN TableKey;
  const CHAR8 *OemId;  // the firmware's OEM identifier, BGRT_OEM_ID
};
extern BgrtState gBgrt;

// A new 56-byte table (the caller frees it) in *Table and 56 in *Size.
// EFI_OUT_OF_RESOURCES leaves *Table NULL and *Size unwritten.
EFI_STATUS EFIAPI BuildBgrtTable(BGRT_TABLE **Table, UINTN *Size, UINT64 ImageAddress, UINT32 OffsetX,
                                 UINT32 OffsetY, BOOLEAN Displayed);
// Builds and installs a table; on success it becomes the current one and the
// one installed before it is removed. EFI_NOT_FOUND without the ACPI Table
// protocol, else the build's or the installation's status.
EFI_STATUS EFIAPI InstallBgrtTable(UINT64 ImageAddress, UINT32 OffsetX, UINT32 OffsetY, BOOLEAN Displayed);
// Marks the logo as no longer displayed and installs the table again;
// nothing without a current table.
VOID EFIAPI ClearBgrtDisplayedStatus(VOID);
// Uninstalls the table before a legacy boot and frees it and the logo image.
VOID EFIAPI RemoveBgrt(VOID);

// Frees the current table without touching what is installed (tests, unload).
VOID EFIAPI ForgetBgrt(VOID);
// The byte that makes Length bytes sum to 0 when put in place of a zero byte.
UINT8 EFIAPI AcpiChecksum(const VOID *Table, UINTN Length);
