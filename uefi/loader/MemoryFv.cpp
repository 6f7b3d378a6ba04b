#include "MemoryFv.h"

namespace {

const EFI_GUID kFfs2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
const EFI_GUID kFfs3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;
EFI_GUID gFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

constexpr UINTN kFixedHeader = __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);
// The fixed header, one block-map entry and the terminating one.
constexpr UINTN kHeaderLength = kFixedHeader + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);

UINTN AlignUp8(UINTN Value) { return (Value + 7) & ~(UINTN)7; }

UINT16 Load16(const UINT8 *P) { return (UINT16)(P[0] | (P[1] << 8)); }

VOID Fill(UINT8 *To, UINTN Size, UINT8 Value) {
  for (UINTN I = 0; I < Size; I++) To[I] = Value;
}

// Checks one file given to the builder: one whole valid file and nothing else.
EFI_STATUS CheckGivenFile(const UINT8 *Data, UINTN Size, BOOLEAN ErasePolarity, FFS_FILE_VIEW *File) {
  EFI_STATUS Status = FfsCheckFile(Data, Size, ErasePolarity, TRUE, File, NULL);
  if (EFI_ERROR(Status)) return Status;
  if (!File->Present || File->Size != Size) return EFI_VOLUME_CORRUPTED;
  if (FfsTypeHasSections(File->Type)) return FfsWalkSections(Data, File->HeaderSize, Size, NULL, NULL, NULL);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS MemoryFvBuild(EFI_BOOT_SERVICES *Bs, const EFI_GUID *Name, BOOLEAN ErasePolarity, const UINT8 *const *Files,
                         const UINTN *FileSizes, UINTN FileCount, UINT8 **Volume, UINTN *VolumeSize) {
  if (Bs == NULL || Name == NULL || Volume == NULL || VolumeSize == NULL ||
      (FileCount != 0 && (Files == NULL || FileSizes == NULL)))
    return EFI_INVALID_PARAMETER;
  *Volume = NULL;
  *VolumeSize = 0;
  UINTN FilesStart = AlignUp8(kHeaderLength + sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER));
  UINTN Length = FilesStart;
  BOOLEAN Ffs3 = FALSE;
  for (UINTN I = 0; I < FileCount; I++) {
    FFS_FILE_VIEW File;
    EFI_STATUS Status = CheckGivenFile(Files[I], FileSizes[I], ErasePolarity, &File);
    if (EFI_ERROR(Status)) return Status;
    for (UINTN J = 0; J < I; J++)
      if (__builtin_memcmp(Files[J], Files[I], sizeof(EFI_GUID)) == 0) return EFI_INVALID_PARAMETER;
    if (File.HeaderSize == sizeof(EFI_FFS_FILE_HEADER2)) Ffs3 = TRUE;
    if (FileSizes[I] > ((UINTN)1 << 40) - Length) return EFI_OUT_OF_RESOURCES;
    Length = AlignUp8(Length + FileSizes[I]);
  }
  Length = (Length + MEMORY_FV_BLOCK_SIZE - 1) & ~(UINTN)(MEMORY_FV_BLOCK_SIZE - 1);
  if (Length / MEMORY_FV_BLOCK_SIZE > 0xFFFFFFFFU) return EFI_OUT_OF_RESOURCES;

  UINT8 *Out = NULL;
  if (EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Length, (VOID **)&Out)) || Out == NULL)
    return EFI_OUT_OF_RESOURCES;
  Fill(Out, Length, ErasePolarity ? 0xFF : 0x00);
  EFI_FIRMWARE_VOLUME_HEADER H;
  Fill((UINT8 *)&H, sizeof H, 0);
  H.FileSystemGuid = Ffs3 ? kFfs3Guid : kFfs2Guid;
  H.FvLength = Length;
  H.Signature = EFI_FVH_SIGNATURE;
  H.Attributes = EFI_FVB2_READ_DISABLED_CAP | EFI_FVB2_READ_ENABLED_CAP | EFI_FVB2_READ_STATUS | EFI_FVB2_LOCK_CAP |
                 EFI_FVB2_LOCK_STATUS | EFI_FVB2_STICKY_WRITE | EFI_FVB2_MEMORY_MAPPED | EFI_FVB2_ALIGNMENT_8 |
                 (ErasePolarity ? EFI_FVB2_ERASE_POLARITY : 0);
  H.HeaderLength = (UINT16)kHeaderLength;
  H.ExtHeaderOffset = (UINT16)kHeaderLength;
  H.Revision = EFI_FVH_REVISION;
  H.BlockMap[0].NumBlocks = (UINT32)(Length / MEMORY_FV_BLOCK_SIZE);
  H.BlockMap[0].Length = MEMORY_FV_BLOCK_SIZE;
  __builtin_memcpy(Out, &H, sizeof H);
  Fill(Out + sizeof H, sizeof(EFI_FV_BLOCK_MAP_ENTRY), 0);
  UINT16 Sum = 0;
  for (UINTN I = 0; I < kHeaderLength; I += 2) Sum = (UINT16)(Sum + Load16(Out + I));
  UINT16 Checksum = (UINT16)(0x10000 - Sum);
  __builtin_memcpy(Out + __builtin_offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum), &Checksum, sizeof Checksum);

  EFI_FIRMWARE_VOLUME_EXT_HEADER Ext = {*Name, (UINT32)sizeof(EFI_FIRMWARE_VOLUME_EXT_HEADER)};
  __builtin_memcpy(Out + kHeaderLength, &Ext, sizeof Ext);
  UINTN At = FilesStart;
  for (UINTN I = 0; I < FileCount; I++) {
    __builtin_memcpy(Out + At, Files[I], FileSizes[I]);
    At = AlignUp8(At + FileSizes[I]);
  }
  *Volume = Out;
  *VolumeSize = Length;
  return EFI_SUCCESS;
}

namespace {

EFI_STATUS EFIAPI FvGetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  MEMORY_FV *Fv = MemoryFvFromProtocol(This);
  if (Fv == NULL || FvAttributes == NULL) return EFI_INVALID_PARAMETER;
  *FvAttributes = FvProtocolVolumeAttributes(&Fv->Volume);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FvSetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes) {
  MEMORY_FV *Fv = MemoryFvFromProtocol(This);
  return Fv == NULL ? EFI_INVALID_PARAMETER : FvProtocolSetVolumeAttributes(&Fv->Volume, FvAttributes);
}

EFI_STATUS EFIAPI FvReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, VOID **Buffer,
                             UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                             UINT32 *AuthenticationStatus) {
  MEMORY_FV *Fv = MemoryFvFromProtocol(This);
  if (Fv == NULL) return EFI_INVALID_PARAMETER;
  return FvProtocolReadFile(Fv->Bs, &Fv->Volume, NameGuid, Buffer, BufferSize, FoundType, FileAttributes,
                            AuthenticationStatus);
}

EFI_STATUS EFIAPI FvReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid,
                                EFI_SECTION_TYPE SectionType, UINTN SectionInstance, VOID **Buffer, UINTN *BufferSize,
                                UINT32 *AuthenticationStatus) {
  MEMORY_FV *Fv = MemoryFvFromProtocol(This);
  if (Fv == NULL) return EFI_INVALID_PARAMETER;
  return FvProtocolReadSection(Fv->Bs, &Fv->Volume, NameGuid, SectionType, SectionInstance, Buffer, BufferSize,
                               AuthenticationStatus);
}

EFI_STATUS EFIAPI FvWriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, UINT32, EFI_FV_WRITE_POLICY,
                              EFI_FV_WRITE_FILE_DATA *) {
  return MemoryFvFromProtocol(This) == NULL ? EFI_INVALID_PARAMETER : EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI FvGetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, VOID *Key, EFI_FV_FILETYPE *FileType,
                                EFI_GUID *NameGuid, EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size) {
  MEMORY_FV *Fv = MemoryFvFromProtocol(This);
  if (Fv == NULL) return EFI_INVALID_PARAMETER;
  return FvProtocolGetNextFile(&Fv->Volume, Key, FileType, NameGuid, Attributes, Size);
}

EFI_STATUS EFIAPI FvGetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvSetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) {
  return EFI_UNSUPPORTED;
}

VOID SetProtocol(MEMORY_FV *Fv) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL &P = Fv->Protocol;
  P.GetVolumeAttributes = FvGetVolumeAttributes;
  P.SetVolumeAttributes = FvSetVolumeAttributes;
  P.ReadFile = FvReadFile;
  P.ReadSection = FvReadSection;
  P.WriteFile = FvWriteFile;
  P.GetNextFile = FvGetNextFile;
  P.KeySize = FV_PROTOCOL_KEY_SIZE;
  P.ParentHandle = NULL;
  P.GetInfo = FvGetInfo;
  P.SetInfo = FvSetInfo;
}

}  // namespace

MEMORY_FV *MemoryFvFromProtocol(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This) {
  if (This == NULL) return NULL;
  MEMORY_FV *Fv = (MEMORY_FV *)((UINT8 *)This - __builtin_offsetof(MEMORY_FV, Protocol));
  return Fv->Signature == MEMORY_FV_SIGNATURE ? Fv : NULL;
}

EFI_STATUS MemoryFvOpen(MEMORY_FV *Fv, EFI_BOOT_SERVICES *Bs, const UINT8 *Volume, UINTN Size) {
  if (Fv == NULL || Bs == NULL) return EFI_INVALID_PARAMETER;
  Fill((UINT8 *)Fv, sizeof *Fv, 0);
  EFI_STATUS Status = FvReadHeader(Volume, Size, &Fv->Volume, NULL);
  if (EFI_ERROR(Status)) return Status;
  // Every file and section is checked now, so a bad volume is refused whole.
  UINTN Offset = Fv->Volume.FilesStart;
  FFS_FILE_VIEW File;
  while ((Status = FvNextFile(&Fv->Volume, &Offset, &File, NULL)) == EFI_SUCCESS) {
    if (FfsTypeHasSections(File.Type)) {
      Status = FfsWalkSections(Volume, File.Offset + File.HeaderSize, File.Offset + File.Size, NULL, NULL, NULL);
      if (EFI_ERROR(Status)) return Status;
    }
  }
  if (Status != EFI_NOT_FOUND) return Status;
  // The device path names the volume, so it must have a name.
  if (!Fv->Volume.HasName) return EFI_UNSUPPORTED;
  Fv->Bs = Bs;

  Fv->Signature = MEMORY_FV_SIGNATURE;
  SetProtocol(Fv);
  MEDIA_FW_VOL_DEVICE_PATH &Node = Fv->DevicePath.Volume;
  Node.Header.Type = MEDIA_DEVICE_PATH;
  Node.Header.SubType = MEDIA_PIWG_FW_VOL_DP;
  SetDevicePathNodeLength(&Node.Header, sizeof Node);
  Node.FvName = Fv->Volume.Name;
  Fv->DevicePath.End.Type = END_DEVICE_PATH_TYPE;
  Fv->DevicePath.End.SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  SetDevicePathNodeLength(&Fv->DevicePath.End, sizeof(EFI_DEVICE_PATH_PROTOCOL));
  return EFI_SUCCESS;
}

EFI_STATUS MemoryFvInstall(MEMORY_FV *Fv) {
  if (Fv == NULL || Fv->Signature != MEMORY_FV_SIGNATURE || Fv->Handle != NULL) return EFI_INVALID_PARAMETER;
  EFI_HANDLE Handle = NULL;
  EFI_STATUS Status = Fv->Bs->InstallMultipleProtocolInterfaces(&Handle, &gFv2Guid, &Fv->Protocol, &gDevicePathGuid,
                                                                &Fv->DevicePath, NULL);
  if (!EFI_ERROR(Status)) Fv->Handle = Handle;
  return Status;
}

EFI_STATUS MemoryFvUninstall(MEMORY_FV *Fv) {
  if (Fv == NULL || Fv->Signature != MEMORY_FV_SIGNATURE || Fv->Handle == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = Fv->Bs->UninstallMultipleProtocolInterfaces(Fv->Handle, &gFv2Guid, &Fv->Protocol,
                                                                  &gDevicePathGuid, &Fv->DevicePath, NULL);
  if (!EFI_ERROR(Status)) Fv->Handle = NULL;
  return Status;
}
