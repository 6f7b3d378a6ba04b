// Disk Info of the simulated drives: ATA IDENTIFY data for SATA disks, the
// NVMe Identify Controller data for NVMe disks and SCSI INQUIRY data for USB
// drives, with WhichIde giving the SATA port.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/DiskInfo.h"

namespace host {

// The ATA security feature set as IDENTIFY words 82, 85, 89, 90, 92 and 128 report it.
struct AtaSecurityState {
  bool Supported = true;
  bool Enabled = false;  // a user password is set
  bool Locked = false;
  bool Frozen = false;
  bool CountExpired = false;         // the drive's unlock attempt counter ran out
  bool EnhancedEraseSupported = true;
  bool MasterMaximum = false;        // master password capability: false high, true maximum
  uint16_t EraseTimeMinutes = 2;     // normal and enhanced erase times, in minutes
  uint16_t EnhancedEraseTimeMinutes = 2;
  uint16_t MasterPasswordId = 0xFFFE;
  // What the drive keeps to itself: its passwords (at most 32 bytes each) and
  // the unlock attempts left until the next power cycle.
  std::string UserPassword;
  std::string MasterPassword;
  uint8_t AttemptsLeft = 5;
};

// What a drive says about itself. Strings are ASCII, cut or padded with spaces
// to their fields (model 40, serial 20, firmware 8 characters).
struct DriveIdentity {
  std::string Model;
  std::string Serial;
  std::string Firmware;
  uint64_t Sectors = 0;  // 512-byte sectors (ATA) or blocks (NVMe namespace)
  bool SolidState = true;
  AtaSecurityState Security;
  uint16_t PciVendorId = 0x1D1D;  // NVMe controller vendor, for Identify Controller
};

// 512 bytes: the ATA IDENTIFY DEVICE data, strings byte-swapped within words,
// word 255 the signature 0xA5 and the checksum that makes all bytes sum to 0.
std::vector<uint8_t> BuildAtaIdentify(const DriveIdentity &Id);

// 4096 bytes: the NVMe Identify Controller data (vendor, serial, model,
// firmware; security send/receive reported as supported when Security.Supported).
std::vector<uint8_t> BuildNvmeIdentify(const DriveIdentity &Id);

// 36 bytes: standard SCSI INQUIRY data of a USB drive (vendor 8, product 16,
// revision 4 characters from Model split at its first space and Firmware).
std::vector<uint8_t> BuildScsiInquiry(const DriveIdentity &Id, bool CdRom);

namespace storage {

enum class DiskInfoBus { Ahci, Nvme, Usb };

struct DiskInfoDevice {
  EFI_DISK_INFO_PROTOCOL Proto{};
  DiskInfoBus Bus = DiskInfoBus::Ahci;
  std::vector<uint8_t> Identify;  // empty: Identify answers EFI_NOT_FOUND
  std::vector<uint8_t> Inquiry;   // empty: Inquiry answers EFI_NOT_FOUND
  UINT32 Channel = 0;             // the SATA port
  UINT32 Device = 0;              // the port multiplier port
  ~DiskInfoDevice();
};

std::unique_ptr<DiskInfoDevice> NewDiskInfo(DiskInfoBus Bus);

}  // namespace storage
}  // namespace host
