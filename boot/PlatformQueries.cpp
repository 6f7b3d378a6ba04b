// The board's platform queries: the SATA port of a drive from its device
// path, its Disk Info channel and the chipset's M.2 registers; the processor
// generation and model; the storage-controller class; the board status byte.
#include "boot/PlatformQueries.h"

#include "Hardware.h"
#include "PlatformRegisterProtocol.h"
#include "efi/protocols/DiskInfo.h"
#include "efi/protocols/PciIo.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"

namespace {

EFI_GUID gDiskInfoGuid = EFI_DISK_INFO_PROTOCOL_GUID;
EFI_GUID gPciIoGuid = EFI_PCI_IO_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

#define CPUID_EXTENDED_SIGNATURE 0x80000001U

// Port maps: the IDE-mode index, the chipset's SATA controllers and the others.
const UINT8 kIdePorts[8] = {0, 1, 2, 3, 4, 5, 7, 0};
const UINT8 kChipsetPorts[8] = {1, 2, 5, 6, 3, 4, 7, 8};
const UINT8 kOtherPorts[8] = {5, 6, 5, 6, 5, 6, 1, 1};
// The channel of an M.2 SATA drive for each register choice.
const UINT8 kM2Channels[4] = {1, 3, 1, 5};
const UINT32 kChipsetSataIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022};
// The class test also knows the chipset's RAID controller.
const UINT32 kChipsetStorageIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022, 0x43BD1022};

struct GenerationRow {
  UINT32 Signature;
  UINT8 Code;
};
const GenerationRow kGenerations[] = {
    {0x00660F00, 1}, {0x00800F00, 2}, {0x00810F00, 3}, {0x00820F00, 4}, {0x00870F00, 5},
};

BOOLEAN ListedId(UINT32 Id, const UINT32 *Ids, UINTN Count) {
  for (UINTN I = 0; I < Count; I++)
    if (Ids[I] == Id) return TRUE;
  return FALSE;
}

UINT8 PortFrom(const UINT8 (&Map)[8], UINT32 Channel) {
  return Channel < 8 ? (UINT8)(Map[Channel] - 1) : SATA_PORT_NONE;
}

// Bit 0 or bit 7 set rules out an M.2 SATA drive.
BOOLEAN M2Free(UINT8 Value) { return (Value & 0x81) == 0; }

// The last PCI node's device and function and the last messaging node's
// subtype of Path; FALSE without either.
BOOLEAN PathNodes(const EFI_DEVICE_PATH_PROTOCOL *Path, UINT8 *Device, UINT8 *Function, UINT8 *Messaging) {
  UINTN Size = GetDevicePathSize(Path);
  BOOLEAN Pci = FALSE, Msg = FALSE;
  for (UINTN At = 0; At + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Size;) {
    const UINT8 *Node = (const UINT8 *)Path + At;
    UINTN Length = DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)Node);
    if (Node[0] == HARDWARE_DEVICE_PATH && Node[1] == HW_PCI_DP && Length >= 6) {
      *Function = Node[4];
      *Device = Node[5];
      Pci = TRUE;
    } else if (Node[0] == MESSAGING_DEVICE_PATH) {
      *Messaging = Node[1];
      Msg = TRUE;
    }
    At += Length;
  }
  return Pci && Msg;
}

// The PCI I/O of the controller on Path.
EFI_PCI_IO_PROTOCOL *PciIoOf(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  EFI_DEVICE_PATH_PROTOCOL *Remaining = (EFI_DEVICE_PATH_PROTOCOL *)Path;
  EFI_HANDLE Handle = NULL;
  EFI_PCI_IO_PROTOCOL *PciIo = NULL;
  if (Path == NULL || EFI_ERROR(Bs()->LocateDevicePath(&gPciIoGuid, &Remaining, &Handle)) ||
      EFI_ERROR(Bs()->HandleProtocol(Handle, &gPciIoGuid, (VOID **)&PciIo)))
    return NULL;
  return PciIo;
}

}  // namespace

UINT8 EFIAPI GetSataPortNumber(EFI_HANDLE Disk) {
  // 1.
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  EFI_DISK_INFO_PROTOCOL *DiskInfo = NULL;
  UINT8 Device = 0, Function = 0, Messaging = 0;
  if (EFI_ERROR(Bs()->HandleProtocol(Disk, &gDevicePathGuid, (VOID **)&Path)) ||
      !PathNodes(Path, &Device, &Function, &Messaging))
    return SATA_PORT_NONE;
  UINT32 Channel = 0, IdeDevice = 0;
  if (EFI_ERROR(Bs()->HandleProtocol(Disk, &gDiskInfoGuid, (VOID **)&DiskInfo)) ||
      EFI_ERROR(DiskInfo->WhichIde(DiskInfo, &Channel, &IdeDevice)))
    return SATA_PORT_NONE;
  // 2.
  if (Messaging == MSG_NVME_NAMESPACE_DP) return SATA_PORT_NONE;
  // 3.
  if (Messaging == MSG_ATAPI_DP) {
    UINT32 Index = Channel + 2 * (IdeDevice + (Function == 5 ? 2 : 0));
    return Index < ARRAY_SIZE(kIdePorts) ? kIdePorts[Index] : SATA_PORT_NONE;
  }
  // 4.
  EFI_PCI_IO_PROTOCOL *PciIo = PciIoOf(Path);
  UINT32 Id = 0;
  if (PciIo == NULL || EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, 1, &Id))) return SATA_PORT_NONE;
  if (Device == 0 && Function == 1 && ListedId(Id, kChipsetSataIds, ARRAY_SIZE(kChipsetSataIds)))
    return PortFrom(kChipsetPorts, Channel);
  UINT16 DeviceId = (UINT16)(Id >> 16);
  BOOLEAN CpuSata = Device == 0x11 && Function == 0;
  BOOLEAN ChipsetBridge = Device == 0 && (Function == 2 || Function == 0) && (DeviceId == 0x7901 || DeviceId == 0x7904);
  if (!CpuSata && !ChipsetBridge) return SATA_PORT_NONE;
  UINTN Generation = GetCpuGeneration() & 0xFF;
  UINTN Choice = 0;
  UINT8 State = 0;
  if (CpuSata) {
    State = MmioRead8(M2_STATE_REGISTER_CPU);
  } else if (Function == 2) {
    Choice = 1;
    State = MmioRead8(M2_STATE_REGISTER_CHIPSET);
  } else if (Generation == 3 || Generation == 4) {
    Choice = 2;
    State = MmioRead8(M2_STATE_REGISTER_CHIPSET);
  } else if (Generation == 5) {
    Choice = 3;
    State = MmioRead8(M2_STATE_REGISTER_LATE);
  }
  if (M2Free(State) && Channel == kM2Channels[Choice] && M2Free(MmioRead8(M2_SLOT_REGISTER))) return SATA_PORT_M2;
  return PortFrom(kOtherPorts, Channel);
}

UINTN EFIAPI GetCpuGeneration(VOID) {
  UINTN Code = CPU_GENERATION_NONE;
  for (const GenerationRow &Row : kGenerations) {
    UINT32 Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    AsmCpuid(CPUID_EXTENDED_SIGNATURE, 0, &Eax, &Ebx, &Ecx, &Edx);
    if ((Eax & 0x0FFF0F00) == Row.Signature && (Ebx >> 28) == 2) Code = Row.Code;
  }
  return Code;
}

BOOLEAN EFIAPI IsCpuModel800F80(VOID) {
  UINT32 Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  AsmCpuid(CPUID_EXTENDED_SIGNATURE, 0, &Eax, &Ebx, &Ecx, &Edx);
  return (Eax & 0x00FF0FF0) == 0x00800F80;
}

UINT16 EFIAPI IsNvmeOrAhciController(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  EFI_PCI_IO_PROTOCOL *PciIo = PciIoOf(Path);
  UINTN Segment = 0, Bus = 0, Device = 0, Function = 0;
  if (PciIo == NULL || EFI_ERROR(PciIo->GetLocation(PciIo, &Segment, &Bus, &Device, &Function)) || Bus > 0xFF ||
      Device > 0x1F || Function > 7)
    return 0;
  UINT64 Base = PCI_CONFIG_WINDOW + ((UINT64)Bus << 20) + ((UINT64)Device << 15) + ((UINT64)Function << 12);
  UINT16 Class = MmioRead16(Base + 0x0A);
  UINT16 Result = (UINT16)(Class & 0xFF00);
  if (Device == 0 && Function == 1 && ListedId(MmioRead32(Base), kChipsetStorageIds, ARRAY_SIZE(kChipsetStorageIds)))
    return Result;
  return (UINT16)(Result | ((Class == 0x0106 || Class == 0x0108) ? 1 : 0));
}

EFI_STATUS EFIAPI ReadPlatformStatusByte(UINT8 *LowNibble, UINT8 *Bit7) {
  EFI_GUID Guid = PLATFORM_REGISTER_PROTOCOL_GUID;
  PLATFORM_REGISTER_PROTOCOL *Registers = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Registers);
  if (EFI_ERROR(Status) || Registers == NULL) return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  UINT8 Value = 0;
  if (EFI_ERROR(Registers->Read8(Registers, PLATFORM_STATUS_REGISTER, &Value))) Value = 0;
  if (LowNibble != NULL) *LowNibble = Value & 0x0F;
  if (Bit7 != NULL) *Bit7 = (UINT8)(Value >> 7);
  return Status;
}
