// The pool the product's containers allocate from. The driver library
// defines it over the boot services' pool (engine/core/DriverLib.cpp), so
// every container of the driver allocates where the rest of it does.
#pragma once
#include "efi/Base.h"

struct DriverPool {
  // Size zeroed bytes; NULL when there is no pool or none left.
  static VOID *EFIAPI Allocate(UINTN Size);
  // NULL is ignored.
  static VOID EFIAPI Free(VOID *Buffer);
};
