// The toolkit's baseline JPEG decoder: JFIF files with one baseline
// sequential Huffman-coded frame of three components, 4:4:4 or 4:2:0
// sampling and no restart interval, the JPEG files of the setup's
// resources. Anything else is refused, every segment, table and bit read is
// checked against the data, and a decode never reads past its input.
//
// BuildHuffmanTable, InverseDct8x8 and YCbCrToRgb are the fixed-point
// arithmetic shared with the text-mode logo decoder.
#pragma once
#include "JpegArithmetic.h"
#include "toolkit/gfx/GfxImageDecoder.h"

#define JPEG_MAX_CODES 162
#define JPEG_TABLE_ENTRIES (JPEG_MAX_CODES + 1)
#define JPEG_END_LENGTH 17

struct JpegHuffmanEntry {
  UINT16 Length;  // 1-16; JPEG_END_LENGTH closes the table
  UINT16 Code;
  UINT16 Symbol;
};

// Builds the canonical code list of a DHT table (Table at its class/id byte,
// Available bytes from there); returns 3 x the number of codes, or -1 when
// the table is longer than Available or has more than 162 codes.
INT32 BuildHuffmanTable(JpegHuffmanEntry Out[JPEG_TABLE_ENTRIES], const UINT8 *Table, UINTN Available);

enum JpegLayout : UINT32 { JpegLayout444 = 0x111, JpegLayout420 = 0x122, JpegLayoutOther = 0 };

// The frame a parse found.
struct JpegFrame {
  UINT32 Width, Height;
  UINT32 PaddedWidth, PaddedHeight;  // rounded up to a multiple of 16 when not one
  JpegLayout Layout;
};

// Parses the markers of Size bytes; FALSE when the file is refused.
BOOLEAN ParseJpegMarkers(const UINT8 *Data, UINTN Size, JpegFrame *Frame);
// Decodes into Output (PaddedWidth x PaddedHeight x 3 bytes, R G B, cleared
// by the caller). A layout other than 4:4:4 and 4:2:0 leaves it black and
// succeeds; a Huffman code that matches nothing or data that runs out fails.
BOOLEAN DecodeJpegRgb(const UINT8 *Data, UINTN Size, UINT8 *Output, UINT32 PaddedWidth, UINT32 PaddedHeight);

class JpegImageDecoder : public CGfxImageDecoder {
 public:
  GfxImageFormat GetFormat() const override { return GfxFormatJPEG; }

 protected:
  BOOLEAN OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) override;
};

// The toolkit's decoder for a stream: the registered factories in turn,
// then this JPEG decoder for FF D8 FF, then the PNG decoder once more, else
// the BMP decoder untested. The stream is rewound after every probe; the
// caller deletes the decoder.
CGfxImageDecoder *ImageDecoderFactory(CGfxStream *Stream);
