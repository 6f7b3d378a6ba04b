#include "storage/LoadFileDevice.h"

#include <cstring>
#include <memory>

#include "core/Machine.h"
#include "efi/DevicePath.h"
#include "efi/protocols/LoadFile.h"

namespace host {
namespace {

struct Device {
  EFI_LOAD_FILE_PROTOCOL Protocol{};
  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> Path;
  EFI_HANDLE Handle = nullptr;
  LoadFileCalls Calls;
};

struct State {
  Machine *Owner = nullptr;
  std::vector<std::unique_ptr<Device>> Devices;
};
State gLoadFile;

Device *From(EFI_LOAD_FILE_PROTOCOL *This) {
  for (auto &D : gLoadFile.Devices)
    if (&D->Protocol == This) return D.get();
  return nullptr;
}

EFI_STATUS EFIAPI LoadFile(EFI_LOAD_FILE_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *FilePath, BOOLEAN,
                           UINTN *BufferSize, VOID *Buffer) {
  Device *D = From(This);
  if (D == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  D->Calls.LastPathWasDevice =
      FilePath != nullptr && std::memcmp(FilePath, D->Path.data(), D->Path.size()) == 0;
  if (Buffer == nullptr || *BufferSize < D->Bytes.size()) {
    D->Calls.SizeQueries++;
    *BufferSize = D->Bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, D->Bytes.data(), D->Bytes.size());
  *BufferSize = D->Bytes.size();
  D->Calls.Loads++;
  return EFI_SUCCESS;
}

// A hardware vendor node naming the device by its number, then the end node.
std::vector<uint8_t> DevicePathFor(size_t Number) {
  std::vector<uint8_t> P = {HARDWARE_DEVICE_PATH, 4, 20, 0};
  const EFI_GUID Vendor = {0x6A1EE763, 0xD47A, 0x43B4, {0xAA, 0xBE, 0xEF, 0x1D, 0xE2, 0xAB, 0x56, 0x00}};
  const uint8_t *G = reinterpret_cast<const uint8_t *>(&Vendor);
  P.insert(P.end(), G, G + 16);
  P[4 + 15] = (uint8_t)Number;
  P.insert(P.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return P;
}

}  // namespace

EFI_HANDLE AddLoadFileDevice(std::vector<uint8_t> Bytes) {
  if (gLoadFile.Owner != &Current()) gLoadFile = State{&Current(), {}};
  auto D = std::make_unique<Device>();
  D->Protocol.LoadFile = LoadFile;
  D->Bytes = std::move(Bytes);
  D->Path = DevicePathFor(gLoadFile.Devices.size());
  Device *Raw = D.get();
  gLoadFile.Devices.push_back(std::move(D));
  EFI_GUID LoadFileGuid = EFI_LOAD_FILE_PROTOCOL_GUID, PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallMultipleProtocolInterfaces(
          &Handle, &LoadFileGuid, &Raw->Protocol, &PathGuid, Raw->Path.data(), nullptr))) {
    gLoadFile.Devices.pop_back();
    return nullptr;
  }
  Raw->Handle = Handle;
  return Handle;
}

LoadFileCalls LoadFileDeviceCalls(EFI_HANDLE Handle) {
  if (gLoadFile.Owner != &Current()) return {};
  for (auto &D : gLoadFile.Devices)
    if (D->Handle == Handle) return D->Calls;
  return {};
}

}  // namespace host
