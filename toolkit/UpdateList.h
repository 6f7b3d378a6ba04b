// The update list: objects that want a deferred update from the main loop.
//
// A CRegisteredNode links itself in at the head of the list when it is
// constructed and out again when it is destroyed, so the list runs from the
// newest node to the oldest. SetNeedsUpdate marks a node and the list; the
// main loop's update step calls Update on every marked node. Elements hold
// such nodes as observers (Acquire/Release/Notify of CElementObserver).
#pragma once
#include "toolkit/ToolkitRuntime.h"

// What an element calls on the objects that observe it, in this order:
// acquire when added, release when removed or when the element dies, notify
// for every observer code that matches the observer's mask.
class CElementObserver {
 public:
  virtual VOID AddRef() = 0;
  virtual INT32 Release() = 0;
  virtual VOID SetNeedsUpdate(UINT32 Code) = 0;

 protected:
  virtual ~CElementObserver() {}
};

class CRegisteredNode : public CElementObserver, public ToolkitObject {
 public:
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;
  // Marks the node and the list's Pending flag; Code is kept (OR-ed) until
  // the update runs, for listeners that care which change it was.
  VOID SetNeedsUpdate(UINT32 Code) override;
  // Runs from the update step; does nothing in the base.
  virtual VOID Update() {}

  BOOLEAN NeedsUpdate;
  UINT32 PendingCodes;
  CRegisteredNode *Prev;
  CRegisteredNode *Next;
  INT32 RefCount;

 protected:
  CRegisteredNode();  // reference count 1, linked at the head of the list
  ~CRegisteredNode() override;  // unlinks, so no pending update reaches a dead node

 private:
  friend class CUpdateList;
  BOOLEAN Linked;
};

class CUpdateList : public ToolkitObject {
 public:
  BOOLEAN Pending;
  CRegisteredNode *Head;

  // Calls Update on every marked node, newest first, and walks again while an
  // Update marked further nodes. Nothing when Pending is clear.
  VOID ProcessUpdateList();

  VOID Link(CRegisteredNode *Node);
  VOID Unlink(CRegisteredNode *Node);
};

// The singleton, created on first use; NULL when it cannot be created.
CUpdateList *GetUpdateList();
