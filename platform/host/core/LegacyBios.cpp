/*
 * Publishes a Legacy BIOS protocol whose BBS table mirrors a device list given by the host.
 * InstallLegacyBios fills gLegacy and installs the protocol; callers then fetch the table through
 * GetBbsInfo, may write priorities into it, and call LegacyBoot, which picks an entry and either
 * returns an error or throws BootEnded. The state is a single global record, so a second install
 * replaces the first. The protocol calls and the accessors pass through Live() before they touch
 * that record.
 */
#include "core/LegacyBios.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Trace.h"

namespace host {
namespace {

// The entries carry no real-mode description pointer (there is no memory
// below 1 MiB here); the descriptions only name the device in the trace.
struct LegacyState {
  const Machine *Owner = nullptr;
  EFI_LEGACY_BIOS_PROTOCOL Protocol{};
  std::vector<BBS_TABLE> Table;
  std::vector<LegacyDevice> Devices;
  std::vector<uint16_t> Calls;
};
LegacyState gLegacy;

// Current() aborts when there is no machine, so the accessors built on this need one to exist.
bool Live() { return gLegacy.Owner == &Current() && !gLegacy.Table.empty(); }

const char *TypeName(uint16_t Type) {
  switch (Type) {
    case BBS_FLOPPY: return "FDD";
    case BBS_HARDDISK: return "HDD";
    case BBS_CDROM: return "CD/DVD";
    case BBS_USB: return "USB";
    case BBS_EMBED_NETWORK: return "Network";
    case BBS_BEV_DEVICE: return "BEV";
  }
  return "Other";
}

// The entry LegacyBoot takes: the best priority set, else the first of Type.
int ChooseEntry(uint16_t Type) {
  int Best = -1;
  for (size_t I = 0; I < gLegacy.Table.size(); I++) {
    uint16_t P = gLegacy.Table[I].BootPriority;
    // The strict comparison keeps the earlier entry on a tie: priorities 3, 1, 1 choose index 1.
    if (P < BBS_DO_NOT_BOOT_FROM && (Best < 0 || P < gLegacy.Table[(size_t)Best].BootPriority)) Best = (int)I;
  }
  // Type 0 means no boot option was passed, so there is no type to fall back on and the result
  // stays -1.
  if (Best >= 0 || Type == 0) return Best;
  for (size_t I = 0; I < gLegacy.Table.size(); I++) {
    uint16_t P = gLegacy.Table[I].BootPriority;
    // An unprioritized entry qualifies here although the first loop skipped it.
    if (gLegacy.Table[I].DeviceType == Type && P != BBS_IGNORE_ENTRY && P != BBS_DO_NOT_BOOT_FROM) return (int)I;
  }
  return -1;
}

EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL *This, BBS_BBS_DEVICE_PATH *BootOption, UINT32, VOID *) {
  if (This != &gLegacy.Protocol || !Live()) return EFI_INVALID_PARAMETER;
  uint16_t Type = 0;
  // Copying the bytes avoids assuming that the caller's device path is aligned.
  if (BootOption != nullptr) std::memcpy(&Type, &BootOption->DeviceType, sizeof Type);
  // Recorded before the choice, so a call that finds no device still shows up in LegacyBootCalls.
  gLegacy.Calls.push_back(Type);
  int Entry = ChooseEntry(Type);
  if (Entry < 0) {
    TraceLine("legacy", "boot: no device");
    return EFI_NOT_FOUND;
  }
  const LegacyDevice &D = gLegacy.Devices[(size_t)Entry];
  std::string Text = std::string(TypeName(D.DeviceType)) + " " + D.Description;
  if (!D.Bootable) {
    TraceLine("legacy", "boot %s failed", Text.c_str());
    return EFI_DEVICE_ERROR;
  }
  TraceLine("legacy", "boot %s priority=%u", Text.c_str(), (unsigned)gLegacy.Table[(size_t)Entry].BootPriority);
  throw BootEnded{BootEnded::Booted, EfiResetCold, "legacy " + Text};
}

EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL *This, UINT16 *HddCount, HDD_INFO **HddInfo, UINT16 *BbsCount,
                             BBS_TABLE **BbsTable) {
  if (This != &gLegacy.Protocol || !Live()) return EFI_INVALID_PARAMETER;
  if (HddCount != nullptr) *HddCount = 0;
  if (HddInfo != nullptr) *HddInfo = nullptr;
  if (BbsCount != nullptr) *BbsCount = (UINT16)gLegacy.Table.size();
  // Hands out the table's own storage, not a copy: priorities the caller writes here are what the
  // next LegacyBoot reads.
  if (BbsTable != nullptr) *BbsTable = gLegacy.Table.data();
  return EFI_SUCCESS;
}

}  // namespace

EFI_HANDLE InstallLegacyBios(const std::vector<LegacyDevice> &Devices) {
  if (Devices.empty()) return nullptr;
  gLegacy = LegacyState{};
  gLegacy.Owner = &Current();
  gLegacy.Devices = Devices;
  gLegacy.Protocol.LegacyBoot = LegacyBoot;
  gLegacy.Protocol.GetBbsInfo = GetBbsInfo;
  for (const LegacyDevice &D : Devices) {
    BBS_TABLE E{};
    E.BootPriority = D.BootPriority;
    E.Bus = D.Bus;
    E.Device = D.Device;
    E.Function = D.Function;
    E.DeviceType = D.DeviceType;
    E.AssignedDriveNumber = D.DriveNumber;
    uint64_t Handle = (uint64_t)(uintptr_t)D.Handle;
    // The handle is split over two 32-bit fields, low half first: 0x123456780 gives IBV1 =
    // 0x23456780 and IBV2 = 0x1.
    E.IBV1 = (uint32_t)Handle;
    E.IBV2 = (uint32_t)(Handle >> 32);
    gLegacy.Table.push_back(E);
  }
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE,
                                                                    &gLegacy.Protocol))) {
    // Clearing the record makes Live() false, so a failed install leaves no protocol or table
    // visible.
    gLegacy = LegacyState{};
    return nullptr;
  }
  TraceLine("legacy", "bios installed with %zu BBS entries", Devices.size());
  return Handle;
}

EFI_LEGACY_BIOS_PROTOCOL *LegacyBiosProtocol() { return Live() ? &gLegacy.Protocol : nullptr; }

std::vector<BBS_TABLE> LegacyBbsTable() { return Live() ? gLegacy.Table : std::vector<BBS_TABLE>(); }

const std::vector<uint16_t> &LegacyBootCalls() {
  static const std::vector<uint16_t> kNone;
  return Live() ? gLegacy.Calls : kNone;
}

}  // namespace host
