#include "toolkit/MouseIntegration.h"

#include "toolkit/FrameBuffer.h"
#include "toolkit/View.h"
#include "toolkit/widgets/MouseCursor.h"

MouseIntegrationState gMouseIntegration;

namespace {
const EFI_GUID kCursorDrawGuid = CURSOR_DRAW_PROTOCOL_GUID;
const EFI_GUID kPointerGuid = POINTER_DEVICE_PROTOCOL_GUID;

struct CursorRect {
  UINT32 Top, Left, Width, Height;
};

CursorRect WindowRect(CURSOR_DRAW_PROTOCOL *P) {
  CursorRect R = {0, 0, 0, 0};
  if (P->GetPosition != NULL) P->GetPosition(P, 0, &R.Top, &R.Left);
  if (P->GetSize != NULL) P->GetSize(P, &R.Width, &R.Height);
  return R;
}

// Strictly inside, as unsigned values: the window's edges report nothing.
BOOLEAN StrictlyInside(const CursorRect &R, UINT32 X, UINT32 Y) {
  return R.Left < X && X < R.Left + R.Width && R.Top < Y && Y < R.Top + R.Height;
}

BOOLEAN Captured() {
  return gMouseIntegration.CursorWidget != NULL && gMouseIntegration.CursorWidget->Capture;
}

const CGfxBitmap *CursorBitmap() {
  CMouseCursor *W = gMouseIntegration.CursorWidget;
  CElement *Host = W != NULL ? W->GetChildHost() : NULL;
  return Host != NULL ? Host->GetImage() : NULL;
}

// The part of a Width x Height block at (X, Y) that lies inside a
// ImageWidth x ImageHeight image placed at (Left, Top): rows and columns of
// the block that fall outside are skipped.
struct ClippedCopy {
  INT64 FirstRow, Rows, FirstColumn, Columns;  // in block coordinates
  INT64 ImageX, ImageY;                        // of the first copied pixel
};

BOOLEAN Clip(INT64 X, INT64 Y, INT64 Width, INT64 Height, INT64 Left, INT64 Top, INT64 ImageWidth,
             INT64 ImageHeight, ClippedCopy *Out) {
  INT64 X0 = ToolkitMax(X, Left), Y0 = ToolkitMax(Y, Top);
  INT64 X1 = ToolkitMin(X + Width, Left + ImageWidth), Y1 = ToolkitMin(Y + Height, Top + ImageHeight);
  if (X0 >= X1 || Y0 >= Y1) return FALSE;
  *Out = {Y0 - Y, Y1 - Y0, X0 - X, X1 - X0, X0 - Left, Y0 - Top};
  return TRUE;
}

// The buffer's bytes per row: Delta, or the block's width when it is 0.
UINTN RowBytes(UINTN Delta, UINTN Width) { return Delta != 0 ? Delta : Width * 4; }

VOID GetCursorImage(UINT8 *Buffer, UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Delta) {
  const CGfxBitmap *Image = CursorBitmap();
  if (Image == NULL || Image->GetPixels() == NULL) return;
  CursorRect R = WindowRect(gMouseIntegration.CursorProtocol);
  ClippedCopy C;
  if (!Clip((INT64)X, (INT64)Y, (INT64)Width, (INT64)Height, R.Left, R.Top, Image->Width(), Image->Height(), &C))
    return;
  UINTN Stride = RowBytes(Delta, Width);
  for (INT64 Row = 0; Row < C.Rows; Row++)
    ToolkitCopyMem(Buffer + (UINTN)(C.FirstRow + Row) * Stride + (UINTN)C.FirstColumn * 4,
                   Image->GetAddr32((INT32)C.ImageX, (INT32)(C.ImageY + Row)), (UINTN)C.Columns * 4);
}

VOID PutCursorImage(const UINT8 *Buffer, UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Delta) {
  CMouseCursor *W = gMouseIntegration.CursorWidget;
  CursorRect R = WindowRect(gMouseIntegration.CursorProtocol);
  UINTN Stride = RowBytes(Delta, Width);
  // 1: a whole window replaces the image at once.
  if (Width == R.Width && Height == R.Height && X == R.Left && Y == R.Top && Stride == Width * 4) {
    W->Update(FALSE, Buffer, Width * Height * 4);
    return;
  }
  // 2-3: a partial redraw is merged into a copy of the current image.
  UINTN Bytes = (UINTN)R.Width * R.Height * 4;
  if (Bytes == 0) return;
  UINT32 *Merged = (UINT32 *)ToolkitAllocateZero(Bytes);
  if (Merged == NULL) return;
  const CGfxBitmap *Image = CursorBitmap();
  if (Image != NULL && Image->GetPixels() != NULL && (UINT32)Image->Width() == R.Width &&
      (UINT32)Image->Height() == R.Height) {
    for (UINT32 Row = 0; Row < R.Height; Row++)
      ToolkitCopyMem(Merged + (UINTN)Row * R.Width, Image->GetAddr32(0, (INT32)Row), (UINTN)R.Width * 4);
  } else if (gMouseIntegration.RefreshPage != NULL) {
    gMouseIntegration.RefreshPage();
  }
  ClippedCopy C;
  if (Clip((INT64)X, (INT64)Y, (INT64)Width, (INT64)Height, R.Left, R.Top, R.Width, R.Height, &C))
    for (INT64 Row = 0; Row < C.Rows; Row++)
      ToolkitCopyMem(Merged + (UINTN)(C.ImageY + Row) * R.Width + (UINTN)C.ImageX,
                     Buffer + (UINTN)(C.FirstRow + Row) * Stride + (UINTN)C.FirstColumn * 4, (UINTN)C.Columns * 4);
  W->Update(FALSE, Merged, Bytes);
  ToolkitFree(Merged);
}

EFI_STATUS EFIAPI VirtualQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 Mode, UINTN *Size,
                                   EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Real = gMouseIntegration.RealOutput;
  return Real != NULL ? Real->QueryMode(Real, Mode, Size, Info) : EFI_NOT_READY;
}

EFI_STATUS EFIAPI VirtualSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 Mode) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Real = gMouseIntegration.RealOutput;
  return Real != NULL ? Real->SetMode(Real, Mode) : EFI_NOT_READY;
}

EFI_STATUS EFIAPI VirtualBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                             EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                             UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  CMouseCursor *W = gMouseIntegration.CursorWidget;
  CElement *E = gMouseIntegration.CursorElement;
  if (W == NULL || W->GetChildHost() == NULL || E == NULL || gMouseIntegration.CursorProtocol == NULL)
    return EFI_NOT_FOUND;
  UINTN Stride = RowBytes(Delta, Width);
  if (Operation == EfiBltVideoToBltBuffer) {
    if (Buffer != NULL)
      GetCursorImage((UINT8 *)Buffer + DestinationY * Stride + DestinationX * 4, SourceX, SourceY, Width, Height,
                     Stride);
  } else if (Operation == EfiBltBufferToVideo) {
    if (Buffer == NULL) {
      E->SetVisible(FALSE);
    } else {
      if (!E->GetVisible()) E->SetVisible(TRUE);
      PutCursorImage((const UINT8 *)Buffer + SourceY * Stride + SourceX * 4, DestinationX, DestinationY, Width,
                     Height, Stride);
    }
  }
  return EFI_SUCCESS;
}

// The pointer as the cursor protocol sees it: real readings only over its window.
EFI_STATUS EFIAPI FilteredGetPosition(POINTER_DEVICE_PROTOCOL *, INT32 *X, INT32 *Y, INT32 *Z) {
  CURSOR_DRAW_PROTOCOL *P = gMouseIntegration.CursorProtocol;
  POINTER_DEVICE_PROTOCOL *Real = gMouseIntegration.RealPointer;
  if (P == NULL) return EFI_SUCCESS;
  if (!P->Active) return EFI_UNSUPPORTED;
  INT32 Rx = 0, Ry = 0, Rz = 0;
  if (Real != NULL && Real->GetPosition != NULL) Real->GetPosition(Real, &Rx, &Ry, &Rz);
  BOOLEAN Report = StrictlyInside(WindowRect(P), (UINT32)Rx, (UINT32)Ry) && !Captured();
  if (X != NULL) *X = Report ? Rx : 0;
  if (Y != NULL) *Y = Report ? Ry : 0;
  if (Z != NULL) *Z = Report ? Rz : 0;
  return Report ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI FilteredGetState(POINTER_DEVICE_PROTOCOL *This, UINT32 *State) {
  INT32 X, Y, Z;
  EFI_STATUS Status = FilteredGetPosition(This, &X, &Y, &Z);
  POINTER_DEVICE_PROTOCOL *Real = gMouseIntegration.RealPointer;
  if (Status == EFI_SUCCESS && gMouseIntegration.CursorProtocol != NULL && Real != NULL &&
      Real->GetButtonState != NULL)
    return Real->GetButtonState(Real, State);
  if (State != NULL) *State = 0;
  return Status == EFI_SUCCESS ? EFI_SUCCESS : EFI_NOT_READY;
}

VOID ReleaseIntegration() { ShutDownCursorIntegration(); }
}  // namespace

EFI_STATUS SetUpCursorIntegration(VOID) {
  MouseIntegrationState &S = gMouseIntegration;
  // 1.
  if (S.CursorProtocol == NULL) {
    CURSOR_DRAW_PROTOCOL *P = (CURSOR_DRAW_PROTOCOL *)ToolkitLocateProtocol(kCursorDrawGuid);
    if (P == NULL) return EFI_NOT_FOUND;
    if (!S.ShutdownRegistered) {
      if (!ToolkitRegisterShutdown(ReleaseIntegration)) return EFI_OUT_OF_RESOURCES;
      S.ShutdownRegistered = TRUE;
    }
    CFrameBuffer *Fb = GetFrameBuffer();
    S.RealOutput = Fb != NULL ? Fb->GraphicsOutput : NULL;
    S.VirtualOutput.QueryMode = VirtualQueryMode;
    S.VirtualOutput.SetMode = VirtualSetMode;
    S.VirtualOutput.Blt = VirtualBlt;
    S.VirtualOutput.Mode = S.RealOutput != NULL ? S.RealOutput->Mode : NULL;
    S.RealPointer = (POINTER_DEVICE_PROTOCOL *)ToolkitLocateProtocol(kPointerGuid);
    ToolkitZeroMem(&S.FilteredPointer, sizeof S.FilteredPointer);
    if (S.RealPointer != NULL) ToolkitCopyMem(&S.FilteredPointer, S.RealPointer, sizeof S.FilteredPointer);
    S.FilteredPointer.GetPosition = FilteredGetPosition;
    S.FilteredPointer.GetButtonState = FilteredGetState;
    S.CursorProtocol = P;
    if (P->SetPointer != NULL) P->SetPointer(P, &S.FilteredPointer);
    if (P->SetOutput != NULL) P->SetOutput(P, &S.VirtualOutput, 1);
    if (P->Start != NULL) P->Start(P);
  }
  // 2.
  if (S.CursorWidget == NULL) {
    CApplicationView *App = GetApplicationView();
    CElement *Layer = App != NULL ? App->GetElement() : NULL;
    S.CursorWidget = Layer != NULL ? CMouseCursor::Create(Layer) : NULL;
    if (S.CursorWidget != NULL) {
      S.CursorWidget->AddRef();  // the integration keeps one reference
      if (App->CursorView != NULL && App->CursorView->GetElement() != NULL) App->CursorView->GetElement()->BringToFront();
      S.CursorElement = S.CursorWidget->GetElement();
    }
  }
  // 3.
  if (S.CursorWidget == NULL || S.CursorElement == NULL) {
    ShutDownCursorIntegration();
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

VOID ShowSoftwareCursor(VOID) {
  MouseIntegrationState &S = gMouseIntegration;
  if (S.CursorWidget == NULL || S.CursorElement == NULL || S.CursorProtocol == NULL) return;
  if (S.CursorProtocol->Enable != NULL) S.CursorProtocol->Enable(S.CursorProtocol);
  S.CursorElement->SetVisible(TRUE);
  S.CursorWidget->Update(TRUE, NULL, 0);
}

EFI_STATUS ToggleMousePointer(VOID) {
  EFI_STATUS Status = SetUpCursorIntegration();
  if (EFI_ERROR(Status)) return Status;
  MouseIntegrationState &S = gMouseIntegration;
  if (!S.CursorProtocol->Active) {
    ShowSoftwareCursor();
    S.CursorElement->BringToFront();
    S.CursorShown = TRUE;
  } else {
    if (S.CursorProtocol->Disable != NULL) S.CursorProtocol->Disable(S.CursorProtocol);
    S.CursorElement->SendToBack();
    S.CursorShown = FALSE;
  }
  return EFI_SUCCESS;
}

VOID HideFirmwareCursor(VOID) {
  MouseIntegrationState &S = gMouseIntegration;
  CURSOR_DRAW_PROTOCOL *P = S.CursorProtocol;
  if (P == NULL) return;
  if (S.CursorRaised) {
    if (P->Disable != NULL) P->Disable(P);
    S.CursorRaised = FALSE;
    if (S.CursorElement != NULL) S.CursorElement->SendToBack();
  }
  if (P->SetFocus != NULL) P->SetFocus(P, 0);
}

BOOLEAN CheckPointUnderCursor(INT32 X, INT32 Y) {
  CURSOR_DRAW_PROTOCOL *P = gMouseIntegration.CursorProtocol;
  if (P == NULL) return FALSE;
  BOOLEAN Under = P->Active && StrictlyInside(WindowRect(P), (UINT32)X, (UINT32)Y) && !Captured();
  if (P->SetPointer != NULL) P->SetPointer(P, Under ? &gMouseIntegration.FilteredPointer : NULL);
  return Under;
}

VOID ShutDownCursorIntegration(VOID) {
  MouseIntegrationState &S = gMouseIntegration;
  CURSOR_DRAW_PROTOCOL *P = S.CursorProtocol;
  if (P != NULL) {
    if (P->Disable != NULL) P->Disable(P);
    if (P->Stop != NULL) P->Stop(P);
    if (P->SetOutput != NULL) P->SetOutput(P, NULL, 0);
    if (P->SetPointer != NULL) P->SetPointer(P, NULL);
  }
  CMouseCursor *W = S.CursorWidget;
  BOOLEAN Registered = S.ShutdownRegistered && gToolkitRuntime.ShuttingDown;
  S.CursorProtocol = NULL;
  S.CursorWidget = NULL;
  S.CursorElement = NULL;
  S.CursorShown = S.CursorRaised = FALSE;
  if (W != NULL) W->Release();
  // At toolkit shutdown the registration is used up; a later set-up registers again.
  if (Registered) S.ShutdownRegistered = FALSE;
}

VOID MouseIntegrationForgetElement(CElement *Element) {
  if (gMouseIntegration.CursorElement == Element) gMouseIntegration.CursorElement = NULL;
}
