// libjpeg-turbo's side of the oracle, apart from the firmware headers (both
// name INT32, TRUE and FALSE).
#include <cstdio>
#include <cstdlib>

#include "LogoImageOracle.h"

#include <jpeglib.h>

namespace oracle {

std::vector<uint8_t> EncodeJpeg(const Picture &P, const JpegForm &F) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  // libjpeg's standard error handler ends the process on a fatal error, so no failure comes back
  // to the caller. It has to be in place before the create call.
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  // A null pointer makes jpeg_mem_dest allocate the output with malloc, hence the free at the end.
  unsigned char *Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = P.Width;
  C.image_height = P.Height;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and overwrite the sampling, restart and coding settings,
  // so those are set afterwards.
  jpeg_set_defaults(&C);
  if (F.Grayscale) jpeg_set_colorspace(&C, JCS_GRAYSCALE);
  // TRUE keeps quantiser values within 255, as baseline needs, even at low quality.
  jpeg_set_quality(&C, F.Quality, TRUE);
  if (!F.Grayscale) {
    C.comp_info[0].h_samp_factor = F.LumaH;
    C.comp_info[0].v_samp_factor = F.LumaV;
    for (int I = 1; I < 3; I++) {
      C.comp_info[I].h_samp_factor = F.ChromaH;
      C.comp_info[I].v_samp_factor = F.ChromaV;
    }
  }
  C.restart_interval = F.RestartInterval;
  C.optimize_coding = F.Optimize ? TRUE : FALSE;
  C.arith_code = F.Arithmetic ? TRUE : FALSE;
  if (F.Progressive) jpeg_simple_progression(&C);
  jpeg_start_compress(&C, TRUE);
  std::vector<uint8_t> Row(size_t(P.Width) * 3);
  while (C.next_scanline < C.image_height) {
    for (uint32_t X = 0; X < P.Width; X++) {
      uint32_t V = P.At(X, C.next_scanline);
      Row[X * 3] = uint8_t(V >> 16);
      Row[X * 3 + 1] = uint8_t(V >> 8);
      Row[X * 3 + 2] = uint8_t(V);
    }
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&C, &R, 1);
  }
  jpeg_finish_compress(&C);
  // Out and Size are final only after jpeg_finish_compress.
  std::vector<uint8_t> Bytes(Out, Out + Size);
  jpeg_destroy_compress(&C);
  std::free(Out);
  return Bytes;
}

Picture DecodeJpegReference(const std::vector<uint8_t> &Bytes) {
  jpeg_decompress_struct D;
  jpeg_error_mgr Err;
  D.err = jpeg_std_error(&Err);
  jpeg_create_decompress(&D);
  jpeg_mem_src(&D, Bytes.data(), (unsigned long)Bytes.size());
  jpeg_read_header(&D, TRUE);
  // jpeg_read_header fills in the output defaults, so these choices must come after it and before
  // the start.
  D.out_color_space = JCS_RGB;
  D.do_fancy_upsampling = FALSE;
  D.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&D);
  // The output size is read once decompression has started, which is when libjpeg has computed it.
  Picture P{D.output_width, D.output_height, {}};
  std::vector<uint8_t> Row(size_t(P.Width) * 3);
  while (D.output_scanline < D.output_height) {
    JSAMPROW R = Row.data();
    jpeg_read_scanlines(&D, &R, 1);
    for (uint32_t X = 0; X < P.Width; X++)
      P.Rgb.push_back(uint32_t(Row[X * 3]) << 16 | uint32_t(Row[X * 3 + 1]) << 8 | Row[X * 3 + 2]);
  }
  jpeg_finish_decompress(&D);
  jpeg_destroy_decompress(&D);
  return P;
}

}  // namespace oracle
