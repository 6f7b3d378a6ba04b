#include "toolkit/FrameBuffer.h"

namespace {
CFrameBuffer *gFrameBuffer;

VOID ReleaseFrameBuffer() {
  CFrameBuffer *Fb = gFrameBuffer;
  gFrameBuffer = NULL;
  if (Fb == NULL) return;
  ToolkitFree(Fb->Buffer);
  delete Fb;
}

// Screen size of the protocol's current mode; FALSE without mode information.
BOOLEAN CurrentModeSize(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, UINT32 *Width, UINT32 *Height) {
  if (Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL) return FALSE;
  *Width = Gop->Mode->Info->HorizontalResolution;
  *Height = Gop->Mode->Info->VerticalResolution;
  return TRUE;
}
}  // namespace

CFrameBuffer *GetFrameBuffer() {
  if (gFrameBuffer != NULL || !ToolkitCanCreate()) return gFrameBuffer;
  CFrameBuffer *Fb = new CFrameBuffer();
  if (Fb == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseFrameBuffer)) {
    delete Fb;
    return NULL;
  }
  for (UINT32 I = 0; I < 256; I++) Fb->TableA[I] = Fb->TableB[I] = -1;
  gFrameBuffer = Fb;
  return Fb;
}

EFI_STATUS CFrameBuffer::SetGraphicsOutput(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop) {
  UINT32 W = 0, H = 0;
  if (!CurrentModeSize(Gop, &W, &H)) return EFI_INVALID_PARAMETER;
  GraphicsOutput = Gop;
  Flags0 = Flags1 = 0;
  Flag2 = 0;
  for (UINT32 I = 0; I < 256; I++) TableA[I] = TableB[I] = -1;
  Width = W;
  Height = H;
  return EFI_SUCCESS;
}

EFI_STATUS CFrameBuffer::ReadScreenToFrameBuffer() {
  UINT32 W = 0, H = 0;
  if (GraphicsOutput == NULL || !CurrentModeSize(GraphicsOutput, &W, &H)) return EFI_NOT_READY;
  ToolkitFree(Buffer);
  Buffer = NULL;
  BufferWidth = BufferHeight = 0;
  UINT64 Bytes = (UINT64)W * (UINT64)H * 4;
  if (W == 0 || H == 0 || Bytes / 4 / W != H) return EFI_OUT_OF_RESOURCES;
  Buffer = (UINT32 *)ToolkitAllocate((UINTN)Bytes);
  if (Buffer == NULL) return EFI_OUT_OF_RESOURCES;
  BufferWidth = W;
  BufferHeight = H;
  return GraphicsOutput->Blt(GraphicsOutput, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Buffer, EfiBltVideoToBltBuffer, 0, 0, 0,
                             0, W, H, (UINTN)W * 4);
}

// The mode may have changed since the read: only what fits both is written.
EFI_STATUS CFrameBuffer::FlushFrameBuffer() {
  UINT32 W = 0, H = 0;
  if (Buffer == NULL || GraphicsOutput == NULL || !CurrentModeSize(GraphicsOutput, &W, &H)) return EFI_SUCCESS;
  W = ToolkitMin(W, BufferWidth);
  H = ToolkitMin(H, BufferHeight);
  if (W == 0 || H == 0) return EFI_SUCCESS;
  return GraphicsOutput->Blt(GraphicsOutput, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Buffer, EfiBltBufferToVideo, 0, 0, 0,
                             0, W, H, (UINTN)BufferWidth * 4);
}

// Empty rectangles cost no Blt, and a rectangle that reaches past the
// buffer or the screen is cut to what both hold.
EFI_STATUS CFrameBuffer::FlushRects(INT32 Count, const CGfxRect *Rects, const UINT32 *Pixels, UINT32 PixelsWidth,
                                    UINT32 PixelsHeight) {
  if (GraphicsOutput == NULL || Rects == NULL || Pixels == NULL) return EFI_NOT_READY;
  INT32 MaxX = (INT32)ToolkitMin(PixelsWidth, Width), MaxY = (INT32)ToolkitMin(PixelsHeight, Height);
  EFI_STATUS Result = EFI_SUCCESS;
  for (INT32 I = 0; I < Count; I++) {
    INT32 L = ToolkitMax((INT32)Rects[I].Left, 0), T = ToolkitMax((INT32)Rects[I].Top, 0);
    INT32 R = ToolkitMin((INT32)Rects[I].Right, MaxX), B = ToolkitMin((INT32)Rects[I].Bottom, MaxY);
    if (L >= R || T >= B) continue;
    EFI_STATUS Status =
        GraphicsOutput->Blt(GraphicsOutput, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Pixels, EfiBltBufferToVideo, (UINTN)L,
                            (UINTN)T, (UINTN)L, (UINTN)T, (UINTN)(R - L), (UINTN)(B - T), (UINTN)PixelsWidth * 4);
    FlushedRects++;
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
  }
  return Result;
}
