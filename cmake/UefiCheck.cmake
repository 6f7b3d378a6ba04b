# Compile every product and freestanding source for the x86-64 UEFI target
# with clang, with no host headers at all, so nothing in them depends on the host.
find_program(X900_CLANG NAMES clang++ clang++-14)
if(NOT X900_CLANG)
  message(FATAL_ERROR "clang++ is needed for the UEFI-target check (./scripts/setup.sh installs it)")
endif()
get_property(srcs GLOBAL PROPERTY X900_PRODUCT_SOURCES)
get_property(freestanding GLOBAL PROPERTY X900_FREESTANDING_SOURCES)
list(APPEND srcs ${freestanding})
set(objs)
foreach(src ${srcs})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  set(obj ${CMAKE_BINARY_DIR}/uefi-check/${rel}.obj)
  get_filename_component(objdir ${obj} DIRECTORY)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
    COMMAND ${X900_CLANG} -target x86_64-unknown-windows -std=c++20 -ffreestanding -nostdlibinc -nostdinc++
            -fno-exceptions -fno-rtti -fno-threadsafe-statics -mno-red-zone -fshort-wchar
            -Wall -Wextra -Werror -Wno-unused-parameter
            -I${CMAKE_SOURCE_DIR}/include -I${CMAKE_SOURCE_DIR} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src}
    DEPFILE ${obj}.d
    COMMENT "UEFI target: ${rel}"
    VERBATIM)
  list(APPEND objs ${obj})
endforeach()
add_custom_target(uefi_check ALL DEPENDS ${objs})
