// The run-time form tables (pages, controls, variables, formset records) and
// the growing build buffers that the formset parser fills before they are
// joined into tables of the blob's own layout.
//
// Between the first append and the commit every table lives in its own
// buffer; CommitFormsetGuidList, CommitVariableList and CommitPageList join
// them into one buffer each (offset table first) and make them current
// (SetCurrentSetupTables). ReopenFormTables copies the committed tables back
// into build buffers so that one more formset can be parsed into them.
#pragma once
#include "SetupTypes.h"
#include "base/PoolArray.h"
#include "efi/Efi.h"

// A growing pool buffer of bytes; each table grows it in the steps of its
// own (FormTables.cpp), the default step being the records'.
typedef PoolArray<UINT8, 256> FormBuildBuffer;

// One entry of the refresh event groups: the event and the 64-byte control
// head it re-reads when the group is signalled.
struct RefreshGroupEntry {
  EFI_EVENT Event;
  CONTROL_INFO *Control;
};

struct FormTablesState {
  // Build buffers. The offset tables hold {UINT32 count; UINT32 offsets[]};
  // page offsets are relative to the page records, the others to their
  // record buffers, until the commit adds the table sizes.
  FormBuildBuffer PageOffsets;      // entry 0 is reserved for the main page
  FormBuildBuffer MainPage;         // the main page of links (PAGE_INFO head + offsets)
  FormBuildBuffer PageRecords;
  FormBuildBuffer VariableOffsets;
  FormBuildBuffer VariableRecords;  // 128-byte VARIABLE_INFO records
  FormBuildBuffer FormsetOffsets;
  FormBuildBuffer FormsetRecords;   // 20-byte FORMSET_GUID_RECORD records

  // The control pool: built in place and kept as the run-time pool.
  FormBuildBuffer Controls;

  // The committed run-time tables (NULL while the blob's are current).
  SETUP_OFFSET_TABLE *PageList;
  SETUP_OFFSET_TABLE *VariableList;
  SETUP_OFFSET_TABLE *FormsetGuidList;

  // Links appended to the main page so far (the eighth is preceded by two
  // zero entries, every other by one).
  UINT32 MainPageLinks;

  // A formset is being parsed into finished tables (after ReopenFormTables):
  // control slots freed by a removed formset are reused.
  BOOLEAN ReparsingIntoTables;
  // Set by the package-change drain after a removal: the next re-parse
  // reuses the removed formset's page slots.
  BOOLEAN ReparsePending;
  EFI_HII_HANDLE RemovedFormsetHandle;

  // The formset GUIDs of the blob's pages, appended by every full parse; a
  // formset whose GUID is not here is one the blob does not know.
  EFI_GUID *BlobPageGuids;
  UINTN BlobPageGuidCount;

  // Count of formsets parsed at run time (NVRAM "DynamicPageCount").
  UINT64 DynamicPageCount;

  RefreshGroupEntry *RefreshGroups;
  UINTN RefreshGroupCount;

  // Sizes of the committed tables, for ReopenFormTables.
  UINTN PageListSize;
  UINTN VariableListSize;
  UINTN FormsetGuidListSize;

  // Control slots that a removed formset left free (offsets into the pool);
  // only these are reused, so the blob's handle-less records stay intact.
  PoolArray<UINT32, 1> FreeControlSlots;
};
extern FormTablesState gFormTables;

// One formset to parse: a handle with a forms package whose first opcode is
// FORM_SET (the last record of the list stands for the main page).
struct FORMSET_LIST_RECORD {
  UINT8 *FormPackage;  // a copy owned by the record: 4-byte header, then the opcodes
  EFI_HII_HANDLE HiiHandle;
  UINT16 Class;
  UINT64 PackageSize;  // of the package list, as ExportPackageLists gave it
  UINT8 Handled;       // the formset's pages exist (from the blob or parsed)
  UINT16 SubClass;
};

// Page index that the next appended page gets: the page offset table's
// count, or 1 while it does not exist.
UINT32 EFIAPI NextPageIndex(VOID);

// Appends a control record of Size bytes to the pool; *Offset gets its
// offset. While ReparsingIntoTables, a free slot (handle 0) of exactly Size
// bytes at a non-zero offset is overwritten instead.
EFI_STATUS EFIAPI AppendControlRecord(const CONTROL_INFO *Record, UINTN Size, UINT32 *Offset);
// Appends Size bytes to a page being built (*Page, *Capacity, *Used): the
// first call allocates the 40-byte head from Bytes; later calls append a
// UINT32 control offset and count it. The page grows in 128-byte steps.
EFI_STATUS EFIAPI AppendToPageRecord(PAGE_INFO **Page, UINTN *Capacity, UINTN *Used, const VOID *Bytes, UINTN Size);
// The same for a page held in a build buffer.
EFI_STATUS EFIAPI AppendToPageBuffer(FormBuildBuffer *Page, const VOID *Bytes, UINTN Size);
// Copies a finished page (head and offsets, Size bytes) to the page records
// and appends its offset; while ReparsePending a pending page of the same
// form is replaced instead.
EFI_STATUS EFIAPI AppendPageRecord(const PAGE_INFO *Page, UINTN Size);
// Appends a variable record; *Index gets its index. The 300th variable shows
// the unrecoverable-error box (parsing goes on).
EFI_STATUS EFIAPI AppendVariableRecord(const VARIABLE_INFO *Record, UINT32 *Index);
EFI_STATUS EFIAPI AppendFormsetGuidRecord(const FORMSET_GUID_RECORD *Record, UINT32 *Index);
// Index of the {GUID, class, subclass} record, appended when missing;
// 0xFFFF when it cannot be appended.
UINT16 EFIAPI FindOrAddFormsetGuid(const EFI_GUID *Guid, UINT16 Class, UINT16 SubClass);

// Appends a link control (64 bytes) to the main page being built, after one
// zero entry (two before the eighth link). EFI_NOT_READY without a main page.
EFI_STATUS EFIAPI AppendMainPageLink(const CONTROL_INFO *Link);

// The build buffers' records (NULL past the end).
UINT32 EFIAPI BuildVariableCount(VOID);
VARIABLE_INFO *EFIAPI BuildVariable(UINT32 Index);
UINT32 EFIAPI BuildPageCount(VOID);
PAGE_INFO *EFIAPI BuildPage(UINT32 Index);  // index 0 is the main page
UINT32 EFIAPI BuildFormsetCount(VOID);
FORMSET_GUID_RECORD *EFIAPI BuildFormsetRecord(UINT32 Index);

EFI_STATUS EFIAPI CommitFormsetGuidList(VOID);
// Resizes the variable cache and both default copies first when the
// variable count changed.
EFI_STATUS EFIAPI CommitVariableList(VOID);
// Joins offsets, main page and page records, makes the result current and
// resolves cross-formset links.
EFI_STATUS EFIAPI CommitPageList(VOID);
EFI_STATUS EFIAPI ReopenFormTables(VOID);
// Frees the build buffers (not the committed tables).
VOID EFIAPI FreeFormBuildBuffers(VOID);

// Shows Message in an information box titled " Unrecoverable Error" for 20
// seconds, or on the console when the box fails.
VOID EFIAPI ShowUnrecoverableError(const CHAR16 *Message);

// Puts a copy of the control's head in the event group of its REFRESH_ID
// GUID; EFI_UNSUPPORTED when no event could be created.
EFI_STATUS EFIAPI RegisterRefreshEventGroup(const CONTROL_INFO *Control, const EFI_GUID *Group);
VOID EFIAPI OnRefreshEventGroup(EFI_EVENT Event, VOID *Context);
// Closes the event of the entry whose copy has the control's handle, opcode
// and condition (the entry stays, without event).
VOID EFIAPI CloseRefreshEventGroup(const CONTROL_INFO *Control);

// Clears the control's handle and makes its slot reusable by later
// re-parses.
VOID EFIAPI FreeControlSlot(UINT32 Offset);
// Frees the control pool, the committed tables, the refresh copies and the
// free-slot list, and puts the blob's tables back.
VOID EFIAPI FreeFormTables(VOID);
