// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct ProtocolState {};
ProtocolState *NewProtocolState(const MachineConfig &) { return new ProtocolState; }
void DeleteProtocolState(ProtocolState *State) { delete State; }

EFI_STATUS EFIAPI BsInstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE InterfaceType, VOID *Interface) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsReinstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *OldInterface, VOID *NewInterface) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsUninstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Interface) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsHandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsRegisterProtocolNotify(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsLocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey, UINTN *BufferSize, EFI_HANDLE *Buffer) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsLocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsConnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle, EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath, BOOLEAN Recursive) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsDisconnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle, EFI_HANDLE ChildHandle) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsOpenProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle, UINT32 Attributes) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsCloseProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsOpenProtocolInformation(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer, UINTN *EntryCount) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer, UINTN *ProtocolBufferCount) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsLocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey, UINTN *NoHandles, EFI_HANDLE **Buffer) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsLocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsInstallMultipleProtocolInterfaces(EFI_HANDLE *Handle, ...) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsUninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, ...) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
