// Component Name (the older form of Component Name 2): names of a driver and
// of its controllers, with ISO 639-2 language codes ("eng").
#pragma once
#include "../SystemTable.h"

#define EFI_COMPONENT_NAME_PROTOCOL_GUID \
  { 0x107A772C, 0xD5E1, 0x11D4, { 0x9A, 0x46, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D } }

struct EFI_COMPONENT_NAME_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME_GET_DRIVER_NAME)(EFI_COMPONENT_NAME_PROTOCOL *This, CHAR8 *Language,
                                                               CHAR16 **DriverName);
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME_GET_CONTROLLER_NAME)(EFI_COMPONENT_NAME_PROTOCOL *This,
                                                                   EFI_HANDLE ControllerHandle,
                                                                   EFI_HANDLE ChildHandle, CHAR8 *Language,
                                                                   CHAR16 **ControllerName);

// SupportedLanguages is a run of three-letter codes without separators ("engfra").
struct EFI_COMPONENT_NAME_PROTOCOL {
  EFI_COMPONENT_NAME_GET_DRIVER_NAME GetDriverName;
  EFI_COMPONENT_NAME_GET_CONTROLLER_NAME GetControllerName;
  CHAR8 *SupportedLanguages;
};
