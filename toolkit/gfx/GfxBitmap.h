// Bitmaps of the drawing layer: 32-bit premultiplied ARGB (the Blt-buffer
// layout) or 8-bit alpha masks, with owned or caller-owned pixels.
#pragma once

#include "toolkit/gfx/GfxTypes.h"

enum GfxConfig : UINT32 {
  GfxConfigNone = 0,
  GfxConfigA8 = 1,        // one alpha byte per pixel
  GfxConfigARGB8888 = 2,  // one premultiplied 0xAARRGGBB word per pixel
};

// Largest side and pixel count a bitmap may have; larger sizes are refused.
inline constexpr INT32 kGfxMaxBitmapSide = 16384;
inline constexpr UINT64 kGfxMaxBitmapPixels = 64ULL * 1024 * 1024;

class CGfxBitmap : public CGfxHeapObject {
 public:
  CGfxBitmap() = default;
  ~CGfxBitmap() { Reset(); }
  CGfxBitmap(const CGfxBitmap &) = delete;
  CGfxBitmap &operator=(const CGfxBitmap &) = delete;

  // A new ARGB bitmap with owned, transparent pixels; NULL on failure.
  static CGfxBitmap *Create(INT32 Width, INT32 Height);
  // A new ARGB bitmap over caller-owned pixels (for instance the screen back
  // buffer) with the given row stride in bytes; NULL on failure.
  static CGfxBitmap *CreateWrapping(VOID *Pixels, INT32 Width, INT32 Height, UINT32 RowBytes);

  // Sets the shape and forgets the pixels. RowBytes 0 means Width x bytes per
  // pixel. FALSE (and the bitmap reset) for a negative or too large size, a
  // stride shorter than a row or not a multiple of 4 for ARGB.
  BOOLEAN SetConfig(GfxConfig Config, INT32 Width, INT32 Height, UINT32 RowBytes = 0);
  // Allocates owned, zeroed pixels for the current shape; FALSE on failure.
  BOOLEAN AllocPixels();
  // Uses caller-owned pixels (NULL forgets them); the caller keeps them alive.
  VOID SetPixels(VOID *Pixels);
  // Forgets shape and pixels, freeing owned pixels.
  VOID Reset();
  // Exchanges everything with Other.
  VOID Swap(CGfxBitmap &Other);

  GfxConfig Config() const { return Config_; }
  INT32 Width() const { return Width_; }
  INT32 Height() const { return Height_; }
  UINT32 RowBytes() const { return RowBytes_; }
  UINT32 BytesPerPixel() const { return Config_ == GfxConfigARGB8888 ? 4 : Config_ == GfxConfigA8 ? 1 : 0; }
  UINT64 GetSize() const { return (UINT64)RowBytes_ * (UINT64)(Height_ > 0 ? Height_ : 0); }
  VOID *GetPixels() const { return Pixels_; }
  BOOLEAN OwnsPixels() const { return OwnsPixels_; }
  BOOLEAN IsNull() const { return Pixels_ == NULL; }
  // Shape set, pixels present, not empty.
  BOOLEAN ReadyToDraw() const { return Pixels_ != NULL && Width_ > 0 && Height_ > 0 && Config_ != GfxConfigNone; }
  BOOLEAN IsEmpty() const { return Width_ <= 0 || Height_ <= 0; }

  // An opaque bitmap is drawn as if every alpha byte were 0xFF, as the
  // library does with bitmaps it was told are opaque.
  BOOLEAN IsOpaque() const { return Opaque_; }
  VOID SetIsOpaque(BOOLEAN Opaque) {
    Opaque_ = Opaque;
    AlphaBytesOpaque_ = OneColour_ = FALSE;
  }
  // Marks the bitmap opaque, its alpha bytes known to be 0xFF already (so
  // its rows are drawn by plain copies), and with OneColour every pixel the
  // same (drawn by fills); a later SetIsOpaque or new pixels forget that.
  VOID MarkOpaqueBytes(BOOLEAN OneColour = FALSE) {
    Opaque_ = AlphaBytesOpaque_ = TRUE;
    OneColour_ = OneColour;
  }
  BOOLEAN HasOpaqueBytes() const { return AlphaBytesOpaque_; }
  BOOLEAN IsOneOpaqueColour() const { return AlphaBytesOpaque_ && OneColour_; }
  // Marks every pixel the same, whatever its alpha (drawn as one colour); a
  // later SetIsOpaque or new pixels forget that.
  VOID MarkOneColour() { OneColour_ = TRUE; }
  BOOLEAN IsOneColour() const { return OneColour_; }
  // TRUE when every pixel of an ARGB bitmap has alpha 0xFF.
  // With OneColour, also whether every pixel is the same.
  BOOLEAN AllPixelsOpaque(BOOLEAN *OneColour = NULL) const;
  // TRUE when every pixel of an ARGB bitmap is the same.
  BOOLEAN AllPixelsSame() const;

  // Address of pixel (X, Y); NULL outside the bitmap or without pixels.
  UINT32 *GetAddr32(INT32 X, INT32 Y) const;
  UINT8 *GetAddr8(INT32 X, INT32 Y) const;
  // The premultiplied pixel (A8: alpha << 24); 0 outside.
  UINT32 GetPixel(INT32 X, INT32 Y) const;

  // Fills every pixel with the unpremultiplied colour (stored premultiplied).
  VOID EraseColor(UINT32 Argb);
  VOID EraseARGB(UINT32 A, UINT32 R, UINT32 G, UINT32 B) { EraseColor(GfxColorARGB(A, R, G, B)); }

  // Copies Height rows of the bitmap's row length from Source; SourceRowBytes
  // -1 means rows as long as the bitmap's. A buffer shorter than that copies
  // nothing and gives FALSE.
  BOOLEAN CopyPixelsFrom(const VOID *Source, UINT64 SourceSize, INT32 SourceRowBytes = -1);
  // Draws the Part of the ARGB bitmap Src (inside it), unscaled, with its
  // top-left corner at (X, Y) of this one, source-over with Alpha: the
  // pixels a canvas over this bitmap gives for that draw without a clip.
  // FALSE (nothing drawn) when either cannot be drawn or Src is this one.
  BOOLEAN DrawUpright(const CGfxBitmap &Src, const CGfxIRect &Part, INT32 X, INT32 Y, UINT32 Alpha);
  // Deep copy into Dst with its own pixels (Dst reset first); FALSE on failure.
  BOOLEAN CopyTo(CGfxBitmap *Dst) const;

 private:
  VOID *Pixels_ = NULL;
  INT32 Width_ = 0;
  INT32 Height_ = 0;
  UINT32 RowBytes_ = 0;
  GfxConfig Config_ = GfxConfigNone;
  BOOLEAN OwnsPixels_ = FALSE;
  BOOLEAN Opaque_ = FALSE;
  BOOLEAN AlphaBytesOpaque_ = FALSE;
  BOOLEAN OneColour_ = FALSE;
};

// Upright draws use the wider registers of a host processor that has them
// unless Allow is FALSE (for tests that hold both paths to the same pixels).
// Returns whether they are now used; always FALSE in the firmware.
BOOLEAN GfxAllowWideBlits(BOOLEAN Allow);
