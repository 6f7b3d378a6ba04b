# Configuration strings come from other drivers: the routing parsers get
# arbitrary UTF-16 text.
x900_fuzz_target(hii_config_strings_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HiiConfigStringsFuzz.cpp
  LIBS x900host_hii x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/hii_config_strings)
