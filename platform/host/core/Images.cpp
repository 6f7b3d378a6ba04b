// Simulated images: loading them from firmware volumes, registered paths and
// image sources, running their entry points, Exit, unloading, and the end of
// boot services.
#include "core/Images.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/Protocols.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {

struct ImageRecord {
  EFI_HANDLE Handle = nullptr;
  std::string Name;
  ImageEntry Entry;
  ImageOptions Opts;
  std::string PathText;
  EFI_LOADED_IMAGE_PROTOCOL Info{};
  EFI_DEVICE_PATH_PROTOCOL *FullPath = nullptr;  // pool; the Loaded Image Device Path
  std::vector<uint8_t> Memory;                   // what ImageBase points at
  bool Refused = false;                          // a security violation at load
  bool Started = false;
  bool Unloaded = false;
  bool Gone = false;  // unloaded, and nothing of it installed any more
};

struct SimulatedImage {
  ImageEntry Entry;
  ImageOptions Opts;
};

struct ImageState {
  std::map<std::string, SimulatedImage> Registry;
  std::vector<std::pair<std::vector<uint8_t>, std::string>> PathImages;
  std::vector<std::pair<std::string, std::string>> TextImages;
  std::vector<ImageSource> Sources;
  // A record goes when its image is unloaded and nothing of it is installed
  // any more; one whose uninstall failed stays until the machine ends, so the
  // interface left behind never points at freed memory.
  std::unordered_map<const ImageRecord *, std::unique_ptr<ImageRecord>> Records;
  std::unordered_map<EFI_HANDLE, ImageRecord *> Live;
  std::vector<ImageRecord *> Running;  // innermost last
  EFI_HANDLE CoreHandle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL CoreInfo{};
  bool Exited = false;
  EFI_HANDLE ExitCaller = nullptr;
};

ImageState *NewImageState(const MachineConfig &) { return new ImageState; }
void DeleteImageState(ImageState *State) { delete State; }

namespace {

const EFI_GUID kLoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
const EFI_GUID kLoadedImagePathGuid = EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID;
const EFI_GUID kDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
const EFI_GUID kFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;

// A simulated image name longer than this is not a simulated image.
constexpr size_t kMaxImageName = 256;

// Thrown by Exit and caught by the StartImage of the same image, however deep
// in the image's own calls Exit was made.
struct ImageExit {
  EFI_STATUS Status;
  UINTN DataSize;
  CHAR16 *Data;
};

ImageState &State() { return *Current().Images; }
EFI_BOOT_SERVICES &Bs() { return *Current().BootServices(); }

ImageRecord *FindImage(EFI_HANDLE Handle) {
  auto &Live = State().Live;
  auto It = Live.find(Handle);
  return It == Live.end() ? nullptr : It->second;
}

std::string StatusText(EFI_STATUS Status) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)Status);
  return Buf;
}

EFI_DEVICE_PATH_PROTOCOL *PoolCopyOfPath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  size_t Size = DevicePathSize(Path);
  VOID *Copy = nullptr;
  if (Size == 0 || EFI_ERROR(Bs().AllocatePool(EfiBootServicesData, Size, &Copy))) return nullptr;
  std::memcpy(Copy, Path, Size);
  return (EFI_DEVICE_PATH_PROTOCOL *)Copy;
}

// Where an image file lives: the handle of its device and the rest of the
// path after that device's own path.
struct FileLocation {
  EFI_HANDLE Device = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *FilePath = nullptr;
};

// The route a real firmware takes: the firmware volume that holds the path's
// device, then the PE32 section of the file its last node names.
bool ReadFromFirmwareVolume(EFI_DEVICE_PATH_PROTOCOL *Path, std::vector<uint8_t> *Bytes, FileLocation *Where) {
  EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
  EFI_HANDLE FvHandle = nullptr;
  EFI_GUID Fv2 = kFv2Guid;
  if (Bs().LocateDevicePath(&Fv2, &Remaining, &FvHandle) != EFI_SUCCESS) return false;
  if (Remaining->Type != MEDIA_DEVICE_PATH || Remaining->SubType != MEDIA_PIWG_FW_FILE_DP ||
      DevicePathNodeLength(Remaining) < sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) ||
      !IsDevicePathEnd(NextDevicePathNode(Remaining)))
    return false;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = nullptr;
  if (Bs().HandleProtocol(FvHandle, &Fv2, (VOID **)&Fv) != EFI_SUCCESS || Fv == nullptr || Fv->ReadSection == nullptr)
    return false;
  EFI_GUID File;
  std::memcpy(&File, (const UINT8 *)Remaining + sizeof(EFI_DEVICE_PATH_PROTOCOL), sizeof File);
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  UINT32 Auth = 0;
  if (Fv->ReadSection(Fv, &File, EFI_SECTION_PE32, 0, &Buffer, &Size, &Auth) != EFI_SUCCESS || Buffer == nullptr)
    return false;
  Bytes->assign((const uint8_t *)Buffer, (const uint8_t *)Buffer + Size);
  Bs().FreePool(Buffer);
  *Where = {FvHandle, Remaining};
  return true;
}

bool ReadFromRegistrations(const EFI_DEVICE_PATH_PROTOCOL *Path, std::vector<uint8_t> *Bytes) {
  size_t Size = DevicePathSize(Path);
  for (const auto &[PathBytes, Name] : State().PathImages)
    if (PathBytes.size() == Size && std::memcmp(PathBytes.data(), Path, Size) == 0) {
      *Bytes = SimulatedImageBytes(Name);
      return true;
    }
  std::string Text = DevicePathToText(Path);
  for (const auto &[PathText, Name] : State().TextImages)
    if (PathText == Text) {
      *Bytes = SimulatedImageBytes(Name);
      return true;
    }
  // A source may add sources while it runs; walk a copy.
  std::vector<ImageSource> Sources = State().Sources;
  for (const ImageSource &Source : Sources)
    if (Source(Path, Bytes)) return true;
  return false;
}

// EFI_LOAD_ERROR for bytes that are no image; EFI_UNSUPPORTED for a real
// PE image, which the simulator cannot run.
EFI_STATUS ParseImage(const std::vector<uint8_t> &Bytes, std::string *Name) {
  const size_t MarkerSize = sizeof kSimulatedImageMarker - 1;
  if (Bytes.size() < MarkerSize || std::memcmp(Bytes.data(), kSimulatedImageMarker, MarkerSize) != 0)
    return Bytes.size() >= 2 && Bytes[0] == 'M' && Bytes[1] == 'Z' ? EFI_UNSUPPORTED : EFI_LOAD_ERROR;
  size_t End = MarkerSize;
  while (End < Bytes.size() && Bytes[End] != 0 && End - MarkerSize <= kMaxImageName) End++;
  if (End == Bytes.size() || End == MarkerSize || End - MarkerSize > kMaxImageName) return EFI_LOAD_ERROR;
  Name->assign((const char *)Bytes.data() + MarkerSize, End - MarkerSize);
  return EFI_SUCCESS;
}

void SetMemoryTypes(ImageRecord *Rec) {
  switch (Rec->Opts.Kind) {
    case ImageKind::Application:
      Rec->Info.ImageCodeType = EfiLoaderCode;
      Rec->Info.ImageDataType = EfiLoaderData;
      break;
    case ImageKind::BootServiceDriver:
      Rec->Info.ImageCodeType = EfiBootServicesCode;
      Rec->Info.ImageDataType = EfiBootServicesData;
      break;
    case ImageKind::RuntimeDriver:
      Rec->Info.ImageCodeType = EfiRuntimeServicesCode;
      Rec->Info.ImageDataType = EfiRuntimeServicesData;
      break;
  }
}

// Fills the Loaded Image protocol; without a device found on the way, the
// device is the handle whose device path is the longest prefix of the path.
EFI_STATUS DescribeImage(ImageRecord *Rec, EFI_HANDLE Parent, EFI_DEVICE_PATH_PROTOCOL *Path, FileLocation Where,
                         const std::vector<uint8_t> &Bytes) {
  EFI_LOADED_IMAGE_PROTOCOL &Li = Rec->Info;
  Li.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  Li.ParentHandle = Parent;
  Li.SystemTable = Current().SystemTable();
  if (Path != nullptr) {
    if (Where.Device == nullptr) {
      EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
      EFI_GUID DevicePath = kDevicePathGuid;
      if (Bs().LocateDevicePath(&DevicePath, &Remaining, &Where.Device) == EFI_SUCCESS) Where.FilePath = Remaining;
      else Where = {nullptr, Path};
    }
    Li.DeviceHandle = Where.Device;
    Li.FilePath = PoolCopyOfPath(Where.FilePath);
    Rec->FullPath = PoolCopyOfPath(Path);
    if (Li.FilePath == nullptr || Rec->FullPath == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  Rec->Memory = Bytes;
  if (Rec->Opts.ImageSize > Rec->Memory.size()) Rec->Memory.resize(Rec->Opts.ImageSize, 0);
  Li.ImageBase = Rec->Memory.data();
  Li.ImageSize = Rec->Opts.ImageSize != 0 ? Rec->Opts.ImageSize : Bytes.size();
  SetMemoryTypes(Rec);
  return EFI_SUCCESS;
}

void FreeRecordPaths(ImageRecord *Rec) {
  if (Rec->Info.FilePath != nullptr) Bs().FreePool(Rec->Info.FilePath);
  if (Rec->FullPath != nullptr) Bs().FreePool(Rec->FullPath);
  Rec->Info.FilePath = nullptr;
  Rec->FullPath = nullptr;
}

// Frees the record of an image that is gone, unless its StartImage is still
// running and uses it.
void ReleaseIfGone(ImageRecord *Rec) {
  const auto &Running = State().Running;
  if (Rec->Gone && std::find(Running.begin(), Running.end(), Rec) == Running.end()) State().Records.erase(Rec);
}

// Takes the image off the system: what it left open is closed, its
// protocols go, and its handle dies with its last protocol.
void UnloadRecord(ImageRecord *Rec) {
  if (Rec->Unloaded) return ReleaseIfGone(Rec);
  Rec->Unloaded = true;
  State().Live.erase(Rec->Handle);
  TraceLine("image.unload", "%s name=%s handle=#%llu", Rec->PathText.c_str(), Rec->Name.c_str(),
            (unsigned long long)HandleNumber(Rec->Handle));
  CloseProtocolsOpenedBy(Rec->Handle);
  EFI_GUID Li = kLoadedImageGuid, LiPath = kLoadedImagePathGuid;
  bool InfoGone = Bs().UninstallProtocolInterface(Rec->Handle, &Li, &Rec->Info) == EFI_SUCCESS;
  bool PathGone = Bs().UninstallProtocolInterface(Rec->Handle, &LiPath, Rec->FullPath) == EFI_SUCCESS;
  // A path still installed somewhere must stay readable.
  if (!InfoGone || !PathGone) return;
  FreeRecordPaths(Rec);
  Rec->Gone = true;
  ReleaseIfGone(Rec);
}

EFI_STATUS FindImageBytes(EFI_DEVICE_PATH_PROTOCOL *Path, VOID *Source, UINTN SourceSize,
                          std::vector<uint8_t> *Bytes, FileLocation *Where) {
  if (Source != nullptr) {
    Bytes->assign((const uint8_t *)Source, (const uint8_t *)Source + SourceSize);
    return EFI_SUCCESS;
  }
  if (Path == nullptr) return EFI_NOT_FOUND;
  if (DevicePathSize(Path) == 0) return EFI_INVALID_PARAMETER;
  if (ReadFromFirmwareVolume(Path, Bytes, Where) || ReadFromRegistrations(Path, Bytes)) return EFI_SUCCESS;
  return EFI_NOT_FOUND;
}

EFI_STATUS LoadImage(EFI_HANDLE Parent, EFI_DEVICE_PATH_PROTOCOL *Path, VOID *Source, UINTN SourceSize,
                     EFI_HANDLE *ImageHandle, ImageRecord **Out) {
  if (ImageHandle == nullptr) return EFI_INVALID_PARAMETER;
  VOID *ParentInfo = nullptr;
  EFI_GUID Li = kLoadedImageGuid;
  if (Bs().HandleProtocol(Parent, &Li, &ParentInfo) != EFI_SUCCESS) return EFI_INVALID_PARAMETER;
  std::vector<uint8_t> Bytes;
  FileLocation Where;
  EFI_STATUS Status = FindImageBytes(Path, Source, SourceSize, &Bytes, &Where);
  if (EFI_ERROR(Status)) return Status;
  std::string Name;
  if (EFI_ERROR(Status = ParseImage(Bytes, &Name))) return Status;
  auto It = State().Registry.find(Name);
  if (It == State().Registry.end()) return EFI_LOAD_ERROR;
  EFI_STATUS Forced = It->second.Opts.LoadStatus;
  if (EFI_ERROR(Forced) && Forced != EFI_SECURITY_VIOLATION) return Forced;

  auto Rec = std::make_unique<ImageRecord>();
  Rec->Name = Name;
  Rec->Entry = It->second.Entry;
  Rec->Opts = It->second.Opts;
  Rec->PathText = DevicePathToText(Path);
  Rec->Refused = Forced == EFI_SECURITY_VIOLATION;
  Status = DescribeImage(Rec.get(), Parent, Path, Where, Bytes);
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(Status))
    Status = BsInstallMultipleProtocolInterfaces(&Handle, &kLoadedImageGuid, &Rec->Info, &kLoadedImagePathGuid,
                                                 Rec->FullPath, nullptr);
  if (EFI_ERROR(Status)) {
    FreeRecordPaths(Rec.get());
    return Status;
  }
  Rec->Handle = Handle;
  *Out = Rec.get();
  State().Live[Handle] = Rec.get();
  State().Records.emplace(Rec.get(), std::move(Rec));
  *ImageHandle = Handle;
  return Forced;
}

// Returns the image's exit status and hands its exit data to the caller (or
// frees it when the caller does not want it).
EFI_STATUS RunEntry(ImageRecord *Rec, UINTN *ExitDataSize, CHAR16 **ExitData) {
  ImageState &S = State();
  S.Running.push_back(Rec);
  struct PopRunning {
    ImageState &S;
    ~PopRunning() { S.Running.pop_back(); }
  } Pop{S};
  ImageEntry Entry = Rec->Entry;
  EFI_STATUS Status;
  UINTN DataSize = 0;
  CHAR16 *Data = nullptr;
  try {
    Status = Entry ? Entry(Rec->Handle, Current().SystemTable()) : EFI_LOAD_ERROR;
  } catch (const ImageExit &E) {
    Status = E.Status;
    DataSize = E.Data != nullptr ? E.DataSize : 0;
    Data = E.Data;
  }
  if (ExitData != nullptr && ExitDataSize != nullptr) {
    *ExitData = Data;
    *ExitDataSize = DataSize;
  } else if (Data != nullptr) {
    Bs().FreePool(Data);
  }
  return Status;
}

VOID EFIAPI IgnoreNotify(EFI_EVENT, VOID *) {}

// True unless the memory map exists and its key is not MapKey.
bool MapKeyIsCurrent(UINTN MapKey) {
  UINTN Size = 0, Key = 0, DescriptorSize = 0;
  UINT32 Version = 0;
  if (Bs().GetMemoryMap(&Size, nullptr, &Key, &DescriptorSize, &Version) != EFI_BUFFER_TOO_SMALL) return true;
  std::vector<uint8_t> Map(Size + 8 * sizeof(EFI_MEMORY_DESCRIPTOR));
  Size = Map.size();
  if (Bs().GetMemoryMap(&Size, (EFI_MEMORY_DESCRIPTOR *)Map.data(), &Key, &DescriptorSize, &Version) != EFI_SUCCESS)
    return true;
  return Key == MapKey;
}

}  // namespace

void RegisterSimulatedImage(const std::string &Name, ImageEntry Entry, ImageOptions Opts) {
  State().Registry[Name] = {std::move(Entry), Opts};
}

std::vector<uint8_t> SimulatedImageBytes(const std::string &Name) {
  std::string Text = kSimulatedImageMarker + Name;
  // The NUL the string keeps after its last character ends the name.
  return std::vector<uint8_t>((const uint8_t *)Text.c_str(), (const uint8_t *)Text.c_str() + Text.size() + 1);
}

bool RegisterImageAtDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, const std::string &Name) {
  size_t Size = DevicePathSize(Path);
  if (Size == 0) return false;
  const auto *P = (const uint8_t *)Path;
  State().PathImages.push_back({std::vector<uint8_t>(P, P + Size), Name});
  return true;
}

void RegisterImageAtDevicePath(const std::string &PathText, const std::string &Name) {
  State().TextImages.push_back({PathText, Name});
}

void AddImageSource(ImageSource Source) { State().Sources.push_back(std::move(Source)); }

EFI_HANDLE FirmwareImageHandle() {
  ImageState &S = State();
  if (S.CoreHandle != nullptr) return S.CoreHandle;
  EFI_LOADED_IMAGE_PROTOCOL &Li = S.CoreInfo;
  Li.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  Li.SystemTable = Current().SystemTable();
  Li.ImageCodeType = EfiBootServicesCode;
  Li.ImageDataType = EfiBootServicesData;
  EFI_GUID Guid = kLoadedImageGuid;
  if (BsInstallProtocolInterface(&S.CoreHandle, &Guid, EFI_NATIVE_INTERFACE, &Li) != EFI_SUCCESS) S.CoreHandle = nullptr;
  return S.CoreHandle;
}

bool IsImageHandle(EFI_HANDLE Handle) {
  return Handle != nullptr && (FindImage(Handle) != nullptr || Handle == State().CoreHandle);
}

std::string ImageName(EFI_HANDLE Handle) {
  ImageRecord *Rec = FindImage(Handle);
  return Rec == nullptr ? std::string() : Rec->Name;
}

bool BootServicesExited() { return State().Exited; }
EFI_HANDLE ExitBootServicesCaller() { return State().ExitCaller; }

EFI_STATUS EFIAPI BsLoadImage(BOOLEAN, EFI_HANDLE ParentImageHandle, EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                              VOID *SourceBuffer, UINTN SourceSize, EFI_HANDLE *ImageHandle) {
  ImageRecord *Rec = nullptr;
  EFI_STATUS Status = LoadImage(ParentImageHandle, DevicePath, SourceBuffer, SourceSize, ImageHandle, &Rec);
  std::string Text = DevicePathToText(DevicePath) + " status=" + StatusText(Status);
  if (Rec != nullptr) Text += " name=" + Rec->Name + " handle=#" + std::to_string(HandleNumber(Rec->Handle));
  TraceLine("image.load", "%s", Text.c_str());
  return Status;
}

EFI_STATUS EFIAPI BsStartImage(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData) {
  ImageRecord *Rec = FindImage(ImageHandle);
  if (Rec == nullptr) return EFI_INVALID_PARAMETER;
  if (ExitDataSize != nullptr) *ExitDataSize = 0;
  if (ExitData != nullptr) *ExitData = nullptr;
  if (Rec->Refused) return EFI_SECURITY_VIOLATION;
  // An image is initialised once; UEFI calls a second start an invalid handle.
  if (Rec->Started) return EFI_INVALID_PARAMETER;
  Rec->Started = true;
  TraceLine("image.start", "%s name=%s handle=#%llu", Rec->PathText.c_str(), Rec->Name.c_str(),
            (unsigned long long)HandleNumber(ImageHandle));
  EFI_STATUS Status = RunEntry(Rec, ExitDataSize, ExitData);
  TraceLine("image.exit", "%s status=%s", Rec->PathText.c_str(), StatusText(Status).c_str());
  if (Rec->Opts.Kind == ImageKind::Application || EFI_ERROR(Status))
    UnloadRecord(Rec);
  else
    ReleaseIfGone(Rec);  // it unloaded itself while it ran
  return Status;
}

EFI_STATUS EFIAPI BsExit(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize, CHAR16 *ExitData) {
  ImageRecord *Rec = FindImage(ImageHandle);
  if (Rec == nullptr) return EFI_INVALID_PARAMETER;
  if (!Rec->Started) {
    UnloadRecord(Rec);
    return EFI_SUCCESS;
  }
  const auto &Running = State().Running;
  if (Running.empty() || Running.back() != Rec) return EFI_INVALID_PARAMETER;
  throw ImageExit{ExitStatus, ExitDataSize, ExitData};
}

EFI_STATUS EFIAPI BsUnloadImage(EFI_HANDLE ImageHandle) {
  ImageRecord *Rec = FindImage(ImageHandle);
  if (Rec == nullptr) return EFI_INVALID_PARAMETER;
  if (Rec->Started) {
    if (Rec->Info.Unload == nullptr) return EFI_UNSUPPORTED;
    EFI_STATUS Status = Rec->Info.Unload(ImageHandle);
    if (EFI_ERROR(Status)) return Status;
  }
  UnloadRecord(Rec);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsExitBootServices(EFI_HANDLE ImageHandle, UINTN MapKey) {
  ImageState &S = State();
  if (S.Exited) return EFI_SUCCESS;
  if (!MapKeyIsCurrent(MapKey)) {
    TraceLine("exit-boot-services", "image=#%llu refused: stale map key",
              (unsigned long long)HandleNumber(ImageHandle));
    return EFI_INVALID_PARAMETER;
  }
  TraceLine("exit-boot-services", "image=#%llu name=%s", (unsigned long long)HandleNumber(ImageHandle),
            ImageName(ImageHandle).c_str());
  EFI_EVENT Event = nullptr;
  static const EFI_GUID Group = EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  if (Bs().CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreNotify, nullptr, &Group, &Event) == EFI_SUCCESS) {
    Bs().SignalEvent(Event);
    Bs().CloseEvent(Event);
  }
  S.Exited = true;
  S.ExitCaller = ImageHandle;
  return EFI_SUCCESS;
}

}  // namespace host
