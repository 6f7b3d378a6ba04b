#include "toolkit/widgets/ListLayout.h"

CListLayout *CListLayout::Create() {
  CListLayout *Layout = new CListLayout();
  if (Layout != NULL && !Layout->Items.Init()) {
    delete Layout;
    return NULL;
  }
  return Layout;
}

INT32 CListLayout::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

VOID CListLayout::LayoutChildren(CElement *Element) {
  if (Element == NULL || Laying) return;
  Laying = TRUE;
  INT32 At = StartMargin;
  for (CElement *C = Element->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible() || C->GetNoParentRelayout()) continue;
    if (Vertical) {
      if (C->GetY() != At) C->SetY(At);
      At += C->GetHeight() + Spacing;
    } else {
      if (C->GetX() != At) C->SetX(At);
      At += C->GetWidth() + Spacing;
    }
  }
  Laying = FALSE;
}

VOID CListLayout::OnChildAdded(CElement *Element, CElement *Child) {
  Items.Append(Child);
  LayoutChildren(Element);
}

VOID CListLayout::OnChildRemoved(CElement *Element, CElement *Child) {
  Items.Remove(Child);
  LayoutChildren(Element);
}

VOID CListLayout::Reorder(CElement *Element) {
  if (Items.Count() == 0) return;
  Items.Relink(Element);
  LayoutChildren(Element);
}
