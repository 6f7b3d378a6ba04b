# Boot#### and Driver#### load options come from operating systems; the
# parser is compiled into the target so that libFuzzer's coverage sees it.
x900_fuzz_target(load_option_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadOptionFuzz.cpp ${CMAKE_SOURCE_DIR}/boot/BootOptions.cpp
  LIBS x900standalone_start x900_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/load_option)
