/*
 * Converts text between UTF-8, UTF-16 and UTF-32, formats and parses GUIDs, and renders binary
 * device paths as text. One decoder classifies each UTF-8 sequence; the lenient conversion
 * replaces what is malformed, while the strict functions stop there. A device path is first
 * measured by DevicePathSize, which checks the node lengths, and only then walked, with NodeText
 * reading each node through the bounds-checked Field. The table of GUID names is the only state
 * kept between calls, keyed by the text that GuidToText produces.
 */
#include "core/Strings.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "efi/protocols/StatusCode.h"

namespace host {

// Counts 16-bit units, so a surrogate pair counts as two; null counts as empty.
size_t StrLen16(const CHAR16 *Text) {
  size_t N = 0;
  if (Text == nullptr) return 0;
  while (Text[N] != 0) N++;
  return N;
}

namespace {

enum class Utf8Fault { None, Lead, Truncated, Continuation, Value };

// Decodes the sequence at Text[I]. *Len is the length its lead byte gives (1
// for a bad lead). The lenient decoder recovers from each fault in its own way.
Utf8Fault DecodeUtf8At(const std::string &Text, size_t I, char32_t *Code, size_t *Len) {
  unsigned char B = (unsigned char)Text[I];
  char32_t C;
  if (B < 0x80) { C = B; *Len = 1; }
  else if ((B >> 5) == 6) { C = B & 0x1F; *Len = 2; }
  else if ((B >> 4) == 14) { C = B & 0x0F; *Len = 3; }
  else if ((B >> 3) == 30) { C = B & 0x07; *Len = 4; }
  else { *Len = 1; return Utf8Fault::Lead; }
  for (size_t K = 1; K < *Len; K++) {
    // Cut short only when what is there is a proper start: a character
    // after the lead byte is a continuation fault, so it is not lost.
    if (I + K >= Text.size()) return Utf8Fault::Truncated;
    unsigned char Cont = (unsigned char)Text[I + K];
    if ((Cont >> 6) != 2) return Utf8Fault::Continuation;
    C = (C << 6) | (Cont & 0x3F);
  }
  // The smallest value that needs each length, indexed by length, which catches overlong forms: C0
  // 80 decodes to 0 with length 2, below 0x80, so it is a Value fault.
  static const char32_t MinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (C < MinForLength[*Len] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return Utf8Fault::Value;
  *Code = C;
  return Utf8Fault::None;
}

}  // namespace

void AppendUtf8(std::string *Out, char32_t C) {
  // Each continuation byte carries six bits, highest first: U+20AC is below 0x10000 and becomes E2
  // 82 AC.
  if (C < 0x80) {
    *Out += (char)C;
  } else if (C < 0x800) {
    *Out += (char)(0xC0 | (C >> 6));
    *Out += (char)(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    *Out += (char)(0xE0 | (C >> 12));
    *Out += (char)(0x80 | ((C >> 6) & 0x3F));
    *Out += (char)(0x80 | (C & 0x3F));
  } else {
    *Out += (char)(0xF0 | (C >> 18));
    *Out += (char)(0x80 | ((C >> 12) & 0x3F));
    *Out += (char)(0x80 | ((C >> 6) & 0x3F));
    *Out += (char)(0x80 | (C & 0x3F));
  }
}

std::string Utf32ToUtf8(const std::u32string &Text) {
  std::string Out;
  for (char32_t C : Text) AppendUtf8(&Out, C);
  return Out;
}

std::string Utf16ToUtf8(const std::u16string &Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); I++) {
    char32_t C = Text[I];
    // The bound on I + 1 comes before the look ahead, so a high surrogate at the very end is
    // treated as unpaired.
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      // Each half gives ten bits above 0x10000: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra I++ steps over the low half.
      C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      I++;
    }
    AppendUtf8(&Out, C);
  }
  return Out;
}

std::string Utf16ToUtf8(const CHAR16 *Text) {
  if (Text == nullptr) return std::string();
  return Utf16ToUtf8(std::u16string(Text, StrLen16(Text)));
}

std::u16string Utf8ToUtf16(const std::string &Text) {
  std::u16string Out;
  for (size_t I = 0; I < Text.size();) {
    char32_t C = 0;
    size_t Len;
    switch (DecodeUtf8At(Text, I, &C, &Len)) {
      case Utf8Fault::Lead:
      // Only one byte is skipped, so in E4 41 the 41 is decoded next and survives as "A".
      case Utf8Fault::Continuation: Out += u'\xFFFD'; I++; continue;
      // Stopping loses nothing: the decoder has already checked that the bytes left after the lead
      // are continuation bytes of this same sequence.
      case Utf8Fault::Truncated: Out += u'\xFFFD'; return Out;
      // The sequence is well formed but its value is not allowed, so it is skipped whole: ED A0 80
      // gives one U+FFFD, not three.
      case Utf8Fault::Value: Out += u'\xFFFD'; I += Len; continue;
      case Utf8Fault::None: I += Len; break;
    }
    if (C >= 0x10000) {
      // Reverses the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D
      // and low ten bits 0x200 give DE00.
      C -= 0x10000;
      Out += (char16_t)(0xD800 + (C >> 10));
      Out += (char16_t)(0xDC00 + (C & 0x3FF));
    } else {
      Out += (char16_t)C;
    }
  }
  return Out;
}

bool NextUtf8(const std::string &Text, size_t *Pos, char32_t *Code) {
  size_t Len;
  // The end check must come first, because the decoder reads its lead byte unchecked.
  if (*Pos >= Text.size() || DecodeUtf8At(Text, *Pos, Code, &Len) != Utf8Fault::None) return false;
  *Pos += Len;
  return true;
}

bool Utf8ToUtf32Strict(const std::string &Text, std::u32string *Out, size_t *BadOffset) {
  // Collected locally and moved out at the end, so a failure halfway cannot leave a partial result
  // in *Out.
  std::u32string Codes;
  for (size_t I = 0; I < Text.size();) {
    size_t At = I;
    char32_t C;
    if (!NextUtf8(Text, &I, &C)) {
      if (BadOffset != nullptr) *BadOffset = At;
      return false;
    }
    Codes += C;
  }
  *Out = std::move(Codes);
  return true;
}

std::string GuidToText(const EFI_GUID &G) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", G.Data1, G.Data2, G.Data3,
                G.Data4[0], G.Data4[1], G.Data4[2], G.Data4[3], G.Data4[4], G.Data4[5], G.Data4[6], G.Data4[7]);
  return Buf;
}

bool TextToGuid(const std::string &Text, EFI_GUID *Guid) {
  std::string T = Text;
  if (T.size() == 38 && T.front() == '{' && T.back() == '}') T = T.substr(1, 36);
  // The length test comes first and makes the fixed indexes here and in Hex valid.
  if (T.size() != 36 || T[8] != '-' || T[13] != '-' || T[18] != '-' || T[23] != '-') return false;
  // Reads Len digits at four bits each. The longest group has 12 digits, or 48 bits, so V cannot
  // overflow; a stray dash or other character fails the parse.
  auto Hex = [&](size_t Pos, size_t Len, uint64_t *Out) {
    uint64_t V = 0;
    for (size_t I = Pos; I < Pos + Len; I++) {
      char C = T[I];
      int D = (C >= '0' && C <= '9') ? C - '0' : (C >= 'a' && C <= 'f') ? C - 'a' + 10
              : (C >= 'A' && C <= 'F') ? C - 'A' + 10 : -1;
      if (D < 0) return false;
      V = (V << 4) | (uint64_t)D;
    }
    *Out = V;
    return true;
  };
  uint64_t A, B, C, D, E;
  if (!Hex(0, 8, &A) || !Hex(9, 4, &B) || !Hex(14, 4, &C) || !Hex(19, 4, &D) || !Hex(24, 12, &E)) return false;
  // Nothing is written until all five groups have parsed, so malformed text leaves *Guid as it
  // was.
  Guid->Data1 = (UINT32)A;
  Guid->Data2 = (UINT16)B;
  Guid->Data3 = (UINT16)C;
  // The last two groups are byte sequences, stored in the order they are written: "AA0D" gives AA,
  // then 0D. In the loop the shift falls from 40 to 0 for the same reason.
  Guid->Data4[0] = (UINT8)(D >> 8);
  Guid->Data4[1] = (UINT8)D;
  for (int I = 0; I < 6; I++) Guid->Data4[2 + I] = (UINT8)(E >> (8 * (5 - I)));
  return true;
}

namespace {
std::map<std::string, std::string> &GuidNames() {
  // Filled on first use, so the built-in names are in place before any registration, and a
  // registration for the same GUID replaces the built-in name.
  static std::map<std::string, std::string> Names = [] {
    std::map<std::string, std::string> N;
    auto Add = [&](EFI_GUID G, const char *Name) { N[GuidToText(G)] = Name; };
    Add(EFI_LOADED_IMAGE_PROTOCOL_GUID, "LoadedImage");
    Add(EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, "LoadedImageDevicePath");
    Add(EFI_DEVICE_PATH_PROTOCOL_GUID, "DevicePath");
    Add(EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, "SimpleTextInput");
    Add(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, "SimpleTextOutput");
    Add(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, "FirmwareVolume2");
    Add(EFI_GLOBAL_VARIABLE_GUID, "GlobalVariable");
    Add(EFI_HOB_LIST_GUID, "HobList");
    Add(EFI_ACPI_20_TABLE_GUID, "Acpi20Table");
    Add(EFI_ACPI_TABLE_GUID, "AcpiTable");
    Add(SMBIOS_TABLE_GUID, "SmbiosTable");
    Add(SMBIOS3_TABLE_GUID, "Smbios3Table");
    Add(EFI_EVENT_GROUP_READY_TO_BOOT, "ReadyToBoot");
    Add(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, "ExitBootServices");
    Add(EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, "StatusCodeRuntime");
    return N;
  }();
  return Names;
}
}  // namespace

void RegisterGuidName(const EFI_GUID &Guid, const std::string &Name) { GuidNames()[GuidToText(Guid)] = Name; }

std::string GuidLabel(const EFI_GUID &Guid) {
  std::string Text = GuidToText(Guid);
  // Uses find rather than indexing, so looking up an unknown GUID does not add an empty name to
  // the table.
  auto It = GuidNames().find(Text);
  return It == GuidNames().end() ? Text : Text + "(" + It->second + ")";
}

size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path, size_t MaxBytes) {
  if (Path == nullptr) return 0;
  const UINT8 *P = (const UINT8 *)Path;
  size_t Total = 0;
  // A path longer than this is treated as malformed rather than walked forever.
  for (int Nodes = 0; Nodes < 4096; Nodes++) {
    // The header must fit before its length is read. With the default MaxBytes this bound has no
    // practical effect, and the walk depends on the node lengths and the node cap.
    if (MaxBytes - Total < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Total > MaxBytes) return 0;
    const auto *Node = (const EFI_DEVICE_PATH_PROTOCOL *)(P + Total);
    size_t Len = DevicePathNodeLength(Node);
    // A length below the header size is malformed; a zero would keep the walk on the same node.
    // Checking against the remaining bytes also keeps Total within MaxBytes, so the subtraction
    // above cannot wrap.
    if (Len < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Len > MaxBytes - Total) return 0;
    Total += Len;
    if (IsDevicePathEnd(Node)) return Total;
  }
  return 0;
}

namespace {
std::string Hex(uint64_t V) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)V);
  return Buf;
}

// Copies with memcpy because node fields may be unaligned. A field that does not fit wholly inside
// the node reads as zero, so a short node prints zeros instead of bytes from the next one.
template <class T> T Field(const EFI_DEVICE_PATH_PROTOCOL *Node, size_t Offset) {
  T V{};
  if (Offset + sizeof(T) <= DevicePathNodeLength(Node)) std::memcpy(&V, (const UINT8 *)Node + Offset, sizeof(T));
  return V;
}

EFI_GUID GuidField(const EFI_DEVICE_PATH_PROTOCOL *Node, size_t Offset) { return Field<EFI_GUID>(Node, Offset); }

// "VenHw(GUID)" or, with vendor data after the GUID, "VenHw(GUID,0A1B...)".
std::string VendorText(const char *Name, const EFI_DEVICE_PATH_PROTOCOL *N) {
  std::string S = std::string(Name) + "(" + GuidToText(GuidField(N, 4));
  size_t Len = DevicePathNodeLength(N);
  // The vendor data starts at 20: a 4-byte header and a 16-byte GUID.
  if (Len > 20) {
    S += ",";
    for (size_t Off = 20; Off < Len; Off++) {
      char Buf[4];
      std::snprintf(Buf, sizeof Buf, "%02X", Field<UINT8>(N, Off));
      S += Buf;
    }
  }
  return S + ")";
}

std::string Ipv4Address(const EFI_DEVICE_PATH_PROTOCOL *N, size_t Offset) {
  char Buf[20];
  std::snprintf(Buf, sizeof Buf, "%u.%u.%u.%u", Field<UINT8>(N, Offset), Field<UINT8>(N, Offset + 1),
                Field<UINT8>(N, Offset + 2), Field<UINT8>(N, Offset + 3));
  return Buf;
}

// IPv4(remote,protocol,Static|DHCP,local,gateway,mask).
std::string Ipv4Text(const EFI_DEVICE_PATH_PROTOCOL *N) {
  UINT16 Protocol = Field<UINT16>(N, 16);
  std::string Proto = Protocol == 6 ? "TCP" : Protocol == 17 ? "UDP" : Hex(Protocol);
  // The node stores the local address at 4 and the remote one at 8, but the text puts the remote
  // one first.
  std::string S = "IPv4(" + Ipv4Address(N, 8) + "," + Proto + "," + (Field<UINT8>(N, 18) ? "Static" : "DHCP") + "," +
                  Ipv4Address(N, 4);
  // The gateway and mask fields came later; older nodes end before them.
  if (DevicePathNodeLength(N) >= 27) S += "," + Ipv4Address(N, 19) + "," + Ipv4Address(N, 23);
  return S + ")";
}

// An EISA id: three compressed letters and a 16-bit product number ("PNP0A03").
std::string EisaIdText(UINT32 Hid) {
  char Buf[16];
  // Each letter is five bits, with 1 standing for "A". For 0x0A0341D0 the low half 0x41D0 splits
  // into 0x10, 0x0E and 0x10, giving "PNP", and the high half gives "0A03".
  std::snprintf(Buf, sizeof Buf, "%c%c%c%04X", (char)(((Hid >> 10) & 0x1F) + 0x40), (char)(((Hid >> 5) & 0x1F) + 0x40),
                (char)((Hid & 0x1F) + 0x40), Hid >> 16);
  return Buf;
}

// Picks the format by type, then subtype. A combination without a case falls through to the
// generic "Path(type,subtype)", which leaves out the node's data. Offsets count from the start of
// the node, so data begins at 4.
std::string NodeText(const EFI_DEVICE_PATH_PROTOCOL *N) {
  size_t Len = DevicePathNodeLength(N);
  switch (N->Type) {
    case HARDWARE_DEVICE_PATH:
      // The function is stored before the device but printed after it: bytes 02 1F become
      // "Pci(0x1F,0x2)".
      if (N->SubType == HW_PCI_DP) return "Pci(" + Hex(Field<UINT8>(N, 5)) + "," + Hex(Field<UINT8>(N, 4)) + ")";
      if (N->SubType == HW_VENDOR_DP) return VendorText("VenHw", N);
      if (N->SubType == HW_CONTROLLER_DP) return "Ctrl(" + Hex(Field<UINT32>(N, 4)) + ")";
      if (N->SubType == HW_MEMMAP_DP)
        return "MemoryMapped(" + Hex(Field<UINT32>(N, 4)) + "," + Hex(Field<UINT64>(N, 8)) + "," +
               Hex(Field<UINT64>(N, 16)) + ")";
      break;
    case ACPI_DEVICE_PATH:
      if (N->SubType == ACPI_DP) {
        UINT32 Hid = Field<UINT32>(N, 4), Uid = Field<UINT32>(N, 8);
        // PNP0A03 and PNP0A08 have names of their own; other ids are spelled out by EisaIdText.
        if (Hid == 0x0A0341D0) return "PciRoot(" + Hex(Uid) + ")";
        if (Hid == 0x0A0841D0) return "PcieRoot(" + Hex(Uid) + ")";
        return "Acpi(" + EisaIdText(Hid) + "," + Hex(Uid) + ")";
      }
      if (N->SubType == ACPI_ADR_DP) return "AcpiAdr(" + Hex(Field<UINT32>(N, 4)) + ")";
      break;
    case MESSAGING_DEVICE_PATH:
      if (N->SubType == MSG_USB_DP) return "USB(" + Hex(Field<UINT8>(N, 4)) + "," + Hex(Field<UINT8>(N, 5)) + ")";
      if (N->SubType == MSG_SATA_DP)
        return "Sata(" + Hex(Field<UINT16>(N, 4)) + "," + Hex(Field<UINT16>(N, 6)) + "," + Hex(Field<UINT16>(N, 8)) +
               ")";
      if (N->SubType == MSG_NVME_NAMESPACE_DP) {
        // Read as one integer and printed from its lowest byte up, which on a little-endian host
        // is the order of the bytes in the node.
        UINT64 Eui = Field<UINT64>(N, 8);
        char Buf[64];
        std::snprintf(Buf, sizeof Buf, "NVMe(%s,%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X)", Hex(Field<UINT32>(N, 4)).c_str(),
                      (unsigned)(Eui & 0xFF), (unsigned)((Eui >> 8) & 0xFF), (unsigned)((Eui >> 16) & 0xFF),
                      (unsigned)((Eui >> 24) & 0xFF), (unsigned)((Eui >> 32) & 0xFF), (unsigned)((Eui >> 40) & 0xFF),
                      (unsigned)((Eui >> 48) & 0xFF), (unsigned)((Eui >> 56) & 0xFF));
        return Buf;
      }
      if (N->SubType == MSG_MAC_ADDR_DP) {
        std::string S = "MAC(";
        // Prints only the first six bytes of a 32-byte address field, which is why the interface
        // type is read at 36.
        for (int I = 0; I < 6; I++) {
          char Buf[4];
          std::snprintf(Buf, sizeof Buf, "%02X", Field<UINT8>(N, 4 + I));
          S += Buf;
        }
        return S + "," + Hex(Field<UINT8>(N, 36)) + ")";
      }
      if (N->SubType == MSG_IPv4_DP) return Ipv4Text(N);
      if (N->SubType == MSG_VENDOR_DP) return VendorText("VenMsg", N);
      break;
    case MEDIA_DEVICE_PATH:
      if (N->SubType == MEDIA_HARDDRIVE_DP) {
        // This type, stored after the signature, decides how the bytes at 24 are read: 2 as a
        // GUID, 1 as a 32-bit number. For other values the signature is not read and "0" is
        // printed.
        UINT8 SigType = Field<UINT8>(N, 41);
        std::string Sig;
        if (SigType == 2) Sig = "GPT," + GuidToText(GuidField(N, 24));
        else if (SigType == 1) Sig = "MBR," + Hex(Field<UINT32>(N, 24));
        else Sig = Hex(SigType) + ",0";
        return "HD(" + std::to_string(Field<UINT32>(N, 4)) + "," + Sig + "," + Hex(Field<UINT64>(N, 8)) + "," +
               Hex(Field<UINT64>(N, 16)) + ")";
      }
      if (N->SubType == MEDIA_CDROM_DP)
        return "CDROM(" + Hex(Field<UINT32>(N, 4)) + "," + Hex(Field<UINT64>(N, 8)) + "," + Hex(Field<UINT64>(N, 16)) +
               ")";
      if (N->SubType == MEDIA_FILEPATH_DP) {
        std::u16string Path;
        // Stops at a NUL or at the last whole 16-bit unit, so a name without a terminator stays
        // inside the node. The units are converted together afterwards, because a surrogate pair
        // spans two of them.
        for (size_t Off = 4; Off + 2 <= Len; Off += 2) {
          char16_t C = Field<char16_t>(N, Off);
          if (C == 0) break;
          Path += C;
        }
        return Utf16ToUtf8(Path);
      }
      if (N->SubType == MEDIA_VENDOR_DP) return VendorText("VenMedia", N);
      if (N->SubType == MEDIA_PIWG_FW_FILE_DP) return "FvFile(" + GuidToText(GuidField(N, 4)) + ")";
      if (N->SubType == MEDIA_PIWG_FW_VOL_DP) return "Fv(" + GuidToText(GuidField(N, 4)) + ")";
      if (N->SubType == MEDIA_RELATIVE_OFFSET_RANGE_DP)
        return "Offset(" + Hex(Field<UINT64>(N, 8)) + "," + Hex(Field<UINT64>(N, 16)) + ")";
      break;
    case BBS_DEVICE_PATH:
      if (N->SubType == BBS_BBS_DP) {
        std::string Desc;
        // The description follows two 16-bit fields at 4 and 6, and ends at a NUL or at the end of
        // the node.
        for (size_t Off = 8; Off < Len; Off++) {
          char C = Field<char>(N, Off);
          if (C == 0) break;
          Desc += C;
        }
        return "BBS(" + Hex(Field<UINT16>(N, 4)) + "," + Desc + "," + Hex(Field<UINT16>(N, 6)) + ")";
      }
      break;
    default:
      break;
  }
  return "Path(" + std::to_string(N->Type) + "," + std::to_string(N->SubType) + ")";
}
}  // namespace

std::string DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == nullptr) return "<null device path>";
  // Must come before the walk, which has no bounds of its own and relies on sound node lengths and
  // a final end node.
  if (DevicePathSize(Path) == 0) return "<invalid device path>";
  std::string Out;
  const EFI_DEVICE_PATH_PROTOCOL *N = Path;
  while (!IsDevicePathEnd(N)) {
    // An end-type node that does not end the whole path separates two instances, written as a
    // comma. The node after it gets no slash, and a path holding just the final end node gives
    // empty text.
    if (IsDevicePathEndType(N)) {
      Out += ",";
    } else {
      if (!Out.empty() && Out.back() != ',') Out += "/";
      Out += NodeText(N);
    }
    N = NextDevicePathNode(N);
  }
  return Out;
}

}  // namespace host
