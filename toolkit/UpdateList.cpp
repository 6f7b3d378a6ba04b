#include "toolkit/UpdateList.h"

namespace {
CUpdateList *gUpdateList;

VOID ReleaseUpdateList() {
  CUpdateList *List = gUpdateList;
  gUpdateList = NULL;
  if (List == NULL) return;
  // Nodes outlive the list only in a torn-down toolkit; cut them loose so
  // their destructors do not touch freed memory.
  for (CRegisteredNode *Node = List->Head; Node != NULL;) {
    CRegisteredNode *Next = Node->Next;
    Node->Prev = Node->Next = NULL;
    Node = Next;
  }
  delete List;
}
}  // namespace

CUpdateList *GetUpdateList() {
  if (gUpdateList != NULL || !ToolkitCanCreate()) return gUpdateList;
  CUpdateList *List = new CUpdateList();
  if (List == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseUpdateList)) {
    delete List;
    return NULL;
  }
  gUpdateList = List;
  return List;
}

VOID CUpdateList::Link(CRegisteredNode *Node) {
  Node->Prev = NULL;
  Node->Next = Head;
  if (Head != NULL) Head->Prev = Node;
  Head = Node;
  Node->Linked = TRUE;
}

VOID CUpdateList::Unlink(CRegisteredNode *Node) {
  if (!Node->Linked) return;
  if (Node->Prev != NULL) Node->Prev->Next = Node->Next;
  else if (Head == Node) Head = Node->Next;
  if (Node->Next != NULL) Node->Next->Prev = Node->Prev;
  Node->Prev = Node->Next = NULL;
  Node->Linked = FALSE;
}

// An Update that marks its own node again on every call would otherwise keep
// the walk going for ever; what is left after this many walks waits for the
// next turn of the main loop.
static const UINT32 kMaxWalksPerCall = 64;

VOID CUpdateList::ProcessUpdateList() {
  for (UINT32 Walk = 0; Pending && Walk < kMaxWalksPerCall; Walk++) {
    Pending = FALSE;
    for (CRegisteredNode *Node = Head; Node != NULL;) {
      // An Update may release its own node: keep it alive for the walk.
      Node->AddRef();
      if (Node->NeedsUpdate) {
        Node->NeedsUpdate = FALSE;
        Node->Update();
        Node->PendingCodes = 0;
      }
      CRegisteredNode *Next = Node->Next;
      // Release after reading Next: a node that dies here has unlinked itself.
      if (Node->Release() == 0) {
        Next = NULL;
        Pending = TRUE;  // restart the walk from the head
      }
      Node = Next;
    }
  }
}

CRegisteredNode::CRegisteredNode()
    : NeedsUpdate(FALSE), PendingCodes(0), Prev(NULL), Next(NULL), RefCount(1), Linked(FALSE) {
  CUpdateList *List = GetUpdateList();
  if (List != NULL) List->Link(this);
}

CRegisteredNode::~CRegisteredNode() {
  CUpdateList *List = gUpdateList;
  if (List != NULL) List->Unlink(this);
}

INT32 CRegisteredNode::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

VOID CRegisteredNode::SetNeedsUpdate(UINT32 Code) {
  NeedsUpdate = TRUE;
  PendingCodes |= Code;
  CUpdateList *List = gUpdateList;
  if (List != NULL) List->Pending = TRUE;
}
