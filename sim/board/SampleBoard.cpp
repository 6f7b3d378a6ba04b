#include "board/SampleBoard.h"

#include <cstring>

#include "console/ConsoleControl.h"
#include "console/Cursor.h"
#include "console/Display.h"
#include "console/ImageById.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "console/TextConsole.h"
#include "core/FirmwareVolume.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/StatusCode.h"
#include "core/Strings.h"
#include "core/Trace.h"

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace simdata {
extern const unsigned char kBoardFvImage[];
extern const unsigned long kBoardFvImageSize;
extern const unsigned char kBoardNvramText[];
extern const unsigned long kBoardNvramTextSize;
}  // namespace simdata

namespace sim {

const std::string &BoardNvramText() {
  static const std::string Text((const char *)simdata::kBoardNvramText, simdata::kBoardNvramTextSize);
  return Text;
}

const std::vector<unsigned char> &BoardFirmwareVolume() {
  static const std::vector<unsigned char> Image(simdata::kBoardFvImage,
                                                simdata::kBoardFvImage + simdata::kBoardFvImageSize);
  return Image;
}

EFI_HANDLE InstallBoardPlatform(const Options &) {
  host::InstallStatusCodeProtocol();
  host::RegisterGuidName(kSetupDriverFileGuid, "X900Setup");
  host::RegisterSimulatedImage(kSetupDriverImageName, DriverImageEntry);
  EFI_STATUS Status = EFI_SUCCESS;
  EFI_HANDLE Fv = host::InstallFirmwareVolume(BoardFirmwareVolume(), &Status);
  if (Fv == nullptr) throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's firmware volume is invalid"};
  return Fv;
}

EFI_STATUS DispatchSetupDriver(EFI_HANDLE FvHandle) {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *FvPath = nullptr;
  EFI_STATUS Status = Bs->HandleProtocol(FvHandle, &DevicePathGuid, (VOID **)&FvPath);
  if (EFI_ERROR(Status)) return Status;

  // The driver's path: the volume's path, its file node, the end node.
  size_t FvSize = host::DevicePathSize(FvPath);
  std::vector<uint8_t> Path(FvSize - sizeof(EFI_DEVICE_PATH_PROTOCOL));
  std::memcpy(Path.data(), FvPath, Path.size());
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File{};
  File.Header.Type = MEDIA_DEVICE_PATH;
  File.Header.SubType = MEDIA_PIWG_FW_FILE_DP;
  SetDevicePathNodeLength(&File.Header, sizeof File);
  File.FvFileName = kSetupDriverFileGuid;
  const uint8_t *FileBytes = (const uint8_t *)&File;
  Path.insert(Path.end(), FileBytes, FileBytes + sizeof File);
  EFI_DEVICE_PATH_PROTOCOL End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  const uint8_t *EndBytes = (const uint8_t *)&End;
  Path.insert(Path.end(), EndBytes, EndBytes + sizeof End);

  EFI_HANDLE Image = nullptr;
  Status = Bs->LoadImage(FALSE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0,
                         &Image);
  if (EFI_ERROR(Status)) return Status;
  return Bs->StartImage(Image, nullptr, nullptr);
}

host::DisplayConfig BoardDisplayConfig(const Options &O) {
  host::DisplayConfig Config;
  if (O.Width != 0) {
    uint32_t Index = 0;
    while (Index < Config.Modes.size() &&
           (Config.Modes[Index].Width != O.Width || Config.Modes[Index].Height != O.Height))
      Index++;
    if (Index == Config.Modes.size()) Config.Modes.push_back({O.Width, O.Height});
    Config.InitialMode = Index;
  }
  return Config;
}

void ConnectBoardDevices(const Options &O) {
  // The order of a real platform's console connection: the display first, the
  // text console drawn on it, then input.
  if (host::InstallDisplay(BoardDisplayConfig(O)) == nullptr)
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the display configuration is unusable"};
  host::InstallConsoleControl();
  host::InstallTextConsole();
  host::KeyboardConfig Keyboard;
  Keyboard.KeyCodeProtocol = O.KeyCodeProtocol;
  host::InstallKeyboard(Keyboard);
  if (O.Pointer) {
    host::InstallPointer();
    host::InstallCursorDraw();
  }
  host::InstallImageById();
}

}  // namespace sim
