// Formset loading: the run-time page, control, variable and formset tables
// built from the setup-data blob's precompiled pages and the forms packages
// that drivers registered in the HII database, the formsets added, removed
// and re-parsed while setup runs, and the links between formsets.
//
// A blob page is used while its formset is registered with the package
// length the build saw; every other setup formset is parsed at run time and
// counted in the NVRAM variable DynamicPageCount.
#pragma once
#include "SetupGuids.h"
#include "engine/forms/FormTables.h"

// One row of SecureKeyFormTable (32 bytes).
struct SECURE_KEY_FORM_ROW {
  EFI_GUID FormsetGuid;
  UINT16 FormId;
  UINT8 Reserved[6];
  UINT64 HiiHandle;  // 0: any
};
#define SECURE_KEY_FORM_ROWS 9
extern const SECURE_KEY_FORM_ROW SecureKeyFormTable[SECURE_KEY_FORM_ROWS];

// Bytes of a REF opcode written into the main page's package.
#define MAIN_PAGE_REF_SIZE 15
// The main page's package: this many bytes before its first REF.
#define MAIN_PAGE_REF_START 27
// Room for the secure-key links' REF opcodes.
#define SECURE_KEY_REF_ROOM 135

struct FormsetLoadingState {
  // One record per handle with a FORM_SET forms package, then the main
  // page's record; Handles runs parallel to it.
  FORMSET_LIST_RECORD *Formsets;
  EFI_HII_HANDLE *Handles;
  UINTN FormsetCount;  // with the main page's record

  UINT8 *SecureKeyRefs;  // SECURE_KEY_REF_ROOM bytes of REF opcodes
  UINTN SecureKeyRefCount;

  // The three package notifications of the last full parse (NULL: none).
  EFI_HANDLE NotifyHandles[3];

  // The front end's current page (0xFFFFFFFF: none shown), and the form a
  // removal asked it to select again.
  UINT32 ShownPageIndex = 0xFFFFFFFF;
  BOOLEAN ReopenRequested;
  EFI_HII_HANDLE ReopenHandle;
  UINT16 ReopenFormId;

  // Pages whose front-end tab a removal asked to drop.
  UINT32 *DroppedTabPages;
  UINTN DroppedTabCount;
};
extern FormsetLoadingState gFormsetLoading;

// Builds every run-time table from the blob and the registered formsets
// (the form browser's handle set alone while one is shown) and starts
// watching the HII database for forms package changes.
EFI_STATUS EFIAPI ParseAllFormsets(VOID);
// Frees the run-time tables and puts the blob's back; stops watching the
// HII database. Always EFI_SUCCESS.
EFI_STATUS EFIAPI ResetFormTables(VOID);

// A pool copy of the handle's first forms package, when it begins with
// FORM_SET. *Size (when given) is the first export buffer's size in (10
// bytes without one) and the package list's size out (0 for none). NULL
// when there is none or the package list does not hold together.
UINT8 *EFIAPI GetFormPackage(EFI_HII_HANDLE Handle, UINT64 *Size);
// The first forms package of an exported package list of ListSize bytes, as
// GetFormPackage copies it: every length is checked against the list.
UINT8 *EFIAPI CopyFormPackageFromList(const UINT8 *List, UINTN ListSize, UINT64 *PackageSize);
// The record's class and subclass from the formset's GUID opcodes.
VOID EFIAPI GetFormsetClass(FORMSET_LIST_RECORD *Record);
// The FormsetList index of the formset of Guid/class/subclass that holds
// the form; the main page record's index when none does.
UINTN EFIAPI FindFormsetForForm(const FORMSET_GUID_RECORD *Formset, UINT16 Class, UINT16 SubClass, UINT16 FormId);
// The record of a handle, or NULL.
FORMSET_LIST_RECORD *EFIAPI FindFormsetRecord(EFI_HII_HANDLE Handle);
// The handle of the formset at Index of FormsetList (the main page's record
// not counted); NULL past the list.
EFI_HII_HANDLE EFIAPI GetFormsetHandleAt(UINTN Index);
// The title and help string ids of the parsed formset of Handle (its
// FORM_SET opcode); EFI_INVALID_PARAMETER when no formset has the handle or
// its package holds no FORM_SET.
EFI_STATUS EFIAPI GetFormsetTitleByHandle(EFI_HII_HANDLE Handle, UINT16 *TitleId, UINT16 *HelpId);

// Cross-formset links of a REF control, after the page list is committed.
EFI_STATUS EFIAPI ResolveCrossFormsetRef(PAGE_INFO *Page, CONTROL_INFO *Control);
// The first page with a handle, FormId and a formset of Guid.
// EFI_INVALID_PARAMETER when there is none.
EFI_STATUS EFIAPI FindPageByFormsetAndFormId(const EFI_GUID *Guid, UINT16 FormId, UINT32 *PageIndex);

// Run-time changes of the formsets (the package-change drain's steps).
// AddDynamicFormset owns Package (NULL: read from the database) whatever it
// returns: EFI_NOT_READY before a full parse, EFI_ALREADY_STARTED for a
// listed handle, EFI_NOT_FOUND without forms, else the re-parse's status.
EFI_STATUS EFIAPI AddDynamicFormset(EFI_HII_HANDLE Handle, UINT8 *Package, UINT64 PackageSize);
EFI_STATUS EFIAPI RemoveDynamicFormset(EFI_HII_HANDLE Handle);
EFI_STATUS EFIAPI ReparseFormset(FORMSET_LIST_RECORD *Record);
// Forgets the pending pages of a removal once the re-parse that could reuse
// them is over. EFI_UNSUPPORTED without a page list or formsets.
EFI_STATUS EFIAPI ApplyPendingFormUpdates(VOID);

// Stores the dynamic formset count in NVRAM and re-reads its cache entry.
VOID EFIAPI StoreDynamicPageCount(VOID);
// The page the front end shows now (0xFFFFFFFF for none).
VOID EFIAPI SetShownPageIndex(UINT32 PageIndex);

// The request to reopen a form after a formset change, taken (and cleared);
// FALSE when there is none.
BOOLEAN EFIAPI TakeReopenRequest(EFI_HII_HANDLE *Handle, UINT16 *FormId);
// The oldest page whose tab a removal asked to drop, taken off the list;
// FALSE when the list is empty.
BOOLEAN EFIAPI TakeDroppedTabPage(UINT32 *PageIndex);
