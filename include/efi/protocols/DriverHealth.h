// Driver Health: a driver reports the health of itself and of the controllers
// it manages, with messages for the user, repairs and configuration forms.
#pragma once
#include "../Hii.h"
#include "../SystemTable.h"

#define EFI_DRIVER_HEALTH_PROTOCOL_GUID \
  { 0x2A534210, 0x9280, 0x41D8, { 0xAE, 0x79, 0xCA, 0xDA, 0x01, 0xA2, 0xB1, 0x27 } }

// A driver may hand back any 32-bit value; only these six are defined.
enum EFI_DRIVER_HEALTH_STATUS : UINT32 {
  EfiDriverHealthStatusHealthy,
  EfiDriverHealthStatusRepairRequired,
  EfiDriverHealthStatusConfigurationRequired,
  EfiDriverHealthStatusFailed,
  EfiDriverHealthStatusReconnectRequired,
  EfiDriverHealthStatusRebootRequired
};

// One message of a message list; the list ends with a record whose HiiHandle is NULL.
struct EFI_DRIVER_HEALTH_HII_MESSAGE {
  EFI_HII_HANDLE HiiHandle;
  EFI_STRING_ID StringId;
  UINT64 MessageCode;
};
static_assert(sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE) == 24, "message record layout");

// Progress of a repair: Value of Limit steps done.
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_HEALTH_REPAIR_NOTIFY)(UINTN Value, UINTN Limit);

struct EFI_DRIVER_HEALTH_PROTOCOL;

// ControllerHandle NULL asks for the driver as a whole; ChildHandle NULL for
// the controller itself. *MessageList, when asked for and not NULL, is pool
// the caller frees. *FormHiiHandle is set for a configuration-required state.
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_HEALTH_GET_HEALTH_STATUS)(EFI_DRIVER_HEALTH_PROTOCOL *This,
                                                                EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle,
                                                                EFI_DRIVER_HEALTH_STATUS *HealthStatus,
                                                                EFI_DRIVER_HEALTH_HII_MESSAGE **MessageList,
                                                                EFI_HII_HANDLE *FormHiiHandle);
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_HEALTH_REPAIR)(EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE ControllerHandle,
                                                     EFI_HANDLE ChildHandle,
                                                     EFI_DRIVER_HEALTH_REPAIR_NOTIFY RepairNotify);

struct EFI_DRIVER_HEALTH_PROTOCOL {
  EFI_DRIVER_HEALTH_GET_HEALTH_STATUS GetHealthStatus;
  EFI_DRIVER_HEALTH_REPAIR Repair;
};
