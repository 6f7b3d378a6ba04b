#include "platform/fv/FvProtocol.h"

namespace {

BOOLEAN SameGuid(const EFI_GUID &A, const EFI_GUID &B) { return __builtin_memcmp(&A, &B, sizeof A) == 0; }

// A present file of that name that the protocol shows; pad files only fill space.
BOOLEAN FindFile(const FV_VOLUME_VIEW *Volume, const EFI_GUID &Name, FFS_FILE_VIEW *File) {
  UINTN Offset = Volume->FilesStart;
  while (FvNextFile(Volume, &Offset, File, NULL) == EFI_SUCCESS)
    if (File->Type != EFI_FV_FILETYPE_FFS_PAD && SameGuid(File->Name, Name)) return TRUE;
  return FALSE;
}

}  // namespace

EFI_FV_ATTRIBUTES FvProtocolVolumeAttributes(const FV_VOLUME_VIEW *Volume) {
  return FvVolumeAttributes(Volume->Attributes);
}

EFI_STATUS FvProtocolSetVolumeAttributes(const FV_VOLUME_VIEW *Volume, EFI_FV_ATTRIBUTES *Attributes) {
  if (Volume == NULL || Attributes == NULL) return EFI_INVALID_PARAMETER;
  EFI_FV_ATTRIBUTES Now = FvProtocolVolumeAttributes(Volume);
  if (*Attributes == Now) return EFI_SUCCESS;
  *Attributes = Now;
  return EFI_UNSUPPORTED;
}

EFI_STATUS FvProtocolReadFile(EFI_BOOT_SERVICES *Bs, const FV_VOLUME_VIEW *Volume, const EFI_GUID *Name, VOID **Buffer,
                              UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                              UINT32 *AuthenticationStatus) {
  if (Volume == NULL || Name == NULL || BufferSize == NULL || FoundType == NULL || FileAttributes == NULL ||
      AuthenticationStatus == NULL)
    return EFI_INVALID_PARAMETER;
  FFS_FILE_VIEW File;
  if (!FindFile(Volume, *Name, &File)) return EFI_NOT_FOUND;
  *FoundType = File.Type;
  *FileAttributes = FfsFileAttributes(File.Attributes);
  *AuthenticationStatus = 0;
  UINTN Size = File.Size - File.HeaderSize;
  // Without a buffer pointer only the size and type are asked for.
  if (Buffer == NULL) {
    *BufferSize = Size;
    return EFI_SUCCESS;
  }
  return FvCopyOut(Bs, Volume->Data + File.Offset + File.HeaderSize, Size, Buffer, BufferSize);
}

EFI_STATUS FvProtocolReadSection(EFI_BOOT_SERVICES *Bs, const FV_VOLUME_VIEW *Volume, const EFI_GUID *Name,
                                 EFI_SECTION_TYPE Type, UINTN Instance, VOID **Buffer, UINTN *BufferSize,
                                 UINT32 *AuthenticationStatus) {
  if (Volume == NULL || Name == NULL || Buffer == NULL || BufferSize == NULL || AuthenticationStatus == NULL)
    return EFI_INVALID_PARAMETER;
  *AuthenticationStatus = 0;
  FFS_FILE_VIEW File;
  if (!FindFile(Volume, *Name, &File) || !FfsTypeHasSections(File.Type)) return EFI_NOT_FOUND;
  const UINT8 *Data = NULL;
  UINTN DataSize = 0;
  EFI_STATUS Status = FfsFindSection(Volume->Data + File.Offset + File.HeaderSize, File.Size - File.HeaderSize, Type,
                                     Instance, &Data, &DataSize);
  if (EFI_ERROR(Status)) return Status;
  return FvCopyOut(Bs, Data, DataSize, Buffer, BufferSize);
}

EFI_STATUS FvProtocolGetNextFile(const FV_VOLUME_VIEW *Volume, VOID *Key, EFI_FV_FILETYPE *FileType, EFI_GUID *Name,
                                 EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size) {
  if (Volume == NULL || Key == NULL || FileType == NULL || Name == NULL || Attributes == NULL || Size == NULL)
    return EFI_INVALID_PARAMETER;
  UINT64 Next;
  __builtin_memcpy(&Next, Key, sizeof Next);
  const UINTN Start = Volume->FilesStart, End = (UINTN)Volume->Length;
  // A key that no walk gave (inside the header, past the volume) ends the walk.
  UINTN Offset = Next == 0 ? Start : (Next < Start || Next > End ? End : (UINTN)Next);
  FFS_FILE_VIEW File;
  EFI_STATUS Status;
  while ((Status = FvNextFile(Volume, &Offset, &File, NULL)) == EFI_SUCCESS) {
    if (File.Type == EFI_FV_FILETYPE_FFS_PAD && *FileType != EFI_FV_FILETYPE_FFS_PAD) continue;
    if (*FileType != EFI_FV_FILETYPE_ALL && File.Type != *FileType) continue;
    Next = Offset;
    __builtin_memcpy(Key, &Next, sizeof Next);
    *FileType = File.Type;
    *Name = File.Name;
    *Attributes = FfsFileAttributes(File.Attributes);
    *Size = File.Size - File.HeaderSize;
    return EFI_SUCCESS;
  }
  Next = End;
  __builtin_memcpy(Key, &Next, sizeof Next);
  return Status;
}

UINT32 FfsFileAttributes(UINT8 FfsAttributes) {
  static const UINT8 kLog2[] = {0, 4, 7, 9, 10, 12, 15, 16};
  UINT32 Index = (FfsAttributes & FFS_ATTRIB_DATA_ALIGNMENT) >> 3;
  UINT32 A = (FfsAttributes & FFS_ATTRIB_DATA_ALIGNMENT_2) ? 17 + Index : kLog2[Index];
  if (FfsAttributes & FFS_ATTRIB_FIXED) A |= EFI_FV_FILE_ATTRIB_FIXED;
  return A | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
}

UINT64 FvVolumeAttributes(UINT32 FvbAttributes) {
  return EFI_FV2_READ_ENABLE_CAP | EFI_FV2_READ_STATUS | EFI_FV2_MEMORY_MAPPED | (FvbAttributes & EFI_FVB2_ALIGNMENT);
}

EFI_STATUS FvCopyOut(EFI_BOOT_SERVICES *Bs, const UINT8 *Data, UINTN Size, VOID **Buffer, UINTN *BufferSize) {
  EFI_STATUS Status = EFI_SUCCESS;
  UINTN Copy = Size;
  if (*Buffer == NULL) {
    // An empty section still gets a buffer the caller can free.
    Status = Bs->AllocatePool(EfiBootServicesData, Size == 0 ? 1 : Size, Buffer);
    if (EFI_ERROR(Status)) {
      *Buffer = NULL;
      return Status;
    }
  } else if (*BufferSize < Size) {
    Copy = *BufferSize;
    Status = EFI_WARN_BUFFER_TOO_SMALL;
  }
  if (Copy != 0) __builtin_memcpy(*Buffer, Data, Copy);
  *BufferSize = Size;
  return Status;
}
