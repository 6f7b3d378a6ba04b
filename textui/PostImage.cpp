// Images on the POST screen and the boot logo's rectangle.
#include "textui/PostImage.h"

#include "engine/core/DriverLib.h"
#include "textui/BmpDecoder.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/GraphicsScreen.h"
#include "textui/JpegDecoder.h"
#include "textui/ScreenBuffer.h"

constinit PostImageState gPostImage = {};

namespace {

// Coordinates past this are off any screen; clamping them keeps the
// placement arithmetic far from overflow.
constexpr INT64 kFarOff = (INT64)1 << 40;

INT64 Clamp(UINTN V) { return V > (UINTN)kFarOff ? kFarOff : (INT64)V; }

EFI_GRAPHICS_OUTPUT_PROTOCOL *UsableGop() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  return Gop != NULL && Gop->Mode != NULL && Gop->Mode->Info != NULL ? Gop : NULL;
}

// The decoded image: pixels the decoder allocated, their size and row length.
struct DecodedImage {
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Pixels;
  UINTN Width = 0, Height = 0, RowLength = 0;
};

EFI_STATUS Decode(const UINT8 *Image, UINTN Size, DecodedImage *D) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = NULL;
  EFI_STATUS Status;
  if (Image[0] == 'B' && Image[1] == 'M') {
    UINTN BufferSize = 0;
    Status = DecodeBmpImage(Image, Size, &Pixels, &BufferSize, &D->Height, &D->Width);
    D->RowLength = D->Width;
  } else if (Image[0] == 0xFF && Image[1] == 0xD8) {
    UINT32 BufferSize = 0, Height = 0, Width = 0, RowLength = 0;
    Status = DecodeJpegImage(Image, Size, &Pixels, &BufferSize, &Height, &Width, &RowLength);
    D->Width = Width;
    D->Height = Height;
    D->RowLength = RowLength;
  } else {
    return EFI_UNSUPPORTED;
  }
  D->Pixels.Reset(Pixels);
  return Status;
}

// The size that fits W x H pixels into 40 % of the screen with their aspect
// ratio; FALSE when that has no pixels or cannot be computed.
BOOLEAN FitLogo(UINT64 W, UINT64 H, UINT64 ScreenW, UINT64 ScreenH, UINTN *FitW, UINTN *FitH) {
  UINT64 BoxW = 4 * ScreenW / 10, BoxH = 4 * ScreenH / 10, A = 0, B = 0, Fw = 0, Fh = 0;
  if (__builtin_mul_overflow(BoxH, W, &A) || __builtin_mul_overflow(BoxW, H, &B)) return FALSE;
  if (A < B) {
    Fh = BoxH;
    if (__builtin_mul_overflow(4 * W, ScreenH, &Fw)) return FALSE;
    Fw = Fw / 10 / H;
  } else {
    Fw = BoxW;
    if (__builtin_mul_overflow(4 * H, ScreenW, &Fh)) return FALSE;
    Fh = Fh / 10 / W;
  }
  if (Fw == 0 || Fh == 0 || Fw * Fh >= LOGO_IMAGE_PIXEL_LIMIT) return FALSE;
  *FitW = (UINTN)Fw;
  *FitH = (UINTN)Fh;
  return TRUE;
}

VOID WidenLogoBounds(UINTN Left, UINTN Top, UINTN Right, UINTN Bottom) {
  PostImageState &P = gPostImage;
  if (P.LogoBoundsCounter == 1) {
    P.LogoLeft = Left;
    P.LogoTop = Top;
    P.LogoRight = Right;
    P.LogoBottom = Bottom;
  } else {
    P.LogoLeft = Left < P.LogoLeft ? Left : P.LogoLeft;
    P.LogoTop = Top < P.LogoTop ? Top : P.LogoTop;
    P.LogoRight = Right > P.LogoRight ? Right : P.LogoRight;
    P.LogoBottom = Bottom > P.LogoBottom ? Bottom : P.LogoBottom;
  }
  // Saturates: wrapping to 0 would end the tracking.
  if (P.LogoBoundsCounter != 0xFF) P.LogoBoundsCounter++;
}

}  // namespace

BOOLEAN EFIAPI BltImageAtPosition(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels, UINTN Position, UINTN Width,
                                  UINTN Height, UINTN X, UINTN Y, UINTN RowLength) {
  PostImageState &P = gPostImage;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = UsableGop();
  INT64 ScreenW = Gop != NULL ? Gop->Mode->Info->HorizontalResolution : 0;
  INT64 ScreenH = Gop != NULL ? Gop->Mode->Info->VerticalResolution : 0;
  INT64 W = Clamp(Width), H = Clamp(Height), Dx = Clamp(X), Dy = Clamp(Y), Left, Top;
  BOOLEAN Badge = gTextUiExternals.ConsoleFlags[CONSOLE_FLAG_BADGE] != 0;
  switch (Position) {
    case IMAGE_POSITION_LEFT_TOP:
      Left = Badge ? P.BadgeX : Dx;
      Top = Badge ? P.BadgeY : Dy;
      break;
    case IMAGE_POSITION_CENTRE_TOP: Left = (ScreenW - W) / 2, Top = Dy; break;
    case IMAGE_POSITION_RIGHT_TOP: Left = ScreenW - W - Dx, Top = Dy; break;
    case IMAGE_POSITION_CENTRE_RIGHT: Left = ScreenW - W - Dx, Top = (ScreenH - H) / 2; break;
    case IMAGE_POSITION_RIGHT_BOTTOM: Left = ScreenW - W - Dx, Top = ScreenH - H - Dy; break;
    case IMAGE_POSITION_CENTRE_BOTTOM: Left = (ScreenW - W) / 2, Top = ScreenH - H - Dy; break;
    case IMAGE_POSITION_LEFT_BOTTOM: Left = Dx, Top = ScreenH - H - Dy; break;
    case IMAGE_POSITION_CENTRE_LEFT: Left = Dx, Top = (ScreenH - H) / 2; break;
    case IMAGE_POSITION_CENTRE:
      // A badge-sized image sits at the golden section of the height.
      Left = (ScreenW - W) / 2;
      if (Badge) Top = (ScreenH - H) / 2 + P.BadgeY, Left += P.BadgeX;
      else if (W <= 40 * ScreenW / 100 && H <= 40 * ScreenH / 100) Top = ScreenH * 382 / 1000 - H / 2;
      else Top = (ScreenH - H) / 2;
      break;
    default: Left = Dx, Top = Dy; break;
  }
  if (Badge) W = P.BadgeWidth, H = P.BadgeHeight;
  INT64 SourceX = 0, SourceY = 0;
  if (Left < 0) SourceX = -Left, W += Left, Left = 0;
  if (Top < 0) SourceY = -Top, H += Top, Top = 0;
  if (Left + W > ScreenW) W = ScreenW - Left;
  if (Top + H > ScreenH) H = ScreenH - Top;
  BOOLEAN Drawn = W > 0 && H > 0;
  if (Drawn)
    Gop->Blt(Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Pixels, EfiBltBufferToVideo, (UINTN)SourceX, (UINTN)SourceY,
             (UINTN)Left, (UINTN)Top, (UINTN)W, (UINTN)H, RowLength * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  // The override draws its badges itself; their rectangles still count.
  if (!Drawn && !Badge) return FALSE;
  if (P.LogoBoundsCounter != 0) {
    UINTN L = (UINTN)Left, T = (UINTN)Top;
    WidenLogoBounds(L, T, L + (UINTN)(W > 0 ? W : 0), T + (UINTN)(H > 0 ? H : 0));
  }
  return TRUE;
}

EFI_STATUS EFIAPI DrawImageOnScreen(VOID *Image, UINTN ImageSize, UINTN Position, UINTN X, UINTN Y,
                                    BOOLEAN AllowModeSwitch, UINTN *Width, UINTN *Height) {
  PostImageState &P = gPostImage;
  UINTN Unused[2];
  if (Width == NULL) Width = &Unused[0];
  if (Height == NULL) Height = &Unused[1];
  // 1.
  *Width = 0;
  *Height = 0;
  LocateGraphicsOutput();
  if (UsableGop() == NULL) return EFI_UNSUPPORTED;
  UINTN ScreenW = 0, ScreenH = 0;
  GetGraphicsResolution(&ScreenW, &ScreenH);
  // 2.
  if (Image == NULL || ImageSize < 2) return EFI_UNSUPPORTED;
  DecodedImage D;
  EFI_STATUS Status = Decode((const UINT8 *)Image, ImageSize, &D);
  if (EFI_ERROR(Status)) return Status;
  *Width = D.Width;
  *Height = D.Height;
  BOOLEAN Larger = D.Width > ScreenW || D.Height > ScreenH;
  // 3.
  if (AllowModeSwitch && Larger && P.LogoScaling == 0) {
    UINTN W = D.Width, H = D.Height;
    SetClosestGraphicsMode(&W, &H);
    GetGraphicsResolution(&ScreenW, &ScreenH);
    Larger = D.Width > ScreenW || D.Height > ScreenH;
  }
  // 4.
  RecordLastImageDraw(ScreenW, ScreenH);
  // 5. The full-screen logo fills 40 % of the screen, whatever its size.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Drawn = D.Pixels;
  UINTN DrawnW = D.Width, DrawnH = D.Height, RowLength = D.RowLength;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Scaled;
  if (P.LogoBoundsCounter != 0 && P.LogoScaling != 0) {
    UINTN FitW = 0, FitH = 0;
    if (FitLogo(D.Width, D.Height, ScreenW, ScreenH, &FitW, &FitH))
      Scaled.Reset((EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(FitW * FitH * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
    if (Scaled) {
      gTextUiExternals.ScaleImageBilinear(D.Pixels, D.Width, D.Height, Scaled, FitW, FitH);
      Drawn = Scaled;
      DrawnW = RowLength = FitW;
      DrawnH = FitH;
    }
    if (Position == IMAGE_POSITION_CENTRE_TOP) {
      UINTN Golden = ScreenH * 382 / 1000, Half = DrawnH / 2;
      Y = Golden > Half ? Golden - Half : 0;
    }
  } else if (Larger) {
    // 6. A logo the screen cannot hold is not drawn, and says so.
    return EFI_BAD_BUFFER_SIZE;
  }
  // 7.
  if (!BltImageAtPosition(Drawn, Position, DrawnW, DrawnH, X, Y, RowLength)) return EFI_BAD_BUFFER_SIZE;
  // 8.
  return EFI_SUCCESS;
}

VOID EFIAPI TrackLogoDrawing(BOOLEAN On) { gPostImage.LogoBoundsCounter = On ? 1 : 0; }

VOID EFIAPI SetLogoScaling(BOOLEAN On) { gPostImage.LogoScaling = On ? 1 : 0; }

VOID EFIAPI TrackLogoBounds(UINTN *Left, UINTN *Top, UINTN *Width, UINTN *Height) {
  const PostImageState &P = gPostImage;
  if (Left != NULL) *Left = P.LogoLeft;
  if (Top != NULL) *Top = P.LogoTop;
  if (Width != NULL) *Width = P.LogoRight - P.LogoLeft;
  if (Height != NULL) *Height = P.LogoBottom - P.LogoTop;
}

VOID *EFIAPI CaptureScreenBmp(VOID) {
  // 1.
  UINTN Left = 0, Top = 0, Width = 0, Height = 0;
  TrackLogoBounds(&Left, &Top, &Width, &Height);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = UsableGop();
  if (Gop == NULL || Width == 0 || Height == 0) return NULL;
  // 2.
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Screen(
      (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(Width * Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (!Screen || EFI_ERROR(Gop->Blt(Gop, Screen, EfiBltVideoToBltBuffer, Left, Top, 0, 0, Width, Height, 0)))
    return NULL;
  // 3.
  UINTN RowBytes = (Width * 3 + 3) / 4 * 4, ImageSize = RowBytes * Height;
  UINTN FileSize = LOGO_BMP_HEADER_SIZE + ImageSize;
  UINTN BufferSize = FileSize > LOGO_BMP_MIN_BUFFER ? FileSize : LOGO_BMP_MIN_BUFFER;
  UINT8 *Bmp = (UINT8 *)AllocatePool(BufferSize);
  if (Bmp == NULL) return NULL;
  SetMem(Bmp, BufferSize, 0);
  const struct {
    UINTN Offset, Bytes, Value;
  } kHeader[] = {{0, 1, 'B'},   {1, 1, 'M'},     {2, 4, FileSize}, {10, 4, LOGO_BMP_HEADER_SIZE},
                 {14, 4, 40},   {18, 4, Width},  {22, 4, Height},  {26, 2, 1},
                 {28, 2, 24},   {34, 4, ImageSize}};
  for (const auto &F : kHeader)
    for (UINTN I = 0; I < F.Bytes; I++) Bmp[F.Offset + I] = (UINT8)(F.Value >> (8 * I));
  // 4. Bottom row first, each row padded to 4 bytes.
  for (UINTN R = 0; R < Height; R++) {
    UINT8 *Row = Bmp + LOGO_BMP_HEADER_SIZE + R * RowBytes;
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source = Screen + (Height - 1 - R) * Width;
    for (UINTN C = 0; C < Width; C++) {
      Row[3 * C] = Source[C].Blue;
      Row[3 * C + 1] = Source[C].Green;
      Row[3 * C + 2] = Source[C].Red;
    }
  }
  // 5.
  return Bmp;
}

VOID EFIAPI RecordLastImageDraw(UINTN Width, UINTN Height) {
  gPostImage.LastDrawWidth = Width;
  gPostImage.LastDrawHeight = Height;
}

VOID EFIAPI ResetLastImageDraw(VOID) { RecordLastImageDraw(0, 0); }

VOID EFIAPI ResetPostImageState(VOID) { gPostImage = {}; }
