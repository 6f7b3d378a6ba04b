#include "engine/forms/FormTables.h"

#include "PostServicesProtocol.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/config/QuestionValues.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"

FormTablesState gFormTables;

namespace {

#define PAGE_OFFSETS_FIRST 512
#define OFFSET_TABLE_STEP 128
#define PAGE_RECORDS_STEP 4096
#define CONTROL_POOL_STEP 4096
#define TABLE_RECORDS_STEP 256
#define PAGE_GROWTH_STEP 128
#define MAX_VARIABLES 299
#define INFO_BOX_SECONDS 20
#define MAIN_PAGE_SEVENTH_LINK 7

inline UINTN Align8(UINTN Value) { return (Value + 7) & ~(UINTN)7; }

// Grows B to hold Extra more bytes: a first allocation of First bytes, then
// Step-byte steps. The buffer may move; new bytes are zero.
EFI_STATUS Reserve(FormBuildBuffer *B, UINTN Extra, UINTN First, UINTN Step) {
  return B->Reserve(B->Count() + Extra, First, Step);
}

// Offset tables in build buffers: {UINT32 count; UINT32 entries[]}.
UINT32 TableCount(const FormBuildBuffer &B) { return B.Data() != NULL ? ReadUint32(B.Data()) : 0; }
UINT32 *TableEntries(const FormBuildBuffer &B) { return (UINT32 *)(B.Data() + sizeof(UINT32)); }

// Appends one entry; a table that does not exist yet starts with Reserved
// entries (the main page's slot of the page table).
EFI_STATUS AppendTableEntry(FormBuildBuffer *Table, UINTN First, UINT32 Reserved, UINT32 Value) {
  if (Table->Data() == NULL) {
    if (EFI_ERROR(Reserve(Table, OffsetTableSize(Reserved), First, OFFSET_TABLE_STEP))) return EFI_OUT_OF_RESOURCES;
    WriteUint32(Table->Data(), Reserved);
    Table->SetCount(OffsetTableSize(Reserved));
  }
  if (EFI_ERROR(Reserve(Table, sizeof(UINT32), First, OFFSET_TABLE_STEP))) return EFI_OUT_OF_RESOURCES;
  UINT32 Count = TableCount(*Table);
  TableEntries(*Table)[Count] = Value;
  WriteUint32(Table->Data(), Count + 1);
  Table->SetCount(Table->Count() + sizeof(UINT32));
  return EFI_SUCCESS;
}

// Appends a fixed-size record and its offset; *Index gets the new index.
EFI_STATUS AppendTableRecord(FormBuildBuffer *Table, FormBuildBuffer *Records, const VOID *Record, UINTN Size,
                             UINT32 *Index) {
  UINTN At = Records->Count();
  if (EFI_ERROR(Reserve(Records, Size, TABLE_RECORDS_STEP, TABLE_RECORDS_STEP))) return EFI_OUT_OF_RESOURCES;
  // The entry first: a failure then leaves no record without an offset.
  if (EFI_ERROR(AppendTableEntry(Table, OFFSET_TABLE_STEP, 0, (UINT32)At))) return EFI_OUT_OF_RESOURCES;
  CopyMem(Records->Data() + At, Record, Size);
  Records->SetCount(Records->Count() + Size);
  if (Index != NULL) *Index = TableCount(*Table) - 1;
  return EFI_SUCCESS;
}

// Joins an offset table and its records into one buffer; the table is padded
// to Alignment so that the records keep theirs.
EFI_STATUS JoinTable(FormBuildBuffer *Table, FormBuildBuffer *Records, UINTN Alignment, SETUP_OFFSET_TABLE **Out,
                     UINTN *OutSize) {
  UINT32 Count = TableCount(*Table);
  UINTN Head = (OffsetTableSize(Count) + Alignment - 1) / Alignment * Alignment;
  UINTN Size = Head + Records->Count();
  UINT8 *Joined = (UINT8 *)AllocateZeroPool(Size);
  if (Joined == NULL) return EFI_OUT_OF_RESOURCES;
  WriteUint32(Joined, Count);
  for (UINT32 I = 0; I < Count; I++)
    WriteUint32(Joined + sizeof(UINT32) * (I + 1), TableEntries(*Table)[I] + (UINT32)Head);
  if (Records->Count() != 0) CopyMem(Joined + Head, Records->Data(), Records->Count());
  Table->Free();
  Records->Free();
  *Out = (SETUP_OFFSET_TABLE *)Joined;
  *OutSize = Size;
  return EFI_SUCCESS;
}

// The inverse: the table's entries lowered by Head, the records after it.
EFI_STATUS SplitTable(const SETUP_OFFSET_TABLE *Joined, UINTN Size, UINTN Head, FormBuildBuffer *Table,
                      FormBuildBuffer *Records) {
  UINT32 Count = Joined->Count;
  Table->Free();
  Records->Free();
  if (EFI_ERROR(Reserve(Table, OffsetTableSize(Count), OFFSET_TABLE_STEP, OFFSET_TABLE_STEP)) ||
      EFI_ERROR(Reserve(Records, Size - Head, TABLE_RECORDS_STEP, TABLE_RECORDS_STEP)))
    return EFI_OUT_OF_RESOURCES;
  WriteUint32(Table->Data(), Count);
  for (UINT32 I = 0; I < Count; I++) TableEntries(*Table)[I] = OffsetTableEntry(Joined, I) - (UINT32)Head;
  Table->SetCount(OffsetTableSize(Count));
  CopyMem(Records->Data(), (const UINT8 *)Joined + Head, Size - Head);
  Records->SetCount(Size - Head);
  return EFI_SUCCESS;
}

UINTN JoinedHead(UINT32 Count, UINTN Alignment) {
  return (OffsetTableSize(Count) + Alignment - 1) / Alignment * Alignment;
}

UINTN PageSize(const PAGE_INFO *Page) { return sizeof(PAGE_INFO) + (UINTN)Page->ControlCount * sizeof(UINT32); }

// The current control pool follows the build pool when it moves.
VOID FollowControlPool(UINT8 *OldPool) {
  if (gSetupData.ControlPool == OldPool && OldPool != NULL) gSetupData.ControlPool = gFormTables.Controls.Data();
}

// A reusable free slot of exactly Size bytes, taken off the list.
BOOLEAN TakeFreeSlot(UINTN Size, UINT32 *Offset) {
  FormTablesState &T = gFormTables;
  for (UINTN I = 0; I < T.FreeControlSlots.Count(); I++) {
    UINT32 At = T.FreeControlSlots[I];
    if (At == 0 || At + sizeof(CONTROL_INFO) > T.Controls.Count()) continue;
    const CONTROL_INFO *Slot = (const CONTROL_INFO *)(T.Controls.Data() + At);
    if (Slot->HiiHandle != 0 || ControlInfoSize(Slot->ValueWidth, Slot->DefaultEntryCount) != Size) continue;
    T.FreeControlSlots.RemoveLast(&T.FreeControlSlots[I]);  // the last one takes its place
    *Offset = At;
    return TRUE;
  }
  return FALSE;
}

CONTROL_INFO *BuildControl(const PAGE_INFO *Page, UINT32 Index) {
  UINT32 At = PageControlOffset(Page, Index);
  if (At + sizeof(CONTROL_INFO) > gFormTables.Controls.Count()) return NULL;
  return (CONTROL_INFO *)(gFormTables.Controls.Data() + At);
}

// An index moved by a reused page: From becomes To, indices above From
// move down by one (From's slot was not taken).
UINT16 MovedIndex(UINT16 Index, UINT16 From, UINT16 To) {
  if (Index == From) return To;
  if (Index > From && Index != 0xFFFF) return (UINT16)(Index - 1);
  return Index;
}

VOID MoveIndicesOfHandle(UINT64 Handle, UINT16 From, UINT16 To) {
  UINT32 Count = NextPageIndex();
  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = BuildPage(P);
    if (Page == NULL) continue;
    BOOLEAN Own = Page->HiiHandle == Handle;
    if (Own) Page->ParentPageIndex = MovedIndex(Page->ParentPageIndex, From, To);
    // A dropped page still lists its freed slots, which the new controls may
    // have taken: those move once, with the page that holds them now.
    if (!Own && P != 0) continue;
    for (UINT32 I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *Control = BuildControl(Page, I);
      if (Control != NULL && Control->HiiHandle == Handle)
        Control->DestinationPage = MovedIndex(Control->DestinationPage, From, To);
    }
  }
  UINT16 *Hierarchy = gFormParser.FormHierarchy;
  if (Hierarchy == NULL) return;
  for (UINT16 E = 0; E < Hierarchy[0]; E++) {
    UINT16 *Entry = Hierarchy + 1 + 3 * E;
    if (Entry[1] != 0) Entry[1] = MovedIndex(Entry[1], From, To);
    if (Entry[2] != 0) Entry[2] = MovedIndex(Entry[2], From, To);
  }
}

// While a removed formset is parsed again: a new page of the same form and
// control count takes the pending page's slot instead of a new one.
BOOLEAN ReusePendingPage(const PAGE_INFO *Page, UINTN Size) {
  UINT32 Count = NextPageIndex();
  UINT16 Provisional = Page->PageIndex;
  for (UINT32 K = 1; K < Count; K++) {
    PAGE_INFO *Old = BuildPage(K);
    if (Old == NULL || Old->HiiHandle != 0xFFFF || Old->FormId != Page->FormId) continue;
    if (Old->ControlCount != Page->ControlCount) return FALSE;
    (VOID) Size;
    CopyMem(Old, Page, PageSize(Page));
    Old->PageIndex = (UINT16)K;
    for (UINT32 I = 0; I < Old->ControlCount; I++) {
      CONTROL_INFO *Control = BuildControl(Old, I);
      if (Control != NULL) Control->PageIndex = (UINT16)K;
    }
    MoveIndicesOfHandle(Page->HiiHandle, Provisional, (UINT16)K);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

UINT32 EFIAPI NextPageIndex(VOID) {
  return gFormTables.PageOffsets.Data() != NULL ? TableCount(gFormTables.PageOffsets) : 1;
}

EFI_STATUS EFIAPI AppendControlRecord(const CONTROL_INFO *Record, UINTN Size, UINT32 *Offset) {
  if (Record == NULL || Offset == NULL || Size < sizeof(CONTROL_INFO)) return EFI_INVALID_PARAMETER;
  FormBuildBuffer &Pool = gFormTables.Controls;
  UINT32 At = 0;
  if (gFormTables.ReparsingIntoTables && TakeFreeSlot(Size, &At)) {
    CopyMem(Pool.Data() + At, Record, Size);
    *Offset = At;
    return EFI_SUCCESS;
  }
  UINT8 *Old = Pool.Data();
  UINTN Placed = Align8(Size);
  if (Pool.Count() + Placed > 0xFFFFFFFFU) return EFI_OUT_OF_RESOURCES;
  // Whole 4096-byte steps, but half the pool's size at a time once it is
  // large: one step per move would copy a big pool over and over.
  UINTN Step = (Pool.Capacity() / 2) & ~(UINTN)(CONTROL_POOL_STEP - 1);
  if (Step < CONTROL_POOL_STEP) Step = CONTROL_POOL_STEP;
  if (EFI_ERROR(Reserve(&Pool, Placed, CONTROL_POOL_STEP, Step))) return EFI_OUT_OF_RESOURCES;
  FollowControlPool(Old);
  At = (UINT32)Pool.Count();
  CopyMem(Pool.Data() + At, Record, Size);
  Pool.SetCount(Pool.Count() + Placed);
  *Offset = At;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendToPageBuffer(FormBuildBuffer *Page, const VOID *Bytes, UINTN Size) {
  if (Page == NULL || Bytes == NULL) return EFI_INVALID_PARAMETER;
  if (Page->Data() == NULL) {
    if (Size < sizeof(PAGE_INFO)) return EFI_INVALID_PARAMETER;
    UINTN First = Size < PAGE_INFO_HEAD_SIZE ? PAGE_INFO_HEAD_SIZE : Size;
    if (EFI_ERROR(Page->Reserve(First, First, PAGE_GROWTH_STEP))) return EFI_OUT_OF_RESOURCES;
    Page->AppendArray((const UINT8 *)Bytes, Size);  // inside what was reserved
    // A head without controls takes its first offset in its last four bytes.
    if (((const PAGE_INFO *)Bytes)->ControlCount == 0) Page->SetCount(sizeof(PAGE_INFO));
    return EFI_SUCCESS;
  }
  if (EFI_ERROR(Page->Reserve(Page->Count() + Size, PAGE_GROWTH_STEP, PAGE_GROWTH_STEP))) return EFI_OUT_OF_RESOURCES;
  Page->AppendArray((const UINT8 *)Bytes, Size);
  ((PAGE_INFO *)Page->Data())->ControlCount++;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendToPageRecord(PAGE_INFO **Page, UINTN *Capacity, UINTN *Used, const VOID *Bytes, UINTN Size) {
  if (Page == NULL || Capacity == NULL || Used == NULL || Bytes == NULL) return EFI_INVALID_PARAMETER;
  FormBuildBuffer Buffer;
  Buffer.Adopt((UINT8 *)*Page, *Used, *Capacity);
  EFI_STATUS Status = AppendToPageBuffer(&Buffer, Bytes, Size);
  *Capacity = Buffer.Capacity();
  *Used = Buffer.Count();
  *Page = (PAGE_INFO *)Buffer.Release();
  return Status;
}

EFI_STATUS EFIAPI AppendPageRecord(const PAGE_INFO *Page, UINTN Size) {
  if (Page == NULL || Size < sizeof(PAGE_INFO) || Size < PageSize(Page)) return EFI_INVALID_PARAMETER;
  if (gFormTables.ReparsePending && ReusePendingPage(Page, Size)) return EFI_SUCCESS;
  FormBuildBuffer &Records = gFormTables.PageRecords;
  UINTN At = Align8(Records.Count());
  UINTN Step = Size > PAGE_RECORDS_STEP ? (Size & ~(UINTN)0xFFF) + PAGE_RECORDS_STEP : PAGE_RECORDS_STEP;
  if (EFI_ERROR(Reserve(&Records, At - Records.Count() + Size, Step, Step))) return EFI_OUT_OF_RESOURCES;
  // Entry 0 is the main page's, filled by the commit.
  if (EFI_ERROR(AppendTableEntry(&gFormTables.PageOffsets, PAGE_OFFSETS_FIRST, 1, (UINT32)At)))
    return EFI_OUT_OF_RESOURCES;
  CopyMem(Records.Data() + At, Page, Size);
  Records.SetCount(At + Size);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendVariableRecord(const VARIABLE_INFO *Record, UINT32 *Index) {
  if (Record == NULL) return EFI_INVALID_PARAMETER;
  UINT32 New = 0;
  EFI_STATUS Status = AppendTableRecord(&gFormTables.VariableOffsets, &gFormTables.VariableRecords, Record,
                                        sizeof(VARIABLE_INFO), &New);
  if (EFI_ERROR(Status)) return Status;
  if (Index != NULL) *Index = New;
  if (New + 1 > MAX_VARIABLES) ShowUnrecoverableError(u"Reached ZOP Maximum supported variables");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendFormsetGuidRecord(const FORMSET_GUID_RECORD *Record, UINT32 *Index) {
  if (Record == NULL) return EFI_INVALID_PARAMETER;
  return AppendTableRecord(&gFormTables.FormsetOffsets, &gFormTables.FormsetRecords, Record,
                           sizeof(FORMSET_GUID_RECORD), Index);
}

UINT16 EFIAPI FindOrAddFormsetGuid(const EFI_GUID *Guid, UINT16 Class, UINT16 SubClass) {
  if (Guid == NULL) return 0xFFFF;
  UINT32 Count = BuildFormsetCount();
  for (UINT32 I = 0; I < Count && I < 0xFFFF; I++) {
    const FORMSET_GUID_RECORD *R = BuildFormsetRecord(I);
    if (R->Class == Class && R->SubClass == SubClass && CompareMem(&R->FormsetGuid, Guid, sizeof(EFI_GUID)) == 0)
      return (UINT16)I;
  }
  FORMSET_GUID_RECORD Record;
  CopyMem(&Record.FormsetGuid, Guid, sizeof(EFI_GUID));
  Record.Class = Class;
  Record.SubClass = SubClass;
  UINT32 Index = 0;
  if (EFI_ERROR(AppendFormsetGuidRecord(&Record, &Index)) || Index >= 0xFFFF) return 0xFFFF;
  return (UINT16)Index;
}

UINT32 EFIAPI BuildVariableCount(VOID) { return TableCount(gFormTables.VariableOffsets); }

VARIABLE_INFO *EFIAPI BuildVariable(UINT32 Index) {
  if (Index >= BuildVariableCount()) return NULL;
  return (VARIABLE_INFO *)(gFormTables.VariableRecords.Data() + TableEntries(gFormTables.VariableOffsets)[Index]);
}

UINT32 EFIAPI BuildPageCount(VOID) { return NextPageIndex(); }

PAGE_INFO *EFIAPI BuildPage(UINT32 Index) {
  if (Index == 0) return (PAGE_INFO *)gFormTables.MainPage.Data();
  if (Index >= TableCount(gFormTables.PageOffsets)) return NULL;
  return (PAGE_INFO *)(gFormTables.PageRecords.Data() + TableEntries(gFormTables.PageOffsets)[Index]);
}

UINT32 EFIAPI BuildFormsetCount(VOID) { return TableCount(gFormTables.FormsetOffsets); }

FORMSET_GUID_RECORD *EFIAPI BuildFormsetRecord(UINT32 Index) {
  if (Index >= BuildFormsetCount()) return NULL;
  return (FORMSET_GUID_RECORD *)(gFormTables.FormsetRecords.Data() + TableEntries(gFormTables.FormsetOffsets)[Index]);
}

EFI_STATUS EFIAPI CommitFormsetGuidList(VOID) {
  SETUP_OFFSET_TABLE *Joined = NULL;
  UINTN Size = 0;
  if (EFI_ERROR(JoinTable(&gFormTables.FormsetOffsets, &gFormTables.FormsetRecords, 4, &Joined, &Size)))
    return EFI_OUT_OF_RESOURCES;
  gFormTables.FormsetGuidList = Joined;
  gFormTables.FormsetGuidListSize = Size;
  gSetupData.FormsetGuidList = Joined;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CommitVariableList(VOID) {
  UINT32 OldCount = GetVariableCount();
  SETUP_OFFSET_TABLE *Joined = NULL;
  UINTN Size = 0;
  // 8: the records hold 64-bit fields.
  if (EFI_ERROR(JoinTable(&gFormTables.VariableOffsets, &gFormTables.VariableRecords, 8, &Joined, &Size)))
    return EFI_OUT_OF_RESOURCES;
  gFormTables.VariableList = Joined;
  gFormTables.VariableListSize = Size;
  gSetupData.VariableList = Joined;
  if (Joined->Count != OldCount) return ResizeVariableArrays();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CommitPageList(VOID) {
  FormTablesState &T = gFormTables;
  UINT32 Count = NextPageIndex();
  UINTN Head = JoinedHead(Count, 8);
  PAGE_INFO Empty[2] = {};  // a main page of no links when none was built
  const PAGE_INFO *Main = T.MainPage.Data() != NULL ? (const PAGE_INFO *)T.MainPage.Data() : Empty;
  UINTN MainSize = Align8(PageSize(Main));
  UINTN Size = Head + MainSize + T.PageRecords.Count();
  UINT8 *Joined = (UINT8 *)AllocateZeroPool(Size);
  if (Joined == NULL) return EFI_OUT_OF_RESOURCES;
  WriteUint32(Joined, Count);
  WriteUint32(Joined + sizeof(UINT32), (UINT32)Head);
  for (UINT32 I = 1; I < Count; I++)
    WriteUint32(Joined + sizeof(UINT32) * (I + 1), TableEntries(T.PageOffsets)[I] + (UINT32)(Head + MainSize));
  CopyMem(Joined + Head, Main, PageSize(Main));
  if (T.PageRecords.Count() != 0) CopyMem(Joined + Head + MainSize, T.PageRecords.Data(), T.PageRecords.Count());
  T.PageOffsets.Free();
  T.MainPage.Free();
  T.PageRecords.Free();
  T.PageList = (SETUP_OFFSET_TABLE *)Joined;
  T.PageListSize = Size;
  T.ReparsingIntoTables = FALSE;
  SetCurrentSetupTables(Joined, T.PageList, gSetupData.VariableList, gSetupData.FormsetGuidList, T.Controls.Data());

  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page))) continue;
    // A dropped page (0xFFFF, or 0 once forgotten) still lists freed slots
    // that other formsets' controls may hold now.
    if (Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF) continue;
    for (UINT32 I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *Control = GetPageControl(Page, I);
      if (Control != NULL && Control->HiiHandle != 0) ResolveCrossFormsetRef(Page, Control);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReopenFormTables(VOID) {
  FormTablesState &T = gFormTables;
  if (T.PageList == NULL || T.VariableList == NULL || T.FormsetGuidList == NULL) return EFI_NOT_READY;
  if (EFI_ERROR(SplitTable(T.VariableList, T.VariableListSize, JoinedHead(T.VariableList->Count, 8),
                           &T.VariableOffsets, &T.VariableRecords)) ||
      EFI_ERROR(SplitTable(T.FormsetGuidList, T.FormsetGuidListSize, JoinedHead(T.FormsetGuidList->Count, 4),
                           &T.FormsetOffsets, &T.FormsetRecords))) {
    FreeFormBuildBuffers();
    return EFI_OUT_OF_RESOURCES;
  }

  // The pages: the main page after the table, the records after it.
  UINT32 Count = T.PageList->Count;
  UINTN Head = JoinedHead(Count, 8);
  const PAGE_INFO *Main = (const PAGE_INFO *)((const UINT8 *)T.PageList + Head);
  UINTN MainSize = Align8(PageSize(Main));
  UINTN Records = T.PageListSize - Head - MainSize;
  T.MainPage.Free();
  T.PageOffsets.Free();
  T.PageRecords.Free();
  UINTN MainCapacity = PageSize(Main) < PAGE_INFO_HEAD_SIZE ? PAGE_INFO_HEAD_SIZE : PageSize(Main);
  if (EFI_ERROR(Reserve(&T.MainPage, MainCapacity, MainCapacity, PAGE_GROWTH_STEP)) ||
      EFI_ERROR(Reserve(&T.PageOffsets, OffsetTableSize(Count), PAGE_OFFSETS_FIRST, OFFSET_TABLE_STEP)) ||
      EFI_ERROR(Reserve(&T.PageRecords, Records, PAGE_RECORDS_STEP, PAGE_RECORDS_STEP))) {
    FreeFormBuildBuffers();
    return EFI_OUT_OF_RESOURCES;
  }
  CopyMem(T.MainPage.Data(), Main, PageSize(Main));
  T.MainPage.SetCount(PageSize(Main));
  WriteUint32(T.PageOffsets.Data(), Count);
  TableEntries(T.PageOffsets)[0] = 0;
  for (UINT32 I = 1; I < Count; I++)
    TableEntries(T.PageOffsets)[I] = OffsetTableEntry(T.PageList, I) - (UINT32)(Head + MainSize);
  T.PageOffsets.SetCount(OffsetTableSize(Count));
  if (Records != 0) CopyMem(T.PageRecords.Data(), (const UINT8 *)T.PageList + Head + MainSize, Records);
  T.PageRecords.SetCount(Records);
  T.ReparsingIntoTables = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendMainPageLink(const CONTROL_INFO *Link) {
  FormBuildBuffer &M = gFormTables.MainPage;
  if (M.Data() == NULL || Link == NULL) return EFI_NOT_READY;
  const UINT32 Zero = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  // The eighth link is preceded by two zero entries, every other by one.
  UINTN Zeros = gFormTables.MainPageLinks == MAIN_PAGE_SEVENTH_LINK ? 2 : 1;
  for (UINTN I = 0; I < Zeros && !EFI_ERROR(Status); I++)
    Status = AppendToPageBuffer(&M, &Zero, sizeof Zero);
  UINT32 Offset = 0;
  if (!EFI_ERROR(Status)) Status = AppendControlRecord(Link, sizeof(CONTROL_INFO), &Offset);
  if (!EFI_ERROR(Status)) Status = AppendToPageBuffer(&M, &Offset, sizeof Offset);
  if (!EFI_ERROR(Status)) gFormTables.MainPageLinks++;
  return Status;
}

VOID EFIAPI FreeFormBuildBuffers(VOID) {
  FormTablesState &T = gFormTables;
  FormBuildBuffer *Buffers[] = {&T.PageOffsets,   &T.MainPage,       &T.PageRecords,   &T.VariableOffsets,
                                &T.VariableRecords, &T.FormsetOffsets, &T.FormsetRecords};
  for (FormBuildBuffer *B : Buffers) B->Free();
  T.ReparsingIntoTables = FALSE;
}

VOID EFIAPI FreeControlSlot(UINT32 Offset) {
  FormTablesState &T = gFormTables;
  if (Offset + sizeof(CONTROL_INFO) > T.Controls.Count()) return;
  ((CONTROL_INFO *)(T.Controls.Data() + Offset))->HiiHandle = 0;
  for (UINT32 Free : T.FreeControlSlots)
    if (Free == Offset) return;
  // Without room the slot stays unused.
  LOG_IF_FAILED(T.FreeControlSlots.Append(Offset));
}

VOID EFIAPI FreeFormTables(VOID) {
  FormTablesState &T = gFormTables;
  FreeFormBuildBuffers();
  // The copies point into forms packages that go with the tables.
  for (UINTN I = 0; I < T.RefreshGroupCount; I++) {
    if (T.RefreshGroups[I].Event != NULL && Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(T.RefreshGroups[I].Event));
    FreePool(T.RefreshGroups[I].Control);
  }
  FreePool(T.RefreshGroups);
  T.Controls.Free();
  FreePool(T.PageList);
  FreePool(T.VariableList);
  FreePool(T.FormsetGuidList);
  T.FreeControlSlots.Free();
  FreePool(T.BlobPageGuids);
  UINT64 DynamicPageCount = T.DynamicPageCount;
  T = FormTablesState{};
  T.DynamicPageCount = DynamicPageCount;
  RestoreBlobSetupTables();
}

VOID EFIAPI ShowUnrecoverableError(const CHAR16 *Message) {
  if (Message == NULL || Bs() == NULL) return;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post);
  if (!EFI_ERROR(Status) && Post != NULL && Post->PostShowTimedInfoBox != NULL) {
    EFI_EVENT Event = NULL;
    Status = Post->PostShowTimedInfoBox((CHAR16 *)u" Unrecoverable Error", (CHAR16 *)Message, INFO_BOX_SECONDS, &Event);
    if (!EFI_ERROR(Status)) return;
  }
  if (St() != NULL && St()->ConOut != NULL) St()->ConOut->OutputString(St()->ConOut, (CHAR16 *)Message);
}

EFI_STATUS EFIAPI RegisterRefreshEventGroup(const CONTROL_INFO *Control, const EFI_GUID *Group) {
  if (Control == NULL || Group == NULL || Bs() == NULL) return EFI_UNSUPPORTED;
  FormTablesState &T = gFormTables;
  PoolPtr<CONTROL_INFO> Copy((CONTROL_INFO *)AllocateCopyPool(sizeof(CONTROL_INFO), Control));
  if (!Copy) return EFI_UNSUPPORTED;
  VOID *Grown = ReallocateBuffer(T.RefreshGroups, T.RefreshGroupCount * sizeof(RefreshGroupEntry),
                                 (T.RefreshGroupCount + 1) * sizeof(RefreshGroupEntry));
  if (Grown == NULL) return EFI_UNSUPPORTED;
  T.RefreshGroups = (RefreshGroupEntry *)Grown;
  EFI_EVENT Event = NULL;
  EFI_STATUS Status =
      Bs()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRefreshEventGroup, Copy.Get(), Group, &Event);
  if (EFI_ERROR(Status) || Event == NULL) return EFI_UNSUPPORTED;
  T.RefreshGroups[T.RefreshGroupCount].Event = Event;
  T.RefreshGroups[T.RefreshGroupCount].Control = Copy.Release();
  T.RefreshGroupCount++;
  return EFI_SUCCESS;
}

VOID EFIAPI OnRefreshEventGroup(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  CONTROL_INFO *Control = (CONTROL_INFO *)Context;
  if (Control == NULL) return;
  ReadControlValue(Control);
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) != 0)
    gStoreExternals.InvokeConfigAccessCallback(Control, EFI_BROWSER_ACTION_CHANGING);
  // The text pages that would be asked to redraw are never built here.
}

VOID EFIAPI CloseRefreshEventGroup(const CONTROL_INFO *Control) {
  if (Control == NULL) return;
  FormTablesState &T = gFormTables;
  for (UINTN I = 0; I < T.RefreshGroupCount; I++) {
    RefreshGroupEntry &E = T.RefreshGroups[I];
    if (E.Event == NULL || E.Control->HiiHandle != Control->HiiHandle || E.Control->Opcode != Control->Opcode ||
        E.Control->Condition != Control->Condition)
      continue;
    if (Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(E.Event));
    E.Event = NULL;
  }
}
