// The fixed-point arithmetic of baseline JPEG decoding that the text-mode
// logo decoder and the toolkit's decoder share: the 8-point inverse
// transform and the colour conversion. Products are formed in 64 bits so
// that no coefficient of a damaged file can overflow them.
#pragma once
#include "efi/Base.h"

namespace jpegmath {
inline INT64 Fraction(INT64 Value, INT64 Factor) { return (Value * Factor) >> 14; }
}  // namespace jpegmath

// One 8-point inverse transform in place over Values[0], Values[Stride], ...
// Values[7 x Stride], in 14-bit fixed point.
inline VOID InverseDct8x8(INT16 *Values, UINTN Stride) {
  using jpegmath::Fraction;
  INT64 X[8];
  for (UINTN I = 0; I < 8; I++) X[I] = Values[I * Stride];
  INT64 A0 = Fraction(X[0], 11585), A4 = Fraction(X[4], 11585), M = Fraction(X[2] + X[6], 11585);
  INT64 C1 = Fraction(X[2] + M, 8867), C3 = Fraction(X[2] - M, 21407);
  INT64 E0 = A0 + A4 + C1, E3 = A0 + A4 - C1, E1 = A0 - A4 + C3, E2 = A0 - A4 - C3;
  INT64 P = Fraction(X[3] + X[5], 11585), Q = Fraction(X[1] + X[3] + X[5] + X[7], 11585), S = X[1] + X[3];
  INT64 C2 = Fraction(S + Q, 8867), C4 = Fraction(S - Q, 21407);
  INT64 C5 = Fraction(X[1] + P + C2, 8352), C8 = Fraction(X[1] + P - C2, 41990);
  INT64 C6 = Fraction(X[1] - P + C4, 9852), C7 = Fraction(X[1] - P - C4, 14745);
  const INT64 Y[8] = {E0 + C5, E1 + C6, E2 + C7, E3 + C8, E3 - C8, E2 - C7, E1 - C6, E0 - C5};
  for (UINTN I = 0; I < 8; I++) Values[I * Stride] = (INT16)(Y[I] >> 1);
}

// 0x00RRGGBB of a luminance (level-shifted) and two chrominance values
// centred on 0; a channel below 0 (or with bit 15 set) is 0, above 255 is 255.
inline UINT32 YCbCrToRgb(INT32 Y, INT32 Cb, INT32 Cr) {
  INT64 T = (INT64)Y * 16384;
  const INT64 Channel[3] = {(T + (INT64)Cr * 23400) >> 14, (T - (INT64)Cb * 5638 - (INT64)Cr * 11700) >> 14,
                            (T + (((INT64)Cb * 5638) >> 3) + (INT64)Cb * 28190) >> 14};
  UINT32 Pixel = 0;
  for (INT64 C : Channel) {
    UINT32 V = C < 0 || (C & 0x8000) != 0 ? 0 : C > 255 ? 255 : (UINT32)C;
    Pixel = Pixel << 8 | V;
  }
  return Pixel;
}
