#include "FvBuilder.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace fvtool {
namespace {

constexpr uint32_t kMaxSmallSize = 0xFFFFFF;

const EFI_GUID kFfs2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
const EFI_GUID kFfs3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

template <class T> void Put(Bytes *Out, size_t Offset, const T &Value) {
  std::memcpy(Out->data() + Offset, &Value, sizeof(T));
}

template <class T> void Append(Bytes *Out, const T &Value) {
  size_t At = Out->size();
  Out->resize(At + sizeof(T));
  Put(Out, At, Value);
}

void Append(Bytes *Out, const Bytes &Data) { Out->insert(Out->end(), Data.begin(), Data.end()); }

size_t AlignUp(size_t Value, size_t Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

std::string GuidText(const EFI_GUID &G) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", G.Data1, G.Data2, G.Data3,
                G.Data4[0], G.Data4[1], G.Data4[2], G.Data4[3], G.Data4[4], G.Data4[5], G.Data4[6], G.Data4[7]);
  return Buf;
}

// A section whose type-specific header (Extra, may be empty) and Data follow the
// common header. The large form is used once the small one would reach
// 0xFFFFFF, the value that marks it.
Bytes Section(EFI_SECTION_TYPE Type, const Bytes &Extra, const Bytes &Data) {
  uint64_t Small = sizeof(EFI_COMMON_SECTION_HEADER) + Extra.size() + Data.size();
  Bytes Out;
  if (Small < kMaxSmallSize) {
    EFI_COMMON_SECTION_HEADER H{};
    Write24(H.Size, (uint32_t)Small);
    H.Type = Type;
    Append(&Out, H);
  } else {
    uint64_t Large = sizeof(EFI_COMMON_SECTION_HEADER2) + Extra.size() + Data.size();
    if (Large > UINT32_MAX) throw FvBuildError("section of " + std::to_string(Large) + " bytes passes 4 GiB");
    EFI_COMMON_SECTION_HEADER2 H{};
    Write24(H.Size, kMaxSmallSize);
    H.Type = Type;
    H.ExtendedSize = (uint32_t)Large;
    Append(&Out, H);
  }
  Append(&Out, Extra);
  Append(&Out, Data);
  return Out;
}

Bytes Utf16z(const std::u16string &Text) {
  Bytes Out;
  for (char16_t C : Text) {
    Out.push_back((uint8_t)C);
    Out.push_back((uint8_t)(C >> 8));
  }
  Out.push_back(0);
  Out.push_back(0);
  return Out;
}

Bytes GuidBytes(const EFI_GUID &Guid) {
  Bytes Out;
  Append(&Out, Guid);
  return Out;
}

}  // namespace

Bytes LeafSection(EFI_SECTION_TYPE Type, const Bytes &Data) { return Section(Type, {}, Data); }
Bytes RawSection(const Bytes &Data) { return LeafSection(EFI_SECTION_RAW, Data); }
Bytes Pe32Section(const Bytes &Image) { return LeafSection(EFI_SECTION_PE32, Image); }
Bytes FvImageSection(const Bytes &Volume) { return LeafSection(EFI_SECTION_FIRMWARE_VOLUME_IMAGE, Volume); }
Bytes UiSection(const std::u16string &Name) { return LeafSection(EFI_SECTION_USER_INTERFACE, Utf16z(Name)); }

Bytes FreeformSection(const EFI_GUID &SubType, const Bytes &Data) {
  return Section(EFI_SECTION_FREEFORM_SUBTYPE_GUID, GuidBytes(SubType), Data);
}

Bytes VersionSection(uint16_t BuildNumber, const std::u16string &Version) {
  Bytes Data;
  Append(&Data, BuildNumber);
  Append(&Data, Utf16z(Version));
  return LeafSection(EFI_SECTION_VERSION, Data);
}

// DataOffset counts from the section start, so it depends on the header form;
// the small form is tried first, as Section() does.
Bytes GuidDefinedSection(const EFI_GUID &Definition, uint16_t Attributes, const Bytes &Children) {
  constexpr size_t kExtra = sizeof(EFI_GUID) + 2 * sizeof(UINT16);
  bool Large = sizeof(EFI_COMMON_SECTION_HEADER) + kExtra + Children.size() >= kMaxSmallSize;
  uint16_t DataOffset =
      (uint16_t)((Large ? sizeof(EFI_COMMON_SECTION_HEADER2) : sizeof(EFI_COMMON_SECTION_HEADER)) + kExtra);
  Bytes Extra = GuidBytes(Definition);
  Append(&Extra, DataOffset);
  Append(&Extra, Attributes);
  return Section(EFI_SECTION_GUID_DEFINED, Extra, Children);
}

Bytes CompressionSection(const Bytes &Children) {
  if (Children.size() > UINT32_MAX) throw FvBuildError("compression section contents pass 4 GiB");
  Bytes Extra;
  Append(&Extra, (uint32_t)Children.size());
  Extra.push_back(EFI_NOT_COMPRESSED);
  return Section(EFI_SECTION_COMPRESSION, Extra, Children);
}

Bytes JoinSections(const std::vector<Bytes> &Sections) {
  Bytes Out;
  for (const Bytes &S : Sections) {
    Out.resize(AlignUp(Out.size(), 4), 0);
    Append(&Out, S);
  }
  return Out;
}

Bytes SimulatedImage(const std::string &Name) {
  std::string Text = "X900SIM-IMAGE:" + Name;
  Bytes Out(Text.begin(), Text.end());
  Out.push_back(0);
  return Out;
}

Bytes BuildFile(const FileSpec &File, bool ErasePolarity) {
  const EFI_FFS_FILE_ATTRIBUTES kAllowed = FFS_ATTRIB_FIXED | FFS_ATTRIB_CHECKSUM;
  if (File.Attributes & ~kAllowed)
    throw FvBuildError("file " + GuidText(File.Name) + ": unsupported attributes");
  uint64_t SmallSize = sizeof(EFI_FFS_FILE_HEADER) + File.Data.size();
  bool Large = SmallSize > kMaxSmallSize;
  size_t HeaderSize = Large ? sizeof(EFI_FFS_FILE_HEADER2) : sizeof(EFI_FFS_FILE_HEADER);

  EFI_FFS_FILE_HEADER2 H{};
  H.Header.Name = File.Name;
  H.Header.Type = File.Type;
  H.Header.Attributes = File.Attributes | (Large ? FFS_ATTRIB_LARGE_FILE : 0);
  if (Large) H.ExtendedSize = HeaderSize + File.Data.size();  // Size stays zero in the large form
  else Write24(H.Header.Size, (uint32_t)SmallSize);

  uint8_t DataSum = 0;
  for (uint8_t B : File.Data) DataSum = (uint8_t)(DataSum + B);
  H.Header.IntegrityCheck.File =
      (File.Attributes & FFS_ATTRIB_CHECKSUM) ? (uint8_t)(0x100 - DataSum) : (uint8_t)FFS_FIXED_CHECKSUM;

  // The header checksum is taken with both the file checksum and the state as zero.
  uint8_t FileSum = H.Header.IntegrityCheck.File;
  H.Header.IntegrityCheck.File = 0;
  const auto *Raw = reinterpret_cast<const uint8_t *>(&H);
  uint8_t HeaderSum = 0;
  for (size_t I = 0; I < HeaderSize; I++) HeaderSum = (uint8_t)(HeaderSum + Raw[I]);
  H.Header.IntegrityCheck.Header = (uint8_t)(0x100 - HeaderSum);
  H.Header.IntegrityCheck.File = FileSum;

  EFI_FFS_FILE_STATE State = EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;
  H.Header.State = ErasePolarity ? (EFI_FFS_FILE_STATE)~State : State;

  Bytes Out(Raw, Raw + HeaderSize);
  Append(&Out, File.Data);
  return Out;
}

EFI_FVB_ATTRIBUTES_2 VolumeAttributes(bool ErasePolarity) {
  return EFI_FVB2_READ_DISABLED_CAP | EFI_FVB2_READ_ENABLED_CAP | EFI_FVB2_READ_STATUS | EFI_FVB2_LOCK_CAP |
         EFI_FVB2_LOCK_STATUS | EFI_FVB2_STICKY_WRITE | EFI_FVB2_MEMORY_MAPPED | EFI_FVB2_ALIGNMENT_8 |
         (ErasePolarity ? EFI_FVB2_ERASE_POLARITY : 0);
}

Bytes BuildVolume(const VolumeSpec &Volume) {
  if (Volume.BlockSize == 0) throw FvBuildError("block size is zero");
  uint8_t Erased = Volume.ErasePolarity ? 0xFF : 0x00;

  // Header: the fixed part, one block-map entry and the terminating entry.
  constexpr size_t kHeaderLength = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap) + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);
  Bytes Out(kHeaderLength, 0);
  size_t FilesStart = kHeaderLength;
  if (Volume.Name) {
    EFI_FIRMWARE_VOLUME_EXT_HEADER Ext{*Volume.Name, sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER)};
    Append(&Out, Ext);
    FilesStart = AlignUp(Out.size(), 8);
  }

  std::set<std::string> Names;
  bool Ffs3 = false;
  Out.resize(FilesStart, Erased);
  for (const FileSpec &F : Volume.Files) {
    if (F.Type != EFI_FV_FILETYPE_FFS_PAD && !Names.insert(GuidText(F.Name)).second)
      throw FvBuildError("file " + GuidText(F.Name) + " appears twice");
    Out.resize(AlignUp(Out.size(), 8), Erased);
    Bytes File = BuildFile(F, Volume.ErasePolarity);
    Ffs3 |= (File[19] & FFS_ATTRIB_LARGE_FILE) != 0;
    Append(&Out, File);
  }

  uint64_t Length = (Out.size() + Volume.BlockSize - 1) / Volume.BlockSize * (uint64_t)Volume.BlockSize;
  if (Volume.Size != 0) {
    if (Volume.Size % Volume.BlockSize != 0)
      throw FvBuildError("volume size " + std::to_string(Volume.Size) + " is not a whole number of blocks");
    if (Volume.Size < Out.size())
      throw FvBuildError("contents of " + std::to_string(Out.size()) + " bytes do not fit the volume size " +
                         std::to_string(Volume.Size));
    Length = Volume.Size;
  }
  if (Length / Volume.BlockSize > UINT32_MAX) throw FvBuildError("volume has too many blocks");
  Out.resize(Length, Erased);

  EFI_FIRMWARE_VOLUME_HEADER H{};
  H.FileSystemGuid = Ffs3 ? kFfs3Guid : kFfs2Guid;
  H.FvLength = Length;
  H.Signature = EFI_FVH_SIGNATURE;
  H.Attributes = VolumeAttributes(Volume.ErasePolarity);
  H.HeaderLength = (UINT16)kHeaderLength;
  H.ExtHeaderOffset = Volume.Name ? (UINT16)kHeaderLength : 0;
  H.Revision = EFI_FVH_REVISION;
  H.BlockMap[0] = {(UINT32)(Length / Volume.BlockSize), Volume.BlockSize};
  Put(&Out, 0, H);
  Put(&Out, sizeof H, EFI_FV_BLOCK_MAP_ENTRY{0, 0});
  uint16_t Sum = 0;
  for (size_t I = 0; I < kHeaderLength; I += 2) Sum = (uint16_t)(Sum + (Out[I] | (Out[I + 1] << 8)));
  Put(&Out, offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum), (uint16_t)(0x10000 - Sum));
  return Out;
}

}  // namespace fvtool
