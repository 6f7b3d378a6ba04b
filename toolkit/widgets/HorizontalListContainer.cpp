// The horizontal list container (HorizontalListContainer.h).
#include "toolkit/widgets/HorizontalListContainer.h"

#include "toolkit/PointerDispatch.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CHorizontalListContainer, &CWidgetClass);

namespace {
INT32 Right(const CElement *E) { return E->GetAbsoluteX() + E->GetWidth(); }
}  // namespace

CHorizontalListContainer *CHorizontalListContainer::Create(CElement *Parent) {
  CHorizontalListContainer *View = new CHorizontalListContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CHorizontalListContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CHorizontalListContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Viewport = CScrollViewport::Create(Inner, ViewportBoth);
  if (Viewport == NULL) return EFI_OUT_OF_RESOURCES;
  Content = CElement::Create(Viewport->GetElement());
  if (Content == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetAutoSize(TRUE);
  Viewport->SetContent(Content);
  Layout = CListLayout::Create();
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Layout->SetVertical(FALSE);
  Content->SetLayout(Layout);
  Layout->Release();
  Resize();
  return EFI_SUCCESS;
}

INT32 CHorizontalListContainer::Gap() const { return (INT32)((float)ListGap * gScreenScale.X); }

VOID CHorizontalListContainer::Resize() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Content != NULL) {
    if (!SizesOwnWidth(Content)) Content->SetWidth(Inner->GetWidth());
    if (!SizesOwnHeight(Content)) Content->SetHeight(Inner->GetHeight());
  }
  if (Viewport != NULL && Viewport->GetElement() != NULL) {
    Viewport->GetElement()->SetWidth(Inner->GetWidth());
    Viewport->GetElement()->SetHeight(Inner->GetHeight());
  }
}

VOID CHorizontalListContainer::OnWidthChanged() { Resize(); }
VOID CHorizontalListContainer::OnHeightChanged() { Resize(); }

VOID CHorizontalListContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Layout == NULL) return;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    if (N->AttributeId == 388) ActivateOnFocus = AttributeByte(N) != 0;
    else if (N->AttributeId == 400) NoWrap = AttributeByte(N) != 0;
  }
  Layout->SetStartMargin((INT32)((float)ListStartOffset * gScreenScale.X));
  Layout->SetSpacing(Gap());
  Content->DoLayout();
}

CElement *CHorizontalListContainer::CurrentItem() const {
  CElement *Current = Element->GetRememberedFocus();
  while (Current != NULL && Current->GetParent() != Content) Current = Current->GetParent();
  return Current;
}

BOOLEAN CHorizontalListContainer::Step(BOOLEAN Forward) {
  CElement *Current = CurrentItem();
  CElement *From = Current == NULL ? NULL : Forward ? Current->GetNextSibling() : Current->GetPrevSibling();
  CElement *Found = Forward ? CElement::FindFirstFocusable(From) : CElement::FindLastFocusable(From);
  BOOLEAN Wrapped = FALSE;
  if (Found == NULL) {
    if (NoWrap) {
      // Only the left end hands the key to the enclosing container.
      if (!Forward) Element->PostEventToOwnerAncestor(EventNavigateLeft);
      return FALSE;
    }
    Found = Forward ? CElement::FindFirstFocusable(Content->GetFirstChild())
                    : CElement::FindLastFocusable(Content->GetLastChild());
    Wrapped = TRUE;
  }
  if (Found == NULL) return FALSE;
  CElement *View = Inner;
  if (InContent(Found) && (Found->GetAbsoluteX() < View->GetAbsoluteX() || Right(Found) > Right(View))) {
    // Stepping back or wrapping to the first item lines up left edges;
    // stepping on or wrapping to the last lines up right edges.
    UINT32 Edge = Forward == Wrapped ? 1 : 2;
    AnimateIntoView(Content, Found, View, Gap(), 1, Edge);
  }
  FocusElement(Found);
  if (ActivateOnFocus && Found->GetOwner() != NULL) Found->GetOwner()->HandleAction(ActionEnter);
  return TRUE;
}

BOOLEAN CHorizontalListContainer::GoToEnd(BOOLEAN Last) {
  CElement *Found = NULL;
  FindFocusable(Last ? FocusLastEnabled : FocusFirstEnabled, &Found);
  if (Found == NULL) return FALSE;
  FocusElement(Found);
  CElement *First = Content->GetFirstChild();
  if (!Last && First != NULL && First->GetAbsoluteX() < Inner->GetAbsoluteX())
    AnimateIntoView(Content, First, Inner, Gap(), 1, 1);
  if (Last && InContent(Found) && Right(Found) > Right(Inner)) AnimateIntoView(Content, Found, Inner, Gap(), 1, 2);
  return TRUE;
}

BOOLEAN CHorizontalListContainer::HandleAction(UINT32 Action) {
  if (Element == NULL || Content == NULL) return FALSE;
  switch (Action) {
    case ActionLeft:
    case ActionUp: return Step(FALSE);
    case ActionRight:
    case ActionDown: return Step(TRUE);
    case ActionHome: return GoToEnd(FALSE);
    case ActionEnd: return GoToEnd(TRUE);
    default: return FALSE;
  }
}

VOID CHorizontalListContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  switch (Code) {
    case EventNavigateLeft: HandleAction(ActionLeft); return;
    case EventNavigateRight: HandleAction(ActionRight); return;
    case EventFocusGained: PassFocusUp(TRUE); return;
    default: Element->PostEventToOwnerAncestor(Code); return;
  }
}
