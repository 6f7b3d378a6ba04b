# The input-script parser of x900sim reads files the user writes.
x900_fuzz_target(script_parse_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptParseFuzz.cpp ${CMAKE_SOURCE_DIR}/sim/Script.cpp
  LIBS x900host_console x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/script_parse)
target_include_directories(script_parse_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/sim)
