// The removable-media volume of a USB short-form boot path: a USB class or
// USB WWID node names a device by its descriptor, and the volume is the file
// system of a controller that opened the device's Disk I/O.
#include "Launch.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "efi/protocols/UsbIo.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"

namespace {

EFI_GUID gUsbIoGuid = EFI_USB_IO_PROTOCOL_GUID;
EFI_GUID gDiskIoGuid = EFI_DISK_IO_PROTOCOL_GUID;
EFI_GUID gFileSystemGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

// The layouts of the two nodes, read byte by byte inside the node's length.
#define USB_CLASS_NODE_LENGTH 11
#define USB_WWID_NODE_SERIAL 10
#define ANY_ID 0xFFFF
#define ANY_CODE 0xFF
// A string descriptor holds at most 126 characters.
#define USB_STRING_MAX_CHARS 126

UINT16 Read16(const UINT8 *At) { return (UINT16)(At[0] | (At[1] << 8)); }

BOOLEAN IdMatches(UINT16 Wanted, UINT16 Actual) { return Wanted == ANY_ID || Wanted == Actual; }
BOOLEAN CodeMatches(UINT8 Wanted, UINT8 Actual) { return Wanted == ANY_CODE || Wanted == Actual; }

BOOLEAN ClassMatches(const UINT8 *Node, const EFI_USB_DEVICE_DESCRIPTOR &D) {
  return IdMatches(Read16(Node + 4), D.IdVendor) && IdMatches(Read16(Node + 6), D.IdProduct) &&
         CodeMatches(Node[8], D.DeviceClass) && CodeMatches(Node[9], D.DeviceSubClass) &&
         CodeMatches(Node[10], D.DeviceProtocol);
}

// The device's serial string in its first language, or NULL when it has none
// (no serial index, no language, no such string). The caller frees it.
CHAR16 *ReadSerial(EFI_USB_IO_PROTOCOL *UsbIo, const EFI_USB_DEVICE_DESCRIPTOR &D) {
  if (D.StrSerialNumber == 0 || UsbIo->UsbGetSupportedLanguages == NULL || UsbIo->UsbGetStringDescriptor == NULL)
    return NULL;
  UINT16 *Languages = NULL;
  UINT16 TableSize = 0;
  if (EFI_ERROR(UsbIo->UsbGetSupportedLanguages(UsbIo, &Languages, &TableSize)) || Languages == NULL ||
      TableSize < sizeof(UINT16))
    return NULL;
  CHAR16 *Serial = NULL;
  if (EFI_ERROR(UsbIo->UsbGetStringDescriptor(UsbIo, Languages[0], D.StrSerialNumber, &Serial))) return NULL;
  return Serial;
}

// The node's serial text: the UTF-16 characters after its fixed part, a
// terminator or padding at the end not counted.
UINTN NodeSerialLength(const UINT8 *Node, UINTN Length) {
  UINTN Count = (Length - USB_WWID_NODE_SERIAL) / 2;
  while (Count > 0 && Read16(Node + USB_WWID_NODE_SERIAL + 2 * (Count - 1)) == 0) Count--;
  return Count;
}

BOOLEAN WwidMatches(const UINT8 *Node, UINTN Length, EFI_USB_IO_PROTOCOL *UsbIo, const EFI_USB_DEVICE_DESCRIPTOR &D) {
  if (Read16(Node + 6) != D.IdVendor || Read16(Node + 8) != D.IdProduct) return FALSE;
  UINTN Wanted = NodeSerialLength(Node, Length);
  PoolPtr<CHAR16> Serial(ReadSerial(UsbIo, D));
  if (!Serial) return Wanted == 0;
  // Compared up to the node's length and the string's terminator, whichever
  // comes first, never further than a descriptor can hold.
  if (Wanted > USB_STRING_MAX_CHARS) return FALSE;
  for (UINTN I = 0; I < Wanted; I++)
    if (Serial[I] == 0 || Serial[I] != Read16(Node + USB_WWID_NODE_SERIAL + 2 * I)) return FALSE;
  return Serial[Wanted] == 0;
}

BOOLEAN DeviceMatches(const EFI_DEVICE_PATH_PROTOCOL *Path, EFI_USB_IO_PROTOCOL *UsbIo) {
  EFI_USB_DEVICE_DESCRIPTOR D;
  if (UsbIo->UsbGetDeviceDescriptor == NULL || EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &D))) return FALSE;
  const UINT8 *Node = (const UINT8 *)Path;
  if (Path->SubType == MSG_USB_CLASS_DP) return ClassMatches(Node, D);
  return WwidMatches(Node, DevicePathNodeLength(Path), UsbIo, D);
}

// True when the removable-media file on Controller's file system loads; the
// image is unloaded again, the caller loads it for good.
BOOLEAN RemovableFileLoads(EFI_HANDLE Controller) {
  VOID *FileSystem = NULL;
  if (Controller == NULL || EFI_ERROR(Bs()->HandleProtocol(Controller, &gFileSystemGuid, &FileSystem)) ||
      FileSystem == NULL)
    return FALSE;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> File(BuildFileDevicePath(Controller, EFI_REMOVABLE_MEDIA_FILE_NAME));
  if (!File) return FALSE;
  EFI_HANDLE Image = NULL;
  EFI_STATUS Status = Bs()->LoadImage(TRUE, gDriverLib.ImageHandle, File, NULL, 0, &Image);
  if (Image != NULL) LOG_IF_FAILED(Bs()->UnloadImage(Image));
  return !EFI_ERROR(Status);
}

// The first controller that opened the device's Disk I/O and whose volume
// holds a loadable removable-media file.
EFI_HANDLE VolumeOfDevice(EFI_HANDLE Device) {
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = NULL;
  UINTN Count = 0;
  if (EFI_ERROR(Bs()->OpenProtocolInformation(Device, &gDiskIoGuid, &Entries, &Count))) return NULL;
  PoolPtr<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> Owned(Entries);
  for (UINTN I = 0; I < Count; I++)
    if (RemovableFileLoads(Entries[I].ControllerHandle)) return Entries[I].ControllerHandle;
  return NULL;
}

}  // namespace

BOOLEAN EFIAPI IsUsbShortFormPath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == NULL || Path->Type != MESSAGING_DEVICE_PATH) return FALSE;
  UINTN Length = DevicePathNodeLength(Path);
  if (Path->SubType == MSG_USB_CLASS_DP) return Length >= USB_CLASS_NODE_LENGTH;
  if (Path->SubType == MSG_USB_WWID_DP) return Length >= USB_WWID_NODE_SERIAL;
  return FALSE;
}

EFI_HANDLE EFIAPI FindUsbBootVolume(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (!IsUsbShortFormPath(Path)) return NULL;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gUsbIoGuid, NULL, &Count, &Handles))) return NULL;
  PoolPtr<EFI_HANDLE> Owned(Handles);
  for (UINTN I = 0; I < Count; I++) {
    EFI_USB_IO_PROTOCOL *UsbIo = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gUsbIoGuid, (VOID **)&UsbIo)) || UsbIo == NULL) continue;
    if (!DeviceMatches(Path, UsbIo)) continue;
    EFI_HANDLE Volume = VolumeOfDevice(Handles[I]);
    if (Volume != NULL) return Volume;
  }
  return NULL;
}
