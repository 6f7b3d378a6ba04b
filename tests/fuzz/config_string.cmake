# Answers to configuration requests come from other drivers: the engine's
# checks and decoders get arbitrary UTF-16 text.
x900_fuzz_target(config_string_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigStringFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/config/ConfigStrings.cpp
  LIBS x900standalone_start x900_engine x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/config_string)
