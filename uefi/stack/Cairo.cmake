# cairo: its core with image surfaces and FreeType font faces. Left out: the
# observer surface and its clock, which need the host's time of day.
# The core list of its Makefile.sources, up to the list's end marker.
file(READ ${CAIRO_SRC}/src/Makefile.sources makefile)
string(FIND "${makefile}" "cairo_sources = " at)
if(at EQUAL -1)
  message(FATAL_ERROR "no cairo_sources list in cairo's Makefile.sources")
endif()
string(SUBSTRING "${makefile}" ${at} -1 makefile)
string(FIND "${makefile}" "$(NULL)" end)
string(SUBSTRING "${makefile}" 0 ${end} makefile)
string(REGEX MATCHALL "cairo[a-z0-9-]*\\.c" cairo_sources "${makefile}")
list(REMOVE_ITEM cairo_sources cairo-time.c cairo-surface-observer.c)
list(APPEND cairo_sources cairo-ft-font.c)
list(TRANSFORM cairo_sources PREPEND ${CAIRO_SRC}/src/)
x900_efi_c_library(cairo SOURCES ${cairo_sources}
  FLAGS ${lib_flags} ${libc_include} -DHAVE_CONFIG_H -DCAIRO_WIN32_STATIC_BUILD
        -I${STACK_DIR}/cairo -I${STACK_DIR}/cairo/include -I${CAIRO_SRC}/src ${PIXMAN_INCLUDES}
        ${FREETYPE_CONFIG_DEFINES} -I${STACK_DIR}/freetype -I${FREETYPE_SRC}/include)
