// Report Status Code Handler protocol: lets a driver receive every status code
// reported through the firmware's status-code router.
#pragma once
#include "../SystemTable.h"
#include "StatusCode.h"

#define EFI_RSC_HANDLER_PROTOCOL_GUID \
  { 0x86212936, 0x0E76, 0x41C8, { 0xA0, 0x3A, 0x2A, 0xF2, 0xFC, 0x1C, 0x39, 0xE2 } }

typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_CALLBACK)(EFI_STATUS_CODE_TYPE CodeType, EFI_STATUS_CODE_VALUE Value,
                                                     UINT32 Instance, EFI_GUID *CallerId,
                                                     EFI_STATUS_CODE_DATA *Data);
// Callbacks registered below TPL_HIGH_LEVEL run at that TPL from an event;
// at TPL_HIGH_LEVEL they run in the caller's context.
typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_REGISTER)(EFI_RSC_HANDLER_CALLBACK Callback, EFI_TPL Tpl);
typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_UNREGISTER)(EFI_RSC_HANDLER_CALLBACK Callback);

struct EFI_RSC_HANDLER_PROTOCOL {
  EFI_RSC_HANDLER_REGISTER Register;
  EFI_RSC_HANDLER_UNREGISTER Unregister;
};
