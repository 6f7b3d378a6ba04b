# libpng: reading, without stdio, writing or time conversion. Its options
# are set the library's own way: pnglibconf.h is made by its configuration
# scripts from libpng/x900.dfa.
set(png_gen ${STACK_GEN}/libpng)
file(MAKE_DIRECTORY ${png_gen})
if(NOT EXISTS ${png_gen}/pnglibconf.h OR ${STACK_DIR}/libpng/x900.dfa IS_NEWER_THAN ${png_gen}/pnglibconf.h)
  execute_process(COMMAND make -s -f ${LIBPNG_SRC}/scripts/pnglibconf.mak srcdir=${LIBPNG_SRC}
                          DFA_XTRA=${STACK_DIR}/libpng/x900.dfa AWK=awk "CPP=${X900_EFI_CC} -E" pnglibconf.h
                  WORKING_DIRECTORY ${png_gen} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT EXISTS ${png_gen}/pnglibconf.h)
    message(FATAL_ERROR "libpng's configuration scripts could not make pnglibconf.h")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STACK_DIR}/libpng/x900.dfa)
set(png_sources)
foreach(name png pngerror pngget pngmem pngread pngrio pngrtran pngrutil pngset pngtrans)
  list(APPEND png_sources ${LIBPNG_SRC}/${name}.c)
endforeach()
x900_efi_c_library(png SOURCES ${png_sources} FLAGS ${lib_flags} ${libc_include} -I${png_gen} -I${ZLIB_SRC} -DZ_SOLO)
