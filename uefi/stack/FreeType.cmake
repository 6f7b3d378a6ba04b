# FreeType: the base layer, TrueType and SFNT, the smooth rasteriser, and
# this build's system interface (freetype/FtSystem.c: pool memory, no files).
set(FREETYPE_CONFIG_DEFINES "-DFT_CONFIG_OPTIONS_H=<x900-ftoption.h>" "-DFT_CONFIG_MODULES_H=<x900-ftmodule.h>")
set(ft_sources ${STACK_DIR}/freetype/FtSystem.c)
foreach(name base/ftbase base/ftinit base/ftbitmap base/ftglyph base/ftsynth base/ftmm base/ftdebug
             truetype/truetype sfnt/sfnt smooth/smooth)
  list(APPEND ft_sources ${FREETYPE_SRC}/src/${name}.c)
endforeach()
x900_efi_c_library(freetype SOURCES ${ft_sources}
  FLAGS ${lib_flags} ${libc_include} -DFT2_BUILD_LIBRARY ${FREETYPE_CONFIG_DEFINES}
        -I${STACK_DIR}/freetype -I${FREETYPE_SRC}/include)
