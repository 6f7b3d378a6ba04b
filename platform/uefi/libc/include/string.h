/* Memory and string functions of the firmware's C library. */
#ifndef X900_STRING_H
#define X900_STRING_H
#include "_libc.h"
/* Declares the memory and string routines; restrict marks the copies whose source and destination
   must not overlap, which memmove allows. */
X900_LIBC_BEGIN
void *memcpy(void *__restrict d, const void *__restrict s, size_t n);
void *memmove(void *d, const void *s, size_t n);
void *memset(void *d, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
void *memchr(const void *s, int c, size_t n);
void *memrchr(const void *s, int c, size_t n);
size_t strlen(const char *s);
size_t strnlen(const char *s, size_t n);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strcpy(char *__restrict d, const char *__restrict s);
/* Writes no terminator when s has n or more characters, and pads with zeros when it is shorter. */
char *strncpy(char *__restrict d, const char *__restrict s, size_t n);
char *strcat(char *__restrict d, const char *__restrict s);
/* Adds a terminator after at most n characters, so d needs room for strlen(d) + n + 1. */
char *strncat(char *__restrict d, const char *__restrict s, size_t n);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
char *strstr(const char *h, const char *n);
size_t strspn(const char *s, const char *accept);
size_t strcspn(const char *s, const char *reject);
char *strpbrk(const char *s, const char *accept);
/* The copy comes from the heap and the caller frees it. */
char *strdup(const char *s);
char *strndup(const char *s, size_t n);
char *strerror(int e);
X900_LIBC_END
#endif
