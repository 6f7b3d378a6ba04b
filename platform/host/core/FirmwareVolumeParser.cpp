// The checked parser of FV images: volume header, block map, extended header,
// FFS files and their sections. Fields are copied out with memcpy, never read
// through casted pointers, because headers in a hostile image need not be
// aligned.
#include <cstdio>
#include <cstring>

#include "core/FirmwareVolume.h"
#include "core/Strings.h"

namespace host {
namespace {

// Encapsulations nest a few levels in real images; this bounds the recursion
// over a hostile one.
constexpr unsigned kMaxSectionDepth = 16;

const EFI_GUID kFfs2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
const EFI_GUID kFfs3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

template <class T> T Load(const uint8_t *Data, size_t Offset) {
  T V;
  std::memcpy(&V, Data + Offset, sizeof(T));
  return V;
}

size_t AlignUp(size_t Value, size_t Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

std::string Hex(uint64_t V) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)V);
  return Buf;
}

struct Parser {
  const uint8_t *Data;
  uint64_t Length;  // the volume's FvLength, already checked against the buffer
  bool Ffs3;
  bool Polarity;
  std::string Error;

  EFI_STATUS Fail(const std::string &Text) {
    Error = Text;
    return EFI_VOLUME_CORRUPTED;
  }

  EFI_STATUS WalkSections(size_t Start, size_t End, unsigned Depth, const std::string &Where,
                          std::vector<FvSectionView> *Out);
  EFI_STATUS SectionChildren(const FvSectionView &S, const std::string &Where, size_t *ChildStart,
                             size_t *ChildEnd);
  EFI_STATUS WalkFiles(size_t Start, std::vector<FfsFileView> *Files);
  EFI_STATUS CheckFile(size_t Offset, size_t Remaining, FfsFileView *File, bool *Live, bool *Skip);
};

// Where the children of an encapsulation section lie; *ChildStart == *ChildEnd
// == 0 when the section is opaque (it needs processing that this firmware does
// not have, or it is compressed).
EFI_STATUS Parser::SectionChildren(const FvSectionView &S, const std::string &Where, size_t *ChildStart,
                                   size_t *ChildEnd) {
  *ChildStart = *ChildEnd = 0;
  size_t DataLen = S.Size - S.HeaderSize;
  size_t DataOff = S.Offset + S.HeaderSize;
  if (S.Type == EFI_SECTION_GUID_DEFINED) {
    // SectionDefinitionGuid, DataOffset, Attributes.
    if (DataLen < 20) return Fail(Where + ": GUID-defined section shorter than its header");
    UINT16 DataOffset = Load<UINT16>(Data, DataOff + 16);
    UINT16 Attributes = Load<UINT16>(Data, DataOff + 18);
    if (DataOffset < S.HeaderSize + 20 || DataOffset > S.Size)
      return Fail(Where + ": GUID-defined section data offset " + Hex(DataOffset) + " outside the section");
    if (Attributes & EFI_GUIDED_SECTION_PROCESSING_REQUIRED) return EFI_SUCCESS;
    *ChildStart = S.Offset + DataOffset;
    *ChildEnd = S.Offset + S.Size;
  } else if (S.Type == EFI_SECTION_COMPRESSION) {
    // UncompressedLength, CompressionType.
    if (DataLen < 5) return Fail(Where + ": compression section shorter than its header");
    UINT32 Uncompressed = Load<UINT32>(Data, DataOff);
    UINT8 Kind = Load<UINT8>(Data, DataOff + 4);
    if (Kind != EFI_NOT_COMPRESSED) return EFI_SUCCESS;
    if (Uncompressed != DataLen - 5)
      return Fail(Where + ": uncompressed section holds " + Hex(DataLen - 5) + " bytes but declares " +
                  Hex(Uncompressed));
    *ChildStart = DataOff + 5;
    *ChildEnd = S.Offset + S.Size;
  }
  return EFI_SUCCESS;
}

// Sections follow one another at 4-byte alignment from the start of their
// stream (the file data, or an encapsulation's data). Fewer than 4 bytes left
// ends the stream.
EFI_STATUS Parser::WalkSections(size_t Start, size_t End, unsigned Depth, const std::string &Where,
                                std::vector<FvSectionView> *Out) {
  if (Depth >= kMaxSectionDepth) return Fail(Where + ": sections nested too deeply");
  size_t Off = Start;
  for (;;) {
    Off = Start + AlignUp(Off - Start, 4);
    if (Off >= End || End - Off < sizeof(EFI_COMMON_SECTION_HEADER)) return EFI_SUCCESS;
    std::string At = Where + ": section at " + Hex(Off);
    FvSectionView S;
    S.Offset = Off;
    S.Depth = Depth;
    S.Type = Data[Off + 3];
    uint32_t Size24 = Read24(Data + Off);
    if (Size24 == 0xFFFFFF) {
      if (End - Off < sizeof(EFI_COMMON_SECTION_HEADER2)) return Fail(At + ": large header runs past its end");
      S.HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER2);
      S.Size = Load<UINT32>(Data, Off + 4);
    } else {
      S.HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER);
      S.Size = Size24;
    }
    if (S.Size < S.HeaderSize) return Fail(At + ": size " + Hex(S.Size) + " is smaller than its header");
    if (S.Size > End - Off) return Fail(At + ": size " + Hex(S.Size) + " runs past the end of its stream");
    if (S.Type == EFI_SECTION_FREEFORM_SUBTYPE_GUID && S.Size - S.HeaderSize < sizeof(EFI_GUID))
      return Fail(At + ": freeform section too short for its subtype GUID");
    size_t ChildStart, ChildEnd;
    EFI_STATUS Status = SectionChildren(S, At, &ChildStart, &ChildEnd);
    if (EFI_ERROR(Status)) return Status;
    S.Encapsulation = ChildEnd != 0;
    Out->push_back(S);
    if (S.Encapsulation) {
      Status = WalkSections(ChildStart, ChildEnd, Depth + 1, Where, Out);
      if (EFI_ERROR(Status)) return Status;
    }
    Off += S.Size;
  }
}

bool TypeHasSections(UINT8 Type) {
  return Type >= EFI_FV_FILETYPE_FREEFORM && Type <= EFI_FV_FILETYPE_MM_CORE_STANDALONE;
}

// The highest state bit set decides a file's state, with the volume's erase
// polarity taken out first.
UINT8 HighestStateBit(UINT8 State) {
  UINT8 Bit = 0x80;
  while (Bit != 0 && (State & Bit) == 0) Bit >>= 1;
  return Bit;
}

// Checks the file header at Offset. *Skip: the header is not to be trusted
// (under construction or marked invalid), so the walk steps over the header
// alone. *Live: a present file to list.
EFI_STATUS Parser::CheckFile(size_t Offset, size_t Remaining, FfsFileView *File, bool *Live, bool *Skip) {
  std::string At = "file at " + Hex(Offset);
  UINT8 Header[sizeof(EFI_FFS_FILE_HEADER2)] = {};
  std::memcpy(Header, Data + Offset, sizeof(EFI_FFS_FILE_HEADER));
  std::memcpy(&File->Name, Header, sizeof(EFI_GUID));
  File->Offset = Offset;
  File->Type = Header[18];
  File->Attributes = Header[19];
  File->State = Polarity ? (UINT8)~Header[23] : Header[23];
  bool Large = (File->Attributes & FFS_ATTRIB_LARGE_FILE) != 0;
  File->HeaderSize = Large ? sizeof(EFI_FFS_FILE_HEADER2) : sizeof(EFI_FFS_FILE_HEADER);
  *Live = *Skip = false;

  UINT8 State = HighestStateBit(File->State);
  if (State == EFI_FILE_HEADER_CONSTRUCTION || State == EFI_FILE_HEADER_INVALID) {
    *Skip = true;
    return EFI_SUCCESS;
  }
  if (State > EFI_FILE_HEADER_INVALID) return Fail(At + ": unknown file state " + Hex(Header[23]));
  if (Remaining < File->HeaderSize) return Fail(At + ": large-file header runs past the volume");
  if (Large) {
    std::memcpy(Header, Data + Offset, sizeof(EFI_FFS_FILE_HEADER2));
    uint64_t Extended = Load<UINT64>(Header, 24);
    File->Size = Extended > SIZE_MAX ? SIZE_MAX : (size_t)Extended;
  } else {
    File->Size = Read24(Header + 20);
  }
  // The header checksum is taken with the state and file checksum as zero.
  UINT8 Sum = 0;
  for (size_t I = 0; I < File->HeaderSize; I++) Sum = (UINT8)(Sum + Header[I]);
  Sum = (UINT8)(Sum - Header[17] - Header[23]);
  if (Sum != 0) return Fail(At + ": bad header checksum");
  if (File->Size < File->HeaderSize) return Fail(At + ": size " + Hex(File->Size) + " is smaller than its header");
  if (File->Size > Remaining) return Fail(At + ": size " + Hex(File->Size) + " runs past the end of the volume");
  if (State != EFI_FILE_DATA_VALID && State != EFI_FILE_MARKED_FOR_UPDATE) return EFI_SUCCESS;
  // Large files exist only in FFS3 volumes; an FFS2 reader steps over them.
  if (Large && !Ffs3) return EFI_SUCCESS;

  UINT8 FileSum = Header[17];
  if (File->Attributes & FFS_ATTRIB_CHECKSUM) {
    for (size_t I = Offset + File->HeaderSize; I < Offset + File->Size; I++) FileSum = (UINT8)(FileSum + Data[I]);
    if (FileSum != 0) return Fail(At + ": bad file checksum");
  } else if (FileSum != FFS_FIXED_CHECKSUM) {
    return Fail(At + ": file checksum " + Hex(FileSum) + " where no checksum needs " + Hex(FFS_FIXED_CHECKSUM));
  }
  File->HasSections = TypeHasSections(File->Type);
  *Live = true;
  return EFI_SUCCESS;
}

// Files start 8-byte aligned from the start of the volume; a file whose state
// shows erased flash marks the free space that ends the list.
EFI_STATUS Parser::WalkFiles(size_t Start, std::vector<FfsFileView> *Files) {
  size_t Off = Start;
  for (;;) {
    Off = AlignUp(Off, 8);
    if (Off >= Length || Length - Off < sizeof(EFI_FFS_FILE_HEADER)) return EFI_SUCCESS;
    UINT8 RawState = Data[Off + 23];
    if ((Polarity ? (UINT8)~RawState : RawState) == 0) return EFI_SUCCESS;
    FfsFileView File;
    bool Live, Skip;
    EFI_STATUS Status = CheckFile(Off, Length - Off, &File, &Live, &Skip);
    if (EFI_ERROR(Status)) return Status;
    if (Skip) {
      Off += File.HeaderSize;
      continue;
    }
    if (Live && File.HasSections) {
      Status = WalkSections(Off + File.HeaderSize, Off + File.Size, 0, "file " + GuidToText(File.Name),
                            &File.Sections);
      if (EFI_ERROR(Status)) return Status;
    }
    Off += File.Size;
    if (Live) Files->push_back(std::move(File));
  }
}

// The block map runs from the end of the fixed header to a {0, 0} entry inside
// HeaderLength, and its blocks must cover exactly FvLength.
EFI_STATUS ParseBlockMap(const uint8_t *Data, UINT16 HeaderLength, uint64_t Length, FvView *View,
                         std::string *Error) {
  uint64_t Covered = 0;
  for (size_t Off = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);; Off += sizeof(EFI_FV_BLOCK_MAP_ENTRY)) {
    if (Off + sizeof(EFI_FV_BLOCK_MAP_ENTRY) > HeaderLength) {
      *Error = "block map has no terminating entry within the header";
      return EFI_VOLUME_CORRUPTED;
    }
    EFI_FV_BLOCK_MAP_ENTRY E = Load<EFI_FV_BLOCK_MAP_ENTRY>(Data, Off);
    if (E.NumBlocks == 0 && E.Length == 0) break;
    if (E.NumBlocks == 0 || E.Length == 0) {
      *Error = "block map entry with zero blocks or zero length";
      return EFI_VOLUME_CORRUPTED;
    }
    Covered += (uint64_t)E.NumBlocks * E.Length;  // each term < 2^64; the sum is checked as it grows
    if (Covered > Length) break;
    View->BlockMap.push_back(E);
  }
  if (Covered != Length) {
    *Error = "block map covers " + Hex(Covered) + " bytes, the volume is " + Hex(Length);
    return EFI_VOLUME_CORRUPTED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseHeader(const uint8_t *Data, size_t Size, FvView *View, std::string *Error) {
  auto Fail = [&](const std::string &Text) {
    *Error = Text;
    return EFI_VOLUME_CORRUPTED;
  };
  constexpr size_t kFixed = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);
  if (Data == nullptr || Size < kFixed) return Fail("image smaller than a volume header");
  if (Load<UINT32>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, Signature)) != EFI_FVH_SIGNATURE)
    return Fail("no _FVH signature");
  std::memcpy(&View->FileSystemGuid, Data + offsetof(EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid), sizeof(EFI_GUID));
  View->Length = Load<UINT64>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength));
  View->Attributes = Load<UINT32>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, Attributes));
  View->HeaderLength = Load<UINT16>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength));
  View->Revision = Data[offsetof(EFI_FIRMWARE_VOLUME_HEADER, Revision)];
  UINT16 ExtOffset = Load<UINT16>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset));
  if (View->Revision != EFI_FVH_REVISION) return Fail("volume header revision " + Hex(View->Revision));
  if (View->HeaderLength < kFixed + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY) || (View->HeaderLength & 1) != 0)
    return Fail("header length " + Hex(View->HeaderLength) + " is invalid");
  if (View->HeaderLength > Size) return Fail("header length runs past the image");
  if (View->Length < View->HeaderLength) return Fail("volume length is smaller than its header");
  if (View->Length > Size) return Fail("volume length " + Hex(View->Length) + " runs past the image of " + Hex(Size));
  UINT16 Sum = 0;
  for (size_t I = 0; I < View->HeaderLength; I += 2) Sum = (UINT16)(Sum + Load<UINT16>(Data, I));
  if (Sum != 0) return Fail("bad volume header checksum");
  EFI_STATUS Status = ParseBlockMap(Data, View->HeaderLength, View->Length, View, Error);
  if (EFI_ERROR(Status)) return Status;
  if (ExtOffset != 0) {
    if (ExtOffset < View->HeaderLength || ExtOffset > View->Length ||
        View->Length - ExtOffset < sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER))
      return Fail("extended header offset " + Hex(ExtOffset) + " is outside the volume");
    UINT32 ExtSize = Load<UINT32>(Data, ExtOffset + offsetof(EFI_FIRMWARE_VOLUME_EXT_HEADER, ExtHeaderSize));
    if (ExtSize < sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER) || ExtSize > View->Length - ExtOffset)
      return Fail("extended header size " + Hex(ExtSize) + " is invalid");
    std::memcpy(&View->Name, Data + ExtOffset, sizeof(EFI_GUID));
    View->HasName = true;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, FvView *View, std::string *Error) {
  FvView Local;
  std::string LocalError;
  FvView &V = View ? *View : Local;
  std::string &E = Error ? *Error : LocalError;
  V = FvView();
  E.clear();
  EFI_STATUS Status = ParseHeader(Data, Size, &V, &E);
  if (EFI_ERROR(Status)) return Status;
  bool Ffs3 = V.FileSystemGuid == kFfs3Guid;
  if (!Ffs3 && V.FileSystemGuid != kFfs2Guid) {
    E = "file system " + GuidToText(V.FileSystemGuid) + " is not FFS2 or FFS3";
    return EFI_UNSUPPORTED;
  }
  // The first file follows the extended header when there is one.
  size_t Start = V.HeaderLength;
  UINT16 ExtOffset = Load<UINT16>(Data, offsetof(EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset));
  if (ExtOffset != 0)
    Start = (size_t)ExtOffset + Load<UINT32>(Data, ExtOffset + offsetof(EFI_FIRMWARE_VOLUME_EXT_HEADER, ExtHeaderSize));
  Parser P{Data, V.Length, Ffs3, V.ErasePolarity(), {}};
  Status = P.WalkFiles(Start, &V.Files);
  if (EFI_ERROR(Status)) {
    E = P.Error;
    V.Files.clear();
  }
  return Status;
}

EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, std::vector<FfsFileView> *Files,
                               std::string *Error) {
  FvView View;
  EFI_STATUS Status = ParseFirmwareVolume(Data, Size, &View, Error);
  if (Files) *Files = std::move(View.Files);
  return Status;
}

std::string FvFileTypeName(UINT8 Type) {
  static const char *const kNames[] = {"ALL",  "RAW", "FREEFORM", "SECURITY_CORE", "PEI_CORE", "DXE_CORE",
                                       "PEIM", "DRIVER", "COMBINED_PEIM_DRIVER", "APPLICATION", "MM",
                                       "FIRMWARE_VOLUME_IMAGE", "COMBINED_MM_DXE", "MM_CORE", "MM_STANDALONE",
                                       "MM_CORE_STANDALONE"};
  if (Type < sizeof kNames / sizeof kNames[0]) return kNames[Type];
  if (Type == EFI_FV_FILETYPE_FFS_PAD) return "FFS_PAD";
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "0x%02X", Type);
  return Buf;
}

std::string FvSectionTypeName(UINT8 Type) {
  struct Name {
    UINT8 Type;
    const char *Text;
  };
  static const Name kNames[] = {
      {EFI_SECTION_COMPRESSION, "compression"}, {EFI_SECTION_GUID_DEFINED, "guid-defined"},
      {EFI_SECTION_DISPOSABLE, "disposable"},   {EFI_SECTION_PE32, "pe32"},
      {EFI_SECTION_PIC, "pic"},                 {EFI_SECTION_TE, "te"},
      {EFI_SECTION_DXE_DEPEX, "dxe-depex"},     {EFI_SECTION_VERSION, "version"},
      {EFI_SECTION_USER_INTERFACE, "ui"},       {EFI_SECTION_COMPATIBILITY16, "compatibility16"},
      {EFI_SECTION_FIRMWARE_VOLUME_IMAGE, "fv"}, {EFI_SECTION_FREEFORM_SUBTYPE_GUID, "freeform"},
      {EFI_SECTION_RAW, "raw"},                 {EFI_SECTION_PEI_DEPEX, "pei-depex"},
      {EFI_SECTION_MM_DEPEX, "mm-depex"},
  };
  for (const Name &N : kNames)
    if (N.Type == Type) return N.Text;
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "0x%02X", Type);
  return Buf;
}

}  // namespace host
