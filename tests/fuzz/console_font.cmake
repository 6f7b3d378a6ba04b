# The font-file line parser gets arbitrary bytes; what it accepts must be a well-formed padded glyph.
x900_fuzz_target(console_font_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConsoleFontFuzz.cpp
  LIBS x900host_console x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/console_font)
