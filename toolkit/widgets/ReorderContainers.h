// The containers whose children the user rearranges by dragging them:
// CScrollContainer (type 2007), a vertical or horizontal list whose items
// move along its axis and whose callback hears the new order of item ids
// after each drop, and CFlowContainer (type 2006), wrapping rows whose
// children move within its area and whose focus chain follows their
// horizontal order after a drop. A layout object does the list logic; three
// observers on each child follow its moves and its coming to the front.
#pragma once
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/Widget.h"

// Each container holds at most this many children; more are refused.
#define REORDER_MAX_CHILDREN 10
// The kind of the order report.
#define WIDGET_EVENT_ORDER 9
#define REORDER_LIST_RECORD 202

// The item ids a scroll container's SetData gives its children, in order.
struct ReorderIdRecord {
  UINT32 Code;  // REORDER_LIST_RECORD
  UINT8 Count;
  UINT16 *Ids;
};

class CReorderLayout;

// Watches one child for one notification.
class CReorderObserver : public CRegisteredNode {
 public:
  static CReorderObserver *Create(CReorderLayout *Layout, CElement *Child, UINT32 Code);
  VOID SetNeedsUpdate(UINT32 Code) override;
  VOID Update() override;
  CReorderLayout *Layout = NULL;  // cleared when the layout goes
  CElement *Child = NULL;
  UINT32 Code = 0;
  BOOLEAN Heard = FALSE;
};

// What both layout objects share: the tracked child, its home and drop
// positions, and the children they hold.
class CReorderLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  VOID OnChildAdded(CElement *Container, CElement *Child) override;
  VOID OnChildRemoved(CElement *Container, CElement *Child) override;
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;

  // The observers' steps.
  VOID OnBroughtToFront();
  VOID OnMoved(CElement *Child, BOOLEAN Horizontal);
  // The drop: the tracked child goes to its drop position or back home.
  VOID Drop();

  INT32 RefCount = 1;
  CElement *Tracked = NULL;
  CElement *Content = NULL;
  INT32 HomeX = 0, HomeY = 0, DropX = 0, DropY = 0;
  BOOLEAN CaptureHome = TRUE, Swapped = FALSE;
  UINT32 ChildCount = 0;
  CElement *Children[REORDER_MAX_CHILDREN] = {};
  CReorderObserver *Observers[REORDER_MAX_CHILDREN][3] = {};
  CWidget *Owner = NULL;  // the container, for its flags

 protected:
  explicit CReorderLayout(BOOLEAN IsList) : List(IsList) {}
  ~CReorderLayout() override;
  // The step of the layout's axis (list) or of both (flow) for a move of Child.
  virtual VOID Clamp(CElement *Child, BOOLEAN Horizontal) = 0;
  virtual INT32 Start(BOOLEAN Horizontal) const = 0;
  VOID Search(BOOLEAN Horizontal, BOOLEAN Forward, INT32 Point);
  VOID Forget(CElement *Child);
  BOOLEAN List;
};

class ReorderFlowLayout : public CReorderLayout {
 public:
  static ReorderFlowLayout *Create();
  VOID LayoutChildren(CElement *Container) override;
  INT32 StartX = 0, StartY = 0, HorizontalGap = 0, VerticalGap = 0;

 protected:
  ReorderFlowLayout() : CReorderLayout(FALSE) {}
  VOID Clamp(CElement *Child, BOOLEAN Horizontal) override;
  INT32 Start(BOOLEAN Horizontal) const override { return Horizontal ? StartX : StartY; }
};

class ReorderListLayout : public CReorderLayout {
 public:
  static ReorderListLayout *Create();
  VOID LayoutChildren(CElement *Container) override;
  UINT32 Orientation = 1;  // 1 vertical, 0 horizontal
  INT32 StartOffset = 0, Gap = 0;
  INT32 VerticalExtent = -1, HorizontalExtent = -1;
  UINT16 ItemIds[REORDER_MAX_CHILDREN] = {};
  CElement *Ordered[REORDER_MAX_CHILDREN] = {};
  UINT32 OrderedCount = 0;
  // Orders the children by position along the axis into Ordered and ItemIds.
  VOID OrderByPosition();

 protected:
  ReorderListLayout() : CReorderLayout(TRUE) {}
  VOID Clamp(CElement *Child, BOOLEAN Horizontal) override;
  INT32 Start(BOOLEAN) const override { return StartOffset; }
};

class CFlowContainer : public CWidget {
 public:
  static CFlowContainer *Create(CElement *Parent);
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Content; }

  CElement *Content = NULL;
  ReorderFlowLayout *Layout = NULL;

 protected:
  CFlowContainer() = default;
  ~CFlowContainer() override;
  EFI_STATUS Construct(CElement *Parent);
};

class CScrollContainer;

// Re-runs the container's size step when its content was laid out.
class CContentLaidOutObserver : public CRegisteredNode {
 public:
  VOID Update() override;
  CScrollContainer *Owner = NULL;
};

class CScrollContainer : public CWidget {
 public:
  static CScrollContainer *Create(CElement *Parent);
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // A list record gives the children their item ids, in order.
  VOID SetData(VOID *NewData) override;
  CElement *GetChildHost() override { return Content; }
  VOID ScrollToStart();
  BOOLEAN Vertical() const { return Layout != NULL && Layout->Orientation == 1; }

  CElement *Viewport = NULL;
  CElement *Content = NULL;
  ReorderListLayout *Layout = NULL;
  INT32 LastVerticalExtent = -1, LastHorizontalExtent = -1;
  CContentLaidOutObserver *LaidOut = NULL;

 protected:
  CScrollContainer() = default;
  ~CScrollContainer() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  BOOLEAN FocusItem(CElement *Found, BOOLEAN Forward);
};

extern const ClassRecord CFlowContainerClass;
extern const ClassRecord CScrollContainerClass;
