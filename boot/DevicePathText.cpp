// The compact text of a device path that names controllers in driver
// health: one short text per node, joined without separators. Paths come
// from other drivers: a node's fields are read only inside its length, and
// a node too short for them is shown by its type and subtype.
#include "boot/OptionDeletion.h"
#include "efi/DevicePath.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/store/StoreBytes.h"

namespace {

// The text is assembled in a buffer of this many characters; a node whose
// text no longer fits ends it.
#define PATH_TEXT_CHARS 512
#define NODE_TEXT_CHARS 80

struct NodeText {
  const UINT8 *Node;
  UINTN Length;
  CHAR16 Text[NODE_TEXT_CHARS];
  BOOLEAN Has(UINTN Bytes) const { return Length >= Bytes; }
  UINT16 U16(UINTN At) const { return ReadUint16(Node + At); }
  UINT32 U32(UINTN At) const { return ReadUint32(Node + At); }
  const EFI_GUID *Guid(UINTN At) const { return (const EFI_GUID *)(Node + At); }
};

// A vendor node: its GUID follows the header.
BOOLEAN Vendor(NodeText *N, const CHAR16 *Format) {
  if (!N->Has(20)) return FALSE;
  EFI_GUID Guid;
  CopyMem(&Guid, N->Node + 4, sizeof Guid);
  PrintToBuffer(N->Text, NODE_TEXT_CHARS, Format, &Guid);
  return TRUE;
}

BOOLEAN Hardware(NodeText *N) {
  switch (N->Node[1]) {
    case HW_PCI_DP:
      if (!N->Has(6)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"PCI(%X|%X)\\", (UINT32)N->Node[5], (UINT32)N->Node[4]);
      return TRUE;
    case 2:  // PC card
      if (!N->Has(5)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"Pccard(Socket %x)\\", (UINT32)N->Node[4]);
      return TRUE;
    case 4: return Vendor(N, u"VenHw(%g)\\");
  }
  return FALSE;
}

BOOLEAN Messaging(NodeText *N) {
  switch (N->Node[1]) {
    case MSG_ATAPI_DP:
      if (!N->Has(6)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"ATA(%s,%s)\\", N->Node[4] != 0 ? u"Sec" : u"Pri",
                    N->Node[5] != 0 ? u"Sl" : u"Ma");
      return TRUE;
    case 2:  // SCSI
      if (!N->Has(8)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"SCSI(%x,%x)\\", (UINT32)N->U16(4), (UINT32)N->U16(6));
      return TRUE;
    case MSG_USB_DP:
      if (!N->Has(6)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"USB(%x,%x)\\", (UINT32)N->Node[4], (UINT32)N->Node[5]);
      return TRUE;
    case 10: return Vendor(N, u"VenMsg(%g)\\");
  }
  return FALSE;
}

BOOLEAN Media(NodeText *N) {
  switch (N->Node[1]) {
    case MEDIA_HARDDRIVE_DP: {
      if (!N->Has(42)) return FALSE;
      UINT32 Partition = N->U32(4);
      UINT8 SignatureType = N->Node[41];
      if (SignatureType == 1) {
        PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"HD(Part%d,Sig%08X)", Partition, N->U32(24));
      } else if (SignatureType == 2) {
        EFI_GUID Guid;
        CopyMem(&Guid, N->Node + 24, sizeof Guid);
        PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"HD(Part%d,Sig%g)", Partition, &Guid);
      } else {
        PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"HD(Part%d,MBRType=%02x,SigType=%02x)", Partition, (UINT32)N->Node[40],
                      (UINT32)SignatureType);
      }
      return TRUE;
    }
    case 2:  // CD-ROM
      if (!N->Has(8)) return FALSE;
      PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"CDROM(Entry%x)\\", N->U32(4));
      return TRUE;
    case 3: return Vendor(N, u"VenMedia(%g)\\");
    case MEDIA_FILEPATH_DP: return Vendor(N, u"%g\\");
  }
  return FALSE;
}

// The node's text; FALSE for a node this form has no text for.
BOOLEAN Describe(NodeText *N) {
  N->Text[0] = 0;
  switch (N->Node[0]) {
    case HARDWARE_DEVICE_PATH: return Hardware(N);
    case ACPI_DEVICE_PATH:
    case END_DEVICE_PATH_TYPE: return TRUE;
    case MESSAGING_DEVICE_PATH: return Messaging(N);
    case MEDIA_DEVICE_PATH: return Media(N);
    case 0xFF: PrintToBuffer(N->Text, NODE_TEXT_CHARS, u"|"); return TRUE;
  }
  return FALSE;
}

}  // namespace

CHAR16 *EFIAPI DevicePathToDisplayText(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = GetDevicePathSize(Path);
  if (Size == 0) return NULL;
  PoolPtr<CHAR16> Buffer((CHAR16 *)AllocateZeroPool(PATH_TEXT_CHARS * sizeof(CHAR16)));
  if (!Buffer) return NULL;
  for (UINTN At = 0; At + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Size;) {
    NodeText N;
    N.Node = (const UINT8 *)Path + At;
    N.Length = DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)N.Node);
    if ((N.Node[0] & 0x7F) == END_DEVICE_PATH_TYPE && N.Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
    if (!Describe(&N))
      PrintToBuffer(N.Text, NODE_TEXT_CHARS, u"DevicePath(Type %x, SubType %x)", (UINT32)N.Node[0], (UINT32)N.Node[1]);
    if (EFI_ERROR(AppendStringBounded(Buffer, PATH_TEXT_CHARS, N.Text))) break;
    At += N.Length;
  }
  return (CHAR16 *)AllocateCopyPool(StrSize(Buffer), Buffer);
}
