// The hover list container (HoverListContainer.h).
#include "toolkit/widgets/HoverListContainer.h"

#include "toolkit/GuiManager.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CHoverListContainer, &CWidgetClass);

CHoverListContainer *CHoverListContainer::Create(CElement *Parent) {
  CHoverListContainer *View = new CHoverListContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CHoverListContainer::Construct(CElement *Parent) {
  // The slide is set up before anything can fail, so the destructor finds it.
  Slide.Duration = HOVER_SLIDE_MS;
  Slide.Easing = EaseInCubic;
  Slide.Target = this;
  Slide.Id = kSlideAnimationId;
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CHoverListContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Content = CElement::Create(Inner);
  Layout = Content != NULL ? CListLayout::Create() : NULL;
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetLayout(Layout);
  Layout->Release();
  Element->SetVisible(TRUE);
  Element->SetAcceptsInput(TRUE);
  Element->SetUserFlag(TRUE);
  Content->SetVisible(FALSE);
  Resize();
  return EFI_SUCCESS;
}

CHoverListContainer::~CHoverListContainer() {
  StopAnimation(&Slide);
  Slide.Target = NULL;
}

VOID CHoverListContainer::Resize() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Content != NULL) {
    Content->SetWidth(Inner->GetWidth());
    Content->SetHeight(Inner->GetHeight());
  }
}

VOID CHoverListContainer::OnWidthChanged() { Resize(); }
VOID CHoverListContainer::OnHeightChanged() { Resize(); }

VOID CHoverListContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Layout == NULL) return;
  // Orientation 0 stacks the buttons downwards, 1 sideways.
  BOOLEAN Horizontal = Orientation == 1;
  float Scale = Horizontal ? gScreenScale.X : gScreenScale.Y;
  Layout->SetVertical(!Horizontal);
  Layout->SetStartMargin((INT32)((float)ListStartOffset * Scale));
  Layout->SetSpacing((INT32)((float)ListGap * Scale));
  ShowStateContent(Content, RowNormal);
  Content->DoLayout();
}

VOID CHoverListContainer::EnableButtons(BOOLEAN Enabled) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui == NULL || Content == NULL) return;
  for (CElement *C = Content->GetFirstChild(); C != NULL; C = C->GetNextSibling())
    if (C->GetFocusable()) Gui->AddFocusElement(C, Enabled);
}

VOID CHoverListContainer::StartSlide(BOOLEAN Opens) {
  INT32 Width = Element->GetWidth();
  SlideStartX = Opens ? HomeX + Width : HomeX;
  SlideEndX = Opens ? HomeX : HomeX + Width;
  SlideStartY = SlideEndY = HomeY;
  Opening = Opens;
  Sliding = TRUE;
  StartAnimation(&Slide);
  Open = Opens;
  EnableButtons(Opens);
}

VOID CHoverListContainer::OnPointerHover(INT32 X, INT32 Y, UINT32, CElement *) {
  if (Element == NULL || Slide.Running || Open) return;
  if (X < Element->GetWidth() - HOVER_CORNER || Y > HOVER_CORNER) return;
  if (CaptureHome) {
    HomeX = Element->GetX();
    HomeY = Element->GetY();
    CaptureHome = FALSE;
  }
  StartSlide(TRUE);
}

// Only a pointer that leaves to the left of the panel's home closes it; the
// home is compared on the screen, where the pointer is.
VOID CHoverListContainer::OnPointerLeave(INT32, INT32, UINT32, CElement *) {
  if (Element == NULL || Slide.Running || !Open) return;
  CGuiManager *Gui = GetGuiManager();
  CElement *Parent = Element->GetParent();
  INT32 HomeOnScreen = HomeX + (Parent != NULL ? Parent->GetAbsoluteX() : 0);
  if (Gui == NULL || Gui->PointerX >= HomeOnScreen) return;
  StartSlide(FALSE);
}

VOID CHoverListContainer::OnAnimationProgress(UINT32 Id, double Progress) {
  if (Id != kSlideAnimationId) {
    CWidget::OnAnimationProgress(Id, Progress);
    return;
  }
  if (Element == NULL) return;
  Element->SetX((INT32)(SlideStartX + (SlideEndX - SlideStartX) * Progress));
  Element->SetY((INT32)(SlideStartY + (SlideEndY - SlideStartY) * Progress));
  Element->SetVisible(TRUE);
  if (Content != NULL) Content->SetVisible(TRUE);
}

VOID CHoverListContainer::OnAnimationEnd(UINT32 Id) {
  if (Id != kSlideAnimationId || Element == NULL) return;
  Element->SetX(HomeX);
  Element->SetY(HomeY);
  Sliding = FALSE;
  if (Opening) return;
  Element->SetVisible(FALSE);
  if (Content != NULL) Content->SetVisible(FALSE);
  // Every key listener hears of the closed panel through its second operation.
  CGuiManager *Gui = GetGuiManager();
  for (UINT32 I = 0; Gui != NULL && I < GUI_LISTENER_SLOTS; I++)
    if (Gui->KeyListeners[I] != NULL) Gui->KeyListeners[I]->Reserved1();
}

BOOLEAN CHoverListContainer::HandleAction(UINT32 Action) {
  if (Element == NULL || Content == NULL || (Action != ActionUp && Action != ActionDown)) return FALSE;
  CElement *Current = Element->GetRememberedFocus();
  while (Current != NULL && Current->GetParent() != Content) Current = Current->GetParent();
  if (Current == NULL) return FALSE;
  CElement *Found = Action == ActionUp ? CElement::FindLastFocusable(Current->GetPrevSibling())
                                       : CElement::FindFirstFocusable(Current->GetNextSibling());
  if (Found == NULL) return FALSE;
  FocusElement(Found);
  return TRUE;
}

VOID CHoverListContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  switch (Code) {
    case EventNavigateUp: HandleAction(ActionUp); return;
    case EventNavigateDown: HandleAction(ActionDown); return;
    case EventFocusGained: PassFocusUp(FALSE); return;
    default: Element->PostEventToOwnerAncestor(Code); return;
  }
}
