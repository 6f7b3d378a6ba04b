// The board's handlers before a reset and at a boot by index: the cold reset
// of a flash-update boot, a bit of extended CMOS, and the software settings
// preservation of the SATA drives switched off.
#include "BoardPlatform.h"
#include "Hardware.h"
#include "boot/BoardHooks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"

namespace {

#define EXT_CMOS_INDEX_PORT 0x72
#define EXT_CMOS_DATA_PORT 0x73
#define EXT_CMOS_BOARD_FLAGS 0x84
#define EXT_CMOS_BOARD_FLAG_BIT1 0x02

#define SATA_NO_DEVICE 0xFFFF
#define SATA_CAPS_FEATURE_SET 0x40
// The bus driver's feature word marks a drive to switch off with bit 1 set
// and bit 2 clear.
#define SATA_FEATURES_MARK_SET 0x02
#define SATA_FEATURES_MARK_CLEAR 0x04
#define ATA_SET_FEATURES 0xEF
#define ATA_DISABLE_SATA_FEATURE 0x90
#define SATA_FEATURE_SOFTWARE_SETTINGS_PRESERVATION 6
// A device list longer than any SATA bus carries is taken as broken.
#define SATA_MAX_DEVICES 64

BOOLEAN PreservesSettings(const UINT8 *Link) {
  UINT16 Port = 0, Features = 0;
  CopyMem(&Port, Link - SATA_DEVICE_PORT_BEFORE_LINK, sizeof Port);
  CopyMem(&Features, Link - SATA_DEVICE_FEATURES_BEFORE_LINK, sizeof Features);
  UINT8 Caps = *(Link - SATA_DEVICE_CAPS_BEFORE_LINK);
  return Port != SATA_NO_DEVICE && (Caps & SATA_CAPS_FEATURE_SET) && (Features & SATA_FEATURES_MARK_SET) &&
         !(Features & SATA_FEATURES_MARK_CLEAR);
}

BOOLEAN SeenBefore(const SATA_DEVICE_LINK *const *Seen, UINTN Count, const SATA_DEVICE_LINK *Link) {
  for (UINTN I = 0; I < Count; I++)
    if (Seen[I] == Link) return TRUE;
  return FALSE;
}

VOID DisableOnBus(SATA_BUS_PROTOCOL *Bus) {
  if (Bus->ExecuteCommand == NULL) return;
  const SATA_DEVICE_LINK *Head = &Bus->DeviceList;
  // The list is the bus driver's: a link that comes round again, or more
  // devices than a bus carries, ends the walk.
  const SATA_DEVICE_LINK *Seen[SATA_MAX_DEVICES];
  UINTN Count = 0;
  for (SATA_DEVICE_LINK *Link = Head->ForwardLink; Link != NULL && Link != Head; Link = Link->ForwardLink) {
    if (Count == SATA_MAX_DEVICES || SeenBefore(Seen, Count, Link)) {
      DebugLog(DEBUG_ERROR, "SATA bus: the device list does not end\n");
      return;
    }
    Seen[Count++] = Link;
    const UINT8 *At = (const UINT8 *)Link;
    if (!PreservesSettings(At)) continue;
    UINT8 Block[ATA_COMMAND_BLOCK_SIZE] = {};
    Block[ATA_BLOCK_FEATURES] = ATA_DISABLE_SATA_FEATURE;
    UINT16 Feature = SATA_FEATURE_SOFTWARE_SETTINGS_PRESERVATION;
    CopyMem(Block + ATA_BLOCK_SECTOR_COUNT, &Feature, sizeof Feature);
    Block[ATA_BLOCK_COMMAND] = ATA_SET_FEATURES;
    EFI_STATUS Status = Bus->ExecuteCommand((VOID *)(At - SATA_DEVICE_LINK_OFFSET), Block);
    DebugLog(DEBUG_INFO, "SATA device %d: software settings preservation off: %r\n", (INT32)Count, Status);
  }
}

}  // namespace

VOID EFIAPI ColdResetOnFlashUpdateBoot(VOID) {
  const EFI_HOB_HANDOFF_INFO_TABLE *Hob = (const EFI_HOB_HANDOFF_INFO_TABLE *)gDriverLib.HobList;
  if (Hob == NULL || Hob->Header.HobType != EFI_HOB_TYPE_HANDOFF || Hob->Header.HobLength < sizeof *Hob) return;
  if (Hob->BootMode != BOOT_ON_FLASH_UPDATE) return;
  DebugLog(DEBUG_INFO, "Boot on flash update: cold reset\n");
  Rt()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, NULL);
}

VOID EFIAPI ClearExtCmos84Bit1(VOID) {
  IoWrite8(EXT_CMOS_INDEX_PORT, EXT_CMOS_BOARD_FLAGS);
  UINT8 Value = IoRead8(EXT_CMOS_DATA_PORT);
  IoWrite8(EXT_CMOS_DATA_PORT, (UINT8)(Value & ~EXT_CMOS_BOARD_FLAG_BIT1));
}

VOID EFIAPI DisableDriveSettingsPreservation(VOID) {
  EFI_GUID Guid = SATA_BUS_PROTOCOL_GUID;
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Guid, NULL, &Count, (EFI_HANDLE **)Handles.Out()))) return;
  for (UINTN I = 0; I < Count; I++) {
    SATA_BUS_PROTOCOL *Bus = NULL;
    if (!EFI_ERROR(Bs()->HandleProtocol(Handles[I], &Guid, (VOID **)&Bus)) && Bus != NULL) DisableOnBus(Bus);
  }
}
