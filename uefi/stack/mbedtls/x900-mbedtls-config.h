/* Mbed TLS for the firmware: the hashes, HMAC and PBKDF2 of the setup
 * passwords, on bare metal. No file system, no network, no threads, no
 * clock and no entropy source of the library's own (the caller brings the
 * salt); allocation is calloc and free of the firmware's C runtime, which
 * take their blocks from the boot-services pool. */
#ifndef X900_MBEDTLS_CONFIG_H
#define X900_MBEDTLS_CONFIG_H

/* Message digests and what is built on them. */
#define MBEDTLS_MD_C
#define MBEDTLS_SHA256_C
#define MBEDTLS_PKCS5_C

/* The platform layer with the C library's own calloc and free: the driver's
 * sources see the target's Windows macros, for which the library asks for it. */
#define MBEDTLS_PLATFORM_C

/* The driver's compiler is clang in its Microsoft mode, which the headers
 * would send to the Microsoft annotation header. */
#define MBEDTLS_CHECK_RETURN __attribute__((__warn_unused_result__))

#include "mbedtls/check_config.h"

#endif
