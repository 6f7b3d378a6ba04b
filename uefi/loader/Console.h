// The loader's lines on the firmware console (which the firmware also sends
// to the serial port): "x900loader: " and the formatted text of engine/core/Print.h.
#pragma once
#include "efi/Efi.h"
#include "efi/VarArgs.h"

VOID LoaderPrint(const CHAR8 *Format, ...);
// Writes ASCII text as it is, turning each "\n" into "\r\n".
VOID LoaderWrite(const CHAR8 *Text, UINTN Length);
