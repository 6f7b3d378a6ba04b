# The logo JPEG decoder over arbitrary bytes. The decoder is compiled into the
# target itself so that libFuzzer's coverage sees it.
x900_fuzz_target(logo_jpeg_decode_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoJpegDecodeFuzz.cpp ${CMAKE_SOURCE_DIR}/textui/JpegDecoder.cpp
  LIBS x900_engine x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/logo_jpeg_decode)
