#include "platform/fv/FvReader.h"

namespace {

// Encapsulations nest a few levels in real images; this bounds the recursion
// over a hostile one.
constexpr UINTN kMaxSectionDepth = 16;
constexpr UINTN kFixedHeader = __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);

const EFI_GUID kFfs2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
const EFI_GUID kFfs3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

UINT16 Load16(const UINT8 *P) { return (UINT16)(P[0] | (P[1] << 8)); }
UINT32 Load24(const UINT8 *P) { return (UINT32)P[0] | ((UINT32)P[1] << 8) | ((UINT32)P[2] << 16); }
UINT32 Load32(const UINT8 *P) { return (UINT32)Load16(P) | ((UINT32)Load16(P + 2) << 16); }
UINT64 Load64(const UINT8 *P) { return (UINT64)Load32(P) | ((UINT64)Load32(P + 4) << 32); }

UINTN AlignUp(UINTN Value, UINTN Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

BOOLEAN SameGuid(const EFI_GUID &A, const EFI_GUID &B) { return __builtin_memcmp(&A, &B, sizeof A) == 0; }

EFI_STATUS Fail(FV_ERROR *Error, FV_FAULT Fault, UINT64 Offset, UINT64 Value = 0, UINT64 Other = 0,
                EFI_STATUS Status = EFI_VOLUME_CORRUPTED) {
  if (Error != NULL) *Error = {Fault, Offset, Value, Other};
  return Status;
}

// The highest state bit set decides a file's state, with the volume's erase
// polarity taken out first.
UINT8 HighestStateBit(UINT8 State) {
  UINT8 Bit = 0x80;
  while (Bit != 0 && (State & Bit) == 0) Bit >>= 1;
  return Bit;
}

// The block map runs from the end of the fixed header to a {0, 0} entry
// inside HeaderLength, and its blocks must cover exactly FvLength.
EFI_STATUS CheckBlockMap(const UINT8 *Data, FV_VOLUME_VIEW *V, FV_ERROR *Error) {
  UINT64 Covered = 0;
  V->BlockMapEntries = 0;
  for (UINTN Off = kFixedHeader;; Off += sizeof(EFI_FV_BLOCK_MAP_ENTRY)) {
    if (Off + sizeof(EFI_FV_BLOCK_MAP_ENTRY) > V->HeaderLength) return Fail(Error, FvFaultBlockMapUnterminated, Off);
    UINT32 Blocks = Load32(Data + Off), BlockLength = Load32(Data + Off + 4);
    if (Blocks == 0 && BlockLength == 0) break;
    if (Blocks == 0 || BlockLength == 0) return Fail(Error, FvFaultBlockMapEntry, Off);
    Covered += (UINT64)Blocks * BlockLength;  // each term < 2^64; the sum is checked as it grows
    if (Covered > V->Length) break;
    V->BlockMapEntries++;
  }
  if (Covered != V->Length) return Fail(Error, FvFaultBlockMapCoverage, 0, Covered, V->Length);
  return EFI_SUCCESS;
}

EFI_STATUS CheckExtHeader(const UINT8 *Data, FV_VOLUME_VIEW *V, FV_ERROR *Error) {
  UINTN Ext = Load16(Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset));
  V->FilesStart = V->HeaderLength;
  if (Ext == 0) return EFI_SUCCESS;
  if (Ext < V->HeaderLength || Ext > V->Length || V->Length - Ext < sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER))
    return Fail(Error, FvFaultExtHeaderOffset, 0, Ext);
  UINT32 ExtSize = Load32(Data + Ext + __builtin_offsetof(EFI_FIRMWARE_VOLUME_EXT_HEADER, ExtHeaderSize));
  if (ExtSize < sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER) || ExtSize > V->Length - Ext)
    return Fail(Error, FvFaultExtHeaderSize, Ext, ExtSize);
  __builtin_memcpy(&V->Name, Data + Ext, sizeof(EFI_GUID));
  V->HasName = TRUE;
  // The first file follows the extended header.
  V->FilesStart = Ext + ExtSize;
  return EFI_SUCCESS;
}

// Where the children of an encapsulation lie, when they are searched.
EFI_STATUS Children(const UINT8 *Base, FFS_SECTION_VIEW *S, FV_ERROR *Error) {
  const UINT8 *Data = Base + S->Offset + S->HeaderSize;
  UINTN DataLen = S->Size - S->HeaderSize;
  S->ChildStart = S->ChildEnd = 0;
  if (S->Type == EFI_SECTION_GUID_DEFINED) {
    // SectionDefinitionGuid, DataOffset, Attributes.
    if (DataLen < 20) return Fail(Error, FvFaultGuidedTooShort, S->Offset);
    UINT16 DataOffset = Load16(Data + 16);
    UINT16 Attributes = Load16(Data + 18);
    if (DataOffset < S->HeaderSize + 20 || DataOffset > S->Size)
      return Fail(Error, FvFaultGuidedDataOffset, S->Offset, DataOffset);
    if (Attributes & EFI_GUIDED_SECTION_PROCESSING_REQUIRED) return EFI_SUCCESS;
    S->ChildStart = S->Offset + DataOffset;
    S->ChildEnd = S->Offset + S->Size;
  } else if (S->Type == EFI_SECTION_COMPRESSION) {
    // UncompressedLength, CompressionType.
    if (DataLen < 5) return Fail(Error, FvFaultCompressionTooShort, S->Offset);
    if (Data[4] != EFI_NOT_COMPRESSED) return EFI_SUCCESS;
    if (Load32(Data) != DataLen - 5) return Fail(Error, FvFaultUncompressedLength, S->Offset, DataLen - 5, Load32(Data));
    S->ChildStart = S->Offset + S->HeaderSize + 5;
    S->ChildEnd = S->Offset + S->Size;
  }
  return EFI_SUCCESS;
}

// Reads the section header at Offset of a stream ending at End.
EFI_STATUS ReadSection(const UINT8 *Base, UINTN Offset, UINTN End, FFS_SECTION_VIEW *S, FV_ERROR *Error) {
  S->Offset = Offset;
  S->Type = Base[Offset + 3];
  UINT32 Size24 = Load24(Base + Offset);
  if (Size24 == 0xFFFFFF) {
    if (End - Offset < sizeof(EFI_COMMON_SECTION_HEADER2)) return Fail(Error, FvFaultLargeSectionHeader, Offset);
    S->HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER2);
    S->Size = Load32(Base + Offset + 4);
  } else {
    S->HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER);
    S->Size = Size24;
  }
  if (S->Size < S->HeaderSize) return Fail(Error, FvFaultSectionBelowHeader, Offset, S->Size);
  if (S->Size > End - Offset) return Fail(Error, FvFaultSectionPastStream, Offset, S->Size);
  if (S->Type == EFI_SECTION_FREEFORM_SUBTYPE_GUID && S->Size - S->HeaderSize < sizeof(EFI_GUID))
    return Fail(Error, FvFaultFreeformTooShort, Offset);
  return Children(Base, S, Error);
}

EFI_STATUS Walk(const UINT8 *Base, UINTN Start, UINTN End, UINTN Depth, FFS_SECTION_VISITOR Visitor, VOID *Context,
                BOOLEAN *Stopped, FV_ERROR *Error) {
  if (Depth >= kMaxSectionDepth) return Fail(Error, FvFaultSectionDepth, Start);
  for (UINTN Offset = Start;;) {
    Offset = Start + AlignUp(Offset - Start, 4);
    if (Offset >= End || End - Offset < sizeof(EFI_COMMON_SECTION_HEADER)) return EFI_SUCCESS;
    FFS_SECTION_VIEW S;
    EFI_STATUS Status = ReadSection(Base, Offset, End, &S, Error);
    if (EFI_ERROR(Status)) return Status;
    S.Depth = Depth;
    if (Visitor != NULL && Visitor(Context, Base, &S)) {
      *Stopped = TRUE;
      return EFI_SUCCESS;
    }
    if (S.ChildEnd != 0) {
      Status = Walk(Base, S.ChildStart, S.ChildEnd, Depth + 1, Visitor, Context, Stopped, Error);
      if (EFI_ERROR(Status) || *Stopped) return Status;
    }
    Offset += S.Size;
  }
}

// The search of FfsFindSection: sections of Type still to pass before the one wanted.
struct Search {
  UINT8 Type;
  UINTN Remaining;
  const UINT8 *Data;
  UINTN DataSize;
};

BOOLEAN Match(VOID *Context, const UINT8 *Base, const FFS_SECTION_VIEW *S) {
  Search *Find = (Search *)Context;
  if (Find->Type != EFI_SECTION_ALL && Find->Type != S->Type) return FALSE;
  if (Find->Remaining-- != 0) return FALSE;
  Find->Data = Base + S->Offset + S->HeaderSize;
  Find->DataSize = S->Size - S->HeaderSize;
  return TRUE;
}

}  // namespace

EFI_STATUS FvReadHeader(const UINT8 *Data, UINTN Size, FV_VOLUME_VIEW *Volume, FV_ERROR *Error) {
  if (Volume == NULL) return EFI_INVALID_PARAMETER;
  __builtin_memset(Volume, 0, sizeof *Volume);
  if (Error != NULL) *Error = {FvFaultNone, 0, 0, 0};
  if (Data == NULL || Size < kFixedHeader) return Fail(Error, FvFaultImageTooSmall, 0, Size);
  FV_VOLUME_VIEW &V = *Volume;
  V.Data = Data;
  if (Load32(Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, Signature)) != EFI_FVH_SIGNATURE)
    return Fail(Error, FvFaultSignature, 0);
  __builtin_memcpy(&V.FileSystemGuid, Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid),
                   sizeof(EFI_GUID));
  V.Length = Load64(Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength));
  V.Attributes = Load32(Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, Attributes));
  V.HeaderLength = Load16(Data + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength));
  V.Revision = Data[__builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, Revision)];
  V.ErasePolarity = (V.Attributes & EFI_FVB2_ERASE_POLARITY) != 0;
  if (V.Revision != EFI_FVH_REVISION) return Fail(Error, FvFaultRevision, 0, V.Revision);
  // The fixed header, at least one block-map entry and the terminating one.
  if (V.HeaderLength < kFixedHeader + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY) || (V.HeaderLength & 1) != 0)
    return Fail(Error, FvFaultHeaderLength, 0, V.HeaderLength);
  if (V.HeaderLength > Size) return Fail(Error, FvFaultHeaderPastImage, 0, V.HeaderLength);
  if (V.Length < V.HeaderLength) return Fail(Error, FvFaultLengthBelowHeader, 0, V.Length);
  if (V.Length > Size) return Fail(Error, FvFaultLengthPastImage, 0, V.Length, Size);
  UINT16 Sum = 0;
  for (UINTN I = 0; I < V.HeaderLength; I += 2) Sum = (UINT16)(Sum + Load16(Data + I));
  if (Sum != 0) return Fail(Error, FvFaultHeaderChecksum, 0);
  EFI_STATUS Status = CheckBlockMap(Data, &V, Error);
  if (!EFI_ERROR(Status)) Status = CheckExtHeader(Data, &V, Error);
  if (EFI_ERROR(Status)) return Status;
  V.Ffs3 = SameGuid(V.FileSystemGuid, kFfs3Guid);
  if (!V.Ffs3 && !SameGuid(V.FileSystemGuid, kFfs2Guid)) return Fail(Error, FvFaultFileSystem, 0, 0, 0, EFI_UNSUPPORTED);
  return EFI_SUCCESS;
}

EFI_STATUS FfsCheckFile(const UINT8 *Data, UINTN Remaining, BOOLEAN ErasePolarity, BOOLEAN Ffs3, FFS_FILE_VIEW *File,
                        FV_ERROR *Error) {
  if (File == NULL) return EFI_INVALID_PARAMETER;
  __builtin_memset(File, 0, sizeof *File);
  if (Data == NULL || Remaining < sizeof(EFI_FFS_FILE_HEADER)) return Fail(Error, FvFaultFilePastVolume, 0, Remaining);
  __builtin_memcpy(&File->Name, Data, sizeof(EFI_GUID));
  File->Type = Data[18];
  File->Attributes = Data[19];
  File->State = ErasePolarity ? (UINT8)~Data[23] : Data[23];
  BOOLEAN Large = (File->Attributes & FFS_ATTRIB_LARGE_FILE) != 0;
  File->HeaderSize = Large ? sizeof(EFI_FFS_FILE_HEADER2) : sizeof(EFI_FFS_FILE_HEADER);

  UINT8 State = HighestStateBit(File->State);
  if (State == EFI_FILE_HEADER_CONSTRUCTION || State == EFI_FILE_HEADER_INVALID) {
    File->Skip = TRUE;
    return EFI_SUCCESS;
  }
  if (State > EFI_FILE_HEADER_INVALID) return Fail(Error, FvFaultFileState, 0, Data[23]);
  if (Remaining < File->HeaderSize) return Fail(Error, FvFaultLargeFileHeader, 0);
  UINT64 Size = Large ? Load64(Data + 24) : Load24(Data + 20);
  // The header checksum is taken with the state and the file checksum as zero.
  UINT8 Sum = 0;
  for (UINTN I = 0; I < File->HeaderSize; I++) Sum = (UINT8)(Sum + Data[I]);
  Sum = (UINT8)(Sum - Data[17] - Data[23]);
  if (Sum != 0) return Fail(Error, FvFaultFileHeaderChecksum, 0);
  if (Size < File->HeaderSize) return Fail(Error, FvFaultFileBelowHeader, 0, Size);
  if (Size > Remaining) return Fail(Error, FvFaultFilePastVolume, 0, Size);
  File->Size = (UINTN)Size;
  if (State != EFI_FILE_DATA_VALID && State != EFI_FILE_MARKED_FOR_UPDATE) return EFI_SUCCESS;
  // Large files exist only in FFS3 volumes; an FFS2 reader steps over them.
  if (Large && !Ffs3) return EFI_SUCCESS;

  UINT8 FileSum = Data[17];
  if (File->Attributes & FFS_ATTRIB_CHECKSUM) {
    for (UINTN I = File->HeaderSize; I < File->Size; I++) FileSum = (UINT8)(FileSum + Data[I]);
    if (FileSum != 0) return Fail(Error, FvFaultFileChecksum, 0);
  } else if (FileSum != FFS_FIXED_CHECKSUM) {
    return Fail(Error, FvFaultFixedChecksum, 0, FileSum);
  }
  File->Present = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS FvNextFile(const FV_VOLUME_VIEW *Volume, UINTN *Offset, FFS_FILE_VIEW *File, FV_ERROR *Error) {
  if (Volume == NULL || Offset == NULL || File == NULL) return EFI_INVALID_PARAMETER;
  const UINTN Length = (UINTN)Volume->Length;
  for (UINTN Off = *Offset;;) {
    Off = AlignUp(Off, 8);
    if (Off >= Length || Length - Off < sizeof(EFI_FFS_FILE_HEADER)) break;
    UINT8 RawState = Volume->Data[Off + 23];
    if ((Volume->ErasePolarity ? (UINT8)~RawState : RawState) == 0) break;
    EFI_STATUS Status = FfsCheckFile(Volume->Data + Off, Length - Off, Volume->ErasePolarity, Volume->Ffs3, File, Error);
    if (EFI_ERROR(Status)) {
      if (Error != NULL) Error->Offset += Off;
      return Status;
    }
    File->Offset = Off;
    Off += File->Skip ? File->HeaderSize : File->Size;
    if (File->Present) {
      *Offset = Off;
      return EFI_SUCCESS;
    }
  }
  *Offset = Length;
  return EFI_NOT_FOUND;
}

BOOLEAN FfsTypeHasSections(UINT8 Type) {
  return Type >= EFI_FV_FILETYPE_FREEFORM && Type <= EFI_FV_FILETYPE_MM_CORE_STANDALONE ? TRUE : FALSE;
}

EFI_STATUS FfsWalkSections(const UINT8 *Base, UINTN Start, UINTN End, FFS_SECTION_VISITOR Visitor, VOID *Context,
                           FV_ERROR *Error) {
  if (Start > End || (Base == NULL && End != 0)) return Fail(Error, FvFaultSectionPastStream, Start);
  BOOLEAN Stopped = FALSE;
  return Walk(Base, Start, End, 0, Visitor, Context, &Stopped, Error);
}

EFI_STATUS FfsFindSection(const UINT8 *Stream, UINTN Size, UINT8 Type, UINTN Instance, const UINT8 **Data,
                          UINTN *DataSize) {
  if ((Stream == NULL && Size != 0) || Data == NULL || DataSize == NULL) return EFI_INVALID_PARAMETER;
  Search Find = {Type, Instance, NULL, 0};
  EFI_STATUS Status = FfsWalkSections(Stream, 0, Size, Match, &Find, NULL);
  if (EFI_ERROR(Status)) return Status;
  if (Find.Data == NULL) return EFI_NOT_FOUND;
  *Data = Find.Data;
  *DataSize = Find.DataSize;
  return EFI_SUCCESS;
}
