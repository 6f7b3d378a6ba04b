// The names of legacy (BBS) devices in the menus: the BBS entry's own
// description, else the device path's description and the BBS type's name,
// followed by the drive's size when a Block I/O device stands behind it.
#include "boot/BootOptions.h"
#include "boot/LegacyOrder.h"
#include "efi/protocols/BlockIo.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/options/OptionLists.h"
#include "engine/store/StoreBytes.h"
#include "engine/strings/HiiStrings.h"

namespace {

EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;

// The firmware's own node for a legacy drive: bus, device and function in
// bytes 4 to 6, the BIOS drive number as the 64-bit value at byte 7.
#define LEGACY_DRIVE_NODE_SUBTYPE 9
#define LEGACY_DRIVE_NODE_LENGTH 15

struct TypeName {
  UINT16 Type;
  UINT16 StringId;
};
const TypeName kTypeNames[] = {
    {BBS_FLOPPY, STR_BBS_FDD}, {BBS_HARDDISK, STR_BBS_HDD},          {BBS_CDROM, STR_BBS_CDROM},
    {BBS_USB, STR_BBS_USB},    {BBS_EMBED_NETWORK, STR_BBS_NETWORK}, {BBS_BEV_DEVICE, STR_BBS_BEV}};

CHAR16 *TypeNameOf(UINT16 Type) {
  for (const TypeName &T : kTypeNames)
    if (T.Type == Type) return GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, T.StringId, NULL);
  return NULL;
}

EFI_HANDLE EntryHandle(const BBS_TABLE *Entry) {
  return (EFI_HANDLE)(UINTN)((UINT64)Entry->IBV1 | ((UINT64)Entry->IBV2 << 32));
}

// Whether Path holds the legacy drive node of the entry's drive.
BOOLEAN HasLegacyDriveNode(const EFI_DEVICE_PATH_PROTOCOL *Path, const BBS_TABLE *Entry) {
  UINTN Size = GetDevicePathSize(Path);
  for (UINTN At = 0; At + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Size;) {
    const UINT8 *Node = (const UINT8 *)Path + At;
    UINTN Length = DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    if ((Node[0] & 0x7F) == BBS_DEVICE_PATH && Node[1] == LEGACY_DRIVE_NODE_SUBTYPE &&
        Length >= LEGACY_DRIVE_NODE_LENGTH && Node[4] == (UINT8)Entry->Bus && Node[5] == (UINT8)Entry->Device &&
        Node[6] == (UINT8)Entry->Function && ReadUint64(Node + 7) == Entry->AssignedDriveNumber)
      return TRUE;
    At += Length;
  }
  return FALSE;
}

// The device path whose drive gives the size: the device's own, else (not
// for CD drives) a Block I/O device's that names the same legacy drive.
EFI_DEVICE_PATH_PROTOCOL *SizePath(const BBS_TABLE *Entry) {
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  EFI_HANDLE Handle = EntryHandle(Entry);
  if (Handle != NULL && !EFI_ERROR(Bs()->HandleProtocol(Handle, &gDevicePathGuid, (VOID **)&Path)) && Path != NULL)
    return Path;
  if (Entry->DeviceType == BBS_CDROM) return NULL;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gBlockIoGuid, NULL, &Count, &Handles))) return NULL;
  PoolPtr<EFI_HANDLE> Owned(Handles);
  for (UINTN I = 0; I < Count; I++) {
    Path = NULL;
    if (!EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gDevicePathGuid, (VOID **)&Path)) && Path != NULL &&
        HasLegacyDriveNode(Path, Entry))
      return Path;
  }
  return NULL;
}

}  // namespace

VOID EFIAPI GetLegacyDeviceName(const BBS_TABLE *Entry, CHAR16 *Name) {
  Name[0] = 0;
  UINTN Description = (UINTN)Entry->DescStringSegment * 16 + Entry->DescStringOffset;
  if (Description != 0) {
    // The CSM's real-mode text, at most a name's length.
    const CHAR8 *Text = (const CHAR8 *)Description;
    UINTN N = 0;
    for (; N < LEGACY_DEVICE_NAME_CHARS && Text[N] != 0; N++) Name[N] = (CHAR16)(UINT8)Text[N];
    Name[N] = 0;
  } else {
    PoolPtr<CHAR16> Path(GetDevicePathDescription(EntryHandle(Entry), 0, NULL, 0));
    PoolPtr<CHAR16> Type(TypeNameOf(Entry->DeviceType));
    PrintToBuffer(Name, LEGACY_DEVICE_NAME_CHARS + 1, u"%s %s", Path ? Path.Get() : u"Unknown",
                  Type ? Type.Get() : u"Unknown");
  }
  EFI_DEVICE_PATH_PROTOCOL *Path = SizePath(Entry);
  if (Path == NULL) return;
  PoolPtr<CHAR16> Suffix(GetStorageSizeSuffix(Path, GetDevicePathSize(Path)));
  if (!Suffix) return;
  UINTN Chars = StrLen(Name);
  while (Chars > 0 && Name[Chars - 1] == u' ') Name[--Chars] = 0;
  CHAR16 Sized[LEGACY_DEVICE_NAME_CHARS];
  PrintToBuffer(Sized, ARRAY_SIZE(Sized), u"%s %s ", Name, Suffix.Get());
  CopyMem(Name, Sized, sizeof Sized);
}
