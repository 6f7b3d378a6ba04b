// The PNG decoder and the scaled sampler behind the decoders.
#include <cairo.h>

#include "GfxTestSupport.h"

namespace {

// Cairo calls this repeatedly with consecutive pieces of the file, so each piece goes at the end
// of the vector passed as the closure. Any status but success would make cairo stop writing.
cairo_status_t Append(void *Closure, const unsigned char *Data, unsigned int Length) {
  auto *Out = (std::vector<UINT8> *)Closure;
  Out->insert(Out->end(), Data, Data + Length);
  return CAIRO_STATUS_SUCCESS;
}

// A PNG of the premultiplied pixels, written by cairo's own PNG writer.
std::vector<UINT8> MakePng(int W, int H, const std::vector<UINT32> &Pixels) {
  cairo_surface_t *S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  // Cairo requires a flush before its pixels are touched directly and a mark-dirty afterwards, or
  // it may work from stale contents.
  cairo_surface_flush(S);
  UINT8 *Data = cairo_image_surface_get_data(S);
  // The stride counts bytes and may exceed W * 4, so rows are found on the byte pointer before the
  // cast to 32-bit pixels.
  int Stride = cairo_image_surface_get_stride(S);
  for (int Y = 0; Y < H; Y++)
    for (int X = 0; X < W; X++) ((UINT32 *)(Data + Y * Stride))[X] = Pixels[Y * W + X];
  cairo_surface_mark_dirty(S);
  std::vector<UINT8> Out;
  cairo_surface_write_to_png_stream(S, Append, &Out);
  cairo_surface_destroy(S);
  return Out;
}

// The CRC that PNG chunks use, one bit at a time with the lowest bit first. 0u - (C & 1) is all
// ones when the low bit is set and 0 otherwise, so the polynomial is applied without a branch.
UINT32 Crc32(const UINT8 *P, size_t N) {
  UINT32 C = 0xFFFFFFFF;
  for (size_t I = 0; I < N; I++) {
    C ^= P[I];
    for (int K = 0; K < 8; K++) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
  }
  return ~C;
}

// Replaces the header chunk's width and fixes its CRC.
VOID SetPngWidth(std::vector<UINT8> &File, UINT32 Width) {
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte type, so it
  // starts at 16, most significant byte first: 8 is stored as 00 00 00 08.
  for (int I = 0; I < 4; I++) File[16 + I] = (UINT8)(Width >> (24 - 8 * I));
  UINT32 C = Crc32(File.data() + 12, 17);  // chunk type and 13 data bytes
  // The CRC comes directly after the bytes it covers: 12 + 17 = 29.
  for (int I = 0; I < 4; I++) File[29 + I] = (UINT8)(C >> (24 - 8 * I));
}

// Returns FALSE both when no registered decoder recognises the data and when decoding fails. The
// decoder found belongs to the caller and is deleted here on both outcomes of Decode.
BOOLEAN DecodePng(const std::vector<UINT8> &File, CGfxBitmap *Out, INT32 Sample = 1,
                  GfxDecodeMode Mode = GfxDecodePixels) {
  CGfxMemoryStream Stream(File.data(), (UINT32)File.size());
  CGfxImageDecoder *D = GfxFindRegisteredDecoder(&Stream);
  if (D == nullptr) return FALSE;
  EXPECT_EQ(GfxFormatPNG, D->GetFormat());
  D->SetSampleSize(Sample);
  BOOLEAN Ok = D->Decode(&Stream, Out, GfxConfigARGB8888, Mode);
  delete D;
  return Ok;
}

}  // namespace

TEST(GfxPngDecoder, DecodesToPremultipliedArgb) {
  std::vector<UINT32> Pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000, 0x80400000, 0xFF123456};
  std::vector<UINT8> File = MakePng(3, 2, Pixels);
  CGfxBitmap Out;
  ASSERT_TRUE(DecodePng(File, &Out));
  ASSERT_EQ(3, Out.Width());
  ASSERT_EQ(2, Out.Height());
  // The file stores colours unpremultiplied, so 0x80400000 is divided by its alpha on writing and
  // multiplied again on decoding; the rounding of that trip is why one step of difference is
  // accepted.
  for (int I = 0; I < 6; I++) EXPECT_TRUE(NearPixel(Out.GetPixel(I % 3, I / 3), Pixels[I], 1)) << I;
  EXPECT_FALSE(Out.IsOpaque());
  std::vector<UINT8> Solid = MakePng(2, 1, {0xFF000000, 0xFFFFFFFF});
  ASSERT_TRUE(DecodePng(Solid, &Out));
  // Out held a translucent picture before, so the opaque flag has to follow the new contents.
  EXPECT_TRUE(Out.IsOpaque());
}

TEST(GfxPngDecoder, SampleSizeAndBoundsOnly) {
  std::vector<UINT32> Pixels(5 * 4);
  // Each pixel carries its column in green and its row in blue, so a decoded value names the
  // source pixel it was taken from.
  for (int Y = 0; Y < 4; Y++)
    for (int X = 0; X < 5; X++) Pixels[Y * 5 + X] = 0xFF000000 | (UINT32)(X << 8) | (UINT32)Y;
  std::vector<UINT8> File = MakePng(5, 4, Pixels);
  CGfxBitmap Out;
  ASSERT_TRUE(DecodePng(File, &Out, 2));
  ASSERT_EQ(2, Out.Width());
  ASSERT_EQ(2, Out.Height());
  // A 5 by 4 picture sampled by 2 gives 5 / 2 = 2 columns and 4 / 2 = 2 rows. Sampling starts at
  // 1, so output (0, 0) is source (1, 1) and output (1, 1) is source (3, 3).
  EXPECT_EQ(0xFF000101u, Out.GetPixel(0, 0));
  EXPECT_EQ(0xFF000303u, Out.GetPixel(1, 1));
  // Bounds mode sets the dimensions but leaves the bitmap without pixels, also when it held some
  // before.
  ASSERT_TRUE(DecodePng(File, &Out, 1, GfxDecodeBounds));
  EXPECT_EQ(5, Out.Width());
  EXPECT_TRUE(Out.IsNull());
}

TEST(GfxPngDecoder, DamagedFilesFail) {
  std::vector<UINT8> Good = MakePng(4, 4, std::vector<UINT32>(16, 0xFF336699));
  CGfxBitmap Out;
  ASSERT_TRUE(DecodePng(Good, &Out));
  std::vector<UINT8> Cut(Good.begin(), Good.begin() + Good.size() / 2);
  EXPECT_FALSE(DecodePng(Cut, &Out));
  // Out still held the good picture, so a failed decode must drop the old pixels too.
  EXPECT_TRUE(Out.IsNull());
  std::vector<UINT8> BadCrc = Good;
  BadCrc[29] ^= 0xFF;  // inside the header chunk's CRC
  EXPECT_FALSE(DecodePng(BadCrc, &Out));
  std::vector<UINT8> Same = Good;
  // Writing the width the file already has must reproduce it byte for byte; otherwise the later
  // cases could fail on a bad CRC rather than on their width.
  SetPngWidth(Same, 4);
  EXPECT_EQ(Good, Same);  // the CRC is computed as the file has it
  std::vector<UINT8> Huge = Good;
  SetPngWidth(Huge, kGfxMaxBitmapSide + 1);  // past the largest bitmap, refused before any allocation
  EXPECT_FALSE(DecodePng(Huge, &Out, 1, GfxDecodeBounds));
  std::vector<UINT8> Wider = Good;
  SetPngWidth(Wider, 8);  // the rows then run out of data
  EXPECT_FALSE(DecodePng(Wider, &Out));
  std::vector<UINT8> SignatureOnly(Good.begin(), Good.begin() + 8);
  EXPECT_FALSE(DecodePng(SignatureOnly, &Out));
}

TEST(GfxScaledSampler, PicksFromTheMiddleAndConvertsSourceLayouts) {
  CGfxScaledSampler S(5, 5, 2);
  EXPECT_EQ(2, S.ScaledWidth());
  EXPECT_EQ(2, S.ScaledHeight());
  EXPECT_EQ(1, S.SrcY0());
  CGfxBitmap Out;
  ASSERT_TRUE(Out.SetConfig(GfxConfigARGB8888, 2, 2));
  ASSERT_TRUE(Out.AllocPixels());
  ASSERT_TRUE(S.Begin(&Out, GfxSampleRGBA, FALSE));
  UINT8 Row[20] = {};
  for (int X = 0; X < 5; X++) {
    Row[X * 4] = (UINT8)(X * 10);
    Row[X * 4 + 3] = X == 3 ? 128 : 255;
  }
  // Each call fills one output row from the source row it is given, so choosing source rows,
  // starting at SrcY0, is up to the caller. TRUE means that more rows are wanted. Red is the
  // column times 10, giving 0x0A for column 1 and 0x1E for column 3.
  EXPECT_TRUE(S.Next(Row));  // columns 1 and 3 are taken; column 3 is translucent
  EXPECT_EQ(0xFF0A0000u, Out.GetPixel(0, 0));
  EXPECT_EQ(GfxPremultiply(0x801E0000), Out.GetPixel(1, 0));
  // Byte 15 is the alpha of column 3 (3 * 4 + 3), now opaque for the second and last row.
  Row[15] = 255;
  EXPECT_FALSE(S.Next(Row));
  EXPECT_EQ(0xFF1E0000u, Out.GetPixel(1, 1));
  EXPECT_FALSE(S.Next(Row));  // past the bitmap: ignored
  // Index rows go through the colour table.
  CGfxScaledSampler I(2, 1, 1);
  CGfxBitmap Small;
  ASSERT_TRUE(Small.SetConfig(GfxConfigARGB8888, 2, 1));
  ASSERT_TRUE(Small.AllocPixels());
  const UINT32 Table[2] = {0xFF111111, 0xFF222222};
  EXPECT_FALSE(I.Begin(&Small, GfxSampleIndex, FALSE));  // needs a table
  ASSERT_TRUE(I.Begin(&Small, GfxSampleIndex, FALSE, Table, 2));
  const UINT8 Indices[2] = {1, 7};
  I.Next(Indices);
  EXPECT_EQ(0xFF222222u, Small.GetPixel(0, 0));
  EXPECT_EQ(0u, Small.GetPixel(1, 0));  // outside the table
  // A bitmap of the wrong shape is refused.
  CGfxScaledSampler Wrong(4, 4, 1);
  // A 4 by 4 source at sample size 1 needs a 4 by 4 bitmap, and Small is 2 by 1.
  EXPECT_FALSE(Wrong.Begin(&Small, GfxSampleRGB, FALSE));
}
