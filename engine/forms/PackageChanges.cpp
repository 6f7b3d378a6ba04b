#include "engine/forms/PackageChanges.h"

#include "efi/protocols/HiiDatabase.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"

PackageChangesState gPackageChanges;

namespace {

#define NOTIFY_NEW EFI_HII_DATABASE_NOTIFY_NEW_PACK
#define NOTIFY_REMOVE EFI_HII_DATABASE_NOTIFY_REMOVE_PACK
#define NOTIFY_ADD EFI_HII_DATABASE_NOTIFY_ADD_PACK

const EFI_HII_DATABASE_NOTIFY_TYPE kNotifyTypes[3] = {NOTIFY_NEW, NOTIFY_REMOVE, NOTIFY_ADD};

EFI_HII_DATABASE_PROTOCOL *Database() {
  if (gHiiStrings.HiiDatabase == NULL) LocateHiiProtocols();
  return gHiiStrings.HiiDatabase;
}

BOOLEAN Listed(EFI_HII_HANDLE Handle) { return FindFormsetRecord(Handle) != NULL; }

// Frees a node taken out of the queue by coalescing, with its package.
VOID DropNode(PACKAGE_NOTIFY_NODE *Node) {
  FreePool(Node->FormPackage);
  Node->FormPackage = NULL;
  RemovePackageNotifyNode(Node);
}

// Removes every node (but Keep) that Match accepts; EFI_NOT_FOUND when none.
template <class F>
EFI_STATUS DropNodesWhere(const PACKAGE_NOTIFY_NODE *Keep, F Match) {
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (PACKAGE_NOTIFY_NODE *N = gPackageChanges.Queue->Newest; N != NULL;) {
    PACKAGE_NOTIFY_NODE *Older = N->Next;
    if (N != Keep && Match(N)) {
      DropNode(N);
      Status = EFI_SUCCESS;
    }
    N = Older;
  }
  return Status;
}

BOOLEAN OlderNewNodeOf(const PACKAGE_NOTIFY_NODE *Node) {
  for (const PACKAGE_NOTIFY_NODE *N = Node->Next; N != NULL; N = N->Next)
    if (N->HiiHandle == Node->HiiHandle && N->NotifyType == NOTIFY_NEW) return TRUE;
  return FALSE;
}

// Step 2 for one remove node; TRUE when the walk must start again.
BOOLEAN CoalesceRemove(PACKAGE_NOTIFY_NODE *Node, PACKAGE_NOTIFY_NODE **Older, EFI_STATUS *Status) {
  EFI_HII_HANDLE Handle = Node->HiiHandle;
  // The formset came and went before anyone saw it: nothing remains of it.
  if (OlderNewNodeOf(Node)) {
    RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE, Handle, NULL, Node);
    DropNode(Node);
    *Status = EFI_SUCCESS;
    return TRUE;
  }
  if (Listed(Handle)) {
    *Status = RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE, Handle, NULL, Node);
    *Older = Node->Next;
    return FALSE;
  }
  *Older = Node->Next;
  DropNode(Node);
  *Status = EFI_SUCCESS;
  return FALSE;
}

// Step 2 for one add node: where the walk goes on.
PACKAGE_NOTIFY_NODE *CoalesceAdd(PACKAGE_NOTIFY_NODE *Node, EFI_STATUS *Status) {
  PACKAGE_NOTIFY_NODE *Older = Node->Next;
  if (!Listed(Node->HiiHandle)) {
    DropNode(Node);
    *Status = EFI_SUCCESS;
    return Older;
  }
  if (gFormTables.ReparsePending && gFormTables.RemovedFormsetHandle != NULL) {
    *Status = DropNodesWhere(Node, [](const PACKAGE_NOTIFY_NODE *N) {
      return N->HiiHandle == gFormTables.RemovedFormsetHandle;
    });
    return Node->Next;
  }
  // The removal that goes with this add stays with it.
  for (PACKAGE_NOTIFY_NODE *N = Older; N != NULL; N = N->Next)
    if (N->HiiHandle == Node->HiiHandle && N->NotifyType == NOTIFY_REMOVE) return N->Next;
  return Older;
}

// Add of a listed handle: its record takes the new package and is parsed
// again.
VOID ReaddListedFormset(FORMSET_LIST_RECORD *Record, PACKAGE_NOTIFY_NODE *Node) {
  FormTablesState &T = gFormTables;
  // Pages still built from the old package go first: their controls point into it.
  if (Record->FormPackage != NULL) {
    RemoveDynamicFormset(Record->HiiHandle);
    T.ReparsePending = TRUE;
    T.RemovedFormsetHandle = Record->HiiHandle;
  }
  UINT64 Size = Node->PackageSize;
  UINT8 *Package = Node->FormPackage;
  Node->FormPackage = NULL;
  if (Package == NULL) Package = GetFormPackage(Record->HiiHandle, &Size);
  if (Package == NULL) {
    T.ReparsePending = FALSE;
    ApplyPendingFormUpdates();
    return;
  }
  Record->FormPackage = Package;
  Record->PackageSize = Size;
  GetFormsetClass(Record);
  UINT32 OldCount = GetVariableCount();
  EFI_STATUS Status = ReparseFormset(Record);
  GrowVariableCache(Record->HiiHandle, OldCount);
  if (!EFI_ERROR(Status)) {
    T.DynamicPageCount++;
    StoreDynamicPageCount();
  }
  T.ReparsePending = FALSE;
  T.RemovedFormsetHandle = NULL;
  ApplyPendingFormUpdates();
}

VOID ApplyNode(PACKAGE_NOTIFY_NODE *Node) {
  FormTablesState &T = gFormTables;
  if (Node->NotifyType != NOTIFY_ADD && T.ReparsePending && T.RemovedFormsetHandle != NULL) ApplyPendingFormUpdates();
  FORMSET_LIST_RECORD *Record = FindFormsetRecord(Node->HiiHandle);
  if (Node->NotifyType == NOTIFY_REMOVE) {
    RemoveDynamicFormset(Node->HiiHandle);
    T.ReparsePending = TRUE;
    T.RemovedFormsetHandle = Node->HiiHandle;
  } else if (Record != NULL) {
    ReaddListedFormset(Record, Node);
  } else {
    UINT8 *Package = Node->FormPackage;
    Node->FormPackage = NULL;
    AddDynamicFormset(Node->HiiHandle, Package, Node->PackageSize);
  }
}

}  // namespace

EFI_STATUS EFIAPI OnHiiPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid,
                                     const EFI_HII_PACKAGE_HEADER *Package, EFI_HII_HANDLE Handle,
                                     EFI_HII_DATABASE_NOTIFY_TYPE NotifyType) {
  (VOID) PackageGuid;
  (VOID) Package;
  if (PackageType != EFI_HII_PACKAGE_FORMS) return EFI_SUCCESS;
  if (NotifyType != NOTIFY_NEW && NotifyType != NOTIFY_REMOVE && NotifyType != NOTIFY_ADD) return EFI_SUCCESS;
  PackageChangesState &P = gPackageChanges;
  if (P.Queue == NULL) P.Queue = (PACKAGE_NOTIFY_QUEUE *)AllocateZeroPool(sizeof(PACKAGE_NOTIFY_QUEUE));
  PACKAGE_NOTIFY_NODE *Node = (PACKAGE_NOTIFY_NODE *)AllocateZeroPool(sizeof(PACKAGE_NOTIFY_NODE));
  if (P.Queue == NULL || Node == NULL) {
    FreePool(Node);
    return EFI_OUT_OF_RESOURCES;
  }
  Node->HiiHandle = Handle;
  Node->NotifyType = NotifyType;
  if (NotifyType != NOTIFY_REMOVE) Node->FormPackage = GetFormPackage(Handle, &Node->PackageSize);
  Node->Next = P.Queue->Newest;
  if (P.Queue->Newest != NULL) P.Queue->Newest->Previous = Node;
  P.Queue->Newest = Node;
  if (P.Queue->Oldest == NULL) P.Queue->Oldest = Node;
  P.Queue->Count++;
  P.PackageChangesPending = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterPackageNotifications(VOID) {
  EFI_HII_DATABASE_PROTOCOL *Db = Database();
  if (Db == NULL) return EFI_NOT_READY;
  EFI_STATUS First = EFI_SUCCESS;
  for (UINTN I = 0; I < 3; I++) {
    if (gFormsetLoading.NotifyHandles[I] != NULL) continue;
    EFI_STATUS Status = Db->RegisterPackageNotify(Db, EFI_HII_PACKAGE_FORMS, NULL, OnHiiPackageNotify, kNotifyTypes[I],
                                                  &gFormsetLoading.NotifyHandles[I]);
    if (EFI_ERROR(Status)) {
      gFormsetLoading.NotifyHandles[I] = NULL;
      if (!EFI_ERROR(First)) First = Status;
    }
  }
  return First;
}

VOID EFIAPI UnregisterPackageNotifications(VOID) {
  EFI_HII_DATABASE_PROTOCOL *Db = gHiiStrings.HiiDatabase;
  for (UINTN I = 0; I < 3; I++) {
    if (gFormsetLoading.NotifyHandles[I] != NULL && Db != NULL)
      Db->UnregisterPackageNotify(Db, gFormsetLoading.NotifyHandles[I]);
    gFormsetLoading.NotifyHandles[I] = NULL;
  }
}

VOID EFIAPI RemovePackageNotifyNode(PACKAGE_NOTIFY_NODE *Node) {
  PACKAGE_NOTIFY_QUEUE *Q = gPackageChanges.Queue;
  if (Q == NULL || Node == NULL) return;
  if (Node->Previous != NULL) Node->Previous->Next = Node->Next;
  else Q->Newest = Node->Next;
  if (Node->Next != NULL) Node->Next->Previous = Node->Previous;
  else Q->Oldest = Node->Previous;
  if (Q->Count > 0) Q->Count--;
  FreePool(Node);
}

EFI_STATUS EFIAPI RemovePackageNotifyNodes(UINTN Mode, EFI_HII_HANDLE Handle, VOID *Reserved,
                                           PACKAGE_NOTIFY_NODE *Node) {
  (VOID) Reserved;
  if (gPackageChanges.Queue == NULL) return EFI_INVALID_PARAMETER;
  if (Mode == REMOVE_NODE_ITSELF) {
    if (Node == NULL) return EFI_NOT_FOUND;
    DropNode(Node);
    return EFI_SUCCESS;
  }
  if (Node != NULL) Handle = Node->HiiHandle;
  if (Mode == REMOVE_NODES_OF_HANDLE)
    return DropNodesWhere(Node, [Handle](const PACKAGE_NOTIFY_NODE *N) { return N->HiiHandle == Handle; });
  if (Mode == REMOVE_NODES_OF_HANDLE_AND_TYPE && Node != NULL) {
    UINT64 Type = Node->NotifyType;
    return DropNodesWhere(
        Node, [Handle, Type](const PACKAGE_NOTIFY_NODE *N) { return N->HiiHandle == Handle && N->NotifyType == Type; });
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI ProcessPendingPackageUpdates(VOID) {
  if (gPackageChanges.Queue == NULL) return EFI_NOT_FOUND;
  EFI_STATUS Status = EFI_NOT_FOUND;
  // 1. One remove and one add per handle, the newest.
  for (PACKAGE_NOTIFY_NODE *N = gPackageChanges.Queue->Newest; N != NULL; N = N->Next) {
    if (N->NotifyType != NOTIFY_REMOVE && N->NotifyType != NOTIFY_ADD) continue;
    EFI_STATUS Removed = RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE_AND_TYPE, NULL, NULL, N);
    if (!EFI_ERROR(Removed)) Status = Removed;
  }
  // 2. Changes that cancel out or concern handles never parsed.
  for (PACKAGE_NOTIFY_NODE *N = gPackageChanges.Queue->Newest; N != NULL;) {
    PACKAGE_NOTIFY_NODE *Older = N->Next;
    if (N->NotifyType == NOTIFY_REMOVE) {
      if (CoalesceRemove(N, &Older, &Status)) Older = gPackageChanges.Queue->Newest;
    } else if (N->NotifyType == NOTIFY_ADD) {
      Older = CoalesceAdd(N, &Status);
    }
    N = Older;
  }
  return Status;
}

EFI_STATUS EFIAPI DrainPackageChanges(VOID) {
  PackageChangesState &P = gPackageChanges;
  if (P.Queue != NULL) {
    ProcessPendingPackageUpdates();
    while (P.Queue->Oldest != NULL) {
      PACKAGE_NOTIFY_NODE *Node = P.Queue->Oldest;
      ApplyNode(Node);
      DropNode(Node);
    }
  }
  P.PackageChangesPending = FALSE;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI PackageChangesPending(VOID) { return gPackageChanges.PackageChangesPending; }

VOID EFIAPI FreePackageChangeQueue(VOID) {
  PackageChangesState &P = gPackageChanges;
  if (P.Queue != NULL)
    while (P.Queue->Oldest != NULL) DropNode(P.Queue->Oldest);
  FreePool(P.Queue);
  P = PackageChangesState{};
}
