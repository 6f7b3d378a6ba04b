// Finding handles and interfaces: LocateHandle, LocateHandleBuffer,
// LocateProtocol and LocateDevicePath.
#include <cstring>

#include "core/ProtocolDb.h"
#include "core/Services.h"
#include "core/Strings.h"

namespace host {
namespace {

// The handles a search finds, without taking anything off a notify queue.
EFI_STATUS FindHandles(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol, const VOID *SearchKey,
                       std::vector<EFI_HANDLE> *Out) {
  switch (SearchType) {
    case AllHandles:
      for (auto &Entry : Db().Order) Out->push_back(ToHandle(Entry.second));
      return EFI_SUCCESS;
    case ByProtocol:
      if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
      if (ProtocolInfo *P = FindProtocol(*Protocol))
        for (Iface *I : P->Instances) Out->push_back(ToHandle(I->Owner));
      return EFI_SUCCESS;
    case ByRegisterNotify: {
      NotifyRecord *N = FindRegistration(SearchKey);
      if (N == nullptr) return EFI_INVALID_PARAMETER;
      // The registrant gets new handles one at a time.
      if (EFI_HANDLE H = NextNotified(N, false)) Out->push_back(H);
      return EFI_SUCCESS;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
}

// The size of the first instance of a path, without its end node; 0 when the
// path is malformed (a path of only an end node also gives 0, with Ok set).
size_t FirstInstanceSize(const EFI_DEVICE_PATH_PROTOCOL *Path, bool *Ok) {
  *Ok = DevicePathSize(Path) != 0;
  if (!*Ok) return 0;
  size_t Size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *N = Path; !IsDevicePathEndType(N); N = NextDevicePathNode(N))
    Size += DevicePathNodeLength(N);
  return Size;
}

}  // namespace

EFI_STATUS EFIAPI BsLocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                 UINTN *BufferSize, EFI_HANDLE *Buffer) {
  if (BufferSize == nullptr || (*BufferSize > 0 && Buffer == nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> Found;
  EFI_STATUS Status = FindHandles(SearchType, Protocol, SearchKey, &Found);
  if (EFI_ERROR(Status)) return Status;
  if (Found.empty()) {
    *BufferSize = 0;
    return EFI_NOT_FOUND;
  }
  UINTN Need = Found.size() * sizeof(EFI_HANDLE);
  if (*BufferSize < Need) {
    *BufferSize = Need;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, Found.data(), Need);
  *BufferSize = Need;
  if (SearchType == ByRegisterNotify) NextNotified(FindRegistration(SearchKey), true);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                       UINTN *NoHandles, EFI_HANDLE **Buffer) {
  if (NoHandles == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  *NoHandles = 0;
  *Buffer = nullptr;
  std::vector<EFI_HANDLE> Found;
  EFI_STATUS Status = FindHandles(SearchType, Protocol, SearchKey, &Found);
  if (EFI_ERROR(Status)) return Status;
  if (Found.empty()) return EFI_NOT_FOUND;
  auto *Out = (EFI_HANDLE *)PoolBuffer(Found.size() * sizeof(EFI_HANDLE));
  if (Out == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(Out, Found.data(), Found.size() * sizeof(EFI_HANDLE));
  if (SearchType == ByRegisterNotify) NextNotified(FindRegistration(SearchKey), true);
  *NoHandles = Found.size();
  *Buffer = Out;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface) {
  if (Interface == nullptr) return EFI_INVALID_PARAMETER;
  *Interface = nullptr;
  if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
  if (Registration != nullptr) {
    NotifyRecord *N = FindRegistration(Registration);
    if (N == nullptr) return EFI_INVALID_PARAMETER;
    EFI_HANDLE H = NextNotified(N, true);
    Iface *I = H == nullptr ? nullptr : FindIface(FindHandle(H), *Protocol);
    if (I == nullptr) return EFI_NOT_FOUND;
    *Interface = I->Interface;
    return EFI_SUCCESS;
  }
  ProtocolInfo *P = FindProtocol(*Protocol);
  if (P == nullptr || P->Instances.empty()) return EFI_NOT_FOUND;
  *Interface = P->Instances.front()->Interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device) {
  if (Protocol == nullptr || DevicePath == nullptr || *DevicePath == nullptr || Device == nullptr)
    return EFI_INVALID_PARAMETER;
  bool Ok;
  size_t SourceSize = FirstInstanceSize(*DevicePath, &Ok);
  if (!Ok) return EFI_INVALID_PARAMETER;
  static const EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  ProtocolInfo *P = FindProtocol(*Protocol);
  if (P == nullptr) return EFI_NOT_FOUND;

  HandleRecord *Best = nullptr;
  size_t BestSize = 0;
  for (Iface *I : P->Instances) {
    Iface *PathIface = FindIface(I->Owner, DevicePathGuid);
    if (PathIface == nullptr || PathIface->Interface == nullptr) continue;
    size_t Size = DevicePathSize((const EFI_DEVICE_PATH_PROTOCOL *)PathIface->Interface);
    if (Size == 0) continue;
    Size -= sizeof(EFI_DEVICE_PATH_PROTOCOL);
    // Equal bytes mean equal node lengths, so a match always ends at a node boundary.
    if (Size > SourceSize || std::memcmp(PathIface->Interface, *DevicePath, Size) != 0) continue;
    if (Best == nullptr || Size > BestSize) {
      Best = I->Owner;
      BestSize = Size;
    }
  }
  if (Best == nullptr) return EFI_NOT_FOUND;
  *Device = ToHandle(Best);
  *DevicePath = (EFI_DEVICE_PATH_PROTOCOL *)((UINT8 *)*DevicePath + BestSize);
  return EFI_SUCCESS;
}

}  // namespace host
