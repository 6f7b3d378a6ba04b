// The setup driver as the simulator loads it: a shared object opened afresh
// for every boot, so each boot starts the driver with its data as the image
// file holds it, the way a firmware loads a new copy of the image at each
// power-on. (Linking the driver into the simulator would carry one boot's
// globals into the next.)
#pragma once
#include <string>

#include "driver/host/LinkTable.h"
#include "efi/Efi.h"

namespace sim {

class DriverModule {
 public:
  DriverModule() = default;
  ~DriverModule();
  DriverModule(const DriverModule &) = delete;
  DriverModule &operator=(const DriverModule &) = delete;

  // Opens a fresh copy of the driver; false with the reason on failure,
  // among them a link table this simulator was not built for.
  bool Load(std::string *Error);
  // Closes it; false when the copy could not be unloaded (its data would then
  // outlive the boot).
  bool Unload(std::string *Error);
  EFI_IMAGE_ENTRY_POINT Entry() const { return Entry_; }
  const DRIVER_LINK_TABLE *Links() const { return Links_; }

 private:
  void *Handle_ = nullptr;
  EFI_IMAGE_ENTRY_POINT Entry_ = nullptr;
  const DRIVER_LINK_TABLE *Links_ = nullptr;
};

// Whether a driver's link table is one this simulator was built for: its
// signature, version and size. False with the reason otherwise.
bool CheckDriverLinkTable(const DRIVER_LINK_TABLE *Table, std::string *Error);

// The link table of the driver loaded for this boot; nullptr with the reason
// when no driver is loaded or its table does not fit.
const DRIVER_LINK_TABLE *LoadedDriverLinks(std::string *Error);

// Where the driver's shared object is: $X900SIM_DRIVER, else beside the
// simulator's executable, else where the build put it.
std::string DriverModulePath();

}  // namespace sim
