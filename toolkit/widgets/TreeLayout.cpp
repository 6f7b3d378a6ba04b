#include "toolkit/widgets/TreeLayout.h"

CTreeLayout *CTreeLayout::Create() {
  CTreeLayout *Layout = new CTreeLayout();
  if (Layout != NULL && !Layout->Children.Init()) {
    delete Layout;
    return NULL;
  }
  return Layout;
}

INT32 CTreeLayout::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

VOID CTreeLayout::LayoutChildren(CElement *Element) {
  // Moving a child relayouts its parent: the outer pass places them all.
  if (Element == NULL || Laying) return;
  Laying = TRUE;
  INT32 At = TopMargin;
  for (CElement *C = Element->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible()) continue;
    if (C->GetX() != Indent + kChildOffsetX) C->SetX(Indent + kChildOffsetX);
    if (C->GetY() != At) C->SetY(At);
    At += C->GetHeight() + Spacing;
  }
  CElement *First = Element->GetFirstChild();
  BOOLEAN FirstShown = First != NULL && First->GetVisible();
  INT32 Top = FirstShown ? First->GetY() : 0, Bottom = FirstShown ? First->GetY() + First->GetHeight() : 0;
  for (CElement *C = Element->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible()) continue;
    Top = ToolkitMin(Top, C->GetY());
    Bottom = ToolkitMax(Bottom, C->GetY() + C->GetHeight());
  }
  ContentHeight = Top != Bottom ? Bottom - Top + 2 * TopMargin : 0;
  Laying = FALSE;
}

VOID CTreeLayout::OnChildAdded(CElement *Element, CElement *Child) {
  Children.Append(Child);
  LayoutChildren(Element);
  ChildCount++;
}

VOID CTreeLayout::OnChildRemoved(CElement *Element, CElement *Child) {
  Children.Remove(Child);
  LayoutChildren(Element);
  if (ChildCount > 0) ChildCount--;
}

VOID CTreeLayout::Reorder(CElement *Element) {
  Children.Relink(Element);
  LayoutChildren(Element);
}
