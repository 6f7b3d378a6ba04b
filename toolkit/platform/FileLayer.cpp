// The file layer: names onto Simple File System volumes, firmware volumes,
// registered memory, Load File handles, block devices and the built-in font.
#include "toolkit/platform/FileLayer.h"

#include "efi/DevicePath.h"
#include "efi/FirmwareVolume.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/FirmwareVolumeBlock.h"
#include "efi/protocols/LoadedImage.h"
#include "toolkit/gfx/GfxBuiltinFont.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/gfx/GfxStream.h"
#include "toolkit/gfx/GfxTypeface.h"

FileLayerState gFileLayer;

namespace {

const EFI_GUID kBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;
const EFI_GUID kDiskIoGuid = EFI_DISK_IO_PROTOCOL_GUID;
const EFI_GUID kFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
const EFI_GUID kFvbGuid = EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID;
const EFI_GUID kLoadFileGuid = EFI_LOAD_FILE_PROTOCOL_GUID;
const EFI_GUID kSfsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
const EFI_GUID kDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
const EFI_GUID kLoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
const EFI_GUID kFileInfoGuid = EFI_FILE_INFO_ID;
const EFI_GUID kFsInfoGuid = EFI_FILE_SYSTEM_INFO_ID;

// The guard words around a device-file record: "AFMK" and "VZMD" in memory order.
const UINT32 kHeadGuard = 'A' | 'F' << 8 | 'M' << 16 | (UINT32)'K' << 24;
const UINT32 kTailGuard = 'V' | 'Z' << 8 | 'M' << 16 | (UINT32)'D' << 24;

struct DeviceFileBlock {
  UINT32 Head;
  DeviceFile Record;
  UINT32 Tail;
};

struct BuiltinFile {
  const CHAR8 *Name;
  const UINT8 *Data;
  UINT32 Size;
};

BuiltinFile BuiltinEntry() {
  UINT32 Size = 0;
  const UINT8 *Bytes = GfxBuiltinFont(&Size);
  return {kGfxBuiltinFontName, Bytes, Size};
}

// Length of Text, or Max + 1 when it is longer than Max.
UINTN BoundedLength(const CHAR8 *Text, UINTN Max) {
  UINTN N = 0;
  while (N <= Max && Text[N] != 0) N++;
  return N;
}

CHAR8 Lower(CHAR8 C) { return C >= 'A' && C <= 'Z' ? (CHAR8)(C - 'A' + 'a') : C; }
BOOLEAN IsDigit(CHAR8 C) { return C >= '0' && C <= '9'; }

INT32 HexDigit(CHAR8 C) {
  if (IsDigit(C)) return C - '0';
  C = Lower(C);
  return C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
}

// A hexadecimal number at Text (at least one digit, no overflow); *End after it.
BOOLEAN ParseHex(const CHAR8 *Text, UINT64 *Value, const CHAR8 **End) {
  UINT64 V = 0;
  const CHAR8 *P = Text;
  for (; HexDigit(*P) >= 0; P++) {
    if (V >> 60) return FALSE;
    V = V << 4 | (UINT64)HexDigit(*P);
  }
  if (P == Text) return FALSE;
  *Value = V;
  *End = P;
  return TRUE;
}

// "START[:LENGTH]" in hexadecimal; a missing length is 0.
BOOLEAN ParseRange(const CHAR8 *Text, UINT64 *Start, UINT64 *Length) {
  const CHAR8 *P;
  if (!ParseHex(Text, Start, &P)) return FALSE;
  *Length = 0;
  if (*P == 0) return TRUE;
  if (*P != ':' || !ParseHex(P + 1, Length, &P)) return FALSE;
  return *P == 0;
}

// Appends Text to Out (Used characters so far); FALSE when it does not fit.
BOOLEAN Append(CHAR8 *Out, UINTN *Used, const CHAR8 *Text, UINTN Count) {
  if (Count > FILE_LAYER_NAME_MAX - *Used) return FALSE;
  ToolkitCopyMem(Out + *Used, Text, Count);
  *Used += Count;
  Out[*Used] = 0;
  return TRUE;
}

BOOLEAN AppendDecimal(CHAR8 *Out, UINTN *Used, UINT64 Value) {
  CHAR8 Digits[24];
  UINTN N = 0;
  do Digits[N++] = (CHAR8)('0' + Value % 10);
  while ((Value /= 10) != 0);
  CHAR8 Forward[24];
  for (UINTN I = 0; I < N; I++) Forward[I] = Digits[N - 1 - I];
  return Append(Out, Used, Forward, N);
}

EFI_BOOT_SERVICES *Bs() { return gToolkitRuntime.BootServices; }

VOID FreeLists() {
  FileLayerState &S = gFileLayer;
  if (S.FsInfo != NULL)
    for (UINTN I = 0; I < S.FsCount; I++) ToolkitFree(S.FsInfo[I]);
  ToolkitFree(S.FsInfo);
  ToolkitFree(S.BlockHandles);
  ToolkitFree(S.FvHandles);
  ToolkitFree(S.LoadFileHandles);
  ToolkitFree(S.FsHandles);
  S.FsInfo = NULL;
  S.BlockHandles = S.FvHandles = S.LoadFileHandles = S.FsHandles = NULL;
  S.BlockCount = S.FvCount = S.LoadFileCount = S.FsCount = 0;
}

VOID Locate(const EFI_GUID &Guid, EFI_HANDLE **Handles, UINTN *Count) {
  EFI_GUID Copy = Guid;
  *Handles = NULL;
  *Count = 0;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Copy, NULL, Count, Handles))) {
    *Handles = NULL;
    *Count = 0;
  }
}

// GetInfo of Type into a new zeroed pool buffer with room for a terminator
// past what the driver wrote; NULL on failure.
VOID *GetInfoAlloc(EFI_FILE_PROTOCOL *File, const EFI_GUID &Type) {
  EFI_GUID Copy = Type;
  UINTN Size = 0;
  if (File->GetInfo(File, &Copy, &Size, NULL) != EFI_BUFFER_TOO_SMALL || Size == 0 || Size > 0x100000) return NULL;
  UINTN Have = Size;
  VOID *Info = ToolkitAllocateZero(Size + sizeof(CHAR16));
  if (Info != NULL && EFI_ERROR(File->GetInfo(File, &Copy, &Have, Info))) {
    ToolkitFree(Info);
    return NULL;
  }
  return Info;
}

DeviceFileBlock *BlockOf(DeviceFile *F) {
  return (DeviceFileBlock *)((UINT8 *)F - __builtin_offsetof(DeviceFileBlock, Record));
}

BOOLEAN GuardsIntact(DeviceFile *F) {
  if (F == NULL) return FALSE;
  DeviceFileBlock *B = BlockOf(F);
  return B->Head == kHeadGuard && B->Tail == kTailGuard;
}

VOID ReleaseRecord(DeviceFile *R) {
  if (R->Loaded) ToolkitFree(R->Buffer);
  ToolkitFree(R->DevicePath);
  ToolkitFree(R->FileInfo);
  if (R->File != NULL) R->File->Close(R->File);
  R->Buffer = NULL;
  R->DevicePath = NULL;
  R->FileInfo = NULL;
  R->File = NULL;
}

// The device path's size with its end node; 0 when it runs past Max bytes.
UINTN DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Max) {
  UINTN Size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *N = Path;; N = NextDevicePathNode(N)) {
    UINTN Length = DevicePathNodeLength(N);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Length > Max - Size) return 0;
    Size += Length;
    if (IsDevicePathEnd(N)) return Size;
  }
}

// The candidate "fsN:\PATH" for a "file://" name.
BOOLEAN VolumeCandidate(CHAR8 *Out, UINT64 Index, const CHAR8 *Path) {
  UINTN Used = 0;
  Out[0] = 0;
  return Append(Out, &Used, "fs", 2) && AppendDecimal(Out, &Used, Index) && Append(Out, &Used, ":\\", 2) &&
         Append(Out, &Used, Path, BoundedLength(Path, FILE_LAYER_NAME_MAX));
}

// "fsN:\X..." of a "file://" rest: the length of the "fsN:\" prefix, else 0.
UINTN ExplicitVolumePrefix(const CHAR8 *Rest) {
  if (Lower(Rest[0]) != 'f' || Lower(Rest[1]) != 's' || !IsDigit(Rest[2])) return 0;
  UINTN I = 2;
  while (IsDigit(Rest[I])) I++;
  if (Rest[I] != ':' || Rest[I + 1] != '\\' || Rest[I + 2] == 0) return 0;
  return I + 2;
}

// The device part matches the label: a prefix, byte by byte against the low
// byte of each label character, '_' also matching a space.
BOOLEAN LabelMatches(const CHAR8 *Device, UINTN Length, const EFI_FILE_SYSTEM_INFO *Info) {
  const CHAR16 *Label = Info->VolumeLabel;
  for (UINTN I = 0; I < Length; I++) {
    if (Label[I] == 0) return FALSE;
    CHAR8 L = (CHAR8)(Label[I] & 0xFF);
    if (Device[I] != L && !(Device[I] == '_' && L == ' ')) return FALSE;
  }
  return TRUE;
}

// The device number written right after the device part's letters; FALSE
// for none or for anything after it.
BOOLEAN DeviceNumber(const CHAR8 *Device, UINTN Length, UINTN Letters, UINT64 *Number) {
  if (Letters >= Length) return FALSE;
  UINT64 N = 0;
  for (UINTN I = Letters; I < Length; I++) {
    if (!IsDigit(Device[I]) || N > 0xFFFFFFFFULL) return FALSE;
    N = N * 10 + (UINT64)(Device[I] - '0');
  }
  *Number = N;
  return TRUE;
}

BOOLEAN DeviceIs(const CHAR8 *Device, UINTN Length, const CHAR8 *Letters) {
  UINTN N = 0;
  for (; Letters[N] != 0; N++)
    if (N >= Length || Lower(Device[N]) != Letters[N]) return FALSE;
  return TRUE;
}

// The GUID as "%g" writes it: 8-4-4-4-12 upper-case hexadecimal digits.
VOID GuidText(const EFI_GUID &G, CHAR8 Out[37]) {
  static const CHAR8 Hex[] = "0123456789ABCDEF";
  UINT8 Bytes[16] = {(UINT8)(G.Data1 >> 24), (UINT8)(G.Data1 >> 16), (UINT8)(G.Data1 >> 8), (UINT8)G.Data1,
                     (UINT8)(G.Data2 >> 8),  (UINT8)G.Data2,         (UINT8)(G.Data3 >> 8), (UINT8)G.Data3};
  for (UINTN I = 0; I < 8; I++) Bytes[8 + I] = G.Data4[I];
  UINTN O = 0;
  for (UINTN I = 0; I < 16; I++) {
    if (I == 4 || I == 6 || I == 8 || I == 10) Out[O++] = '-';
    Out[O++] = Hex[Bytes[I] >> 4];
    Out[O++] = Hex[Bytes[I] & 15];
  }
  Out[O] = 0;
}

// Letters compared without case and '-' skipped on both sides; a match as
// soon as either text ends.
BOOLEAN GuidTextMatches(const CHAR8 *Guid, const CHAR8 *Name) {
  for (;;) {
    while (*Guid == '-') Guid++;
    while (*Name == '-') Name++;
    if (*Guid == 0 || *Name == 0) return TRUE;
    if (Lower(*Guid) != Lower(*Name)) return FALSE;
    Guid++;
    Name++;
  }
}

// The file's user-interface name narrowed to its low bytes equals Name, whole and without case.
BOOLEAN UiNameMatches(EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv, const EFI_GUID &File, const CHAR8 *Name) {
  VOID *Section = NULL;
  UINTN Size = 0;
  UINT32 Auth = 0;
  if (EFI_ERROR(Fv->ReadSection(Fv, &File, EFI_SECTION_USER_INTERFACE, 0, &Section, &Size, &Auth)) ||
      Section == NULL)
    return FALSE;
  const CHAR16 *Text = (const CHAR16 *)Section;
  UINTN Units = Size / sizeof(CHAR16), I = 0;
  BOOLEAN Match = TRUE;
  for (; I < Units && Text[I] != 0 && Match; I++)
    Match = I <= FILE_LAYER_NAME_MAX && Name[I] != 0 && Lower((CHAR8)(Text[I] & 0xFF)) == Lower(Name[I]);
  Match = Match && Name[I] == 0;
  Bs()->FreePool(Section);
  return Match;
}

// The volume's mapped base and size from its block protocol: the blocks
// summed run by run from LBA 0 until a query fails.
VOID FvbGeometry(EFI_HANDLE Handle, UINT64 *Base, UINT64 *Size) {
  *Base = *Size = 0;
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *Fvb =
      (EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *)ToolkitHandleProtocol(Handle, kFvbGuid);
  if (Fvb == NULL || Fvb->GetPhysicalAddress == NULL || Fvb->GetBlockSize == NULL) return;
  EFI_PHYSICAL_ADDRESS Address = 0;
  if (EFI_ERROR(Fvb->GetPhysicalAddress(Fvb, &Address))) return;
  UINT64 Total = 0;
  EFI_LBA Lba = 0;
  for (UINT32 Runs = 0; Runs < 4096; Runs++) {
    UINTN BlockSize = 0, Blocks = 0;
    if (EFI_ERROR(Fvb->GetBlockSize(Fvb, Lba, &BlockSize, &Blocks)) || Blocks == 0) break;
    UINT64 Run;
    if (__builtin_mul_overflow((UINT64)BlockSize, (UINT64)Blocks, &Run) || __builtin_add_overflow(Total, Run, &Total) ||
        __builtin_add_overflow(Lba, (UINT64)Blocks, &Lba))
      return;
  }
  // A volume that would wrap the address space is not used.
  UINT64 End;
  if (Total == 0 || __builtin_add_overflow((UINT64)Address, Total, &End)) return;
  *Base = Address;
  *Size = Total;
}

EFI_STATUS OpenFsFile(DeviceFile *R, const CHAR8 *Path, UINT16 Mode) {
  // 1.
  EFI_BLOCK_IO_PROTOCOL *BlockIo = (EFI_BLOCK_IO_PROTOCOL *)ToolkitHandleProtocol(R->Handle, kBlockIoGuid);
  if (BlockIo != NULL && BlockIo->Media != NULL) {
    R->Media = *BlockIo->Media;
    UINT64 Blocks;
    if (__builtin_add_overflow(R->Media.LastBlock, (UINT64)1, &Blocks) ||
        __builtin_mul_overflow(Blocks, (UINT64)R->Media.BlockSize, &R->Size))
      return EFI_VOLUME_CORRUPTED;
  }
  if (R->Kind == DeviceFileBlockDevice) {
    // 3.
    if (BlockIo == NULL) return EFI_UNSUPPORTED;
    R->Length = R->Size;
    return EFI_SUCCESS;
  }
  // 2.
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Sfs = (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *)ToolkitHandleProtocol(R->Handle, kSfsGuid);
  if (Sfs == NULL) return EFI_UNSUPPORTED;
  EFI_FILE_PROTOCOL *Root = NULL;
  EFI_STATUS Status = Sfs->OpenVolume(Sfs, &Root);
  if (EFI_ERROR(Status) || Root == NULL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
  CHAR16 Wide[FILE_LAYER_NAME_MAX + 1];
  UINTN N = 0;
  for (; Path[N] != 0 && N < FILE_LAYER_NAME_MAX; N++) Wide[N] = (UINT8)Path[N];
  if (N == 0) Wide[N++] = u'\\';
  Wide[N] = 0;
  Status = Root->Open(Root, &R->File, Wide, Mode, 0);
  if (!EFI_ERROR(Status) && R->File != NULL) {
    R->FileInfo = (EFI_FILE_INFO *)GetInfoAlloc(R->File, kFileInfoGuid);
    if (R->FileInfo != NULL) R->Size = R->Length = R->FileInfo->FileSize;
    else Status = EFI_DEVICE_ERROR;
  } else if (!EFI_ERROR(Status)) {
    Status = EFI_DEVICE_ERROR;
  }
  Root->Close(Root);
  return Status;
}

EFI_STATUS OpenFvFile(DeviceFile *R, const CHAR8 *Name, UINT8 SectionType) {
  // 1-2.
  R->Fv = (EFI_FIRMWARE_VOLUME2_PROTOCOL *)ToolkitHandleProtocol(R->Handle, kFv2Guid);
  if (R->Fv == NULL) return EFI_UNSUPPORTED;
  FvbGeometry(R->Handle, &R->FvBase, &R->FvSize);
  // 3: the whole volume, readable only where it is mapped.
  if (Name[0] == 0) {
    if (R->FvSize == 0) return EFI_NOT_FOUND;
    R->Size = R->Length = R->FvSize;
    return EFI_SUCCESS;
  }
  // 4.
  UINTN KeySize = R->Fv->KeySize;
  if (KeySize == 0 || KeySize > 1024) return EFI_UNSUPPORTED;
  VOID *Key = ToolkitAllocateZero(KeySize);
  if (Key == NULL) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status;
  UINTN FileSize = 0;
  for (;;) {
    EFI_FV_FILETYPE Type = EFI_FV_FILETYPE_ALL;
    EFI_FV_FILE_ATTRIBUTES Attributes = 0;
    EFI_GUID File;
    UINTN Size = 0;
    Status = R->Fv->GetNextFile(R->Fv, Key, &Type, &File, &Attributes, &Size);
    if (EFI_ERROR(Status)) break;
    CHAR8 Text[37];
    GuidText(File, Text);
    if (GuidTextMatches(Text, Name) || UiNameMatches(R->Fv, File, Name)) {
      R->FvFileName = File;
      FileSize = Size;
      break;
    }
  }
  ToolkitFree(Key);
  if (EFI_ERROR(Status)) return Status;
  // 5: a section is read at once, so its length is what was read.
  R->SectionType = SectionType;
  if (SectionType == 0) {
    R->Size = R->Length = FileSize;
    return EFI_SUCCESS;
  }
  VOID *Data = NULL;
  UINTN Length = 0;
  UINT32 Auth = 0;
  Status = R->Fv->ReadSection(R->Fv, &R->FvFileName, SectionType, 0, &Data, &Length, &Auth);
  if (EFI_ERROR(Status)) return Status;
  R->Buffer = (UINT8 *)Data;
  R->Loaded = TRUE;
  R->Size = R->Length = Length;
  return EFI_SUCCESS;
}

// The registered buffer holding [Start, Start + Length); Length 0 takes the
// rest of that buffer. FALSE when no buffer holds the range.
BOOLEAN RegisteredRange(UINT64 Start, UINT64 *Length) {
  for (const FileLayerMemory &M : gFileLayer.Memory) {
    UINT64 Base = (UINT64)(UINTN)M.Base;
    if (M.Base == NULL || Start < Base || Start - Base >= M.Size) continue;
    UINT64 Left = M.Size - (Start - Base);
    if (*Length == 0) *Length = Left;
    return *Length <= Left;
  }
  return FALSE;
}

DeviceFile *NewRecord(const DeviceFile &R) {
  DeviceFileBlock *B = (DeviceFileBlock *)ToolkitAllocateZero(sizeof(DeviceFileBlock));
  if (B == NULL) return NULL;
  B->Head = kHeadGuard;
  B->Record = R;
  B->Tail = kTailGuard;
  return &B->Record;
}

// The device part of the name decides the kind; fills R, FALSE on refusal.
BOOLEAN OpenByDevice(DeviceFile *R, const CHAR8 *Device, UINTN DeviceLength, const CHAR8 *Rest, UINT16 Mode,
                     UINT8 DefaultSection) {
  FileLayerState &S = gFileLayer;
  // 3: volume labels first.
  for (UINTN I = 0; I < S.FsCount; I++) {
    if (S.FsInfo == NULL || S.FsInfo[I] == NULL || !LabelMatches(Device, DeviceLength, S.FsInfo[I])) continue;
    R->Kind = DeviceFileFileSystem;
    R->Handle = S.FsHandles[I];
    return !EFI_ERROR(OpenFsFile(R, Rest, Mode));
  }
  UINT64 N = 0;
  if (DeviceIs(Device, DeviceLength, "fs") && DeviceNumber(Device, DeviceLength, 2, &N)) {
    if (N >= S.FsCount) return FALSE;
    R->Kind = DeviceFileFileSystem;
    R->Handle = S.FsHandles[N];
    return !EFI_ERROR(OpenFsFile(R, Rest, Mode));
  }
  if (DeviceIs(Device, DeviceLength, "fv") && DeviceNumber(Device, DeviceLength, 2, &N)) {
    if (N >= S.FvCount) return FALSE;
    R->Kind = DeviceFileFirmwareVolume;
    R->Handle = S.FvHandles[N];
    if (*Rest == '/' || *Rest == '\\') Rest++;
    CHAR8 Name[FILE_LAYER_NAME_MAX + 1];
    UINTN Used = 0;
    while (Rest[Used] != 0 && Rest[Used] != ':') {
      if (Used == FILE_LAYER_NAME_MAX) return FALSE;
      Name[Used] = Rest[Used];
      Used++;
    }
    Name[Used] = 0;
    UINT8 Section = DefaultSection;
    if (Rest[Used] == ':') {
      UINT64 Type;
      const CHAR8 *End;
      if (ParseHex(Rest + Used + 1, &Type, &End) && *End == 0 && Type <= 0xFF) Section = (UINT8)Type;
    }
    return !EFI_ERROR(OpenFvFile(R, Name, Section));
  }
  UINT64 Start, Length;
  if (DeviceIs(Device, DeviceLength, "a") && (DeviceLength == 1 || DeviceNumber(Device, DeviceLength, 1, &N))) {
    if (!ParseRange(Rest, &Start, &Length) || !RegisteredRange(Start, &Length)) return FALSE;
    R->Kind = DeviceFileMemory;
    R->Buffer = (UINT8 *)(UINTN)Start;
    R->Size = R->Length = Length;
    return TRUE;
  }
  if (DeviceIs(Device, DeviceLength, "l") && DeviceNumber(Device, DeviceLength, 1, &N)) {
    if (N >= S.LoadFileCount) return FALSE;
    R->Kind = DeviceFileLoadFile;
    R->Handle = S.LoadFileHandles[N];
    R->LoadFile = (EFI_LOAD_FILE_PROTOCOL *)ToolkitHandleProtocol(R->Handle, kLoadFileGuid);
    EFI_DEVICE_PATH_PROTOCOL *Path = (EFI_DEVICE_PATH_PROTOCOL *)ToolkitHandleProtocol(R->Handle, kDevicePathGuid);
    UINTN Size = Path != NULL ? DevicePathSize(Path, 4096) : 0;
    if (R->LoadFile == NULL || Size == 0) return FALSE;
    R->DevicePath = (EFI_DEVICE_PATH_PROTOCOL *)ToolkitAllocate(Size);
    if (R->DevicePath == NULL) return FALSE;
    ToolkitCopyMem(R->DevicePath, Path, Size);
    return TRUE;
  }
  if (DeviceIs(Device, DeviceLength, "b") && DeviceNumber(Device, DeviceLength, 1, &N)) {
    if (N >= S.BlockCount || !ParseRange(Rest, &Start, &Length)) return FALSE;
    R->Kind = DeviceFileBlockDevice;
    R->Handle = S.BlockHandles[N];
    if (EFI_ERROR(OpenFsFile(R, "", Mode)) || Start >= R->Size) return FALSE;
    UINT64 Left = R->Size - Start;
    if (Length == 0) Length = Left;
    if (Length > Left) return FALSE;
    R->StartOffset = Start;
    R->Size = R->Length = Length;
    return TRUE;
  }
  return FALSE;
}

EFI_STATUS ReadFromFv(DeviceFile *F, VOID *Buffer, UINT64 Length) {
  const UINT8 *Name = (const UINT8 *)&F->FvFileName;
  BOOLEAN WholeVolume = TRUE;
  for (UINTN I = 0; I < sizeof(EFI_GUID); I++) WholeVolume = WholeVolume && Name[I] == 0;
  if (WholeVolume) {
    ToolkitCopyMem(Buffer, (const UINT8 *)(UINTN)F->FvBase + F->Position, (UINTN)Length);
    return EFI_SUCCESS;
  }
  if (!F->Loaded) {
    VOID *Data = NULL;
    UINTN Size = 0;
    UINT32 Auth = 0;
    EFI_STATUS Status;
    if (F->SectionType == 0) {
      EFI_FV_FILETYPE Type;
      EFI_FV_FILE_ATTRIBUTES Attributes;
      Status = F->Fv->ReadFile(F->Fv, &F->FvFileName, &Data, &Size, &Type, &Attributes, &Auth);
    } else {
      Status = F->Fv->ReadSection(F->Fv, &F->FvFileName, F->SectionType, 0, &Data, &Size, &Auth);
    }
    if (EFI_ERROR(Status)) return Status;
    F->Buffer = (UINT8 *)Data;
    F->Loaded = TRUE;
    // The contents bound the reads, whatever the listing said.
    if (Size < F->Size) F->Size = F->Length = Size;
    if (F->Position + Length > F->Size) return EFI_END_OF_FILE;
  }
  ToolkitCopyMem(Buffer, F->Buffer + F->Position, (UINTN)Length);
  return EFI_SUCCESS;
}

}  // namespace

VOID RefreshDeviceLists(VOID) {
  FreeLists();
  if (Bs() == NULL) return;
  FileLayerState &S = gFileLayer;
  Locate(kBlockIoGuid, &S.BlockHandles, &S.BlockCount);
  Locate(kFv2Guid, &S.FvHandles, &S.FvCount);
  Locate(kLoadFileGuid, &S.LoadFileHandles, &S.LoadFileCount);
  Locate(kSfsGuid, &S.FsHandles, &S.FsCount);
  S.FsInfo = S.FsCount != 0 ? (EFI_FILE_SYSTEM_INFO **)ToolkitAllocateZero(S.FsCount * sizeof(VOID *)) : NULL;
  if (S.FsInfo == NULL) S.FsCount = 0;
  for (UINTN I = 0; I < S.FsCount; I++) {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Sfs = (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *)ToolkitHandleProtocol(S.FsHandles[I], kSfsGuid);
    EFI_FILE_PROTOCOL *Root = NULL;
    if (Sfs == NULL || EFI_ERROR(Sfs->OpenVolume(Sfs, &Root)) || Root == NULL) continue;
    S.FsInfo[I] = (EFI_FILE_SYSTEM_INFO *)GetInfoAlloc(Root, kFsInfoGuid);
    Root->Close(Root);
  }
}

DeviceFile *ParseDevicePath(const CHAR8 *Name, UINT16 Mode, UINT8 DefaultSectionType) {
  // 1.
  RefreshDeviceLists();
  if (Name == NULL || Name[0] == 0) return NULL;
  UINTN Length = BoundedLength(Name, FILE_LAYER_NAME_MAX);
  if (Length > FILE_LAYER_NAME_MAX) return NULL;
  UINTN Colon = 0;
  while (Colon < Length && Name[Colon] != ':') Colon++;
  // 2: a relative name joins the current directory.
  if (Colon == Length) {
    const CHAR8 *Dir = gFileLayer.CurrentDirectory;
    if (Dir == NULL) return NULL;
    CHAR8 Joined[FILE_LAYER_NAME_MAX + 1];
    UINTN Used = 0, DirLength = BoundedLength(Dir, FILE_LAYER_NAME_MAX);
    Joined[0] = 0;
    if (Name[0] == '/' || Name[0] == '\\') {
      UINTN DirColon = 0;
      while (DirColon < DirLength && Dir[DirColon] != ':') DirColon++;
      if (DirColon == DirLength || !Append(Joined, &Used, Dir, DirColon + 1)) return NULL;
    } else {
      if (!Append(Joined, &Used, Dir, DirLength)) return NULL;
      CHAR8 Last = DirLength != 0 ? Dir[DirLength - 1] : 0;
      if (Last != '/' && Last != '\\' && !Append(Joined, &Used, "\\", 1)) return NULL;
    }
    if (!Append(Joined, &Used, Name, Length)) return NULL;
    UINTN J = 0;
    while (Joined[J] != 0 && Joined[J] != ':') J++;
    return Joined[J] == ':' ? ParseDevicePath(Joined, Mode, DefaultSectionType) : NULL;
  }
  // 3-7.
  const CHAR8 *Rest = Name + Colon + 1;
  if (*Rest == 0) Rest = "\\";
  DeviceFile R;
  ToolkitZeroMem(&R, sizeof R);
  if (!OpenByDevice(&R, Name, Colon, Rest, Mode, DefaultSectionType)) {
    ReleaseRecord(&R);
    return NULL;
  }
  DeviceFile *F = NewRecord(R);
  if (F == NULL) ReleaseRecord(&R);
  return F;
}

UINT64 GetFileSize(DeviceFile *F) {
  if (!GuardsIntact(F)) return 0;
  if (F->Kind != DeviceFileLoadFile) return F->Length;
  UINTN Size = 0;
  if (F->LoadFile == NULL || F->LoadFile->LoadFile(F->LoadFile, F->DevicePath, FALSE, &Size, NULL) != EFI_BUFFER_TOO_SMALL)
    return 0;
  F->Size = F->Length = Size;
  return Size;
}

EFI_STATUS SeekFileCore(DeviceFile *F, UINT64 Position, UINT32 Origin) {
  if (!GuardsIntact(F)) return EFI_INVALID_PARAMETER;
  if (F->Kind == DeviceFileLoadFile) return EFI_UNSUPPORTED;
  UINT64 New;
  if (Origin == 0) {
    New = Position;
  } else if (Origin == 1) {
    if (__builtin_add_overflow(F->Position, Position, &New)) return EFI_NOT_FOUND;
  } else if (Origin == 2) {
    if (Position != 0) return EFI_UNSUPPORTED;
    New = F->Size;
  } else {
    return EFI_NOT_FOUND;
  }
  if (New > F->Size) return EFI_NOT_FOUND;
  if (F->Kind == DeviceFileFileSystem && F->File != NULL) {
    EFI_STATUS Status = F->File->SetPosition(F->File, New);
    if (EFI_ERROR(Status)) return Status;
  }
  F->Position = New;
  return EFI_SUCCESS;
}

EFI_STATUS ReadFileCore(DeviceFile *F, VOID *Buffer, UINT64 *Length) {
  if (!GuardsIntact(F) || Length == NULL || (Buffer == NULL && *Length != 0)) return EFI_INVALID_PARAMETER;
  UINT64 End;
  if (__builtin_add_overflow(F->Position, *Length, &End) || End > F->Size) return EFI_END_OF_FILE;
  UINT64 Count = *Length;
  EFI_STATUS Status = EFI_SUCCESS;
  switch (F->Kind) {
    case DeviceFileLoadFile: {
      // The whole file, whatever the position: only a read of its size succeeds.
      UINT64 Size = GetFileSize(F);
      if (Count != Size) return EFI_BUFFER_TOO_SMALL;
      UINTN Have = (UINTN)Count;
      return F->LoadFile->LoadFile(F->LoadFile, F->DevicePath, FALSE, &Have, Buffer);
    }
    case DeviceFileMemory: ToolkitCopyMem(Buffer, F->Buffer + F->Position, (UINTN)Count); break;
    case DeviceFileFirmwareVolume:
      Status = ReadFromFv(F, Buffer, Count);
      if (EFI_ERROR(Status)) return Status;
      break;
    case DeviceFileFileSystem: {
      UINTN Got = (UINTN)Count;
      Status = F->File->Read(F->File, &Got, Buffer);
      if (Got > Count) Got = (UINTN)Count;
      F->Position += Got;
      *Length = Got;
      return Status;
    }
    case DeviceFileBlockDevice: {
      EFI_DISK_IO_PROTOCOL *DiskIo = (EFI_DISK_IO_PROTOCOL *)ToolkitHandleProtocol(F->Handle, kDiskIoGuid);
      Status = DiskIo != NULL ? DiskIo->ReadDisk(DiskIo, F->Media.MediaId, F->StartOffset + F->Position,
                                                 (UINTN)Count, Buffer)
                              : EFI_UNSUPPORTED;
      F->Position += Count;
      return Status;
    }
    default: return EFI_INVALID_PARAMETER;
  }
  F->Position += Count;
  return EFI_SUCCESS;
}

EFI_STATUS CloseFileCore(DeviceFile *F) {
  if (!GuardsIntact(F)) return EFI_INVALID_PARAMETER;
  ReleaseRecord(F);
  DeviceFileBlock *B = BlockOf(F);
  B->Head = B->Tail = 0;
  ToolkitFree(B);
  return EFI_SUCCESS;
}

EfiFile *OpenFile(const CHAR8 *Name, UINT16 Mode) {
  if (Name == NULL || BoundedLength(Name, FILE_LAYER_NAME_MAX) > FILE_LAYER_NAME_MAX) return NULL;
  BOOLEAN Url = Lower(Name[0]) == 'f' && Lower(Name[1]) == 'i' && Lower(Name[2]) == 'l' && Lower(Name[3]) == 'e' &&
                Name[4] == ':' && Name[5] == '/' && Name[6] == '/';
  EfiFile Handle;
  ToolkitZeroMem(&Handle, sizeof Handle);
  Handle.Mode = Mode;
  if (!Url) {
    // 2: a bare name reaches only the built-in file.
    BuiltinFile B = BuiltinEntry();
    UINTN I = 0;
    while (B.Name[I] != 0 && B.Name[I] == Name[I]) I++;
    if (B.Name[I] != 0 || Name[I] != 0) return NULL;
    Handle.Data = B.Data;
    Handle.Size = B.Size;
    Handle.Kind = EfiFileBuiltin;
  } else {
    // 1: the boot volume, the volume the name gives, then every other one.
    const CHAR8 *Rest = Name + 7;
    UINT16 M = Mode & 3;
    CHAR8 Candidate[FILE_LAYER_NAME_MAX + 1];
    DeviceFile *Found = NULL;
    RefreshDeviceLists();
    UINTN Boot = (UINTN)-1;
    EFI_LOADED_IMAGE_PROTOCOL *Image =
        (EFI_LOADED_IMAGE_PROTOCOL *)ToolkitHandleProtocol(gToolkitRuntime.ImageHandle, kLoadedImageGuid);
    for (UINTN I = 0; Image != NULL && I < gFileLayer.FsCount; I++)
      if (gFileLayer.FsHandles[I] == Image->DeviceHandle) Boot = I;
    if (Boot != (UINTN)-1 && VolumeCandidate(Candidate, Boot, Rest)) Found = ParseDevicePath(Candidate, M, 3);
    UINTN Prefix = ExplicitVolumePrefix(Rest);
    if (Found == NULL && Prefix != 0) Found = ParseDevicePath(Rest, M, 3);
    const CHAR8 *Path = Rest + Prefix;
    for (UINTN I = 0; Found == NULL && I < gFileLayer.FsCount; I++)
      if (I != Boot && VolumeCandidate(Candidate, I, Path)) Found = ParseDevicePath(Candidate, M, 3);
    if (Found == NULL) return NULL;
    Handle.Kind = EfiFileDevice;
    Handle.Device = Found;
    Handle.Size = (UINT32)GetFileSize(Found);
  }
  EfiFile *File = (EfiFile *)ToolkitAllocate(sizeof(EfiFile));
  if (File == NULL) {
    if (Handle.Device != NULL) CloseFileCore(Handle.Device);
    return NULL;
  }
  *File = Handle;
  return File;
}

UINT32 ReadFile(EfiFile *File, VOID *Buffer, UINT32 Count) {
  if (File == NULL || (Buffer == NULL && Count != 0)) return 0;
  if (File->Kind == EfiFileBuiltin) {
    if ((UINT64)File->Position + Count > File->Size) return 0;
    ToolkitCopyMem(Buffer, File->Data + File->Position, Count);
    File->Position += Count;
    return Count;
  }
  UINT64 Length = Count;
  if (EFI_ERROR(ReadFileCore(File->Device, Buffer, &Length))) return 0;
  return (UINT32)Length;
}

EFI_STATUS SeekFile(EfiFile *File, UINT32 Offset, UINT32 Origin) {
  if (File == NULL) return EFI_INVALID_PARAMETER;
  if (File->Kind != EfiFileBuiltin) return Origin <= 2 ? SeekFileCore(File->Device, Offset, Origin) : EFI_INVALID_PARAMETER;
  if (Offset > File->Size) return EFI_INVALID_PARAMETER;
  if (Origin == 0) {
    File->Position = Offset;
  } else if (Origin == 1) {
    if ((UINT64)File->Position + Offset > File->Size) return EFI_INVALID_PARAMETER;
    File->Position += Offset;
  } else if (Origin == 2) {
    File->Position = File->Size;
  } else {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

BOOLEAN RewindFile(EfiFile *File) {
  if (File == NULL) return FALSE;
  if (File->Kind == EfiFileBuiltin) {
    File->Position = 0;
    return TRUE;
  }
  return !EFI_ERROR(SeekFileCore(File->Device, 0, 0));
}

VOID CloseFile(EfiFile *File) {
  if (File == NULL) return;
  if (File->Kind == EfiFileDevice) CloseFileCore(File->Device);
  ToolkitFree(File);
}

BOOLEAN FileLayerRegisterMemory(const VOID *Base, UINT64 Size) {
  UINT64 End;
  if (Base == NULL || Size == 0 || __builtin_add_overflow((UINT64)(UINTN)Base, Size, &End)) return FALSE;
  for (FileLayerMemory &M : gFileLayer.Memory)
    if (M.Base == NULL) {
      M = {(const UINT8 *)Base, Size};
      return TRUE;
    }
  return FALSE;
}

VOID FileLayerForgetMemory(const VOID *Base) {
  for (FileLayerMemory &M : gFileLayer.Memory)
    if (M.Base == Base) M = {NULL, 0};
}

namespace {
VOID *PortOpen(const CHAR8 *Name) { return OpenFileForRead(Name); }
UINT32 PortRead(VOID *File, VOID *Buffer, UINT32 Count) { return ReadFile((EfiFile *)File, Buffer, Count); }
BOOLEAN PortSkip(VOID *File, UINT32 Offset) { return SeekFile((EfiFile *)File, Offset, 1) == EFI_SUCCESS; }
BOOLEAN PortRewind(VOID *File) { return RewindFile((EfiFile *)File); }
UINT32 PortSize(VOID *File) { return ((EfiFile *)File)->Size; }
VOID PortClose(VOID *File) { CloseFile((EfiFile *)File); }
const GfxFilePort kFileLayerPort = {PortOpen, PortRead, PortSkip, PortRewind, PortSize, PortClose};
}  // namespace

VOID InstallFileLayer(VOID) {
  if (gFileLayer.PortInstalled) return;
  gFileLayer.PreviousPort = GfxSetFilePort(&kFileLayerPort);
  gFileLayer.PortInstalled = TRUE;
  // A typeface loaded through another port is loaded again through this one.
  CGfxTypeface::ResetDefault();
}

VOID ShutDownFileLayer(VOID) {
  FreeLists();
  // The registered buffers were their owners' for this run only.
  ToolkitZeroMem(gFileLayer.Memory, sizeof gFileLayer.Memory);
  if (!gFileLayer.PortInstalled) return;
  GfxSetFilePort(gFileLayer.PreviousPort);
  gFileLayer.PortInstalled = FALSE;
  gFileLayer.PreviousPort = NULL;
}
