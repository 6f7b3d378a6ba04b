#include "storage/ImageSource.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/Images.h"
#include "core/Machine.h"
#include "efi/protocols/SimpleFileSystem.h"

namespace host {
namespace {

// Images larger than this are not firmware applications.
constexpr UINT64 kMaxImageBytes = 64ULL << 20;

// Joins the file-path nodes that remain after the device's own path; false
// when anything else remains.
bool FilePathOf(const EFI_DEVICE_PATH_PROTOCOL *Rest, std::u16string *Path) {
  for (int Nodes = 0; Nodes < 64; Nodes++) {
    if (IsDevicePathEnd(Rest)) return !Path->empty();
    size_t Len = DevicePathNodeLength(Rest);
    if (Rest->Type != MEDIA_DEVICE_PATH || Rest->SubType != MEDIA_FILEPATH_DP || Len < 4) return false;
    std::u16string Part;
    for (size_t Off = 4; Off + 2 <= Len; Off += 2) {
      char16_t C;
      std::memcpy(&C, (const UINT8 *)Rest + Off, 2);
      if (C == 0) break;
      Part += C;
    }
    if (!Path->empty() && Path->back() != u'\\' && !Part.empty() && Part.front() != u'\\') *Path += u'\\';
    *Path += Part;
    Rest = NextDevicePathNode(Rest);
  }
  return false;
}

bool ReadImageFile(const EFI_DEVICE_PATH_PROTOCOL *Path, std::vector<uint8_t> *Bytes) {
  EFI_BOOT_SERVICES *Bs = Current().BootServices();
  EFI_GUID FsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Rest = (EFI_DEVICE_PATH_PROTOCOL *)Path;
  EFI_HANDLE Device = nullptr;
  if (EFI_ERROR(Bs->LocateDevicePath(&FsGuid, &Rest, &Device))) return false;
  std::u16string Name;
  if (!FilePathOf(Rest, &Name)) return false;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = nullptr;
  if (EFI_ERROR(Bs->HandleProtocol(Device, &FsGuid, (VOID **)&Fs))) return false;
  EFI_FILE_PROTOCOL *Root = nullptr, *File = nullptr;
  if (EFI_ERROR(Fs->OpenVolume(Fs, &Root))) return false;
  EFI_STATUS Status = Root->Open(Root, &File, (CHAR16 *)Name.c_str(), EFI_FILE_MODE_READ, 0);
  Root->Close(Root);
  if (EFI_ERROR(Status)) return false;
  bool Ok = false;
  std::vector<uint8_t> Info(sizeof(EFI_FILE_INFO) + 512);
  UINTN InfoSize = Info.size();
  EFI_GUID InfoGuid = EFI_FILE_INFO_ID;
  if (!EFI_ERROR(File->GetInfo(File, &InfoGuid, &InfoSize, Info.data()))) {
    EFI_FILE_INFO FileInfo;
    std::memcpy(&FileInfo, Info.data(), sizeof FileInfo);
    if ((FileInfo.Attribute & EFI_FILE_DIRECTORY) == 0 && FileInfo.FileSize <= kMaxImageBytes) {
      Bytes->resize(FileInfo.FileSize);
      UINTN Size = Bytes->size();
      Ok = !EFI_ERROR(File->Read(File, &Size, Bytes->data())) && Size == Bytes->size();
    }
  }
  File->Close(File);
  return Ok;
}

}  // namespace

void AddFileSystemImageSource() { AddImageSource(ReadImageFile); }

}  // namespace host
