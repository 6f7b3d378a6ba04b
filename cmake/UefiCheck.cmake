# Compile every product and freestanding source for the x86-64 UEFI target
# with clang, with no host headers at all, so nothing in them depends on the
# host: the C library's headers are the firmware's (platform/uefi/libc/include)
# and the 2D stack's are those of its firmware build.
include(${CMAKE_SOURCE_DIR}/cmake/UefiStack.cmake)
find_program(X900_CLANG NAMES clang++ clang++-14)
if(NOT X900_CLANG)
  message(FATAL_ERROR "clang++ is needed for the UEFI-target check (./scripts/setup.sh installs it)")
endif()
get_property(srcs GLOBAL PROPERTY X900_PRODUCT_SOURCES)
get_property(freestanding GLOBAL PROPERTY X900_FREESTANDING_SOURCES)
list(APPEND srcs ${freestanding})
set(objs)
foreach(src ${srcs})
  x900_efi_source_name(rel ${src})
  set(obj ${CMAKE_BINARY_DIR}/uefi-check/${rel}.obj)
  x900_efi_object(${obj} ${src} "UEFI target: ${rel}"
    ${CMAKE_CXX_COMPILER_LAUNCHER} ${X900_CLANG} -target x86_64-unknown-windows -std=c++20 -ffreestanding
    -nostdinc++ -fno-exceptions -fno-rtti -fno-threadsafe-statics -mno-red-zone -fshort-wchar
    -Wall -Wextra -Werror -Wno-unused-parameter
    -I${CMAKE_SOURCE_DIR}/include -I${CMAKE_SOURCE_DIR} ${X900_EFI_PRODUCT_INCLUDES})
  list(APPEND objs ${obj})
endforeach()
add_custom_target(uefi_check ALL DEPENDS ${objs})
