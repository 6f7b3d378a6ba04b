// Booting a legacy (BBS) option through the Legacy BIOS protocol.
#include "boot/BootFlow.h"
#include "boot/Launch.h"
#include "boot/PostServices.h"
#include "efi/protocols/ConsoleControl.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"

EFI_STATUS EFIAPI LocateLegacyBios(EFI_LEGACY_BIOS_PROTOCOL **LegacyBios) {
  if (gLaunch.LegacyBios == NULL) {
    EFI_GUID Guid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
    EFI_LEGACY_BIOS_PROTOCOL *Found = NULL;
    EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Found);
    if (EFI_ERROR(Status)) return Status;
    if (Found == NULL) return EFI_NOT_FOUND;
    gLaunch.LegacyBios = Found;
  }
  if (LegacyBios != NULL) *LegacyBios = gLaunch.LegacyBios;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LaunchLegacyPath(EFI_DEVICE_PATH_PROTOCOL *Path) {
  // A legacy boot draws in text mode: leave the logo's graphics first.
  EFI_GUID ControlGuid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;
  EFI_CONSOLE_CONTROL_PROTOCOL *Control = NULL;
  if (!EFI_ERROR(Bs()->LocateProtocol(&ControlGuid, NULL, (VOID **)&Control)) && Control != NULL) {
    EFI_CONSOLE_CONTROL_SCREEN_MODE Mode = EfiConsoleControlScreenText;
    if (!EFI_ERROR(Control->GetMode(Control, &Mode, NULL, NULL)) && Mode != EfiConsoleControlScreenText) {
      Control->SetMode(Control, EfiConsoleControlScreenText);
      ClearBgrtDisplayedStatus();
    }
  }
  InvokeHook(HOOK_BEFORE_LEGACY_BOOT, NULL);
  RemoveBgrt();
  EFI_LEGACY_BIOS_PROTOCOL *LegacyBios = NULL;
  EFI_STATUS Status = LocateLegacyBios(&LegacyBios);
  if (!EFI_ERROR(Status)) Status = LegacyBios->LegacyBoot(LegacyBios, (BBS_BBS_DEVICE_PATH *)Path, 0, NULL);
  if (EFI_ERROR(Status)) ShowSecureBootViolation(Status);
  InvokeHook(HOOK_AFTER_LEGACY_BOOT, NULL);
  DebugLog(DEBUG_INFO, "LaunchBootOption: legacy boot %r\n", Status);
  return Status;
}
