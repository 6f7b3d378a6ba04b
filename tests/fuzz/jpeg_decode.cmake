# The toolkit's JPEG decoder and its decoder factory over arbitrary bytes (images come from USB drives,
# firmware volumes and the firmware's image protocol).
x900_fuzz_target(jpeg_decode_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JpegDecodeFuzz.cpp
  LIBS x900_toolkit x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/jpeg_decode)
