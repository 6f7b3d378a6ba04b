#include "Demo.h"

#include "DemoScene.h"
#include "FvBuilder.h"
#include "Screenshot.h"
#include "TempFolders.h"
#include "console/Display.h"
#include "console/ImageById.h"
#include "core/FirmwareVolume.h"
#include "storage/Storage.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "toolkit/ToolkitRuntime.h"

namespace sim {
namespace {

// Shuts the toolkit down and frees the scene however the demo ends: by ESC,
// a failure, or the machine's BootEnded unwinding through the main loop
// (the machine is still alive then, so the toolkit can give its pool back).
struct ToolkitSession {
  demo::Scene *Scene = nullptr;
  bool Started = false;
  ~ToolkitSession() {
    if (Started) ToolkitShutdown();
    demo::FreeScene(Scene);
  }
};

// Width x Height pixels, the left half of one colour and the right of another.
std::vector<uint32_t> TwoColours(uint32_t Width, uint32_t Height, const uint32_t Colours[2]) {
  std::vector<uint32_t> Px(size_t(Width) * Height);
  const uint32_t Left = 0xFF000000u | Colours[0], Right = 0xFF000000u | Colours[1];
  for (uint32_t Y = 0; Y < Height; Y++)
    for (uint32_t X = 0; X < Width; X++) Px[size_t(Y) * Width + X] = X < Width / 2 ? Left : Right;
  return Px;
}

// A 32-bit BMP file of the pixels, bottom row first.
std::vector<uint8_t> BmpFile(const std::vector<uint32_t> &Px, uint32_t Width, uint32_t Height) {
  uint32_t Size = 54 + uint32_t(Px.size()) * 4;
  std::vector<uint8_t> B(54, 0);
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; I++) B[At + I] = uint8_t(V >> (8 * I));
  };
  B[0] = 'B', B[1] = 'M';
  Put32(2, Size);
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, Width);
  Put32(22, Height);
  B[26] = 1, B[28] = 32;
  for (uint32_t Y = Height; Y-- > 0;)
    for (uint32_t X = 0; X < Width; X++)
      for (int I = 0; I < 4; I++) B.push_back(uint8_t(Px[size_t(Y) * Width + X] >> (8 * I)));
  return B;
}

// The images page 3 and the gallery load: a PNG on a USB drive of its own, a BMP in the
// raw section of a firmware-volume file, and a BMP in the firmware's image
// protocol under the toolkit's package.
bool PrepareDemoImages(std::string *Error) {
  const uint32_t W = 64, H = 48;
  std::string Folder = MakeTempFolder("demo");
  auto Png = TwoColours(W, H, demo::kImageColours[0]);
  if (Folder.empty() || !WritePng(Folder + "/x900-demo.png", Png.data(), W, H, W, Error)) {
    if (Error->empty()) *Error = "no folder for the demo's images";
    return false;
  }
  host::DriveConfig Drive;
  Drive.Folder = Folder;
  Drive.Label = "DEMO";
  Drive.Port = 14;
  if (host::AddFolderDrive(Drive) == nullptr) {
    *Error = "the demo's drive: " + host::LastDriveError();
    return false;
  }
  fvtool::VolumeSpec V;
  V.Files.push_back({demo::kDemoFvImage, EFI_FV_FILETYPE_FREEFORM, 0,
                     fvtool::JoinSections({fvtool::RawSection(BmpFile(TwoColours(W, H, demo::kImageColours[1]), W, H))})});
  if (host::InstallFirmwareVolume(fvtool::BuildVolume(V)) == nullptr) {
    *Error = "the demo's firmware volume was refused";
    return false;
  }
  if (host::ImageById() == nullptr) host::InstallImageById();
  host::ImageByIdImage Image;
  Image.Id = uint16_t(demo::kDemoImageId);
  Image.Data = BmpFile(TwoColours(W, H, demo::kImageColours[2]), W, H);
  if (!host::AddImageByIdImage(host::kToolkitImagePackageGuid, Image)) {
    *Error = "no image protocol for the demo";
    return false;
  }
  // The gallery's switch tracks: one colour per state and position.
  for (int S = 0; S < demo::kGalleryStates; S++)
    for (int P = 0; P < 2; P++) {
      const uint32_t Both[2] = {demo::kSwitchColours[S][P], demo::kSwitchColours[S][P]};
      host::ImageByIdImage Track;
      Track.Id = uint16_t(demo::kSwitchImageIds[S][P]);
      Track.Data = BmpFile(TwoColours(8, 8, Both), 8, 8);
      if (!host::AddImageByIdImage(host::kToolkitImagePackageGuid, Track)) return false;
    }
  // The tree's expanded and collapsed marks.
  for (auto [Id, Colour] : {std::pair{demo::kTreeExpandedImage, demo::kTreeExpandedColour},
                            {demo::kTreeCollapsedImage, demo::kTreeCollapsedColour}}) {
    const uint32_t Both[2] = {Colour, Colour};
    host::ImageByIdImage Mark;
    Mark.Id = Id;
    Mark.Data = BmpFile(TwoColours(10, 10, Both), 10, 10);
    if (!host::AddImageByIdImage(host::kToolkitImagePackageGuid, Mark)) return false;
  }
  return true;
}

}  // namespace

bool RunToolkitDemo(std::string *Error) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = host::DisplayGop();
  if (Gop == nullptr) {
    *Error = "the demo needs a display";
    return false;
  }
  const char *Why = nullptr;
  if (!demo::SetSceneMode(Gop, host::Current().BootServices(), &Why)) {
    *Error = Why;
    return false;
  }
  if (!PrepareDemoImages(Error)) return false;
  ToolkitSession Session;
  EFI_STATUS Status = ToolkitInitialize(host::FirmwareImageHandle(), host::Current().SystemTable());
  if (EFI_ERROR(Status)) {
    *Error = "the toolkit did not start";
    return false;
  }
  Session.Started = true;
  Session.Scene = demo::CreateScene();
  if (!demo::BuildScene(Session.Scene, Gop, &Why)) {
    *Error = Why;
    return false;
  }
  demo::DrawScene(Session.Scene);
  host::TraceLine("machine", "toolkit demo scene built; ESC ends it");
  demo::RunScene(Session.Scene);
  host::TraceLine("machine", "toolkit demo ended by ESC");
  return true;
}

}  // namespace sim
