// Host-side access to the protocol database, for host devices, the simulator
// and tests. Firmware code reaches the database through the boot services only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// The sequential number of a live handle as the trace prints it ("#N"), or 0
// for NULL and for handles that are unknown or already freed.
uint64_t HandleNumber(EFI_HANDLE Handle);

// The live handle with that number, or NULL.
EFI_HANDLE HandleFromNumber(uint64_t Number);

// True for a handle that exists now.
bool IsValidHandle(EFI_HANDLE Handle);

// Creates a handle carrying a copy of Path as its Device Path protocol. The
// copy lives as long as the machine. NULL when the path is malformed or the
// same path is already on another handle.
EFI_HANDLE NewHandleWithDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// Every handle with Protocol, in the order LocateHandle(ByProtocol) gives.
std::vector<EFI_HANDLE> HandlesWithProtocol(const EFI_GUID &Protocol);

// Every live handle in creation order.
std::vector<EFI_HANDLE> AllHandlesInOrder();

// The drivers (agents with a BY_DRIVER open) that manage Controller.
std::vector<EFI_HANDLE> DriversManaging(EFI_HANDLE Controller);

// The child handles that opened a protocol of Controller BY_CHILD_CONTROLLER,
// of the given driver (NULL: of any driver).
std::vector<EFI_HANDLE> ChildControllers(EFI_HANDLE Controller, EFI_HANDLE Driver);

// Drops every open record whose agent is Agent (what unloading an image does
// for the protocols the image left open).
void CloseProtocolsOpenedBy(EFI_HANDLE Agent);

// Ends the protocol notifications that signal Event and retires their
// registration keys; CloseEvent does it for the event it closes.
void ForgetProtocolNotifies(EFI_EVENT Event);
// Registrations made by RegisterProtocolNotify and not yet ended.
size_t ProtocolNotifyCount();

// A readable listing of every handle, its protocols and their open records.
std::string DumpProtocolDatabase();

}  // namespace host
