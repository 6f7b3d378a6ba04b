// HII package changes while setup runs: the HII database tells the engine
// about new, removed and added forms packages; the notifications are queued
// and drained by the screens' main loop, which adds, removes and re-parses
// the formsets concerned.
#pragma once
#include "efi/Efi.h"
#include "efi/Hii.h"
#include "efi/protocols/HiiDatabase.h"

// A queued notification (48 bytes): Next is the older node, Previous the
// newer one.
struct PACKAGE_NOTIFY_NODE {
  EFI_HII_HANDLE HiiHandle;
  UINT64 NotifyType;  // EFI_HII_DATABASE_NOTIFY_NEW_PACK, _REMOVE_PACK or _ADD_PACK
  UINT8 *FormPackage; // a pool copy (new and add), or NULL
  UINT64 PackageSize; // of the package list
  PACKAGE_NOTIFY_NODE *Next;
  PACKAGE_NOTIFY_NODE *Previous;
};

struct PACKAGE_NOTIFY_QUEUE {
  UINT64 Count;
  PACKAGE_NOTIFY_NODE *Oldest;
  PACKAGE_NOTIFY_NODE *Newest;
};

struct PackageChangesState {
  PACKAGE_NOTIFY_QUEUE *Queue;  // NULL until the first notification
  BOOLEAN PackageChangesPending;
};
extern PackageChangesState gPackageChanges;

// Modes of RemovePackageNotifyNodes.
#define REMOVE_NODE_ITSELF 0
#define REMOVE_NODES_OF_HANDLE 1
#define REMOVE_NODES_OF_HANDLE_AND_TYPE 3

// The HII database's notification function: queues the change.
// EFI_OUT_OF_RESOURCES when no node can be made.
EFI_STATUS EFIAPI OnHiiPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid,
                                     const EFI_HII_PACKAGE_HEADER *Package, EFI_HII_HANDLE Handle,
                                     EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);

// Registers OnHiiPackageNotify for forms packages (new, remove, add) and
// unregisters it again.
EFI_STATUS EFIAPI RegisterPackageNotifications(VOID);
VOID EFIAPI UnregisterPackageNotifications(VOID);

// Coalesces the queue before a drain; the last removal's status
// (EFI_NOT_FOUND when nothing was removed).
EFI_STATUS EFIAPI ProcessPendingPackageUpdates(VOID);
// Unlinks one node and frees it (not its package).
VOID EFIAPI RemovePackageNotifyNode(PACKAGE_NOTIFY_NODE *Node);
// Mode 0: the node; 1: every other node of its handle (Handle when Node is
// NULL); 3: every other node of its handle and type. The removed nodes'
// packages are freed. EFI_INVALID_PARAMETER without a queue, EFI_NOT_FOUND
// when nothing was removed.
EFI_STATUS EFIAPI RemovePackageNotifyNodes(UINTN Mode, EFI_HII_HANDLE Handle, VOID *Reserved,
                                           PACKAGE_NOTIFY_NODE *Node);

// Applies every queued change, oldest first, and clears the pending flag.
EFI_STATUS EFIAPI DrainPackageChanges(VOID);
// True while notifications wait for the drain.
BOOLEAN EFIAPI PackageChangesPending(VOID);
// Frees the queue and every node still in it.
VOID EFIAPI FreePackageChangeQueue(VOID);
