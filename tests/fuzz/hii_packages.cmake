# HII package lists come from other drivers and from files: the list, package
# and string-block readers get arbitrary bytes, and what they accept must
# survive re-encoding unchanged.
x900_fuzz_target(hii_packages_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HiiPackagesFuzz.cpp
  LIBS x900host_hii x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/hii_packages)
