// The Firmware Volume 2 protocol over FV images held by the machine.
//
// Volumes are read-only and memory-mapped: the image bytes stay where they were
// checked at install time, and every read copies out of them into the caller's
// buffer or into pool the caller frees.
#include "core/FirmwareVolume.h"

#include <memory>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "platform/fv/FvProtocol.h"

namespace host {
namespace {

EFI_GUID gFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

struct FvInstance {
  EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol{};
  std::vector<uint8_t> Image;
  FvView View;
  FV_VOLUME_VIEW Volume{};  // over Image, which never moves once checked
  std::vector<uint8_t> DevicePath;
  EFI_HANDLE Handle = nullptr;
};

}  // namespace

struct FvState {
  std::vector<std::unique_ptr<FvInstance>> Volumes;
};

FvState *NewFvState(const MachineConfig &) { return new FvState; }
void DeleteFvState(FvState *State) { delete State; }

namespace {

// The instance behind This; null for an interface that is not one of ours.
FvInstance *FromThis(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This) {
  if (This == nullptr || !HaveMachine() || Current().Fv == nullptr) return nullptr;
  for (auto &V : Current().Fv->Volumes)
    if (&V->Protocol == This) return V.get();
  return nullptr;
}

const char *StatusName(EFI_STATUS Status) {
  switch (Status) {
    case EFI_SUCCESS: return "EFI_SUCCESS";
    case EFI_NOT_FOUND: return "EFI_NOT_FOUND";
    case EFI_WARN_BUFFER_TOO_SMALL: return "EFI_WARN_BUFFER_TOO_SMALL";
    case EFI_INVALID_PARAMETER: return "EFI_INVALID_PARAMETER";
    case EFI_OUT_OF_RESOURCES: return "EFI_OUT_OF_RESOURCES";
    default: return "other";
  }
}

EFI_STATUS EFIAPI FvGetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr || FvAttributes == nullptr) return EFI_INVALID_PARAMETER;
  *FvAttributes = FvProtocolVolumeAttributes(&Fv->Volume);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FvSetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  FvInstance *Fv = FromThis(This);
  return Fv == nullptr ? EFI_INVALID_PARAMETER : FvProtocolSetVolumeAttributes(&Fv->Volume, FvAttributes);
}

EFI_STATUS EFIAPI FvReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, VOID **Buffer,
                             UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                             UINT32 *AuthenticationStatus) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr) return EFI_INVALID_PARAMETER;
  return FvProtocolReadFile(Current().BootServices(), &Fv->Volume, NameGuid, Buffer, BufferSize, FoundType,
                            FileAttributes, AuthenticationStatus);
}

EFI_STATUS EFIAPI FvReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid,
                                EFI_SECTION_TYPE SectionType, UINTN SectionInstance, VOID **Buffer,
                                UINTN *BufferSize, UINT32 *AuthenticationStatus) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = FvProtocolReadSection(Current().BootServices(), &Fv->Volume, NameGuid, SectionType,
                                            SectionInstance, Buffer, BufferSize, AuthenticationStatus);
  if (Status != EFI_INVALID_PARAMETER)
    TraceLine("fv", "read-section %s type=0x%02X instance=%llu status=%s", GuidLabel(*NameGuid).c_str(), SectionType,
              (unsigned long long)SectionInstance, StatusName(Status));
  return Status;
}

EFI_STATUS EFIAPI FvWriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, UINT32, EFI_FV_WRITE_POLICY,
                              EFI_FV_WRITE_FILE_DATA *) {
  return FromThis(This) == nullptr ? EFI_INVALID_PARAMETER : EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI FvGetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, VOID *Key, EFI_FV_FILETYPE *FileType,
                                EFI_GUID *NameGuid, EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr) return EFI_INVALID_PARAMETER;
  return FvProtocolGetNextFile(&Fv->Volume, Key, FileType, NameGuid, Attributes, Size);
}

EFI_STATUS EFIAPI FvGetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvSetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) {
  return EFI_UNSUPPORTED;
}

template <class T> void AppendNode(std::vector<uint8_t> *Path, T Node, UINT8 Type, UINT8 SubType) {
  Node.Header.Type = Type;
  Node.Header.SubType = SubType;
  SetDevicePathNodeLength(&Node.Header, sizeof(T));
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&Node);
  Path->insert(Path->end(), Bytes, Bytes + sizeof(T));
}

// Fv(<name>) for a named volume; a nameless one is known by where it is mapped.
std::vector<uint8_t> VolumeDevicePath(const FvInstance &Fv) {
  std::vector<uint8_t> Path;
  if (Fv.View.HasName) {
    MEDIA_FW_VOL_DEVICE_PATH Node{};
    Node.FvName = Fv.View.Name;
    AppendNode(&Path, Node, MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP);
  } else {
    MEMMAP_DEVICE_PATH Node{};
    Node.MemoryType = EfiMemoryMappedIO;
    Node.StartingAddress = (EFI_PHYSICAL_ADDRESS)(uintptr_t)Fv.Image.data();
    Node.EndingAddress = Node.StartingAddress + Fv.View.Length - 1;
    AppendNode(&Path, Node, HARDWARE_DEVICE_PATH, HW_MEMMAP_DP);
  }
  EFI_DEVICE_PATH_PROTOCOL End{END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&End);
  Path.insert(Path.end(), Bytes, Bytes + sizeof End);
  return Path;
}

}  // namespace

EFI_HANDLE InstallFirmwareVolume(std::vector<uint8_t> Image, EFI_STATUS *Status) {
  EFI_STATUS Local;
  EFI_STATUS &S = Status ? *Status : Local;
  auto Fv = std::make_unique<FvInstance>();
  Fv->Image = std::move(Image);
  std::string Error;
  S = ParseFirmwareVolume(Fv->Image.data(), Fv->Image.size(), &Fv->View, &Error);
  // The protocol reads through the volume view of the same bytes.
  if (!EFI_ERROR(S)) S = FvReadHeader(Fv->Image.data(), Fv->Image.size(), &Fv->Volume, nullptr);
  if (EFI_ERROR(S)) {
    TraceLine("fv", "refused %s", Error.c_str());
    return nullptr;
  }
  EFI_FIRMWARE_VOLUME2_PROTOCOL &P = Fv->Protocol;
  P.GetVolumeAttributes = FvGetVolumeAttributes;
  P.SetVolumeAttributes = FvSetVolumeAttributes;
  P.ReadFile = FvReadFile;
  P.ReadSection = FvReadSection;
  P.WriteFile = FvWriteFile;
  P.GetNextFile = FvGetNextFile;
  P.KeySize = FV_PROTOCOL_KEY_SIZE;
  P.ParentHandle = nullptr;
  P.GetInfo = FvGetInfo;
  P.SetInfo = FvSetInfo;
  Fv->DevicePath = VolumeDevicePath(*Fv);

  // The instance is registered first so that a notification run by the install
  // already finds a working protocol.
  FvState &State = *Current().Fv;
  FvInstance *Raw = Fv.get();
  State.Volumes.push_back(std::move(Fv));
  EFI_HANDLE Handle = nullptr;
  S = Current().BootServices()->InstallMultipleProtocolInterfaces(&Handle, &gFv2Guid, &Raw->Protocol,
                                                                 &gDevicePathGuid, Raw->DevicePath.data(), nullptr);
  if (EFI_ERROR(S)) {
    for (auto It = State.Volumes.begin(); It != State.Volumes.end(); ++It)
      if (It->get() == Raw) {
        State.Volumes.erase(It);
        break;
      }
    TraceLine("fv", "install failed status=0x%llX", (unsigned long long)S);
    return nullptr;
  }
  Raw->Handle = Handle;
  TraceLine("fv", "install %s handle=#%llu files=%zu", Raw->View.HasName ? GuidToText(Raw->View.Name).c_str() : "(unnamed)",
            (unsigned long long)HandleNumber(Handle), Raw->View.Files.size());
  return Handle;
}

bool FirmwareVolumeMemory(EFI_HANDLE Handle, const uint8_t **Base, size_t *Size) {
  if (Handle == nullptr || !HaveMachine() || Current().Fv == nullptr) return false;
  for (auto &V : Current().Fv->Volumes) {
    if (V->Handle != Handle) continue;
    if (Base) *Base = V->Image.data();
    if (Size) *Size = V->View.Length;
    return true;
  }
  return false;
}

}  // namespace host
