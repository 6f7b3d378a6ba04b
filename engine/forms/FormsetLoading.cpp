// The full parse: the blob's pages merged with the formsets that drivers
// registered, the main page of links, and the tables' release.
#include "engine/forms/FormsetLoading.h"

#include "IfrExtensions.h"
#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/browser/FormBrowser.h"
#include "engine/forms/FormParser.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/PackageChanges.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

FormsetLoadingState gFormsetLoading;

#define SECURE_KEY_ROW(FormId) {SECURE_KEY_FORMSET_GUID, FormId, {0}, 0}
const SECURE_KEY_FORM_ROW SecureKeyFormTable[SECURE_KEY_FORM_ROWS] = {
    SECURE_KEY_ROW(0x2713), SECURE_KEY_ROW(0x2714), SECURE_KEY_ROW(0x2719), SECURE_KEY_ROW(0x271A),
    SECURE_KEY_ROW(0x271D), SECURE_KEY_ROW(0x271F), SECURE_KEY_ROW(0x2721), SECURE_KEY_ROW(0x2722),
    {{0, 0, 0, {0}}, 0, {0}, 0},
};

namespace {

const EFI_GUID kDynamicPageCountGuid = DYNAMIC_PAGE_COUNT_GUID;
#define DYNAMIC_PAGE_COUNT_ATTRIBUTES EFI_VARIABLE_BOOTSERVICE_ACCESS
#define FIRST_EXPORT_SIZE 10

inline UINTN Align8(UINTN Value) { return (Value + 7) & ~(UINTN)7; }

EFI_HII_DATABASE_PROTOCOL *Database() {
  if (gHiiStrings.HiiDatabase == NULL) LocateHiiProtocols();
  return gHiiStrings.HiiDatabase;
}

UINT32 PackageLength(const UINT8 *Package) { return Package != NULL ? ReadUint32(Package) & 0xFFFFFF : 0; }

// The FORM_SET opcode that starts a forms package, when it lies whole in it.
const UINT8 *FormSetOpcode(const UINT8 *Package) {
  if (PackageLength(Package) < sizeof(EFI_HII_PACKAGE_HEADER) + 2) return NULL;
  const UINT8 *Op = Package + sizeof(EFI_HII_PACKAGE_HEADER);
  if (!IfrFits(Op, Package + PackageLength(Package)) || Op[0] != EFI_IFR_FORM_SET_OP) return NULL;
  return Op;
}

// The formset's GUID (package offset 6), NULL when the opcode is too short.
const EFI_GUID *FormsetGuidOf(const UINT8 *Package) {
  const UINT8 *Op = FormSetOpcode(Package);
  return IFR_FIELD_PTR(Op, EFI_IFR_FORM_SET, Guid);
}

BOOLEAN GuidsMatch(const EFI_GUID *A, const EFI_GUID *B) {
  return A != NULL && B != NULL && CompareMem(A, B, sizeof(EFI_GUID)) == 0;
}

// The blob's own tables.
UINT32 BlobPageCount() { return gSetupData.BlobPageList != NULL ? gSetupData.BlobPageList->Count : 0; }
const PAGE_INFO *BlobPage(UINT32 Index) {
  return (const PAGE_INFO *)(gSetupData.BlobBase + OffsetTableEntry(gSetupData.BlobPageList, Index));
}
const FORMSET_GUID_RECORD *BlobFormset(UINT32 Index) {
  const SETUP_OFFSET_TABLE *List = gSetupData.BlobFormsetGuidList;
  if (List == NULL || Index >= List->Count) return NULL;
  return (const FORMSET_GUID_RECORD *)((const UINT8 *)List + OffsetTableEntry(List, Index));
}
const CONTROL_INFO *BlobControl(const PAGE_INFO *Page, UINT32 Index) {
  return (const CONTROL_INFO *)(gSetupData.BlobControlTable + PageControlOffset(Page, Index));
}
UINTN BlobControlSize(const CONTROL_INFO *Control) {
  return ControlInfoSize(Control->ValueWidth, Control->DefaultEntryCount);
}

UINTN MainRecordIndex() { return gFormsetLoading.FormsetCount - 1; }

// 2. The handles to look at: the form browser's set, or every package list.
EFI_STATUS CollectHandles(PoolPtr<EFI_HII_HANDLE> *Out, UINTN *Count) {
  *Count = 0;
  if (gFormBrowser.Accepted != NULL && gFormBrowser.AcceptedCount != 0) {
    UINTN Size = gFormBrowser.AcceptedCount * sizeof(EFI_HII_HANDLE);
    Out->Reset((EFI_HII_HANDLE *)AllocateCopyPool(Size, gFormBrowser.Accepted));
    if (!*Out) return EFI_OUT_OF_RESOURCES;
    *Count = gFormBrowser.AcceptedCount;
    return EFI_SUCCESS;
  }
  EFI_HII_DATABASE_PROTOCOL *Db = Database();
  if (Db == NULL) return EFI_NOT_READY;
  UINTN Size = 0;
  EFI_STATUS Status = Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, NULL, &Size, NULL);
  if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;
  if (Status != EFI_BUFFER_TOO_SMALL) return Status;
  Out->Reset((EFI_HII_HANDLE *)AllocateZeroPool(Size));
  if (!*Out) return EFI_OUT_OF_RESOURCES;
  Status = Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, NULL, &Size, Out->Get());
  if (EFI_ERROR(Status)) return Status;
  *Count = Size / sizeof(EFI_HII_HANDLE);
  return EFI_SUCCESS;
}

// The list of formsets: one record per handle with a FORM_SET forms package,
// then the main page's record.
EFI_STATUS BuildFormsetList(const EFI_HII_HANDLE *Handles, UINTN Count) {
  FormsetLoadingState &L = gFormsetLoading;
  L.Formsets = (FORMSET_LIST_RECORD *)AllocateZeroPool((Count + 1) * sizeof(FORMSET_LIST_RECORD));
  L.Handles = (EFI_HII_HANDLE *)AllocateZeroPool((Count + 1) * sizeof(EFI_HII_HANDLE));
  if (L.Formsets == NULL || L.Handles == NULL) return EFI_OUT_OF_RESOURCES;
  UINTN Kept = 0;
  for (UINTN I = 0; I < Count; I++) {
    UINT64 Size = 0;
    UINT8 *Package = GetFormPackage(Handles[I], &Size);
    if (Package == NULL) continue;
    FORMSET_LIST_RECORD &R = L.Formsets[Kept];
    R.FormPackage = Package;
    R.HiiHandle = Handles[I];
    R.PackageSize = Size;
    GetFormsetClass(&R);
    L.Handles[Kept++] = Handles[I];
  }
  L.FormsetCount = Kept + 1;
  return EFI_SUCCESS;
}

// A REF opcode of the main page's package.
VOID WriteRef(UINT8 *At, UINT16 Prompt, UINT16 Help) {
  ZeroMem(At, MAIN_PAGE_REF_SIZE);
  At[0] = EFI_IFR_REF_OP;
  At[1] = MAIN_PAGE_REF_SIZE;
  WriteUint16(At + 2, Prompt);
  WriteUint16(At + 4, Help);
}

// Copies of the blob's main-page controls, set up before they are appended.
struct MainControls {
  PoolPtr<UINT8> Data;
  PoolPtr<UINT32> At;  // each copy's offset in Data
  UINT32 Count = 0;
  CONTROL_INFO *Get(UINT32 I) { return (CONTROL_INFO *)(Data.Get() + At[I]); }
};

EFI_STATUS CopyMainControls(MainControls *M) {
  const PAGE_INFO *Page = BlobPage(0);
  UINTN Size = 0;
  for (UINT32 I = 0; I < Page->ControlCount; I++) Size += Align8(BlobControlSize(BlobControl(Page, I)));
  M->Data.Reset((UINT8 *)AllocateZeroPool(Size + 8));
  M->At.Reset((UINT32 *)AllocateZeroPool(((UINTN)Page->ControlCount + 1) * sizeof(UINT32)));
  if (!M->Data || !M->At) return EFI_OUT_OF_RESOURCES;
  UINTN Used = 0;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    const CONTROL_INFO *C = BlobControl(Page, I);
    CopyMem(M->Data.Get() + Used, C, BlobControlSize(C));
    M->At[I] = (UINT32)Used;
    Used += Align8(BlobControlSize(C));
  }
  M->Count = Page->ControlCount;
  return EFI_SUCCESS;
}

// 3. The main page's package: one REF per top-level blob page whose formset
// is registered, and the blob's main-page controls pointed at them.
EFI_STATUS BuildMainPagePackage(MainControls *M) {
  FormsetLoadingState &L = gFormsetLoading;
  FORMSET_LIST_RECORD &Main = L.Formsets[MainRecordIndex()];
  UINT32 Pages = BlobPageCount();
  UINTN Size = (UINTN)Pages * MAIN_PAGE_REF_SIZE + MAIN_PAGE_REF_START;
  Main.FormPackage = (UINT8 *)AllocateZeroPool(Size);
  if (Main.FormPackage == NULL) return EFI_OUT_OF_RESOURCES;
  CopyMem(Main.FormPackage + 6, gSetupData.Blob + 20, sizeof(EFI_GUID));
  Main.Handled = 1;
  UINT32 Matched = 0;
  for (UINT32 J = 1; J < Pages; J++) {
    const PAGE_INFO *Page = BlobPage(J);
    const FORMSET_GUID_RECORD *Guid = BlobFormset(Page->FormsetIndex);
    if (Page->ParentPageIndex != 0 || Guid == NULL) continue;
    UINTN Found = FindFormsetForForm(Guid, Guid->Class, Guid->SubClass, Page->FormId);
    if (Found == MainRecordIndex()) continue;
    const FORMSET_LIST_RECORD &F = L.Formsets[Found];
    const UINT8 *FormSet = FormSetOpcode(F.FormPackage);
    UINTN RefAt = MAIN_PAGE_REF_START + (UINTN)Matched * MAIN_PAGE_REF_SIZE;
    WriteRef(Main.FormPackage + RefAt, IFR_FIELD(FormSet, EFI_IFR_FORM_SET, FormSetTitle),
             IFR_FIELD(FormSet, EFI_IFR_FORM_SET, Help));
    for (UINT32 I = 0; I < M->Count; I++) {
      CONTROL_INFO *C = M->Get(I);
      C->Flags &= ~(UINT32)CONTROL_FLAG_VALID;
      if (C->Opcode == RefAt) {
        C->Opcode = (UINT64)(UINTN)(Main.FormPackage + RefAt);
        C->HiiHandle = (UINT64)(UINTN)F.HiiHandle;
      }
      if (C->ControlType == 0) C->HiiHandle = (UINT64)(UINTN)F.HiiHandle;
    }
    if (Matched == 0) Main.HiiHandle = F.HiiHandle;
    Matched++;
  }
  // Offsets that found no REF would read as addresses: they go.
  for (UINT32 I = 0; I < M->Count; I++) {
    CONTROL_INFO *C = M->Get(I);
    if (C->Opcode < (UINT64)(UINTN)Main.FormPackage || C->Opcode >= (UINT64)(UINTN)(Main.FormPackage + Size))
      C->Opcode = 0;
    C->Condition = 0;
  }
  gFormTables.MainPageLinks = Matched;
  return EFI_SUCCESS;
}

// 4. The blob's variables, formset records and page GUIDs.
EFI_STATUS CopyBlobTables(VOID) {
  const SETUP_OFFSET_TABLE *Vars = gSetupData.BlobVariableList;
  for (UINT32 I = 0; Vars != NULL && I < Vars->Count; I++) {
    const VARIABLE_INFO *V = (const VARIABLE_INFO *)((const UINT8 *)Vars + OffsetTableEntry(Vars, I));
    if (EFI_ERROR(AppendVariableRecord(V, NULL))) return EFI_OUT_OF_RESOURCES;
  }
  for (UINT32 I = 0; BlobFormset(I) != NULL; I++)
    if (EFI_ERROR(AppendFormsetGuidRecord(BlobFormset(I), NULL))) return EFI_OUT_OF_RESOURCES;
  // Every full parse starts the list afresh, so it does not grow per parse.
  FreePoolAndClear(&gFormTables.BlobPageGuids);
  gFormTables.BlobPageGuidCount = 0;
  UINT32 Pages = BlobPageCount();
  gFormTables.BlobPageGuids = (EFI_GUID *)AllocateZeroPool(((UINTN)Pages + 1) * sizeof(EFI_GUID));
  if (gFormTables.BlobPageGuids == NULL) return EFI_OUT_OF_RESOURCES;
  for (UINT32 J = 0; J < Pages; J++) {
    const FORMSET_GUID_RECORD *R = BlobFormset(BlobPage(J)->FormsetIndex);
    if (R != NULL) gFormTables.BlobPageGuids[J] = R->FormsetGuid;
  }
  gFormTables.BlobPageGuidCount = Pages;
  return EFI_SUCCESS;
}

// True when the blob's pages of this formset were built from a package of
// another length than the registered one.
BOOLEAN BlobPagesStale(const FORMSET_LIST_RECORD &F) {
  const EFI_GUID *Guid = FormsetGuidOf(F.FormPackage);
  for (UINT32 K = 1; BlobFormset(K) != NULL; K++) {
    const FORMSET_GUID_RECORD *R = BlobFormset(K);
    if (R->Class != F.Class || R->SubClass != F.SubClass || !GuidsMatch(&R->FormsetGuid, Guid)) continue;
    if (K - 1 < gSetupData.FormsetLengthCount &&
        gSetupData.FormsetLengthTable[K - 1].PackageLength != PackageLength(F.FormPackage))
      return TRUE;
  }
  return FALSE;
}

// An offset from Base as a pointer into the package's opcodes, or 0 when it
// does not lie there. Offsets are signed: a condition encloses its control,
// so its offset from the control's opcode is negative.
UINT64 PackagePointer(const UINT8 *Package, const UINT8 *Base, UINT64 Offset) {
  UINTN Length = PackageLength(Package);
  if (Offset == 0 || Base < Package || (UINTN)(Base - Package) >= Length) return 0;
  // Wrapping sum: a negative result reads as huge and is refused.
  UINT64 At = (UINT64)(Base - Package) + Offset;
  if (At < 4 || At >= Length) return 0;
  return (UINT64)(UINTN)(Package + At);
}

VOID RegisterBlobRefreshGroup(const CONTROL_INFO *C, const UINT8 *Package) {
  const UINT8 *End = Package + PackageLength(Package);
  for (IfrBoundedScopeWalk W(ControlOpcode(C), End); W.Current() != NULL; W.Next())
    if (W.Current()[0] == EFI_IFR_REFRESH_ID_OP) {
      const EFI_GUID *Group = IFR_FIELD_PTR(W.Current(), EFI_IFR_REFRESH_ID, RefreshEventGroupId);
      if (Group == NULL) continue;
      RegisterRefreshEventGroup(C, Group);
      return;
    }
}

// Whether a question opcode keeps its value in the varstore of V.
BOOLEAN StoredInVariable(const UINT8 *Opcode, const VARIABLE_INFO *V) {
  if (Opcode == NULL || V == NULL || V->VarStoreId == 0 || !IfrIsQuestion(Opcode) ||
      !IFR_HAS_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreId))
    return FALSE;
  return IFR_FIELD(Opcode, IFR_QUESTION_HEAD, Question.VarStoreId) == V->VarStoreId ? TRUE : FALSE;
}

// A blob control of a page whose formset is registered, made to point into
// the formset's package.
VOID BindBlobControl(CONTROL_INFO *C, const FORMSET_LIST_RECORD &F) {
  const UINT8 *Package = F.FormPackage;
  C->HiiHandle = (UINT64)(UINTN)F.HiiHandle;
  UINT64 Condition = C->Condition;
  C->Opcode = PackagePointer(Package, Package, C->Opcode);
  const UINT8 *Opcode = ControlOpcode(C);
  C->Condition = Opcode != NULL ? PackagePointer(Package, Opcode, Condition) : PackagePointer(Package, Package, Condition);
  if ((C->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0 && Opcode != NULL) RegisterBlobRefreshGroup(C, Package);
  if (Opcode != NULL && Opcode[0] == EFI_IFR_CHECKBOX_OP)
    C->ControlType = GetCheckboxControlType(Opcode, Package + PackageLength(Package));
  // Variable index 0 is the Setup variable, but also what a control without
  // storage names: only a question stored in variable 0's varstore binds it,
  // else variable 0 would never find its driver and no save could write it.
  VARIABLE_INFO *V = BuildVariable(C->VariableIndex);
  if (C->VariableIndex == 0 && !StoredInVariable(Opcode, V)) V = NULL;
  if (V != NULL && V->HiiHandle == 0) V->HiiHandle = C->HiiHandle;
}

// Appends a secure-key link to the main page for a page at index Target.
EFI_STATUS AddSecureKeyLink(const PAGE_INFO *Page, UINT32 Target) {
  FormsetLoadingState &L = gFormsetLoading;
  if (L.SecureKeyRefCount >= SECURE_KEY_REF_ROOM / MAIN_PAGE_REF_SIZE) return EFI_OUT_OF_RESOURCES;
  if (L.SecureKeyRefs == NULL) L.SecureKeyRefs = (UINT8 *)AllocateZeroPool(SECURE_KEY_REF_ROOM);
  if (L.SecureKeyRefs == NULL) return EFI_OUT_OF_RESOURCES;
  UINT8 *Ref = L.SecureKeyRefs + L.SecureKeyRefCount * MAIN_PAGE_REF_SIZE;
  WriteRef(Ref, Page->TitleStringId, 0);
  CONTROL_INFO Link = {};
  Link.HiiHandle = Page->HiiHandle;
  Link.ControlType = 1;
  Link.DestinationPage = (UINT16)Target;
  Link.Flags = CONTROL_FLAG_VALID;
  Link.Opcode = (UINT64)(UINTN)Ref;
  EFI_STATUS Status = AppendMainPageLink(&Link);
  if (!EFI_ERROR(Status)) L.SecureKeyRefCount++;
  return Status;
}

BOOLEAN IsSecureKeyPage(const PAGE_INFO *Page, const EFI_GUID *Guid) {
  for (UINTN R = 0; R < SECURE_KEY_FORM_ROWS; R++) {
    const SECURE_KEY_FORM_ROW &Row = SecureKeyFormTable[R];
    if (Row.FormId == 0 && Row.HiiHandle == 0) continue;  // the empty row
    if (Row.FormId == Page->FormId && GuidsMatch(&Row.FormsetGuid, Guid) &&
        (Row.HiiHandle == 0 || Row.HiiHandle == Page->HiiHandle))
      return TRUE;
  }
  return FALSE;
}

// Where the blob's pages landed. A stale formset parsed again may have
// another number of pages than the blob had for it, so every later blob page
// gets another index than the one its records were built with.
struct MergeContext {
  MainControls Main;
  PoolPtr<BOOLEAN> Parsed;       // per formset record
  PoolPtr<UINT32> ParsedFirst;   // per formset record: pages its parse appended
  PoolPtr<UINT32> ParsedEnd;
  PoolPtr<UINT16> PageIndex;     // per blob page: its index in the build
  PoolPtr<BOOLEAN> Copied;       // per blob page: copied rather than parsed again
  PoolPtr<BOOLEAN> ParserLink;   // per blob main-page control: pointed by the parser
  UINT64 Dynamic = 0;
};

EFI_STATUS AllocateMergeContext(MergeContext *Ctx) {
  UINTN Formsets = gFormsetLoading.FormsetCount;
  UINTN Pages = (UINTN)BlobPageCount() + 1;
  Ctx->Parsed.Reset((BOOLEAN *)AllocateZeroPool(Formsets));
  Ctx->ParsedFirst.Reset((UINT32 *)AllocateZeroPool(Formsets * sizeof(UINT32)));
  Ctx->ParsedEnd.Reset((UINT32 *)AllocateZeroPool(Formsets * sizeof(UINT32)));
  Ctx->PageIndex.Reset((UINT16 *)AllocateZeroPool(Pages * sizeof(UINT16)));
  Ctx->Copied.Reset((BOOLEAN *)AllocateZeroPool(Pages));
  Ctx->ParserLink.Reset((BOOLEAN *)AllocateZeroPool((UINTN)Ctx->Main.Count + 1));
  if (!Ctx->Parsed || !Ctx->ParsedFirst || !Ctx->ParsedEnd || !Ctx->PageIndex || !Ctx->Copied || !Ctx->ParserLink)
    return EFI_OUT_OF_RESOURCES;
  return EFI_SUCCESS;
}

// Control Index of a page in the build, NULL when it lies outside the pool.
CONTROL_INFO *BuildPageControl(const PAGE_INFO *Page, UINT32 Index) {
  UINT32 At = PageControlOffset(Page, Index);
  if ((UINTN)At + sizeof(CONTROL_INFO) > gFormTables.Controls.Count()) return NULL;
  return (CONTROL_INFO *)(gFormTables.Controls.Data() + At);
}

// The main page's controls that came from the blob (later ones are links
// appended since).
UINT32 MainBlobControlCount(const PAGE_INFO *Main) {
  UINT32 Count = BlobPage(0)->ControlCount;
  return Main != NULL && Main->ControlCount < Count ? Main->ControlCount : Count;
}

// A stale formset parsed where its first blob page was. The parser points
// the blob's main-page link of the formset at its new first page itself:
// that link must not be mapped again.
VOID ParseStaleFormset(UINTN Index, MergeContext *Ctx) {
  FORMSET_LIST_RECORD *F = &gFormsetLoading.Formsets[Index];
  PAGE_INFO *Main = BuildPage(0);
  UINT32 Count = MainBlobControlCount(Main);
  PoolPtr<UINT16> Before((UINT16 *)AllocateZeroPool(((UINTN)Count + 1) * sizeof(UINT16)));
  for (UINT32 I = 0; Before && I < Count; I++) {
    CONTROL_INFO *C = BuildPageControl(Main, I);
    Before[I] = C != NULL ? C->DestinationPage : 0;
  }
  Ctx->ParsedFirst[Index] = NextPageIndex();
  EFI_STATUS Status = ParseFormset(F);
  if (!EFI_ERROR(Status)) Ctx->Dynamic++;
  Ctx->ParsedEnd[Index] = NextPageIndex();
  Main = BuildPage(0);
  BOOLEAN FirstLink = !EFI_ERROR(Status);
  for (UINT32 I = 0; Main != NULL && I < Count; I++) {
    CONTROL_INFO *C = BuildPageControl(Main, I);
    if (C == NULL) continue;
    if (Before && C->DestinationPage != Before[I]) Ctx->ParserLink[I] = TRUE;
    if (FirstLink && C->ControlType == CONTROL_TYPE_LINK && C->HiiHandle == (UINT64)(UINTN)F->HiiHandle) {
      Ctx->ParserLink[I] = TRUE;
      FirstLink = FALSE;
    }
  }
}

// The page of the new parse that stands for a skipped blob page: the one of
// the same form, else the parse's first page, else the main page.
UINT16 ReparsedPageFor(UINTN Index, UINT16 FormId, const MergeContext &Ctx) {
  UINT64 Handle = (UINT64)(UINTN)gFormsetLoading.Formsets[Index].HiiHandle;
  UINT32 First = Ctx.ParsedFirst[Index], End = Ctx.ParsedEnd[Index];
  for (UINT32 P = First; P < End; P++) {
    const PAGE_INFO *Page = BuildPage(P);
    if (Page != NULL && Page->HiiHandle == Handle && Page->FormId == FormId) return (UINT16)P;
  }
  return End > First ? (UINT16)First : 0;
}

// 5. One blob page: its head and controls copied into the build buffers.
EFI_STATUS CopyBlobPage(UINT32 J, MergeContext *Ctx) {
  FormsetLoadingState &L = gFormsetLoading;
  const PAGE_INFO *Blob = BlobPage(J);
  const FORMSET_GUID_RECORD *Guid = BlobFormset(Blob->FormsetIndex);
  UINTN Index = MainRecordIndex();
  if (J > 0 && Guid != NULL) Index = FindFormsetForForm(Guid, Guid->Class, Guid->SubClass, Blob->FormId);
  FORMSET_LIST_RECORD *F = Index != MainRecordIndex() ? &L.Formsets[Index] : NULL;
  if (F != NULL && BlobPagesStale(*F)) {
    if (!Ctx->Parsed[Index]) {
      Ctx->Parsed[Index] = TRUE;
      ParseStaleFormset(Index, Ctx);
    }
    Ctx->PageIndex[J] = ReparsedPageFor(Index, Blob->FormId, *Ctx);
    return EFI_SUCCESS;
  }
  if (F != NULL) F->Handled = 1;

  UINTN HeadSize = sizeof(PAGE_INFO) + (UINTN)Blob->ControlCount * sizeof(UINT32);
  PAGE_INFO *Page = NULL;
  UINTN Capacity = 0, Used = 0;
  if (EFI_ERROR(AppendToPageRecord(&Page, &Capacity, &Used, Blob, HeadSize))) return EFI_OUT_OF_RESOURCES;
  PoolPtr<PAGE_INFO> Owned(Page);
  Page->HiiHandle = F != NULL ? (UINT64)(UINTN)F->HiiHandle : 0;
  for (UINT32 I = 0; I < Blob->ControlCount; I++) {
    const CONTROL_INFO *From = J == 0 ? Ctx->Main.Get(I) : BlobControl(Blob, I);
    UINTN Size = BlobControlSize(From);
    PoolPtr<CONTROL_INFO> C((CONTROL_INFO *)AllocateCopyPool(Size, From));
    if (!C) return EFI_OUT_OF_RESOURCES;
    if (F != NULL) {
      BindBlobControl(C, *F);
    } else if (J != 0) {
      // Without the formset its offsets point nowhere.
      C->Opcode = 0;
      C->Condition = 0;
    }
    UINT32 Offset = 0;
    if (EFI_ERROR(AppendControlRecord(C, Size, &Offset))) return EFI_OUT_OF_RESOURCES;
    ((UINT32 *)(Page + 1))[I] = Offset;
  }
  // A page without controls still takes one record, whose offset is unused.
  if (Blob->ControlCount == 0 && gSetupData.BlobControlTable + sizeof(CONTROL_INFO) <= gSetupData.Blob + gSetupData.BlobSize) {
    const CONTROL_INFO *First = (const CONTROL_INFO *)gSetupData.BlobControlTable;
    UINTN Size = BlobControlSize(First);
    UINT32 Offset = 0;
    if (gSetupData.BlobControlTable + Size <= gSetupData.Blob + gSetupData.BlobSize &&
        EFI_ERROR(AppendControlRecord(First, Size, &Offset)))
      return EFI_OUT_OF_RESOURCES;
  }
  Ctx->Copied[J] = TRUE;
  if (J == 0) {
    gFormTables.MainPage.Adopt((UINT8 *)Owned.Release(), Used, Capacity);
    return EFI_SUCCESS;
  }
  UINT32 At = NextPageIndex();
  if (EFI_ERROR(AppendPageRecord(Page, Used))) return EFI_OUT_OF_RESOURCES;
  Ctx->PageIndex[J] = (UINT16)At;
  // The link is made with the page's index in the build, which is final.
  if (IsSecureKeyPage(Page, Guid != NULL ? &Guid->FormsetGuid : NULL)) AddSecureKeyLink(Page, At);
  return EFI_SUCCESS;
}

// A blob page index as the index its page got; others stay as they are.
UINT16 MappedPage(const MergeContext &Ctx, UINT16 Index) {
  return Index < BlobPageCount() ? Ctx.PageIndex[Index] : Index;
}

// The blob's copied pages: their own, their parents', their controls' and
// their links' indices rewritten from the blob's to the build's.
VOID RemapBlobPages(const MergeContext &Ctx) {
  for (UINT32 J = 0; J < BlobPageCount(); J++) {
    if (!Ctx.Copied[J]) continue;
    PAGE_INFO *Page = BuildPage(Ctx.PageIndex[J]);
    if (Page == NULL) continue;
    Page->PageIndex = MappedPage(Ctx, Page->PageIndex);
    Page->ParentPageIndex = MappedPage(Ctx, Page->ParentPageIndex);
    UINT32 Count = J == 0 ? MainBlobControlCount(Page) : Page->ControlCount;
    for (UINT32 I = 0; I < Count; I++) {
      CONTROL_INFO *C = BuildPageControl(Page, I);
      if (C == NULL) continue;
      C->PageIndex = MappedPage(Ctx, C->PageIndex);
      if (J == 0 && Ctx.ParserLink[I]) continue;
      if (C->DestinationPage != 0xFFFF) C->DestinationPage = MappedPage(Ctx, C->DestinationPage);
    }
  }
}

EFI_STATUS MergeBlobAndFormsets(VOID) {
  MergeContext Ctx;
  if (EFI_ERROR(CopyMainControls(&Ctx.Main)) || EFI_ERROR(BuildMainPagePackage(&Ctx.Main)) ||
      EFI_ERROR(CopyBlobTables()) || EFI_ERROR(AllocateMergeContext(&Ctx)))
    return EFI_OUT_OF_RESOURCES;
  FormsetLoadingState &L = gFormsetLoading;
  for (UINT32 J = 0; J < BlobPageCount(); J++)
    if (EFI_ERROR(CopyBlobPage(J, &Ctx))) return EFI_OUT_OF_RESOURCES;
  RemapBlobPages(Ctx);
  // 6. Every formset the blob's pages did not cover.
  for (UINTN I = 0; I + 1 < L.FormsetCount; I++) {
    if (L.Formsets[I].Handled || Ctx.Parsed[I]) continue;
    Ctx.Parsed[I] = TRUE;
    if (!EFI_ERROR(ParseFormset(&L.Formsets[I]))) Ctx.Dynamic++;
  }
  gFormTables.DynamicPageCount = Ctx.Dynamic;
  StoreDynamicPageCount();
  return EFI_SUCCESS;
}

}  // namespace

UINT8 *EFIAPI CopyFormPackageFromList(const UINT8 *List, UINTN ListSize, UINT64 *PackageSize) {
  if (PackageSize != NULL) *PackageSize = 0;
  if (List == NULL || ListSize < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return NULL;
  UINTN Length = ReadUint32(List + 16);
  if (Length > ListSize) Length = ListSize;
  const UINT8 *Forms = NULL;
  UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  BOOLEAN Ended = FALSE;
  while (Offset + sizeof(EFI_HII_PACKAGE_HEADER) <= Length) {
    UINT32 Header = ReadUint32(List + Offset);
    UINTN PackageLength = Header & 0xFFFFFF;
    UINT8 Type = (UINT8)(Header >> 24);
    if (PackageLength < sizeof(EFI_HII_PACKAGE_HEADER) || PackageLength > Length - Offset) return NULL;
    if (Type == EFI_HII_PACKAGE_END) {
      Ended = TRUE;
      break;
    }
    if (Type == EFI_HII_PACKAGE_FORMS && Forms == NULL) Forms = List + Offset;
    Offset += PackageLength;
  }
  // A list that runs out without its END package is not trusted.
  if (!Ended || Forms == NULL || FormSetOpcode(Forms) == NULL) return NULL;
  UINT8 *Copy = (UINT8 *)AllocateCopyPool(PackageLength(Forms), Forms);
  if (Copy != NULL && PackageSize != NULL) *PackageSize = PackageLength(Forms);
  return Copy;
}

UINT8 *EFIAPI GetFormPackage(EFI_HII_HANDLE Handle, UINT64 *Size) {
  EFI_HII_DATABASE_PROTOCOL *Db = Database();
  UINTN ListSize = Size != NULL && *Size != 0 ? (UINTN)*Size : FIRST_EXPORT_SIZE;
  if (Size != NULL) *Size = 0;
  if (Db == NULL || Handle == NULL) return NULL;
  PoolPtr<UINT8> List((UINT8 *)AllocateZeroPool(ListSize));
  if (!List) return NULL;
  EFI_STATUS Status = Db->ExportPackageLists(Db, Handle, &ListSize, (EFI_HII_PACKAGE_LIST_HEADER *)List.Get());
  if (Status == EFI_BUFFER_TOO_SMALL) {
    List.Reset((UINT8 *)AllocateZeroPool(ListSize));
    if (!List) return NULL;
    Status = Db->ExportPackageLists(Db, Handle, &ListSize, (EFI_HII_PACKAGE_LIST_HEADER *)List.Get());
  }
  if (EFI_ERROR(Status)) return NULL;
  UINT8 *Package = CopyFormPackageFromList(List, ListSize, NULL);
  if (Package != NULL && Size != NULL) *Size = ListSize;
  return Package;
}

VOID EFIAPI GetFormsetClass(FORMSET_LIST_RECORD *Record) {
  if (Record == NULL) return;
  Record->Class = 0;
  Record->SubClass = 0;
  const UINT8 *Package = Record->FormPackage;
  const UINT8 *FormSet = FormSetOpcode(Package);
  for (IfrBoundedScopeWalk W(FormSet, Package + PackageLength(Package)); W.Current() != NULL; W.Next()) {
    const UINT8 *Op = W.Current();
    if (Op[0] != EFI_IFR_GUID_OP) continue;
    if (IFR_FIELD(Op, X900_IFR_GUID_CLASS, ExtendOpCode) == X900_IFR_EXT_CLASS)
      Record->Class = IFR_FIELD(Op, X900_IFR_GUID_CLASS, Class);
    if (IFR_FIELD(Op, X900_IFR_GUID_SUBCLASS, ExtendOpCode) == X900_IFR_EXT_SUBCLASS) {
      Record->SubClass = IFR_FIELD(Op, X900_IFR_GUID_SUBCLASS, SubClass);
      return;
    }
  }
}

UINTN EFIAPI FindFormsetForForm(const FORMSET_GUID_RECORD *Formset, UINT16 Class, UINT16 SubClass, UINT16 FormId) {
  FormsetLoadingState &L = gFormsetLoading;
  if (L.FormsetCount == 0) return 0;
  for (UINTN I = 0; Formset != NULL && I + 1 < L.FormsetCount; I++) {
    const FORMSET_LIST_RECORD &R = L.Formsets[I];
    const UINT8 *Package = R.FormPackage;
    if (PackageLength(Package) <= sizeof(EFI_HII_PACKAGE_HEADER) || R.Class != Class || R.SubClass != SubClass ||
        !GuidsMatch(FormsetGuidOf(Package), &Formset->FormsetGuid))
      continue;
    for (IfrBoundedScopeWalk W(FormSetOpcode(Package), Package + PackageLength(Package)); W.Current() != NULL;
         W.Next()) {
      const UINT8 *Op = W.Current();
      if ((Op[0] == EFI_IFR_FORM_OP || Op[0] == EFI_IFR_FORM_MAP_OP) && IFR_HAS_FIELD(Op, EFI_IFR_FORM, FormId) &&
          IFR_FIELD(Op, EFI_IFR_FORM, FormId) == FormId)
        return I;
    }
  }
  return MainRecordIndex();
}

FORMSET_LIST_RECORD *EFIAPI FindFormsetRecord(EFI_HII_HANDLE Handle) {
  FormsetLoadingState &L = gFormsetLoading;
  for (UINTN I = 0; I + 1 < L.FormsetCount; I++)
    if (L.Formsets[I].HiiHandle == Handle) return &L.Formsets[I];
  return NULL;
}

EFI_HII_HANDLE EFIAPI GetFormsetHandleAt(UINTN Index) {
  const FormsetLoadingState &L = gFormsetLoading;
  if (L.Formsets == NULL || Index + 1 >= L.FormsetCount) return NULL;
  return L.Formsets[Index].HiiHandle;
}

EFI_STATUS EFIAPI GetFormsetTitleByHandle(EFI_HII_HANDLE Handle, UINT16 *TitleId, UINT16 *HelpId) {
  FORMSET_LIST_RECORD *Record = FindFormsetRecord(Handle);
  if (Record == NULL || Record->FormPackage == NULL) return EFI_INVALID_PARAMETER;
  // The package's 24-bit length counts its 4-byte header.
  const UINT8 *Package = Record->FormPackage;
  UINT32 Length = (UINT32)Package[0] | ((UINT32)Package[1] << 8) | ((UINT32)Package[2] << 16);
  const UINT8 *Op = Package + sizeof(EFI_HII_PACKAGE_HEADER);
  if (Length < sizeof(EFI_HII_PACKAGE_HEADER) + 2 || (UINT32)(Op[1] & 0x7F) > Length - sizeof(EFI_HII_PACKAGE_HEADER) ||
      Op[0] != EFI_IFR_FORM_SET_OP || !IFR_HAS_FIELD(Op, EFI_IFR_FORM_SET, Help))
    return EFI_INVALID_PARAMETER;
  if (TitleId != NULL) *TitleId = IFR_FIELD(Op, EFI_IFR_FORM_SET, FormSetTitle);
  if (HelpId != NULL) *HelpId = IFR_FIELD(Op, EFI_IFR_FORM_SET, Help);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ParseAllFormsets(VOID) {
  // 1. A fresh start, watching the database from now on.
  if (gFormTables.PageList != NULL || gFormsetLoading.Formsets != NULL) ResetFormTables();
  if (gSetupData.Blob == NULL || gSetupData.BlobPageList == NULL || BlobPageCount() == 0) return EFI_NOT_READY;
  RegisterPackageNotifications();
  // 2. The formsets.
  PoolPtr<EFI_HII_HANDLE> Handles;
  UINTN Count = 0;
  EFI_STATUS Status = CollectHandles(&Handles, &Count);
  if (EFI_ERROR(Status)) return Status;
  if (EFI_ERROR(BuildFormsetList(Handles, Count))) {
    ResetFormTables();
    return EFI_OUT_OF_RESOURCES;
  }
  // 3.-6.
  if (EFI_ERROR(MergeBlobAndFormsets())) {
    ResetFormTables();
    return EFI_OUT_OF_RESOURCES;
  }
  // 7.
  if (EFI_ERROR(CommitFormsetGuidList()) || EFI_ERROR(CommitVariableList()) || EFI_ERROR(CommitPageList())) {
    ResetFormTables();
    return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ResetFormTables(VOID) {
  FormsetLoadingState &L = gFormsetLoading;
  for (UINTN I = 0; I < L.FormsetCount; I++) FreePool(L.Formsets[I].FormPackage);
  FreePool(L.Formsets);
  FreePool(L.Handles);
  FreePool(L.SecureKeyRefs);
  FreePool(L.DroppedTabPages);
  UINT32 Shown = L.ShownPageIndex;
  UnregisterPackageNotifications();
  L = FormsetLoadingState{};
  L.ShownPageIndex = Shown;
  FreeFormTables();
  return EFI_SUCCESS;
}

VOID EFIAPI StoreDynamicPageCount(VOID) {
  if (Rt() == NULL) return;
  UINT64 Count = gFormTables.DynamicPageCount;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"DynamicPageCount", (EFI_GUID *)&kDynamicPageCountGuid,
                                  DYNAMIC_PAGE_COUNT_ATTRIBUTES, sizeof Count, &Count));
  if (GetVariableCount() > VAR_INDEX_DYNAMIC_PAGE_COUNT) ReloadCachedVariable(VAR_INDEX_DYNAMIC_PAGE_COUNT);
}

VOID EFIAPI SetShownPageIndex(UINT32 PageIndex) { gFormsetLoading.ShownPageIndex = PageIndex; }

BOOLEAN EFIAPI TakeDroppedTabPage(UINT32 *PageIndex) {
  FormsetLoadingState &L = gFormsetLoading;
  if (PageIndex == NULL || L.DroppedTabPages == NULL || L.DroppedTabCount == 0) return FALSE;
  *PageIndex = L.DroppedTabPages[0];
  L.DroppedTabCount--;
  CopyMem(L.DroppedTabPages, L.DroppedTabPages + 1, L.DroppedTabCount * sizeof(UINT32));
  return TRUE;
}

BOOLEAN EFIAPI TakeReopenRequest(EFI_HII_HANDLE *Handle, UINT16 *FormId) {
  FormsetLoadingState &L = gFormsetLoading;
  if (!L.ReopenRequested) return FALSE;
  if (Handle != NULL) *Handle = L.ReopenHandle;
  if (FormId != NULL) *FormId = L.ReopenFormId;
  L.ReopenRequested = FALSE;
  return TRUE;
}
