# The NVRAM file reader gets arbitrary bytes; whatever it accepts must write back the same.
x900_fuzz_target(nvram_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NvramFileFuzz.cpp
  LIBS x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/nvram_file)
