// The tree layout: places the visible children of a tree node's children
// area one below the other, indented, and measures the content height.
#pragma once
#include "toolkit/widgets/ElementList.h"

class CTreeLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  // A layout with its first array; NULL when out of memory. The caller
  // holds the one reference.
  static CTreeLayout *Create();

  VOID LayoutChildren(CElement *Element) override;
  VOID OnChildAdded(CElement *Element, CElement *Child) override;
  VOID OnChildRemoved(CElement *Element, CElement *Child) override;
  VOID SetIndent(INT32 Value) { Indent = Value; }
  VOID SetTopMargin(INT32 Value) { TopMargin = Value; }
  VOID SetThirdValue(INT32 Value) { Third = Value; }
  VOID SetSpacing(INT32 Value) { Spacing = Value; }
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;
  VOID Append(CElement *Child) { Children.Append(Child); }
  VOID Reorder(CElement *Element) override;

  // Children are placed at X = indent + this.
  static const INT32 kChildOffsetX = 20;

  INT32 Indent = 0;
  INT32 TopMargin = 0;
  INT32 Third = 0;  // kept, not used by the layout
  INT32 Spacing = 0;
  INT32 ContentHeight = -1;
  ElementList Children;
  INT32 ChildCount = 0;
  INT32 FocusedChildIndex = 0;
  INT32 RefCount = 1;

 private:
  CTreeLayout() = default;
  ~CTreeLayout() override { Children.Free(); }
  BOOLEAN Laying = FALSE;
};
