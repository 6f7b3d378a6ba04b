// A Load File device: a handle with Load File and a device path that hands
// over one file held in memory, as a network boot device or a firmware
// device would. Each device records the calls it answered.
#pragma once
#include <cstdint>
#include <vector>

#include "efi/Efi.h"

namespace host {

// Installs a device that serves Bytes; NULL when the installation failed.
EFI_HANDLE AddLoadFileDevice(std::vector<uint8_t> Bytes);

struct LoadFileCalls {
  uint64_t SizeQueries = 0;  // calls without a buffer or with one too small
  uint64_t Loads = 0;        // calls that copied the file
  bool LastPathWasDevice = false;  // the last call named the device's own path
};
LoadFileCalls LoadFileDeviceCalls(EFI_HANDLE Handle);

}  // namespace host
