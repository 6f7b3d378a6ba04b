// The Firmware Volume 2 protocol over FV images held by the machine.
//
// Volumes are read-only and memory-mapped: the image bytes stay where they were
// checked at install time, and every read copies out of them into the caller's
// buffer or into pool the caller frees.
#include "core/FirmwareVolume.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "platform/fv/FvReader.h"

namespace host {
namespace {

EFI_GUID gFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

struct FvInstance {
  EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol{};
  std::vector<uint8_t> Image;
  FvView View;
  std::vector<uint8_t> DevicePath;
  EFI_HANDLE Handle = nullptr;
};

// What a GetNextFile key holds: the index of the next file to consider. A
// zeroed key starts from the first file, as callers expect.
struct FileKey {
  UINT64 NextIndex;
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

// A present file that the protocol shows; pad files only fill space.
const FfsFileView *FindFile(const FvInstance &Fv, const EFI_GUID &Name) {
  for (const FfsFileView &F : Fv.View.Files)
    if (F.Type != EFI_FV_FILETYPE_FFS_PAD && F.Name == Name) return &F;
  return nullptr;
}

// Copies into the caller's buffer or new pool, as FV2 readers expect.
EFI_STATUS CopyOut(const uint8_t *Data, size_t Size, VOID **Buffer, UINTN *BufferSize) {
  return FvCopyOut(Current().BootServices(), Data, Size, Buffer, BufferSize);
}

EFI_STATUS EFIAPI FvGetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr || FvAttributes == nullptr) return EFI_INVALID_PARAMETER;
  *FvAttributes = FvVolumeAttributes(Fv->View.Attributes);
  return EFI_SUCCESS;
}

// The volume cannot change: asking for its current attributes succeeds, any
// change is refused.
EFI_STATUS EFIAPI FvSetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  EFI_FV_ATTRIBUTES Now = 0;
  if (FvAttributes == nullptr || EFI_ERROR(FvGetVolumeAttributes(This, &Now))) return EFI_INVALID_PARAMETER;
  if (*FvAttributes == Now) return EFI_SUCCESS;
  *FvAttributes = Now;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, VOID **Buffer,
                             UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                             UINT32 *AuthenticationStatus) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr || NameGuid == nullptr || BufferSize == nullptr || FoundType == nullptr ||
      FileAttributes == nullptr || AuthenticationStatus == nullptr)
    return EFI_INVALID_PARAMETER;
  const FfsFileView *F = FindFile(*Fv, *NameGuid);
  if (F == nullptr) return EFI_NOT_FOUND;
  *FoundType = F->Type;
  *FileAttributes = FfsFileAttributes(F->Attributes);
  *AuthenticationStatus = 0;
  size_t Size = F->Size - F->HeaderSize;
  if (Buffer == nullptr) {
    *BufferSize = Size;
    return EFI_SUCCESS;
  }
  return CopyOut(Fv->Image.data() + F->Offset + F->HeaderSize, Size, Buffer, BufferSize);
}

// Instances count in the parser's depth-first order, which is how encapsulated
// sections are searched; EFI_SECTION_ALL counts every section.
const FvSectionView *FindSection(const FfsFileView &F, EFI_SECTION_TYPE Type, UINTN Instance) {
  for (const FvSectionView &S : F.Sections) {
    if (Type != EFI_SECTION_ALL && S.Type != Type) continue;
    if (Instance == 0) return &S;
    Instance--;
  }
  return nullptr;
}

EFI_STATUS ReadSectionOf(FvInstance *Fv, const EFI_GUID &NameGuid, EFI_SECTION_TYPE SectionType,
                         UINTN SectionInstance, VOID **Buffer, UINTN *BufferSize) {
  const FfsFileView *F = FindFile(*Fv, NameGuid);
  if (F == nullptr) return EFI_NOT_FOUND;
  const FvSectionView *S = FindSection(*F, SectionType, SectionInstance);
  if (S == nullptr) return EFI_NOT_FOUND;
  return CopyOut(Fv->Image.data() + S->Offset + S->HeaderSize, S->Size - S->HeaderSize, Buffer, BufferSize);
}

EFI_STATUS EFIAPI FvReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid,
                                EFI_SECTION_TYPE SectionType, UINTN SectionInstance, VOID **Buffer,
                                UINTN *BufferSize, UINT32 *AuthenticationStatus) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr || NameGuid == nullptr || Buffer == nullptr || BufferSize == nullptr ||
      AuthenticationStatus == nullptr)
    return EFI_INVALID_PARAMETER;
  *AuthenticationStatus = 0;
  EFI_STATUS Status = ReadSectionOf(Fv, *NameGuid, SectionType, SectionInstance, Buffer, BufferSize);
  TraceLine("fv", "read-section %s type=0x%02X instance=%llu status=%s", GuidLabel(*NameGuid).c_str(),
            SectionType, (unsigned long long)SectionInstance, StatusName(Status));
  return Status;
}

EFI_STATUS EFIAPI FvWriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, UINT32, EFI_FV_WRITE_POLICY,
                              EFI_FV_WRITE_FILE_DATA *) {
  return FromThis(This) == nullptr ? EFI_INVALID_PARAMETER : EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI FvGetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, VOID *Key, EFI_FV_FILETYPE *FileType,
                                EFI_GUID *NameGuid, EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size) {
  FvInstance *Fv = FromThis(This);
  if (Fv == nullptr || Key == nullptr || FileType == nullptr || NameGuid == nullptr || Attributes == nullptr ||
      Size == nullptr)
    return EFI_INVALID_PARAMETER;
  FileKey K;
  std::memcpy(&K, Key, sizeof K);
  const auto &Files = Fv->View.Files;
  for (UINT64 I = K.NextIndex; I < Files.size(); I++) {
    const FfsFileView &F = Files[I];
    if (F.Type == EFI_FV_FILETYPE_FFS_PAD && *FileType != EFI_FV_FILETYPE_FFS_PAD) continue;
    if (*FileType != EFI_FV_FILETYPE_ALL && F.Type != *FileType) continue;
    K.NextIndex = I + 1;
    std::memcpy(Key, &K, sizeof K);
    *FileType = F.Type;
    *NameGuid = F.Name;
    *Attributes = FfsFileAttributes(F.Attributes);
    *Size = F.Size - F.HeaderSize;
    return EFI_SUCCESS;
  }
  K.NextIndex = Files.size();
  std::memcpy(Key, &K, sizeof K);
  return EFI_NOT_FOUND;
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
  P.KeySize = sizeof(FileKey);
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
