/* Allocation over the firmware's pool, and the general utilities of the
   firmware's C library. There is no environment and no process to exit:
   abort stops the machine. */
#ifndef X900_STDLIB_H
#define X900_STDLIB_H
#include "_libc.h"
X900_LIBC_BEGIN
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
void *malloc(size_t n);
void *calloc(size_t count, size_t n);
void *realloc(void *p, size_t n);
void free(void *p);
X900_NORETURN void abort(void);
int abs(int v);
long labs(long v);
long long llabs(long long v);
int atoi(const char *s);
double atof(const char *s);
long strtol(const char *__restrict s, char **__restrict end, int base);
double strtod(const char *__restrict s, char **__restrict end);
unsigned long strtoul(const char *__restrict s, char **__restrict end, int base);
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));
void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *));
/* The C locale of this library is UTF-8, as musl's is. */
int wctomb(char *out, wchar_t wide);
int rand(void);
void srand(unsigned seed);
#define RAND_MAX 0x7fffffff
/* There is no environment: getenv finds nothing. */
char *getenv(const char *name);
X900_LIBC_END
#endif
