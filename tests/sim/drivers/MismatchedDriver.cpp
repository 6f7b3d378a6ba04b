// A setup driver built against another layout of the link table: the
// simulator must refuse it before it calls the image entry.
#include "driver/host/LinkTable.h"

namespace {

const DRIVER_LINK_TABLE kTable = {
    .Signature = DRIVER_LINK_SIGNATURE,
    .Version = DRIVER_LINK_VERSION + 1,
    .Size = sizeof(DRIVER_LINK_TABLE) + 8,
};

}  // namespace

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }

extern "C" const DRIVER_LINK_TABLE *DriverLinkTable(void) { return &kTable; }
