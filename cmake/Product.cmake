# Product code is firmware code: freestanding, no exceptions, no RTTI, no C++
# library. It is linked into the host programs, which unwind through it only
# when a simulated reset ends a boot, so it keeps unwind tables.
set(X900_PRODUCT_FLAGS
  -ffreestanding -fno-exceptions -fno-rtti -nostdinc++ -fno-threadsafe-statics
  -funwind-tables -fasynchronous-unwind-tables
  -Wall -Wextra -Werror=return-type)

# A fresh copy of the driver is loaded for every simulated boot; unique
# symbols would keep the old copy (and its data) from being unloaded.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND X900_PRODUCT_FLAGS -fno-gnu-unique)
endif()

set(X900_HOST_FLAGS -Wall -Wextra -Werror=return-type)

# Folders whose sources are product code; the UEFI-target check compiles them.
set_property(GLOBAL PROPERTY X900_PRODUCT_SOURCES "")
# The product's libraries, whose link edges the layering check reads.
set_property(GLOBAL PROPERTY X900_PRODUCT_TARGETS "")

# NO_UEFI_CHECK leaves a library's sources out of the UEFI-target check and
# the driver image.
function(x900_product_library name)
  cmake_parse_arguments(ARG "NO_UEFI_CHECK" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${X900_PRODUCT_FLAGS})
  target_link_libraries(${name} PUBLIC x900_include ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY X900_PRODUCT_TARGETS ${name})
  if(ARG_NO_UEFI_CHECK)
    return()
  endif()
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY X900_PRODUCT_SOURCES ${abs})
  endforeach()
endfunction()

# Freestanding code below the product that host code and the UEFI images
# share (the firmware-volume reader): built with the product's flags and
# compiled by the UEFI-target check, but not part of the driver.
set_property(GLOBAL PROPERTY X900_FREESTANDING_SOURCES "")
function(x900_freestanding_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${X900_PRODUCT_FLAGS})
  target_link_libraries(${name} PUBLIC x900_include)
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY X900_FREESTANDING_SOURCES ${abs})
  endforeach()
endfunction()

function(x900_host_target name)
  target_compile_options(${name} PRIVATE ${X900_HOST_FLAGS})
endfunction()

# A GoogleTest program registered with CTest, labelled with its subsystem.
function(x900_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  x900_host_target(${name})
  # Tests that derive from toolkit classes (built without run-time type
  # information) are built without it too, or they would need the bases' typeinfo.
  if("x900_toolkit" IN_LIST ARG_LIBS)
    target_compile_options(${name} PRIVATE -fno-rtti)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()
include(GoogleTest)
