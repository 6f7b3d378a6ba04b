# The toolkit's 2D stack and the C runtime's borrowed parts, compiled for the
# x86-64 UEFI target from the upstream sources that scripts/setup.sh fetches
# (scripts/fetch-sources.sh): cairo (image surfaces, FreeType fonts), pixman
# (SSE2 paths), FreeType (TrueType outlines, the smooth rasteriser), libpng
# (reading), zlib (inflating), musl (math, strings, number parsing and
# formatting) and Mbed TLS (the password hash). The compile lists and
# configurations are this build's own (uefi/stack/); none of the libraries'
# build systems run, and none of their code is in the repository. The host
# build keeps Debian's -dev libraries.
#
# Sets, for the UEFI-target check and the images:
#   X900_EFI_PRODUCT_INCLUDES  compile flags that give product code the C
#                              library's and the stack's headers
#   X900_EFI_STACK_LIBS        the stack's static libraries (target uefi_stack)
include_guard(GLOBAL)

set(X900_SOURCES_DIR "" CACHE PATH "Upstream sources fetched by scripts/fetch-sources.sh (empty: its default folder)")
set(src_root "${X900_SOURCES_DIR}")
if(src_root STREQUAL "")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-sources.sh --dir OUTPUT_VARIABLE src_root
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
foreach(pkg cairo pixman freetype libpng1.6 zlib musl mbedtls)
  if(NOT EXISTS "${src_root}/${pkg}/.x900-source")
    message(FATAL_ERROR "The UEFI build needs the upstream sources of ${pkg} in ${src_root}: run ./scripts/setup.sh")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src_root}/${pkg}/.x900-source")
endforeach()
set(CAIRO_SRC ${src_root}/cairo)
set(PIXMAN_SRC ${src_root}/pixman)
set(FREETYPE_SRC ${src_root}/freetype)
set(LIBPNG_SRC ${src_root}/libpng1.6)
set(ZLIB_SRC ${src_root}/zlib)
set(MUSL_SRC ${src_root}/musl)
set(MBEDTLS_SRC ${src_root}/mbedtls)
set(STACK_DIR ${CMAKE_SOURCE_DIR}/uefi/stack)
set(STACK_GEN ${CMAKE_BINARY_DIR}/uefi-stack)

find_program(X900_EFI_CC NAMES clang clang-14)
find_program(X900_EFI_LIB NAMES lld-link lld-link-14)
if(NOT X900_EFI_CC OR NOT X900_EFI_LIB)
  message(FATAL_ERROR "clang and lld-link are needed for the UEFI build (./scripts/setup.sh installs them)")
endif()

# The driver's target: the Microsoft x64 convention, freestanding, no red
# zone (interrupts use the same stack), no stack probes or protector.
set(X900_EFI_TARGET_FLAGS -target x86_64-unknown-windows -ffreestanding -mno-red-zone -fshort-wchar
    -fno-stack-protector -mno-stack-arg-probe)

# The libraries are C for GNU-like compilers on POSIX-like systems: clang is
# presented as one, and the target's Windows macros are hidden so that no
# library takes a Windows path. Their warnings are not ours, but a call to a
# function the firmware's C library does not declare is an error, never an
# implicit declaration. Each function and object in a section of its own
# lets the image's link drop what the driver never reaches.
set(lib_flags ${X900_EFI_TARGET_FLAGS} -std=gnu11 -O2 -fgnuc-version=4.2.1 -ffunction-sections -fdata-sections
    -U_WIN32 -U_WIN64 -U_MSC_VER -U_MSC_FULL_VER -U_MSC_BUILD -U_MSC_EXTENSIONS -U_M_X64 -U_M_AMD64
    -Wno-everything -Werror=implicit-function-declaration -Werror=int-conversion -Werror=implicit-int)
set(libc_include -nostdlibinc -I${CMAKE_SOURCE_DIR}/platform/uefi/libc/include)

# x900_efi_source_name(OUT SRC): SRC's path below the source folder, or below
# "generated/" for a source the build writes, to name its object after.
function(x900_efi_source_name out src)
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${src})
  if(rel MATCHES "^\\.\\./")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  else()
    set(rel generated/${rel})
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# x900_efi_object(OBJ SRC WHAT COMPILE-COMMAND...) compiles SRC into OBJ
# with the command given, its header dependencies in OBJ.d.
function(x900_efi_object obj src what)
  get_filename_component(dir ${obj} DIRECTORY)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ARGN} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src}
    DEPFILE ${obj}.d
    COMMENT "${what}"
    VERBATIM)
endfunction()

# x900_efi_c_objects(OUT NAME SOURCES ... FLAGS ...) compiles C sources for
# the target into objects under the build folder (through the C compiler
# launcher, such as ccache, when one is set).
function(x900_efi_c_objects out name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAGS" ${ARGN})
  set(objs)
  foreach(src ${ARG_SOURCES})
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(dir ${dir} NAME)
    set(obj ${STACK_GEN}/obj/${name}/${dir}/${base}.obj)
    x900_efi_object(${obj} ${src} "UEFI stack ${name}: ${base}.c"
                    ${CMAKE_C_COMPILER_LAUNCHER} ${X900_EFI_CC} ${ARG_FLAGS})
    list(APPEND objs ${obj})
  endforeach()
  set(${out} ${objs} PARENT_SCOPE)
endfunction()

# x900_efi_archive(LIB WHAT OBJECTS...) makes the static library LIB of the
# objects, from which an image takes what it reaches.
function(x900_efi_archive lib what)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${lib}
    COMMAND ${X900_EFI_LIB} /lib /nologo /out:${lib} ${ARGN}
    DEPENDS ${ARGN}
    COMMENT "${what}"
    VERBATIM)
endfunction()

# x900_efi_c_library(NAME SOURCES ... FLAGS ...) makes NAME.lib of them and
# appends it to X900_EFI_STACK_LIBS.
function(x900_efi_c_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAGS" ${ARGN})
  x900_efi_c_objects(objs ${name} SOURCES ${ARG_SOURCES} FLAGS ${ARG_FLAGS})
  x900_efi_archive(${STACK_GEN}/${name}.lib "UEFI stack: ${name}.lib" ${objs})
  set_property(GLOBAL APPEND PROPERTY X900_EFI_STACK_LIBS ${STACK_GEN}/${name}.lib)
endfunction()

include(${STACK_DIR}/Musl.cmake)
include(${STACK_DIR}/Zlib.cmake)
include(${STACK_DIR}/Libpng.cmake)
include(${STACK_DIR}/Pixman.cmake)
include(${STACK_DIR}/FreeType.cmake)
include(${STACK_DIR}/Cairo.cmake)
include(${STACK_DIR}/Mbedtls.cmake)

# uthash is header-only and takes only the C library's headers, so Debian's
# copy is put in a folder of its own: the rest of the host's include folder
# must stay out of the firmware build.
find_file(X900_UTHASH_HEADER uthash.h PATHS /usr/include NO_DEFAULT_PATH)
if(NOT X900_UTHASH_HEADER)
  message(FATAL_ERROR "uthash.h is missing (./scripts/setup.sh installs uthash-dev)")
endif()
configure_file(${X900_UTHASH_HEADER} ${STACK_GEN}/uthash/uthash.h COPYONLY)

# What product code needs to include the stack's public headers as the
# libraries were built.
set(X900_EFI_PRODUCT_INCLUDES ${libc_include} -I${STACK_GEN}/uthash
    -I${STACK_DIR}/cairo/include -I${CAIRO_SRC}/src
    -I${STACK_DIR}/freetype -I${FREETYPE_SRC}/include ${FREETYPE_CONFIG_DEFINES}
    -I${STACK_GEN}/libpng -I${LIBPNG_SRC} -I${ZLIB_SRC} -DZ_SOLO
    -I${STACK_DIR}/mbedtls -I${MBEDTLS_SRC}/include ${MBEDTLS_CONFIG_DEFINES}
    -DCAIRO_WIN32_STATIC_BUILD)
get_property(X900_EFI_STACK_LIBS GLOBAL PROPERTY X900_EFI_STACK_LIBS)
# The libraries' rules live in the folder that included this file; images in
# other folders depend on this target.
add_custom_target(uefi_stack DEPENDS ${X900_EFI_STACK_LIBS})
