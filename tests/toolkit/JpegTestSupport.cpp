/*
 * Builds JPEG files in memory and decodes them through libjpeg for comparison. Picture supplies
 * pixels for Encode; JoinTables and AdobeInsteadOfJfif take an encoded file apart with Split,
 * change its header segments and reassemble it with Join, leaving everything after the SOS header
 * byte for byte as it was. HandMade writes a whole file without the library. Encode and Decode use
 * libjpeg's standard error manager, so a fatal library error ends the process instead of
 * returning.
 */
#include "JpegTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace jpegtest {

Rgb Picture(int Width, int Height) {
  Rgb P;
  P.Width = Width;
  P.Height = Height;
  P.Pixels.resize(size_t(Width) * Height * 3);
  for (int Y = 0; Y < Height; Y++)
    for (int X = 0; X < Width; X++) {
      uint8_t *Px = &P.Pixels[(size_t(Y) * Width + X) * 3];
      // Dividing by Width - 1 makes the last column exactly 255; a picture one pixel wide divides
      // by 1 and gets 0.
      Px[0] = uint8_t(X * 255 / (Width > 1 ? Width - 1 : 1));
      Px[1] = uint8_t(Y * 255 / (Height > 1 ? Height - 1 : 1));
      // Squares of 16 pixels alternate: (16, 0) sums to 1 and gives 200, (16, 16) sums to 2 and
      // gives 40.
      Px[2] = (X / 16 + Y / 16) % 2 ? 200 : 40;
    }
  return P;
}

Bytes Encode(const Rgb &Image, const EncodeOptions &Options) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  // The error manager has to be in place before the create call, which can already report errors.
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char *Out = nullptr;
  unsigned long Size = 0;
  // A null buffer of size zero makes libjpeg allocate the output and grow it as needed; the caller
  // then owns it.
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = Image.Width;
  C.image_height = Image.Height;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  // Reads in_color_space and fills comp_info, so it must follow the input fields and precede the
  // quality and sampling settings.
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, Options.Quality, TRUE);
  int H = Options.Subsample420 ? 2 : 1;
  // Luma at 2 x 2 against chroma at 1 x 1 gives 4:2:0; all ones give 4:4:4.
  C.comp_info[0].h_samp_factor = C.comp_info[0].v_samp_factor = H;
  for (int I = 1; I < 3; I++) C.comp_info[I].h_samp_factor = C.comp_info[I].v_samp_factor = 1;
  if (Options.Progressive) jpeg_simple_progression(&C);
  C.restart_in_rows = Options.RestartRows;
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < C.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Image.At(0, int(C.next_scanline)));
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  // Out and Size are final only after jpeg_finish_compress. The buffer comes from malloc, not from
  // the library's pools, so it outlives the destroy call.
  Bytes File(Out, Out + Size);
  free(Out);
  return File;
}

Rgb Decode(const Bytes &File) {
  jpeg_decompress_struct D;
  jpeg_error_mgr Err;
  D.err = jpeg_std_error(&Err);
  jpeg_create_decompress(&D);
  jpeg_mem_src(&D, File.data(), File.size());
  jpeg_read_header(&D, TRUE);
  // jpeg_read_header sets default output parameters, so overrides belong between it and
  // jpeg_start_decompress.
  D.out_color_space = JCS_RGB;
  // The decoder under test repeats each chroma sample over its 2 x 2 pixels.
  D.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&D);
  Rgb Out;
  Out.Width = int(D.output_width);
  Out.Height = int(D.output_height);
  Out.Pixels.resize(size_t(Out.Width) * Out.Height * 3);
  while (D.output_scanline < D.output_height) {
    JSAMPROW Row = &Out.Pixels[size_t(D.output_scanline) * Out.Width * 3];
    jpeg_read_scanlines(&D, &Row, 1);
  }
  jpeg_finish_decompress(&D);
  jpeg_destroy_decompress(&D);
  return Out;
}

namespace {
struct Segment {
  uint8_t Marker;
  Bytes Payload;  // without marker and length
};

// The segments up to and including SOS, and the rest of the file after SOS.
void Split(const Bytes &File, std::vector<Segment> *Segments, Bytes *Rest) {
  // Skips SOI. Each segment up to SOS must start directly with 0xFF and its code, without fill
  // bytes.
  size_t P = 2;
  for (;;) {
    uint8_t Marker = File[P + 1];
    // The big-endian length counts its own two bytes but not the marker: a length of 67 means 65
    // payload bytes.
    size_t Length = size_t(File[P + 2]) << 8 | File[P + 3];
    Segments->push_back({Marker, Bytes(File.begin() + P + 4, File.begin() + P + 2 + Length)});
    P += 2 + Length;
    // Entropy-coded data follows the SOS header without a length, so the walk cannot go on.
    if (Marker == 0xDA) break;
  }
  Rest->assign(File.begin() + P, File.end());
}

Bytes Join(const std::vector<Segment> &Segments, const Bytes &Rest) {
  Bytes Out = {0xFF, 0xD8};
  for (const Segment &S : Segments) {
    size_t Length = S.Payload.size() + 2;
    Out.insert(Out.end(), {0xFF, S.Marker, uint8_t(Length >> 8), uint8_t(Length)});
    Out.insert(Out.end(), S.Payload.begin(), S.Payload.end());
  }
  Out.insert(Out.end(), Rest.begin(), Rest.end());
  return Out;
}
}  // namespace

Bytes JoinTables(const Bytes &File) {
  std::vector<Segment> In, Out;
  Bytes Rest;
  Split(File, &In, &Rest);
  // DQT and DHT segments may hold several tables, each led by its own id byte, so payloads can
  // simply be strung together.
  Segment Dqt{0xDB, {}}, Dht{0xC4, {}};
  for (const Segment &S : In) {
    if (S.Marker == 0xDB) Dqt.Payload.insert(Dqt.Payload.end(), S.Payload.begin(), S.Payload.end());
    else if (S.Marker == 0xC4) Dht.Payload.insert(Dht.Payload.end(), S.Payload.begin(), S.Payload.end());
  }
  for (const Segment &S : In) {
    if (S.Marker == 0xDB || S.Marker == 0xC4) continue;
    if (S.Marker == 0xC0) Out.push_back(Dqt);
    if (S.Marker == 0xDA) Out.push_back(Dht);
    Out.push_back(S);
  }
  return Join(Out, Rest);
}

Bytes AdobeInsteadOfJfif(const Bytes &File) {
  std::vector<Segment> Segments;
  Bytes Rest;
  Split(File, &Segments, &Rest);
  // The payload holds the name, version 100, two empty flag words and transform 1, which declares
  // YCbCr.
  for (Segment &S : Segments)
    if (S.Marker == 0xE0) S = {0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1}};
  return Join(Segments, Rest);
}

Bytes HandMade(uint8_t AcSymbol, const std::string &Bits) {
  Bytes F = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  for (uint8_t Id = 0; Id < 2; Id++) {
    F.insert(F.end(), {0xFF, 0xDB, 0, 67, Id});
    F.insert(F.end(), 64, 1);
  }
  F.insert(F.end(), {0xFF, 0xC0, 0, 17, 8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
  // Length 20 is 2 for itself, 1 for class and id, 16 code counts and 1 symbol.
  for (uint8_t ClassId : {0x00, 0x01}) {
    F.insert(F.end(), {0xFF, 0xC4, 0, 20, ClassId, 1});
    F.insert(F.end(), 15, 0);
    F.push_back(0);  // "0": a difference of size 0
  }
  for (uint8_t ClassId : {0x10, 0x11}) {
    F.insert(F.end(), {0xFF, 0xC4, 0, 21, ClassId, 1, 1});
    F.insert(F.end(), 14, 0);
    F.insert(F.end(), {0x00, AcSymbol});  // "0" end of block, "10" the symbol
  }
  F.insert(F.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
  std::string Padded = Bits;
  while (Padded.size() % 8 != 0) Padded += '1';
  // Three blocks of "0" "0" make "000000", padded to "00000011", one byte of 3.
  for (size_t I = 0; I < Padded.size(); I += 8) {
    uint8_t Byte = uint8_t(std::stoi(Padded.substr(I, 8), nullptr, 2));
    F.push_back(Byte);
    // A zero is stuffed after 0xFF so that a decoder does not take the data for a marker.
    if (Byte == 0xFF) F.push_back(0x00);
  }
  F.insert(F.end(), {0xFF, 0xD9});
  return F;
}

}  // namespace jpegtest
