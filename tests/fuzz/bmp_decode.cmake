# The toolkit's BMP decoder over arbitrary bytes (BMPs come from USB drives and firmware volumes).
x900_fuzz_target(bmp_decode_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BmpDecodeFuzz.cpp
  LIBS x900_toolkit x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/bmp_decode)
