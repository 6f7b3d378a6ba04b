// The setup driver's entry in the build for real firmware: the product's image
// entry, then a start-up report through the driver's own debug log, so a run
// on real firmware shows that the entry ran and that the driver finds its
// setup data in its own firmware file the way it does on a board; and the
// toolkit's demo scene when the loader asks for it.
#include "DriverDemo.h"
#include "Runtime.h"
#include "engine/core/DebugLog.h"
#include "engine/blob/SetupData.h"

namespace {

// The 2D stack's diagnostics (its writes to stdout and stderr) are warnings
// in the driver's debug log.
VOID LogLibraryLine(const CHAR8 *Line) { DebugLog(DEBUG_WARN, "%a\n", Line); }

}  // namespace

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

extern "C" EFI_STATUS EFIAPI X900ImageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  UefiSetLogSink(LogLibraryLine);
  EFI_STATUS Status = DriverImageEntry(ImageHandle, SystemTable);
  DebugLog(DEBUG_INFO, "X900Setup: image entry returned %r (%d static constructors run)\n", Status,
           (int)gUefiRuntime.StaticConstructors);
  if (EFI_ERROR(Status)) return Status;
  // The entry may have loaded the blob already; it is looked up here when not.
  EFI_STATUS Blob = gSetupData.Blob != NULL ? EFI_SUCCESS : LoadSetupDataBlob(ImageHandle);
  DebugLog(DEBUG_INFO, "X900Setup: setup data blob %r, %d bytes\n", Blob, (int)gSetupData.BlobSize);
  if (DriverDemoRequested(ImageHandle)) DriverRunDemo(ImageHandle, SystemTable);
  return Status;
}
