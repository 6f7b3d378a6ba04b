# The text object's escape stripping, line breaking and drawing over arbitrary texts (the texts come
# from other drivers' HII strings).
x900_fuzz_target(text_layout_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextLayoutFuzz.cpp
  LIBS x900_toolkit x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/text_layout)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TextLayoutFuzz.cpp PROPERTIES COMPILE_OPTIONS -fno-rtti)
