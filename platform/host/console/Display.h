// The simulated display: a Graphics Output instance over a frame buffer in host
// memory, with the EDID of the attached monitor.
//
// One display exists at a time. Its handle carries Graphics Output, EDID Active,
// EDID Discovered and a device path PciRoot(0x0)/Pci(D,F)/AcpiAdr(A). The frame
// buffer is an array of 32-bit pixels, blue in the low byte (the Blt pixel
// layout); the window of the simulator and the screenshots read it through
// CurrentFrame().
#pragma once
#include <cstdint>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

namespace host {

// The largest width and height of a mode (and of the scan-line padding).
constexpr uint32_t kMaxDisplayResolution = 8192;

struct DisplayResolution {
  uint32_t Width;
  uint32_t Height;
};

struct DisplayConfig {
  // The Graphics Output modes, mode 0 first.
  std::vector<DisplayResolution> Modes = {{640, 480},   {800, 600},   {1024, 768},
                                          {1280, 1024}, {1920, 1080}, {3840, 2160}};
  // The mode set when the display is installed.
  uint32_t InitialMode = 1;
  // The mode the monitor's EDID names as its preferred (native) timing.
  uint32_t NativeMode = 4;
  // Pixels a scan line holds beyond the visible width (0 on most adapters).
  uint32_t ScanLinePadding = 0;
  // Where the adapter sits on the PCI bus, and the _ADR of its output.
  uint8_t PciDevice = 0x01;
  uint8_t PciFunction = 0x00;
  uint32_t AcpiAdr = 0x80010300;
};

// Installs the display on a new handle and sets its initial mode. Returns the
// handle, or nullptr when the configuration is unusable (no modes, a mode index
// out of range, a resolution of 0 or above 8192) or the installation failed.
// An earlier display is forgotten first (uninstalled when it belongs to the
// current machine's database and still installed).
EFI_HANDLE InstallDisplay(const DisplayConfig &Config = DisplayConfig());

// Uninstalls the display's protocols and frees its frame buffer. Returns the
// status of the uninstallation (EFI_NOT_FOUND when no display is installed).
EFI_STATUS UninstallDisplay();

// The installed display's handle and Graphics Output instance; null when none.
EFI_HANDLE DisplayHandle();
EFI_GRAPHICS_OUTPUT_PROTOCOL *DisplayGop();

// A read-only view of the current frame. Pixels is null when no display is
// installed. The view stays valid until the next mode change or uninstall.
struct FrameView {
  const uint32_t *Pixels;
  uint32_t Width, Height, PixelsPerScanLine;
};
FrameView CurrentFrame();

// Counts changes of the frame (every Blt that writes, every mode change), so a
// window can redraw only when it moved. Direct writes of the product into the
// frame buffer are not seen; such a writer calls NoteFrameWritten().
uint64_t FrameGeneration();
void NoteFrameWritten();

// The 128-byte EDID the display reports (empty when none is installed), and the
// one the display would report for a configuration, for checks by tests.
std::vector<uint8_t> DisplayEdid();
std::vector<uint8_t> BuildEdid(const DisplayConfig &Config);

}  // namespace host
