# zlib: inflating only (PNG reading). Z_SOLO: libpng gives the allocator.
set(zlib_sources)
foreach(name adler32 crc32 inflate inftrees inffast zutil)
  list(APPEND zlib_sources ${ZLIB_SRC}/${name}.c)
endforeach()
x900_efi_c_library(zlib SOURCES ${zlib_sources} FLAGS ${lib_flags} ${libc_include} -DZ_SOLO)
