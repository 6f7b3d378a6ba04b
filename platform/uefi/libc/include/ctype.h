/* Character classes of the firmware's C library: the "C" locale only. */
#ifndef X900_CTYPE_H
#define X900_CTYPE_H
#include "_libc.h"
X900_LIBC_BEGIN
int isalnum(int c);
int isalpha(int c);
int isdigit(int c);
int islower(int c);
int isupper(int c);
int isspace(int c);
int isxdigit(int c);
int isprint(int c);
int tolower(int c);
int toupper(int c);
X900_LIBC_END
#endif
