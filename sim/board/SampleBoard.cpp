#include "board/SampleBoard.h"

#include "board/BootDevices.h"
#include "board/forms/BoardDriver.h"

#include "PostServicesProtocol.h"
#include "TempFolders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/ConsoleControl.h"
#include "console/Cursor.h"
#include "console/Display.h"
#include "console/ImageById.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "console/TextConsole.h"
#include "core/AcpiTableProtocol.h"
#include "core/BoardSensors.h"
#include "core/DevicePathToTextProtocol.h"
#include "core/FirmwareVolume.h"
#include "efi/protocols/FormBrowser2.h"
#include "hii/HiiServices.h"
#include "storage/ImageSource.h"
#include "storage/Storage.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Rng.h"
#include "core/StatusCode.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "core/UnicodeCollation.h"

namespace simdata {
extern const unsigned char kBoardFvImage[];
extern const unsigned long kBoardFvImageSize;
extern const unsigned char kBoardNvramText[];
extern const unsigned long kBoardNvramTextSize;
// The setup driver's HII package list: what its image carries as resources.
extern const unsigned char kDriverStringPackageList[];
extern const unsigned long kDriverStringPackageListSize;
}  // namespace simdata

namespace sim {

std::string MakeOsLoaderFolder(const std::string &Prefix) {
  std::string Dir = MakeTempFolder(Prefix);
  if (Dir.empty()) return Dir;
  std::error_code Ec;
  std::filesystem::create_directories(Dir + "/EFI/BOOT", Ec);
  std::vector<uint8_t> Bytes = host::SimulatedImageBytes(kOsLoaderImageName);
  std::ofstream(Dir + "/EFI/BOOT/BOOTX64.EFI", std::ios::binary).write((const char *)Bytes.data(), Bytes.size());
  return Dir;
}

const std::string &BoardNvramText() {
  static const std::string Text((const char *)simdata::kBoardNvramText, simdata::kBoardNvramTextSize);
  return Text;
}

const std::vector<unsigned char> &BoardFirmwareVolume() {
  static const std::vector<unsigned char> Image(simdata::kBoardFvImage,
                                                simdata::kBoardFvImage + simdata::kBoardFvImageSize);
  return Image;
}

namespace {

// The simulated operating system's loader: it takes the machine over the way a
// real one does (memory map, ExitBootServices) and so ends the boot.
EFI_STATUS OsLoaderEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  EFI_BOOT_SERVICES *Bs = SystemTable->BootServices;
  EFI_GUID PathGuid = EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  std::string Text = "<unknown>";
  if (!EFI_ERROR(Bs->HandleProtocol(ImageHandle, &PathGuid, (VOID **)&Path)) && Path != nullptr)
    Text = host::DevicePathToText(Path);
  for (int Attempt = 0; Attempt < 4; Attempt++) {
    UINTN Size = 0, Key = 0, DescSize = 0;
    UINT32 Version = 0;
    Bs->GetMemoryMap(&Size, nullptr, &Key, &DescSize, &Version);
    std::vector<uint8_t> Map(Size + 4096);
    Size = Map.size();
    if (EFI_ERROR(Bs->GetMemoryMap(&Size, (EFI_MEMORY_DESCRIPTOR *)Map.data(), &Key, &DescSize, &Version))) continue;
    if (!EFI_ERROR(Bs->ExitBootServices(ImageHandle, Key)))
      throw host::BootEnded{host::BootEnded::Booted, EfiResetCold, Text};
  }
  return EFI_LOAD_ERROR;
}

// The board's SATA disk: one GPT partition holding the OS loader, in a folder
// made once per process.
const std::string &BoardDiskFolder() {
  static const std::string Folder = MakeOsLoaderFolder("disk");
  return Folder;
}

// The platform's own form browser, which the firmware installs before the
// setup driver loads; the setup driver replaces it with its own.
constexpr EFI_GUID kFormBrowser2Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
constexpr EFI_GUID kPostServicesGuid = POST_SERVICES_PROTOCOL_GUID;
constexpr EFI_GUID kScreenRefreshGuid = SCREEN_REFRESH_PROTOCOL_GUID;

EFI_STATUS EFIAPI PlatformSendForm(const VOID *, EFI_HII_HANDLE *, UINTN, EFI_GUID *, UINT16, const VOID *, UINTN *) {
  host::TraceLine("machine", "the platform's form browser was asked to show forms");
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI PlatformBrowserCallback(const VOID *, UINTN *, CHAR16 *, BOOLEAN, const EFI_GUID *,
                                          const CHAR16 *) {
  return EFI_UNSUPPORTED;
}

struct PlatformFormBrowser {
  decltype(&PlatformSendForm) SendForm;
  decltype(&PlatformBrowserCallback) BrowserCallback;
};
PlatformFormBrowser gPlatformFormBrowser = {PlatformSendForm, PlatformBrowserCallback};

void InstallPlatformFormBrowser() {
  host::RegisterGuidName(kFormBrowser2Guid, "FormBrowser2");
  host::RegisterGuidName(kPostServicesGuid, "PostServices");
  host::RegisterGuidName(kScreenRefreshGuid, "ScreenRefresh");
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = kFormBrowser2Guid;
  host::Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE,
                                                           &gPlatformFormBrowser);
}

// The board's processor, memory and storage drivers report what they found on
// the POST screen once the consoles are up, as a board's own drivers do.
void PrintBoardPostMessages() {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = nullptr;
  if (EFI_ERROR(Bs->LocateProtocol(&Guid, nullptr, (VOID **)&Post)) || Post == nullptr) return;
  for (const char16_t *Line : {u"KVT X900M-CORE SERIES", u"Simulated 8-Core Processor",
                               u"Memory: 32768MB DDR4-3200", u"SATA Port 0: KVT SATA SSD 64GB"})
    Post->PostPrintLine((CHAR16 *)Line);
}

}  // namespace

host::BoardSensorConfig SampleBoardSensors() {
  host::BoardSensorConfig C;
  // The processor at 3.6 GHz (36 x 100 MHz), the memory DDR4-3200, 32 GB.
  C.Record = {3600, 1000, 36000, 3200, 32768};
  C.Temperatures = {{HW_SENSOR_CPU_TEMPERATURE, 452}, {HW_SENSOR_BOARD_TEMPERATURE, 331}};
  C.Voltages = {{HW_SENSOR_CORE_VOLTAGE, 1344},
                {HW_SENSOR_RAIL_3V3, 3312},
                {HW_SENSOR_RAIL_5V, 5040},
                {HW_SENSOR_RAIL_12V, 12096}};
  C.FanSpeeds = {{HW_SENSOR_FAN_1, 1205}, {HW_SENSOR_FAN_2, 987}, {HW_SENSOR_FAN_3, 0}};
  C.DramMilliVolts = 1200;
  return C;
}

EFI_HANDLE InstallBoardPlatform(const Options &O, EFI_IMAGE_ENTRY_POINT DriverEntry) {
  host::InstallStatusCodeProtocol();
  host::InstallAcpiTableProtocol();
  host::InstallUnicodeCollationProtocol();
  host::InstallRngProtocol();
  host::InstallDevicePathToTextProtocol();
  host::InstallHiiServices();
  InstallPlatformFormBrowser();
  host::InstallBoardSensors(SampleBoardSensors());
  // The board maker's setup drivers start before the setup driver does.
  boardforms::ForgetBoardFormDrivers();
  boardforms::BoardVariant Forms;
  if (O.BoardForms != "none" && boardforms::ParseBoardVariant(O.BoardForms, &Forms)) {
    EFI_STATUS Status = boardforms::InstallBoardFormDrivers(Forms);
    if (EFI_ERROR(Status))
      throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's setup drivers did not start"};
  }
  for (const std::string &File : O.HpkFiles) {
    std::string Error;
    if (EFI_ERROR(host::LoadPackageListFile(File, nullptr, &Error)))
      throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "--hpk " + File + ": " + Error};
  }
  host::RegisterGuidName(kSetupDriverFileGuid, "X900Setup");
  host::RegisterSimulatedImage(kSetupDriverImageName, DriverEntry);
  host::ImageOptions Loader;
  Loader.Kind = host::ImageKind::Application;
  host::RegisterSimulatedImage(kOsLoaderImageName, OsLoaderEntry, Loader);
  host::AddFileSystemImageSource();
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
  // The loader installs the image's HII resources on its handle, as a
  // firmware's image loader does for an image that carries them.
  std::vector<uint8_t> Resources(simdata::kDriverStringPackageList,
                                 simdata::kDriverStringPackageList + simdata::kDriverStringPackageListSize);
  host::InstallImagePackageList(Image, Resources);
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

  host::DriveConfig Disk;
  Disk.Kind = host::DriveKind::SataDisk;
  Disk.Folder = BoardDiskFolder();
  Disk.Port = 0;
  Disk.CapacityBytes = 64ULL << 30;
  Disk.Model = "KVT SATA SSD 64GB";
  Disk.PartitionGuid = "3C1D3F4E-8A36-4B1F-9C2E-6E7A8B9C0D1E";
  if (!O.DiskUserPassword.empty()) {
    // A drive with a user password is locked from its power-on.
    Disk.Security.Enabled = true;
    Disk.Security.Locked = true;
    Disk.Security.UserPassword = O.DiskUserPassword;
    Disk.Security.MasterPassword = O.DiskMasterPassword;
  }
  EFI_HANDLE DiskPartition = host::AddFolderDrive(Disk);
  host::DriveHandles Sata;
  if (DiskPartition == nullptr || !host::GetDriveHandles(DiskPartition, &Sata))
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's disk: " + host::LastDriveError()};
  host::DriveHandles Stick = AddBoardUsbStick();
  InstallBoardPciFunctions(Sata, Stick);
  InstallBoardLegacyBios(Sata.Disk, Stick.Disk);
  for (size_t I = 0; I < O.UsbFolders.size(); I++) {
    host::DriveConfig Usb;
    Usb.Kind = host::DriveKind::UsbStick;
    Usb.Folder = O.UsbFolders[I];
    Usb.Port = UsbDrivePort(I);
    Usb.Label = "USB" + std::to_string(I + 1);
    if (host::AddFolderDrive(Usb) == nullptr)
      throw host::BootEnded{host::BootEnded::Error, EfiResetCold,
                            "--usb " + O.UsbFolders[I] + ": " + host::LastDriveError()};
  }
  PrintBoardPostMessages();
}

}  // namespace sim
