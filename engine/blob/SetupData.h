// The setup-data blob: found in the freeform section of the driver's own
// firmware file, checked, split into its tables, and read through the
// accessors here.
//
// The page, variable and formset tables and their base are held twice: the
// blob's own, and the current ones that every reader uses. They start equal;
// the formset parser makes run-time tables current and puts the blob's back
// when setup data is released.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"

struct SetupDataState {
  VOID *Section;  // the section data ReadSection allocated (subtype GUID first)
  UINT8 *Blob;    // Section + 16
  UINTN BlobSize;

  // The blob's own tables.
  UINT8 *BlobBase;
  SETUP_OFFSET_TABLE *BlobPageList;
  SETUP_OFFSET_TABLE *BlobVariableList;
  SETUP_OFFSET_TABLE *BlobFormsetGuidList;
  UINT8 *BlobControlTable;

  // The current tables. Page offsets are relative to Base, page control
  // offsets to ControlPool, the others to their own table.
  UINT8 *Base;
  SETUP_OFFSET_TABLE *PageList;
  SETUP_OFFSET_TABLE *VariableList;
  SETUP_OFFSET_TABLE *FormsetGuidList;
  UINT8 *ControlPool;

  SETUP_SCREEN_HEADER *ScreenHeader;
  const FORMSET_LENGTH_ENTRY *FormsetLengthTable;
  UINT32 FormsetLengthCount;
  SETUP_OFFSET_TABLE *SpecialControlList;

  PROGRESS_BAR_STATE *ProgressBar;
};
extern SetupDataState gSetupData;

// Finds the blob in the driver's own firmware file: the Loaded Image's device
// handle gives the Firmware Volume 2 instance, its file path the file; section
// instances of type freeform-subtype are read in turn until one begins with
// SETUP_DATA_BLOB_SECTION_GUID. The blob is checked before it is kept.
// Returns the protocol lookups' status when they fail; EFI_UNSUPPORTED when
// the image was not loaded from a firmware file; ReadSection's status when it
// fails (EFI_NOT_FOUND past the last section); EFI_VOLUME_CORRUPTED for a blob
// that does not hold together. On success a blob loaded before is released.
EFI_STATUS EFIAPI LoadSetupDataBlob(EFI_HANDLE ImageHandle);

// Records where every table starts (both copies where there are two) and
// allocates the zeroed progress-bar record (kept when one exists already).
// EFI_NOT_READY without a blob, EFI_OUT_OF_RESOURCES when the record cannot
// be allocated (the tables are recorded all the same).
EFI_STATUS EFIAPI ParseSetupDataBlob(VOID);

// Frees the blob and the progress-bar record and forgets every table.
VOID EFIAPI ReleaseSetupDataBlob(VOID);

// Makes run-time tables current; RestoreBlobSetupTables puts the blob's back.
VOID EFIAPI SetCurrentSetupTables(UINT8 *Base, SETUP_OFFSET_TABLE *PageList, SETUP_OFFSET_TABLE *VariableList,
                                  SETUP_OFFSET_TABLE *FormsetGuidList, UINT8 *ControlPool);
VOID EFIAPI RestoreBlobSetupTables(VOID);

// The page record of PageIndex in the current page list: EFI_NOT_READY when
// there is none, EFI_INVALID_PARAMETER when the index is not below its count
// (or Page is NULL).
EFI_STATUS EFIAPI GetPageInfo(UINT32 PageIndex, PAGE_INFO **Page);
// True when the page's controls take no focus or clicks (page flag 0x10);
// false without a blob or a page of that index.
BOOLEAN EFIAPI IsPageNoFocus(UINT32 PageIndex);
// The Index-th control of a page, in the current control pool; NULL past the end.
CONTROL_INFO *EFIAPI GetPageControl(const PAGE_INFO *Page, UINT32 Index);

// The current variable list: its count (0 without one) and its records (NULL
// past the end).
UINT32 EFIAPI GetVariableCount(VOID);
VARIABLE_INFO *EFIAPI GetVariableInfo(UINT32 Index);

// The current formset list's records; NULL past the end.
UINT32 EFIAPI GetFormsetCount(VOID);
FORMSET_GUID_RECORD *EFIAPI GetFormsetRecord(UINT32 Index);
