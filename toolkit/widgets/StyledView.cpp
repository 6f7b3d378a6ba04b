#include "toolkit/widgets/StyledView.h"

#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/RenderManager.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CStyledView, &CViewClass);
TOOLKIT_CLASS_RECORD(CWidget, &CStyledViewClass);

CStyledView *CStyledView::Create(CElement *Parent) {
  CStyledView *View = new CStyledView();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CStyledView::Construct(CElement *Parent) {
  SetClassRecord(&CStyledViewClass);
  EFI_STATUS Status = CView::Construct(Parent);
  if (EFI_ERROR(Status)) return Status;
  Element->SetHasContent(TRUE);
  Inner = CElement::Create(Element);
  if (Inner == NULL) return EFI_OUT_OF_RESOURCES;
  Inner->SetClipChildren(TRUE);
  MoveTracker.Target = Element;
  ResizeTracker.Target = Element;
  Kinetic.Bind(Element);
  PlaceInner();
  return EFI_SUCCESS;
}

VOID CStyledView::PlaceInner() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetX(InnerOffsetX);
  Inner->SetY(InnerOffsetY);
  OnWidthChanged();
  OnHeightChanged();
}

VOID CStyledView::OnWidthChanged() {
  // An element smaller than its offsets leaves the inner part empty, not negative.
  if (Inner != NULL && Element != NULL) Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
}

VOID CStyledView::OnHeightChanged() {
  if (Inner != NULL && Element != NULL) Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
}

VOID CStyledView::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  // 1-2.
  CGfxPaint Paint;
  Paint.SetAntiAlias(TRUE);
  Paint.SetStyle(GfxStyleFill);
  Paint.SetColor(0xFF000000);
  float M = (float)Margin;
  CGfxRect R = CGfxRect::MakeLTRB(M, M, (float)Element->GetWidth() - M, (float)Element->GetHeight() - M);
  float Radius = (float)CornerRadius;
  auto Draw = [&]() {
    if (CornerRadius > 0) Canvas->DrawRoundRect(R, Radius, Radius, Paint);
    else Canvas->DrawRect(R, Paint);
  };
  // 3-5: shadow, then border, then the fill over the border.
  if (Element->GetShadow()) {
    CGfxMaskFilter *Blur = CGfxMaskFilter::CreateBlur(M - 2, GfxBlurOuter);
    Paint.SetMaskFilter(Blur);
    if (Blur != NULL) Blur->Unref();
    Paint.SetColor(ShadowColour);
    Draw();
    Paint.SetMaskFilter(NULL);
  }
  if (Element->GetStroke()) {
    Paint.SetColor(BorderColour);
    Paint.SetStyle(GfxStyleStroke);
    Paint.SetStrokeWidth(1);
    Draw();
  }
  if (Element->GetFill()) {
    Paint.SetStyle(GfxStyleFill);
    Paint.SetColor(FillColour);
    Draw();
  }
}

VOID CStyledView::OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (MoveEnabled) {
    if (Element != NULL) Element->BringToFront();
    MoveTracker.OnPress();
  } else if (ResizeEnabled) {
    ResizeTracker.OnPress();
  } else if (KineticEnabled) {
    Kinetic.OnPress();
  } else {
    CView::OnPointerDown(X, Y, Buttons, Hit);
  }
}

VOID CStyledView::OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (MoveEnabled) {
    MoveTracker.OnRelease();
    CView::OnPointerUp(X, Y, Buttons, Hit);
  } else if (ResizeEnabled) {
    ResizeTracker.OnRelease();
  } else if (KineticEnabled) {
    Kinetic.OnRelease();
  } else {
    CView::OnPointerUp(X, Y, Buttons, Hit);
  }
}

DragTracker *CStyledView::GetDragTracker(DragTracker *Out) {
  if (Out != NULL) *Out = MoveTracker;
  return Out;
}

CElement *GetFocusTrailElement() { return gElements.FocusTrail; }
VOID SetFocusTrailElement(CElement *E) { gElements.FocusTrail = E; }

VOID FocusElement(CElement *E) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && E != NULL) Gui->SetFocusElement(E);
}

VOID CWidget::PassFocusTrailUp() {
  if (Element == NULL) return;
  Element->SetRememberedFocus(gElements.FocusTrail);
  gElements.FocusTrail = Element;
  Element->PostEventToOwnerAncestor(EventFocusGained);
}

namespace {
const EFI_GUID kToolkitImagePackage = TOOLKIT_IMAGE_PACKAGE_GUID;
const UINT32 kActiveWidgetPointerImage = TOOLKIT_POINTER_IMAGE_ID + 1;

UINT32 ReadU32(const AttributeNode *A) {
  UINT32 V = 0;
  ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
  return V;
}
UINT16 ReadU16(const AttributeNode *A) {
  UINT16 V = 0;
  ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 2));
  return V;
}
BOOLEAN ReadFlag(const AttributeNode *A) { return A->Size > 0 && A->Value()[0] != 0; }

// A pool copy of an attribute's bytes; NULL when it cannot be made.
VOID *CopyValue(const AttributeNode *A) {
  VOID *Copy = ToolkitAllocateZero((UINTN)A->Size + sizeof(CHAR16));
  if (Copy != NULL) ToolkitCopyMem(Copy, A->Value(), A->Size);
  return Copy;
}

// Attribute ids of the per-state tables, indexed by WidgetStateIndex; 0 where a state has none.
const UINT32 kTextColourIds[WidgetLookCount] = {305, 314, 315, 316, 317};
const UINT32 kBackgroundIds[WidgetLookCount] = {306, 336, 339, 337, 338};
const UINT32 kContentFileIds[WidgetLookCount] = {313, 324, 0, 326, 327};
const UINT32 kSlotGuidIds[WIDGET_IMAGE_SLOTS] = {367, 368, 0, 370, 371, 377, 378, 379, 380, 381};
const UINT32 kSlotIdIds[WIDGET_IMAGE_SLOTS] = {372, 373, 0, 375, 376, 382, 383, 384, 385, 386};

INT32 IndexOf(const UINT32 *Ids, UINT32 Count, UINT32 Id) {
  for (UINT32 I = 0; I < Count; I++)
    if (Ids[I] == Id && Id != 0) return (INT32)I;
  return -1;
}
}  // namespace

CWidget *CWidget::Create(CElement *Parent) {
  CWidget *View = new CWidget();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CWidget::Construct(CElement *Parent) {
  EFI_STATUS Status = CStyledView::Construct(Parent);
  SetClassRecord(&CWidgetClass);
  if (EFI_ERROR(Status)) return Status;
  InnerOffsetX = InnerOffsetY = 0;
  CornerRadius = 0;
  Margin = 3;
  FillColour = BorderColour = 0;
  for (WidgetImageSlot &Slot : Images) {
    Slot.Package = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
    if (Slot.Package != NULL) *Slot.Package = kToolkitImagePackage;
  }
  MoveAnimation.Duration = 100;
  MoveAnimation.Easing = EaseInCubic;
  MoveAnimation.Target = this;
  MoveAnimation.Id = WIDGET_MOVE_ANIMATION_ID;
  Inner->SetHMargin(0);
  Inner->SetVMargin(0);
  Element->SetAcceptsInput(TRUE);
  Element->SetFill(FALSE);
  Element->SetStroke(FALSE);
  Element->SetShadow(FALSE);
  PlaceInner();
  return EFI_SUCCESS;
}

CWidget::~CWidget() {
  ToolkitFree(Data);
  for (EFI_GUID *&File : ContentFiles) {
    ToolkitFree(File);
    File = NULL;
  }
  ToolkitFree(FontFamily);
  for (WidgetImageSlot &Slot : Images) {
    ToolkitFree(Slot.Package);
    Slot.Package = NULL;
  }
  MoveAnimation.Target = NULL;
}

BOOLEAN CWidget::SyncSelectedFlag() {
  Selected = Element != NULL ? Element->GetSelected() : FALSE;
  return Selected;
}

BOOLEAN CWidget::CanReport() const {
  return Callback != NULL && CommandId != 0 && CommandId != WIDGET_NO_COMMAND_ALL_ONES && Element != NULL &&
         Element->GetFocusable();
}

UINTN CWidget::Report(UINT32 Kind, UINT32 *Value) {
  if (Callback == NULL) return 0;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = Kind;
  return Callback(CommandId, &Event, Value);
}

namespace {
VOID ShowPointerOver(BOOLEAN Active) {
  CRenderManager *Render = PeekRenderManager();
  if (Render == NULL || Render->CursorElement == NULL) return;
  Render->CursorElement->SetImageById(&kToolkitImagePackage,
                                      Active ? kActiveWidgetPointerImage : TOOLKIT_POINTER_IMAGE_ID);
}
}  // namespace

VOID CWidget::OnPointerHover(INT32, INT32, UINT32, CElement *) {
  if (Hover == 1 || Element == NULL) return;
  Hover = 1;
  Element->PostEventToOwnerAncestor(EventPointerEntered);
  if (CanReport()) ShowPointerOver(TRUE);
}

VOID CWidget::OnPointerLeave(INT32, INT32, UINT32, CElement *) {
  Hover = 0;
  if (Element == NULL) return;
  Element->PostEventToOwnerAncestor(EventPointerLeft);
  if (CanReport()) ShowPointerOver(FALSE);
}

BOOLEAN CWidget::HandleAction(UINT32 Action) {
  static const struct {
    UINT32 Action, Event;
  } kEvents[] = {{ActionLeft, EventNavigateLeft},   {ActionRight, EventNavigateRight}, {ActionUp, EventNavigateUp},
                 {ActionDown, EventNavigateDown},   {ActionPageUp, EventPageUp},       {ActionPageDown, EventPageDown},
                 {ActionTab, EventNextField},       {ActionHome, EventFirst},          {ActionEnd, EventLast}};
  for (const auto &E : kEvents)
    if (E.Action == Action) {
      if (Element != NULL) Element->PostEventToOwnerAncestor(E.Event);
      return TRUE;
    }
  return FALSE;
}

VOID CWidget::OnFocus() {
  Focused = TRUE;
  if (Element == NULL) return;
  gElements.FocusTrail = Element;
  Element->PostEventToOwnerAncestor(EventFocusGained);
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

VOID CWidget::OnAnimationProgress(UINT32 Id, double Progress) {
  if (Id != WIDGET_MOVE_ANIMATION_ID || MovedElement == NULL) return;
  MovedElement->SetX((INT32)(MoveStartX + (MoveEndX - MoveStartX) * Progress));
  MovedElement->SetY((INT32)(MoveStartY + (MoveEndY - MoveStartY) * Progress));
}

VOID CWidget::SetData(VOID *NewData) {
  if (Data != NULL && Data != NewData) ToolkitFree(Data);
  Data = NewData;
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
  if (Element != NULL && Element->GetFocusable() && Gui != NULL) Gui->AddFocusElement(Element, State == WidgetNormal);
}

UINT16 CWidget::GetLastKeyScanCode() const {
  CGuiManager *Gui = GetGuiManager();
  return Gui != NULL ? Gui->LastKey.ScanCode : 0;
}

VOID CWidget::UpdateStateColors() {
  UINT32 Row = State == WidgetDisabled          ? WidgetLookDisabled
               : Hover != 0 && Focused          ? WidgetLookHoverFocused
               : Hover != 0                     ? WidgetLookHover
               : Focused                        ? WidgetLookFocused
                                                : WidgetLookNormal;
  if (StateForeground[Row] != 0 && StateForeground[Row] != BorderColour) {
    BorderColour = StateForeground[Row];
    if (Element != NULL) Element->Invalidate();
  }
  if (StateFill[Row] != 0 && StateFill[Row] != FillColour) {
    FillColour = StateFill[Row];
    if (Element != NULL) Element->Invalidate();
  }
}

VOID CWidget::ApplyAttributes(const AttributeNode *List) {
  // 1-2.
  ToolkitFree(FontFamily);
  FontFamily = NULL;
  for (UINT32 I = 0; I < WidgetLookCount; I++) {
    if (I == WidgetLookDisabled) continue;
    ToolkitFree(ContentFiles[I]);
    ContentFiles[I] = NULL;
  }
  Attributes = List;
  if (Element == NULL) return;
  // 3.
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    UINT32 Id = A->AttributeId;
    INT32 Index;
    if ((Index = IndexOf(kTextColourIds, WidgetLookCount, Id)) >= 0) {
      TextColours[Index] = ReadU32(A);
      if (Index == WidgetLookNormal) Element->SetTextColor(TextColours[Index]);
      continue;
    }
    if ((Index = IndexOf(kBackgroundIds, WidgetLookCount, Id)) >= 0) {
      BackgroundColours[Index] = ReadU32(A);
      if (Index == WidgetLookNormal) Element->SetBackgroundColor(BackgroundColours[Index]);
      continue;
    }
    if ((Index = IndexOf(kContentFileIds, WidgetLookCount, Id)) >= 0) {
      ToolkitFree(ContentFiles[Index]);
      ContentFiles[Index] = A->Size >= sizeof(EFI_GUID) ? (EFI_GUID *)CopyValue(A) : NULL;
      if (ContentFiles[Index] != NULL) Element->SetImageById(ContentFiles[Index], 0);
      continue;
    }
    if ((Index = IndexOf(kSlotGuidIds, WIDGET_IMAGE_SLOTS, Id)) >= 0) {
      WidgetImageSlot &Slot = Images[Index];
      if (Slot.Package == NULL || A->Size < sizeof(EFI_GUID)) continue;
      ToolkitCopyMem(Slot.Package, A->Value(), sizeof(EFI_GUID));
      if (Index < WIDGET_ICON_SLOT_FIRST && Slot.Id != 0) Element->SetImageById(Slot.Package, Slot.Id);
      continue;
    }
    if ((Index = IndexOf(kSlotIdIds, WIDGET_IMAGE_SLOTS, Id)) >= 0) {
      WidgetImageSlot &Slot = Images[Index];
      Slot.Id = ReadU16(A);
      if (Index < WIDGET_ICON_SLOT_FIRST && Slot.Id != 0 && Slot.Package != NULL)
        Element->SetImageById(Slot.Package, Slot.Id);
      continue;
    }
    if (Id >= 1000 && Id <= 1004) {
      StateForeground[Id - 1000] = ReadU32(A);
      continue;
    }
    if (Id >= 1005 && Id <= 1009) {
      StateFill[Id - 1005] = ReadU32(A);
      continue;
    }
    if (Id >= 342 && Id <= 345) {
      LayoutValues[Id - 342] = (INT32)ReadU32(A);
      continue;
    }
    switch (Id) {
      case 301: Element->SetX((INT32)ReadU32(A)); break;
      case 302: Element->SetY((INT32)ReadU32(A)); break;
      case 303: Element->SetWidth((INT32)ReadU32(A)); break;
      case 304: Element->SetHeight((INT32)ReadU32(A)); break;
      case 309:
        ToolkitFree(FontFamily);
        FontFamily = (CHAR16 *)CopyValue(A);
        break;
      case 310: FontSize = ReadU32(A); break;
      case 312: HorizontalAlignment = ReadU32(A); break;
      case 322:
        Element->SetHMargin((INT32)ReadU32(A));
        Inner->SetHMargin((INT32)ReadU32(A));
        Inner->SetX((INT32)ReadU32(A));
        break;
      case 323:
        Element->SetVMargin((INT32)ReadU32(A));
        Inner->SetVMargin((INT32)ReadU32(A));
        Inner->SetY((INT32)ReadU32(A));
        break;
      case 329: Element->SetAlpha(A->Size > 0 ? A->Value()[0] : 255); break;
      case 330: Element->SetAutoHeight(ReadFlag(A)); break;
      case 331: Element->SetAutoWidth(ReadFlag(A)); break;
      case 332: Element->SetAutoSize(ReadFlag(A)); break;
      case 335: Element->SetFocusable(ReadFlag(A)); break;
      case 340: Orientation = (INT32)ReadU32(A); break;
      case 341: Spacing = (INT32)ReadU32(A); break;
      case 346: ListStart = (INT32)ReadU32(A); break;
      case 347: ListGap = (INT32)ReadU32(A); break;
      case 366: Element->SetSelectionMarking(ReadFlag(A)); break;
      case 393: Element->SetFill(ReadFlag(A)); break;
      case 394: Element->SetStroke(ReadFlag(A)); break;
      case 395: Element->SetShadow(ReadFlag(A)); break;
      case 409: Element->SetKeyRedirect(ReadFlag(A)); break;
      case 1024: ExtraColour = ReadU32(A); break;
      default: break;
    }
  }
}

BOOLEAN CWidget::IntoViewTarget(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin_, UINT32 Axis,
                                UINT32 Mode) {
  if (Content == NULL || Item == NULL || Viewport == NULL || (Mode != 1 && Mode != 2)) return FALSE;
  MovedElement = Content;
  MoveStartX = MoveEndX = Content->GetX();
  MoveStartY = MoveEndY = Content->GetY();
  BOOLEAN Horizontal = Axis == 1;
  INT32 ViewPos = Horizontal ? Viewport->GetAbsoluteX() : Viewport->GetAbsoluteY();
  INT32 ViewSize = Horizontal ? Viewport->GetWidth() : Viewport->GetHeight();
  INT32 ItemPos = Horizontal ? Item->GetAbsoluteX() : Item->GetAbsoluteY();
  INT32 ItemSize = Horizontal ? Item->GetWidth() : Item->GetHeight();
  INT32 Start = Horizontal ? MoveStartX : MoveStartY;
  INT32 End = Mode == 1 ? Start + (ViewPos + Margin_ - ItemPos) : Start + (ViewPos + ViewSize - Margin_ - ItemPos - ItemSize);
  if (Horizontal) MoveEndX = End;
  else MoveEndY = End;
  return TRUE;
}

VOID CWidget::AnimateChildIntoView(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin_, UINT32 Axis,
                                   UINT32 Mode) {
  if (IntoViewTarget(Content, Item, Viewport, Margin_, Axis, Mode)) StartAnimation(&MoveAnimation);
}

VOID CWidget::ScrollChildIntoView(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin_, UINT32 Mode) {
  if (IntoViewTarget(Content, Item, Viewport, Margin_, 0, Mode)) Content->SetY(MoveEndY);
}
