// The driver's start-up and the release of what setup built. Start-up wires
// every module's slots (driver/Wiring.h), then brings the engine to the state
// in which the boot manager can call the POST services: the driver's strings
// registered, the HII protocols found, the text screen's buffers made, the
// setup data loaded, every setup variable cached, the board's start-up hook
// run and the system's three protocols installed on one handle.
#pragma once
#include "efi/Efi.h"

struct StartupState {
  // The tables of the first start; a later start on the same system keeps them.
  BOOLEAN TablesRecorded;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  EFI_HANDLE FirstImageHandle;
  EFI_HANDLE ImageHandle;     // of the latest start
  EFI_HANDLE ServicesHandle;  // carries the POST services, the form browser and the screen refresh
};
extern StartupState gStartup;

// The driver's initialisation, run from the image entry after the library
// constructor. Returns the status of the last step that ran: the HII
// protocols' or the variable cache's failure, the setup data's failure
// through SetupDriverCleanup, or the console notifications' status. The
// driver stays resident whatever the result.
EFI_STATUS EFIAPI SetupDriverInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Releases what setup built (the variable cache, the run-time setup tables,
// the glyph-width cache), closes the setup pages' callbacks and puts the
// console into a plain state. Returns Status unchanged, so that a failing
// caller can return it directly. Safe to call again: a second call only
// resets the console.
EFI_STATUS EFIAPI SetupDriverCleanup(EFI_STATUS Status);
