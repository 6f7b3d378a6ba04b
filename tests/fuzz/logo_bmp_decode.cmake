# The logo BMP decoder over arbitrary bytes (logos come from firmware volumes
# and other drivers). The decoder is compiled into the target itself so that
# libFuzzer's coverage sees it.
x900_fuzz_target(logo_bmp_decode_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoBmpDecodeFuzz.cpp ${CMAKE_SOURCE_DIR}/textui/BmpDecoder.cpp
  LIBS x900_engine x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/logo_bmp_decode)
