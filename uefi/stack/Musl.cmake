# musl's freestanding parts for the firmware's C runtime: the math library
# (double and float functions, and the few long double ones that number
# parsing and formatting call, which are double on this target), the string
# and character functions, sorting, the pseudo-random generator, number
# parsing and formatting. The memory primitives are the runtime's own
# (platform/uefi/Memory.cpp).
#
# musl is written for LP64; this target is LLP64. Its x86_64 types are used
# with long at 32 bits and the 64-bit types as long long, and its float
# limits are those of the 32-bit Arm port, whose long double is a double.
set(musl_gen ${STACK_GEN}/musl/include)
file(MAKE_DIRECTORY ${musl_gen}/bits)
file(READ ${MUSL_SRC}/arch/x86_64/bits/alltypes.h.in alltypes)
foreach(pair "_Addr long\n;_Addr long long\n" "_Int64 long\n;_Int64 long long\n" "_Reg long\n;_Reg long long\n"
             "__LONG_MAX 0x7fffffffffffffffL;__LONG_MAX 0x7fffffffL"
             "TYPEDEF int wchar_t\;;TYPEDEF unsigned short wchar_t\;")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${alltypes}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "musl's alltypes.h.in no longer has '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" alltypes "${alltypes}")
endforeach()
# Generated headers are rewritten only when they change, so that a new
# configuration does not rebuild the library.
file(CONFIGURE OUTPUT ${STACK_GEN}/musl/alltypes.h.in CONTENT "${alltypes}")
execute_process(COMMAND sed -f ${MUSL_SRC}/tools/mkalltypes.sed ${STACK_GEN}/musl/alltypes.h.in
                        ${MUSL_SRC}/include/alltypes.h.in
                OUTPUT_FILE ${STACK_GEN}/musl/alltypes.h RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not make musl's bits/alltypes.h")
endif()
configure_file(${STACK_GEN}/musl/alltypes.h ${musl_gen}/bits/alltypes.h COPYONLY)
configure_file(${MUSL_SRC}/arch/arm/bits/float.h ${musl_gen}/bits/float.h COPYONLY)
file(READ ${MUSL_SRC}/arch/x86_64/bits/syscall.h.in syscalls)
string(REPLACE "__NR_" "SYS_" sys_names "${syscalls}")
file(CONFIGURE OUTPUT ${musl_gen}/bits/syscall.h CONTENT "${syscalls}${sys_names}")

execute_process(COMMAND ${X900_EFI_CC} -print-resource-dir OUTPUT_VARIABLE clang_resources
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(X900_EFI_MUSL_FLAGS ${lib_flags} -std=c99 -nostdinc -D_XOPEN_SOURCE=700
    # The generated headers first: they stand in for the x86_64 port's.
    -I${musl_gen} -I${MUSL_SRC}/arch/x86_64 -I${MUSL_SRC}/arch/generic
    -I${MUSL_SRC}/src/include -I${MUSL_SRC}/src/internal -I${MUSL_SRC}/include
    -isystem ${clang_resources}/include)

# Every double and float function of the math library, in its x86-64 form
# where musl has one in C; of the long double ones only those listed.
set(musl_long_double copysignl fabsl fmodl frexpl scalbnl)
file(GLOB math_sources ${MUSL_SRC}/src/math/*.c)
set(musl_sources)
foreach(src ${math_sources})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "l$" "" short "${name}")
  if(NOT short STREQUAL name AND EXISTS ${MUSL_SRC}/src/math/${short}.c AND NOT name IN_LIST musl_long_double
     AND (EXISTS ${MUSL_SRC}/src/math/${short}f.c OR name MATCHES "^__"))
    continue()
  endif()
  if(EXISTS ${MUSL_SRC}/src/math/x86_64/${name}.c AND NOT name IN_LIST musl_long_double)
    set(src ${MUSL_SRC}/src/math/x86_64/${name}.c)
  endif()
  list(APPEND musl_sources ${src})
endforeach()
foreach(name strlen strnlen strcmp strncmp strcpy strncpy strcat strncat strchr strchrnul strrchr strstr
             strspn strcspn strpbrk strdup strndup memchr memrchr strcasecmp strncasecmp stpcpy stpncpy)
  list(APPEND musl_sources ${MUSL_SRC}/src/string/${name}.c)
endforeach()
foreach(name isalnum isalpha isdigit islower isupper isspace isxdigit isprint tolower toupper)
  list(APPEND musl_sources ${MUSL_SRC}/src/ctype/${name}.c)
endforeach()
foreach(name stdlib/qsort stdlib/qsort_nr stdlib/bsearch stdlib/abs stdlib/labs stdlib/llabs stdlib/atoi stdlib/atof
             stdlib/strtol stdlib/strtod prng/rand internal/intscan internal/floatscan internal/shgetc
             stdio/__uflow stdio/__toread stdio/__towrite stdio/vfprintf stdio/vsnprintf stdio/snprintf
             stdio/sprintf stdio/vsprintf stdio/fprintf stdio/printf stdio/fwrite stdio/fputs stdio/ferror)
  list(APPEND musl_sources ${MUSL_SRC}/src/${name}.c)
endforeach()
# The standard streams over the image's log sink, built against musl's stdio.
list(APPEND musl_sources ${CMAKE_SOURCE_DIR}/platform/uefi/libc/LogStreams.c)
x900_efi_c_library(musl SOURCES ${musl_sources} FLAGS ${X900_EFI_MUSL_FLAGS})
