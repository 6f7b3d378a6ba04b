/* The firmware has no files: formatting into memory, and the standard
   streams of the libraries' diagnostics, which reach the image's log sink. */
#ifndef X900_STDIO_H
#define X900_STDIO_H
#include <stdarg.h>
#include "_libc.h"
X900_LIBC_BEGIN
#define EOF (-1)
typedef struct __x900_file FILE;
extern FILE *const stdout;
extern FILE *const stderr;
int printf(const char *__restrict format, ...);
int fprintf(FILE *__restrict stream, const char *__restrict format, ...);
int vfprintf(FILE *__restrict stream, const char *__restrict format, va_list args);
int fputs(const char *__restrict text, FILE *__restrict stream);
size_t fwrite(const void *__restrict data, size_t size, size_t count, FILE *__restrict stream);
int fflush(FILE *stream);
int ferror(FILE *stream);
/* There are no files to open: fopen fails with ENOENT. */
FILE *fopen(const char *__restrict name, const char *__restrict mode);
int fclose(FILE *stream);
int snprintf(char *__restrict out, size_t n, const char *__restrict format, ...);
int vsnprintf(char *__restrict out, size_t n, const char *__restrict format, va_list args);
int sprintf(char *__restrict out, const char *__restrict format, ...);
X900_LIBC_END
#endif
