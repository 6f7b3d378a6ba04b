#include "toolkit/widgets/TreeNodeContainer.h"

#include "toolkit/ImageCache.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/VerticalListContainer.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CTreeNodeContainer, &CWidgetClass);

namespace {
// Heard by the children area: its content changes and layout passes.
const UINT64 kRelayoutMask = ElementContentInvalidated | ElementYChanged;

// Keeps a widget's height in step with its children area once the area has
// been laid out.
class CHeightRelayoutListener : public CRegisteredNode {
 public:
  explicit CHeightRelayoutListener(CWidget *Owner) : Widget(Owner) {}
  VOID Update() override { Widget->OnHeightChanged(); }
  CWidget *Widget;
};

CTreeNodeContainer *TreeNodeOf(const CElement *E) {
  CView *Owner = E != NULL ? E->GetOwner() : NULL;
  return Owner != NULL && Owner->IsKindOf(&CTreeNodeContainerClass) ? (CTreeNodeContainer *)Owner : NULL;
}

// A node that focus movement may land on: shown at some height, not excluded.
CTreeNodeContainer *Candidate(const CElement *E) {
  CTreeNodeContainer *Node = TreeNodeOf(E);
  return Node != NULL && E->GetHeight() != 0 && !Node->Excluded ? Node : NULL;
}

VOID FocusNode(CTreeNodeContainer *Node) {
  if (Node != NULL) FocusElement(Node->GetElement());
}

UINT8 ReadByte(const AttributeNode *A) { return A->Size > 0 ? A->Value()[0] : 0; }
}  // namespace

CTreeNodeContainer *CTreeNodeContainer::Create(CElement *Parent) {
  CTreeNodeContainer *View = new CTreeNodeContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTreeNodeContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTreeNodeContainerClass);
  if (EFI_ERROR(Status)) return Status;
  ChildrenArea = CElement::Create(Inner);
  if (ChildrenArea == NULL) return EFI_OUT_OF_RESOURCES;
  Title = CTextObject::Create(ChildrenArea);
  if (Title == NULL) return EFI_OUT_OF_RESOURCES;
  Title->GetElement()->SetTextColor(0xFFFFFFFF);
  Title->FontSize = (INT32)(20 * gScreenScale.Y);
  Title->GetElement()->SetAutoWidth(TRUE);
  // The header is one line: a title sized to its text never wraps.
  Title->MultiLine = FALSE;
  Layout = CTreeLayout::Create();
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  ChildrenArea->SetLayout(Layout);
  Layout->Release();  // the area holds it now
  Inner->SetClipChildren(TRUE);
  return EFI_SUCCESS;
}

CTreeNodeContainer::~CTreeNodeContainer() { ToolkitFree(FormattedTitle); }

BOOLEAN CTreeNodeContainer::HasChildNodes() const { return Layout != NULL && Layout->ChildCount > 0; }

VOID CTreeNodeContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Title == NULL) return;
  CElement *TitleElement = Title->GetElement();
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    UINT32 Id = A->AttributeId;
    if (Id >= 599 && Id <= 603) {
      UINT16 V = 0;
      ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 2));
      ImageIds[Id - 599] = V;
      continue;
    }
    switch (Id) {
      case 312: Title->HorizontalAlign = ReadByte(A); break;
      case 328: Title->VerticalAlign = ReadByte(A); break;
      case 332: TitleElement->SetAutoSize(ReadByte(A) != 0); break;
      case 333: {
        INT32 X = 0;
        ToolkitCopyMem(&X, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
        TitleElement->SetX(X);
        break;
      }
      case 348: Expandable = ReadByte(A) != 0; break;
      default: break;
    }
  }
  // The title's typeface is the widget's attribute-309 family.
  if (FontFamily != NULL) Title->FontFamily = FontFamily;
  if (FontSize != 0) {
    Title->FontSize = (INT32)FontSize;
    TitleElement->Invalidate();
    TitleElement->SetHeight(kHeaderHeight);
  }
  Layout->SetIndent((INT32)((float)LayoutStartX * gScreenScale.X));
  Layout->SetTopMargin((INT32)((float)LayoutStartY * gScreenScale.Y));
  Layout->SetThirdValue((INT32)((float)HorizontalGap * gScreenScale.X));
  Layout->SetSpacing((INT32)((float)VerticalGap * gScreenScale.Y));
  ChildrenArea->DoLayout();
  if (Element->GetAutoHeight()) {
    ChildrenArea->SetAutoHeight(TRUE);
    if (!HeightListenerAdded) {
      CHeightRelayoutListener *Listener = new CHeightRelayoutListener(this);
      if (Listener != NULL) {
        ChildrenArea->AddObserver(Listener, kRelayoutMask);
        Listener->Release();  // the area holds it
        HeightListenerAdded = TRUE;
      }
    }
    OnHeightChanged();
  } else {
    Inner->SetHeight(Element->GetHeight());
    ChildrenArea->SetHeight(Element->GetHeight());
  }
}

VOID CTreeNodeContainer::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  if (NewData == NULL || Title == NULL) return;
  CHAR16 *Text = NULL;
  FormatTypedValue(Data, &Text, ValueType, BaseSignedDecimal);
  // Without a new text the title keeps the one it shows.
  if (Text == NULL) return;
  Title->SetText(Text);
  // A width sized to the text is its advance truncated: one pixel more
  // keeps the last glyph on the line.
  CElement *TitleElement = Title->GetElement();
  if (TitleElement->GetAutoWidth()) TitleElement->SetWidth(TitleElement->GetWidth() + 1);
  ToolkitFree(FormattedTitle);
  FormattedTitle = Text;
}

VOID CTreeNodeContainer::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  BOOLEAN Shown = NewState == WidgetNormal && FindParentNode() == NULL;
  if (Shown) {
    Excluded = FALSE;
    Element->SetAcceptsInput(TRUE);
    Element->SetNoParentRelayout(FALSE);
    Element->SetVisible(TRUE);
  } else {
    // A nested normal node waits for its parent to expand.
    Excluded = NewState != WidgetNormal;
    Element->SetAcceptsInput(FALSE);
    Element->SetNoParentRelayout(TRUE);
    Element->SetVisible(FALSE);
  }
  Expanded = FALSE;
}

VOID CTreeNodeContainer::OnWidthChanged() {
  if (Element == NULL || Inner == NULL) return;
  CElement *Parent = Element->GetParent();
  INT32 Width = Parent != NULL ? Parent->GetWidth() - 20 : Element->GetWidth() - 2 * InnerOffsetX;
  Inner->SetWidth(ToolkitMax(0, Width));
  if (ChildrenArea != NULL) ChildrenArea->SetWidth(Inner->GetWidth());
}

VOID CTreeNodeContainer::OnHeightChanged() {
  if (Element == NULL || Inner == NULL || ChildrenArea == NULL || Layout == NULL) return;
  if (ChildrenArea->GetAutoHeight()) {
    INT32 Height = Layout->ContentHeight;
    if (Height == LastContentHeight) return;
    LastContentHeight = Height;
    if (Height < 0) Height = 0;
    Inner->SetHeight(Height);
    ChildrenArea->SetHeight(Height);
    return;
  }
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  ChildrenArea->SetHeight(Inner->GetHeight());
}

VOID CTreeNodeContainer::ShowChildren(BOOLEAN Show) {
  if (ChildrenArea == NULL || ChildrenArea->GetFirstChild() == NULL) return;
  for (CElement *C = ChildrenArea->GetFirstChild()->GetNextSibling(); C != NULL;) {
    CElement *Next = C->GetNextSibling();
    CTreeNodeContainer *Node = TreeNodeOf(C);
    if (Node == NULL || !Node->Excluded) {
      C->SetAcceptsInput(Show);
      C->SetNoParentRelayout(!Show);
      C->SetVisible(Show);
    }
    C = Next;
  }
}

VOID CTreeNodeContainer::Collapse() {
  ShowChildren(FALSE);
  Expanded = FALSE;
}

VOID CTreeNodeContainer::Expand() {
  ShowChildren(TRUE);
  Expanded = TRUE;
}

VOID CTreeNodeContainer::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  CStyledView::Paint(Canvas);
  INT32 InnerWidth = Inner != NULL ? Inner->GetWidth() : 0;
  UINT32 Highlight = Focused ? 0x55FFFFFF : Hover != 0 ? 0x33FFFFFF : 0;
  if (Highlight != 0) {
    CGfxPaint P;
    P.SetColor(Highlight);
    Canvas->DrawRectCoords(0, 0, (float)InnerWidth, (float)kHeaderHeight, P);
  }
  const EFI_GUID *Package = Images[0].Package;
  CImageCache *Cache = GetImageCache();
  if (Hover != 0 && ImageIds[TreeImageButton] != 0 && ImageIds[TreeImageButtonHover] != 0 && Package != NULL) {
    UINT16 Id = ImageIds[ButtonHover ? TreeImageButtonHover : TreeImageButton];
    const CGfxBitmap *Image = LoadImageById(Cache, Package, Id);
    if (Image != NULL)
      Canvas->DrawBitmap(*Image, (float)(InnerWidth - 5 - Image->Width()), (float)(11 - Image->Height() / 2));
  }
  if (Expandable && Package != NULL) {
    UINT16 Id = ImageIds[Expanded ? TreeImageExpanded : TreeImageCollapsed];
    const CGfxBitmap *Image = Id != 0 ? LoadImageById(Cache, Package, Id) : NULL;
    CurrentImage = Image;
    if (Image != NULL) Canvas->DrawBitmap(*Image, 0, (float)(11 - Image->Height() / 2));
  }
}

VOID CTreeNodeContainer::OnClick(INT32 X, INT32 Y, UINT32, CElement *) {
  INT32 InnerWidth = Inner != NULL ? Inner->GetWidth() : 0;
  if (X <= 20) {
    if (!Expandable) return;
    if (Expanded) Collapse();
    else Expand();
    return;
  }
  if (InnerWidth - 23 < X && X <= InnerWidth && 1 <= Y && Y <= kHeaderHeight && Callback != NULL) FireCallback();
}

VOID CTreeNodeContainer::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal || Element == NULL) return;
  INT32 InnerWidth = Inner != NULL ? Inner->GetWidth() : 0;
  BOOLEAN InBox = InnerWidth - 15 < X && X <= InnerWidth - 5 && 7 <= Y && Y <= 21;
  if (InBox != ButtonHover) {
    ButtonHover = InBox;
  } else if (Hover == 1) {
    return;
  }
  CWidget::OnPointerHover(X, Y, Buttons, Hit);
  Element->Invalidate();
}

VOID CTreeNodeContainer::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal || Element == NULL) return;
  ButtonHover = FALSE;
  CWidget::OnPointerLeave(X, Y, Buttons, Hit);
  Element->Invalidate();
}

VOID CTreeNodeContainer::FireCallback() {
  if (CommandId == 0 || CommandId == WIDGET_NO_COMMAND_ALL_ONES || Element == NULL || !Element->GetFocusable())
    return;
  Report(WidgetEventActivate, NULL);
}

CTreeNodeContainer *CTreeNodeContainer::FindParentNode() const {
  for (CElement *A = Element != NULL ? Element->GetParent() : NULL; A != NULL; A = A->GetParent())
    if (CTreeNodeContainer *Node = TreeNodeOf(A)) return Node;
  return NULL;
}

CVerticalListContainer *CTreeNodeContainer::FindEnclosingList() const {
  for (CElement *A = Element != NULL ? Element->GetParent() : NULL; A != NULL; A = A->GetParent()) {
    CView *Owner = A->GetOwner();
    if (Owner != NULL && Owner->IsKindOf(&CVerticalListContainerClass)) return (CVerticalListContainer *)Owner;
  }
  return NULL;
}

CTreeNodeContainer *CTreeNodeContainer::FindPreviousNode(CTreeNodeContainer *Node, INT32 Start) {
  if (Node == NULL || Node->GetElement() == NULL) return NULL;
  CElement *E = Start == -1 ? Node->GetElement() : Node->GetElement()->GetPrevSibling();
  for (; E != NULL; E = E->GetPrevSibling()) {
    CTreeNodeContainer *Found = Candidate(E);
    if (Found == NULL) continue;
    if (Found->Expandable && Found->Expanded && Found->HasChildNodes()) {
      ElementList &Children = Found->Layout->Children;
      CTreeNodeContainer *Last = Children.Count() > 0 ? TreeNodeOf(Children[(UINT16)(Children.Count() - 1)]) : NULL;
      CTreeNodeContainer *Deeper = Last != NULL ? FindPreviousNode(Last, -1) : NULL;
      return Deeper != NULL ? Deeper : Found;
    }
    return Found;
  }
  return Node->FindParentNode();
}

CTreeNodeContainer *CTreeNodeContainer::FindNextNode(CTreeNodeContainer *Node, INT32 Start) {
  // Each step goes up one level, so the walk ends at the root.
  for (; Node != NULL && Node->GetElement() != NULL; Node = Node->FindParentNode(), Start = -1) {
    CElement *Own = Node->GetElement();
    if (Start != -1 && !Node->Excluded && Node->Expandable && Node->Expanded && Node->HasChildNodes() &&
        Node->Layout->Children.Count() > 0) {
      for (CElement *E = Node->Layout->Children[0]; E != NULL; E = E->GetNextSibling())
        if (CTreeNodeContainer *Found = Candidate(E)) return Found;
    }
    for (CElement *E = Own->GetNextSibling(); E != NULL; E = E->GetNextSibling())
      if (CTreeNodeContainer *Found = Candidate(E)) return Found;
  }
  return NULL;
}

VOID CTreeNodeContainer::ScrollIntoList(CElement *Content, CElement *Node, CElement *Viewport, UINT32 Mode) {
  if (Content == NULL || Node == NULL || Viewport == NULL) return;
  INT32 Y = Content->GetY() - Node->GetAbsoluteY() + Viewport->GetAbsoluteY();
  if (Mode == 2) Y += Viewport->GetHeight() - kHeaderHeight;
  else if (Mode != 1) return;
  Content->SetY(Y);
}

VOID CTreeNodeContainer::OnFocus() {
  CWidget::OnFocus();
  if (Element == NULL) return;
  CVerticalListContainer *List = FindEnclosingList();
  CElement *View = List != NULL ? List->GetViewportElement() : NULL;
  if (View != NULL) {
    INT32 NodeY = Element->GetAbsoluteY(), ViewY = View->GetAbsoluteY();
    if (View->GetHeight() + ViewY < NodeY + kHeaderHeight) ScrollIntoList(List->Content, Element, View, 2);
    else if (NodeY < ViewY) ScrollIntoList(List->Content, Element, View, 1);
  }
  Element->Invalidate();
}

VOID CTreeNodeContainer::OnBlur() {
  CWidget::OnBlur();
  if (Element != NULL) Element->Invalidate();
}

VOID CTreeNodeContainer::PageUp() {
  CVerticalListContainer *List = FindEnclosingList();
  CElement *View = List != NULL ? List->GetViewportElement() : NULL;
  if (View == NULL) return;
  CElement *Content = List->Content;
  INT32 Amount = ToolkitMin(-Content->GetY(), View->GetHeight());
  if (Amount <= 0) return;
  INT32 Start = Content->GetY();
  CUpdateList *Updates = GetUpdateList();
  for (CTreeNodeContainer *Current = this; Content->GetY() < Start + Amount;) {
    Current = FindPreviousNode(Current, 0);
    if (Current == NULL) break;
    FocusNode(Current);
    // The focus change scrolls the list; the content's place is read after it.
    if (Updates != NULL) Updates->ProcessUpdateList();
  }
}

VOID CTreeNodeContainer::PageDown() {
  CVerticalListContainer *List = FindEnclosingList();
  CElement *View = List != NULL ? List->GetViewportElement() : NULL;
  if (View == NULL) return;
  CElement *Content = List->Content;
  INT32 Amount = Content->GetHeight() + Content->GetY() - View->GetHeight();
  if (Amount < 1) return;
  Amount = ToolkitMin(Amount, View->GetHeight());
  INT32 Start = Content->GetY();
  CUpdateList *Updates = GetUpdateList();
  for (CTreeNodeContainer *Current = this; Content->GetY() > Start - Amount;) {
    Current = FindNextNode(Current, 0);
    if (Current == NULL) break;
    FocusNode(Current);
    if (Updates != NULL) Updates->ProcessUpdateList();
  }
}

BOOLEAN CTreeNodeContainer::HandleAction(UINT32 Action) {
  switch (Action) {
    case ActionLeft:
      if (!Expandable) return CWidget::HandleAction(Action);
      Collapse();
      return TRUE;
    case ActionRight:
      if (!Expandable) return CWidget::HandleAction(Action);
      Expand();
      return TRUE;
    case ActionUp: FocusNode(FindPreviousNode(this, 0)); return TRUE;
    case ActionDown: FocusNode(FindNextNode(this, 0)); return TRUE;
    case ActionPageUp: PageUp(); return TRUE;
    case ActionPageDown: PageDown(); return TRUE;
    case ActionTab:
      if (Element != NULL) Element->PostEventToOwnerAncestor(EventNextField);
      return TRUE;
    case ActionEnter:
      if (Callback != NULL) FireCallback();
      return TRUE;
    default: return FALSE;
  }
}

VOID CTreeNodeContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  switch (Code) {
    case EventChildSizeChanged: {
      CElement *Parent = Element->GetParent();
      if (Parent != NULL && Parent->GetLayout() != NULL) {
        Parent->GetLayout()->Reorder(Parent);
        Element->PostEventToOwnerAncestor(EventChildSizeChanged);
      }
      return;
    }
    case EventNavigateUp: HandleAction(ActionUp); return;
    case EventNavigateDown: HandleAction(ActionDown); return;
    case EventScrollIntoView:
    case EventNextField: Element->PostEventToOwnerAncestor(Code); return;
    case EventCollapseAll:
    case EventExpandAll: {
      CVerticalListContainer *List = FindEnclosingList();
      if (List != NULL) {
        CElement *First = List->Content->GetFirstChild();
        while (First != NULL && !First->GetVisible()) First = First->GetNextSibling();
        if (First == Element) OnFocus();
      }
      if (Code == EventCollapseAll) Collapse();
      else Expand();
      Element->Invalidate();
      return;
    }
    case EventFocusGained: {
      if (Layout != NULL) Layout->FocusedChildIndex = Layout->Children.IndexOf(gWidgets.LastFocusedElement);
      PassFocusUp(FALSE);
      return;
    }
    default: return;
  }
}
