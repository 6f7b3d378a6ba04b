// The BMP decoder on good files of every supported kind and on damaged ones.
#include <cstring>

#include "GfxTestSupport.h"

namespace {

// Builds a file byte by byte. The writers return the object so that calls can be chained in file
// order.
struct Bytes {
  std::vector<UINT8> B;
  Bytes &U8(UINT32 V) {
    B.push_back((UINT8)V);
    return *this;
  }
  // Low byte first, as BMP stores its numbers. U8 drops the higher bits, so 0x7C00 becomes 00 7C,
  // and U32 can pass its whole value to U16 for the lower half.
  Bytes &U16(UINT32 V) { return U8(V).U8(V >> 8); }
  Bytes &U32(UINT32 V) { return U16(V).U16(V >> 16); }
  Bytes &Raw(const std::vector<UINT8> &V) {
    B.insert(B.end(), V.begin(), V.end());
    return *this;
  }
  VOID Put32(size_t At, UINT32 V) {
    for (int I = 0; I < 4; I++) B[At + I] = (UINT8)(V >> (8 * I));
  }
};

// A BMP with the info header of the given size, an optional mask block
// after a 40-byte header, a palette (BGRX) and pixel bytes as given.
std::vector<UINT8> MakeBmp(INT32 W, INT32 H, UINT32 Bpp, UINT32 Compression, const std::vector<UINT32> &Palette,
                           const std::vector<UINT8> &Pixels, UINT32 HeaderSize = 40,
                           const std::vector<UINT32> &Masks = {}) {
  Bytes F;
  // Only a 40-byte header has its masks behind it. In a longer header they are part of the header
  // and already counted in HeaderSize.
  UINT32 MaskBytes = HeaderSize == 40 ? (UINT32)Masks.size() * 4 : 0;
  // The 14 bytes are the file header. An 8-bit image with three colours gets 14 + 40 + 0 + 12 =
  // 66.
  UINT32 Offset = 14 + HeaderSize + MaskBytes + (UINT32)Palette.size() * 4;
  F.U8('B').U8('M').U32(Offset + (UINT32)Pixels.size()).U32(0).U32(Offset);
  // A negative height goes out in two's complement, so -2 is stored as FE FF FF FF, which marks
  // rows stored top-down.
  F.U32(HeaderSize).U32((UINT32)W).U32((UINT32)H).U16(1).U16(Bpp).U32(Compression).U32((UINT32)Pixels.size());
  F.U32(2835).U32(2835).U32((UINT32)Palette.size()).U32(0);
  if (HeaderSize > 40) {
    // Fills the rest of the longer header with 4-byte words, masks first and then zeros. For 108
    // bytes that is 17 words, of which four are masks in the alpha case.
    for (size_t I = 0; I < (HeaderSize - 40) / 4; I++) F.U32(I < Masks.size() ? Masks[I] : 0);
  } else {
    for (UINT32 M : Masks) F.U32(M);
  }
  for (UINT32 C : Palette) F.U32(C);
  F.Raw(Pixels);
  return F.B;
}

// Decodes in the constructor. Check Status before calling Pixels, which makes sense only after a
// successful decode of pixels.
struct Decoded {
  CGfxBitmap Bitmap;
  GfxBmpStatus Status;
  Decoded(const std::vector<UINT8> &File, INT32 Sample = 1, GfxDecodeMode Mode = GfxDecodePixels) {
    Status = CGfxBmpDecoder::DecodeMemory(File.data(), File.size(), &Bitmap, Sample, Mode);
  }
  std::vector<UINT32> Pixels() const {
    std::vector<UINT32> V;
    for (int Y = 0; Y < Bitmap.Height(); Y++)
      for (int X = 0; X < Bitmap.Width(); X++) V.push_back(Bitmap.GetPixel(X, Y));
    return V;
  }
};

const UINT32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

}  // namespace

// In the first case the stored rows are red, green and blue, white, as the bytes run blue, green,
// red. The first stored row is the bottom one, so the wanted order is B, W, R, G; with height -2
// it is R, G, B, W.
TEST(GfxBmpDecoder, DecodesEveryKindOfGoodFile) {
  // Rows are stored bottom-up unless the height is negative; each row is padded to 4 bytes.
  struct Case {
    const char *Name;
    // Indices are packed from the high bits down: 0x12 holds index 1 and then 2, and the bytes
    // 0xA0 0x80 set pixels 0, 2 and 8. Palette values are 0xRRGGBB, so 0x0000FF is blue.
    std::vector<UINT8> File;
    INT32 Width, Height;
    // Wanted colours are premultiplied: red with alpha 128 becomes 0x80800000. RLE pixels that no
    // run reaches stay 0. The delta 0, 2, 1, 2 moves one right and two rows up from the bottom
    // left, so the single white pixel lands in the top row's second column.
    std::vector<UINT32> Want;  // top row first
    // False for the alpha mask and for the RLE cases, where pixels can be left transparent. A
    // plain 32-bit file counts as opaque whatever its fourth byte holds, such as 77.
    BOOLEAN Opaque;
  } Cases[] = {
      {"24-bit", MakeBmp(2, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}), 2, 2,
       {B, W, R, G}, TRUE},
      {"24-bit without the last row's padding",
       MakeBmp(2, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255}), 2, 2, {B, W, R, G}, TRUE},
      {"24-bit top-down", MakeBmp(2, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}), 2,
       2, {R, G, B, W}, TRUE},
      {"32-bit, fourth byte unused", MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 77}), 2, 1,
       {0xFF030201, 0xFF060504}, TRUE},
      {"32-bit alpha bit fields in a V4 header",
       MakeBmp(2, 1, 32, 3, {}, {0, 0, 255, 128, 0, 255, 0, 0}, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 2, 1,
       {0x80800000, 0}, FALSE},
      {"16-bit 555", MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), 2, 1, {R, B}, TRUE},
      {"16-bit 565 bit fields", MakeBmp(2, 1, 16, 3, {}, {0xE0, 0x07, 0x00, 0xF8}, 40, {0xF800, 0x07E0, 0x001F}), 2, 1,
       {G, R}, TRUE},
      {"8-bit palette", MakeBmp(3, 1, 8, 0, {0x0000FF, 0x00FF00, 0xFF0000}, {2, 1, 0, 0}), 3, 1, {R, G, B}, TRUE},
      {"8-bit index past the palette is black", MakeBmp(2, 1, 8, 0, {0xFFFFFF}, {0, 9, 0, 0}), 2, 1, {W, K}, TRUE},
      {"4-bit", MakeBmp(3, 1, 4, 0, {0x000000, 0xFFFFFF, 0xFF0000}, {0x12, 0x00, 0, 0}), 3, 1, {W, R, K}, TRUE},
      {"1-bit", MakeBmp(9, 1, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0x80, 0, 0}), 9, 1, {W, K, W, K, K, K, K, K, W}, TRUE},
      {"RLE8 with a run, an absolute run and end of line",
       MakeBmp(4, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00},
               {2, 1, 0, 0,            // bottom row: two of colour 1, end of line
                0, 3, 2, 1, 2, 0,      // top row: absolute 2, 1, 2 (padded to even)
                0, 1}),                // end of bitmap
       4, 2, {G, R, G, 0, R, R, 0, 0}, FALSE},
      {"RLE8 delta skips pixels and rows", MakeBmp(3, 3, 8, 1, {0x000000, 0xFFFFFF}, {0, 2, 1, 2, 1, 1, 0, 1}), 3, 3,
       {0, W, 0, 0, 0, 0, 0, 0, 0}, FALSE},
      {"RLE4", MakeBmp(4, 1, 4, 2, {0x000000, 0xFFFFFF, 0xFF0000}, {3, 0x12, 0, 1, 0, 1}), 4, 1, {W, R, W, 0}, FALSE},
  };
  for (const Case &C : Cases) {
    Decoded D(C.File);
    // An ASSERT, because the checks below have no meaning for a bitmap that was not decoded.
    ASSERT_EQ(GfxBmpOk, D.Status) << C.Name;
    EXPECT_EQ(C.Width, D.Bitmap.Width()) << C.Name;
    EXPECT_EQ(C.Height, D.Bitmap.Height()) << C.Name;
    EXPECT_EQ(C.Want, D.Pixels()) << C.Name;
    EXPECT_EQ(C.Opaque, D.Bitmap.IsOpaque()) << C.Name;
  }
}

// This older header is 12 bytes long, has 16-bit width and height, and uses three bytes for a
// palette entry instead of four. The file size field is left 0, and the decoder still has to
// accept the file.
TEST(GfxBmpDecoder, CoreHeaderWithThreeBytePalette) {
  Bytes F;
  F.U8('B').U8('M').U32(0).U32(0).U32(14 + 12 + 6);
  F.U32(12).U16(2).U16(1).U16(1).U16(8);
  F.U8(0).U8(0).U8(255).U8(255).U8(0).U8(0);  // red, blue
  // Indices 1 and 0 select blue and then red; two more bytes pad the row to 4.
  F.U8(1).U8(0).U8(0).U8(0);
  Decoded D(F.B);
  ASSERT_EQ(GfxBmpOk, D.Status);
  EXPECT_EQ((std::vector<UINT32>{B, R}), D.Pixels());
}

TEST(GfxBmpDecoder, SampleSizeKeepsEveryNthPixelFromTheMiddle) {
  // 5 x 4, 24-bit; pixel (x, y) has blue x and green y.
  std::vector<UINT8> Px;
  for (int FileRow = 0; FileRow < 4; FileRow++) {
    // The file begins with the bottom row, so file row 0 holds y = 3.
    int Y = 3 - FileRow;
    for (int X = 0; X < 5; X++) Px.insert(Px.end(), {(UINT8)X, (UINT8)Y, 0});
    Px.push_back(0);  // 15 bytes padded to 16
  }
  // 5 / 2 and 4 / 2 both give 2. In each group of two the pixel at offset 1 is taken, so columns 1
  // and 3 of rows 1 and 3 remain, and column 4 is dropped.
  Decoded D(MakeBmp(5, 4, 24, 0, {}, Px), 2);
  ASSERT_EQ(GfxBmpOk, D.Status);
  EXPECT_EQ(2, D.Bitmap.Width());
  EXPECT_EQ(2, D.Bitmap.Height());
  EXPECT_EQ((std::vector<UINT32>{0xFF000101, 0xFF000103, 0xFF000301, 0xFF000303}), D.Pixels());
  // Bounds mode reports the size but allocates no pixels.
  Decoded Bounds(MakeBmp(5, 4, 24, 0, {}, Px), 1, GfxDecodeBounds);
  ASSERT_EQ(GfxBmpOk, Bounds.Status);
  EXPECT_EQ(5, Bounds.Bitmap.Width());
  EXPECT_TRUE(Bounds.Bitmap.IsNull());
}

TEST(GfxBmpDecoder, RefusesDamagedFilesWithAReason) {
  // 54 bytes of headers and two rows of 6 + 2 bytes, 70 in all.
  std::vector<UINT8> Good = MakeBmp(2, 2, 24, 0, {}, std::vector<UINT8>(16, 0));
  // Overwrites Width bytes of a copy, low byte first. Field positions are 10 pixel offset, 14
  // header size, 18 width, 22 height, 26 planes, 28 bits per pixel and 30 compression. F.at throws
  // if a position lies past the end.
  auto With = [&](size_t At, UINT32 V, int Width = 4) {
    std::vector<UINT8> F = Good;
    for (int I = 0; I < Width; I++) F.at(At + I) = (UINT8)(V >> (8 * I));
    return F;
  };
  auto Cut = [&](size_t N) { return std::vector<UINT8>(Good.begin(), Good.begin() + N); };
  struct Case {
    const char *Name;
    std::vector<UINT8> File;
    // The reason also fixes the order of the checks. The 16384 x 16384 file has one pixel byte,
    // yet must be too large rather than truncated. Cutting 3 bytes from the good file removes the
    // 2 padding bytes and one byte of the last pixel.
    GfxBmpStatus Want;
  } Cases[] = {
      {"empty", {}, GfxBmpBadSignature},
      {"not BM", With(0, 'X', 1), GfxBmpBadSignature},
      {"signature only", Cut(2), GfxBmpTruncated},
      {"file header only", Cut(14), GfxBmpTruncated},
      {"header cut", Cut(30), GfxBmpTruncated},
      {"header size 11", With(14, 11), GfxBmpBadHeader},
      {"header size 16", With(14, 16), GfxBmpUnsupported},
      {"header larger than the file", With(14, 4000), GfxBmpTruncated},
      {"width 0", With(18, 0), GfxBmpBadHeader},
      {"negative width", With(18, 0xFFFFFFFE), GfxBmpBadHeader},
      {"height 0", With(22, 0), GfxBmpBadHeader},
      {"most negative height", With(22, 0x80000000), GfxBmpTooLarge},
      {"huge width", With(18, 100000), GfxBmpTooLarge},
      {"too many pixels", MakeBmp(16384, 16384, 24, 0, {}, {0}), GfxBmpTooLarge},
      {"two planes", With(26, 2, 2), GfxBmpBadHeader},
      {"7 bits per pixel", With(28, 7, 2), GfxBmpUnsupported},
      {"JPEG inside", With(30, 4), GfxBmpUnsupported},
      {"RLE8 at 24 bits", With(30, 1), GfxBmpBadHeader},
      {"bit fields at 24 bits", MakeBmp(1, 1, 24, 3, {}, {0, 0, 0, 0}, 40, {0xFF, 0xFF00, 0xFF0000}), GfxBmpBadHeader},
      {"RLE top-down", MakeBmp(2, -2, 8, 1, {0}, {0, 1}), GfxBmpBadHeader},
      {"pixel data offset past the end", With(10, 5000), GfxBmpTruncated},
      {"pixel data offset inside the header", With(10, 20), GfxBmpBadHeader},
      {"pixel rows cut (a missing last padding is allowed)", Cut(Good.size() - 3), GfxBmpTruncated},
      {"palette promised but cut", MakeBmp(2, 1, 8, 0, std::vector<UINT32>(200, 0), {}), GfxBmpTruncated},
      {"RLE absolute run cut", MakeBmp(4, 1, 8, 1, {0, 0}, {0, 4, 1, 1}), GfxBmpTruncated},
      {"RLE delta cut", MakeBmp(4, 1, 8, 1, {0, 0}, {0, 2, 1}), GfxBmpTruncated},
  };
  for (const Case &C : Cases) {
    CGfxBitmap Out;
    EXPECT_EQ(C.Want, CGfxBmpDecoder::DecodeMemory(C.File.data(), C.File.size(), &Out, 1, GfxDecodePixels)) << C.Name;
    // A refusal must leave neither pixels nor a size behind.
    EXPECT_TRUE(Out.IsNull()) << C.Name;
    EXPECT_EQ(0, Out.Width()) << C.Name;
  }
}

TEST(GfxBmpDecoder, RunsThroughTheDecoderInterfaceAndTheRegistry) {
  std::vector<UINT8> File = MakeBmp(1, 1, 24, 0, {}, {0x30, 0x20, 0x10, 0});
  CGfxMemoryStream Stream(File.data(), (UINT32)File.size());
  EXPECT_EQ(nullptr, GfxPngDecoderFactory(&Stream));
  // The factory may have read the signature, so the registry has to start from the first byte
  // again.
  Stream.Rewind();
  CGfxImageDecoder *D = GfxFindRegisteredDecoder(&Stream);
  ASSERT_NE(nullptr, D);
  EXPECT_EQ(GfxFormatBMP, D->GetFormat());
  CGfxBitmap Out;
  EXPECT_TRUE(D->Decode(&Stream, &Out, GfxConfigARGB8888, GfxDecodePixels));
  EXPECT_EQ(0xFF102030u, Out.GetPixel(0, 0));
  // The caller owns the decoder that the registry returns.
  delete D;
  // The same through a stream that is not in memory (read whole first).
  std::vector<UINT8> Broken = File;
  // 20 bytes hold the file header, the header size and half of the width.
  Broken.resize(20);
  CGfxMemoryStream Short(Broken.data(), (UINT32)Broken.size());
  CGfxBmpDecoder Bmp;
  EXPECT_FALSE(Bmp.Decode(&Short, &Out, GfxConfigARGB8888, GfxDecodePixels));
  EXPECT_EQ(GfxBmpTruncated, Bmp.GetLastStatus());
  // Out still held the pixel from the decode above, so this shows that a failed decode clears an
  // earlier result.
  EXPECT_TRUE(Out.IsNull());
  const UINT8 Junk[4] = {'X', 'Y', 'Z', 0};
  CGfxMemoryStream Nothing(Junk, 4);
  EXPECT_EQ(nullptr, GfxFindRegisteredDecoder(&Nothing));
}
