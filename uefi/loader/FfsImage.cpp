#include "FfsImage.h"

namespace {

// Encapsulations nest a few levels in real images; this bounds the recursion
// over a hostile one.
constexpr UINTN kMaxSectionDepth = 16;

UINT16 Load16(const UINT8 *P) { return (UINT16)(P[0] | (P[1] << 8)); }
UINT32 Load32(const UINT8 *P) { return (UINT32)Load16(P) | ((UINT32)Load16(P + 2) << 16); }
UINT64 Load64(const UINT8 *P) { return (UINT64)Load32(P) | ((UINT64)Load32(P + 4) << 32); }

UINTN AlignUp4(UINTN Value) { return (Value + 3) & ~(UINTN)3; }

UINT8 HighestStateBit(UINT8 State) {
  UINT8 Bit = 0x80;
  while (Bit != 0 && (State & Bit) == 0) Bit >>= 1;
  return Bit;
}

struct SectionView {
  UINT8 Type;
  UINTN Offset;      // from the start of the stream
  UINTN HeaderSize;  // 4, or 8 in the large form
  UINTN Size;        // header and data
  UINTN ChildStart;  // children of an encapsulation that is searched; 0 and 0 otherwise
  UINTN ChildEnd;
};

// Where the children of an encapsulation lie, when they are searched.
EFI_STATUS Children(const UINT8 *Stream, SectionView *S) {
  const UINT8 *Data = Stream + S->Offset + S->HeaderSize;
  UINTN DataLen = S->Size - S->HeaderSize;
  S->ChildStart = S->ChildEnd = 0;
  if (S->Type == EFI_SECTION_GUID_DEFINED) {
    if (DataLen < 20) return EFI_VOLUME_CORRUPTED;  // definition GUID, data offset, attributes
    UINT16 DataOffset = Load16(Data + 16);
    UINT16 Attributes = Load16(Data + 18);
    if (DataOffset < S->HeaderSize + 20 || DataOffset > S->Size) return EFI_VOLUME_CORRUPTED;
    if (Attributes & EFI_GUIDED_SECTION_PROCESSING_REQUIRED) return EFI_SUCCESS;
    S->ChildStart = S->Offset + DataOffset;
    S->ChildEnd = S->Offset + S->Size;
  } else if (S->Type == EFI_SECTION_COMPRESSION) {
    if (DataLen < 5) return EFI_VOLUME_CORRUPTED;  // uncompressed length, compression type
    if (Data[4] != EFI_NOT_COMPRESSED) return EFI_SUCCESS;
    if (Load32(Data) != DataLen - 5) return EFI_VOLUME_CORRUPTED;
    S->ChildStart = S->Offset + S->HeaderSize + 5;
    S->ChildEnd = S->Offset + S->Size;
  }
  return EFI_SUCCESS;
}

// Reads the section header at Offset of a stream ending at End.
EFI_STATUS ReadSection(const UINT8 *Stream, UINTN Offset, UINTN End, SectionView *S) {
  S->Offset = Offset;
  S->Type = Stream[Offset + 3];
  UINT32 Size24 = (UINT32)Stream[Offset] | ((UINT32)Stream[Offset + 1] << 8) | ((UINT32)Stream[Offset + 2] << 16);
  if (Size24 == 0xFFFFFF) {
    if (End - Offset < sizeof(EFI_COMMON_SECTION_HEADER2)) return EFI_VOLUME_CORRUPTED;
    S->HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER2);
    S->Size = Load32(Stream + Offset + 4);
  } else {
    S->HeaderSize = sizeof(EFI_COMMON_SECTION_HEADER);
    S->Size = Size24;
  }
  if (S->Size < S->HeaderSize || S->Size > End - Offset) return EFI_VOLUME_CORRUPTED;
  if (S->Type == EFI_SECTION_FREEFORM_SUBTYPE_GUID && S->Size - S->HeaderSize < sizeof(EFI_GUID))
    return EFI_VOLUME_CORRUPTED;
  return Children(Stream, S);
}

// The search state: sections of Type still to pass before the one wanted.
struct Search {
  UINT8 Type;
  UINTN Remaining;
  BOOLEAN Found;
  const UINT8 *Data;
  UINTN DataSize;
};

// Walks the sections of Stream[Start, End) depth first; sections start 4-byte
// aligned from the start of their own stream. With Find, stops at the match.
EFI_STATUS Walk(const UINT8 *Stream, UINTN Start, UINTN End, UINTN Depth, Search *Find) {
  if (Depth >= kMaxSectionDepth) return EFI_VOLUME_CORRUPTED;
  for (UINTN Offset = Start;;) {
    Offset = Start + AlignUp4(Offset - Start);
    if (Offset >= End || End - Offset < sizeof(EFI_COMMON_SECTION_HEADER)) return EFI_SUCCESS;
    SectionView S;
    EFI_STATUS Status = ReadSection(Stream, Offset, End, &S);
    if (EFI_ERROR(Status)) return Status;
    if (Find != NULL && (Find->Type == EFI_SECTION_ALL || Find->Type == S.Type)) {
      if (Find->Remaining == 0) {
        Find->Found = TRUE;
        Find->Data = Stream + S.Offset + S.HeaderSize;
        Find->DataSize = S.Size - S.HeaderSize;
        return EFI_SUCCESS;
      }
      Find->Remaining--;
    }
    if (S.ChildEnd != 0) {
      Status = Walk(Stream, S.ChildStart, S.ChildEnd, Depth + 1, Find);
      if (EFI_ERROR(Status) || (Find != NULL && Find->Found)) return Status;
    }
    Offset += S.Size;
  }
}

}  // namespace

BOOLEAN FfsTypeHasSections(UINT8 Type) {
  return Type >= EFI_FV_FILETYPE_FREEFORM && Type <= EFI_FV_FILETYPE_MM_CORE_STANDALONE ? TRUE : FALSE;
}

EFI_STATUS FfsCheckFile(const UINT8 *Data, UINTN Remaining, BOOLEAN ErasePolarity, BOOLEAN Ffs3, FFS_FILE_VIEW *File) {
  if (Data == NULL || File == NULL || Remaining < sizeof(EFI_FFS_FILE_HEADER)) return EFI_VOLUME_CORRUPTED;
  __builtin_memcpy(&File->Name, Data, sizeof(EFI_GUID));
  File->Type = Data[18];
  File->Attributes = Data[19];
  File->State = ErasePolarity ? (UINT8)~Data[23] : Data[23];
  BOOLEAN Large = (File->Attributes & FFS_ATTRIB_LARGE_FILE) != 0;
  File->HeaderSize = Large ? sizeof(EFI_FFS_FILE_HEADER2) : sizeof(EFI_FFS_FILE_HEADER);
  File->Size = 0;
  File->Present = File->Skip = FALSE;

  UINT8 State = HighestStateBit(File->State);
  if (State == EFI_FILE_HEADER_CONSTRUCTION || State == EFI_FILE_HEADER_INVALID) {
    File->Skip = TRUE;
    return EFI_SUCCESS;
  }
  if (State > EFI_FILE_HEADER_INVALID || Remaining < File->HeaderSize) return EFI_VOLUME_CORRUPTED;
  UINT64 Size = Large ? Load64(Data + 24) : ((UINT64)Data[20] | ((UINT64)Data[21] << 8) | ((UINT64)Data[22] << 16));
  // The header checksum is taken with the state and the file checksum as zero.
  UINT8 Sum = 0;
  for (UINTN I = 0; I < File->HeaderSize; I++) Sum = (UINT8)(Sum + Data[I]);
  Sum = (UINT8)(Sum - Data[17] - Data[23]);
  if (Sum != 0 || Size < File->HeaderSize || Size > Remaining) return EFI_VOLUME_CORRUPTED;
  File->Size = (UINTN)Size;
  if (State != EFI_FILE_DATA_VALID && State != EFI_FILE_MARKED_FOR_UPDATE) return EFI_SUCCESS;
  // Large files exist only in FFS3 volumes; an FFS2 reader steps over them.
  if (Large && !Ffs3) return EFI_SUCCESS;

  UINT8 FileSum = Data[17];
  if (File->Attributes & FFS_ATTRIB_CHECKSUM) {
    for (UINTN I = File->HeaderSize; I < File->Size; I++) FileSum = (UINT8)(FileSum + Data[I]);
    if (FileSum != 0) return EFI_VOLUME_CORRUPTED;
  } else if (FileSum != FFS_FIXED_CHECKSUM) {
    return EFI_VOLUME_CORRUPTED;
  }
  File->Present = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS FfsCheckSections(const UINT8 *Stream, UINTN Size) {
  if (Stream == NULL && Size != 0) return EFI_VOLUME_CORRUPTED;
  return Walk(Stream, 0, Size, 0, NULL);
}

EFI_STATUS FfsFindSection(const UINT8 *Stream, UINTN Size, UINT8 Type, UINTN Instance, const UINT8 **Data,
                          UINTN *DataSize) {
  if ((Stream == NULL && Size != 0) || Data == NULL || DataSize == NULL) return EFI_INVALID_PARAMETER;
  Search Find = {Type, Instance, FALSE, NULL, 0};
  EFI_STATUS Status = Walk(Stream, 0, Size, 0, &Find);
  if (EFI_ERROR(Status)) return Status;
  if (!Find.Found) return EFI_NOT_FOUND;
  *Data = Find.Data;
  *DataSize = Find.DataSize;
  return EFI_SUCCESS;
}

UINT32 FfsFileAttributes(UINT8 FfsAttributes) {
  static const UINT8 kLog2[] = {0, 4, 7, 9, 10, 12, 15, 16};
  UINT32 Index = (FfsAttributes & FFS_ATTRIB_DATA_ALIGNMENT) >> 3;
  UINT32 A = (FfsAttributes & FFS_ATTRIB_DATA_ALIGNMENT_2) ? 17 + Index : kLog2[Index];
  if (FfsAttributes & FFS_ATTRIB_FIXED) A |= EFI_FV_FILE_ATTRIB_FIXED;
  return A | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
}
