# The freestanding firmware-volume reader alone over arbitrary bytes, as a
# volume and as a section stream. Seeds: the host FV parser's volumes.
x900_fuzz_target(fv_reader
  SOURCES FvReaderFuzz.cpp
  LIBS x900_fv_reader
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/fv_parser-seeds)
add_dependencies(fv_reader fv_parser_seeds)
