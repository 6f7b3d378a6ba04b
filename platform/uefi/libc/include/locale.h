/* The firmware's C library has the "C" locale only. */
#ifndef X900_LOCALE_H
#define X900_LOCALE_H
#include "_libc.h"
X900_LIBC_BEGIN
struct lconv {
  char *decimal_point;
  char *thousands_sep;
  char *grouping;
};
struct lconv *localeconv(void);
X900_LIBC_END
#endif
