// The boot options' display names at setup entry: an option on a hard-drive
// partition is named with where its drive is connected, so that the boot
// lists tell two drives of one model apart.
#include "boot/BootOptions.h"
#include "boot/Launch.h"
#include "boot/PlatformQueries.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/health/DriverHealth.h"

namespace {

EFI_GUID gBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;
EFI_GUID gFileSystemGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

BOOLEAN StartsWithHardDrive(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Length) {
  return Path != NULL && Length >= sizeof(EFI_DEVICE_PATH_PROTOCOL) && Path->Type == MEDIA_DEVICE_PATH &&
         Path->SubType == MEDIA_HARDDRIVE_DP;
}

// The handle of Protocol whose device path is the longest start of Path.
EFI_HANDLE LocateOn(EFI_GUID *Protocol, const EFI_DEVICE_PATH_PROTOCOL *Path) {
  EFI_DEVICE_PATH_PROTOCOL *Remaining = (EFI_DEVICE_PATH_PROTOCOL *)Path;
  EFI_HANDLE Handle = NULL;
  return EFI_ERROR(Bs()->LocateDevicePath(Protocol, &Remaining, &Handle)) ? NULL : Handle;
}

// A copy of Path with its last node before the end node dropped; NULL when
// no node is left.
EFI_DEVICE_PATH_PROTOCOL *WithoutLastNode(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = GetDevicePathSize(Path);
  if (Size <= sizeof(EFI_DEVICE_PATH_PROTOCOL)) return NULL;
  UINTN Last = 0;
  for (UINTN At = 0; At + sizeof(EFI_DEVICE_PATH_PROTOCOL) < Size;) {
    Last = At;
    At += DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)((const UINT8 *)Path + At));
  }
  UINT8 *Copy = (UINT8 *)AllocatePool(Last + sizeof(EFI_DEVICE_PATH_PROTOCOL));
  if (Copy == NULL) return NULL;
  CopyMem(Copy, Path, Last);
  EFI_DEVICE_PATH_PROTOCOL *End = (EFI_DEVICE_PATH_PROTOCOL *)(Copy + Last);
  End->Type = END_DEVICE_PATH_TYPE;
  End->SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  SetDevicePathNodeLength(End, sizeof(EFI_DEVICE_PATH_PROTOCOL));
  return (EFI_DEVICE_PATH_PROTOCOL *)Copy;
}

BOOLEAN IsPartition(EFI_HANDLE Handle) {
  EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
  return !EFI_ERROR(Bs()->HandleProtocol(Handle, &gBlockIoGuid, (VOID **)&BlockIo)) && BlockIo != NULL &&
         BlockIo->Media != NULL && BlockIo->Media->LogicalPartition;
}

}  // namespace

EFI_HANDLE EFIAPI FindWholeDiskHandle(EFI_HANDLE Handle) {
  EFI_HANDLE Current = Handle;
  while (Current != NULL && IsPartition(Current)) {
    EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Current, &gDevicePathGuid, (VOID **)&Path))) break;
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Shorter(WithoutLastNode(Path));
    EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
    EFI_HANDLE Parent = Shorter ? LocateOn(&gBlockIoGuid, Shorter) : NULL;
    if (Parent == NULL || Parent == Current ||
        EFI_ERROR(Bs()->HandleProtocol(Parent, &gBlockIoGuid, (VOID **)&BlockIo)))
      break;
    Current = Parent;
  }
  return Current != NULL && !IsPartition(Current) ? Current : Handle;
}

UINTN EFIAPI GetBootDeviceControllerName(EFI_HANDLE Disk, CHAR16 *Buffer) {
  Buffer[0] = 0;
  CHAR16 *Name = NULL;
  if (!GetControllerName(Disk, NULL, &Name, NULL)) {
    EFI_DEVICE_PATH_PROTOCOL *DiskPath = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Disk, &gDevicePathGuid, (VOID **)&DiskPath))) return 0;
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(WithoutLastNode(DiskPath));
    // Up the path until a controller names the disk as its child.
    for (;;) {
      if (!Path) return 0;
      EFI_HANDLE Controller = LocateOn(&gDevicePathGuid, Path);
      if (Controller == NULL) return 0;
      BOOLEAN Child = FALSE;
      if (GetControllerName(Controller, Disk, &Name, &Child) || Child) break;
      Path.Reset(WithoutLastNode(Path));
    }
    if (Name == NULL) return 0;
  }
  PrintToBuffer(Buffer, CONTROLLER_NAME_CHARS, u"%s", Name);
  UINTN Length = StrLen(Buffer);
  while (Length > 0 && Buffer[Length - 1] == u' ') Buffer[--Length] = 0;
  return Length;
}

CHAR16 *EFIAPI GetBootOptionDisplayName(const EFI_DEVICE_PATH_PROTOCOL *Path, const CHAR16 *Description) {
  if (Path == NULL || Description == NULL) return NULL;
  // 1.
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Full(ExpandHardDrivePath(Path));
  if (!Full) return NULL;
  UINTN DescriptionChars = StrLen(Description);
  // 2.
  if (LocateOn(&gFileSystemGuid, Full) == NULL) {
    UINTN Chars = DescriptionChars + 21;
    CHAR16 *Text = (CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16));
    if (Text != NULL) PrintToBuffer(Text, Chars, u"%s (Drive not present)", Description);
    return Text;
  }
  // 3.
  EFI_HANDLE Partition = LocateOn(&gBlockIoGuid, Full);
  if (Partition == NULL) return NULL;
  EFI_HANDLE Disk = FindWholeDiskHandle(Partition);
  if (Disk == Partition) return NULL;
  // 4.
  CHAR16 Controller[CONTROLLER_NAME_CHARS];
  UINTN ControllerChars = GetBootDeviceControllerName(Disk, Controller);
  // 5.
  UINT8 Port = GetSataPortNumber(Disk);
  UINTN Chars = DescriptionChars + ControllerChars + 15 + 1;
  CHAR16 *Text = (CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16));
  if (Text == NULL) return NULL;
  if (Port == SATA_PORT_NONE && ControllerChars != 0)
    PrintToBuffer(Text, Chars, u"%s (%s)", Description, Controller);
  else if (Port == SATA_PORT_NONE)
    PrintToBuffer(Text, Chars, u"%s", Description);
  else if (Port == SATA_PORT_M2)
    PrintToBuffer(Text, Chars, u"%s (%s%s)", Description, u"M.2: ", Controller);
  else
    PrintToBuffer(Text, Chars, u"%s (SATA6G_%d: %s)", Description, (UINT32)Port + 1, Controller);
  return Text;
}

VOID EFIAPI UpdateBootOptionNames(VOID) {
  const BOOT_OPTION_LIST *List = BuiltBootOptionList();
  for (UINT32 I = 0; List != NULL && I < List->Count; I++) {
    BOOT_OPTION_RECORD *Record = &List->Records[I];
    if (!StartsWithHardDrive(Record->FilePathList, Record->FilePathListLength)) continue;
    CHAR16 *Name = GetBootOptionDisplayName(Record->FilePathList, Record->Description);
    if (Name == NULL) continue;
    FreePool(Record->Description);
    Record->Description = Name;
  }
}
