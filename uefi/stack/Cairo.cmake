# cairo: its core with image surfaces and FreeType font faces. Left out: the
# observer surface and its clock, which need the host's time of day.
file(STRINGS ${CAIRO_SRC}/src/Makefile.sources lines)
set(cairo_sources)
set(in_list FALSE)
foreach(line ${lines})
  if(line MATCHES "^cairo_sources = ")
    set(in_list TRUE)
  elseif(in_list AND line MATCHES "\\$\\(NULL\\)")
    break()
  endif()
  if(in_list AND line MATCHES "(cairo[a-z0-9-]*\\.c)")
    list(APPEND cairo_sources ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_ITEM cairo_sources cairo-time.c cairo-surface-observer.c)
list(APPEND cairo_sources cairo-ft-font.c)
list(TRANSFORM cairo_sources PREPEND ${CAIRO_SRC}/src/)
x900_efi_c_library(cairo SOURCES ${cairo_sources}
  FLAGS ${lib_flags} ${libc_include} -DHAVE_CONFIG_H -DCAIRO_WIN32_STATIC_BUILD
        -I${STACK_DIR}/cairo -I${STACK_DIR}/cairo/include -I${CAIRO_SRC}/src ${PIXMAN_INCLUDES}
        ${FREETYPE_CONFIG_DEFINES} -I${STACK_DIR}/freetype -I${FREETYPE_SRC}/include)
