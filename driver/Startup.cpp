#include "driver/Startup.h"

#include "HookIds.h"
#include "PostServicesProtocol.h"
#include "boot/PostServices.h"
#include "efi/protocols/FormBrowser2.h"
#include "efi/protocols/HiiPackageList.h"
#include "efi/protocols/LoadedImage.h"
#include "driver/ModuleStates.h"
#include "driver/StandIns.h"
#include "driver/Wiring.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/health/DriverHealth.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ConditionDependencies.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/browser/FormBrowser.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/hooks/Hooks.h"
#include "engine/options/OptionLists.h"
#include "engine/forms/PackageChanges.h"
#include "engine/config/PageValues.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "textui/ScreenBuffer.h"

StartupState gStartup;

namespace {

// The string ids of the setup title line and the version line, whatever the
// setup data holds.
#define TITLE_LINE_STRING_ID 3
#define VERSION_LINE_STRING_ID 4

// Whether this start runs on the system of the first start: the same system
// table, and the first start's image still loaded on it. A start of that
// very image is a new load (an image is started once), as after a reset.
BOOLEAN IsLaterStart(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  const StartupState &S = gStartup;
  if (!S.TablesRecorded || S.SystemTable != SystemTable || S.FirstImageHandle == ImageHandle) return FALSE;
  EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = NULL;
  if (EFI_ERROR(SystemTable->BootServices->HandleProtocol(S.FirstImageHandle, &Guid, (VOID **)&Loaded)) ||
      Loaded == NULL)
    return FALSE;
  return Loaded->SystemTable == SystemTable;
}

// 1. The first start records the tables; a later start on the same system
// keeps them and records only its image handle.
VOID RecordTables(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  StartupState &S = gStartup;
  if (!IsLaterStart(ImageHandle, SystemTable)) {
    // Another system: what the modules kept from before belongs to one that
    // is gone (its pool and events with it) and must not be freed or used. A
    // firmware loads the driver with fresh data anyway; a simulated machine
    // that restarts in the same process does not.
    if (S.TablesRecorded) ForgetModuleStates();
    S.SystemTable = SystemTable;
    S.BootServices = SystemTable->BootServices;
    S.RuntimeServices = SystemTable->RuntimeServices;
    S.FirstImageHandle = ImageHandle;
    S.TablesRecorded = TRUE;
  }
  S.ImageHandle = ImageHandle;
  gDriverLib.ImageHandle = ImageHandle;
  gDriverLib.SystemTable = S.SystemTable;
  gDriverLib.BootServices = S.BootServices;
  gDriverLib.RuntimeServices = S.RuntimeServices;
}

// 2. The image's own package list becomes the driver's strings. Failures are
// only logged: the driver then shows no texts of its own.
VOID RegisterOwnStrings(EFI_HANDLE ImageHandle) {
  EFI_GUID ListGuid = EFI_HII_PACKAGE_LIST_PROTOCOL_GUID;
  EFI_HII_PACKAGE_LIST_HEADER *List = NULL;
  EFI_STATUS Status =
      Bs()->OpenProtocol(ImageHandle, &ListGuid, (VOID **)&List, ImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  EFI_GUID DbGuid = EFI_HII_DATABASE_PROTOCOL_GUID;
  EFI_HII_DATABASE_PROTOCOL *Db = NULL;
  if (!EFI_ERROR(Status)) Status = Bs()->LocateProtocol(&DbGuid, NULL, (VOID **)&Db);
  EFI_HII_HANDLE Handle = NULL;
  if (!EFI_ERROR(Status) && (Db == NULL || List == NULL)) Status = EFI_NOT_FOUND;
  if (!EFI_ERROR(Status)) Status = Db->NewPackageList(Db, List, NULL, &Handle);
  if (!EFI_ERROR(Status)) gHiiStrings.SystemHiiHandle = Handle;
  DebugLog(EFI_ERROR(Status) ? DEBUG_ERROR : DEBUG_INFO, "Setup strings registered: %r\n", Status);
}

// 7. The title and version lines are always strings 3 and 4.
VOID ForceScreenHeaderIds() {
  SETUP_SCREEN_HEADER *Header = gSetupData.ScreenHeader;
  if (Header == NULL) return;
  if (Header->TitleStringId != TITLE_LINE_STRING_ID) Header->TitleStringId = TITLE_LINE_STRING_ID;
  if (Header->VersionStringId != VERSION_LINE_STRING_ID) Header->VersionStringId = VERSION_LINE_STRING_ID;
}

// 11. The POST services on a new handle; with them, the system's form
// browser in place of any earlier one, and the screen refresh.
VOID InstallSystemProtocols() {
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  EFI_HANDLE Handle = NULL;
  EFI_STATUS Status = Bs()->InstallMultipleProtocolInterfaces(&Handle, &PostGuid, &gPostServicesProtocol, NULL);
  DebugLog(EFI_ERROR(Status) ? DEBUG_ERROR : DEBUG_INFO, "POST services installed: %r\n", Status);
  if (EFI_ERROR(Status)) return;
  gStartup.ServicesHandle = Handle;
  RemoveEarlierFormBrowser();
  EFI_GUID BrowserGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  LOG_IF_FAILED(Bs()->InstallProtocolInterface(&Handle, &BrowserGuid, EFI_NATIVE_INTERFACE, &gFormBrowser2Protocol));
  EFI_GUID RefreshGuid = SCREEN_REFRESH_PROTOCOL_GUID;
  LOG_IF_FAILED(Bs()->InstallProtocolInterface(&Handle, &RefreshGuid, EFI_NATIVE_INTERFACE, &gScreenRefreshProtocol));
}

// 12. Without its console notifications the driver takes its protocols back;
// the form browser it replaced is put back, so that the platform keeps one.
// The firmware unloads a driver whose entry fails, so no notification of it
// may stay registered either.
VOID WithdrawSystemProtocols() {
  UnregisterConsoleNotifications();
  EFI_HANDLE Handle = gStartup.ServicesHandle;
  if (Handle == NULL) return;
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  EFI_GUID BrowserGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  EFI_GUID RefreshGuid = SCREEN_REFRESH_PROTOCOL_GUID;
  LOG_IF_FAILED(Bs()->UninstallProtocolInterface(Handle, &PostGuid, &gPostServicesProtocol));
  LOG_IF_FAILED(Bs()->UninstallProtocolInterface(Handle, &BrowserGuid, &gFormBrowser2Protocol));
  LOG_IF_FAILED(Bs()->UninstallProtocolInterface(Handle, &RefreshGuid, &gScreenRefreshProtocol));
  gStartup.ServicesHandle = NULL;
  RestoreEarlierFormBrowser();
}

}  // namespace

EFI_STATUS EFIAPI SetupDriverInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (ImageHandle == NULL || SystemTable == NULL || SystemTable->BootServices == NULL) return EFI_INVALID_PARAMETER;
  RecordTables(ImageHandle, SystemTable);
  WireDriverModules();
  RegisterOwnStrings(ImageHandle);
  // 3.
  EFI_STATUS Status = LocateHiiProtocols();
  if (EFI_ERROR(Status)) return Status;
  // 4.
  Status = AllocateScreenBuffers(EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK));
  if (EFI_ERROR(Status)) DebugLog(DEBUG_ERROR, "Text screen buffers: %r\n", Status);
  // 5.-7.
  Status = LoadSetupDataBlob(ImageHandle);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "Setup data: %r\n", Status);
    return SetupDriverCleanup(Status);
  }
  Status = ParseSetupDataBlob();
  if (EFI_ERROR(Status)) DebugLog(DEBUG_ERROR, "Setup data tables: %r\n", Status);
  ForceScreenHeaderIds();
  // 8.
  Status = InitVariableCache(NULL);
  if (EFI_ERROR(Status)) return Status;
  // 9.-10.
  InvokeHook(HOOK_DRIVER_INIT, PostDriverInit);
  gPostServices.PostState = POST_STATE_CONSOLE_NOT_STARTED;
  // 11.-12.
  InstallSystemProtocols();
  Status = RegisterConsoleNotifications();
  if (EFI_ERROR(Status)) WithdrawSystemProtocols();
  return Status;
}

EFI_STATUS EFIAPI SetupDriverCleanup(EFI_STATUS Status) {
  // The setup pages' form-close callbacks, then what setup cached.
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_CLOSE);
  if (gVariableStore.SetupVariableCache.Entries != NULL) FreeVariableArray(&gVariableStore.SetupVariableCache);
  // The parsed form tables and what was built over them.
  ResetFormTables();
  FreePackageChangeQueue();
  ResetSpecialOptions();
  ResetDriverHealthState();
  ResetConfigCallbackState();
  FreePageValuesState();
  FreeConditionDependencies();
  FreeExpressionPackages();
  FreeExprStacks();
  RestoreBlobSetupTables();
  FreeGlyphWidthCache();
  // A plain console.
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  if (Out != NULL) {
    Out->Reset(Out, FALSE);
    Out->ClearScreen(Out);
    Out->EnableCursor(Out, FALSE);
  }
  return Status;
}
