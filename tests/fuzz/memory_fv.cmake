# The loader's in-memory volume (uefi/loader) over arbitrary volumes and
# firmware files; it reads the driver's firmware file from a drive, so it is
# outside input. Seeds: the host FV parser's volumes.
set(memory_fv_seeds ${CMAKE_CURRENT_BINARY_DIR}/fv_parser-seeds)
x900_fuzz_target(memory_fv
  SOURCES MemoryFvFuzz.cpp ${CMAKE_SOURCE_DIR}/uefi/loader/MemoryFv.cpp
  LIBS x900host_core
  CORPUS ${memory_fv_seeds})
target_include_directories(memory_fv PRIVATE ${CMAKE_SOURCE_DIR}/uefi/loader)
add_dependencies(memory_fv fv_parser_seeds)
