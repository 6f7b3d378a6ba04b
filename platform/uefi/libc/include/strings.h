/* Case-blind comparisons of the firmware's C library (ASCII). */
#ifndef X900_STRINGS_H
#define X900_STRINGS_H
#include "_libc.h"
X900_LIBC_BEGIN
int strcasecmp(const char *a, const char *b);
int strncasecmp(const char *a, const char *b, size_t n);
X900_LIBC_END
#endif
