// The item list, its rows and the sub-item control (ItemList.h).
#include "toolkit/widgets/ItemList.h"

#include "toolkit/GuiManager.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/ClockDisplay.h"
#include "toolkit/widgets/DateTimeEdit.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CListRow, &CTextControlClass);
TOOLKIT_CLASS_RECORD(CListItem, &CListRowClass);
TOOLKIT_CLASS_RECORD(CItemList, &CWidgetClass);
TOOLKIT_CLASS_RECORD(CSubItemControl, &CTwoElementControlClass);

ListPopupState gListPopup = {0, 0, 0};

namespace {

// Stacks the visible rows from the top, without gaps, and makes the
// content as tall as they are.
class CRowStackLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  VOID LayoutChildren(CElement *Container) override {
    if (InPass || Container == NULL) return;
    InPass = TRUE;
    INT32 Y = 0;
    for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
      if (!C->GetVisible() || C->GetNoParentRelayout()) continue;
      C->SetY(Y);
      Y += C->GetHeight();
    }
    if (SizesOwnHeight(Container)) Container->SetHeight(Y);
    InPass = FALSE;
  }
  VOID OnChildAdded(CElement *Container, CElement *) override { LayoutChildren(Container); }
  VOID OnChildRemoved(CElement *Container, CElement *) override { LayoutChildren(Container); }
  VOID AddRef() override { RefCount++; }
  INT32 Release() override {
    INT32 Left = --RefCount;
    if (Left == 0) delete this;
    return Left;
  }
  INT32 RefCount = 1;
  BOOLEAN InPass = FALSE;
};

UINT32 TextLength(const CHAR16 *Text, UINT32 Limit) {
  UINT32 N = 0;
  while (N < Limit && Text[N] != 0) N++;
  return N;
}

CHAR16 *CopyChars(const CHAR16 *Text, UINT32 Length) {
  CHAR16 *Out = (CHAR16 *)ToolkitAllocateZero(((UINTN)Length + 1) * sizeof(CHAR16));
  if (Out != NULL) ToolkitCopyMem(Out, Text, (UINTN)Length * sizeof(CHAR16));
  return Out;
}

}  // namespace

// Colour tags.

UINT32 HexDigitAt(const CHAR16 *Text, UINT32 At) {
  CHAR16 C = Text[At];
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return 0;
}

BOOLEAN HasColourTag(const CHAR16 *Text) {
  return Text != NULL && Text[0] == u'[' && Text[1] == u':' && Text[2] == u'C';
}

BOOLEAN ParseColourTag(const CHAR16 *Text, ColourTag *Out) {
  if (!HasColourTag(Text) || Out == NULL) return FALSE;
  // The tag's fields are read only when the text reaches its shown part.
  UINT32 Available = TextLength(Text, 0xFFFF);
  if (Available < COLOUR_TAG_TEXT_AT) return FALSE;
  UINT32 N = HexDigitAt(Text, COLOUR_TAG_LENGTH_AT) * 16 + HexDigitAt(Text, COLOUR_TAG_LENGTH_AT + 1);
  UINT32 Text32 = 0, Back32 = 0;
  for (UINT32 I = 0; I < 8; I++) {
    Text32 = Text32 * 16 + HexDigitAt(Text, COLOUR_TAG_TEXT_COLOUR_AT + I);
    Back32 = Back32 * 16 + HexDigitAt(Text, COLOUR_TAG_BACK_COLOUR_AT + I);
  }
  Out->Length = ToolkitMin(N, Available - COLOUR_TAG_TEXT_AT);
  Out->TextColour = Text32;
  Out->BackColour = Back32;
  Out->Text = Text + COLOUR_TAG_TEXT_AT;
  return TRUE;
}

BOOLEAN IsBracketTagText(const CHAR16 *Text);

BOOLEAN HasHiddenThirdEntry(const ListValue *Value) {
  if (Value == NULL || Value->Count != 3 || Value->Entries == NULL) return FALSE;
  return IsBracketTagText((const CHAR16 *)Value->Entries[2].Data);
}

// A bracket tag: '[' ':' at 0 and 1, ']' at 12; the text is read only as
// far as it goes.
BOOLEAN IsBracketTagText(const CHAR16 *Text) {
  if (Text == NULL || TextLength(Text, 13) < 13) return FALSE;
  return Text[0] == u'[' && Text[1] == u':' && Text[12] == u']';
}

// Listeners.

INT32 ListItemListener::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

ItemListListener *ItemListListener::Create(CWidget *List) {
  ItemListListener *L = new ItemListListener();
  if (L != NULL) L->Target = List;
  return L;
}

VOID ItemListListener::Invoke(UINT32 Index) {
  if (Target != NULL) ((CItemList *)Target)->FireItemChosen(Index);
}

SubItemListener *SubItemListener::Create(CWidget *Target) {
  SubItemListener *L = new SubItemListener();
  if (L != NULL) L->Target = Target;
  return L;
}

VOID SubItemListener::Invoke(UINT32) { FireActivated(Target); }

// Rows.

CListRow *CListRow::Create(CElement *Parent, INT32 Width) {
  CListRow *View = new CListRow();
  return Finish(View, View != NULL ? View->Construct(Parent, Width) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CListRow::Construct(CElement *Parent, INT32 Width) {
  EFI_STATUS Status = CTextControl::Construct(Parent);
  SetClassRecord(&CListRowClass);
  if (EFI_ERROR(Status)) return Status;
  Element->SetX(0);
  Element->SetY(0);
  Element->SetWidth(Width);
  Element->SetHeight(0);
  Inner->SetHMargin(0);
  Inner->SetVMargin(0);
  Text->WidgetByteB = 0;
  Text->RightExtra = 10;
  Text->GetElement()->SetTextColor(0xFFFFFFFF);
  Element->SetAcceptsInput(TRUE);
  Element->SetFocusable(TRUE);
  return EFI_SUCCESS;
}

CListRow::~CListRow() {
  if (Listener != NULL) Listener->Release();
  Listener = NULL;
}

VOID CListRow::OnClick(INT32, INT32, UINT32, CElement *) { OnSelect(); }

VOID CListRow::OnFocus() {
  Focused = TRUE;
  UpdateStateColors();
}

VOID CListRow::OnSelect() {
  if (Listener != NULL) Listener->Invoke(Index);
}

VOID CListRow::ApplyAttributes(const AttributeNode *List) {
  CTextControl::ApplyAttributes(List);
  if (Text == NULL || Element == NULL) return;
  Text->GetElement()->SetAutoHeight(TRUE);
  if (Element->GetParent() != NULL) Text->GetElement()->SetWidth(Element->GetParent()->GetWidth());
}

VOID CListRow::SetListener(ListItemListener *NewListener, UINT32 NewIndex) {
  if (NewListener != NULL) NewListener->AddRef();
  if (Listener != NULL) Listener->Release();
  Listener = NewListener;
  Index = NewIndex;
}

CListItem *CListItem::Create(CElement *Parent) {
  CListItem *View = new CListItem();
  EFI_STATUS Status =
      View != NULL ? View->Construct(Parent, Parent != NULL ? Parent->GetWidth() : 0) : EFI_OUT_OF_RESOURCES;
  if (!EFI_ERROR(Status)) {
    View->SetClassRecord(&CListItemClass);
    SubItemListener *L = SubItemListener::Create(View);
    if (L == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
    } else {
      View->SetListener(L, 0);
      L->Release();
    }
  }
  return Finish(View, Status);
}

BOOLEAN CListItem::HandleAction(UINT32 Action) {
  if (Action == ActionTab) return FALSE;
  if (Action == ActionEnter) {
    OnSelect();
    return TRUE;
  }
  return CWidget::HandleAction(Action);
}

VOID CListItem::OnFocus() {
  Focused = TRUE;
  CWidget::OnFocus();
  UpdateStateColors();
}

// The list.

CItemList *CItemList::Create(CElement *Parent) {
  CItemList *View = new CItemList();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CItemList::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CItemListClass);
  if (EFI_ERROR(Status)) return Status;
  Viewport = CElement::Create(Inner);
  Content = Viewport != NULL ? CElement::Create(Viewport) : NULL;
  CRowStackLayout *Layout = Content != NULL ? new CRowStackLayout() : NULL;
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Viewport->SetClipChildren(TRUE);
  Viewport->SetAcceptsInput(TRUE);
  Content->SetAutoSize(TRUE);
  Content->SetAutoHeight(TRUE);
  Content->SetLayout(Layout);
  Layout->Release();
  RowLayout = Layout;
  FillColour = 0xFF000000;
  BorderColour = 0xFFFFFFFF;
  Element->SetFill(TRUE);
  Element->SetStroke(TRUE);
  Element->SetShadow(TRUE);
  OnXChanged();
  OnYChanged();
  return EFI_SUCCESS;
}

// The rows belong to the element tree; the list owns only its array of them.
CItemList::~CItemList() {
  ToolkitFree(Rows);
  Rows = NULL;
  RowCount = 0;
}

BOOLEAN CItemList::ApplyColourAttribute(const AttributeNode *Node) {
  static const UINT32 kOwnRows[3] = {RowNormal, RowFocused, RowHover};
  UINT32 Id = Node->AttributeId, V = AttributeU32(Node);
  if (Id >= 1010 && Id <= 1015) {
    UINT32 Row = kOwnRows[(Id - 1010) / 2];
    if ((Id - 1010) % 2 == 0) TextColours[Row] = V;
    else BackgroundColours[Row] = V;
    return TRUE;
  }
  if (Id >= 1016 && Id <= 1023) {
    if ((Id - 1016) % 2 == 0) RowTextOverrides[(Id - 1016) / 2] = V;
    else RowBackOverrides[(Id - 1016) / 2] = V;
    return TRUE;
  }
  return FALSE;
}

VOID CItemList::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) {
    if (ApplyColourAttribute(Node)) continue;
    if (Node->AttributeId == 390 && Content != NULL) {
      Content->SetAutoHeight(AttributeByte(Node) != 0);
      Content->SetAutoSize(AttributeByte(Node) != 0);
    } else if (Node->AttributeId == 408) {
      CancelOnOutsideRelease = AttributeByte(Node) != 0;
    }
  }
}

// Geometry.

VOID CItemList::OnWidthChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  // The rows take the content's width, so it follows the list's even while
  // the content sizes its height to them.
  if (Content != NULL) Content->SetWidth(ToolkitMax(0, Inner->GetWidth() - 4));
  if (Viewport != NULL) Viewport->SetWidth(ToolkitMax(0, Inner->GetWidth() - 4));
  // Rows made before the list had its width (a value set before the
  // attributes) follow it, so their texts do not stay zero wide.
  for (INT32 I = 0; Content != NULL && I < RowCount; I++) {
    CListRow *Row = RowAt(I);
    if (Row == NULL || Row->GetElement()->GetWidth() == Content->GetWidth()) continue;
    Row->GetElement()->SetWidth(Content->GetWidth());
    Row->Text->GetElement()->SetWidth(ToolkitMax(0, Content->GetWidth() - 10));
    // The text is measured again at its new width.
    Row->SetData(Row->Data);
  }
  if (Content != NULL) Content->DoLayout();
}

VOID CItemList::OnHeightChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Content != NULL && !Content->GetAutoHeight()) Content->SetHeight(Inner->GetHeight());
  if (Viewport != NULL) Viewport->SetHeight(ToolkitMax(0, Inner->GetHeight() - 2 * Margin));
}

VOID CItemList::OnXChanged() {
  if (Viewport != NULL && Inner != NULL) Viewport->SetX(Inner->GetX() + 1);
}

VOID CItemList::OnYChanged() {
  if (Viewport != NULL && Inner != NULL) Viewport->SetY(Inner->GetY() + Margin);
}

// Rows and values.

CListRow *CItemList::MakeRow(UINT32 I) {
  CListRow *Row = CListRow::Create(Content, Content->GetWidth());
  if (Row == NULL) return NULL;
  static const UINT32 kRows[4] = {RowNormal, RowFocused, RowHover, RowHoverFocused};
  for (UINT32 K = 0; K < 4; K++) {
    UINT32 T = RowTextOverrides[K] != 0 ? RowTextOverrides[K] : TextColours[kRows[K]];
    UINT32 B = RowBackOverrides[K] != 0 ? RowBackOverrides[K] : BackgroundColours[kRows[K]];
    if (T != 0) Row->TextColours[kRows[K]] = T;
    if (B != 0) Row->BackgroundColours[kRows[K]] = B;
  }
  if (TextColours[RowDisabled] != 0) Row->TextColours[RowDisabled] = TextColours[RowDisabled];
  if (FontSize != 0) {
    Row->FontSize = FontSize;
    Row->Text->FontSize = (INT32)FontSize;
  }
  if (FontFamily != NULL) Row->Text->FontFamily = FontFamily;
  ItemListListener *L = ItemListListener::Create(this);
  if (L != NULL) {
    Row->SetListener(L, I);
    L->Release();
  }
  return Row;
}

VOID CItemList::SetValue(VOID *NewValue) {
  // 1.
  CWidget::SetValue(NewValue);
  // 2.
  ListValue *V = (ListValue *)Value;
  if (V == NULL || ValueKind != ValueKindFlagged || V->Entries == NULL || Content == NULL) return;
  // 3.
  VisibleRows = ITEM_LIST_VISIBLE_ROWS;
  INT32 Count = HasHiddenThirdEntry(V) ? 2 : V->Count;
  CListRow **NewRows = (CListRow **)ToolkitAllocateZero(sizeof(CListRow *) * (UINTN)ToolkitMax(Count, 1));
  if (NewRows == NULL) return;
  ToolkitFree(Rows);
  Rows = NewRows;
  RowCount = Count;
  if (RowCount < ITEM_LIST_VISIBLE_ROWS) VisibleRows = (INT16)RowCount;
  // 4. Rows are reused in order.
  INT32 Total = 0;
  CElement *Child = Content->GetFirstChild();
  for (INT32 I = 0; I < Count; I++) {
    CListRow *Row = NULL;
    if (Child != NULL) {
      Row = (CListRow *)Child->GetOwner();
      Child = Child->GetNextSibling();
      if (Row != NULL) Row->SetListener(Row->Listener, (UINT32)I);
    } else {
      Row = MakeRow((UINT32)I);
    }
    Rows[I] = Row;
    if (Row == NULL) continue;
    const ListEntry &E = V->Entries[I];
    Row->SetValueType(E.ValueType);
    CElement *TextElement = Row->Text->GetElement();
    TextElement->SetAutoHeight(TRUE);
    TextElement->SetWidth(ToolkitMax(0, Content->GetWidth() - 10));
    ColourTag Tag;
    if (HasColourTag((const CHAR16 *)E.Data)) {
      if (ParseColourTag((const CHAR16 *)E.Data, &Tag) && Tag.Length != 0) {
        CHAR16 *Shown = CopyChars(Tag.Text, Tag.Length);
        if (Shown != NULL) {
          Row->SetValueType(ValueString);
          Row->SetData(Shown);
          Row->TextColours[RowNormal] = Tag.TextColour;
          Row->BackgroundColours[RowNormal] = Tag.BackColour;
          Row->OnFocus();
          Row->OnBlur();
        }
      }
    } else {
      Row->SetData(E.Data);
    }
    if (I < VisibleRows) Total += TextElement->GetHeight();
    TextElement->SetX(10);
  }
  // Rows of an earlier, longer value are no longer in the list: they go,
  // so none of them stays on the screen or answers the pointer.
  while (Child != NULL) {
    CElement *Next = Child->GetNextSibling();
    Content->RemoveChild(Child);
    Child = Next;
  }
  Content->DoLayout();
  // 5.
  if (Element == NULL) return;
  if (Content->GetAutoHeight()) {
    if (Total > 0) Element->SetHeight(Total + 8);
  } else {
    Element->SetHeight(Inner->GetHeight() + 8);
  }
}

VOID CItemList::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  if (Data == NULL || ValueType != ValueStringAlt) return;
  ChosenIndex = *(const INT16 *)Data;
  if (ChosenIndex < 0 || ChosenIndex >= RowCount) return;
  if (CListRow *Current = RowAt(CurrentIndex)) Current->OnBlur();
  CurrentIndex = ChosenIndex;
}

VOID CItemList::OnFocus() {
  CWidget::OnFocus();
  if (CListRow *Row = RowAt(CurrentIndex)) Row->OnFocus();
}

VOID CItemList::OnBlur() {
  CWidget::OnBlur();
  if (CListRow *Row = RowAt(CurrentIndex)) Row->OnBlur();
}

// Input.

VOID CItemList::FireItemChosen(UINT32 Index) {
  if (Callback == NULL || Element == NULL || !Element->GetFocusable()) return;
  if (gListPopup.GuiPopupActive == 1) {
    gListPopup.PopupChosenIndex = Index;
    gListPopup.PopupChoiceMade = 1;
    CGuiManager *Gui = GetGuiManager();
    if (Gui != NULL) Gui->ModalExitFlag = TRUE;
    return;
  }
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WidgetEventActivate;
  UINT32 Word = Index;
  Callback(CommandId, &Event, &Word);
}

VOID CItemList::ReportCancel() {
  if (Callback == NULL || Element == NULL || !Element->GetFocusable()) return;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WIDGET_EVENT_CANCEL;
  Callback(CommandId, &Event, NULL);
}

VOID CItemList::MoveHighlight(INT32 To) {
  if (CListRow *Old = RowAt(CurrentIndex)) Old->OnBlur();
  CurrentIndex = (INT16)To;
  if (CListRow *New = RowAt(CurrentIndex)) New->OnFocus();
}

VOID CItemList::BringIntoView(INT32 Index, UINT32 Edge) {
  CListRow *Row = RowAt(Index);
  if (Row == NULL || Inner == NULL || Content == NULL) return;
  CElement *Item = Row->Text->GetElement();
  INT32 Top = Item->GetAbsoluteY(), InnerTop = Inner->GetAbsoluteY();
  BOOLEAN Outside = Edge == 1 ? Top < InnerTop : Top + Item->GetHeight() > InnerTop + Inner->GetHeight();
  if (Outside) AnimateIntoView(Content, Item, Inner, (INT32)((float)Margin * gScreenScale.Y), 0, Edge);
}

VOID CItemList::StepChosen(BOOLEAN Forward) {
  ListValue *V = (ListValue *)Value;
  INT32 Count = V != NULL ? V->Count : 0;
  INT32 Hidden = HasHiddenThirdEntry(V) ? 1 : 0;
  if (Forward) CurrentIndex = (INT16)(CurrentIndex < Count - 1 - Hidden ? CurrentIndex + 1 : 0);
  else CurrentIndex = (INT16)(CurrentIndex < 1 ? Count - Hidden - 1 : CurrentIndex - 1);
  ChosenIndex = CurrentIndex;
  Element->SetFocusable(TRUE);
  if (CListRow *Row = RowAt(CurrentIndex)) Row->OnSelect();
  Element->SetFocusable(FALSE);
}

BOOLEAN CItemList::HandleAction(UINT32 Action) {
  ListValue *V = (ListValue *)Value;
  BOOLEAN Empty = V == NULL || RowCount == 0 || Rows == NULL;
  if (Empty) {
    switch (Action) {
      case ActionUp:
      case ActionDown:
      case ActionPageUp:
      case ActionPageDown:
      case ActionEnter:
      case ActionPlus:
      case ActionMinus:
      case ActionHome:
      case ActionEnd: return TRUE;
      case ActionEsc: ReportCancel(); return TRUE;
      case ActionTab: return CWidget::HandleAction(Action);
      default: return FALSE;
    }
  }
  INT32 Count = V->Count;
  INT32 Hidden = HasHiddenThirdEntry(V) ? 1 : 0;
  INT32 InnerTop = Inner->GetAbsoluteY(), InnerBottom = InnerTop + Inner->GetHeight();
  switch (Action) {
    case ActionUp:
      if (CurrentIndex > 0) MoveHighlight(CurrentIndex - 1);
      else if (CListRow *Row = RowAt(CurrentIndex)) Row->OnFocus();
      BringIntoView(CurrentIndex, 1);
      return TRUE;
    case ActionDown:
      if (CurrentIndex >= Count) return TRUE;
      if (CurrentIndex < Count - 1 - Hidden) MoveHighlight(CurrentIndex + 1);
      else if (CListRow *Row = RowAt(CurrentIndex)) Row->OnFocus();
      BringIntoView(CurrentIndex, 2);
      return TRUE;
    case ActionPageUp:
      if (Hidden == 1 || CurrentIndex < 1) return TRUE;
      for (INT32 J = CurrentIndex; J >= 0; J--) {
        CListRow *Row = RowAt(J);
        if (Row == NULL || Row->Text->GetElement()->GetAbsoluteY() >= InnerTop) continue;
        MoveHighlight(ToolkitMax(0, J - VisibleRows + 1));
        BringIntoView(CurrentIndex, 1);
        break;
      }
      return TRUE;
    case ActionPageDown:
      if (Hidden == 1) return TRUE;
      for (INT32 I = CurrentIndex; I <= Count - 1 && I < RowCount; I++) {
        CListRow *Row = RowAt(I);
        if (Row == NULL) continue;
        CElement *T = Row->Text->GetElement();
        if (T->GetAbsoluteY() + T->GetHeight() <= InnerBottom) continue;
        MoveHighlight(ToolkitMin(RowCount - 1, I + VisibleRows - 1));
        BringIntoView(CurrentIndex, 2);
        break;
      }
      return TRUE;
    case ActionTab: return CWidget::HandleAction(Action);
    case ActionEnter:
      if (CListRow *Row = RowAt(CurrentIndex)) Row->OnSelect();
      return TRUE;
    case ActionPlus: StepChosen(TRUE); return TRUE;
    case ActionMinus: StepChosen(FALSE); return TRUE;
    case ActionEsc:
      ReportCancel();
      if (CListRow *Row = RowAt(CurrentIndex)) Row->OnBlur();
      if (CListRow *Row = RowAt(ChosenIndex)) Row->OnFocus();
      return TRUE;
    case ActionHome:
      MoveHighlight(0);
      BringIntoView(0, 1);
      return TRUE;
    case ActionEnd:
      MoveHighlight(RowCount - 1);
      BringIntoView(RowCount - 1, 2);
      return TRUE;
    default: return FALSE;
  }
}

VOID CItemList::OnPointerUpElsewhere(INT32, INT32, UINT32, CElement *) {
  if (CancelOnOutsideRelease) ReportCancel();
}

// The sub-item control.

CSubItemControl *CSubItemControl::Create(CElement *Parent) {
  CSubItemControl *View = new CSubItemControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CSubItemControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CTwoElementControl::Construct(Parent);
  SetClassRecord(&CSubItemControlClass);
  if (EFI_ERROR(Status)) return Status;
  Listener = SubItemListener::Create(this);
  return Listener != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CSubItemControl::~CSubItemControl() {
  if (Listener != NULL) Listener->Release();
  Listener = NULL;
}

VOID CSubItemControl::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State == WidgetNormal) OnSelect();
}

VOID CSubItemControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  TrackLeave(X, Y, Buttons, Hit);
}

BOOLEAN CSubItemControl::HandleAction(UINT32 Action) {
  if (Action != ActionEnter) return CWidget::HandleAction(Action);
  OnSelect();
  return TRUE;
}

VOID CSubItemControl::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CSubItemControl::OnBlur() {
  CWidget::OnBlur();
  UpdateStateColors();
}

VOID CSubItemControl::OnSelect() {
  if (Listener != NULL) Listener->Invoke(0);
  UpdateStateColors();
}

VOID CSubItemControl::ShowId(CElement *Target, UINT32 Slot) {
  if (Target == NULL || Images[0].Package == NULL) return;
  Target->SetVisible(TRUE);
  Target->SetAlpha(255);
  Target->SetDrawImage(TRUE);
  Target->SetImageById(Images[0].Package, Images[Slot].Id);
}

VOID CSubItemControl::UpdateStateColors() {
  // All pictures come from the package of the normal image.
  UINT32 First, Second = WIDGET_IMAGE_SLOTS;
  if (State == WidgetDisabled || DisabledLook) {
    First = On ? 3 : 0;
  } else if (Hover) {
    if (!HasHoverContent) return;
    First = On ? 4 : 1;
  } else if (Focused) {
    First = On ? 3 : 1;
    if (On) Second = 1;
  } else {
    First = On ? 3 : 0;
  }
  ShowId(Base, First);
  if (Second == WIDGET_IMAGE_SLOTS) {
    if (Overlay != NULL) Overlay->SetVisible(FALSE);
  } else {
    ShowId(Overlay, Second);
  }
}
