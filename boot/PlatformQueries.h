// The board's platform queries and the boot options' display names: where a
// boot drive is connected (SATA port, M.2 slot or controller), from the
// drive's device path, its Disk Info and a few chipset registers; and the
// small processor and controller tests the graphical front end asks.
#pragma once
#include "efi/Efi.h"
#include "engine/store/StoreExternals.h"

// The chipset registers that tell whether the M.2 slot holds a SATA drive.
#define M2_STATE_REGISTER_CPU 0xFED81676ULL
#define M2_STATE_REGISTER_CHIPSET 0xFED8161AULL
#define M2_STATE_REGISTER_LATE 0xFED8173EULL
#define M2_SLOT_REGISTER 0xFED816D2ULL
// The PCI configuration window the class test reads.
#define PCI_CONFIG_WINDOW 0xF8000000ULL

// GetSataPortNumber's answers beyond a 0-based SATA port.
#define SATA_PORT_M2 6
#define SATA_PORT_NONE 255
#define CPU_GENERATION_NONE 255
#define CONTROLLER_NAME_CHARS 100

// SetupEntryHook's handler: every boot option on a hard-drive partition is
// named with where its drive is connected.
VOID EFIAPI UpdateBootOptionNames(VOID);
// "<description> (SATA6G_<port>: <controller>)", "(M.2: <controller>)",
// "(<controller>)" or "(Drive not present)"; a new pool text, or NULL when
// the name stays (no partition, no disk above it).
CHAR16 *EFIAPI GetBootOptionDisplayName(const EFI_DEVICE_PATH_PROTOCOL *Path, const CHAR16 *Description);
// The Block I/O handle of the whole disk a partition handle lies on; Handle
// itself when it is no partition or no disk is found.
EFI_HANDLE EFIAPI FindWholeDiskHandle(EFI_HANDLE Handle);
// The name of the disk's controller into Buffer (CONTROLLER_NAME_CHARS
// characters, trailing blanks cut); its length, 0 without a name.
UINTN EFIAPI GetBootDeviceControllerName(EFI_HANDLE Disk, CHAR16 *Buffer);
// The 0-based SATA port of the disk, SATA_PORT_M2 for the M.2 slot,
// SATA_PORT_NONE when no port applies.
UINT8 EFIAPI GetSataPortNumber(EFI_HANDLE Disk);

// The processor generation code (1 to 5, CPU_GENERATION_NONE) in the low byte.
UINTN EFIAPI GetCpuGeneration(VOID);
BOOLEAN EFIAPI IsCpuModel800F80(VOID);
// The base class of the PCI function of Path in the high byte; the low byte
// 1 for an AHCI or NVMe controller that is not one of the chipset's own SATA
// controllers. 0 when the path leads to no PCI function.
UINT16 EFIAPI IsNvmeOrAhciController(const EFI_DEVICE_PATH_PROTOCOL *Path);
// The board status byte's low nibble and bit 7 (either out may be NULL);
// the lookup's status (nothing is read without the protocol).
EFI_STATUS EFIAPI ReadPlatformStatusByte(UINT8 *LowNibble, UINT8 *Bit7);
