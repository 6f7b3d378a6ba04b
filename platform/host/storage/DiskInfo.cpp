#include "storage/DiskInfo.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace host {
namespace {

void PutWord(std::vector<uint8_t> &D, size_t Word, uint16_t V) {
  D[Word * 2] = (uint8_t)V;
  D[Word * 2 + 1] = (uint8_t)(V >> 8);
}

std::string Padded(const std::string &S, size_t Length) {
  std::string Out = S.substr(0, Length);
  for (char &C : Out)
    if ((unsigned char)C < 0x20 || (unsigned char)C > 0x7E) C = ' ';
  Out.resize(Length, ' ');
  return Out;
}

// ATA strings hold the first character of each pair in the high byte of its word.
void PutAtaString(std::vector<uint8_t> &D, size_t FirstWord, size_t Words, const std::string &S) {
  std::string P = Padded(S, Words * 2);
  for (size_t I = 0; I < Words; I++) {
    D[(FirstWord + I) * 2] = (uint8_t)P[2 * I + 1];
    D[(FirstWord + I) * 2 + 1] = (uint8_t)P[2 * I];
  }
}

void PutAscii(std::vector<uint8_t> &D, size_t Offset, size_t Length, const std::string &S) {
  std::string P = Padded(S, Length);
  std::memcpy(&D[Offset], P.data(), Length);
}

// Erase times count units of two minutes; 255 means longer than 508 minutes.
uint16_t EraseTimeWord(uint16_t Minutes) { return (uint16_t)std::min(255, (Minutes + 1) / 2); }

uint16_t SecurityStatusWord(const AtaSecurityState &S) {
  if (!S.Supported) return 0;
  uint16_t W = 1u << 0;
  if (S.Enabled) W |= 1u << 1;
  if (S.Locked) W |= 1u << 2;
  if (S.Frozen) W |= 1u << 3;
  if (S.CountExpired) W |= 1u << 4;
  if (S.EnhancedEraseSupported) W |= 1u << 5;
  if (S.MasterMaximum) W |= 1u << 8;
  return W;
}

}  // namespace

std::vector<uint8_t> BuildAtaIdentify(const DriveIdentity &Id) {
  std::vector<uint8_t> D(512, 0);
  const AtaSecurityState &Sec = Id.Security;
  PutWord(D, 0, 0x0040);  // fixed ATA device
  PutWord(D, 1, 16383);
  PutWord(D, 3, 16);
  PutWord(D, 6, 63);
  PutAtaString(D, 10, 10, Id.Serial);
  PutAtaString(D, 23, 4, Id.Firmware);
  PutAtaString(D, 27, 20, Id.Model);
  PutWord(D, 47, 0x8010);
  PutWord(D, 49, 0x0300);  // LBA and DMA
  PutWord(D, 53, 0x0006);
  PutWord(D, 59, 0x0110);
  uint32_t Sectors28 = (uint32_t)std::min<uint64_t>(Id.Sectors, 0x0FFFFFFF);
  PutWord(D, 60, (uint16_t)Sectors28);
  PutWord(D, 61, (uint16_t)(Sectors28 >> 16));
  PutWord(D, 63, 0x0007);
  PutWord(D, 64, 0x0003);
  for (size_t W = 65; W <= 68; W++) PutWord(D, W, 120);
  PutWord(D, 75, 0x001F);
  PutWord(D, 76, 0x010E);  // NCQ, SATA generations 1 to 3
  PutWord(D, 80, 0x07F0);
  uint16_t Security = Sec.Supported ? 0x0002 : 0;
  PutWord(D, 82, (uint16_t)(0x7069 | Security));
  PutWord(D, 83, 0x7400);
  PutWord(D, 84, 0x4000);
  PutWord(D, 85, (uint16_t)(0x7069 | (Sec.Supported && Sec.Enabled ? 0x0002 : 0)));
  PutWord(D, 86, 0x3400);
  PutWord(D, 87, 0x4000);
  PutWord(D, 88, 0x407F);
  if (Sec.Supported) {
    PutWord(D, 89, EraseTimeWord(Sec.EraseTimeMinutes));
    PutWord(D, 90, EraseTimeWord(Sec.EnhancedEraseTimeMinutes));
    PutWord(D, 92, Sec.MasterPasswordId);
  }
  for (size_t I = 0; I < 4; I++) PutWord(D, 100 + I, (uint16_t)(Id.Sectors >> (16 * I)));
  PutWord(D, 106, 0x4000);
  PutWord(D, 128, SecurityStatusWord(Sec));
  PutWord(D, 217, Id.SolidState ? 1 : 7200);
  uint8_t Sum = 0xA5;
  for (size_t I = 0; I < 510; I++) Sum = (uint8_t)(Sum + D[I]);
  D[510] = 0xA5;
  D[511] = (uint8_t)(0x100 - Sum);
  return D;
}

std::vector<uint8_t> BuildNvmeIdentify(const DriveIdentity &Id) {
  std::vector<uint8_t> D(4096, 0);
  D[0] = (uint8_t)Id.PciVendorId;
  D[1] = (uint8_t)(Id.PciVendorId >> 8);
  D[2] = D[0];
  D[3] = D[1];
  PutAscii(D, 4, 20, Id.Serial);
  PutAscii(D, 24, 40, Id.Model);
  PutAscii(D, 64, 8, Id.Firmware);
  D[72] = 6;  // recommended arbitration burst
  if (Id.Security.Supported) D[256] = 0x01;  // security send and receive
  D[516] = 1;  // one namespace
  return D;
}

std::vector<uint8_t> BuildScsiInquiry(const DriveIdentity &Id, bool CdRom) {
  std::vector<uint8_t> D(36, 0);
  D[0] = CdRom ? 0x05 : 0x00;
  D[1] = 0x80;  // removable medium
  D[2] = 0x04;
  D[3] = 0x02;
  D[4] = 31;
  size_t Space = Id.Model.find(' ');
  std::string Vendor = Space == std::string::npos ? Id.Model : Id.Model.substr(0, Space);
  std::string Product = Space == std::string::npos ? std::string() : Id.Model.substr(Space + 1);
  PutAscii(D, 8, 8, Vendor);
  PutAscii(D, 16, 16, Product);
  PutAscii(D, 32, 4, Id.Firmware);
  return D;
}

namespace storage {
namespace {

std::map<const EFI_DISK_INFO_PROTOCOL *, DiskInfoDevice *> &Infos() {
  static auto *M = new std::map<const EFI_DISK_INFO_PROTOCOL *, DiskInfoDevice *>;
  return *M;
}

DiskInfoDevice *FromThis(EFI_DISK_INFO_PROTOCOL *This) {
  auto It = Infos().find(This);
  return It == Infos().end() ? nullptr : It->second;
}

EFI_STATUS CopyOut(const std::vector<uint8_t> &Data, VOID *Buffer, UINT32 *Size) {
  if (Size == nullptr) return EFI_INVALID_PARAMETER;
  if (Data.empty()) return EFI_NOT_FOUND;
  if (*Size < Data.size()) {
    *Size = (UINT32)Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(Buffer, Data.data(), Data.size());
  *Size = (UINT32)Data.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Inquiry(EFI_DISK_INFO_PROTOCOL *This, VOID *Data, UINT32 *Size) {
  DiskInfoDevice *D = FromThis(This);
  return D == nullptr ? EFI_INVALID_PARAMETER : CopyOut(D->Inquiry, Data, Size);
}

EFI_STATUS EFIAPI Identify(EFI_DISK_INFO_PROTOCOL *This, VOID *Data, UINT32 *Size) {
  DiskInfoDevice *D = FromThis(This);
  return D == nullptr ? EFI_INVALID_PARAMETER : CopyOut(D->Identify, Data, Size);
}

EFI_STATUS EFIAPI SenseData(EFI_DISK_INFO_PROTOCOL *This, VOID *, UINT32 *Size, UINT8 *Number) {
  if (FromThis(This) == nullptr || Size == nullptr || Number == nullptr) return EFI_INVALID_PARAMETER;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL *This, UINT32 *Channel, UINT32 *Device) {
  DiskInfoDevice *D = FromThis(This);
  if (D == nullptr || Channel == nullptr || Device == nullptr) return EFI_INVALID_PARAMETER;
  if (D->Bus != DiskInfoBus::Ahci) return EFI_UNSUPPORTED;
  *Channel = D->Channel;
  *Device = D->Device;
  return EFI_SUCCESS;
}

}  // namespace

DiskInfoDevice::~DiskInfoDevice() { Infos().erase(&Proto); }

std::unique_ptr<DiskInfoDevice> NewDiskInfo(DiskInfoBus Bus) {
  static const EFI_GUID Ahci = EFI_DISK_INFO_AHCI_INTERFACE_GUID;
  static const EFI_GUID Nvme = EFI_DISK_INFO_NVME_INTERFACE_GUID;
  static const EFI_GUID Usb = EFI_DISK_INFO_USB_INTERFACE_GUID;
  auto D = std::make_unique<DiskInfoDevice>();
  D->Bus = Bus;
  D->Proto.Interface = Bus == DiskInfoBus::Ahci ? Ahci : Bus == DiskInfoBus::Nvme ? Nvme : Usb;
  D->Proto.Inquiry = Inquiry;
  D->Proto.Identify = Identify;
  D->Proto.SenseData = SenseData;
  D->Proto.WhichIde = WhichIde;
  Infos()[&D->Proto] = D.get();
  return D;
}

}  // namespace storage
}  // namespace host
