// The board's pointer for the setup driver: the firmware pointer protocol
// over a USB HID pointer (QEMU's usb-tablet) that the firmware's USB stack
// presents through USB I/O, as a board's firmware carries one. The device's
// reports arrive through an asynchronous interrupt transfer and are taken
// one button change or wheel step at a time.
#pragma once
#include "efi/Efi.h"

// Finds the first HID interface with a pointer report, starts reading it and
// installs the protocol on a new handle. EFI_NOT_FOUND when there is no such
// device; the failing step's status otherwise.
EFI_STATUS UsbPointerStart(VOID);
// Stops the reports and removes the protocol; EFI_SUCCESS when none was installed.
EFI_STATUS UsbPointerStop(VOID);
