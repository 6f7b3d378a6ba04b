// Component Name 2: human-readable names of a driver and of the controllers it manages.
#pragma once
#include "../SystemTable.h"

#define EFI_COMPONENT_NAME2_PROTOCOL_GUID \
  { 0x6A7A5CFF, 0xE8D9, 0x4F70, { 0xBA, 0xDA, 0x75, 0xAB, 0x30, 0x25, 0xCE, 0x14 } }

struct EFI_COMPONENT_NAME2_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME2_GET_DRIVER_NAME)(EFI_COMPONENT_NAME2_PROTOCOL *This, CHAR8 *Language,
                                                                CHAR16 **DriverName);
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME2_GET_CONTROLLER_NAME)(EFI_COMPONENT_NAME2_PROTOCOL *This,
                                                                    EFI_HANDLE ControllerHandle,
                                                                    EFI_HANDLE ChildHandle, CHAR8 *Language,
                                                                    CHAR16 **ControllerName);

// SupportedLanguages is a ";"-separated list of RFC 4646 language tags.
struct EFI_COMPONENT_NAME2_PROTOCOL {
  EFI_COMPONENT_NAME2_GET_DRIVER_NAME GetDriverName;
  EFI_COMPONENT_NAME2_GET_CONTROLLER_NAME GetControllerName;
  CHAR8 *SupportedLanguages;
};
