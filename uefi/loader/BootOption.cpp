#include "BootOption.h"

#include "Runtime.h"
#include "efi/protocols/SimpleFileSystem.h"

namespace {

const CHAR16 kDescription[] = u"X900 OS stand-in";
const CHAR16 kOptionName[] = u"Boot0900";
constexpr UINT32 kLoadOptionActive = 0x00000001;
constexpr UINTN kMaxOrder = 256;
constexpr UINTN kMaxPath = 4096;
constexpr UINT32 kAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

EFI_BOOT_SERVICES *Bs() { return gUefiRuntime.BootServices; }
EFI_RUNTIME_SERVICES *Rt() { return gUefiRuntime.SystemTable->RuntimeServices; }

UINTN StrBytes(const CHAR16 *S) {
  UINTN N = 0;
  while (S[N] != 0) N++;
  return (N + 1) * sizeof(CHAR16);
}

// Bytes of a device path before its end node; 0 for a malformed or overlong one.
UINTN PathBytesBeforeEnd(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *Node = Path;; Node = NextDevicePathNode(Node)) {
    if (IsDevicePathEndType(Node)) return Size;
    UINTN Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Size + Length > kMaxPath) return 0;
    Size += Length;
  }
}

// The loader's drive: its device path, and that the file is there.
EFI_STATUS FindDrive(EFI_HANDLE LoaderImage, const CHAR16 *FileName, EFI_DEVICE_PATH_PROTOCOL **Drive) {
  EFI_GUID ImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_GUID FsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = NULL;
  EFI_STATUS Status = Bs()->HandleProtocol(LoaderImage, &ImageGuid, (VOID **)&Image);
  if (!EFI_ERROR(Status)) Status = Bs()->HandleProtocol(Image->DeviceHandle, &PathGuid, (VOID **)Drive);
  if (!EFI_ERROR(Status)) Status = Bs()->HandleProtocol(Image->DeviceHandle, &FsGuid, (VOID **)&Fs);
  EFI_FILE_PROTOCOL *Root = NULL, *File = NULL;
  if (!EFI_ERROR(Status)) Status = Fs->OpenVolume(Fs, &Root);
  if (EFI_ERROR(Status)) return Status;
  Status = Root->Open(Root, &File, (CHAR16 *)FileName, EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(Status)) File->Close(File);
  Root->Close(Root);
  return EFI_ERROR(Status) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// BootOrder with the option first and any earlier place of it removed.
EFI_STATUS PutFirstInBootOrder(UINT16 Option) {
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINT16 Order[kMaxOrder + 1];
  UINTN Size = kMaxOrder * sizeof(UINT16);
  UINT32 Attributes = 0;
  EFI_STATUS Status = Rt()->GetVariable((CHAR16 *)u"BootOrder", &Global, &Attributes, &Size, Order + 1);
  if (Status == EFI_NOT_FOUND)
    Size = 0;
  else if (EFI_ERROR(Status))
    return Status;
  UINTN Count = 1;
  Order[0] = Option;
  for (UINTN I = 1; I <= Size / sizeof(UINT16); I++)
    if (Order[I] != Option) Order[Count++] = Order[I];
  return Rt()->SetVariable((CHAR16 *)u"BootOrder", &Global, kAttributes, Count * sizeof(UINT16), Order);
}

}  // namespace

EFI_STATUS AddStandInBootOption(EFI_HANDLE LoaderImage, const CHAR16 *FileName) {
  EFI_DEVICE_PATH_PROTOCOL *Drive = NULL;
  EFI_STATUS Status = FindDrive(LoaderImage, FileName, &Drive);
  if (EFI_ERROR(Status)) return Status;
  UINTN DriveBytes = PathBytesBeforeEnd(Drive);
  UINTN NameBytes = StrBytes(FileName);
  UINTN FileNode = sizeof(EFI_DEVICE_PATH_PROTOCOL) + NameBytes;
  UINTN PathBytes = DriveBytes + FileNode + sizeof(EFI_DEVICE_PATH_PROTOCOL);
  if (DriveBytes == 0 || PathBytes > 0xFFFF) return EFI_INVALID_PARAMETER;

  // EFI_LOAD_OPTION: attributes, path length, description, path list.
  UINTN Size = sizeof(UINT32) + sizeof(UINT16) + sizeof kDescription + PathBytes;
  UINT8 *Option = NULL;
  Status = Bs()->AllocatePool(EfiBootServicesData, Size, (VOID **)&Option);
  if (EFI_ERROR(Status)) return Status;
  UINTN Used = 0;
  auto Put = [&](const VOID *Data, UINTN Bytes) {
    __builtin_memcpy(Option + Used, Data, Bytes);
    Used += Bytes;
  };
  UINT32 Attributes = kLoadOptionActive;
  UINT16 PathLength = (UINT16)PathBytes;
  EFI_DEVICE_PATH_PROTOCOL Node = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, {(UINT8)FileNode, (UINT8)(FileNode >> 8)}};
  EFI_DEVICE_PATH_PROTOCOL End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  Put(&Attributes, sizeof Attributes);
  Put(&PathLength, sizeof PathLength);
  Put(kDescription, sizeof kDescription);
  Put(Drive, DriveBytes);
  Put(&Node, sizeof Node);
  Put(FileName, NameBytes);
  Put(&End, sizeof End);

  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  Status = Rt()->SetVariable((CHAR16 *)kOptionName, &Global, kAttributes, Size, Option);
  Bs()->FreePool(Option);
  if (EFI_ERROR(Status)) return Status;
  return PutFirstInBootOrder(STAND_IN_BOOT_OPTION);
}
