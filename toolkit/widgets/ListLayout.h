// The list layout: stacks an element's visible children along Y (or X) from
// a start margin, with a spacing between them, in sibling order.
#pragma once
#include "toolkit/widgets/ElementList.h"

class CListLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  // A vertical layout with its first array; NULL when out of memory. The
  // caller holds the one reference.
  static CListLayout *Create();

  VOID LayoutChildren(CElement *Element) override;
  VOID OnChildAdded(CElement *Element, CElement *Child) override;
  VOID OnChildRemoved(CElement *Element, CElement *Child) override;
  VOID SetVertical(BOOLEAN Value) { Vertical = Value; }
  VOID SetStartMargin(INT32 Value) { StartMargin = Value; }
  VOID SetSpacing(INT32 Value) { Spacing = Value; }
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;
  VOID Append(CElement *Child) { Items.Append(Child); }
  VOID Reorder(CElement *Element) override;

  BOOLEAN Vertical = TRUE;
  INT32 StartMargin = 0;
  INT32 Spacing = 0;
  ElementList Items;
  INT32 RefCount = 1;

 private:
  CListLayout() = default;
  ~CListLayout() override { Items.Free(); }
  // Moving a child relayouts its parent: the outer pass places them all.
  BOOLEAN Laying = FALSE;
};
