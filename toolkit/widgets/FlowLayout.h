// CFlowLayout: the layout delegate that places a container's children one
// after another, first fit: each child starts at the corner of its mode and
// moves past every already placed child it would overlap, wrapping to a new
// row when the row is full. Children with NoParentRelayout keep their places
// and are only obstacles. Each pass records the height the children cover.
//
// Mode 0 fills rows from the top left, left to right, rows going down; mode
// 3 fills them from the bottom right, right to left, rows going up.
#pragma once
#include "base/PoolArray.h"
#include "toolkit/Element.h"

#define FLOW_ITEM_STEP 200

enum FlowMode : UINT32 { FlowFromTopLeft = 0, FlowFromBottomRight = 3 };

class CFlowLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  // A layout with a reference count of 1; NULL when out of memory.
  static CFlowLayout *Create();

  VOID LayoutChildren(CElement *Container) override;
  // The child joins the item list, then the container is laid out.
  VOID OnChildAdded(CElement *Container, CElement *Child) override;
  // The item list keeps the child; the container is laid out.
  VOID OnChildRemoved(CElement *Container, CElement *Child) override;
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;

  // The setters start no pass.
  VOID SetLeftMargin(INT32 V) { LeftMargin = V; }
  VOID SetTopMargin(INT32 V) { TopMargin = V; }
  VOID SetHorizontalGap(INT32 V) { HorizontalGap = V; }
  VOID SetVerticalGap(INT32 V) { VerticalGap = V; }
  // Appends to the item list, which grows by FLOW_ITEM_STEP entries; FALSE
  // when it cannot grow or is full.
  BOOLEAN AddItem(CElement *Element);
  // Relinks the container's children in item-list order (children the list
  // does not hold follow in their order; entries that are no longer children
  // are skipped), then lays them out.
  VOID ApplyItemOrder(CElement *Container);

  INT32 LeftMargin = 0, TopMargin = 0, HorizontalGap = 0, VerticalGap = 0;
  INT32 ContentHeight = -1;  // -1 until the first pass
  // In the order of addition; at most 0xFFFF entries.
  PoolArray<CElement *, FLOW_ITEM_STEP, FALSE, ToolkitPool> Items;
  UINT32 Mode = FlowFromTopLeft;
  INT32 RefCount = 1;

 private:
  // Set during a pass: moving a child asks its parent to lay out again,
  // which this pass already does.
  BOOLEAN InPass = FALSE;
  CFlowLayout() = default;
  ~CFlowLayout() override;
  VOID PlaceChild(CElement *Container, CElement *Child, CElement **Placed, UINT64 PlacedCount);
  VOID ComputeContentHeight(CElement *Container);
};
