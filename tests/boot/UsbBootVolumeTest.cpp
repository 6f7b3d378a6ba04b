// The removable-media volume of a USB class or USB WWID short-form path:
// which USB device a node names, the serial string in the device's first
// language, and the controller whose file system holds the loader.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/Launch.h"
#include "storage/Storage.h"
#include "storage/ImageSource.h"
#include "storage/UsbIoDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kVendor = 0x3A1F;
constexpr uint16_t kProduct = 0x0B24;

void Put(std::vector<uint8_t> &B, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; I++) B.push_back((uint8_t)(V >> (8 * I)));
}

std::vector<uint8_t> End() { return {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0}; }

// UsbClass(vendor, product, class, subclass, protocol), then the end node.
std::vector<uint8_t> ClassPath(uint16_t Vendor, uint16_t Product, uint8_t Class, uint8_t Sub, uint8_t Protocol) {
  std::vector<uint8_t> P = {MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, 11, 0};
  Put(P, Vendor, 2);
  Put(P, Product, 2);
  P.insert(P.end(), {Class, Sub, Protocol});
  auto E = End();
  P.insert(P.end(), E.begin(), E.end());
  return P;
}

// UsbWwid(interface 0, vendor, product, serial), then the end node.
std::vector<uint8_t> WwidPath(uint16_t Vendor, uint16_t Product, const std::u16string &Serial) {
  std::vector<uint8_t> P = {MESSAGING_DEVICE_PATH, 0x10};
  Put(P, 10 + 2 * Serial.size(), 2);
  Put(P, 0, 2);
  Put(P, Vendor, 2);
  Put(P, Product, 2);
  for (char16_t C : Serial) Put(P, C, 2);
  auto E = End();
  P.insert(P.end(), E.begin(), E.end());
  return P;
}

EFI_DEVICE_PATH_PROTOCOL *AsPath(std::vector<uint8_t> &B) { return (EFI_DEVICE_PATH_PROTOCOL *)B.data(); }

class UsbBootVolumeTest : public BootTest {
 protected:
  UsbBootVolumeTest() {
    std::string Pattern = (fs::temp_directory_path() / "x900-usbboot-XXXXXX").string();
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back(0);
    if (mkdtemp(Buf.data()) != nullptr) Root = Buf.data();
    host::AddFileSystemImageSource();
    host::RegisterSimulatedImage("usb-loader", [this](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      Started++;
      return EFI_SUCCESS;
    });
  }
  ~UsbBootVolumeTest() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  // A stick on Port holding the loader (or not) with USB I/O from Device;
  // its partition handle.
  EFI_HANDLE AddStick(uint16_t Port, bool WithLoader, const host::UsbDeviceConfig &Device) {
    std::string Dir = Root + "/stick" + std::to_string(Port);
    fs::create_directories(Dir + "/EFI/BOOT");
    if (WithLoader) {
      std::vector<uint8_t> Bytes = host::SimulatedImageBytes("usb-loader");
      std::ofstream(Dir + "/EFI/BOOT/BOOTX64.EFI", std::ios::binary).write((const char *)Bytes.data(), Bytes.size());
    }
    host::DriveConfig C;
    C.Kind = host::DriveKind::UsbStick;
    C.Folder = Dir;
    C.Port = Port;
    C.CapacityBytes = 64ULL << 20;
    EFI_HANDLE Partition = host::AddFolderDrive(C);
    EXPECT_NE(Partition, nullptr) << host::LastDriveError();
    host::DriveHandles H;
    EXPECT_TRUE(host::GetDriveHandles(Partition, &H));
    EXPECT_EQ(host::InstallUsbIo(H.Disk, Device), EFI_SUCCESS);
    return Partition;
  }
  std::string Root;
  int Started = 0;
};

TEST_F(UsbBootVolumeTest, AClassNodeMatchesByIdsAndCodesWithWildcards) {
  EFI_HANDLE Stick = AddStick(3, true, host::UsbStickDevice(kVendor, kProduct, u"SN42"));
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
    bool Found;
  } Cases[] = {
      {"any device", ClassPath(0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF), true},
      {"exact ids and codes", ClassPath(kVendor, kProduct, 0, 0, 0), true},
      {"any product of the vendor", ClassPath(kVendor, 0xFFFF, 0xFF, 0xFF, 0xFF), true},
      {"another vendor", ClassPath(kVendor + 1, 0xFFFF, 0xFF, 0xFF, 0xFF), false},
      {"another product", ClassPath(0xFFFF, kProduct + 1, 0xFF, 0xFF, 0xFF), false},
      {"another class", ClassPath(0xFFFF, 0xFFFF, 8, 0xFF, 0xFF), false},
      {"another subclass", ClassPath(0xFFFF, 0xFFFF, 0xFF, 6, 0xFF), false},
      {"another protocol", ClassPath(0xFFFF, 0xFFFF, 0xFF, 0xFF, 0x50), false},
  };
  for (Case &C : Cases) EXPECT_EQ(FindUsbBootVolume(AsPath(C.Path)), C.Found ? Stick : nullptr) << C.What;
}

TEST_F(UsbBootVolumeTest, AWwidNodeMatchesByIdsAndTheWholeSerialString) {
  EFI_HANDLE Stick = AddStick(3, true, host::UsbStickDevice(kVendor, kProduct, u"SN42"));
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
    bool Found;
  } Cases[] = {
      {"the serial", WwidPath(kVendor, kProduct, u"SN42"), true},
      {"the serial with a terminator", WwidPath(kVendor, kProduct, std::u16string(u"SN42") + u'\0'), true},
      {"another serial", WwidPath(kVendor, kProduct, u"SN43"), false},
      {"a prefix of the serial", WwidPath(kVendor, kProduct, u"SN4"), false},
      {"the serial and more", WwidPath(kVendor, kProduct, u"SN421"), false},
      {"no serial in the node", WwidPath(kVendor, kProduct, u""), false},
      {"another vendor", WwidPath(kVendor + 1, kProduct, u"SN42"), false},
      {"no wildcard in a WWID node", WwidPath(0xFFFF, 0xFFFF, u"SN42"), false},
  };
  for (Case &C : Cases) EXPECT_EQ(FindUsbBootVolume(AsPath(C.Path)), C.Found ? Stick : nullptr) << C.What;
}

TEST_F(UsbBootVolumeTest, TheSerialIsReadInTheFirstLanguageAndADeviceWithoutOneMatchesOnlyANodeWithout) {
  struct Case {
    const char *What;
    host::UsbDeviceConfig Device;
    std::u16string NodeSerial;
    bool Found;
  };
  host::UsbDeviceConfig German = host::UsbStickDevice(kVendor, kProduct, u"EN1");
  German.Languages = host::UsbLanguagesDescriptorBytes({0x0407, 0x0409});
  German.Strings[{0x0407, 3}] = host::UsbStringDescriptorBytes(u"DE1");
  host::UsbDeviceConfig NoSerial = host::UsbStickDevice(kVendor, kProduct, u"");
  host::UsbDeviceConfig NoLanguage = host::UsbStickDevice(kVendor, kProduct, u"EN1");
  NoLanguage.Languages = {0, 3, 0x09, 0x04};  // a list of length 0
  host::UsbDeviceConfig Missing = host::UsbStickDevice(kVendor, kProduct, u"EN1");
  Missing.Strings.erase({0x0409, 3});  // the index names no string
  host::UsbDeviceConfig Overlong = host::UsbStickDevice(kVendor, kProduct, u"");
  Overlong.DeviceDescriptor[16] = 3;
  Overlong.Strings[{0x0409, 3}] = {250, 3, 'E', 0, 'N', 0, '1', 0};  // length past what arrived
  host::UsbDeviceConfig Odd = host::UsbStickDevice(kVendor, kProduct, u"");
  Odd.DeviceDescriptor[16] = 3;
  Odd.Strings[{0x0409, 3}] = {7, 3, 'E', 0, 'N', 0, '1', 0};  // odd: the last character is cut
  const Case Cases[] = {
      {"the first language's serial", German, u"DE1", true},
      {"not the second language's", German, u"EN1", false},
      {"no serial index, node without serial", NoSerial, u"", true},
      {"no serial index, node with a serial", NoSerial, u"EN1", false},
      {"empty language list, node without serial", NoLanguage, u"", true},
      {"empty language list, node with a serial", NoLanguage, u"EN1", false},
      {"serial index without a string", Missing, u"", true},
      {"a length byte past the descriptor reads what arrived", Overlong, u"EN1", true},
      {"an odd length drops the half character", Odd, u"EN", true},
      {"an odd length: the full text does not match", Odd, u"EN1", false},
  };
  uint16_t Port = 1;
  for (const Case &C : Cases) {
    EFI_HANDLE Stick = AddStick(Port++, true, C.Device);
    std::vector<uint8_t> Path = WwidPath(kVendor, kProduct, C.NodeSerial);
    EXPECT_EQ(FindUsbBootVolume(AsPath(Path)), C.Found ? Stick : nullptr) << C.What;
    ASSERT_EQ(host::RemoveDrive(Stick), EFI_SUCCESS) << C.What;
  }
}

TEST_F(UsbBootVolumeTest, TheVolumeIsTheFirstMatchingDevicesControllerWhoseLoaderLoads) {
  // The first stick matches but holds no loader; the second has it.
  AddStick(1, false, host::UsbStickDevice(kVendor, kProduct, u"A"));
  EFI_HANDLE Second = AddStick(2, true, host::UsbStickDevice(kVendor, kProduct, u"B"));
  std::vector<uint8_t> Any = ClassPath(0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF);
  EXPECT_EQ(FindUsbBootVolume(AsPath(Any)), Second);
  std::vector<uint8_t> First = WwidPath(kVendor, kProduct, u"A");
  EXPECT_EQ(FindUsbBootVolume(AsPath(First)), nullptr);
  // Finding the volume loads its file but starts nothing.
  EXPECT_EQ(Started, 0);
  // A USB device whose Disk I/O nobody opened has no volume.
  EFI_HANDLE Bare = nullptr;
  EFI_GUID Marker = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 5}};
  ASSERT_EQ(Bs->InstallProtocolInterface(&Bare, &Marker, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  ASSERT_EQ(host::InstallUsbIo(Bare, host::UsbStickDevice(0x1111, 0x2222, u"")), EFI_SUCCESS);
  std::vector<uint8_t> BareClass = ClassPath(0x1111, 0xFFFF, 0xFF, 0xFF, 0xFF);
  EXPECT_EQ(FindUsbBootVolume(AsPath(BareClass)), nullptr);
}

TEST_F(UsbBootVolumeTest, OnlyUsbShortFormPathsOfSoundLengthAreLookedUp) {
  AddStick(1, true, host::UsbStickDevice(kVendor, kProduct, u"A"));
  std::vector<uint8_t> Class = ClassPath(0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF);
  std::vector<uint8_t> ShortClass = {MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, 8, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  auto E = End();
  ShortClass.insert(ShortClass.end(), E.begin(), E.end());
  std::vector<uint8_t> ShortWwid = {MESSAGING_DEVICE_PATH, 0x10, 8, 0, 0, 0, 0x1F, 0x3A};
  ShortWwid.insert(ShortWwid.end(), E.begin(), E.end());
  std::vector<uint8_t> File = FilePath(u"\\EFI\\BOOT\\BOOTX64.EFI");
  EXPECT_TRUE(IsUsbShortFormPath(AsPath(Class)));
  for (auto *P : {&ShortClass, &ShortWwid, &File}) {
    EXPECT_FALSE(IsUsbShortFormPath(AsPath(*P)));
    EXPECT_EQ(FindUsbBootVolume(AsPath(*P)), nullptr);
  }
  EXPECT_EQ(FindUsbBootVolume(nullptr), nullptr);
}

TEST_F(UsbBootVolumeTest, AUsbClassOptionBootsTheSticksRemovableMediaFile) {
  AddStick(4, true, host::UsbStickDevice(kVendor, kProduct, u"SN42"));
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
    EFI_STATUS Status;
    int Started;
  } Cases[] = {
      {"class node of any device", ClassPath(0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF), EFI_SUCCESS, 1},
      {"WWID node with the serial", WwidPath(kVendor, kProduct, u"SN42"), EFI_SUCCESS, 1},
      {"WWID node with another serial", WwidPath(kVendor, kProduct, u"SN99"), EFI_NOT_FOUND, 0},
  };
  for (Case &C : Cases) {
    Started = 0;
    EXPECT_EQ(LaunchBootOption(AsPath(C.Path), nullptr, 0, TRUE), C.Status) << C.What;
    EXPECT_EQ(Started, C.Started) << C.What;
  }
}

}  // namespace
