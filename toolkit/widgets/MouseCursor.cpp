#include "toolkit/widgets/MouseCursor.h"

#include "toolkit/MouseIntegration.h"

TOOLKIT_CLASS_RECORD(CMouseCursor, &CWidgetClass);

CMouseCursor *CMouseCursor::Create(CElement *Parent) {
  CMouseCursor *View = new CMouseCursor();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CMouseCursor::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CMouseCursorClass);
  if (EFI_ERROR(Status)) return Status;
  // The window's pixels are the whole look: no frame of the styled view.
  Element->SetStroke(FALSE);
  Element->SetFill(FALSE);
  Element->SetAcceptsInput(TRUE);
  Content = CElement::Create(Inner);
  if (Content == NULL) return EFI_OUT_OF_RESOURCES;
  Content->SetAcceptsInput(TRUE);
  Content->SetDrawImage(TRUE);
  return EFI_SUCCESS;
}

VOID CMouseCursor::SetCursorImage(BOOLEAN Show, const VOID *Pixels, UINTN Bytes) {
  CURSOR_DRAW_PROTOCOL *Protocol = gMouseIntegration.CursorProtocol;
  if (Protocol != NULL && Protocol->GetPosition != NULL && Protocol->GetSize != NULL) {
    UINT32 Top = 0, Left = 0, Width = 0, Height = 0;
    Protocol->GetPosition(Protocol, 0, &Top, &Left);
    Protocol->GetSize(Protocol, &Width, &Height);
    Element->SetX((INT32)Left);
    Element->SetY((INT32)Top);
    Element->SetWidth((INT32)Width);
    Element->SetHeight((INT32)Height);
    Content->SetWidth((INT32)Width);
    Content->SetHeight((INT32)Height);
  }
  if (Pixels != NULL && Bytes != 0) {
    const EFI_GUID Key = CURSOR_DRAW_PROTOCOL_GUID;
    Content->SetImageFromMemory(Pixels, Bytes, &Key);
  }
  if (Show) Element->SetVisible(TRUE);
}
