// The legacy region around the boots: copies of the ACPI and SMBIOS entry
// points there before a UEFI boot (so that software looking in the E0000 to
// FFFFF segments finds them), the RSDP copy cleared before a legacy boot when
// CSM is on, the fixed-range MTRRs that open the region to writes, and the
// retries inside a legacy boot group.
#include "BoardPlatform.h"
#include "Hardware.h"
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "boot/BootOptions.h"
#include "efi/protocols/LegacyBios.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"

namespace {

#define MSR_SYSCFG 0xC0010010U
#define SYSCFG_MTRR_FIX_DRAM_ENABLES 0x000C0000ULL  // bits 18 and 19
// Every 4 KB page of a segment: reads and writes to DRAM, uncached.
#define MTRR_FIX_DRAM_READ_WRITE 0x1818181818181818ULL
// In the order they are saved and written back: F0000, F8000, E0000, E8000.
const UINT32 kFixedMtrrs[4] = {0x26E, 0x26F, 0x26C, 0x26D};

#define LEGACY_REGION_SIZE 0x20000U  // E0000 to FFFFF
#define LEGACY_COPY_ALIGNMENT 16
#define RSDP_V1_SIZE 20
#define RSDP_V2_SIZE 36
#define RSDP_REVISION 15
#define SMBIOS_ENTRY_POINT_SIZE 31
#define SMBIOS_ENTRY_POINT_LENGTH 5
#define SETUP_CSM_BYTE 439
#define CSM_ENABLED 1

const UINT8 kIfeSignature[5] = {0x49, 0x46, 0x45, 0x24, 0x00};  // "IFE$"

BOOLEAN CsmEnabled(VOID) {
  EFI_GUID Guid = SETUP_VARIABLE_GUID;
  UINTN Size = 0;
  PoolPtr<UINT8> Setup((UINT8 *)GetVariableAlloc(u"Setup", &Guid, NULL, &Size));
  return Setup && Size > SETUP_CSM_BYTE && Setup[SETUP_CSM_BYTE] == CSM_ENABLED;
}

BOOLEAN ExitFlagExists(VOID) {
  EFI_GUID Guid = EXIT_FLAG_VARIABLE_GUID;
  UINT8 Byte = 0;
  UINTN Size = sizeof Byte;
  EFI_STATUS Status = Rt()->GetVariable((CHAR16 *)u"Exitflag", &Guid, NULL, &Size, &Byte);
  return Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL;
}

// The bytes of the RSDP: its revision 2 form holds the 64-bit address and the
// extended checksum, the first form only the first 20 bytes.
UINTN RsdpSize(const UINT8 *Rsdp) { return Rsdp[RSDP_REVISION] >= 2 ? RSDP_V2_SIZE : RSDP_V1_SIZE; }

}  // namespace

VOID EFIAPI SetLegacyRegionMtrrs(BOOLEAN Open) {
  UINT64 Syscfg = AsmReadMsr64(MSR_SYSCFG);
  AsmWriteMsr64(MSR_SYSCFG, Syscfg | SYSCFG_MTRR_FIX_DRAM_ENABLES);
  for (UINTN I = 0; I < 4; I++) {
    if (Open) {
      gBoardHooks.SavedMtrrs[I] = AsmReadMsr64(kFixedMtrrs[I]);
      AsmWriteMsr64(kFixedMtrrs[I], MTRR_FIX_DRAM_READ_WRITE);
    } else {
      AsmWriteMsr64(kFixedMtrrs[I], gBoardHooks.SavedMtrrs[I]);
    }
  }
  AsmWriteMsr64(MSR_SYSCFG, Syscfg);
}

EFI_STATUS EFIAPI CopyTablesToLegacyRegion(VOID) {
  // 2.
  EFI_GUID Acpi20 = EFI_ACPI_20_TABLE_GUID, Acpi10 = EFI_ACPI_TABLE_GUID, Smbios = SMBIOS_TABLE_GUID;
  const UINT8 *Rsdp = (const UINT8 *)GetConfigurationTable(&Acpi20);
  if (Rsdp == NULL) Rsdp = (const UINT8 *)GetConfigurationTable(&Acpi10);
  if (Rsdp == NULL) return EFI_NOT_FOUND;
  // 3.
  EFI_GUID Guid = LEGACY_REGION_PROTOCOL_GUID;
  LEGACY_REGION_PROTOCOL *Region = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Region)) || Region == NULL || Region->Copy == NULL)
    return EFI_SUCCESS;
  if (ExitFlagExists()) return EFI_SUCCESS;
  // 4.
  LEGACY_REGION_RECORD Record = {0, 0};
  EFI_STATUS Status = Region->Copy(RsdpSize(Rsdp), Rsdp, LEGACY_COPY_ALIGNMENT, &Record);
  if (!EFI_ERROR(Status)) {
    gBoardHooks.LegacyRegionAddress = Record.Address;
    gBoardHooks.LegacyRegionSize = Record.Size;
  }
  Status = Region->Copy(sizeof kIfeSignature, kIfeSignature, LEGACY_COPY_ALIGNMENT, NULL);
  const UINT8 *EntryPoint = (const UINT8 *)GetConfigurationTable(&Smbios);
  if (EntryPoint != NULL) {
    UINTN Size = EntryPoint[SMBIOS_ENTRY_POINT_LENGTH];
    if (Size > SMBIOS_ENTRY_POINT_SIZE) Size = SMBIOS_ENTRY_POINT_SIZE;
    Status = Region->Copy(Size, EntryPoint, LEGACY_COPY_ALIGNMENT, NULL);
  }
  DebugLog(DEBUG_INFO, "Legacy-region copies: %r\n", Status);
  return Status;
}

VOID EFIAPI ExitFlagHook(VOID) {
  EFI_STATUS Status = CopyTablesToLegacyRegion();
  if (Status != EFI_NOT_FOUND) LOG_IF_FAILED(Status);
}

VOID EFIAPI ClearLegacyRegionHook(VOID) {
  BoardHooksState &S = gBoardHooks;
  if (S.LegacyRegionAddress == 0 || !CsmEnabled()) return;
  // The platform names the bytes of its copy; no more than the region holds.
  UINT64 Size = S.LegacyRegionSize > LEGACY_REGION_SIZE ? LEGACY_REGION_SIZE : S.LegacyRegionSize;
  SetLegacyRegionMtrrs(TRUE);
  ZeroMem((VOID *)(UINTN)S.LegacyRegionAddress, (UINTN)Size);
  SetLegacyRegionMtrrs(FALSE);
}

VOID EFIAPI RetryLegacyBootInGroup(VOID) {
  EFI_GUID BiosGuid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
  EFI_LEGACY_BIOS_PROTOCOL *Bios = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&BiosGuid, NULL, (VOID **)&Bios)) || Bios == NULL) return;
  UINT16 HddCount = 0, BbsCount = 0;
  HDD_INFO *Hdd = NULL;
  BBS_TABLE *Bbs = NULL;
  if (EFI_ERROR(Bios->GetBbsInfo(Bios, &HddCount, &Hdd, &BbsCount, &Bbs))) return;
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINT16 Current = 0;
  UINTN Size = sizeof Current;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)u"BootCurrent", &Global, NULL, &Size, &Current)) || Size != 2) return;
  const BOOT_OPTION_RECORD *Record = FindBootOption(Current);
  if (Record == NULL || !IsLegacyBootOption(Record) || Record->LegacyDeviceCount < 2) return;
  for (UINT16 Try = 1; Try < Record->LegacyDeviceCount; Try++) {
    Bios = NULL;
    if (EFI_ERROR(Bs()->LocateProtocol(&BiosGuid, NULL, (VOID **)&Bios)) || Bios == NULL) return;
    EFI_STATUS Status = Bios->LegacyBoot(Bios, (BBS_BBS_DEVICE_PATH *)Record->FilePathList, 0, NULL);
    DebugLog(DEBUG_INFO, "Legacy group of Boot%04X: try %d: %r\n", (UINT32)Current, (INT32)Try + 1, Status);
  }
}
