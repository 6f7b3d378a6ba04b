// The PNG decoder over libpng: every colour type is expanded to 8-bit RGBA
// and fed to the scaled sampler.
#include <png.h>
#include <setjmp.h>

#include "toolkit/gfx/GfxImageDecoder.h"

// Reads a PNG through libpng from a CGfxStream and writes a sampled 32-bit bitmap. OnDecode
// creates the libpng structures and frees them, while DecodeRows does the work between, with
// libpng pulling its bytes through ReadFromStream. An error inside libpng goes through OnError and
// jumps back to the setjmp in DecodeRows, which then returns FALSE. What must be released after
// such a jump is therefore kept in the PngJob that OnDecode owns.
static void ReadFromStream(png_structp Png, png_bytep Data, png_size_t Length) {
  CGfxStream *Stream = (CGfxStream *)png_get_io_ptr(Png);
  if (Length > 0xFFFFFFFFu || Stream->Read(Data, (UINT32)Length) != Length) png_error(Png, "truncated");
}

// libpng requires that an error handler does not return. The value 1 makes setjmp in DecodeRows
// report the failure.
static void OnError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }

static void OnWarning(png_structp, png_const_charp) {}

BOOLEAN CGfxPngDecoder::CheckSignature(CGfxStream *Stream) {
  UINT8 Signature[8];
  // Consumes 8 bytes. DecodeRows does not tell libpng that a signature was read, so the stream
  // must be back at its start before decoding.
  return Stream->Read(Signature, 8) == 8 && png_sig_cmp(Signature, 0, 8) == 0;
}

// Expands everything to 8-bit RGBA; returns the number of interlace passes.
static int SetTransforms(png_structp Png, png_infop Info) {
  png_byte Type = png_get_color_type(Png, Info);
  png_byte Depth = png_get_bit_depth(Png, Info);
  if (Depth == 16) png_set_strip_16(Png);
  if (Type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (Type == PNG_COLOR_TYPE_GRAY && Depth < 8) png_set_expand_gray_1_2_4_to_8(Png);
  if (png_get_valid(Png, Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(Png);
  if (Type == PNG_COLOR_TYPE_GRAY || Type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
  // Pixels with neither an alpha channel nor a tRNS chunk get a fourth byte of 0xFF, so they come
  // out opaque.
  if ((Type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(Png, Info, PNG_INFO_tRNS))
    png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  int Passes = png_set_interlace_handling(Png);
  // Must follow all the transform requests, as it updates Info to the row size they produce.
  png_read_update_info(Png, Info);
  return Passes;
}

// The work of one decode; kept apart from OnDecode so that nothing with a
// destructor lives between setjmp and a longjmp.
struct PngJob {
  png_structp Png;
  png_infop Info;
  UINT8 *Rows;  // one row, or the whole image when interlaced
};

static BOOLEAN DecodeRows(PngJob *Job, CGfxStream *Stream, CGfxBitmap *Bitmap, INT32 SampleSize, GfxDecodeMode Mode) {
  png_structp Png = Job->Png;
  png_infop Info = Job->Info;
  // Must be set before the libpng calls below, since they can jump here on an error.
  if (setjmp(png_jmpbuf(Png))) return FALSE;
  png_set_read_fn(Png, Stream, ReadFromStream);
  // Set before the header is read, so an image with a longer side fails in png_read_info, ahead of
  // any pixel allocation.
  png_set_user_limits(Png, kGfxMaxBitmapSide, kGfxMaxBitmapSide);
  png_read_info(Png, Info);
  int Passes = SetTransforms(Png, Info);
  UINT32 W = png_get_image_width(Png, Info), H = png_get_image_height(Png, Info);
  // The row buffers and the sampler count on 4 bytes a pixel: a width of 10 must give 40.
  if (png_get_rowbytes(Png, Info) != (png_size_t)W * 4) return FALSE;
  CGfxScaledSampler Sampler((INT32)W, (INT32)H, SampleSize);
  if (!Bitmap->SetConfig(GfxConfigARGB8888, Sampler.ScaledWidth(), Sampler.ScaledHeight())) return FALSE;
  if (Mode == GfxDecodeBounds) return TRUE;
  if (!Bitmap->AllocPixels() || !Sampler.Begin(Bitmap, GfxSampleRGBA, FALSE)) return FALSE;
  UINT64 RowBytes = (UINT64)W * 4;
  // Interlaced passes fill in the same rows bit by bit, so no row is final until the last pass and
  // the whole image is held.
  Job->Rows = (UINT8 *)GfxAlloc(Passes > 1 ? RowBytes * H : RowBytes);
  if (Job->Rows == NULL) return FALSE;
  BOOLEAN Translucent = FALSE;
  INT32 NextY = Sampler.SrcY0();
  if (Passes > 1) {
    for (int Pass = 0; Pass < Passes; Pass++)
      for (UINT32 Y = 0; Y < H; Y++) png_read_row(Png, Job->Rows + RowBytes * Y, NULL);
    for (INT32 K = 0; K < Sampler.ScaledHeight(); K++, NextY += Sampler.SrcDY()) {
      // A sampling position past the end uses the last row again.
      INT32 Y = NextY < (INT32)H ? NextY : (INT32)H - 1;
      Translucent |= Sampler.Next(Job->Rows + RowBytes * (UINT64)Y);
    }
  } else {
    INT32 Taken = 0;
    // Rows can only be read in order, so unwanted ones are decoded and dropped. Reading stops once
    // the bitmap has all its rows.
    for (UINT32 Y = 0; Y < H && Taken < Sampler.ScaledHeight(); Y++) {
      png_read_row(Png, Job->Rows, NULL);
      if ((INT32)Y == NextY || (Y == H - 1 && Taken < Sampler.ScaledHeight())) {
        Translucent |= Sampler.Next(Job->Rows);
        Taken++;
        NextY += Sampler.SrcDY();
      }
    }
  }
  Bitmap->SetIsOpaque(!Translucent);
  return TRUE;
}

BOOLEAN CGfxPngDecoder::OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) {
  (void)Preferred;  // always 32-bit ARGB
  PngJob Job = {NULL, NULL, NULL};
  Job.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, OnError, OnWarning);
  if (Job.Png == NULL) return FALSE;
  Job.Info = png_create_info_struct(Job.Png);
  BOOLEAN Ok = Job.Info != NULL && DecodeRows(&Job, Stream, Bitmap, GetSampleSize(), Mode);
  png_destroy_read_struct(&Job.Png, Job.Info != NULL ? &Job.Info : NULL, NULL);
  // Done here and not in DecodeRows, so the buffer is released on success, on an early return and
  // after a jump alike.
  GfxFree(Job.Rows);
  return Ok;
}
