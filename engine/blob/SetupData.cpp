#include "engine/blob/SetupData.h"

#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/LoadedImage.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/blob/SetupBlobCheck.h"

SetupDataState gSetupData;

namespace {

const EFI_GUID kBlobSectionGuid = SETUP_DATA_BLOB_SECTION_GUID;

// The file name GUID of the first firmware-file node of the image's path.
EFI_STATUS FirmwareFileName(const EFI_DEVICE_PATH_PROTOCOL *Path, EFI_GUID *Name) {
  UINTN Walked = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *Node = Path; Node != NULL; Node = NextDevicePathNode(Node)) {
    UINTN Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Walked + Length > 0x10000) break;
    Walked += Length;
    if (IsDevicePathEndType(Node)) break;
    if (Node->Type == MEDIA_DEVICE_PATH && Node->SubType == MEDIA_PIWG_FW_FILE_DP &&
        Length >= sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH)) {
      CopyMem(Name, (const UINT8 *)Node + sizeof(EFI_DEVICE_PATH_PROTOCOL), sizeof(EFI_GUID));
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

// Reads freeform-subtype sections of File in turn until one begins with the
// blob's GUID; every other section's buffer is freed.
EFI_STATUS ReadBlobSection(EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv, const EFI_GUID *File, VOID **Section, UINTN *Size) {
  for (UINTN Instance = 0;; Instance++) {
    PoolPtr<VOID> Buffer;
    UINTN BufferSize = 0;
    UINT32 Authentication = 0;
    EFI_STATUS Status = Fv->ReadSection(Fv, File, EFI_SECTION_FREEFORM_SUBTYPE_GUID, Instance, Buffer.Out(),
                                        &BufferSize, &Authentication);
    if (EFI_ERROR(Status)) return Status;
    if (Buffer && BufferSize >= sizeof(EFI_GUID) && CompareMem(Buffer, &kBlobSectionGuid, sizeof(EFI_GUID)) == 0) {
      *Size = BufferSize;
      *Section = Buffer.Release();
      return EFI_SUCCESS;
    }
  }
}

VOID ForgetTables() {
  FreeQuestionIndex();
  PROGRESS_BAR_STATE *ProgressBar = gSetupData.ProgressBar;
  gSetupData = SetupDataState{};
  gSetupData.ProgressBar = ProgressBar;
}

}  // namespace

EFI_STATUS EFIAPI LoadSetupDataBlob(EFI_HANDLE ImageHandle) {
  if (Bs() == NULL) return EFI_NOT_READY;
  EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  EFI_STATUS Status = Bs()->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&Image);
  if (EFI_ERROR(Status)) return Status;
  EFI_GUID Fv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = NULL;
  Status = Bs()->HandleProtocol(Image->DeviceHandle, &Fv2Guid, (VOID **)&Fv);
  if (EFI_ERROR(Status)) return Status;
  EFI_GUID File;
  Status = FirmwareFileName(Image->FilePath, &File);
  if (EFI_ERROR(Status)) return Status;

  VOID *Section = NULL;
  UINTN Size = 0;
  Status = ReadBlobSection(Fv, &File, &Section, &Size);
  if (EFI_ERROR(Status)) return Status;
  PoolPtr<VOID> Owned(Section);
  UINT8 *Blob = (UINT8 *)Section + sizeof(EFI_GUID);
  if (EFI_ERROR(ValidateSetupDataBlob(Blob, Size - sizeof(EFI_GUID)))) {
    DebugLog(DEBUG_ERROR, "Setup data blob of %g is corrupted (%d bytes)\n", &File, (int)Size);
    return EFI_VOLUME_CORRUPTED;
  }

  FreePool(gSetupData.Section);
  ForgetTables();
  gSetupData.Section = Owned.Release();
  gSetupData.Blob = Blob;
  gSetupData.BlobSize = Size - sizeof(EFI_GUID);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ParseSetupDataBlob(VOID) {
  UINT8 *Blob = gSetupData.Blob;
  if (Blob == NULL) return EFI_NOT_READY;
  const SETUP_DATA_BLOB_HEADER *H = (const SETUP_DATA_BLOB_HEADER *)Blob;
  SetupDataState &S = gSetupData;
  S.BlobBase = S.Base = Blob;
  S.BlobPageList = S.PageList = (SETUP_OFFSET_TABLE *)(Blob + H->PageListOffset);
  S.BlobVariableList = S.VariableList = (SETUP_OFFSET_TABLE *)(Blob + H->VariableListOffset);
  S.BlobFormsetGuidList = S.FormsetGuidList = (SETUP_OFFSET_TABLE *)(Blob + H->FormsetGuidListOffset);
  S.BlobControlTable = S.ControlPool = Blob + H->ControlTableOffset;
  S.ScreenHeader = (SETUP_SCREEN_HEADER *)(Blob + H->ScreenHeaderOffset);
  S.FormsetLengthTable = (const FORMSET_LENGTH_ENTRY *)(Blob + H->FormsetLengthTableOffset);
  S.FormsetLengthCount =
      (UINT32)((H->SpecialControlListOffset - H->FormsetLengthTableOffset) / sizeof(FORMSET_LENGTH_ENTRY));
  S.SpecialControlList = (SETUP_OFFSET_TABLE *)(Blob + H->SpecialControlListOffset);
  if (S.ProgressBar == NULL) {
    S.ProgressBar = (PROGRESS_BAR_STATE *)AllocateZeroPool(sizeof(PROGRESS_BAR_STATE));
    if (S.ProgressBar == NULL) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

VOID EFIAPI ReleaseSetupDataBlob(VOID) {
  FreeQuestionIndex();
  FreePool(gSetupData.Section);
  FreePool(gSetupData.ProgressBar);
  gSetupData = SetupDataState{};
}

VOID EFIAPI SetCurrentSetupTables(UINT8 *Base, SETUP_OFFSET_TABLE *PageList, SETUP_OFFSET_TABLE *VariableList,
                                  SETUP_OFFSET_TABLE *FormsetGuidList, UINT8 *ControlPool) {
  // An index over the tables that go would point into them.
  FreeQuestionIndex();
  gSetupData.Base = Base;
  gSetupData.PageList = PageList;
  gSetupData.VariableList = VariableList;
  gSetupData.FormsetGuidList = FormsetGuidList;
  gSetupData.ControlPool = ControlPool;
}

VOID EFIAPI RestoreBlobSetupTables(VOID) {
  SetCurrentSetupTables(gSetupData.BlobBase, gSetupData.BlobPageList, gSetupData.BlobVariableList,
                        gSetupData.BlobFormsetGuidList, gSetupData.BlobControlTable);
}

EFI_STATUS EFIAPI GetPageInfo(UINT32 PageIndex, PAGE_INFO **Page) {
  if (gSetupData.PageList == NULL || gSetupData.Base == NULL) return EFI_NOT_READY;
  if (Page == NULL || PageIndex >= gSetupData.PageList->Count) return EFI_INVALID_PARAMETER;
  *Page = (PAGE_INFO *)(gSetupData.Base + OffsetTableEntry(gSetupData.PageList, PageIndex));
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsPageNoFocus(UINT32 PageIndex) {
  PAGE_INFO *Page = NULL;
  if (gSetupData.Blob == NULL || EFI_ERROR(GetPageInfo(PageIndex, &Page))) return FALSE;
  return (Page->Flags & PAGE_FLAG_NO_FOCUS) != 0 ? TRUE : FALSE;
}

CONTROL_INFO *EFIAPI GetPageControl(const PAGE_INFO *Page, UINT32 Index) {
  if (Page == NULL || gSetupData.ControlPool == NULL || Index >= Page->ControlCount) return NULL;
  return (CONTROL_INFO *)(gSetupData.ControlPool + PageControlOffset(Page, Index));
}

UINT32 EFIAPI GetVariableCount(VOID) { return gSetupData.VariableList != NULL ? gSetupData.VariableList->Count : 0; }

VARIABLE_INFO *EFIAPI GetVariableInfo(UINT32 Index) {
  if (Index >= GetVariableCount()) return NULL;
  return (VARIABLE_INFO *)((UINT8 *)gSetupData.VariableList + OffsetTableEntry(gSetupData.VariableList, Index));
}

UINT32 EFIAPI GetFormsetCount(VOID) {
  return gSetupData.FormsetGuidList != NULL ? gSetupData.FormsetGuidList->Count : 0;
}

FORMSET_GUID_RECORD *EFIAPI GetFormsetRecord(UINT32 Index) {
  if (Index >= GetFormsetCount()) return NULL;
  return (FORMSET_GUID_RECORD *)((UINT8 *)gSetupData.FormsetGuidList +
                                 OffsetTableEntry(gSetupData.FormsetGuidList, Index));
}
