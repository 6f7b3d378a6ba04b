# Mbed TLS: SHA-256, HMAC and PBKDF2 for the setup passwords, built bare-metal
# (mbedtls/x900-mbedtls-config.h): no file system, network, threads, clock or
# entropy source; allocation through the C runtime's calloc and free over the
# boot-services pool. The same library will verify firmware images.
set(MBEDTLS_CONFIG_DEFINES "-DMBEDTLS_CONFIG_FILE=<x900-mbedtls-config.h>")
set(mbedtls_sources)
foreach(name md sha256 pkcs5 platform platform_util)
  list(APPEND mbedtls_sources ${MBEDTLS_SRC}/library/${name}.c)
endforeach()
x900_efi_c_library(mbedcrypto SOURCES ${mbedtls_sources}
  FLAGS ${lib_flags} ${libc_include} ${MBEDTLS_CONFIG_DEFINES} -I${STACK_DIR}/mbedtls -I${MBEDTLS_SRC}/include)
