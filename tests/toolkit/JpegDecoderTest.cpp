// The baseline JPEG decoder against libjpeg-turbo, the files it refuses,
// corrupt entropy data, its arithmetic routines and the decoder factory.
#include <cmath>

#include "JpegTestSupport.h"
#include "ToolkitFixture.h"
#include "toolkit/widgets/jpeg/JpegDecoder.h"

namespace {

using jpegtest::Bytes;

// Our decode of a file, or an empty bitmap on failure.
bool DecodeOurs(const Bytes &File, CGfxBitmap *Out) {
  // The stream is given exactly the file's length, which the truncation test relies on to catch a
  // read past the end.
  CGfxMemoryStream Stream(File.data(), (UINT32)File.size());
  JpegImageDecoder D;
  return D.Decode(&Stream, Out, GfxConfigARGB8888, GfxDecodePixels);
}

struct Difference {
  double Mean = 0;
  int Max = 0;
};

// The loops follow the reference picture's size, so Ours must be at least as large and the
// reference must not be empty, or the mean would divide by zero. Alpha is left out.
Difference Compare(const CGfxBitmap &Ours, const jpegtest::Rgb &Theirs) {
  Difference D;
  long Sum = 0;
  for (int Y = 0; Y < Theirs.Height; Y++)
    for (int X = 0; X < Theirs.Width; X++) {
      UINT32 P = Ours.GetPixel(X, Y);
      const uint8_t *T = Theirs.At(X, Y);
      // The ARGB pixel is taken apart in the reference's byte order: 0xFF102030 gives red 0x10,
      // green 0x20 and blue 0x30.
      int Channels[3] = {int((P >> 16) & 0xFF) - T[0], int((P >> 8) & 0xFF) - T[1], int(P & 0xFF) - T[2]};
      for (int C : Channels) {
        Sum += std::abs(C);
        D.Max = std::max(D.Max, std::abs(C));
      }
    }
  // Three channels are summed per pixel, so a 100 x 50 picture divides by 15000.
  D.Mean = double(Sum) / (3.0 * Theirs.Width * Theirs.Height);
  return D;
}

class JpegDecoderTest : public ToolkitFixture {};

TEST_F(JpegDecoderTest, BaselineFilesDecodeCloseToTheReferenceDecoder) {
  struct Case {
    int W, H;
    bool Subsample;
  } Cases[] = {{100, 50, true}, {100, 50, false}, {64, 64, true}, {33, 17, false}, {8, 8, false}, {1, 1, true}};
  for (const Case &C : Cases) {
    jpegtest::EncodeOptions Options;
    Options.Subsample420 = C.Subsample;
    Bytes File = jpegtest::Encode(jpegtest::Picture(C.W, C.H), Options);
    JpegFrame Frame;
    ASSERT_TRUE(ParseJpegMarkers(File.data(), File.size(), &Frame)) << C.W << "x" << C.H;
    EXPECT_EQ(Frame.Layout, C.Subsample ? JpegLayout420 : JpegLayout444);
    // Both layouts pad to multiples of 16, even 4:4:4 with its 8 x 8 units: 33 x 17 becomes 48 x
    // 32, and 1 x 1 becomes 16 x 16.
    EXPECT_EQ(Frame.PaddedWidth, (UINT32)((C.W + 15) / 16 * 16));
    EXPECT_EQ(Frame.PaddedHeight, (UINT32)((C.H + 15) / 16 * 16));
    CGfxBitmap Ours;
    ASSERT_TRUE(DecodeOurs(File, &Ours)) << C.W << "x" << C.H;
    EXPECT_EQ(Ours.Width(), C.W);
    EXPECT_EQ(Ours.Height(), C.H);
    EXPECT_TRUE(Ours.IsOpaque());
    // The colour coefficients and the transform differ slightly from the
    // reference decoder's, so a small difference remains.
    Difference D = Compare(Ours, jpegtest::Decode(File));
    EXPECT_LT(D.Mean, 3.0) << C.W << "x" << C.H << (C.Subsample ? " 4:2:0" : " 4:4:4");
    EXPECT_LT(D.Max, 48) << C.W << "x" << C.H;
  }
}

TEST_F(JpegDecoderTest, JoinedTableSegmentsDecodeLikeSeparateOnes) {
  Bytes File = jpegtest::Encode(jpegtest::Picture(48, 32));
  Bytes Joined = jpegtest::JoinTables(File);
  // If joining changed nothing, the comparison below would only compare a file with itself.
  ASSERT_NE(File, Joined);
  CGfxBitmap A, B;
  ASSERT_TRUE(DecodeOurs(File, &A));
  ASSERT_TRUE(DecodeOurs(Joined, &B));
  // Fatal on a mismatch, because memcmp reads A's size from both bitmaps.
  ASSERT_EQ(A.GetSize(), B.GetSize());
  EXPECT_EQ(memcmp(A.GetPixels(), B.GetPixels(), (size_t)A.GetSize()), 0);
}

TEST_F(JpegDecoderTest, FilesOutsideTheBaselineSubsetAreRefused) {
  jpegtest::Rgb P = jpegtest::Picture(32, 32);
  jpegtest::EncodeOptions Restart, Progressive;
  Restart.RestartRows = 1;
  Progressive.Progressive = true;
  Bytes Good = jpegtest::Encode(P);
  Bytes NoJfif = Good;
  // Two bytes of start marker, two of APP0 marker and two of segment length come first, so index 6
  // is the 'J' of "JFIF".
  NoJfif[6] = 'X';  // the APP0 identifier
  struct {
    const char *Name;
    Bytes File;
  } Cases[] = {
      {"restart interval", jpegtest::Encode(P, Restart)},
      {"progressive", jpegtest::Encode(P, Progressive)},
      {"Adobe APP14 instead of JFIF", jpegtest::AdobeInsteadOfJfif(Good)},
      {"APP0 that is not JFIF", NoJfif},
      {"no start of image", Bytes(Good.begin() + 2, Good.end())},
      {"empty", {}},
  };
  for (auto &C : Cases) {
    // The frame pointer may be null when only the verdict is wanted.
    EXPECT_FALSE(ParseJpegMarkers(C.File.data(), C.File.size(), nullptr)) << C.Name;
    CGfxBitmap Out;
    EXPECT_FALSE(DecodeOurs(C.File, &Out)) << C.Name;
    // A refused file must leave the bitmap without pixels, not with a partly filled buffer.
    EXPECT_EQ(Out.GetPixels(), nullptr) << C.Name;
  }
}

TEST_F(JpegDecoderTest, EveryTruncationIsRefusedOrDecodedWithoutReadingPastTheData) {
  Bytes File = jpegtest::Encode(jpegtest::Picture(40, 24));
  int Refused = 0;
  for (size_t Cut = 0; Cut < File.size(); Cut += 7) {
    // A copy of exactly Cut bytes, so the sanitizer sees any read past it.
    std::vector<uint8_t> Part(File.begin(), File.begin() + Cut);
    CGfxBitmap Out;
    // Either outcome is accepted for a single cut; what matters is that the decoder stays within
    // Part.
    if (!DecodeOurs(Part, &Out)) Refused++;
  }
  EXPECT_GT(Refused, 0);
}

TEST_F(JpegDecoderTest, CorruptEntropyDataEndsTheDecodeAsAFailure) {
  // Each "10" + one value bit is run 15 and one coefficient: the fourth run
  // passes coefficient 63.
  std::string Dc = "0";
  // AC coefficients start at 1 and a run skips 15, so three runs land on 16, 32 and 48. A fourth
  // would land on 64, one past the last.
  std::string Run = "101";
  struct {
    const char *Name;
    // The high four bits are the zeros to skip and the low four the size of the value: 0xF1 is 15
    // zeros, then a one-bit value.
    uint8_t Symbol;
    std::string Bits;
    bool Decodes;
  } Cases[] = {
      {"three runs then end of block", 0xF1, Dc + Run + Run + Run + "0" + Dc + "0" + Dc + "0", true},
      // Well-formed chroma blocks follow, so only the check of the run ends the decode.
      {"a run past coefficient 63", 0xF1, Dc + Run + Run + Run + Run + Dc + "0" + Dc + "0", false},
      {"a code that matches nothing", 0x01, Dc + "1111111111111111", false},
      {"data that runs out", 0x01, Dc, false},
  };
  for (auto &C : Cases) {
    Bytes File = jpegtest::HandMade(C.Symbol, C.Bits);
    CGfxBitmap Out;
    EXPECT_EQ(DecodeOurs(File, &Out), C.Decodes) << C.Name;
  }
}

TEST_F(JpegDecoderTest, TablesAreCheckedAgainstTheirSegments) {
  Bytes File = jpegtest::HandMade(0x01, "0000");
  // The file has to be accepted untouched, so that each refusal below is due to the one change
  // made to its copy.
  ASSERT_TRUE(ParseJpegMarkers(File.data(), File.size(), nullptr));
  // The first DHT segment's counts say 200 codes: more than a table holds.
  Bytes TooMany = File;
  size_t Dht = 0;
  while (!(TooMany[Dht] == 0xFF && TooMany[Dht + 1] == 0xC4)) Dht++;
  // Marker, length and table id take five bytes, so this is the count of one-bit codes. A table
  // holds at most 162 codes.
  TooMany[Dht + 5] = 200;
  EXPECT_FALSE(ParseJpegMarkers(TooMany.data(), TooMany.size(), nullptr));
  // A segment length past the end of the file.
  Bytes Long = File;
  // This is the high byte of a big-endian length, which makes the segment at least 0x7F00 = 32512
  // bytes long.
  Long[Dht + 2] = 0x7F;
  EXPECT_FALSE(ParseJpegMarkers(Long.data(), Long.size(), nullptr));
  // A third quantisation table.
  Bytes ThreeTables = File;
  size_t Dqt = 0;
  while (!(ThreeTables[Dqt] == 0xFF && ThreeTables[Dqt + 1] == 0xDB)) Dqt++;
  // One whole segment is 69 bytes: marker 2, length 2, table id 1 and 64 values.
  Bytes Extra(ThreeTables.begin() + Dqt, ThreeTables.begin() + Dqt + 69);
  ThreeTables.insert(ThreeTables.begin() + Dqt, Extra.begin(), Extra.end());
  EXPECT_FALSE(ParseJpegMarkers(ThreeTables.data(), ThreeTables.size(), nullptr));
  // BuildHuffmanTable itself: 162 codes fit, 163 do not, nor a short table.
  std::vector<uint8_t> Table(1 + 16 + 163, 0);
  // Byte 0 is the table id and bytes 1 to 16 count the codes by length, so this asks for 162 codes
  // of eight bits.
  Table[8] = 162;
  JpegHuffmanEntry Entries[JPEG_TABLE_ENTRIES];
  // The result is three times the number of codes, 486 here, and -1 marks a refused table.
  EXPECT_EQ(BuildHuffmanTable(Entries, Table.data(), 17 + 162), 3 * 162);
  // The entry after the last code carries the end mark, so the entry array needs room for one more
  // than 162.
  EXPECT_EQ(Entries[162].Length, JPEG_END_LENGTH);
  Table[8] = 163;
  EXPECT_EQ(BuildHuffmanTable(Entries, Table.data(), Table.size()), -1);
  Table[8] = 10;
  // Ten symbols are announced but only nine bytes follow the 17 of the header.
  EXPECT_EQ(BuildHuffmanTable(Entries, Table.data(), 17 + 9), -1);
}

TEST_F(JpegDecoderTest, TheArithmeticRoutinesGiveTheirFixedPointResults) {
  struct {
    INT32 Y, Cb, Cr;
    UINT32 Rgb;
  } Colours[] = {{128, 0, 0, 0x808080}, {0, 0, 0, 0}, {255, 0, 0, 0xFFFFFF}, {300, 0, 0, 0xFFFFFF},
                 // Red clamped from 436, green (255 x 16384 - 127 x 11700) >> 14 = 164.
                 {255, 0, 127, 0xFFA4FF},
                 // A negative result is 0.
                 {0, 0, -100, 0x004700}};
  // Chroma is centred on 0 here, not on 128. For (0, 0, -100) green is 100 x 11700 >> 14 = 71 =
  // 0x47, while red would be negative and becomes 0.
  for (auto &C : Colours) EXPECT_EQ(YCbCrToRgb(C.Y, C.Cb, C.Cr), C.Rgb) << C.Y << "," << C.Cb << "," << C.Cr;
  // Codes of a table: two of length 2, one of length 3.
  UINT8 Table[1 + 16 + 3] = {0x00, 0, 2, 1};
  Table[17] = 5, Table[18] = 6, Table[19] = 7;
  JpegHuffmanEntry E[JPEG_TABLE_ENTRIES];
  ASSERT_EQ(BuildHuffmanTable(E, Table, sizeof Table), 9);
  EXPECT_EQ(E[0].Code, 0b00);
  EXPECT_EQ(E[1].Code, 0b01);
  // Codes count upwards and gain a 0 bit when the length grows: after 01 comes 10, which at three
  // bits is 100.
  EXPECT_EQ(E[2].Code, 0b100);
  EXPECT_EQ(E[2].Length, 3);
  EXPECT_EQ(E[2].Symbol, 7);
  // A DC-only block transforms to a flat block of DC / 8.
  INT16 Block[64] = {};
  Block[0] = 800;
  // The transform works in place on eight values a given step apart: rows with step 1, then
  // columns with step 8. Both passes are needed to spread the DC over the whole block.
  for (int R = 0; R < 8; R++) InverseDct8x8(Block + R * 8, 1);
  for (int C = 0; C < 8; C++) InverseDct8x8(Block + C, 8);
  // 800 / 8 = 100, with one level allowed for fixed-point rounding.
  for (int I = 0; I < 64; I++) EXPECT_NEAR(Block[I], 100, 1) << I;
}

TEST_F(JpegDecoderTest, TheFactoryPicksTheDecoderByTheFirstBytes) {
  // A signature and a chunk length only: enough to be recognised as PNG, too little to decode.
  Bytes Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  Bytes JpegThenPng = {0xFF, 0xD8, 0xFF};
  JpegThenPng.insert(JpegThenPng.end(), Png.begin(), Png.end());
  std::vector<uint8_t> Bmp = SolidBmp(2, 2, 0xFF112233);
  struct {
    const char *Name;
    Bytes Data;
    GfxImageFormat Format;
    bool Decodes;
  } Cases[] = {
      {"jpeg", jpegtest::Encode(jpegtest::Picture(16, 16)), GfxFormatJPEG, true},
      {"jpeg start with png inside", JpegThenPng, GfxFormatJPEG, false},
      {"png signature", Png, GfxFormatPNG, false},
      {"bmp", Bmp, GfxFormatBMP, true},
      {"nothing known", {1, 2, 3, 4, 5}, GfxFormatBMP, false},
  };
  for (auto &C : Cases) {
    CGfxMemoryStream Stream(C.Data.data(), (UINT32)C.Data.size());
    CGfxImageDecoder *D = ImageDecoderFactory(&Stream);
    // Unknown data still yields a decoder, the BMP one, and the failure shows only when it
    // decodes.
    ASSERT_NE(D, nullptr) << C.Name;
    EXPECT_EQ(D->GetFormat(), C.Format) << C.Name;
    // The factory has read the first bytes to choose, and Decode below reads the same stream from
    // its start.
    EXPECT_EQ(Stream.GetPosition(), 0u) << C.Name << ": the stream is rewound";
    CGfxBitmap Out;
    EXPECT_EQ(D->Decode(&Stream, &Out, GfxConfigARGB8888, GfxDecodePixels), C.Decodes) << C.Name;
    // The factory hands over ownership, so the caller deletes the decoder.
    delete D;
  }
}

}  // namespace
