#include "storage/UsbIoDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/UsbIo.h"

namespace host {
namespace {

EFI_GUID gUsbIoGuid = EFI_USB_IO_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

constexpr size_t kDeviceDescriptorSize = sizeof(EFI_USB_DEVICE_DESCRIPTOR);
constexpr size_t kStringHeaderSize = 2;

// Proto first: the protocol's This is the device.
struct UsbDevice {
  EFI_USB_IO_PROTOCOL Proto{};
  EFI_HANDLE Handle = nullptr;
  UsbDeviceConfig Config;
  std::vector<uint16_t> LanguageTable;
};

struct UsbState {
  uint64_t MachineSerial = 0;
  std::vector<std::unique_ptr<UsbDevice>> Devices;
};

UsbState &State() {
  static auto *S = new UsbState;
  return *S;
}

// The devices of the current machine; those of an earlier one are dropped
// without uninstallation, their handles went with it.
std::vector<std::unique_ptr<UsbDevice>> &Devices() {
  UsbState &S = State();
  uint64_t Serial = HaveMachine() ? Current().Serial() : 0;
  if (S.MachineSerial != Serial) {
    S.Devices.clear();
    S.MachineSerial = Serial;
  }
  return S.Devices;
}

UsbDevice *FromThis(EFI_USB_IO_PROTOCOL *This) {
  for (auto &D : Devices())
    if (&D->Proto == This) return D.get();
  return nullptr;
}

// The characters of a string descriptor that lie inside both its length
// byte and the bytes that arrived; an odd byte at the end is no character.
// False when it is not a string descriptor at all.
bool StringCharacters(const std::vector<uint8_t> &Raw, std::vector<uint16_t> *Out) {
  Out->clear();
  if (Raw.size() < kStringHeaderSize || Raw[1] != USB_DESC_TYPE_STRING) return false;
  size_t Length = std::min<size_t>(Raw[0], Raw.size());
  if (Length < kStringHeaderSize) return true;
  size_t Count = (Length - kStringHeaderSize) / 2;
  for (size_t I = 0; I < Count; I++)
    Out->push_back((uint16_t)(Raw[kStringHeaderSize + 2 * I] | (Raw[kStringHeaderSize + 2 * I + 1] << 8)));
  return true;
}

EFI_STATUS EFIAPI GetDeviceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Descriptor) {
  UsbDevice *D = FromThis(This);
  if (D == nullptr || Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  const std::vector<uint8_t> &Raw = D->Config.DeviceDescriptor;
  // A device whose descriptor is short or of another type is not enumerated.
  if (Raw.size() < kDeviceDescriptorSize || Raw[0] < kDeviceDescriptorSize || Raw[1] != USB_DESC_TYPE_DEVICE)
    return EFI_DEVICE_ERROR;
  std::memcpy(Descriptor, Raw.data(), kDeviceDescriptorSize);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetSupportedLanguages(EFI_USB_IO_PROTOCOL *This, UINT16 **Table, UINT16 *TableSize) {
  UsbDevice *D = FromThis(This);
  if (D == nullptr || Table == nullptr || TableSize == nullptr) return EFI_INVALID_PARAMETER;
  // A device without a sound language list has no strings: an empty table.
  if (!StringCharacters(D->Config.Languages, &D->LanguageTable)) D->LanguageTable.clear();
  *Table = D->LanguageTable.empty() ? nullptr : (UINT16 *)D->LanguageTable.data();
  *TableSize = (UINT16)(D->LanguageTable.size() * sizeof(UINT16));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetStringDescriptor(EFI_USB_IO_PROTOCOL *This, UINT16 LangId, UINT8 StringId, CHAR16 **String) {
  UsbDevice *D = FromThis(This);
  if (D == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  *String = nullptr;
  auto It = D->Config.Strings.find({LangId, StringId});
  if (StringId == 0 || It == D->Config.Strings.end()) return EFI_NOT_FOUND;
  std::vector<uint16_t> Chars;
  if (!StringCharacters(It->second, &Chars)) return EFI_DEVICE_ERROR;
  if (Chars.empty()) return EFI_NOT_FOUND;
  VOID *Buffer = nullptr;
  EFI_STATUS Status =
      Current().BootServices()->AllocatePool(EfiBootServicesData, (Chars.size() + 1) * sizeof(CHAR16), &Buffer);
  if (EFI_ERROR(Status)) return Status;
  CHAR16 *Out = (CHAR16 *)Buffer;
  for (size_t I = 0; I < Chars.size(); I++) Out[I] = Chars[I];
  Out[Chars.size()] = 0;
  *String = Out;
  return EFI_SUCCESS;
}

std::string TraceText(EFI_HANDLE Handle, const UsbDeviceConfig &Config) {
  VOID *Path = nullptr;
  std::string Text = "(no device path)";
  if (Current().BootServices()->HandleProtocol(Handle, &gDevicePathGuid, &Path) == EFI_SUCCESS && Path != nullptr)
    Text = DevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)Path);
  const std::vector<uint8_t> &Raw = Config.DeviceDescriptor;
  unsigned Vendor = Raw.size() >= 10 ? (unsigned)(Raw[8] | (Raw[9] << 8)) : 0;
  unsigned Product = Raw.size() >= 12 ? (unsigned)(Raw[10] | (Raw[11] << 8)) : 0;
  char Ids[48];
  std::snprintf(Ids, sizeof Ids, " vendor=0x%04X product=0x%04X", Vendor, Product);
  return Text + Ids;
}

}  // namespace

std::vector<uint8_t> UsbDeviceDescriptorBytes(uint16_t Vendor, uint16_t Product, uint8_t Class, uint8_t SubClass,
                                              uint8_t Protocol, uint8_t SerialIndex) {
  return {(uint8_t)kDeviceDescriptorSize,
          USB_DESC_TYPE_DEVICE,
          0x00,
          0x02,  // USB 2.0
          Class,
          SubClass,
          Protocol,
          64,
          (uint8_t)Vendor,
          (uint8_t)(Vendor >> 8),
          (uint8_t)Product,
          (uint8_t)(Product >> 8),
          0x00,
          0x01,
          1,
          2,
          SerialIndex,
          1};
}

std::vector<uint8_t> UsbStringDescriptorBytes(const std::u16string &Text) {
  std::vector<uint8_t> Raw = {(uint8_t)(kStringHeaderSize + 2 * Text.size()), USB_DESC_TYPE_STRING};
  for (char16_t C : Text) {
    Raw.push_back((uint8_t)C);
    Raw.push_back((uint8_t)(C >> 8));
  }
  return Raw;
}

std::vector<uint8_t> UsbLanguagesDescriptorBytes(const std::vector<uint16_t> &Ids) {
  return UsbStringDescriptorBytes(std::u16string(Ids.begin(), Ids.end()));
}

UsbDeviceConfig UsbStickDevice(uint16_t Vendor, uint16_t Product, const std::u16string &Serial,
                               const std::u16string &Manufacturer, const std::u16string &ProductName) {
  UsbDeviceConfig C;
  C.DeviceDescriptor = UsbDeviceDescriptorBytes(Vendor, Product, 0, 0, 0, Serial.empty() ? 0 : 3);
  C.Languages = UsbLanguagesDescriptorBytes({kUsbLanguageEnglish});
  C.Strings[{kUsbLanguageEnglish, 1}] = UsbStringDescriptorBytes(Manufacturer);
  C.Strings[{kUsbLanguageEnglish, 2}] = UsbStringDescriptorBytes(ProductName);
  if (!Serial.empty()) C.Strings[{kUsbLanguageEnglish, 3}] = UsbStringDescriptorBytes(Serial);
  return C;
}

EFI_STATUS InstallUsbIo(EFI_HANDLE Handle, const UsbDeviceConfig &Config) {
  if (!HaveMachine() || Handle == nullptr) return EFI_INVALID_PARAMETER;
  RegisterGuidName(gUsbIoGuid, "UsbIo");
  auto D = std::make_unique<UsbDevice>();
  D->Proto.UsbGetDeviceDescriptor = GetDeviceDescriptor;
  D->Proto.UsbGetStringDescriptor = GetStringDescriptor;
  D->Proto.UsbGetSupportedLanguages = GetSupportedLanguages;
  D->Config = Config;
  D->Handle = Handle;
  EFI_HANDLE H = Handle;
  EFI_STATUS Status =
      Current().BootServices()->InstallProtocolInterface(&H, &gUsbIoGuid, EFI_NATIVE_INTERFACE, &D->Proto);
  if (EFI_ERROR(Status)) return Status;
  TraceLine("usb", "add %s", TraceText(Handle, Config).c_str());
  Devices().push_back(std::move(D));
  return EFI_SUCCESS;
}

EFI_STATUS UninstallUsbIo(EFI_HANDLE Handle) {
  auto &List = Devices();
  auto It = std::find_if(List.begin(), List.end(), [&](const auto &D) { return D->Handle == Handle; });
  if (It == List.end()) return EFI_NOT_FOUND;
  EFI_STATUS Status = Current().BootServices()->UninstallProtocolInterface(Handle, &gUsbIoGuid, &(*It)->Proto);
  if (EFI_ERROR(Status)) return Status;
  List.erase(It);
  return EFI_SUCCESS;
}

}  // namespace host
