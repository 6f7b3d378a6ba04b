// USB I/O on a simulated USB device, as a USB bus driver presents it: the
// device descriptor, the language list and the string descriptors.
//
// The device's answers are kept as the raw descriptor bytes the device would
// send, so that tests can give broken ones: a descriptor shorter than its
// layout, a string descriptor whose length byte is odd or larger than the
// bytes that arrived, an empty language list. Every answer is read within the
// bytes that arrived and within its own length byte.
//
// A USB drive's disk handle is the device's handle: InstallUsbIo puts the
// protocol beside its Block I/O and Disk I/O.
//
// Trace: "usb add <device path text> vendor=0xVVVV product=0xPPPP".
//
// The devices belong to the current machine; a new machine forgets them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "efi/Efi.h"

namespace host {

// The US English language id.
constexpr uint16_t kUsbLanguageEnglish = 0x0409;

struct UsbDeviceConfig {
  std::vector<uint8_t> DeviceDescriptor;  // as the device sends it (18 bytes when sound)
  std::vector<uint8_t> Languages;         // string descriptor 0: the language ids
  // The other string descriptors by (language id, string index).
  std::map<std::pair<uint16_t, uint8_t>, std::vector<uint8_t>> Strings;
};

// An 18-byte device descriptor with these fields; the manufacturer and
// product strings at 1 and 2, the serial number at SerialIndex (0: none).
std::vector<uint8_t> UsbDeviceDescriptorBytes(uint16_t Vendor, uint16_t Product, uint8_t Class, uint8_t SubClass,
                                              uint8_t Protocol, uint8_t SerialIndex);
// A sound string descriptor of Text.
std::vector<uint8_t> UsbStringDescriptorBytes(const std::u16string &Text);
// A sound string descriptor 0 listing Ids.
std::vector<uint8_t> UsbLanguagesDescriptorBytes(const std::vector<uint16_t> &Ids);

// A mass-storage stick (its class given by its interface, so the device's
// class, subclass and protocol are 0) with English strings: Manufacturer at
// 1, Product at 2 and, when Serial is not empty, the serial number at 3.
UsbDeviceConfig UsbStickDevice(uint16_t Vendor, uint16_t Product, const std::u16string &Serial,
                               const std::u16string &Manufacturer = u"KVT", const std::u16string &ProductName = u"USB");

// Installs USB I/O answering from Config on Handle. EFI_INVALID_PARAMETER
// without a machine or a handle; the installation's status.
EFI_STATUS InstallUsbIo(EFI_HANDLE Handle, const UsbDeviceConfig &Config);
// Uninstalls it again; EFI_NOT_FOUND when Handle has none of these.
EFI_STATUS UninstallUsbIo(EFI_HANDLE Handle);

}  // namespace host
