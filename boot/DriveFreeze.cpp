// The freeze lock before the first boot: nothing that runs after the setup
// driver (an OS loader, an option ROM) may change a drive's security state.
#include "HddSecurityProtocol.h"
#include "boot/DriveSecurity.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/passwords/Passwords.h"

VOID EFIAPI FreezeLockAllDrives(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  // No password outlives the boot.
  for (UINT16 I = 0; S.Devices != NULL && I < S.DeviceCount; I++)
    WipeMem(S.Devices[I].Password, sizeof S.Devices[I].Password);
  if (S.DrivesFrozen) return;
  EFI_GUID Guid = HDD_SECURITY_PROTOCOL_GUID;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Guid, NULL, &Count, &Handles))) return;
  PoolPtr<EFI_HANDLE> Owned(Handles);
  for (UINTN I = 0; I < Count; I++) {
    HDD_SECURITY_PROTOCOL *Drive = NULL;
    if (EFI_ERROR(Bs()->OpenProtocol(Handles[I], &Guid, (VOID **)&Drive, gDriverLib.ImageHandle, NULL,
                                     EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
        Drive == NULL || Drive->FreezeLock == NULL)
      continue;
    EFI_STATUS Status = Drive->FreezeLock(Drive);
    if (!EFI_ERROR(Status)) S.DrivesFrozen = 1;
    DebugLog(DEBUG_INFO, "FreezeLockAllDrives: drive %d: %r\n", (INT32)I, Status);
  }
}
