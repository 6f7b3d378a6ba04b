// The list box container (ListBoxContainer.h).
#include "toolkit/widgets/ListBoxContainer.h"

TOOLKIT_CLASS_RECORD(CListBoxContainer, &CWidgetClass);

VOID CListBoxHeightNode::Update() {
  if (Owner != NULL) Owner->OnHeightChanged();
}

CListBoxContainer *CListBoxContainer::Create(CElement *Parent) {
  CListBoxContainer *View = new CListBoxContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CListBoxContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CListBoxContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Inner->SetClipChildren(FALSE);
  Bar = CElement::Create(Inner);
  Content = Bar != NULL ? CElement::Create(Inner) : NULL;
  Flow = Content != NULL ? CFlowLayout::Create() : NULL;
  if (Flow == NULL) return EFI_OUT_OF_RESOURCES;
  Bar->SetY(Inner->GetY() + 3);
  // The content element holds the layout from here on.
  Content->SetLayout(Flow);
  Flow->Release();
  return EFI_SUCCESS;
}

CListBoxContainer::~CListBoxContainer() {
  if (HeightNode != NULL) {
    HeightNode->Owner = NULL;
    HeightNode->Release();
    HeightNode = NULL;
  }
}

BOOLEAN CListBoxContainer::HandleAction(UINT32) { return FALSE; }

VOID CListBoxContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Content == NULL) return;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next)
    if (N->AttributeId == 407) NavigationMode = AttributeU32(N);
  Flow->SetLeftMargin((INT32)((float)LayoutStartX * gScreenScale.X));
  Flow->SetTopMargin((INT32)((float)LayoutStartY * gScreenScale.Y));
  Flow->SetHorizontalGap((INT32)((float)HorizontalGap * gScreenScale.X));
  Flow->SetVerticalGap((INT32)((float)VerticalGap * gScreenScale.Y));
  Flow->Mode = NavigationMode;
  Content->DoLayout();
  if (Element->GetAutoHeight()) {
    // The box follows the height its rows cover, each time they are laid out.
    Content->SetAutoHeight(TRUE);
    if (HeightNode == NULL) {
      HeightNode = new CListBoxHeightNode();
      if (HeightNode != NULL) {
        HeightNode->Owner = this;
        Content->AddObserver(HeightNode, ElementLaidOut);
      }
    }
    OnHeightChanged();
  } else {
    Inner->SetHeight(Element->GetHeight());
    Content->SetHeight(Element->GetHeight());
  }
}

// Geometry.

VOID CListBoxContainer::OnYChanged() {
  if (Bar != NULL) Bar->SetY(Inner->GetY() + 3);
}

VOID CListBoxContainer::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  if (Content == NULL) return;
  Content->SetWidth(Inner->GetWidth());
  Bar->SetWidth(Inner->GetWidth());
}

VOID CListBoxContainer::OnHeightChanged() {
  if (Content == NULL || Element == NULL) return;
  if (SizesOwnHeight(Content)) {
    INT32 Height = Flow->ContentHeight == -1 ? 0 : Flow->ContentHeight;
    if (Height != LastContentHeight) {
      LastContentHeight = Height;
      Inner->SetHeight(Height);
      Content->SetHeight(Height);
    }
  } else {
    CStyledView::OnHeightChanged();
    Content->SetHeight(Inner->GetHeight());
  }
  INT32 InnerHeight = Inner->GetHeight();
  Bar->SetHeight(InnerHeight > 5 ? InnerHeight - 6 : 0);
}

// Events.

VOID CListBoxContainer::ReportBoxFocus(BOOLEAN Leaving) {
  UINT32 Three = 3;
  Report(WidgetEventBoxFocus, Leaving ? &Three : NULL);
}

VOID CListBoxContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  switch (Code) {
    case EventNavigateLeft:
    case EventNavigateRight:
    case EventNextField:
      if (NavigationMode == ListBoxPassNavigation || (Code == EventNextField && NavigationMode != ListBoxTabLikeRight)) {
        Element->PostEventToOwnerAncestor(Code);
        return;
      }
      FocusNextChild(Content, Code != EventNavigateLeft, TRUE);
      return;
    case EventFocusGained:
      PassFocusUp(TRUE);
      ReportBoxFocus(FALSE);
      BoxFocused = TRUE;
      if (!ShowStateContent(Element, RowFocused) && BackgroundColours[RowFocused] != 0)
        Bar->SetBackgroundColor(BackgroundColours[RowFocused]);
      return;
    case EventFocusLost:
      Element->PostEventToOwnerAncestor(Code);
      ReportBoxFocus(TRUE);
      BoxFocused = FALSE;
      if (HasStateContent(RowFocused)) Element->SetDrawImage(FALSE);
      Bar->SetBackgroundColor(0);
      return;
    case EventPointerEntered:
      if (ShowStateContent(Element, RowFocused)) return;
      if (!BoxFocused && BackgroundColours[RowHover] != 0) Bar->SetBackgroundColor(BackgroundColours[RowHover]);
      else if (BackgroundColours[RowFocused] != 0) Bar->SetBackgroundColor(BackgroundColours[RowFocused]);
      return;
    case EventPointerLeft:
      if (BoxFocused) return;
      if (HasStateContent(RowFocused)) Element->SetDrawImage(FALSE);
      else Bar->SetBackgroundColor(0);
      return;
    case EventChildSizeChanged: {
      // A row that changed size: the box's own parent lays out again.
      CElement *Parent = Element->GetParent();
      if (Parent != NULL) Parent->DoLayout();
      Element->PostEventToOwnerAncestor(Code);
      return;
    }
    case 36865: return;
    default: Element->PostEventToOwnerAncestor(Code); return;
  }
}
