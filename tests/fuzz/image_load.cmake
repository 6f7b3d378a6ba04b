# LoadImage over arbitrary image bytes, then StartImage and UnloadImage of what loads.
x900_fuzz_target(image_load_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageLoadFuzz.cpp
  LIBS x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/image_load)
