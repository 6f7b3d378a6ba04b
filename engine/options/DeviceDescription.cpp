// The description of a device from the messaging nodes of its device path:
// "SATA 2", "USB 3", "Network IPv4 Device 0"... in the system's own strings.
// Device paths come from other drivers: a node is read only inside its own
// length and only when it holds the fields its text needs, and the walk stops
// at a node whose length is impossible.
#include "efi/DevicePath.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/options/OptionLists.h"
#include "engine/core/Print.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"

namespace {

// Word 76 of the identify data: the Serial ATA capabilities.
#define IDENTIFY_SATA_WORD_OFFSET (76 * 2)
#define IDENTIFY_SATA_BITS 0x0006
// Bytes of a MAC address that is shown for the Ethernet interface types.
#define ETHERNET_ADDRESS_BYTES 6
#define MAC_ADDRESS_BYTES 32

// Formats string Id of the own package into Out (at most 50 characters).
BOOLEAN EFIAPI FormatOwnString(CHAR16 *Out, UINTN Id, ...) {
  PoolPtr<CHAR16> Format(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, (EFI_STRING_ID)Id, NULL));
  if (!Format) return FALSE;
  VA_LIST Marker;
  VA_START(Marker, Id);
  VPrintToBuffer(Out, DEVICE_DESCRIPTION_CHARS, Format, Marker);
  VA_END(Marker);
  return TRUE;
}

struct DescribeContext {
  UINTN DriveIndex;
  const UINT8 *Table;
  UINTN TableSize;
};

// Whether the identify data of the drive reports Serial ATA.
BOOLEAN DriveIsSerialAta(const DescribeContext &C) {
  if (C.Table == NULL || C.DriveIndex == 0) return FALSE;
  UINTN Record = (C.DriveIndex - 1) / 2;
  if (Record > C.TableSize / IDENTIFY_RECORD_SIZE) return FALSE;
  UINTN At = Record * IDENTIFY_RECORD_SIZE +
             ((C.DriveIndex % 2) != 0 ? IDENTIFY_ODD_DRIVE_OFFSET : IDENTIFY_EVEN_DRIVE_OFFSET) +
             IDENTIFY_SATA_WORD_OFFSET;
  if (At + 2 > C.TableSize) return FALSE;
  UINT16 Word = ReadUint16(C.Table + At);
  return Word != 0xFFFF && (Word & IDENTIFY_SATA_BITS) != 0;
}

typedef BOOLEAN (*NODE_DESCRIBER)(const UINT8 *Node, const DescribeContext &C, CHAR16 *Out);

BOOLEAN Atapi(const UINT8 *Node, const DescribeContext &C, CHAR16 *Out) {
  UINT32 Position = (UINT32)Node[4] * 2 + Node[5];
  if (DriveIsSerialAta(C)) return FormatOwnString(Out, 17, Position);
  if (Position > 3) return FALSE;  // neither primary nor secondary
  return FormatOwnString(Out, (UINTN)13 + Position);
}
BOOLEAN Scsi(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 90, (UINT32)ReadUint16(Node + 4), (UINT32)ReadUint16(Node + 6));
}
BOOLEAN FibreChannel(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 91, ReadUint64(Node + 8), ReadUint64(Node + 16));
}
BOOLEAN Ieee1394(const UINT8 *, const DescribeContext &, CHAR16 *Out) { return FormatOwnString(Out, 92); }
BOOLEAN Usb(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 89, (UINT32)Node[4]);
}
BOOLEAN I2o(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 93, ReadUint32(Node + 4));
}
BOOLEAN InfiniBand(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 94, ReadUint64(Node + 40));  // the device id
}
BOOLEAN Vendor(const UINT8 *, const DescribeContext &, CHAR16 *Out) { return FormatOwnString(Out, 95); }
// The address field holds bytes, not text: it is shown as hexadecimal digits,
// six bytes for the Ethernet interface types and the whole field otherwise.
BOOLEAN Mac(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  UINT8 IfType = ReadUint16(Node + 2) > 36 ? Node[36] : 0;
  UINTN Bytes = IfType <= 1 ? ETHERNET_ADDRESS_BYTES : MAC_ADDRESS_BYTES;
  static const CHAR8 kDigits[] = "0123456789ABCDEF";
  CHAR8 Text[2 * MAC_ADDRESS_BYTES + 1];
  for (UINTN I = 0; I < Bytes; I++) {
    Text[2 * I] = kDigits[Node[4 + I] >> 4];
    Text[2 * I + 1] = kDigits[Node[4 + I] & 0xF];
  }
  Text[2 * Bytes] = 0;
  return FormatOwnString(Out, 96, Text);
}
BOOLEAN Ipv4(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 97, (UINT32)ReadUint16(Node + 12));  // local port
}
BOOLEAN Ipv6(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 98, (UINT32)ReadUint16(Node + 36));  // local port
}
BOOLEAN Uart(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 99, ReadUint64(Node + 8));
}
BOOLEAN UsbClass(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  UINT8 Class = Node[8];
  UINT16 Id = Class == 5 ? 101 : Class == 8 ? 102 : 100;
  return FormatOwnString(Out, Id, (UINT32)Class);
}
BOOLEAN UsbLogicalUnit(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 103, (UINT32)Node[4]);
}
BOOLEAN Sata(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 104, (UINT32)ReadUint16(Node + 4));  // HBA port
}
BOOLEAN Iscsi(const UINT8 *Node, const DescribeContext &, CHAR16 *Out) {
  return FormatOwnString(Out, 105, ReadUint64(Node + 8));  // LUN
}

// The messaging subtypes that are described, each with the bytes of the
// node that its text reads.
struct NODE_RULE {
  UINT8 SubType;
  UINT8 Needs;
  NODE_DESCRIBER Describe;
};
const NODE_RULE kRules[] = {
    {1, 6, Atapi},           {2, 8, Scsi},      {3, 24, FibreChannel},
    {4, 4, Ieee1394},        {5, 5, Usb},       {6, 8, I2o},
    {9, 48, InfiniBand},     {10, 4, Vendor},   {11, 36, Mac},
    {12, 14, Ipv4},          {13, 38, Ipv6},    {14, 16, Uart},
    {15, 9, UsbClass},       {17, 5, UsbLogicalUnit}, {18, 6, Sata},
    {19, 16, Iscsi},
};

const NODE_RULE *RuleFor(UINT8 SubType) {
  for (const NODE_RULE &R : kRules)
    if (R.SubType == SubType) return &R;
  return NULL;
}

}  // namespace

CHAR16 *EFIAPI DescribeDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PathSize, UINTN DriveIndex,
                                  const UINT8 *IdentifyTable, UINTN TableSize) {
  if (Path == NULL) return NULL;
  DescribeContext Context = {DriveIndex, IdentifyTable, TableSize};
  CHAR16 Text[DEVICE_DESCRIPTION_CHARS];
  BOOLEAN Found = FALSE;
  const UINT8 *At = (const UINT8 *)Path;
  for (UINTN Left = PathSize; Left >= sizeof(EFI_DEVICE_PATH_PROTOCOL);) {
    UINTN Length = DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)At);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Length > Left) break;
    if ((At[0] & 0x7F) == END_DEVICE_PATH_TYPE && At[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
    const NODE_RULE *Rule = At[0] == MESSAGING_DEVICE_PATH ? RuleFor(At[1]) : NULL;
    if (Rule != NULL && Length >= Rule->Needs) {
      CHAR16 Candidate[DEVICE_DESCRIPTION_CHARS];
      if (Rule->Describe(At, Context, Candidate)) {
        CopyMem(Text, Candidate, sizeof Text);
        Found = TRUE;
      }
    }
    At += Length;
    Left -= Length;
  }
  if (!Found) return NULL;
  Text[DEVICE_DESCRIPTION_CHARS - 1] = 0;
  return (CHAR16 *)AllocateCopyPool(StrSize(Text), Text);
}

CHAR16 *EFIAPI GetDevicePathDescription(EFI_HANDLE Handle, UINTN DriveIndex, const UINT8 *IdentifyTable,
                                        UINTN TableSize) {
  if (Handle == NULL || Bs() == NULL) return NULL;
  EFI_GUID Guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &Guid, (VOID **)&Path)) || Path == NULL) return NULL;
  // The protocol gives no size: the walk ends at the end node or at the
  // first node of an impossible length.
  return DescribeDevicePath(Path, MAX_DEVICE_PATH_SIZE, DriveIndex, IdentifyTable, TableSize);
}
