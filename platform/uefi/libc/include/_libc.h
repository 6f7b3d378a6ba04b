/* What every header of the firmware's C library shares: C linkage for C++
   callers and the types of the compiler's own headers. */
#ifndef X900_LIBC_H
#define X900_LIBC_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
#define X900_LIBC_BEGIN extern "C" {
#define X900_LIBC_END }
#else
#define X900_LIBC_BEGIN
#define X900_LIBC_END
#endif
#define X900_NORETURN __attribute__((noreturn))
#endif
