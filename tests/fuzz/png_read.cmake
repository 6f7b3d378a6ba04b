# The PNG reader of the screenshot tools gets arbitrary bytes (reference images come from files).
pkg_check_modules(X900_FUZZ_PNG REQUIRED IMPORTED_TARGET libpng)
x900_fuzz_target(png_read_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PngReadFuzz.cpp ${CMAKE_SOURCE_DIR}/sim/Screenshot.cpp
  LIBS x900host_console x900host_core PkgConfig::X900_FUZZ_PNG
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/png_read)
target_include_directories(png_read_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/sim)
