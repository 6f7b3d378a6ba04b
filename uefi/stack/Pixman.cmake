# pixman: its generic code, the fast paths and the SSE2 implementation; no
# threads (no thread-local storage) and no other SIMD.
set(pixman_gen ${STACK_GEN}/pixman)
file(STRINGS ${PIXMAN_SRC}/meson.build version_line REGEX "^  version : '[0-9.]+'")
string(REGEX MATCH "([0-9]+)\\.([0-9]+)\\.([0-9]+)" version "${version_line}")
if(NOT version)
  message(FATAL_ERROR "no version in pixman's meson.build")
endif()
set(PIXMAN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PIXMAN_VERSION_MINOR ${CMAKE_MATCH_2})
set(PIXMAN_VERSION_MICRO ${CMAKE_MATCH_3})
configure_file(${PIXMAN_SRC}/pixman/pixman-version.h.in ${pixman_gen}/pixman-version.h @ONLY)
set(pixman_sources)
foreach(name pixman pixman-access pixman-access-accessors pixman-bits-image pixman-combine32 pixman-combine-float
             pixman-conical-gradient pixman-filter pixman-x86 pixman-mips pixman-arm pixman-ppc pixman-edge
             pixman-edge-accessors pixman-fast-path pixman-glyph pixman-general pixman-gradient-walker
             pixman-image pixman-implementation pixman-linear-gradient pixman-matrix pixman-noop
             pixman-radial-gradient pixman-region16 pixman-region32 pixman-solid-fill pixman-trap pixman-utils
             pixman-sse2)
  list(APPEND pixman_sources ${PIXMAN_SRC}/pixman/${name}.c)
endforeach()
set(PIXMAN_INCLUDES -I${pixman_gen} -I${PIXMAN_SRC}/pixman)
x900_efi_c_library(pixman SOURCES ${pixman_sources}
  FLAGS ${lib_flags} ${libc_include} -DHAVE_CONFIG_H -I${STACK_DIR}/pixman ${PIXMAN_INCLUDES})
