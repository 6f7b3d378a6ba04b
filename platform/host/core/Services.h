// The EFIAPI services of the host layer, module by module. Machine.cpp puts
// them into the boot-services and runtime-services tables; each module's .cpp
// defines its own, together with the New/Delete pair for its state.
#pragma once
#include "core/Machine.h"

namespace host {

// Pool.cpp: pool and page allocation, memory helpers, CRC32.
PoolState *NewPoolState(const MachineConfig &);
void DeletePoolState(PoolState *);
EFI_STATUS EFIAPI BsAllocatePages(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                                  EFI_PHYSICAL_ADDRESS *Memory);
EFI_STATUS EFIAPI BsFreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);
EFI_STATUS EFIAPI BsGetMemoryMap(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey,
                                 UINTN *DescriptorSize, UINT32 *DescriptorVersion);
EFI_STATUS EFIAPI BsAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer);
EFI_STATUS EFIAPI BsFreePool(VOID *Buffer);
VOID EFIAPI BsCopyMem(VOID *Destination, VOID *Source, UINTN Length);
VOID EFIAPI BsSetMem(VOID *Buffer, UINTN Size, UINT8 Value);
EFI_STATUS EFIAPI BsCalculateCrc32(VOID *Data, UINTN DataSize, UINT32 *Crc32);

// Events.cpp: TPL, events, timers and the virtual clock.
EventState *NewEventState(const MachineConfig &);
void DeleteEventState(EventState *);
EFI_TPL EFIAPI BsRaiseTPL(EFI_TPL NewTpl);
VOID EFIAPI BsRestoreTPL(EFI_TPL OldTpl);
EFI_STATUS EFIAPI BsCreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext,
                                EFI_EVENT *Event);
EFI_STATUS EFIAPI BsCreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                  const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event);
EFI_STATUS EFIAPI BsSetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime);
EFI_STATUS EFIAPI BsWaitForEvent(UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index);
EFI_STATUS EFIAPI BsSignalEvent(EFI_EVENT Event);
EFI_STATUS EFIAPI BsCloseEvent(EFI_EVENT Event);
EFI_STATUS EFIAPI BsCheckEvent(EFI_EVENT Event);
EFI_STATUS EFIAPI BsStall(UINTN Microseconds);
EFI_STATUS EFIAPI BsGetNextMonotonicCount(UINT64 *Count);
EFI_STATUS EFIAPI BsSetWatchdogTimer(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize, CHAR16 *WatchdogData);

// Protocols.cpp: handles and the protocol database, controllers.
ProtocolState *NewProtocolState(const MachineConfig &);
void DeleteProtocolState(ProtocolState *);
EFI_STATUS EFIAPI BsInstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE InterfaceType,
                                             VOID *Interface);
EFI_STATUS EFIAPI BsReinstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *OldInterface,
                                               VOID *NewInterface);
EFI_STATUS EFIAPI BsUninstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Interface);
EFI_STATUS EFIAPI BsHandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface);
EFI_STATUS EFIAPI BsRegisterProtocolNotify(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration);
EFI_STATUS EFIAPI BsLocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                 UINTN *BufferSize, EFI_HANDLE *Buffer);
EFI_STATUS EFIAPI BsLocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device);
EFI_STATUS EFIAPI BsConnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle,
                                      EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath, BOOLEAN Recursive);
EFI_STATUS EFIAPI BsDisconnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle,
                                         EFI_HANDLE ChildHandle);
EFI_STATUS EFIAPI BsOpenProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE AgentHandle,
                                 EFI_HANDLE ControllerHandle, UINT32 Attributes);
EFI_STATUS EFIAPI BsCloseProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_HANDLE AgentHandle,
                                  EFI_HANDLE ControllerHandle);
EFI_STATUS EFIAPI BsOpenProtocolInformation(EFI_HANDLE Handle, EFI_GUID *Protocol,
                                            EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer, UINTN *EntryCount);
EFI_STATUS EFIAPI BsProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer, UINTN *ProtocolBufferCount);
EFI_STATUS EFIAPI BsLocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                       UINTN *NoHandles, EFI_HANDLE **Buffer);
EFI_STATUS EFIAPI BsLocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface);
EFI_STATUS EFIAPI BsInstallMultipleProtocolInterfaces(EFI_HANDLE *Handle, ...);
EFI_STATUS EFIAPI BsUninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, ...);

// Images.cpp: simulated images.
ImageState *NewImageState(const MachineConfig &);
void DeleteImageState(ImageState *);
EFI_STATUS EFIAPI BsLoadImage(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle, EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                              VOID *SourceBuffer, UINTN SourceSize, EFI_HANDLE *ImageHandle);
EFI_STATUS EFIAPI BsStartImage(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData);
EFI_STATUS EFIAPI BsExit(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize, CHAR16 *ExitData);
EFI_STATUS EFIAPI BsUnloadImage(EFI_HANDLE ImageHandle);
EFI_STATUS EFIAPI BsExitBootServices(EFI_HANDLE ImageHandle, UINTN MapKey);

// ConfigTable.cpp: the configuration table and the HOB list.
ConfigState *NewConfigState(const MachineConfig &);
void DeleteConfigState(ConfigState *);
EFI_STATUS EFIAPI BsInstallConfigurationTable(EFI_GUID *Guid, VOID *Table);

// Variables.cpp: UEFI variables over the NVRAM file.
VariableState *NewVariableState(const MachineConfig &);
void DeleteVariableState(VariableState *);
EFI_STATUS EFIAPI RtGetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes, UINTN *DataSize,
                                VOID *Data);
EFI_STATUS EFIAPI RtGetNextVariableName(UINTN *VariableNameSize, CHAR16 *VariableName, EFI_GUID *VendorGuid);
EFI_STATUS EFIAPI RtSetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes, UINTN DataSize,
                                VOID *Data);
EFI_STATUS EFIAPI RtQueryVariableInfo(UINT32 Attributes, UINT64 *MaximumVariableStorageSize,
                                      UINT64 *RemainingVariableStorageSize, UINT64 *MaximumVariableSize);

// Runtime.cpp: real-time clock, wake-up timer, reset, capsules, monotonic count.
RuntimeState *NewRuntimeState(const MachineConfig &);
void DeleteRuntimeState(RuntimeState *);
EFI_STATUS EFIAPI RtGetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities);
EFI_STATUS EFIAPI RtSetTime(EFI_TIME *Time);
EFI_STATUS EFIAPI RtGetWakeupTime(BOOLEAN *Enabled, BOOLEAN *Pending, EFI_TIME *Time);
EFI_STATUS EFIAPI RtSetWakeupTime(BOOLEAN Enable, EFI_TIME *Time);
EFI_STATUS EFIAPI RtSetVirtualAddressMap(UINTN MemoryMapSize, UINTN DescriptorSize, UINT32 DescriptorVersion,
                                         EFI_MEMORY_DESCRIPTOR *VirtualMap);
EFI_STATUS EFIAPI RtConvertPointer(UINTN DebugDisposition, VOID **Address);
EFI_STATUS EFIAPI RtGetNextHighMonotonicCount(UINT32 *HighCount);
VOID EFIAPI RtResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize, VOID *ResetData);
EFI_STATUS EFIAPI RtUpdateCapsule(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount,
                                  EFI_PHYSICAL_ADDRESS ScatterGatherList);
EFI_STATUS EFIAPI RtQueryCapsuleCapabilities(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount,
                                             UINT64 *MaximumCapsuleSize, EFI_RESET_TYPE *ResetType);

// FirmwareVolume.cpp: Firmware Volume 2 instances over FV images.
FvState *NewFvState(const MachineConfig &);
void DeleteFvState(FvState *);

// Hardware.cpp: the board's register model behind include/Hardware.h.
HardwareState *NewHardwareState(const MachineConfig &);
void DeleteHardwareState(HardwareState *);

// Trace.cpp.
TraceState *NewTraceState(const MachineConfig &);
void DeleteTraceState(TraceState *);

}  // namespace host
