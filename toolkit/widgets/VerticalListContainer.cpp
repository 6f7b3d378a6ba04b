#include "toolkit/widgets/VerticalListContainer.h"

#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CVerticalListContainer, &CWidgetClass);

namespace {
// The content of a list: an element of its own class, so that the tree
// shows where a list's items begin.
class ListContentElement : public CElement {
 public:
  static ListContentElement *Create(CElement *Parent) { return new ListContentElement(Parent); }

 protected:
  explicit ListContentElement(CElement *Parent) : CElement(Parent) {}
  ~ListContentElement() override = default;
};

INT32 Bottom(const CElement *E) { return E->GetAbsoluteY() + E->GetHeight(); }
}  // namespace

CVerticalListContainer *CVerticalListContainer::Create(CElement *Parent) {
  CVerticalListContainer *View = new CVerticalListContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CVerticalListContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CVerticalListContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Viewport = CScrollViewport::Create(Inner, ViewportVertical);
  if (Viewport == NULL) return EFI_OUT_OF_RESOURCES;
  Content = ListContentElement::Create(Viewport->GetElement());
  if (Content == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetAutoSize(FALSE);
  Content->SetAutoHeight(TRUE);
  Viewport->SetContent(Content);
  Layout = CListLayout::Create();
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetLayout(Layout);
  Layout->Release();  // the content holds it now
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

INT32 CVerticalListContainer::MarginX() const { return (INT32)((float)ListGap * gScreenScale.X); }
INT32 CVerticalListContainer::MarginY() const { return (INT32)((float)ListGap * gScreenScale.Y); }

VOID CVerticalListContainer::OnWidthChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  if (Content != NULL && !Content->GetAutoWidth()) Content->SetWidth(Inner->GetWidth());
  if (Viewport != NULL && Viewport->GetElement() != NULL) Viewport->GetElement()->SetWidth(Inner->GetWidth());
}

VOID CVerticalListContainer::OnHeightChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Content != NULL && !Content->GetAutoHeight()) Content->SetHeight(Inner->GetHeight());
  if (Viewport != NULL && Viewport->GetElement() != NULL) Viewport->GetElement()->SetHeight(Inner->GetHeight());
}

VOID CVerticalListContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Layout == NULL) return;
  // Both values on the horizontal scale.
  Layout->SetStartMargin((INT32)((float)ListStartOffset * gScreenScale.X));
  Layout->SetSpacing((INT32)((float)ListGap * gScreenScale.X));
  Content->DoLayout();
}

VOID CVerticalListContainer::MoveUp() {
  CElement *Remembered = Element->GetRememberedFocus();
  if (Remembered == NULL) return;
  CElement *Target = CElement::FindLastFocusable(Remembered->GetPrevSibling());
  if (Target == NULL) {
    GoHome();
    return;
  }
  CElement *View = GetViewportElement();
  if (InContent(Target) && View != NULL && Target->GetAbsoluteY() < View->GetAbsoluteY())
    AnimateIntoView(Content, Target, View, MarginY(), 0, 1);
  FocusElement(Target);
}

VOID CVerticalListContainer::MoveDown() {
  CElement *Remembered = Element->GetRememberedFocus();
  if (Remembered == NULL) return;
  CElement *Target = CElement::FindFirstFocusable(Remembered->GetNextSibling());
  if (Target == NULL) {
    GoToEnd(ActionEnd);
    return;
  }
  CElement *View = GetViewportElement();
  if (InContent(Target) && View != NULL && Bottom(Target) > Bottom(View))
    AnimateIntoView(Content, Target, View, MarginY(), 0, 2);
  FocusElement(Target);
}

VOID CVerticalListContainer::GoHome() {
  CElement *First = Content->GetFirstChild();
  while (First != NULL && !First->GetVisible()) First = First->GetNextSibling();
  if (First == NULL) return;
  CElement *View = GetViewportElement();
  if (View != NULL && Content->GetHeight() > View->GetHeight()) AnimateIntoView(Content, First, View, MarginX(), 0, 1);
  FocusElement(CElement::FindFirstFocusable(First));
}

VOID CVerticalListContainer::GoToEnd(UINT32 Action) {
  CElement *Last = Content->GetLastChild();
  while (Last != NULL && !Last->GetVisible()) Last = Last->GetPrevSibling();
  if (Last == NULL) return;
  CElement *View = GetViewportElement();
  if (View != NULL && Content->GetHeight() > View->GetHeight()) AnimateIntoView(Content, Last, View, MarginX(), 0, 2);
  CElement *Target = CElement::FindLastFocusable(Last);
  if (Target == NULL) return;
  if (Action == ActionEnd) {
    FocusElement(Target);
    return;
  }
  // The last item only gains and loses the focus; the focus stays where it is.
  Target->Focus();
  Target->Blur();
}

VOID CVerticalListContainer::FocusFirstInside() {
  INT32 Top = Element->GetAbsoluteY(), End = Top + Element->GetHeight();
  for (CElement *C = Content->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    CElement *Found = CElement::FindFirstFocusable(C);
    if (Found != NULL && Found->GetAbsoluteY() > Top && Found->GetAbsoluteY() < End) {
      FocusElement(Found);
      return;
    }
  }
}

VOID CVerticalListContainer::PageUp() {
  INT32 Height = Element->GetHeight(), Top = Element->GetAbsoluteY();
  if (Content->GetHeight() < Height) return;
  INT32 Page = Height;
  for (CElement *C = Content->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (C->GetAbsoluteY() >= Top) break;
    if (Bottom(C) > Top) {
      // The item across the top edge ends at the list's bottom after the step.
      Page -= Bottom(C) - Top;
      break;
    }
  }
  INT32 Step = ToolkitMin(Page, -Content->GetY());
  if (Step == 0) return;
  Content->SetY(Content->GetY() + Step);
  FocusFirstInside();
}

VOID CVerticalListContainer::PageDown() {
  INT32 Height = Element->GetHeight(), Top = Element->GetAbsoluteY(), End = Top + Height;
  if (Content->GetHeight() < Height) return;
  INT32 Page = Height;
  for (CElement *C = Content->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (C->GetAbsoluteY() > End) break;
    if (Bottom(C) > End) {
      // The item across the bottom edge starts at the list's top after the step.
      Page = C->GetAbsoluteY() - Top;
      break;
    }
  }
  INT32 Rest = Content->GetHeight() - Page + Content->GetY();
  if (Rest < 1) return;
  if (Rest <= Page) Page = Rest + Page - Height;
  Content->SetY(Content->GetY() - Page);
  if (Page != 0) FocusFirstInside();
}

BOOLEAN CVerticalListContainer::HandleAction(UINT32 Action) {
  if (Element == NULL || Content == NULL) return FALSE;
  switch (Action) {
    // Up reports itself handled like the other keys, so that the enclosing
    // containers do not move the focus a second time.
    case ActionUp: MoveUp(); return TRUE;
    case ActionDown: MoveDown(); return TRUE;
    case ActionPageUp: PageUp(); return TRUE;
    case ActionPageDown: PageDown(); return TRUE;
    case ActionHome: GoHome(); return TRUE;
    case ActionEnd:
    case ActionTouchEnd: GoToEnd(Action); return TRUE;
    default: return FALSE;
  }
}

VOID CVerticalListContainer::OnEvent(UINT32 Code) {
  if (Element == NULL || Content == NULL) return;
  switch (Code) {
    case EventChildSizeChanged: {
      CElement *Parent = Element->GetParent();
      if (Parent != NULL && Parent->GetLayout() != NULL) {
        Parent->GetLayout()->Reorder(Parent);
        Element->PostEventToOwnerAncestor(EventChildSizeChanged);
      }
      Element->Invalidate();
      return;
    }
    case EventNavigateUp: HandleAction(ActionUp); return;
    case EventNavigateDown: HandleAction(ActionDown); return;
    case EventPageUp: HandleAction(ActionPageUp); return;
    case EventPageDown: HandleAction(ActionPageDown); return;
    case EventFirst: HandleAction(ActionHome); return;
    case EventLast: HandleAction(ActionEnd); return;
    case EventScrollIntoView: {
      CElement *Trail = gWidgets.LastFocusedElement, *View = GetViewportElement();
      if (!InContent(Trail) || View == NULL) return;
      if (Bottom(Trail) > Bottom(View)) PlaceIntoView(Content, Trail, View, MarginY(), 2);
      else if (Trail->GetAbsoluteY() < View->GetAbsoluteY()) PlaceIntoView(Content, Trail, View, MarginY(), 1);
      return;
    }
    case EventFocusGained:
      PassFocusUp(TRUE);
      return;
    case EventFocusLost: return;
    default: Element->PostEventToOwnerAncestor(Code); return;
  }
}
