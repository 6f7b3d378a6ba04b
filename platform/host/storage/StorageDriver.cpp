#include "storage/StorageDriver.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/ComponentName2.h"
#include "efi/protocols/DiskInfo.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/SimpleFileSystem.h"

namespace host::storage {
namespace {

// Private to the host layer: marks the storage driver's handle.
#define HOST_STORAGE_DRIVER_GUID \
  { 0x5A3C1E27, 0x9B40, 0x4F6D, { 0x8E, 0x21, 0x3C, 0x7D, 0x9F, 0x0B, 0x6A, 0x14 } }

CHAR8 gLanguages[] = "en-US;en";
CHAR16 gDriverName[] = u"Host Storage Driver";

struct DriverState {
  EFI_HANDLE Handle = nullptr;
  EFI_COMPONENT_NAME2_PROTOCOL Name{};
  UINT64 Marker = 0;  // the marker protocol's interface; only its address matters
  ControllerNameFn Source;
};

DriverState &State() {
  static auto *S = new DriverState;
  return *S;
}

bool English(const CHAR8 *Language) {
  return Language != nullptr && Language[0] == 'e' && Language[1] == 'n' && (Language[2] == 0 || Language[2] == '-');
}

EFI_STATUS EFIAPI GetDriverName(EFI_COMPONENT_NAME2_PROTOCOL *This, CHAR8 *Language, CHAR16 **DriverName) {
  if (This != &State().Name || Language == nullptr || DriverName == nullptr) return EFI_INVALID_PARAMETER;
  if (!English(Language)) return EFI_UNSUPPORTED;
  *DriverName = gDriverName;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetControllerName(EFI_COMPONENT_NAME2_PROTOCOL *This, EFI_HANDLE Controller, EFI_HANDLE Child,
                                    CHAR8 *Language, CHAR16 **ControllerName) {
  if (This != &State().Name || Controller == nullptr || Language == nullptr || ControllerName == nullptr)
    return EFI_INVALID_PARAMETER;
  if (!English(Language)) return EFI_UNSUPPORTED;
  const CHAR16 *Name = State().Source ? State().Source(Controller, Child) : nullptr;
  if (Name == nullptr) return EFI_UNSUPPORTED;
  *ControllerName = (CHAR16 *)Name;
  return EFI_SUCCESS;
}

void RegisterNames() {
  RegisterGuidName(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, "SimpleFileSystem");
  RegisterGuidName(EFI_BLOCK_IO_PROTOCOL_GUID, "BlockIo");
  RegisterGuidName(EFI_DISK_IO_PROTOCOL_GUID, "DiskIo");
  RegisterGuidName(EFI_DISK_INFO_PROTOCOL_GUID, "DiskInfo");
  RegisterGuidName(EFI_COMPONENT_NAME2_PROTOCOL_GUID, "ComponentName2");
  RegisterGuidName(HOST_STORAGE_DRIVER_GUID, "HostStorageDriver");
}

}  // namespace

EFI_HANDLE CurrentStorageDriver() {
  DriverState &S = State();
  if (!HaveMachine() || S.Handle == nullptr || !IsValidHandle(S.Handle)) return nullptr;
  // A handle of a later machine may sit at the same address; only the one
  // carrying this marker is the driver's.
  EFI_GUID Guid = HOST_STORAGE_DRIVER_GUID;
  VOID *Interface = nullptr;
  if (Current().BootServices()->HandleProtocol(S.Handle, &Guid, &Interface) != EFI_SUCCESS ||
      Interface != &S.Marker)
    return nullptr;
  return S.Handle;
}

EFI_HANDLE EnsureStorageDriver(const std::function<void()> &OnNewMachine) {
  if (!HaveMachine()) return nullptr;
  if (EFI_HANDLE H = CurrentStorageDriver()) return H;
  DriverState &S = State();
  if (S.Handle != nullptr) OnNewMachine();
  S.Handle = nullptr;
  RegisterNames();
  S.Name.GetDriverName = GetDriverName;
  S.Name.GetControllerName = GetControllerName;
  S.Name.SupportedLanguages = gLanguages;
  EFI_GUID NameGuid = EFI_COMPONENT_NAME2_PROTOCOL_GUID, MarkerGuid = HOST_STORAGE_DRIVER_GUID;
  EFI_HANDLE Handle = nullptr;
  if (Current().BootServices()->InstallMultipleProtocolInterfaces(&Handle, &NameGuid, &S.Name, &MarkerGuid,
                                                                  &S.Marker, nullptr) != EFI_SUCCESS)
    return nullptr;
  S.Handle = Handle;
  return Handle;
}

void SetControllerNameSource(ControllerNameFn Source) { State().Source = std::move(Source); }

}  // namespace host::storage
