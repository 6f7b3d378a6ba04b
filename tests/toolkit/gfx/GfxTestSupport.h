// A small drawing surface for the drawing-layer tests: an ARGB bitmap with
// its canvas, and pixel queries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/gfx/Gfx.h"

struct TestSurface {
  CGfxBitmap Bitmap;
  CGfxCanvas Canvas;

  TestSurface(int W, int H, UINT32 Fill = 0) {
    EXPECT_TRUE(Bitmap.SetConfig(GfxConfigARGB8888, W, H));
    EXPECT_TRUE(Bitmap.AllocPixels());
    Bitmap.EraseColor(Fill);
    EXPECT_TRUE(Canvas.SetBitmap(&Bitmap));
  }
  UINT32 At(int X, int Y) const { return Bitmap.GetPixel(X, Y); }
  int Width() const { return Bitmap.Width(); }
  int Height() const { return Bitmap.Height(); }
  // Pixels that differ from Background.
  int CountNot(UINT32 Background) const {
    int N = 0;
    for (int Y = 0; Y < Height(); Y++)
      for (int X = 0; X < Width(); X++) N += At(X, Y) != Background;
    return N;
  }
  // Bounds of the pixels that differ from Background (empty when none).
  CGfxIRect BoundsNot(UINT32 Background) const {
    CGfxIRect R = {Width(), Height(), 0, 0};
    for (int Y = 0; Y < Height(); Y++)
      for (int X = 0; X < Width(); X++)
        if (At(X, Y) != Background) {
          if (X < R.Left) R.Left = X;
          if (Y < R.Top) R.Top = Y;
          if (X + 1 > R.Right) R.Right = X + 1;
          if (Y + 1 > R.Bottom) R.Bottom = Y + 1;
        }
    if (R.IsEmpty()) R.SetEmpty();
    return R;
  }
  // Every pixel inside R equals Inside and every other pixel Outside.
  ::testing::AssertionResult ExactlyRect(const CGfxIRect &R, UINT32 Inside, UINT32 Outside) const {
    for (int Y = 0; Y < Height(); Y++)
      for (int X = 0; X < Width(); X++) {
        UINT32 Want = R.Contains(X, Y) ? Inside : Outside;
        if (At(X, Y) != Want)
          return ::testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is " << std::hex << At(X, Y)
                                               << ", wanted " << Want;
      }
    return ::testing::AssertionSuccess();
  }
  // One character per pixel: '.' for Background, '#' otherwise (for failure messages).
  std::string Picture(UINT32 Background) const {
    std::string S;
    for (int Y = 0; Y < Height(); Y++) {
      for (int X = 0; X < Width(); X++) S += At(X, Y) == Background ? '.' : '#';
      S += '\n';
    }
    return S;
  }
};

inline int Channel(UINT32 Pixel, int Shift) { return (int)((Pixel >> Shift) & 0xFF); }

// Each of the four channels within Tolerance.
inline ::testing::AssertionResult NearPixel(UINT32 Got, UINT32 Want, int Tolerance) {
  for (int Shift = 0; Shift < 32; Shift += 8)
    if (std::abs(Channel(Got, Shift) - Channel(Want, Shift)) > Tolerance)
      return ::testing::AssertionFailure() << std::hex << "pixel " << Got << " is not within " << std::dec
                                           << Tolerance << " of " << std::hex << Want;
  return ::testing::AssertionSuccess();
}

// Owns one reference of a drawing-layer object.
template <class T> struct Ref {
  T *Ptr;
  explicit Ref(T *P) : Ptr(P) {}
  ~Ref() {
    if (Ptr != nullptr) Ptr->Unref();
  }
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  T *get() const { return Ptr; }
  T *operator->() const { return Ptr; }
};
