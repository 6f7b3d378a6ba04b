# Forms packages come from other drivers: the form parser gets arbitrary IFR
# inside a machine, with empty form tables, and every control it makes must
# point inside the package. The parser is compiled into the target so that
# libFuzzer's coverage sees it.
x900_fuzz_target(parse_formset_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParseFormsetFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/forms/FormParser.cpp
          ${CMAKE_SOURCE_DIR}/engine/forms/QuestionScope.cpp ${CMAKE_SOURCE_DIR}/engine/forms/FormHierarchy.cpp
          ${CMAKE_SOURCE_DIR}/engine/forms/VarstoreOpcodes.cpp
  LIBS x900standalone_start x900_engine x900host_hii x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/parse_formset)
