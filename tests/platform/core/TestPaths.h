// Device path building blocks for the core tests.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace testpaths {

using Bytes = std::vector<uint8_t>;

// A node starts with four bytes: type, subtype and a 16-bit length, low byte first, that counts
// the header too. Six data bytes give a length of 10, stored as 0A 00. Data may hold at most 65531
// bytes for the length to fit.
inline Bytes Node(uint8_t Type, uint8_t SubType, const Bytes &Data) {
  Bytes N = {Type, SubType, (uint8_t)(Data.size() + 4), (uint8_t)((Data.size() + 4) >> 8)};
  N.insert(N.end(), Data.begin(), Data.end());
  return N;
}

// Copies the object's bytes in the host's order, so T has to be trivially copyable.
template <class T> Bytes Raw(const T &V) {
  Bytes B(sizeof V);
  std::memcpy(B.data(), &V, sizeof V);
  return B;
}

inline Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

inline Bytes PciRoot(uint32_t Uid) { return Node(ACPI_DEVICE_PATH, ACPI_DP, Cat({Raw<uint32_t>(0x0A0341D0), Raw(Uid)})); }
// The node stores the function before the device, the reverse of the parameters: Pci(3, 1) holds
// 01 03.
inline Bytes Pci(uint8_t Device, uint8_t Function) { return Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {Function, Device}); }
inline Bytes Sata(uint16_t Port, uint16_t Multiplier, uint16_t Lun) {
  return Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, Cat({Raw(Port), Raw(Multiplier), Raw(Lun)}));
}
// The zeroed extra unit is the terminator, so a one-letter name gives 4 data bytes.
inline Bytes File(const std::u16string &Name) {
  Bytes Data((Name.size() + 1) * 2, 0);
  std::memcpy(Data.data(), Name.data(), Name.size() * 2);
  return Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, Data);
}
inline Bytes FvVolume(const EFI_GUID &Name) { return Node(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, Raw(Name)); }
inline Bytes FvFile(const EFI_GUID &Name) { return Node(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, Raw(Name)); }
inline Bytes EndInstance() { return Node(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, {}); }
inline Bytes End() { return Node(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {}); }

// The nodes followed by an end node.
inline Bytes Path(std::initializer_list<Bytes> Nodes) {
  Bytes Out;
  for (const Bytes &N : Nodes) Out.insert(Out.end(), N.begin(), N.end());
  Bytes E = End();
  Out.insert(Out.end(), E.begin(), E.end());
  return Out;
}

// The pointer refers to B's storage and holds only while B lives and is not resized.
inline EFI_DEVICE_PATH_PROTOCOL *Dp(Bytes &B) { return (EFI_DEVICE_PATH_PROTOCOL *)B.data(); }
inline const EFI_DEVICE_PATH_PROTOCOL *Dp(const Bytes &B) { return (const EFI_DEVICE_PATH_PROTOCOL *)B.data(); }

}  // namespace testpaths
