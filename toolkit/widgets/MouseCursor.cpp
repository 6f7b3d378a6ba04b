// The pointer panel (MouseCursor.h).
#include "toolkit/widgets/MouseCursor.h"

#include "toolkit/MouseIntegration.h"
#include "toolkit/View.h"

TOOLKIT_CLASS_RECORD(CMouseCursor, &CWidgetClass);

CMouseCursor *CMouseCursor::Create(CElement *Parent) {
  CMouseCursor *View = new CMouseCursor();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CMouseCursor::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CMouseCursorClass);
  if (EFI_ERROR(Status)) return Status;
  Element->SetBackgroundColor(MOUSE_CURSOR_FRAME_COLOUR);
  Element->SetFocusable(TRUE);
  Element->SetAcceptsInput(TRUE);
  Content = CElement::Create(Inner);
  if (Content == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetBackgroundColor(MOUSE_CURSOR_CONTENT_COLOUR);
  Content->SetFocusable(TRUE);
  Content->SetAcceptsInput(TRUE);
  Content->SetDrawImage(TRUE);
  OnXChanged();
  OnYChanged();
  return EFI_SUCCESS;
}

// Only the frame itself can be grabbed: over the window the pointer is the firmware's.
VOID CMouseCursor::OnPointerHover(INT32, INT32, UINT32, CElement *Hit) { GrabAllowed = Hit == Element; }

VOID CMouseCursor::OnPointerLeave(INT32, INT32, UINT32, CElement *Hit) { GrabAllowed = Hit != Element; }

VOID CMouseCursor::OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  MoveEnabled = GrabAllowed;
  CStyledView::OnPointerDown(X, Y, Buttons, Hit);
  Dragging = TRUE;
}

VOID CMouseCursor::OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  CStyledView::OnPointerUp(X, Y, Buttons, Hit);
  Dragging = FALSE;
  CApplicationView *App = GetApplicationView();
  INT32 ScreenW = App != NULL ? App->ScreenWidth : 0, ScreenH = App != NULL ? App->ScreenHeight : 0;
  if (ScreenW > 0 && ScreenH > 0) {
    INT32 Nx = ToolkitMin(Element->GetX(), ScreenW - Element->GetWidth());
    INT32 Ny = ToolkitMin(Element->GetY(), ScreenH - Element->GetHeight());
    Element->SetX(ToolkitMax(0, Nx));
    Element->SetY(ToolkitMax(0, Ny));
  }
  // The window is where its pixels now show, so the next placement puts
  // the frame back where it was dropped.
  CURSOR_DRAW_PROTOCOL *Protocol = gMouseIntegration.CursorProtocol;
  if (Protocol != NULL && Protocol->SetPosition != NULL)
    Protocol->SetPosition(Protocol, 0, (UINT32)Content->GetAbsoluteY(), (UINT32)Content->GetAbsoluteX());
  GrabAllowed = FALSE;
  MoveEnabled = FALSE;
}

VOID CMouseCursor::OnXChanged() {
  if (Content != NULL && Inner != NULL) Content->SetX(Inner->GetX() + 2);
}

VOID CMouseCursor::OnYChanged() {
  if (Content != NULL && Inner != NULL) Content->SetY(Inner->GetY() + TitleHeight);
}

VOID CMouseCursor::OnWidthChanged() {
  CWidget::OnWidthChanged();
  if (Content != NULL && Inner != NULL) Content->SetWidth(ToolkitMax(0, Inner->GetWidth() - 4));
}

VOID CMouseCursor::OnHeightChanged() {
  CWidget::OnHeightChanged();
  if (Content != NULL && Inner != NULL) Content->SetHeight(ToolkitMax(0, Inner->GetHeight() - TitleHeight - 2));
}

VOID CMouseCursor::Update(BOOLEAN Fetch, const VOID *Pixels, UINTN Length) {
  CURSOR_DRAW_PROTOCOL *Protocol = gMouseIntegration.CursorProtocol;
  UINT32 Top = 0, Left = 0, W = 0, H = 0;
  // 1. Without the protocol the window is taken as empty, at the origin.
  if (Protocol != NULL) {
    if (Protocol->GetPosition != NULL) Protocol->GetPosition(Protocol, 0, &Top, &Left);
    if (Protocol->GetSize != NULL) Protocol->GetSize(Protocol, &W, &H);
    if (H != 0) TitleHeight = (INT32)(H / 5);
  }
  // 2.
  INT32 X = (INT32)Left - InnerOffsetX - 2, Y = (INT32)Top - InnerOffsetY - TitleHeight;
  INT32 Fw = (INT32)W + 2 * InnerOffsetX + 4, Fh = TitleHeight + 2 * InnerOffsetY + (INT32)H + 2;
  if (Element->GetX() != X) Element->SetX(X);
  if (Element->GetY() != Y) Element->SetY(Y);
  if (Element->GetWidth() != Fw) Element->SetWidth(Fw);
  if (Element->GetHeight() != Fh) Element->SetHeight(Fh);
  OnYChanged();
  OnHeightChanged();
  // 3. The protocol may hand back a buffer of its own in place of ours.
  VOID *Fetched = NULL, *Buffer = NULL;
  if (Fetch) {
    Pixels = NULL;
    Length = 0;
    UINTN Bytes = (UINTN)W * H * 4;
    Fetched = Bytes != 0 ? ToolkitAllocateZero(Bytes) : NULL;
    Buffer = Fetched;
    if (Buffer != NULL && Protocol != NULL && Protocol->GetPixels != NULL &&
        !EFI_ERROR(Protocol->GetPixels(Protocol, &Buffer)) && Buffer != NULL) {
      Pixels = Buffer;
      Length = Bytes;
    }
  }
  // 4.
  if (Pixels != NULL && Length != 0) {
    const EFI_GUID Key = CURSOR_DRAW_PROTOCOL_GUID;
    Content->SetImageFromMemory(Pixels, Length, &Key);
  }
  // 5.
  ToolkitFree(Fetched);
}
