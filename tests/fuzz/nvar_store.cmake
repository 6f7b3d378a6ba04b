# The NVAR store reader gets arbitrary images, as StdDefaults and MfgDefaults
# could hold after a damaged flash. The reader is compiled into the target so
# that libFuzzer's coverage sees it.
x900_fuzz_target(nvar_store_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NvarStoreFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/store/NvarStore.cpp
  LIBS x900standalone_start x900_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/nvar_store)
