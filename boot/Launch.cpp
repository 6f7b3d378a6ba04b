// Launching boot options through LoadImage and StartImage.
#include "Launch.h"

#include "BootFlow.h"
#include "BootOptions.h"
#include "DriveSecurity.h"
#include "Handshake.h"
#include "LaunchScreen.h"
#include "LegacyOrder.h"
#include "OneShotBootProtocol.h"
#include "PostServices.h"
#include "efi/Guids.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/LoadedImage.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "efi/protocols/StatusCode.h"
#include "engine/core/DebugLog.h"
#include "engine/health/DriverHealth.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"
#include "textui/ScreenBuffer.h"

LaunchState gLaunch;

VOID EFIAPI ResetLaunchState(VOID) { ZeroMem(&gLaunch, sizeof(gLaunch)); }

namespace {

EFI_GUID gGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
EFI_GUID gReadyToBoot = EFI_EVENT_GROUP_READY_TO_BOOT;
EFI_GUID gBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;
EFI_GUID gFileSystemGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID gLoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gBeforeEfiImage = BEFORE_EFI_IMAGE_SIGNAL_GUID;
EFI_GUID gAfterBoot = AFTER_BOOT_SIGNAL_GUID;
EFI_GUID gBootByEntry = BOOT_BY_ENTRY_PROTOCOL_GUID;

// Status codes of a launch: ready to boot, the option did not load, the
// option's image failed.
#define STATUS_READY_TO_BOOT 0x03051001U
#define STATUS_BOOT_LOAD_ERROR 0x03051002U
#define STATUS_BOOT_FAILED 0x03051003U

VOID EFIAPI NoNotify(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
}

BOOLEAN IsLegacyPath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  return (Path->Type & 0x7F) == BBS_DEVICE_PATH && Path->SubType == BBS_BBS_DP;
}

EFI_STATUS SignalReadyToBoot(VOID) {
  EFI_EVENT Event = NULL;
  EFI_STATUS Status = Bs()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoNotify, NULL, &gReadyToBoot, &Event);
  if (EFI_ERROR(Status)) return Status;
  LOG_IF_FAILED(Bs()->SignalEvent(Event));
  LOG_IF_FAILED(Bs()->CloseEvent(Event));
  return EFI_SUCCESS;
}

// The last node before the end node of Path, or NULL.
const EFI_DEVICE_PATH_PROTOCOL *LastNode(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const EFI_DEVICE_PATH_PROTOCOL *Last = NULL;
  UINTN Size = GetDevicePathSize(Path);
  if (Size == 0) return NULL;
  const UINT8 *P = (const UINT8 *)Path;
  for (UINTN Off = 0; Off + 4 <= Size;) {
    const EFI_DEVICE_PATH_PROTOCOL *Node = (const EFI_DEVICE_PATH_PROTOCOL *)(P + Off);
    if (Node->Type == END_DEVICE_PATH_TYPE) break;
    Last = Node;
    Off += DevicePathNodeLength(Node);
  }
  return Last;
}

BOOLEAN SamePartition(const EFI_DEVICE_PATH_PROTOCOL *A, const EFI_DEVICE_PATH_PROTOCOL *B) {
  if (DevicePathNodeLength(A) < sizeof(HARDDRIVE_DEVICE_PATH)) return FALSE;
  if (DevicePathNodeLength(B) < sizeof(HARDDRIVE_DEVICE_PATH)) return FALSE;
  HARDDRIVE_DEVICE_PATH X, Y;
  CopyMem(&X, A, sizeof(X));
  CopyMem(&Y, B, sizeof(Y));
  return X.PartitionNumber == Y.PartitionNumber && X.SignatureType == Y.SignatureType &&
         CompareMem(X.Signature, Y.Signature, 16) == 0;
}

// A file-system handle for the removable-media file: the USB device a USB
// short-form path names, else the path's own device when the whole path
// names it.
EFI_HANDLE FindRemovableVolume(EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (IsUsbShortFormPath(Path)) return FindUsbBootVolume(Path);
  EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
  EFI_HANDLE Handle = NULL;
  if (EFI_ERROR(Bs()->LocateDevicePath(&gFileSystemGuid, &Remaining, &Handle))) return NULL;
  if (Remaining == NULL || Remaining->Type != END_DEVICE_PATH_TYPE) return NULL;
  return Handle;
}

// LoadImage from the boot path. UEFI hands back the handle of an image it
// refused for security: that image can never start, so it is unloaded here.
EFI_STATUS LoadBootImage(EFI_DEVICE_PATH_PROTOCOL *Path, EFI_HANDLE *Image) {
  EFI_HANDLE Handle = NULL;
  EFI_STATUS Status = Bs()->LoadImage(TRUE, gDriverLib.ImageHandle, Path, NULL, 0, &Handle);
  if (EFI_ERROR(Status)) {
    if (Handle != NULL) LOG_IF_FAILED(Bs()->UnloadImage(Handle));
    return Status;
  }
  *Image = Handle;
  return Status;
}

// The path's own image: a refused load shows the secure-boot message, and
// when driver health repairs the device the image is loaded once more.
EFI_STATUS LoadWithRepair(EFI_DEVICE_PATH_PROTOCOL *Path, EFI_HANDLE *Image) {
  EFI_STATUS Status = LoadBootImage(Path, Image);
  if (!EFI_ERROR(Status)) return Status;
  ShowSecureBootViolationOnLoad(Status);
  if (EFI_ERROR(RepairControllerHealth(Path))) return Status;
  Status = LoadBootImage(Path, Image);
  if (EFI_ERROR(Status)) ShowSecureBootViolationOnLoad(Status);
  return Status;
}

EFI_STATUS LoadRemovable(EFI_DEVICE_PATH_PROTOCOL *Path, EFI_HANDLE *Image) {
  EFI_HANDLE Volume = FindRemovableVolume(Path);
  if (Volume == NULL) return EFI_NOT_FOUND;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> File(BuildFileDevicePath(Volume, EFI_REMOVABLE_MEDIA_FILE_NAME));
  if (!File) return EFI_OUT_OF_RESOURCES;
  EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
  if (!EFI_ERROR(Bs()->HandleProtocol(Volume, &gBlockIoGuid, (VOID **)&BlockIo)) && BlockIo != NULL &&
      BlockIo->Media != NULL && BlockIo->Media->BlockSize != 0) {
    // One read wakes media that report a change only on access.
    PoolPtr<UINT8> Block((UINT8 *)AllocatePool(BlockIo->Media->BlockSize));
    if (Block) BlockIo->ReadBlocks(BlockIo, BlockIo->Media->MediaId, 0, BlockIo->Media->BlockSize, Block);
  }
  EFI_STATUS Status = LoadBootImage(File, Image);
  if (EFI_ERROR(Status)) ShowSecureBootViolationOnLoad(Status);
  return Status;
}

EFI_STATUS StartLoaded(EFI_HANDLE Image, VOID *Data, UINT32 Size) {
  if (St()->ConOut != NULL) St()->ConOut->EnableCursor(St()->ConOut, FALSE);
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = NULL;
  if (!EFI_ERROR(Bs()->HandleProtocol(Image, &gLoadedImageGuid, (VOID **)&Loaded)) && Loaded != NULL) {
    Loaded->LoadOptions = Data;
    Loaded->LoadOptionsSize = Size;
  }
  gLaunch.LastImage = Image;
  InvokeHook(HOOK_BEFORE_EFI_BOOT, NULL);
  RestoreLastImageDrawMode();
  SignalGuidEvent(&gBeforeEfiImage);
  RegisterShellNotifications();
  EFI_STATUS Status = Bs()->StartImage(Image, NULL, NULL);
  CloseShellNotifications();
  InvokeHook(HOOK_AFTER_EFI_BOOT, NULL);
  SignalGuidEvent(&gAfterBoot);
  ClearGraphicsScreen();
  if (!EFI_ERROR(Status)) {
    ClearBgrtDisplayedStatus();
    return Status;
  }
  // The image may have drawn anything: the console is cleared white on
  // black, and a zeroed shadow makes the next flush redraw every cell.
  if (gTextScreen.Shadow != NULL) ZeroMem(gTextScreen.Shadow, sizeof(SCREEN_BUFFER));
  if (St()->ConOut != NULL) {
    St()->ConOut->EnableCursor(St()->ConOut, FALSE);
    St()->ConOut->SetAttribute(St()->ConOut, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLACK));
    St()->ConOut->ClearScreen(St()->ConOut);
  }
  if (gTextScreen.ScreenRows > 0) MarkScreenRowsDirty(0, gTextScreen.ScreenRows - 1U);
  return Status;
}

EFI_STATUS LaunchEfiPath(EFI_DEVICE_PATH_PROTOCOL *Path, VOID *Data, UINT32 Size, BOOLEAN ReportErrors) {
  EFI_TPL Caller = Bs()->RaiseTPL(TPL_HIGH_LEVEL);
  Bs()->RestoreTPL(TPL_APPLICATION);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Expanded;
  EFI_DEVICE_PATH_PROTOCOL *Target = Path;
  EFI_STATUS Status = EFI_SUCCESS;
  EFI_HANDLE Image = NULL;
  if (Path->Type == MEDIA_DEVICE_PATH && Path->SubType == MEDIA_HARDDRIVE_DP) {
    Expanded.Reset(ExpandHardDrivePath(Path));
    Target = Expanded.Get();
    if (Target == NULL) Status = EFI_NOT_FOUND;
  }
  if (!EFI_ERROR(Status)) {
    Status = LoadWithRepair(Target, &Image);
    if (EFI_ERROR(Status)) Status = LoadRemovable(Target, &Image);
  }
  if (EFI_ERROR(Status)) {
    if (ReportErrors) ReportPostStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, STATUS_BOOT_LOAD_ERROR);
  } else {
    Status = StartLoaded(Image, Data, Size);
    if (EFI_ERROR(Status) && ReportErrors) ReportPostStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, STATUS_BOOT_FAILED);
  }
  if (Caller > TPL_APPLICATION) Bs()->RaiseTPL(Caller);
  return Status;
}

// The one-shot boot flow: the platform performs the boot itself, after the
// same preparation as a launch of its own.
EFI_STATUS LaunchOneShot(EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (IsLegacyPath(Path)) {
    InvokeHook(HOOK_BEFORE_LEGACY_BOOT, NULL);
    RemoveBgrt();
  } else {
    InvokeHook(HOOK_BEFORE_EFI_BOOT, NULL);
    CloseShellNotifications();
    RestoreLastImageDrawMode();
    SignalGuidEvent(&gBeforeEfiImage);
    RegisterShellNotifications();
  }
  EFI_GUID Guid = ONE_SHOT_BOOT_PROTOCOL_GUID;
  ONE_SHOT_BOOT_PROTOCOL *OneShot = NULL;
  EFI_STATUS Status = EFI_UNSUPPORTED;
  if (!EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&OneShot)) && OneShot != NULL && OneShot->Boot != NULL)
    Status = OneShot->Boot();
  // The boot has returned: a shell arriving from now on is not this boot's.
  CloseShellNotifications();
  SignalGuidEvent(&gAfterBoot);
  DebugLog(DEBUG_INFO, "LaunchBootOption: one-shot boot %r\n", Status);
  return Status;
}

// Boots Node (a path of one node and its end) behind the device path of
// every handle of Protocol in turn until one starts.
EFI_STATUS LaunchOnEveryHandle(EFI_GUID *Protocol, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, Protocol, NULL, &Count, &Handles))) return EFI_UNSUPPORTED;
  PoolPtr<EFI_HANDLE> Owned(Handles);
  EFI_STATUS Status = EFI_UNSUPPORTED;
  for (UINTN I = 0; I < Count; I++) {
    EFI_DEVICE_PATH_PROTOCOL *Device = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gDevicePathGuid, (VOID **)&Device)) || Device == NULL) continue;
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Full(EngineAppendDevicePath(Device, Node));
    if (!Full) continue;
    Status = LaunchBootOption(Full, NULL, 0, FALSE);
    if (!EFI_ERROR(Status)) break;
  }
  return Status;
}

}  // namespace

VOID EFIAPI ReportPostStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value) {
  EFI_GUID Guid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  EFI_STATUS_CODE_PROTOCOL *StatusCode = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&StatusCode)) || StatusCode == NULL ||
      StatusCode->ReportStatusCode == NULL)
    return;
  StatusCode->ReportStatusCode(Type, Value, 0, NULL, NULL);
}

EFI_STATUS EFIAPI LaunchFirmwareFile(const EFI_GUID *FileGuid) {
  if (FileGuid == NULL) return EFI_INVALID_PARAMETER;
  UINT8 Node[sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) + 4] = {};
  Node[0] = MEDIA_DEVICE_PATH;
  Node[1] = MEDIA_PIWG_FW_FILE_DP;
  Node[2] = (UINT8)sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH);
  CopyMem(Node + 4, FileGuid, sizeof(EFI_GUID));
  UINT8 *End = Node + sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH);
  End[0] = END_DEVICE_PATH_TYPE;
  End[1] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  End[2] = 4;
  return LaunchOnEveryHandle(&gFv2Guid, (const EFI_DEVICE_PATH_PROTOCOL *)Node);
}

EFI_STATUS EFIAPI LaunchFileFromAnyVolume(const CHAR16 *FilePath) {
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Node(BuildFileDevicePath(NULL, FilePath));
  if (!Node) return EFI_OUT_OF_RESOURCES;
  return LaunchOnEveryHandle(&gFileSystemGuid, Node);
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandHardDrivePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN PathSize = GetDevicePathSize(Path);
  if (PathSize == 0 || DevicePathNodeLength(Path) < sizeof(HARDDRIVE_DEVICE_PATH)) return NULL;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gBlockIoGuid, NULL, &Count, &Handles))) return NULL;
  PoolPtr<EFI_HANDLE> Owned(Handles);
  const EFI_DEVICE_PATH_PROTOCOL *Rest = NextDevicePathNode(Path);
  for (UINTN I = 0; I < Count; I++) {
    EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
    EFI_DEVICE_PATH_PROTOCOL *DevicePath = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gBlockIoGuid, (VOID **)&BlockIo)) || BlockIo == NULL ||
        BlockIo->Media == NULL || !BlockIo->Media->LogicalPartition)
      continue;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gDevicePathGuid, (VOID **)&DevicePath))) continue;
    const EFI_DEVICE_PATH_PROTOCOL *Last = LastNode(DevicePath);
    if (Last == NULL || Last->Type != MEDIA_DEVICE_PATH || Last->SubType != MEDIA_HARDDRIVE_DP) continue;
    if (SamePartition(Last, Path)) return EngineAppendDevicePath(DevicePath, Rest);
  }
  return NULL;
}

EFI_STATUS EFIAPI LaunchBootOption(EFI_DEVICE_PATH_PROTOCOL *Path, VOID *OptionalData, UINT32 OptionalDataSize,
                                   BOOLEAN ReportErrors) {
  if (Path == NULL || GetDevicePathSize(Path) == 0) return EFI_INVALID_PARAMETER;
  UINT32 Remembered = gPostServices.PostState;
  gPostServices.PostState = POST_STATE_BOOT_LAUNCH;
  EFI_STATUS Status = SignalReadyToBoot();
  if (EFI_ERROR(Status)) {
    gPostServices.PostState = Remembered;
    return Status;
  }
  ReportPostStatusCode(EFI_PROGRESS_CODE, STATUS_READY_TO_BOOT);
  FreezeLockAllDrives();
  // The one-shot flow leaves the POST state at booting.
  if (gHandshake.CurrentBootFlow == BOOT_FLOW_ONE_SHOT) return LaunchOneShot(Path);
  SetLaunchTextGeometry();
  if (IsLegacyPath(Path)) {
    Status = LaunchLegacyPath(Path);
  } else {
    Status = LaunchEfiPath(Path, OptionalData, OptionalDataSize, ReportErrors);
  }
  if (IsLegacyPath(Path)) SignalGuidEvent(&gAfterBoot);
  DebugLog(DEBUG_INFO, "LaunchBootOption: %r\n", Status);
  gPostServices.PostState = Remembered;
  return Status;
}

EFI_STATUS EFIAPI LaunchBootOptionByNumber(UINT16 Number, const UINT16 *Order, UINTN OrderCount) {
  BOOT_OPTION_RECORD *R = FindBootOption(Number);
  if (R == NULL) return EFI_NOT_FOUND;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootCurrent", &gGlobalVariable, 0x6, 2, &Number));
  // Without the Legacy BIOS there are no priorities to set.
  if (gHandshake.CurrentBootFlow != BOOT_FLOW_ONE_SHOT) {
    EFI_STATUS Prepared = PrepareLegacyBootPriorities(R, Order, OrderCount);
    if (EFI_ERROR(Prepared) && Prepared != EFI_NOT_FOUND) DebugLog(DEBUG_WARN, "BBS priorities: %r\n", Prepared);
  }
  EFI_STATUS Status = LaunchBootOption(R->FilePathList, R->OptionalData, R->OptionalDataSize, TRUE);
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootCurrent", &gGlobalVariable, 0x6, 0, NULL));
  return Status;
}

EFI_STATUS EFIAPI LaunchBootListEntry(UINT16 N, UINTN Ignored) {
  (VOID) Ignored;
  InvokeHook(HOOK_BOOT_BY_INDEX, NULL);
  if (gBootOptions.Boot.Count == 0) return EFI_NOT_FOUND;
  UINT16 Device = 0;
  BOOT_OPTION_RECORD *R = GetBootListEntryRecord(N, &Device);
  if (R == NULL) return EFI_OUT_OF_RESOURCES;
  // A legacy device boots first of its group.
  if (IsLegacyBootOption(R) && EFI_ERROR(MoveLegacyDeviceFirst(R, Device))) return EFI_UNSUPPORTED;
  UINT16 Number = R->OptionNumber;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootCurrent", &gGlobalVariable, 0x6, 2, &Number));
  EFI_HANDLE Handle = NULL;
  LOG_IF_FAILED(Bs()->InstallProtocolInterface(&Handle, &gBootByEntry, EFI_NATIVE_INTERFACE, NULL));
  EFI_STATUS Status = LaunchBootOption(R->FilePathList, R->OptionalData, R->OptionalDataSize, TRUE);
  if (Handle != NULL) LOG_IF_FAILED(Bs()->UninstallProtocolInterface(Handle, &gBootByEntry, NULL));
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootCurrent", &gGlobalVariable, 0x6, 0, NULL));
  return Status;
}
