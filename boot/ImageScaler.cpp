// The bilinear scaler of the POST logo routines, in 8.8 fixed point.
#include "boot/BoardHooks.h"

namespace {

UINT32 Channel(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P, UINTN I) {
  return I == 0 ? P.Blue : I == 1 ? P.Green : P.Red;
}

}  // namespace

VOID EFIAPI ScaleImageBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth, UINTN SourceHeight,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination, UINTN DestinationWidth,
                               UINTN DestinationHeight) {
  if (DestinationWidth == 0 || DestinationHeight == 0 || SourceWidth == 0 || SourceHeight == 0) return;
  // 1.
  UINTN StepX = SourceWidth * 256 / DestinationWidth, StepY = SourceHeight * 256 / DestinationHeight;
  for (UINTN R = 0; R < DestinationHeight; R++) {
    // 2.
    UINTN Fy = R * StepY, Y = Fy / 256;
    INT64 Wy = (INT64)(Fy % 256);
    for (UINTN C = 0; C < DestinationWidth; C++) {
      UINTN Fx = C * StepX, X = Fx / 256;
      INT64 Wx = (INT64)(Fx % 256);
      // 3.
      BOOLEAN Right = X < SourceWidth - 1, Below = Y < SourceHeight - 1;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P00 = Source[Y * SourceWidth + X];
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P01 = Right ? Source[Y * SourceWidth + X + 1] : P00;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P10 = Below ? Source[(Y + 1) * SourceWidth + X] : P00;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P11 =
          Right && Below ? Source[(Y + 1) * SourceWidth + X + 1] : Right ? P01 : Below ? P10 : P00;
      // 4.
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL &Out = Destination[R * DestinationWidth + C];
      UINT8 *Bytes[3] = {&Out.Blue, &Out.Green, &Out.Red};
      for (UINTN I = 0; I < 3; I++) {
        INT64 A = Channel(P00, I), B = Channel(P01, I), Cc = Channel(P10, I), D = Channel(P11, I);
        INT64 Top = A * 256 + (B - A) * Wx;
        INT64 Bottom = Cc * 256 + (D - Cc) * Wx;
        *Bytes[I] = (UINT8)((Top * 256 + (Bottom - Top) * Wy) / 65536);
      }
    }
  }
}
