// The widget base (Widget.h): construction, attributes, states and their
// colours, navigation events, focus chains and the move animation.
#include "toolkit/widgets/Widget.h"

#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/RenderManager.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CWidget, &CStyledViewClass);

WidgetModuleState gWidgets = {NULL, 1, 0};

namespace {

const EFI_GUID kToolkitImagePackage = TOOLKIT_IMAGE_PACKAGE_GUID;

// Content-file attributes by row; the disabled row has none.
const UINT32 kContentFileAttributes[kWidgetStateRows] = {313, 324, 0, 326, 327};

VOID FreeAndClear(EFI_GUID **Buffer) {
  ToolkitFree(*Buffer);
  *Buffer = NULL;
}

UINT64 ReadLittleEndian(const AttributeNode *Node, UINT32 Width) {
  if (Node == NULL) return 0;
  UINT64 Value = 0;
  UINT32 N = Node->Size < Width ? Node->Size : Width;
  for (UINT32 I = 0; I < N; I++) Value |= (UINT64)Node->Value()[I] << (8 * I);
  return Value;
}

}  // namespace

UINT32 AttributeU32(const AttributeNode *Node) { return (UINT32)ReadLittleEndian(Node, 4); }
UINT16 AttributeU16(const AttributeNode *Node) { return (UINT16)ReadLittleEndian(Node, 2); }
UINT8 AttributeByte(const AttributeNode *Node) { return (UINT8)ReadLittleEndian(Node, 1); }

BOOLEAN AttributeGuid(const AttributeNode *Node, EFI_GUID *Out) {
  if (Node == NULL || Out == NULL || Node->Size < sizeof(EFI_GUID)) return FALSE;
  ToolkitCopyMem(Out, Node->Value(), sizeof(EFI_GUID));
  return TRUE;
}

// A text without its terminator still ends: the copy has room for one more.
CHAR16 *AttributeText(const AttributeNode *Node) {
  if (Node == NULL) return NULL;
  UINTN Chars = Node->Size / sizeof(CHAR16);
  CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero((Chars + 1) * sizeof(CHAR16));
  if (Text != NULL) ToolkitCopyMem(Text, Node->Value(), Chars * sizeof(CHAR16));
  return Text;
}

CWidget *CWidget::Create(CElement *Parent) {
  CWidget *View = new CWidget();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CWidget::Construct(CElement *Parent) {
  EFI_STATUS Status = CStyledView::Construct(Parent);
  SetClassRecord(&CWidgetClass);
  // The move animation is set up before anything can fail, so the
  // destructor always finds it in a known state.
  MoveAnimation.Duration = WIDGET_MOVE_DURATION_MS;
  MoveAnimation.Easing = EaseInCubic;
  MoveAnimation.Target = this;
  MoveAnimation.Id = 0;
  if (EFI_ERROR(Status)) return Status;
  InnerOffsetX = InnerOffsetY = 0;
  CornerRadius = 0;
  Margin = 3;
  FillColour = 0;
  BorderColour = 0;
  // A package buffer that cannot be had leaves its slot without images.
  for (UINT32 I = 0; I < WIDGET_IMAGE_SLOTS; I++) {
    Images[I].Package = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
    if (Images[I].Package != NULL) *Images[I].Package = kToolkitImagePackage;
  }
  Inner->SetHMargin(0);
  Inner->SetVMargin(0);
  PlaceInner();
  Element->SetAcceptsInput(TRUE);
  Element->SetFill(FALSE);
  Element->SetStroke(FALSE);
  Element->SetShadow(FALSE);
  // A normal widget is enabled, so the focus searches find it.
  Element->SetEnabled(TRUE);
  return EFI_SUCCESS;
}

CWidget::~CWidget() {
  ToolkitFree(Data);
  Data = NULL;
  ReleaseValue(Value, ValueKind);
  Value = NULL;
  for (UINT32 I = 0; I < kWidgetStateRows; I++) FreeAndClear(&ContentFiles[I]);
  ToolkitFree(FontFamily);
  FontFamily = NULL;
  for (UINT32 I = 0; I < WIDGET_IMAGE_SLOTS; I++) FreeAndClear(&Images[I].Package);
  StopAnimation(&MoveAnimation);
  HoldMovedElement(NULL);
}

// An element that leaves the widget is no longer the last focused one.
VOID CWidget::SetElement(CElement *NewElement) {
  if (NewElement == NULL && Element != NULL && gWidgets.LastFocusedElement == Element)
    gWidgets.LastFocusedElement = NULL;
  CStyledView::SetElement(NewElement);
}

BOOLEAN CWidget::SyncSelectedFlag() {
  Selected = Element != NULL ? Element->GetSelected() : FALSE;
  return Selected;
}

VOID CWidget::SetData(VOID *NewData) {
  if (Data != NULL && Data != NewData) ToolkitFree(Data);
  Data = NewData;
}

VOID CWidget::SetValue(VOID *NewValue) {
  if (Value != NULL && Value != NewValue) ReleaseValue(Value, ValueKind);
  Value = NewValue;
}

VOID CWidget::SetState(UINT32 NewState) {
  State = NewState;
  if (Element == NULL) return;
  Element->SetVisible(NewState != WidgetHidden);
  Element->SetEnabled(NewState == WidgetNormal);
}

VOID CWidget::SetFocusable(BOOLEAN Focusable) {
  if (Element != NULL) Element->SetFocusable(Focusable);
}

VOID CWidget::RequestFocus() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && Element != NULL && Element->GetFocusable()) Gui->AddFocusElement(Element, State == WidgetNormal);
}

UINT16 CWidget::GetLastKeyChar() {
  CGuiManager *Gui = GetGuiManager();
  return Gui != NULL ? Gui->LastKey.UnicodeChar : 0;
}

UINT16 CWidget::GetLastKeyScanCode() {
  CGuiManager *Gui = GetGuiManager();
  return Gui != NULL ? Gui->LastKey.ScanCode : 0;
}

const KEY_CODE_RECORD *CWidget::GetLastKey(BOOLEAN Extended) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui == NULL || (Extended && Gui->KeyCodeInput == NULL)) return NULL;
  return &Gui->LastKey;
}

namespace {
// Calls Step on every key listener of the GUI manager, in slot order.
template <class Fn> VOID ForEachKeyListener(Fn Step) {
  CGuiManager *Gui = GetGuiManager();
  for (UINT32 I = 0; Gui != NULL && I < GUI_LISTENER_SLOTS; I++)
    if (Gui->KeyListeners[I] != NULL) Step(Gui->KeyListeners[I]);
}
}  // namespace

VOID CWidget::FindFocusable(UINT8 Kind, CElement **Out) {
  if (Out != NULL) ForEachKeyListener([&](CKeyListener *L) { L->GetNeighbour(Kind, Out); });
}

VOID CWidget::ReorderFocusChain(CElement **Elements, UINT32 Count) {
  ForEachKeyListener([&](CKeyListener *L) { L->Reorder(Elements, Count); });
}

VOID CWidget::InsertIntoFocusChain(CElement *Anchor, CElement **Elements, UINT32 Count) {
  ForEachKeyListener([&](CKeyListener *L) { L->InsertAfter(Anchor, Elements, Count); });
}

VOID CWidget::RemoveFromFocusChain(CElement *Anchor, CElement **Elements, UINT32 Count) {
  ForEachKeyListener([&](CKeyListener *L) { L->RemoveRange(Anchor, Elements, Count); });
}

BOOLEAN CWidget::CanReport() const {
  return Callback != NULL && CommandId != 0 && CommandId != WIDGET_NO_COMMAND_ALL_ONES;
}

UINTN CWidget::Report(UINT32 Kind, VOID *Extra) {
  if (!CanReport()) return 0;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = Kind;
  return Callback(CommandId, &Event, Extra);
}

// Attributes.

VOID CWidget::ShowSlotImage(UINT32 Slot) {
  if (Element != NULL && Images[Slot].Package != NULL && Images[Slot].Id != 0)
    Element->SetImageById(Images[Slot].Package, Images[Slot].Id);
}

VOID CWidget::ApplyOne(const AttributeNode *Node) {
  UINT32 Id = Node->AttributeId;
  CElement *E = Element;
  // 313, 324, 326, 327: a content file, which the element then shows.
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    if (kContentFileAttributes[Row] == 0 || kContentFileAttributes[Row] != Id) continue;
    FreeAndClear(&ContentFiles[Row]);
    EFI_GUID File;
    if (!AttributeGuid(Node, &File)) return;
    ContentFiles[Row] = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
    if (ContentFiles[Row] == NULL) return;
    *ContentFiles[Row] = File;
    E->SetImageById(ContentFiles[Row], 0);
    return;
  }
  switch (Id) {
    case 301: E->SetX((INT32)AttributeU32(Node)); break;
    case 302: E->SetY((INT32)AttributeU32(Node)); break;
    case 303: E->SetWidth((INT32)AttributeU32(Node)); break;
    case 304: E->SetHeight((INT32)AttributeU32(Node)); break;
    case 305:
      TextColours[RowNormal] = AttributeU32(Node);
      E->SetTextColor(TextColours[RowNormal]);
      break;
    case 306:
      BackgroundColours[RowNormal] = AttributeU32(Node);
      E->SetBackgroundColor(BackgroundColours[RowNormal]);
      break;
    case 309:
      ToolkitFree(FontFamily);
      FontFamily = AttributeText(Node);
      break;
    case 310: FontSize = AttributeU32(Node); break;
    case 312: HorizontalAlignment = AttributeU32(Node); break;
    case 314: TextColours[RowFocused] = AttributeU32(Node); break;
    case 315: TextColours[RowDisabled] = AttributeU32(Node); break;
    case 316: TextColours[RowHover] = AttributeU32(Node); break;
    case 317: TextColours[RowHoverFocused] = AttributeU32(Node); break;
    case 322: {
      INT32 Margin_ = (INT32)AttributeU32(Node);
      E->SetHMargin(Margin_);
      Inner->SetHMargin(Margin_);
      Inner->SetX(Margin_);
      break;
    }
    case 323: {
      INT32 Margin_ = (INT32)AttributeU32(Node);
      E->SetVMargin(Margin_);
      Inner->SetVMargin(Margin_);
      Inner->SetY(Margin_);
      break;
    }
    case 329: E->SetAlpha(AttributeByte(Node)); break;
    case 330: E->SetAutoHeight(AttributeByte(Node) != 0); break;
    case 331: E->SetAutoWidth(AttributeByte(Node) != 0); break;
    case 332: E->SetAutoSize(AttributeByte(Node) != 0); break;
    case 335: E->SetFocusable(AttributeByte(Node) != 0); break;
    case 336: BackgroundColours[RowFocused] = AttributeU32(Node); break;
    case 337: BackgroundColours[RowHover] = AttributeU32(Node); break;
    case 338: BackgroundColours[RowHoverFocused] = AttributeU32(Node); break;
    case 339: BackgroundColours[RowDisabled] = AttributeU32(Node); break;
    case 340: Orientation = (INT32)AttributeU32(Node); break;
    case 341: Spacing = (INT32)AttributeU32(Node); break;
    case 342: LayoutStartX = (INT32)AttributeU32(Node); break;
    case 343: LayoutStartY = (INT32)AttributeU32(Node); break;
    case 344: HorizontalGap = (INT32)AttributeU32(Node); break;
    case 345: VerticalGap = (INT32)AttributeU32(Node); break;
    case 346: ListStartOffset = (INT32)AttributeU32(Node); break;
    case 347: ListGap = (INT32)AttributeU32(Node); break;
    case 366: E->SetSelectionMarking(AttributeByte(Node) != 0); break;
    case 393: E->SetFill(AttributeByte(Node) != 0); break;
    case 394: E->SetStroke(AttributeByte(Node) != 0); break;
    case 395: E->SetShadow(AttributeByte(Node) != 0); break;
    case 409: E->SetKeyRedirect(AttributeByte(Node) != 0); break;
    case 1024: ExtraColour = AttributeU32(Node); break;
    default:
      if (Id >= 1000 && Id <= 1004) StateForeground[Id - 1000] = AttributeU32(Node);
      else if (Id >= 1005 && Id <= 1009) StateFill[Id - 1005] = AttributeU32(Node);
      break;
  }
  // Image slots: 367-371 and 372-376 are the contents (no disabled entry),
  // 377-381 and 382-386 the icons.
  UINT32 Slot = WIDGET_IMAGE_SLOTS;
  BOOLEAN IsPackage = FALSE;
  if (Id >= 367 && Id <= 371 && Id != 369) {
    Slot = Id - 367;
    IsPackage = TRUE;
  } else if (Id >= 372 && Id <= 376 && Id != 374) {
    Slot = Id - 372;
  } else if (Id >= 377 && Id <= 381) {
    Slot = Id - 377 + WIDGET_ICON_NORMAL;
    IsPackage = TRUE;
  } else if (Id >= 382 && Id <= 386) {
    Slot = Id - 382 + WIDGET_ICON_NORMAL;
  }
  if (Slot == WIDGET_IMAGE_SLOTS) return;
  if (IsPackage) {
    if (Images[Slot].Package == NULL || !AttributeGuid(Node, Images[Slot].Package)) return;
  } else {
    Images[Slot].Id = AttributeU16(Node);
  }
  if (Slot < WIDGET_ICON_NORMAL) ShowSlotImage(Slot);
}

VOID CWidget::ApplyAttributes(const AttributeNode *List) {
  // 1: the disabled content file stays.
  ToolkitFree(FontFamily);
  FontFamily = NULL;
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++)
    if (Row != RowDisabled) FreeAndClear(&ContentFiles[Row]);
  // 2-3.
  Attributes = List;
  if (Element == NULL) return;
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) ApplyOne(Node);
}

// State contents.

VOID CWidget::SetContent(UINT32 Row, UINT16 Length, const VOID *ContentData, UINT16 ImageId) {
  if (ContentData == NULL) return;
  if (ImageId != 0) {
    if (Images[Row].Package != NULL) ToolkitCopyMem(Images[Row].Package, ContentData, sizeof(EFI_GUID));
    Images[Row].Id = ImageId;
    return;
  }
  // The file name is a GUID: a shorter value names no file.
  FreeAndClear(&ContentFiles[Row]);
  if (Length < sizeof(EFI_GUID)) return;
  ContentFiles[Row] = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
  if (ContentFiles[Row] != NULL) ToolkitCopyMem(ContentFiles[Row], ContentData, sizeof(EFI_GUID));
}

VOID CWidget::SetNormalContent(UINT16 Length, const VOID *D, UINT16 ImageId) { SetContent(RowNormal, Length, D, ImageId); }
VOID CWidget::SetHoverContent(UINT16 Length, const VOID *D, UINT16 ImageId) { SetContent(RowHover, Length, D, ImageId); }
VOID CWidget::SetFocusedContent(UINT16 Length, const VOID *D, UINT16 ImageId) {
  SetContent(RowFocused, Length, D, ImageId);
}

VOID CWidget::SetFontFamily(UINT16 Length, const CHAR16 *Text) {
  ToolkitFree(FontFamily);
  FontFamily = NULL;
  if (Text == NULL) return;
  UINTN Chars = Length / sizeof(CHAR16);
  FontFamily = (CHAR16 *)ToolkitAllocateZero((Chars + 1) * sizeof(CHAR16));
  if (FontFamily != NULL) ToolkitCopyMem(FontFamily, Text, Chars * sizeof(CHAR16));
}

BOOLEAN CWidget::HasStateContent(UINT32 Row) const {
  return ContentFiles[Row] != NULL || (Images[Row].Id != 0 && Images[Row].Package != NULL);
}

BOOLEAN CWidget::ShowStateContent(CElement *Target, UINT32 Row) {
  if (Target == NULL || !HasStateContent(Row)) return FALSE;
  Target->SetDrawImage(TRUE);
  if (ContentFiles[Row] != NULL) Target->SetImageById(ContentFiles[Row], 0);
  else Target->SetImageById(Images[Row].Package, Images[Row].Id);
  return TRUE;
}

// States and colours.

UINT32 CWidget::CurrentStateRow() const {
  if (State == WidgetDisabled) return RowDisabled;
  if (Hover && Focused) return RowHoverFocused;
  if (Hover) return RowHover;
  if (Focused) return RowFocused;
  return RowNormal;
}

VOID CWidget::UpdateStateColors() {
  UINT32 Row = CurrentStateRow();
  BOOLEAN Changed = FALSE;
  if (StateForeground[Row] != 0 && StateForeground[Row] != BorderColour) {
    BorderColour = StateForeground[Row];
    Changed = TRUE;
  }
  if (StateFill[Row] != 0 && StateFill[Row] != FillColour) {
    FillColour = StateFill[Row];
    Changed = TRUE;
  }
  if (Changed && Element != NULL) Element->Invalidate();
}

// Input.

BOOLEAN CWidget::HandleAction(UINT32 Action) {
  UINT32 Code;
  switch (Action) {
    case ActionLeft: Code = EventNavigateLeft; break;
    case ActionRight: Code = EventNavigateRight; break;
    case ActionUp: Code = EventNavigateUp; break;
    case ActionDown: Code = EventNavigateDown; break;
    case ActionPageUp: Code = EventPageUp; break;
    case ActionPageDown: Code = EventPageDown; break;
    case ActionTab: Code = EventNextField; break;
    case ActionHome: Code = EventFirst; break;
    case ActionEnd: Code = EventLast; break;
    default: return FALSE;
  }
  if (Element != NULL) Element->PostEventToOwnerAncestor(Code);
  return TRUE;
}

VOID CWidget::SetPointerImage(UINT16 ImageId) {
  if (!CanReport() || Element == NULL || !Element->GetFocusable()) return;
  CRenderManager *Render = PeekRenderManager();
  if (Render != NULL && Render->CursorElement != NULL) Render->CursorElement->SetImageById(&kToolkitImagePackage, ImageId);
}

VOID CWidget::OnPointerHover(INT32, INT32, UINT32, CElement *) {
  if (Hover == 1) return;
  Hover = 1;
  if (Element != NULL) Element->PostEventToOwnerAncestor(EventPointerEntered);
  SetPointerImage(TOOLKIT_ACTIVE_POINTER_IMAGE_ID);
}

VOID CWidget::OnPointerLeave(INT32, INT32, UINT32, CElement *) {
  Hover = 0;
  if (Element != NULL) Element->PostEventToOwnerAncestor(EventPointerLeft);
  SetPointerImage(TOOLKIT_POINTER_IMAGE_ID);
}

BOOLEAN CWidget::TrackHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal || Hover) return FALSE;
  CWidget::OnPointerHover(X, Y, Buttons, Hit);
  Hover = 1;
  UpdateStateColors();
  return TRUE;
}

BOOLEAN CWidget::TrackLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal) return FALSE;
  CWidget::OnPointerLeave(X, Y, Buttons, Hit);
  Hover = 0;
  UpdateStateColors();
  return TRUE;
}

VOID CWidget::FillInner(CElement *Child, BOOLEAN Horizontal) {
  if (Child == NULL || Inner == NULL) return;
  if (Horizontal && !SizesOwnWidth(Child)) Child->SetWidth(Inner->GetWidth());
  if (!Horizontal && !SizesOwnHeight(Child)) Child->SetHeight(Inner->GetHeight());
}

VOID CWidget::PassFocusUp(BOOLEAN Mark) {
  if (Element == NULL) return;
  Element->SetRememberedFocus(gWidgets.LastFocusedElement);
  gWidgets.LastFocusedElement = Element;
  Element->PostEventToOwnerAncestor(EventFocusGained);
  if (Mark && Element != NULL) Element->UpdateSelectionMark();
}

// The searches walk the siblings from where they start, so a wrap that
// starts at the other end covers the whole list once and ends.
BOOLEAN CWidget::FocusNextChild(CElement *Container, BOOLEAN Forward, BOOLEAN Wrap) {
  if (Container == NULL || Element == NULL) return FALSE;
  CElement *Current = Element->GetRememberedFocus();
  // A current child deeper down counts as the child of the container that holds it.
  while (Current != NULL && Current->GetParent() != Container) Current = Current->GetParent();
  CElement *From = Current == NULL ? NULL : Forward ? Current->GetNextSibling() : Current->GetPrevSibling();
  CElement *Found = Forward ? CElement::FindFirstFocusable(From) : CElement::FindLastFocusable(From);
  if (Found == NULL && Wrap)
    Found = Forward ? CElement::FindFirstFocusable(Container->GetFirstChild())
                    : CElement::FindLastFocusable(Container->GetLastChild());
  if (Found == NULL) return FALSE;
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->SetFocusElement(Found);
  return TRUE;
}

VOID FocusElement(CElement *E) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && E != NULL) Gui->SetFocusElement(E);
}

VOID CWidget::OnFocus() {
  Focused = TRUE;
  gWidgets.LastFocusedElement = Element;
  if (Element != NULL) Element->PostEventToOwnerAncestor(EventFocusGained);
}

VOID CWidget::OnBlur() {
  Focused = FALSE;
  if (Element != NULL) Element->PostEventToOwnerAncestor(EventFocusLost);
}

VOID CWidget::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  if (Code == EventScrollIntoView || Code == EventFocusGained || Code == EventFocusLost)
    Element->PostEventToOwnerAncestor(Code);
}

// The move animation.

VOID CWidget::HoldMovedElement(CElement *Moved) {
  if (Moved != NULL) Moved->AddRef();
  CElement *Old = MovedElement;
  MovedElement = Moved;
  if (Old != NULL) Old->Release();
}

VOID CWidget::AnimateIntoView(CElement *Moved, CElement *Item, CElement *Viewport, INT32 Offset, UINT32 Axis,
                              UINT32 Edge) {
  if (Moved == NULL || Item == NULL || Viewport == NULL || (Edge != 1 && Edge != 2) || Axis > 1) return;
  HoldMovedElement(Moved);
  MoveStartX = MoveEndX = Moved->GetX();
  MoveStartY = MoveEndY = Moved->GetY();
  BOOLEAN Horizontal = Axis == 1;
  INT32 View = Horizontal ? Viewport->GetAbsoluteX() : Viewport->GetAbsoluteY();
  INT32 ViewSize = Horizontal ? Viewport->GetWidth() : Viewport->GetHeight();
  INT32 At = Horizontal ? Item->GetAbsoluteX() : Item->GetAbsoluteY();
  INT32 Size = Horizontal ? Item->GetWidth() : Item->GetHeight();
  INT32 Shift = Edge == 1 ? View + Offset - At : View + ViewSize - Offset - At - Size;
  if (Horizontal) MoveEndX = MoveStartX + Shift;
  else MoveEndY = MoveStartY + Shift;
  StartAnimation(&MoveAnimation);
}

VOID CWidget::PlaceIntoView(CElement *Moved, CElement *Item, CElement *Viewport, INT32 Offset, UINT32 Edge) {
  if (Moved == NULL || Item == NULL || Viewport == NULL || (Edge != 1 && Edge != 2)) return;
  INT32 View = Viewport->GetAbsoluteY();
  INT32 Shift = Edge == 1 ? View + Offset - Item->GetAbsoluteY()
                          : View + Viewport->GetHeight() - Offset - Item->GetAbsoluteY() - Item->GetHeight();
  Moved->SetY(Moved->GetY() + Shift);
}

VOID CWidget::OnAnimationProgress(UINT32, double Progress) {
  if (MovedElement == NULL) return;
  MovedElement->SetX((INT32)(MoveStartX + (MoveEndX - MoveStartX) * Progress));
  MovedElement->SetY((INT32)(MoveStartY + (MoveEndY - MoveStartY) * Progress));
}
