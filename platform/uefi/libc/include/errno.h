/* errno of the firmware's C library: one machine, one thread. */
#ifndef X900_ERRNO_H
#define X900_ERRNO_H
#include "_libc.h"
X900_LIBC_BEGIN
extern int errno;
X900_LIBC_END
/* musl's values, which its functions set. */
#define ENOENT 2
#define EBADF 9
#define ENOMEM 12
#define EINVAL 22
#define EDOM 33
#define ERANGE 34
#define EILSEQ 84
#endif
