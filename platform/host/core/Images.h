// Simulated images: host callbacks that stand for the PE32+ images of a real
// firmware. LoadImage finds an image's bytes through the firmware volumes, the
// registered device paths and the image sources; the bytes of a simulated
// image name the callback that StartImage runs.
//
// Registrations belong to the current machine and end with it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

enum class ImageKind {
  Application,        // loader memory types; unloaded when its entry returns
  BootServiceDriver,  // stays resident when its entry returns success
  RuntimeDriver,
};

struct ImageOptions {
  ImageKind Kind = ImageKind::BootServiceDriver;
  // A LoadImage result to force, as a security check would: EFI_SECURITY_VIOLATION
  // still creates the image handle (StartImage then refuses it); any other
  // error (EFI_ACCESS_DENIED) creates none.
  EFI_STATUS LoadStatus = EFI_SUCCESS;
  // The ImageSize of the Loaded Image protocol; 0 uses the size of the bytes.
  UINT64 ImageSize = 0;
};

using ImageEntry = std::function<EFI_STATUS(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)>;

// Makes Name loadable. Registering a name again replaces it.
void RegisterSimulatedImage(const std::string &Name, ImageEntry Entry, ImageOptions Opts = {});

// The marker every simulated image starts with.
inline constexpr char kSimulatedImageMarker[] = "X900SIM-IMAGE:";

// The bytes of a simulated image: the marker, the name and a NUL. This is what
// a PE32 section of a simulated firmware file or a file on a simulated drive holds.
std::vector<uint8_t> SimulatedImageBytes(const std::string &Name);

// Lets LoadImage find the image Name at exactly this device path (an OS loader
// on a simulated disk that has no file system), given as path bytes (false
// when malformed) or as its text form ("PciRoot(0x0)/Pci(0x17,0x0)/...").
bool RegisterImageAtDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, const std::string &Name);
void RegisterImageAtDevicePath(const std::string &PathText, const std::string &Name);

// A resolver from a device path to image bytes, asked after the firmware
// volumes and the registered paths, in the order they were added.
using ImageSource = std::function<bool(const EFI_DEVICE_PATH_PROTOCOL *Path, std::vector<uint8_t> *Bytes)>;
void AddImageSource(ImageSource Source);

// The image handle of the simulated firmware core, the parent of the first
// images the platform loads. Created on first use.
EFI_HANDLE FirmwareImageHandle();

// True for a handle LoadImage created that is not unloaded yet.
bool IsImageHandle(EFI_HANDLE Handle);

// The simulated name of a loaded image, or "" for other handles.
std::string ImageName(EFI_HANDLE Handle);

// True once ExitBootServices succeeded; the image that called it.
bool BootServicesExited();
EFI_HANDLE ExitBootServicesCaller();

}  // namespace host
