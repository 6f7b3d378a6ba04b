// The setup driver as the simulator loads it: a shared object opened afresh
// for every boot, so each boot starts the driver with its data as the image
// file holds it, the way a firmware loads a new copy of the image at each
// power-on. (Linking the driver into the simulator would carry one boot's
// globals into the next.)
#pragma once
#include <string>

#include "efi/Efi.h"

namespace sim {

class DriverModule {
 public:
  DriverModule() = default;
  ~DriverModule();
  DriverModule(const DriverModule &) = delete;
  DriverModule &operator=(const DriverModule &) = delete;

  // Opens a fresh copy of the driver; false with the reason on failure.
  bool Load(std::string *Error);
  // Closes it; false when the copy could not be unloaded (its data would then
  // outlive the boot).
  bool Unload(std::string *Error);
  EFI_IMAGE_ENTRY_POINT Entry() const { return Entry_; }

 private:
  void *Handle_ = nullptr;
  EFI_IMAGE_ENTRY_POINT Entry_ = nullptr;
};

// Where the driver's shared object is: $X900SIM_DRIVER, else beside the
// simulator's executable, else where the build put it.
std::string DriverModulePath();

}  // namespace sim
