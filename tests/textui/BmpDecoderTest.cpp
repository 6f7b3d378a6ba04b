// The logo BMP decoder against ImageMagick's reading of the same files, its
// buffer convention, and the files it refuses without reading past them.
#include <cstring>

#include "LogoImageOracle.h"
#include "TextUiFixture.h"
#include "textui/BmpDecoder.h"

namespace {

using oracle::Picture;

using oracle::MakeBmp;
using oracle::Put;

// What one decode gave. After a refusal Pixels stays empty, and the sizes are whatever the decoder
// left in them.
struct Decoded {
  EFI_STATUS Status = EFI_SUCCESS;
  UINTN Width = 0, Height = 0, BufferSize = 0;
  Picture Pixels;
};

// Decodes the first Size bytes, from a copy of exactly that many, so that
// the sanitizer sees any read past them.
Decoded Decode(const std::vector<uint8_t> &Bmp, UINTN Size) {
  Decoded D;
  // Size must not exceed Bmp.size(), or the copy itself would read past the vector.
  std::vector<uint8_t> Copy(Bmp.begin(), Bmp.begin() + Size);
  // A null pointer asks the decoder to allocate the pixels from the pool. Decode then owns them
  // and frees them below; after an error the pointer must still be null, so there is nothing to
  // free.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer = nullptr;
  D.Status = DecodeBmpImage(Copy.data(), Size, &Buffer, &D.BufferSize, &D.Height, &D.Width);
  if (EFI_ERROR(D.Status)) {
    EXPECT_EQ(Buffer, nullptr);
    return D;
  }
  // Each pixel is packed as 0xRRGGBB to match the oracle's pictures: red 0x12, green 0x34 and blue
  // 0x56 become 0x123456. The reserved byte is left out.
  D.Pixels = {uint32_t(D.Width), uint32_t(D.Height), {}};
  for (UINTN I = 0; I < D.Width * D.Height; I++)
    D.Pixels.Rgb.push_back(uint32_t(Buffer[I].Red) << 16 | uint32_t(Buffer[I].Green) << 8 | Buffer[I].Blue);
  FreePool(Buffer);
  return D;
}
Decoded Decode(const std::vector<uint8_t> &Bmp) { return Decode(Bmp, Bmp.size()); }

// The bit depth lies 14 bytes into the info header, which itself follows the 14-byte file header.
// There is no bounds check, so the caller makes sure of the length first.
uint16_t BitsOf(const std::vector<uint8_t> &Bmp) { return uint16_t(Bmp[28] | Bmp[29] << 8); }
// The low two of the field's four bytes are enough for the sizes used here: 40, 108 and 124.
uint32_t InfoSizeOf(const std::vector<uint8_t> &Bmp) { return Bmp[14] | Bmp[15] << 8; }

class BmpDecoderTest : public TextUiTest {};

TEST_F(BmpDecoderTest, EveryDepthAndHeaderDecodesAsImageMagickReadsIt) {
  struct Case {
    const char *What;
    std::vector<uint8_t> Bmp;
    uint16_t Bits;
    uint32_t InfoSize;
  };
  // If ImageMagick fails, this records a failure and returns an empty vector; the length assertion
  // in the loop then stops the test before any header byte is read.
  auto Magick = [](const Picture &P, const std::string &Args, const std::string &Format) {
    auto B = oracle::MagickBmp(P, Args, Format);
    EXPECT_TRUE(B.has_value()) << "ImageMagick could not write " << Args << " " << Format;
    return B.value_or(std::vector<uint8_t>{});
  };
  // Compression is turned off because the decoder refuses run-length data.
  const std::string Palette = "-type Palette -compress None";
  // Stored rows are filled up to a multiple of 4 bytes, and the odd widths test that. At 4 bits, 5
  // pixels take 3 bytes and are stored in 4; at 8 bits, 23 pixels are stored in 24.
  std::vector<Case> Cases = {
      {"24 bits, 3 wide: each row 9 bytes and 3 fill bytes", Magick(oracle::MakePicture(3, 5), "-type TrueColor", "BMP3"),
       24, 40},
      {"24 bits behind a 124-byte header", Magick(oracle::MakePicture(17, 9), "-type TrueColor", "BMP"), 24, 124},
      {"8 bits", Magick(oracle::MakePalettePicture(23, 11, 200), Palette, "BMP3"), 8, 40},
      {"8 bits: the palette follows a 124-byte header", Magick(oracle::MakePalettePicture(23, 11, 200), Palette, "BMP"),
       8, 124},
      {"4 bits, an odd width", Magick(oracle::MakePalettePicture(5, 6, 16), Palette, "BMP3"), 4, 40},
      {"4 bits behind a 124-byte header", Magick(oracle::MakePalettePicture(9, 4, 11), Palette, "BMP"), 4, 124},
      {"1 bit, 10 wide: the second byte's other 6 bits change nothing",
       Magick(oracle::MakePalettePicture(10, 4, 2), Palette, "BMP3"), 1, 40},
      {"1 bit behind a 124-byte header", Magick(oracle::MakePalettePicture(33, 3, 2), Palette, "BMP"), 1, 124},
      {"32 bits: the fourth byte is skipped", MakeBmp(oracle::MakePicture(7, 3), 32), 32, 40},
      {"8 bits behind a 108-byte header, 5 colours used", MakeBmp(oracle::MakePalettePicture(6, 6, 5), 8, 108, 5), 8,
       108},
      {"one pixel", MakeBmp(oracle::MakePicture(1, 1), 24), 24, 40},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    ASSERT_GE(C.Bmp.size(), 54u);
    // Makes sure the file really has the depth and header its case names, since ImageMagick
    // chooses the layout itself.
    ASSERT_EQ(BitsOf(C.Bmp), C.Bits);
    ASSERT_EQ(InfoSizeOf(C.Bmp), C.InfoSize);
    auto Reference = oracle::MagickDecodeBmp(C.Bmp);
    ASSERT_TRUE(Reference.has_value());
    Decoded D = Decode(C.Bmp);
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    EXPECT_EQ(D.Width, Reference->Width);
    EXPECT_EQ(D.Height, Reference->Height);
    // Four bytes a pixel with no row fill: 17 x 9 pixels give 612.
    EXPECT_EQ(D.BufferSize, D.Width * D.Height * 4);
    EXPECT_EQ(D.Pixels.Rgb, Reference->Rgb);
  }
}

TEST_F(BmpDecoderTest, WhatIsNotAnUncompressedBmpOfThoseDepthsIsRefusedWithNothingKept) {
  Picture Small = oracle::MakePicture(4, 3);
  std::vector<uint8_t> Good = MakeBmp(Small, 24);
  // Copies the good file and overwrites one little-endian field, so each such case has a single
  // reason to be refused. The offsets are 0 for the signature, 10 for the pixel offset, 14 for the
  // header size, 18 for the width, 22 for the height and 28 for the depth.
  auto Edited = [&](size_t At, uint64_t V, int Bytes) {
    std::vector<uint8_t> B = Good;
    Put(B, At, V, Bytes);
    return B;
  };
  // A palette image whose pixels use index 3 of 4 colours, one with index 4.
  Picture FourColours = oracle::MakePalettePicture(8, 2, 4);
  std::vector<uint8_t> IndexPast = MakeBmp(FourColours, 8, 40, 4);
  // Four palette entries of 4 bytes follow the two headers, so pixels start at 14 + 40 + 16 = 70.
  // Valid indexes are 0 to 3.
  IndexPast[14 + 40 + 16] = 4;  // the first stored pixel
  // An 8-bit image with no room for its colour table: its pixels follow the header.
  std::vector<uint8_t> NoTable = MakeBmp(FourColours, 8, 40, 4);
  // Cuts out the 16 palette bytes, then corrects the pixel offset and the file size to match, so
  // that the missing table is the only thing wrong.
  NoTable.erase(NoTable.begin() + 54, NoTable.begin() + 70);
  Put(NoTable, 10, 54, 4);
  Put(NoTable, 2, NoTable.size(), 4);
  struct Case {
    const char *What;
    std::vector<uint8_t> Bmp;
    // How many bytes to hand over; 0 means the whole file, for images made inside the initializer.
    UINTN Size;
  } Cases[] = {
      {"not BM", Edited(0, 'X', 1), Good.size()},
      {"run-length compressed",
       oracle::MagickBmp(oracle::MakePalettePicture(20, 8, 100), "-type Palette -compress RLE", "BMP3").value(), 0},
      {"32 bits with bit fields",
       oracle::MagickBmp(oracle::MakePicture(6, 4), "-alpha on -type TrueColorAlpha", "BMP").value(), 0},
      {"16 bits per pixel", Edited(28, 16, 2), Good.size()},
      {"a 12-byte OS/2 header", Edited(14, 12, 4), Good.size()},
      {"zero width", Edited(18, 0, 4), Good.size()},
      {"zero height", Edited(22, 0, 4), Good.size()},
      {"a top-down (negative) height", Edited(22, uint32_t(-3), 4), Good.size()},
      {"pixels past the end of the file", Good, Good.size() - 1},
      {"a pixel offset past the end", Edited(10, Good.size(), 4), Good.size()},
      {"a header cut short", Good, 33},
      {"a palette index past the colours used", IndexPast, IndexPast.size()},
      {"no room for the colour table", NoTable, NoTable.size()},
  };
  for (Case &C : Cases) {
    SCOPED_TRACE(C.What);
    // Decode leaves no pool block of its own behind, so a higher count afterwards would be one the
    // decoder kept after refusing.
    uint64_t Live = host::GetPoolStats().LiveBlocks;
    Decoded D = Decode(C.Bmp, C.Size != 0 ? C.Size : C.Bmp.size());
    EXPECT_EQ(D.Status, EFI_UNSUPPORTED);
    EXPECT_EQ(host::GetPoolStats().LiveBlocks, Live);
  }
  // The exact fits of the last checks are accepted.
  EXPECT_EQ(Decode(Good).Status, EFI_SUCCESS);
  // Index 3 is the last of the 4 colours, one below the value refused above.
  IndexPast[14 + 40 + 16] = 3;
  EXPECT_EQ(Decode(IndexPast).Status, EFI_SUCCESS);
}

TEST_F(BmpDecoderTest, AnImageOfTheLimitsPixelsIsRefusedBeforeItsDataIsTouched) {
  // Only the headers exist: the size given claims the 128 MiB of 1-bit rows
  // that 0x8000 x 0x8000 pixels take, which a decoder must not go looking for.
  std::vector<uint8_t> Header = MakeBmp(oracle::MakePalettePicture(1, 1, 2), 1);
  Put(Header, 18, 0x8000, 4);
  Put(Header, 22, 0x8000, 4);
  // Both headers, two palette entries, and 0x8000 rows of 4096 bytes: 134217790 bytes. The claim
  // fits the headers exactly, so a length check alone would not refuse it. The 2^30 pixels would
  // need 4 GiB once decoded, which overflows 32 bits.
  UINTN Claimed = 14 + 40 + 8 + (UINTN)0x8000 * (0x8000 / 8);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer = nullptr;
  UINTN Size = 0, Width = 0, Height = 0;
  EXPECT_EQ(DecodeBmpImage(Header.data(), Claimed, &Buffer, &Size, &Height, &Width), EFI_UNSUPPORTED);
}

TEST_F(BmpDecoderTest, ACallersBufferMustHoldTheImageAndOnlyItsColoursAreWritten) {
  Picture P = oracle::MakePicture(5, 2);
  std::vector<uint8_t> Bmp = MakeBmp(P, 24);
  // Room for exactly 5 x 2 pixels. The 0x5A in the reserved byte is a marker that must survive the
  // decoding.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Mine(10, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{1, 2, 3, 0x5A});
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer = Mine.data();
  // One byte short of the 40 needed. The refused call must write 40 into Size and leave the pixels
  // alone, and the next call passes that Size back in.
  UINTN Size = 39, Width = 0, Height = 0;
  EXPECT_EQ(DecodeBmpImage(Bmp.data(), Bmp.size(), &Buffer, &Size, &Height, &Width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 40u);
  EXPECT_EQ(Mine[0].Blue, 1);
  ASSERT_EQ(DecodeBmpImage(Bmp.data(), Bmp.size(), &Buffer, &Size, &Height, &Width), EFI_SUCCESS);
  // The decoder must fill the caller's buffer and not swap in one of its own, which nobody here
  // would free.
  EXPECT_EQ(Buffer, Mine.data());
  EXPECT_EQ(Size, 40u);
  EXPECT_EQ(Width, 5u);
  EXPECT_EQ(Height, 2u);
  for (size_t I = 0; I < Mine.size(); I++) {
    uint32_t C = P.Rgb[I];
    EXPECT_EQ(Mine[I].Red, uint8_t(C >> 16));
    EXPECT_EQ(Mine[I].Green, uint8_t(C >> 8));
    EXPECT_EQ(Mine[I].Blue, uint8_t(C));
    EXPECT_EQ(Mine[I].Reserved, 0x5A);
  }
}

}  // namespace
