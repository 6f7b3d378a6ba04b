// The board's platform records and protocols that its hooks in the setup
// driver call. They belong to the board's other drivers: only the members and
// bytes declared here are used, and the gaps are members this driver never
// calls. Each record is read no further than the size declared for it.
#pragma once
#include "efi/Base.h"
#include "efi/DevicePath.h"

// A reset another driver asked for, carried out at the boot logo.
#define RESET_REQUEST_PROTOCOL_GUID \
  { 0x6CECD5BB, 0x28B5, 0x479A, { 0x95, 0x32, 0x69, 0x9B, 0x9A, 0x09, 0x12, 0xDE } }
struct RESET_REQUEST_RECORD {
  UINT8 Requested;  // non-zero: reset now
  UINT8 ResetType;  // EFI_RESET_TYPE; 0 cold
};

typedef VOID(EFIAPI *BOARD_PLATFORM_CALL)(VOID);

// The board's setup-side platform protocol: setup entry, and whether and
// where the operating system's boot manager is booted directly.
#define BOARD_SETUP_PLATFORM_PROTOCOL_GUID \
  { 0x473A2909, 0xED0E, 0x4A61, { 0x87, 0x92, 0xDC, 0x33, 0x83, 0xC8, 0xC0, 0x1A } }
#define DIRECT_BOOT_DIRECTORY_CHARS 100
struct DIRECT_BOOT_RECORD {
  UINT8 Enabled;  // 1: boot the OS's boot manager directly
  UINT8 Reserved;
  CHAR16 Directory[DIRECT_BOOT_DIRECTORY_CHARS];  // zero-terminated within the field
};
static_assert(sizeof(DIRECT_BOOT_RECORD) == 202, "direct boot record layout");
typedef BOOLEAN(EFIAPI *BOARD_DIRECT_BOOT_ENABLED)(VOID);
typedef VOID(EFIAPI *BOARD_GET_DIRECT_BOOT_RECORD)(DIRECT_BOOT_RECORD *Record);
struct BOARD_SETUP_PLATFORM_PROTOCOL {
  VOID *Reserved0;
  BOARD_PLATFORM_CALL SetupEntry;                   // 8
  BOARD_DIRECT_BOOT_ENABLED DirectBootEnabled;      // 16
  BOARD_GET_DIRECT_BOOT_RECORD GetDirectBootRecord; // 24
};
static_assert(__builtin_offsetof(BOARD_SETUP_PLATFORM_PROTOCOL, GetDirectBootRecord) == 24, "layout");

// Called on every POST key poll.
#define BOARD_KEY_POLL_PROTOCOL_GUID \
  { 0xC7D5F90C, 0x142D, 0x4378, { 0x9C, 0xEA, 0x50, 0x99, 0x9C, 0x88, 0x39, 0x13 } }
struct BOARD_KEY_POLL_PROTOCOL;
typedef VOID(EFIAPI *BOARD_KEY_POLL)(BOARD_KEY_POLL_PROTOCOL *This, UINTN Reserved);
struct BOARD_KEY_POLL_PROTOCOL {
  VOID *Reserved0;
  BOARD_KEY_POLL Poll;  // 8
};

// Called before and after every UEFI boot.
#define BOARD_EFI_BOOT_PROTOCOL_GUID \
  { 0xA33319B5, 0x8EE1, 0x45E0, { 0x8C, 0x9F, 0x80, 0x9F, 0x5B, 0x09, 0x02, 0xCC } }
struct BOARD_EFI_BOOT_PROTOCOL {
  BOARD_PLATFORM_CALL BeforeEfiBoot;  // 0
  BOARD_PLATFORM_CALL AfterEfiBoot;   // 8
};

// Copies of tables in the legacy region (E0000 to FFFFF). The protocol
// carries the GUID of the Exitflag variable.
#define LEGACY_REGION_PROTOCOL_GUID \
  { 0x01FA319E, 0xC36C, 0x4F19, { 0x9D, 0x9D, 0xD0, 0x29, 0x0D, 0xBE, 0xE9, 0x28 } }
// Where a copy went and how many bytes it holds (the platform may leave the
// size 0).
struct LEGACY_REGION_RECORD {
  UINT64 Address;
  UINT64 Size;
};
typedef EFI_STATUS(EFIAPI *LEGACY_REGION_COPY)(UINTN Size, const VOID *Data, UINTN Alignment,
                                               LEGACY_REGION_RECORD *Result);
struct LEGACY_REGION_PROTOCOL {
  VOID *Reserved0;
  LEGACY_REGION_COPY Copy;  // 8; Result may be NULL
};

// The firmware's SATA bus driver: a list of its devices and a member that
// sends an ATA command to one of them. A device record lies
// SATA_DEVICE_LINK_OFFSET bytes before its list link; the fields below are
// read relative to the link.
struct SATA_DEVICE_LINK {
  SATA_DEVICE_LINK *ForwardLink;
  SATA_DEVICE_LINK *BackLink;
};
#define SATA_BUS_PROTOCOL_GUID \
  { 0xB2FA4764, 0x3B6E, 0x43D3, { 0x91, 0xDF, 0x87, 0xD1, 0x5A, 0x3E, 0x56, 0x68 } }
#define SATA_DEVICE_LINK_OFFSET 0x398
#define SATA_DEVICE_PORT_BEFORE_LINK 0x2DD       // UINT16; 0xFFFF: no device
#define SATA_DEVICE_CAPS_BEFORE_LINK 0x2D9       // UINT8; bit 6: the feature set is there
#define SATA_DEVICE_FEATURES_BEFORE_LINK 0x275   // UINT16; bit 1 supported, bit 2 enabled
// The ATA command block the bus driver sends (49 bytes).
#define ATA_COMMAND_BLOCK_SIZE 49
#define ATA_BLOCK_FEATURES 12
#define ATA_BLOCK_SECTOR_COUNT 14  // UINT16
#define ATA_BLOCK_COMMAND 23
typedef EFI_STATUS(EFIAPI *SATA_EXECUTE_COMMAND)(VOID *Device, UINT8 *CommandBlock);
struct SATA_BUS_PROTOCOL {
  UINT8 Reserved0[0x58];
  SATA_DEVICE_LINK DeviceList;  // 0x58
  UINT8 Reserved68[0xB0 - 0x68];
  SATA_EXECUTE_COMMAND ExecuteCommand;  // 0xB0
};
static_assert(__builtin_offsetof(SATA_BUS_PROTOCOL, DeviceList) == 0x58, "SATA bus layout");
static_assert(__builtin_offsetof(SATA_BUS_PROTOCOL, ExecuteCommand) == 0xB0, "SATA bus layout");

// The boot-time policy record (BOOT_TIME_POLICY_PROTOCOL_GUID): whether the
// boot password is asked.
#define BOOT_TIME_POLICY_RECORD_SIZE 70
#define BOOT_TIME_POLICY_ENABLED 0         // 0: the password is asked
#define BOOT_TIME_POLICY_ASK_PASSWORD 69   // 1: the password is asked

// The TPM's capabilities and banks, copied into setup after load defaults.
#define TPM_INFO_PROTOCOL_GUID \
  { 0xBB6CBEFF, 0xE072, 0x40D2, { 0xA6, 0xEB, 0xBA, 0xB7, 0x5B, 0xDE, 0x87, 0xE7 } }
#define TPM_INFO_RECORD_SIZE 28
#define TPM_INFO_BANK_MASK 24  // UINT32

// The firmware's hashing service.
#define FIRMWARE_HASH_PROTOCOL_GUID \
  { 0x5F87BA17, 0x957D, 0x433D, { 0x9E, 0x15, 0xC0, 0xE7, 0xC8, 0x79, 0x88, 0x99 } }
#define HASH_ALGORITHM_SHA256_GUID \
  { 0x51AA59DE, 0xFDF2, 0x4EA3, { 0xBC, 0x63, 0x87, 0x5F, 0xB7, 0x84, 0x2E, 0xE9 } }
#define SHA256_DIGEST_SIZE 32
// The digest of BlockCount blocks taken in turn.
typedef EFI_STATUS(EFIAPI *FIRMWARE_HASH)(const EFI_GUID *Algorithm, UINTN BlockCount, const UINT8 *const *Blocks,
                                          const UINTN *Sizes, UINT8 *Digest);
struct FIRMWARE_HASH_PROTOCOL {
  VOID *Reserved0;
  VOID *Reserved8;
  FIRMWARE_HASH Hash;  // 16
};
static_assert(__builtin_offsetof(FIRMWARE_HASH_PROTOCOL, Hash) == 16, "hash protocol layout");
