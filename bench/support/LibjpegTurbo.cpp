#include "LibjpegTurbo.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace bench {

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t> &Rgb, int Width, int Height) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char *Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = Width;
  C.image_height = Height;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 85, TRUE);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < C.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(&Rgb[size_t(C.next_scanline) * Width * 3]);
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::vector<uint8_t> File(Out, Out + Size);
  free(Out);
  return File;
}

bool DecodeJpegRows(const std::vector<uint8_t> &File, std::vector<uint8_t> *Row) {
  jpeg_decompress_struct D;
  jpeg_error_mgr Err;
  D.err = jpeg_std_error(&Err);
  jpeg_create_decompress(&D);
  jpeg_mem_src(&D, File.data(), File.size());
  if (jpeg_read_header(&D, TRUE) != JPEG_HEADER_OK) return false;
  D.out_color_space = JCS_RGB;
  jpeg_start_decompress(&D);
  Row->resize(size_t(D.output_width) * 3);
  while (D.output_scanline < D.output_height) {
    JSAMPROW R = Row->data();
    jpeg_read_scanlines(&D, &R, 1);
  }
  jpeg_finish_decompress(&D);
  jpeg_destroy_decompress(&D);
  return true;
}

}  // namespace bench
