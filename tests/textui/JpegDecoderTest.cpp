// The logo JPEG decoder against libjpeg-turbo on JPEGs it made, its
// arithmetic routines, and the files it refuses without reading past them.
#include <cstring>

#include "LogoImageOracle.h"
#include "TextUiFixture.h"
#include "textui/BmpDecoder.h"
#include "textui/JpegDecoder.h"

namespace {

using oracle::JpegForm;
using oracle::Picture;

// The segments of a JPEG up to its scan, and what follows (the scan header,
// the coded data and EOI), for tests that rearrange or damage them.
struct JpegSegments {
  struct Segment {
    uint8_t Marker;
    std::vector<uint8_t> Body;
  };
  std::vector<Segment> Segments;
  std::vector<uint8_t> Scan;  // from the SOS marker on

  // Starts after SOI and steps from segment to segment up to SOS. The length field counts its own
  // two bytes: a value of 67 means a body of 65 bytes and a next marker 69 bytes on. Needs a
  // well-formed file, such as the encoder's.
  explicit JpegSegments(const std::vector<uint8_t> &J) {
    size_t At = 2;
    while (At + 4 <= J.size() && J[At + 1] != 0xDA) {
      size_t Length = size_t(J[At + 2]) << 8 | J[At + 3];
      Segments.push_back({J[At + 1], std::vector<uint8_t>(J.begin() + At + 4, J.begin() + At + 2 + Length)});
      At += 2 + Length;
    }
    Scan.assign(J.begin() + At, J.end());
  }
  // Computes each length afresh from the body, so a test that adds or drops body bytes still gets
  // a consistent segment and damages only the table inside it.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> J = {0xFF, 0xD8};
    for (const Segment &S : Segments) {
      size_t Length = S.Body.size() + 2;
      J.insert(J.end(), {0xFF, S.Marker, uint8_t(Length >> 8), uint8_t(Length)});
      J.insert(J.end(), S.Body.begin(), S.Body.end());
    }
    J.insert(J.end(), Scan.begin(), Scan.end());
    return J;
  }
  // Nth counts from 0 and goes down only on a marker match, because the && skips the decrement
  // otherwise. Returns null when there are too few.
  Segment *Find(uint8_t Marker, size_t Nth = 0) {
    for (Segment &S : Segments)
      if (S.Marker == Marker && Nth-- == 0) return &S;
    return nullptr;
  }
  // Every table of each kind in the first segment of that kind.
  void MergeTables(uint8_t Marker) {
    std::vector<Segment> Kept;
    Segment *First = nullptr;
    for (Segment &S : Segments) {
      if (S.Marker != Marker) {
        Kept.push_back(S);
      } else if (First == nullptr) {
        Kept.push_back(S);
        First = &Kept.back();
      } else {
        // Each table in a segment begins with its own class and number, so bodies can simply be
        // joined: two 65-byte quantisation tables make one body of 130.
        First->Body.insert(First->Body.end(), S.Body.begin(), S.Body.end());
      }
    }
    Segments = Kept;
  }
};

struct Decoded {
  EFI_STATUS Status = EFI_SUCCESS;
  UINT32 Width = 0, Height = 0, RowLength = 0, BufferSize = 0;
  Picture Pixels;
};

// Passes a null buffer, so the decoder allocates one from pool, which is freed here after the
// copy. Size may be less than the vector, to present a cut file. On an error the pointer must
// still be null, so there is nothing to free.
Decoded Decode(const std::vector<uint8_t> &J, size_t Size) {
  Decoded D;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer = nullptr;
  D.Status = DecodeJpegImage(J.data(), Size, &Buffer, &D.BufferSize, &D.Height, &D.Width, &D.RowLength);
  if (EFI_ERROR(D.Status)) {
    EXPECT_EQ(Buffer, nullptr);
    return D;
  }
  D.Pixels = {D.Width, D.Height, {}};
  for (UINT32 Y = 0; Y < D.Height; Y++)
    for (UINT32 X = 0; X < D.Width; X++) {
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P = Buffer[size_t(Y) * D.RowLength + X];
      D.Pixels.Rgb.push_back(uint32_t(P.Red) << 16 | uint32_t(P.Green) << 8 | P.Blue);
    }
  FreePool(Buffer);
  return D;
}
Decoded Decode(const std::vector<uint8_t> &J) { return Decode(J, J.size()); }

JpegForm Form444() {
  JpegForm F;
  F.LumaH = F.LumaV = 1;
  return F;
}

class JpegDecoderTest : public TextUiTest {};

// The colour coefficients differ a little from the usual ones (red from Cr
// by 1.428 rather than 1.402), and the 14-bit fixed-point transform truncates
// at every step (about a level low on average, a few at most in luminance),
// which the colour conversion amplifies in saturated red and blue. A decoder
// that misplaces a coefficient or a block is off by tens of levels on average.
constexpr int kMaxLevels = 24;
constexpr double kMeanLevels = 3.0;

TEST_F(JpegDecoderTest, BaselineImagesDecodeAsLibjpegDecodesThem) {
  JpegForm Restart4 = JpegForm(), Restart1 = Form444(), Best = JpegForm(), Rough = Form444(), Optimized = JpegForm();
  Restart4.RestartInterval = 4;
  Restart1.RestartInterval = 1;
  Best.Quality = 100;
  Rough.Quality = 25;
  Optimized.Optimize = true;
  struct Case {
    const char *What;
    Picture Source;
    JpegForm Form;
    UINT32 BufferRows;  // rows the returned buffer holds
  } Cases[] = {
      {"4:2:0, 100 x 50: decoded at 112 x 64, returned 100 wide", oracle::MakePicture(100, 50), JpegForm(), 64},
      {"4:2:0, 64 x 50: no repacking, the buffer holds 64 rows", oracle::MakePicture(64, 50), JpegForm(), 64},
      {"4:4:4, 37 x 19", oracle::MakePicture(37, 19), Form444(), 32},
      {"4:2:0 with a restart marker after every fourth MCU", oracle::MakePicture(90, 40, 3), Restart4, 48},
      {"4:4:4 with a restart marker after every MCU", oracle::MakePicture(30, 17, 4), Restart1, 32},
      {"quality 100: the largest coefficients", oracle::MakePicture(48, 48, 5), Best, 48},
      {"quality 25", oracle::MakePicture(41, 23, 6), Rough, 32},
      {"Huffman tables made for the image", oracle::MakePicture(77, 33, 7), Optimized, 48},
      {"one pixel", oracle::MakePicture(1, 1), JpegForm(), 16},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> J = oracle::EncodeJpeg(C.Source, C.Form);
    // The reference decodes the same bytes rather than being the source picture, so the loss from
    // quantisation, heavy at quality 25, does not count against the decoder.
    Picture Reference = oracle::DecodeJpegReference(J);
    Decoded D = Decode(J);
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    EXPECT_EQ(D.Width, C.Source.Width);
    EXPECT_EQ(D.Height, C.Source.Height);
    EXPECT_EQ(D.RowLength, C.Source.Width);
    // The size stays that of the padded image although the rows are closed up to the picture's
    // width. For 100 x 50 that is 112 x 64 x 4 = 28672 bytes; a 4:4:4 image is padded to multiples
    // of 16 as well, 37 x 19 to 48 x 32.
    EXPECT_EQ(D.BufferSize, (C.Source.Width + 15) / 16 * 16 * C.BufferRows * 4);
    oracle::Difference Diff = oracle::Compare(D.Pixels, Reference);
    EXPECT_LE(Diff.Max, kMaxLevels);
    EXPECT_LE(Diff.Mean, kMeanLevels);
  }
}

TEST_F(JpegDecoderTest, TablesTogetherInOneSegmentDecodeLikeSeparateOnes) {
  std::vector<uint8_t> Separate = oracle::EncodeJpeg(oracle::MakePicture(40, 24, 9), JpegForm());
  JpegSegments S(Separate);
  ASSERT_NE(S.Find(0xDB, 1), nullptr);  // libjpeg writes a segment per table
  ASSERT_NE(S.Find(0xC4, 3), nullptr);
  S.MergeTables(0xDB);
  S.MergeTables(0xC4);
  ASSERT_EQ(S.Find(0xDB, 1), nullptr);
  ASSERT_EQ(S.Find(0xC4, 1), nullptr);
  Decoded A = Decode(Separate), B = Decode(S.Bytes());
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  ASSERT_EQ(B.Status, EFI_SUCCESS);
  EXPECT_EQ(A.Pixels.Rgb, B.Pixels.Rgb);
}

TEST_F(JpegDecoderTest, ChrominanceSampledTwoByOneDecodesBlack) {
  JpegForm F422;
  // Luma is sampled 2 x 1 here. The decoder accepts such a frame and returns success, but every
  // pixel comes out zero.
  F422.LumaV = 1;
  Decoded D = Decode(oracle::EncodeJpeg(oracle::MakePicture(32, 16), F422));
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  EXPECT_EQ(D.Pixels.Rgb, std::vector<uint32_t>(32 * 16, 0));
}

// The standard AC tables hold exactly 162 codes and leave the 16-bit code of
// all ones unused, so one more code there changes nothing of the image.
void AddOneCode(JpegSegments::Segment &Dht) {
  // Bytes 1 to 16 of the body count the codes of each length, so byte 16 holds the 16-bit ones.
  // Their symbols come last, hence the append. The count and the symbol list must grow together,
  // or the table would run past its segment instead.
  Dht.Body[16] = uint8_t(Dht.Body[16] + 1);
  Dht.Body.push_back(0x00);
}

TEST_F(JpegDecoderTest, OtherFramesDamagedFilesAndTablesPastTheSlotsAreRefusedWithNothingKept) {
  Picture P = oracle::MakePicture(48, 32, 11);
  JpegForm Progressive, Arithmetic, Grey;
  Progressive.Progressive = true;
  Arithmetic.Arithmetic = true;
  Grey.Grayscale = true;
  std::vector<uint8_t> Good = oracle::EncodeJpeg(P, JpegForm());
  // Each edit works on a fresh parse of the good file, so damages never add up. Renaming a marker
  // to E5 or E7 makes it an application segment, which leaves the table or frame missing rather
  // than broken.
  auto Edit = [&](auto Change) {
    JpegSegments S(Good);
    Change(S);
    return S.Bytes();
  };
  // In a frame body, byte 0 is the precision, 1 and 2 the height, 3 and 4 the width, high byte
  // first, and 5 the number of components.
  auto Frame = [](JpegSegments &S) { return &S.Find(0xC0)->Body; };
  std::vector<uint8_t> NoCode = Good;
  // Offset of the first coded byte: everything before the scan, then 14 bytes of SOS marker and
  // header for three components (2 + 12).
  size_t Data = JpegSegments(Good).Bytes().size() - JpegSegments(Good).Scan.size() + 14;
  // FF 00 stands for a coded byte FF, so four pairs give 32 one bits in a row, and no Huffman code
  // consists of ones alone.
  for (size_t I = 0; I < 8; I += 2) NoCode[Data + I] = 0xFF, NoCode[Data + I + 1] = 0x00;
  std::vector<uint8_t> TwoSoi = Good;
  TwoSoi.insert(TwoSoi.begin() + 2, {0xFF, 0x00});
  // Size 0 stands for the whole vector. The 0x8000 x 0x8000 case makes 2^30 pixels of 4 bytes,
  // which is 2^32 and wraps to 0 in a 32-bit size.
  struct Case {
    const char *What;
    std::vector<uint8_t> Jpeg;
    size_t Size;
  } Cases[] = {
      {"progressive", oracle::EncodeJpeg(P, Progressive), 0},
      {"arithmetic coding", oracle::EncodeJpeg(P, Arithmetic), 0},
      {"one component", oracle::EncodeJpeg(P, Grey), 0},
      {"a frame of two components", Edit([&](JpegSegments &S) { (*Frame(S))[5] = 2; }), 0},
      {"one quantisation table", Edit([](JpegSegments &S) { S.Find(0xDB, 1)->Marker = 0xE7; }), 0},
      {"not SOI", std::vector<uint8_t>(Good.begin() + 1, Good.end()), 0},
      {"a marker of code 00", TwoSoi, 0},
      {"zero width", Edit([&](JpegSegments &S) { (*Frame(S))[3] = (*Frame(S))[4] = 0; }), 0},
      {"zero height", Edit([&](JpegSegments &S) { (*Frame(S))[1] = (*Frame(S))[2] = 0; }), 0},
      {"0x8000 x 0x8000 pixels",
       Edit([&](JpegSegments &S) { (*Frame(S))[1] = (*Frame(S))[3] = 0x80, (*Frame(S))[2] = (*Frame(S))[4] = 0; }),
       0},
      {"a third quantisation table",
       Edit([](JpegSegments &S) {
         JpegSegments::Segment Extra = *S.Find(0xDB);
         Extra.Body[0] = 2;
         S.Segments.insert(S.Segments.begin() + 1, Extra);
       }),
       0},
      {"a fifth Huffman table", Edit([](JpegSegments &S) { S.Segments.push_back(*S.Find(0xC4, 3)); }), 0},
      {"163 codes in a Huffman table", Edit([](JpegSegments &S) { AddOneCode(*S.Find(0xC4, 1)); }), 0},
      {"a Huffman table longer than its segment",
       Edit([](JpegSegments &S) { S.Find(0xC4)->Body[16] = uint8_t(S.Find(0xC4)->Body[16] + 1); }), 0},
      {"a quantisation table longer than its segment", Edit([](JpegSegments &S) { S.Find(0xDB)->Body.pop_back(); }),
       0},
      {"a short restart-interval segment", Edit([](JpegSegments &S) { S.Segments.push_back({0xDD, {0}}); }), 0},
      {"no frame", Edit([](JpegSegments &S) { S.Find(0xC0)->Marker = 0xE5; }), 0},
      {"a scan of one component", Edit([](JpegSegments &S) { S.Scan[4] = 1; }), 0},
      {"the file ends before the scan", Good, Good.size() - JpegSegments(Good).Scan.size() + 5},
      {"the coded data ends early", Good, Good.size() - 40},
      {"coded data that matches no code", NoCode, 0},
  };
  for (Case &C : Cases) {
    SCOPED_TRACE(C.What);
    uint64_t Live = host::GetPoolStats().LiveBlocks;
    EXPECT_EQ(Decode(C.Jpeg, C.Size != 0 ? C.Size : C.Jpeg.size()).Status, EFI_UNSUPPORTED);
    EXPECT_EQ(host::GetPoolStats().LiveBlocks, Live);
  }
  // The standard tables' 162 codes fit.
  EXPECT_EQ(Decode(Good).Status, EFI_SUCCESS);
}

TEST_F(JpegDecoderTest, EveryCutOfAFileIsRefusedOrDecodedWithoutReadingPastIt) {
  JpegForm F = Form444();
  F.RestartInterval = 2;
  std::vector<uint8_t> J = oracle::EncodeJpeg(oracle::MakePicture(24, 16, 13), F);
  for (size_t Size = 1; Size < J.size(); Size++) {
    // A copy of exactly Size bytes, so that the sanitizer sees any read past it.
    std::vector<uint8_t> Cut(J.begin(), J.begin() + Size);
    Decoded D = Decode(Cut, Size);
    // The last two bytes are EOI. A cut that loses only from those still holds all coded data, so
    // its status is left open; any shorter one must be refused.
    if (Size < J.size() - 2) {
      EXPECT_EQ(D.Status, EFI_UNSUPPORTED) << Size;
    }
  }
}

TEST_F(JpegDecoderTest, ACallersBufferMustHoldThePaddedImageAndIsClosedUpInPlace) {
  Picture P = oracle::MakePicture(20, 10, 15);
  std::vector<uint8_t> J = oracle::EncodeJpeg(P, JpegForm());
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Mine(32 * 16, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{9, 9, 9, 9});
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer = Mine.data();
  // 20 x 10 at 4:2:0 pads to 32 x 16, 2048 bytes. One byte less is refused and Size is raised to
  // 2048, which the second call then passes on.
  UINT32 Size = 32 * 16 * 4 - 1, Width = 0, Height = 0, Row = 0;
  EXPECT_EQ(DecodeJpegImage(J.data(), J.size(), &Buffer, &Size, &Height, &Width, &Row), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 32u * 16 * 4);
  ASSERT_EQ(DecodeJpegImage(J.data(), J.size(), &Buffer, &Size, &Height, &Width, &Row), EFI_SUCCESS);
  EXPECT_EQ(Buffer, Mine.data());
  EXPECT_EQ(Row, 20u);
  Decoded Own = Decode(J);
  ASSERT_EQ(Own.Status, EFI_SUCCESS);
  for (UINT32 I = 0; I < 20 * 10; I++)
    EXPECT_EQ(uint32_t(Mine[I].Red) << 16 | uint32_t(Mine[I].Green) << 8 | Mine[I].Blue, Own.Pixels.Rgb[I]) << I;
}

TEST_F(JpegDecoderTest, AnImageAfterAnotherDecodesAsItDoesAlone) {
  std::vector<uint8_t> First = oracle::EncodeJpeg(oracle::MakePicture(50, 30, 17), JpegForm());
  JpegForm Other = Form444();
  Other.Optimize = true;
  Other.RestartInterval = 3;
  std::vector<uint8_t> Second = oracle::EncodeJpeg(oracle::MakePicture(35, 21, 19), Other);
  // First differs in sampling, tables and restart interval, so state carried over from it would
  // show in the later decoding.
  Decoded Alone = Decode(Second);
  ASSERT_EQ(Decode(First).Status, EFI_SUCCESS);
  Decoded After = Decode(Second);
  ASSERT_EQ(After.Status, EFI_SUCCESS);
  EXPECT_EQ(After.Pixels.Rgb, Alone.Pixels.Rgb);
}

TEST(JpegArithmeticTest, ColourConversionClampsToTheByteRange) {
  // Cb and Cr come in centred on 0, without the 128 that the file format adds. With Y 128 and Cr
  // 100, red would be about 128 + 143 = 271 and clamps to 255, while blue stays 128.
  struct Case {
    INT16 Y, Cb, Cr;
    UINT32 Rgb;
  } Cases[] = {
      {0, 0, 0, 0x000000},      {255, 0, 0, 0xFFFFFF},  {300, 0, 0, 0xFFFFFF}, {128, 0, 0, 0x808080},
      {-20, 0, 0, 0x000000},    {128, 0, 100, 0xFF3880}, {128, 100, 0, 0x805DFF},
  };
  for (const Case &C : Cases) EXPECT_EQ(YCbCrToRgb(C.Y, C.Cb, C.Cr), C.Rgb) << C.Y << " " << C.Cb << " " << C.Cr;
}

TEST(JpegArithmeticTest, TheTransformOfAFlatBlockIsFlatAndTheHuffmanCodesAreCanonical) {
  INT16 Block[64] = {};
  Block[0] = 800;
  // Rows first with stride 1, then columns with stride 8, in place. The row pass spreads the DC
  // over row 0, and the column pass carries it down.
  for (UINTN R = 0; R < 8; R++) InverseDct8x8(Block + R * 8, 1);
  for (UINTN C = 0; C < 8; C++) InverseDct8x8(Block + C, 8);
  // DC / 8, less the truncation of the two passes.
  for (INT16 V : Block) EXPECT_EQ(V, Block[0]);
  EXPECT_NEAR(Block[0], 100, 1);
  // Two codes of length 2, one of length 3: 00, 01, 100.
  UINT8 Segment[17 + 3] = {0x10, 0, 2, 1};
  // Byte 0 is class and number, bytes 1 to 16 the counts per length, then come the symbols. After
  // the code 01 the next one is (1 + 1) << 1 = 4, in three bits 100.
  Segment[17] = 0xA1, Segment[18] = 0xB2, Segment[19] = 0xC3;
  // One entry more than the codes, for the end mark that follows the last.
  JPEG_HUFFMAN_CODE Table[JPEG_HUFFMAN_CODES + 1];
  ASSERT_EQ(BuildHuffmanTable(Table, Segment), 3u);
  const JPEG_HUFFMAN_CODE Expected[] = {{2, 0, 0xA1}, {2, 1, 0xB2}, {3, 4, 0xC3}, {JPEG_HUFFMAN_END, 0, 0}};
  for (int I = 0; I < 4; I++) {
    EXPECT_EQ(Table[I].Length, Expected[I].Length) << I;
    if (I < 3) {
      EXPECT_EQ(Table[I].Code, Expected[I].Code) << I;
      EXPECT_EQ(Table[I].Symbol, Expected[I].Symbol) << I;
    }
  }
}

}  // namespace
