/*
 * Simulates a graphics adapter whose screen is a vector of 32-bit pixels in static state.
 * InstallDisplay checks a configuration, sets the initial mode, builds the EDID and device path,
 * and publishes these with Graphics Output on one handle. Mode sets and block transfers then work
 * on the frame, and each change to the picture raises a generation counter that observers can
 * compare. The published records point into the static state and its vectors, so buffers must be
 * in place before their addresses are stored.
 */
#include "console/Display.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/EdidActive.h"
#include "efi/protocols/EdidDiscovered.h"

namespace host {
namespace {

EFI_GUID gGopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
EFI_GUID gEdidActiveGuid = EFI_EDID_ACTIVE_PROTOCOL_GUID;
EFI_GUID gEdidDiscoveredGuid = EFI_EDID_DISCOVERED_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

constexpr uint8_t kAcpiAdrSubType = 0x03;

#pragma pack(push, 1)
// Packing matters because a device path is walked by adding each node's length to its address. The
// PCI node is 6 bytes long, so normal alignment would leave a gap before the 32-bit Adr node that
// follows.
struct AcpiAdrNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Adr;
};
struct DisplayDevicePath {
  ACPI_HID_DEVICE_PATH Root;
  PCI_DEVICE_PATH Pci;
  AcpiAdrNode Adr;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// The protocol records live in static storage so that a stale reference from a
// machine that ended never points at freed memory.
struct DisplayState {
  bool Installed = false;
  EFI_HANDLE Handle = nullptr;
  DisplayConfig Config;
  EFI_GRAPHICS_OUTPUT_PROTOCOL Gop{};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE Mode{};
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION Info{};
  // The pixels, one scan line after another with padding included. Mode.FrameBufferBase holds its
  // address, so whatever reallocates it must refresh that field, as ApplyMode does.
  std::vector<uint32_t> Frame;
  // Both EDID protocol records point at these bytes, so they must not be resized while the display
  // is published.
  std::vector<uint8_t> Edid;
  EFI_EDID_ACTIVE_PROTOCOL EdidActive{};
  EFI_EDID_DISCOVERED_PROTOCOL EdidDiscovered{};
  DisplayDevicePath Path{};
  // Not reset when a display goes away, so a value seen earlier does not come back with the next
  // display.
  uint64_t Generation = 0;
};

DisplayState gDisplay;

bool OurGop(EFI_GRAPHICS_OUTPUT_PROTOCOL *This) { return gDisplay.Installed && This == &gDisplay.Gop; }

void FillModeInfo(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info, const DisplayResolution &Res) {
  std::memset(Info, 0, sizeof *Info);
  Info->Version = 0;
  Info->HorizontalResolution = Res.Width;
  Info->VerticalResolution = Res.Height;
  Info->PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
  // The stride may exceed the visible width: 1024 pixels with a padding of 16 give scan lines of
  // 1040. The padding comes from gDisplay.Config, which must be stored before this runs.
  Info->PixelsPerScanLine = Res.Width + gDisplay.Config.ScanLinePadding;
}

// True when the rectangle lies inside Width x Height; written so that no sum can wrap.
bool RectInside(UINTN X, UINTN Y, UINTN W, UINTN H, UINTN MaxW, UINTN MaxH) {
  // With X = 10 and W at the largest UINTN, X + W would wrap to 9 and appear to fit, whereas W <=
  // MaxW - X refuses it. Testing X <= MaxW first keeps the subtraction from wrapping.
  return X <= MaxW && W <= MaxW - X && Y <= MaxH && H <= MaxH - Y;
}

// Steps by the stride, not the visible width; Y must already be checked.
uint32_t *VideoRow(UINTN Y) { return gDisplay.Frame.data() + Y * gDisplay.Info.PixelsPerScanLine; }

UINT8 *BufferRow(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINTN Y, UINTN Delta) {
  // Delta counts bytes, hence the cast before the multiplication.
  return reinterpret_cast<UINT8 *>(Buffer) + Y * Delta;
}

void BltFill(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixel, UINTN X, UINTN Y, UINTN W, UINTN H) {
  uint32_t Value;
  std::memcpy(&Value, Pixel, sizeof Value);
  for (UINTN Row = 0; Row < H; Row++) {
    uint32_t *Line = VideoRow(Y + Row) + X;
    for (UINTN Col = 0; Col < W; Col++) Line[Col] = Value;
  }
}

void BltVideoToVideo(UINTN SrcX, UINTN SrcY, UINTN DstX, UINTN DstY, UINTN W, UINTN H) {
  // Rows are copied away from the overlap: bottom-up when moving down.
  const bool Down = DstY > SrcY;
  // Moving three rows from row 0 to row 1 copies 2 to 3, then 1 to 2, then 0 to 1; top-down order
  // would repeat row 0. Sideways overlap within a row is left to memmove.
  for (UINTN I = 0; I < H; I++) {
    UINTN Row = Down ? H - 1 - I : I;
    std::memmove(VideoRow(DstY + Row) + DstX, VideoRow(SrcY + Row) + SrcX, W * sizeof(uint32_t));
  }
}

EFI_STATUS EFIAPI GopQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber, UINTN *SizeOfInfo,
                               EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info) {
  if (!OurGop(This) || SizeOfInfo == nullptr || Info == nullptr || ModeNumber >= gDisplay.Mode.MaxMode)
    return EFI_INVALID_PARAMETER;
  // The result is a pool allocation that passes to the caller, who frees it. Both outputs are
  // written only once it has succeeded.
  VOID *Buffer = nullptr;
  EFI_STATUS Status = Current().BootServices()->AllocatePool(EfiBootServicesData,
                                                             sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION), &Buffer);
  if (EFI_ERROR(Status)) return Status;
  auto *Out = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(Buffer);
  FillModeInfo(Out, gDisplay.Config.Modes[ModeNumber]);
  *SizeOfInfo = sizeof *Out;
  *Info = Out;
  return EFI_SUCCESS;
}

// ModeNumber must be valid already. Info is filled first because its stride sizes the frame, and
// the base address is read after assign, which may move the pixels.
void ApplyMode(UINT32 ModeNumber) {
  const DisplayResolution &Res = gDisplay.Config.Modes[ModeNumber];
  FillModeInfo(&gDisplay.Info, Res);
  // A new mode starts black, as the adapter clears its memory on a mode set.
  gDisplay.Frame.assign(static_cast<size_t>(gDisplay.Info.PixelsPerScanLine) * Res.Height, 0);
  gDisplay.Mode.Mode = ModeNumber;
  gDisplay.Mode.FrameBufferBase = reinterpret_cast<uintptr_t>(gDisplay.Frame.data());
  gDisplay.Mode.FrameBufferSize = gDisplay.Frame.size() * sizeof(uint32_t);
  gDisplay.Generation++;
  TraceLine("display", "mode %ux%u", Res.Width, Res.Height);
}

EFI_STATUS EFIAPI GopSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber) {
  if (!OurGop(This)) return EFI_INVALID_PARAMETER;
  // An unknown mode is refused before anything changes, so the picture survives. Setting the
  // current mode again is allowed and clears the screen.
  if (ModeNumber >= gDisplay.Mode.MaxMode) return EFI_UNSUPPORTED;
  ApplyMode(ModeNumber);
  return EFI_SUCCESS;
}

// Only the screen side can be checked against known bounds. The caller must supply a buffer that
// covers the addressed rows, each Delta bytes apart, and the columns used in them.
EFI_STATUS EFIAPI GopBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *BltBuffer,
                         EFI_GRAPHICS_OUTPUT_BLT_OPERATION BltOperation, UINTN SourceX, UINTN SourceY,
                         UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  if (!OurGop(This) || static_cast<unsigned>(BltOperation) >= EfiGraphicsOutputBltOperationMax)
    return EFI_INVALID_PARAMETER;
  if (Width == 0 || Height == 0) return EFI_INVALID_PARAMETER;
  if (BltOperation != EfiBltVideoToVideo && BltBuffer == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN W = gDisplay.Info.HorizontalResolution, H = gDisplay.Info.VerticalResolution;
  // Zero means rows packed without gaps, so the row size follows from Width. The division guards
  // that multiplication against wrapping.
  if (Delta == 0) {
    if (Width > UINTN(-1) / sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)) return EFI_INVALID_PARAMETER;
    Delta = Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  }

  switch (BltOperation) {
    case EfiBltVideoFill:
      if (!RectInside(DestinationX, DestinationY, Width, Height, W, H)) return EFI_INVALID_PARAMETER;
      // A fill reads just the first pixel of the buffer; the source coordinates and Delta play no
      // part.
      BltFill(BltBuffer, DestinationX, DestinationY, Width, Height);
      break;
    case EfiBltVideoToBltBuffer:
      if (!RectInside(SourceX, SourceY, Width, Height, W, H)) return EFI_INVALID_PARAMETER;
      for (UINTN Row = 0; Row < Height; Row++)
        std::memcpy(BufferRow(BltBuffer, DestinationY + Row, Delta) + DestinationX * sizeof(uint32_t),
                    VideoRow(SourceY + Row) + SourceX, Width * sizeof(uint32_t));
      return EFI_SUCCESS;  // reading changes nothing on the screen
    case EfiBltBufferToVideo:
      if (!RectInside(DestinationX, DestinationY, Width, Height, W, H)) return EFI_INVALID_PARAMETER;
      // With padding this branch is not taken, because Width is limited to the visible resolution,
      // which is then smaller than the stride. That keeps the block copy from running over padding
      // pixels.
      if (SourceX == 0 && DestinationX == 0 && Width == gDisplay.Info.PixelsPerScanLine &&
          Delta == Width * sizeof(uint32_t)) {
        // Whole scan lines on both sides: one copy of the block.
        std::memcpy(VideoRow(DestinationY), BufferRow(BltBuffer, SourceY, Delta), Height * Delta);
        break;
      }
      for (UINTN Row = 0; Row < Height; Row++)
        std::memcpy(VideoRow(DestinationY + Row) + DestinationX,
                    BufferRow(BltBuffer, SourceY + Row, Delta) + SourceX * sizeof(uint32_t),
                    Width * sizeof(uint32_t));
      break;
    case EfiBltVideoToVideo:
      // Both rectangles are checked before a row moves, so a refused copy leaves the picture
      // untouched.
      if (!RectInside(SourceX, SourceY, Width, Height, W, H) ||
          !RectInside(DestinationX, DestinationY, Width, Height, W, H))
        return EFI_INVALID_PARAMETER;
      BltVideoToVideo(SourceX, SourceY, DestinationX, DestinationY, Width, Height);
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  gDisplay.Generation++;
  return EFI_SUCCESS;
}

// Run before a configuration is stored, so that later code can index Modes and multiply sizes
// without checking again. At least one mode is needed, and both the initial and the native index
// must name an existing one.
bool ConfigUsable(const DisplayConfig &Config) {
  if (Config.Modes.empty() || Config.Modes.size() > 0xFFFF) return false;
  if (Config.InitialMode >= Config.Modes.size() || Config.NativeMode >= Config.Modes.size()) return false;
  if (Config.ScanLinePadding > kMaxDisplayResolution) return false;
  for (const DisplayResolution &Res : Config.Modes)
    if (Res.Width == 0 || Res.Height == 0 || Res.Width > kMaxDisplayResolution || Res.Height > kMaxDisplayResolution)
      return false;
  return true;
}

// Describes the adapter as root bridge, PCI function, display output and end marker. Each header
// starts with a zero length that is set from the size of its own node, since a walker relies on it
// to find the next one.
void BuildDevicePath(const DisplayConfig &Config) {
  DisplayDevicePath &P = gDisplay.Path;
  P.Root.Header = {ACPI_DEVICE_PATH, ACPI_DP, {0, 0}};
  SetDevicePathNodeLength(&P.Root.Header, sizeof P.Root);
  P.Root.HID = 0x0A0341D0;  // PNP0A03, the PCI root bridge
  P.Root.UID = 0;
  P.Pci.Header = {HARDWARE_DEVICE_PATH, HW_PCI_DP, {0, 0}};
  SetDevicePathNodeLength(&P.Pci.Header, sizeof P.Pci);
  P.Pci.Device = Config.PciDevice;
  P.Pci.Function = Config.PciFunction;
  P.Adr.Header = {ACPI_DEVICE_PATH, kAcpiAdrSubType, {0, 0}};
  SetDevicePathNodeLength(&P.Adr.Header, sizeof P.Adr);
  P.Adr.Adr = Config.AcpiAdr;
  P.End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {0, 0}};
  SetDevicePathNodeLength(&P.End, sizeof P.End);
}

// True when the recorded display is installed in the current machine's
// database: a handle of an ended machine is not, even if its address recurs,
// because only this module installs its own static Graphics Output record.
bool InstalledInCurrentMachine() {
  if (!gDisplay.Installed || !HaveMachine()) return false;
  if (!IsValidHandle(gDisplay.Handle)) return false;
  VOID *Interface = nullptr;
  EFI_STATUS Status = Current().BootServices()->HandleProtocol(gDisplay.Handle, &gGopGuid, &Interface);
  return !EFI_ERROR(Status) && Interface == &gDisplay.Gop;
}

void ForgetDisplay() {
  gDisplay.Installed = false;
  gDisplay.Handle = nullptr;
  // clear() alone would keep the capacity; shrink_to_fit asks for the memory back. The stale frame
  // address goes when Mode is reset below.
  gDisplay.Frame.clear();
  gDisplay.Frame.shrink_to_fit();
  gDisplay.Edid.clear();
  gDisplay.Mode = {};
  gDisplay.Info = {};
  // Losing the display counts as a change, so observers notice it.
  gDisplay.Generation++;
}

}  // namespace

EFI_HANDLE InstallDisplay(const DisplayConfig &Config) {
  // A live display that is still in use blocks the new one and stays as it was. Otherwise the old
  // state goes before the configuration is checked, so an unusable one leaves no display at all.
  if (InstalledInCurrentMachine() && EFI_ERROR(UninstallDisplay())) return nullptr;
  ForgetDisplay();
  if (!ConfigUsable(Config)) return nullptr;

  RegisterGuidName(gGopGuid, "GraphicsOutput");
  RegisterGuidName(gEdidActiveGuid, "EdidActive");
  RegisterGuidName(gEdidDiscoveredGuid, "EdidDiscovered");

  gDisplay.Config = Config;
  // The interface refers to the static Mode record, so later mode sets show through it without
  // publishing again.
  gDisplay.Gop = {GopQueryMode, GopSetMode, GopBlt, &gDisplay.Mode};
  gDisplay.Mode.MaxMode = static_cast<UINT32>(Config.Modes.size());
  gDisplay.Mode.Info = &gDisplay.Info;
  gDisplay.Mode.SizeOfInfo = sizeof gDisplay.Info;
  // Must be true before publishing, because OurGop refuses calls until then.
  gDisplay.Installed = true;
  ApplyMode(Config.InitialMode);

  gDisplay.Edid = BuildEdid(Config);
  // Size and address are taken only after the vector has its final contents. Both records share
  // the same bytes.
  gDisplay.EdidActive = {static_cast<UINT32>(gDisplay.Edid.size()), gDisplay.Edid.data()};
  gDisplay.EdidDiscovered = {static_cast<UINT32>(gDisplay.Edid.size()), gDisplay.Edid.data()};
  BuildDevicePath(Config);

  // A null handle asks for a new one, and all four protocols go onto it in a single call, so a
  // failure leaves nothing half published.
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Current().BootServices()->InstallMultipleProtocolInterfaces(
      &Handle, &gDevicePathGuid, &gDisplay.Path, &gGopGuid, &gDisplay.Gop, &gEdidDiscoveredGuid,
      &gDisplay.EdidDiscovered, &gEdidActiveGuid, &gDisplay.EdidActive, nullptr);
  if (EFI_ERROR(Status)) {
    ForgetDisplay();
    return nullptr;
  }
  gDisplay.Handle = Handle;
  return Handle;
}

// Returns EFI_NOT_FOUND when no display is recorded. If the database refuses the removal, the
// state is left whole because the published records still point into it.
EFI_STATUS UninstallDisplay() {
  if (!gDisplay.Installed) return EFI_NOT_FOUND;
  if (!InstalledInCurrentMachine()) {
    // Its machine has ended and took the handle with it.
    ForgetDisplay();
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = Current().BootServices()->UninstallMultipleProtocolInterfaces(
      gDisplay.Handle, &gDevicePathGuid, &gDisplay.Path, &gGopGuid, &gDisplay.Gop, &gEdidDiscoveredGuid,
      &gDisplay.EdidDiscovered, &gEdidActiveGuid, &gDisplay.EdidActive, nullptr);
  // A consumer that still holds the protocols keeps the display alive.
  if (EFI_ERROR(Status)) return Status;
  ForgetDisplay();
  return EFI_SUCCESS;
}

EFI_HANDLE DisplayHandle() { return gDisplay.Installed ? gDisplay.Handle : nullptr; }

EFI_GRAPHICS_OUTPUT_PROTOCOL *DisplayGop() { return gDisplay.Installed ? &gDisplay.Gop : nullptr; }

// The view borrows the pixels and is good until the next mode set or removal. Readers must step
// rows by the last value, the stride, and not by the width.
FrameView CurrentFrame() {
  if (!gDisplay.Installed) return {nullptr, 0, 0, 0};
  return {gDisplay.Frame.data(), gDisplay.Info.HorizontalResolution, gDisplay.Info.VerticalResolution,
          gDisplay.Info.PixelsPerScanLine};
}

uint64_t FrameGeneration() { return gDisplay.Generation; }

// For code that writes pixels directly through the frame buffer address: such writes bypass
// GopBlt, so the counter would not move without this call.
void NoteFrameWritten() { gDisplay.Generation++; }

// Hands out a copy, which stays valid after the display is removed.
std::vector<uint8_t> DisplayEdid() { return gDisplay.Installed ? gDisplay.Edid : std::vector<uint8_t>(); }

}  // namespace host
