// USB I/O on a simulated USB device: the descriptors as the device sends
// them, read only within the bytes that arrived and their own length bytes.
#include <cstddef>
#include <string>
#include <vector>

#include "StorageTestUtil.h"
#include "efi/protocols/UsbIo.h"
#include "storage/UsbIoDevice.h"

namespace {

using storage_test::StorageTest;

// Install puts one simulated device on a handle, and String turns the outcome of a string request
// into text, so a table of cases can hold good strings and failures in one column. The tests give
// the device raw descriptor bytes and check what comes back through the protocol's functions.
// Handle names the device installed last, which is what the tests pass to UninstallUsbIo.
class UsbIoDeviceTest : public StorageTest {
 protected:
  // USB I/O from Config on a new handle of its own.
  EFI_USB_IO_PROTOCOL *Install(const host::UsbDeviceConfig &Config) {
    // A null handle makes InstallProtocolInterface create a new one. Without this, a second
    // Install in the same test would add to the handle of the first.
    Handle = nullptr;
    // The marker has no interface behind it. It is there because a handle comes into being with
    // its first protocol, and InstallUsbIo needs an existing handle.
    EFI_GUID Marker = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Marker, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
    EXPECT_EQ(host::InstallUsbIo(Handle, Config), EFI_SUCCESS);
    // Stays null if the lookup fails, which is why the tests assert on the result before they call
    // through it.
    EFI_USB_IO_PROTOCOL *UsbIo = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(Handle, &Guid, (VOID **)&UsbIo), EFI_SUCCESS);
    return UsbIo;
  }
  // The string, or "<status>" when there is none.
  std::u16string String(EFI_USB_IO_PROTOCOL *UsbIo, UINT16 Lang, UINT8 Index) {
    CHAR16 *S = nullptr;
    EFI_STATUS Status = UsbIo->UsbGetStringDescriptor(UsbIo, Lang, Index, &S);
    if (Status != EFI_SUCCESS) {
      // A failed call must leave the pointer null, so there is nothing to free on this path.
      EXPECT_EQ(S, nullptr);
      return u"<" + std::u16string(Status == EFI_NOT_FOUND ? u"not found" : u"device error") + u">";
    }
    // Copied up to the terminating zero before the pool buffer, which the caller owns, is given
    // back.
    std::u16string Out((const char16_t *)S);
    Bs->FreePool(S);
    return Out;
  }
  EFI_GUID Guid = EFI_USB_IO_PROTOCOL_GUID;
  EFI_HANDLE Handle = nullptr;
};

TEST_F(UsbIoDeviceTest, AStickAnswersItsDescriptorLanguagesAndStrings) {
  EFI_USB_IO_PROTOCOL *UsbIo = Install(host::UsbStickDevice(0x1234, 0x5678, u"SN42", u"Maker", u"Stick"));
  ASSERT_NE(UsbIo, nullptr);
  EFI_USB_DEVICE_DESCRIPTOR D{};
  ASSERT_EQ(UsbIo->UsbGetDeviceDescriptor(UsbIo, &D), EFI_SUCCESS);
  EXPECT_EQ(D.Length, 18);
  EXPECT_EQ(D.DescriptorType, USB_DESC_TYPE_DEVICE);
  EXPECT_EQ(D.IdVendor, 0x1234);
  EXPECT_EQ(D.IdProduct, 0x5678);
  EXPECT_EQ(D.DeviceClass, 0);
  EXPECT_EQ(D.StrSerialNumber, 3);
  UINT16 *Table = nullptr;
  UINT16 Size = 0;
  ASSERT_EQ(UsbIo->UsbGetSupportedLanguages(UsbIo, &Table, &Size), EFI_SUCCESS);
  // The size counts bytes, not entries: 2 is one 16-bit language code.
  ASSERT_EQ(Size, 2);
  EXPECT_EQ(Table[0], host::kUsbLanguageEnglish);
  EXPECT_EQ(String(UsbIo, 0x0409, 1), u"Maker");
  EXPECT_EQ(String(UsbIo, 0x0409, 2), u"Stick");
  EXPECT_EQ(String(UsbIo, 0x0409, 3), u"SN42");
  EXPECT_EQ(String(UsbIo, 0x0407, 3), u"<not found>");  // no German strings
  EXPECT_EQ(String(UsbIo, 0x0409, 0), u"<not found>");  // index 0 is no string
  EXPECT_EQ(UsbIo->UsbGetDeviceDescriptor(UsbIo, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UsbIo->UsbGetStringDescriptor(UsbIo, 0x0409, 1, nullptr), EFI_INVALID_PARAMETER);
  // A table that is not the device's own.
  EFI_USB_IO_PROTOCOL Stranger = *UsbIo;
  // The copy holds the same function pointers, so its address alone tells it from the device's
  // table.
  EXPECT_EQ(UsbIo->UsbGetDeviceDescriptor(&Stranger, &D), EFI_INVALID_PARAMETER);
  // The function table keeps the places of the UEFI layout.
  EXPECT_EQ(offsetof(EFI_USB_IO_PROTOCOL, UsbGetDeviceDescriptor), 6 * sizeof(VOID *));
  // Callers reach a function by its position, so a slot added or dropped before it would make them
  // call another one.
  EXPECT_EQ(offsetof(EFI_USB_IO_PROTOCOL, UsbGetStringDescriptor), 10 * sizeof(VOID *));
  EXPECT_EQ(offsetof(EFI_USB_IO_PROTOCOL, UsbGetSupportedLanguages), 11 * sizeof(VOID *));
  EXPECT_EQ(sizeof(EFI_USB_IO_PROTOCOL), 13 * sizeof(VOID *));
  EXPECT_EQ(sizeof(EFI_USB_DEVICE_DESCRIPTOR), 18u);
}

TEST_F(UsbIoDeviceTest, BrokenStringDescriptorsAreReadOnlyAsFarAsTheyGo) {
  // Raw starts with the length byte and the type, 3 for a string, followed by UTF-16 characters,
  // low byte first. The smaller of the length byte and the arrived count sets the end: {200, 3,
  // 'A', 0, 'B', 0} ends at 6, which leaves 4 bytes after the header, so "AB". No whole character
  // left means not found; a missing header or another type is a device error.
  struct Case {
    const char *What;
    std::vector<uint8_t> Raw;
    std::u16string Expected;
  } Cases[] = {
      {"sound", {8, 3, 'A', 0, 'B', 0, 'C', 0}, u"ABC"},
      {"length byte past the bytes that arrived", {200, 3, 'A', 0, 'B', 0}, u"AB"},
      {"odd length: the last byte is no character", {7, 3, 'A', 0, 'B', 0, 'C', 0}, u"AB"},
      {"odd count of bytes arrived", {9, 3, 'A', 0, 'B', 0, 'C'}, u"AB"},
      {"length shorter than the bytes", {4, 3, 'A', 0, 'B', 0}, u"A"},
      {"header only", {2, 3}, u"<not found>"},
      {"length byte of 0", {0, 3, 'A', 0}, u"<not found>"},
      {"one byte", {8}, u"<device error>"},
      {"not a string descriptor", {6, 1, 'A', 0, 'B', 0}, u"<device error>"},
      {"nothing arrived", {}, u"<device error>"},
  };
  host::UsbDeviceConfig Config = host::UsbStickDevice(1, 2, u"S");
  int N = 0;
  for (const Case &C : Cases) {
    // Strings are keyed by language and index. Starting at 10 keeps the cases clear of the low
    // indexes a stick uses for its own strings.
    Config.Strings[{0x0409, (uint8_t)(10 + N)}] = C.Raw;
    N++;
  }
  EFI_USB_IO_PROTOCOL *UsbIo = Install(Config);
  ASSERT_NE(UsbIo, nullptr);
  // Counts again from 0 so that index 10 + N meets the case stored under it.
  N = 0;
  for (const Case &C : Cases) {
    EXPECT_EQ(String(UsbIo, 0x0409, (UINT8)(10 + N)), C.Expected) << C.What;
    N++;
  }
}

TEST_F(UsbIoDeviceTest, BrokenLanguageListsAndDeviceDescriptors) {
  // The layout is that of a string descriptor, with language codes as its 16-bit units: 0x09, 0x04
  // is 0x0409. Unlike a broken string, a broken list is no error: the call succeeds with an empty
  // table.
  struct Case {
    const char *What;
    std::vector<uint8_t> Languages;
    std::vector<uint16_t> Table;
  } Cases[] = {
      {"two languages", {6, 3, 0x09, 0x04, 0x07, 0x04}, {0x0409, 0x0407}},
      {"length 0", {0, 3, 0x09, 0x04}, {}},
      {"header only", {2, 3}, {}},
      {"length past the bytes", {255, 3, 0x09, 0x04}, {0x0409}},
      {"odd length", {5, 3, 0x09, 0x04, 0x07, 0x04}, {0x0409}},
      {"not a string descriptor", {4, 2, 0x09, 0x04}, {}},
      {"nothing", {}, {}},
  };
  for (const Case &C : Cases) {
    host::UsbDeviceConfig Config = host::UsbStickDevice(1, 2, u"S");
    Config.Languages = C.Languages;
    EFI_USB_IO_PROTOCOL *UsbIo = Install(Config);
    ASSERT_NE(UsbIo, nullptr) << C.What;
    UINT16 *Table = nullptr;
    // Starts at a value no case expects, so a call that leaves the size unset is noticed.
    UINT16 Size = 0xFFFF;
    ASSERT_EQ(UsbIo->UsbGetSupportedLanguages(UsbIo, &Table, &Size), EFI_SUCCESS) << C.What;
    // Asserted, not just expected, because the loop below indexes the table by the expected count.
    ASSERT_EQ(Size, C.Table.size() * 2) << C.What;
    EXPECT_EQ(Table == nullptr, C.Table.empty()) << C.What;
    for (size_t I = 0; I < C.Table.size(); I++) EXPECT_EQ(Table[I], C.Table[I]) << C.What;
    // Must come before the next Install, which overwrites Handle.
    EXPECT_EQ(host::UninstallUsbIo(Handle), EFI_SUCCESS) << C.What;
  }
  // A device descriptor is taken whole or refused: 6 bytes of 18, a length byte of 9 or type 2
  // each give a device error.
  struct DescriptorCase {
    const char *What;
    std::vector<uint8_t> Raw;
    EFI_STATUS Status;
  } Descriptors[] = {
      {"sound", host::UsbDeviceDescriptorBytes(1, 2, 3, 4, 5, 0), EFI_SUCCESS},
      {"short", {18, 1, 0, 2, 0, 0}, EFI_DEVICE_ERROR},
      {"length byte too small", {9, 1, 0, 2, 0, 0, 0, 64, 1, 0, 2, 0, 0, 1, 1, 2, 0, 1}, EFI_DEVICE_ERROR},
      {"another descriptor type", {18, 2, 0, 2, 0, 0, 0, 64, 1, 0, 2, 0, 0, 1, 1, 2, 0, 1}, EFI_DEVICE_ERROR},
  };
  for (const DescriptorCase &C : Descriptors) {
    host::UsbDeviceConfig Config;
    Config.DeviceDescriptor = C.Raw;
    EFI_USB_IO_PROTOCOL *UsbIo = Install(Config);
    ASSERT_NE(UsbIo, nullptr) << C.What;
    EFI_USB_DEVICE_DESCRIPTOR D{};
    EXPECT_EQ(UsbIo->UsbGetDeviceDescriptor(UsbIo, &D), C.Status) << C.What;
    EXPECT_EQ(host::UninstallUsbIo(Handle), EFI_SUCCESS) << C.What;
  }
  // The last pass of the loop has already removed the protocol from this handle, so a second
  // removal finds nothing.
  EXPECT_EQ(host::UninstallUsbIo(Handle), EFI_NOT_FOUND);
}

}  // namespace
