/* assert: a failed assertion stops the machine with its place in the
   source, rather than running on with broken state. */
#undef assert
#ifdef NDEBUG
#define assert(x) ((void)0)
#else
#include "_libc.h"
X900_LIBC_BEGIN
X900_NORETURN void __x900_assert_fail(const char *expression, const char *file, int line);
X900_LIBC_END
#define assert(x) ((void)((x) || (__x900_assert_fail(#x, __FILE__, __LINE__), 0)))
#endif
#if !defined(__cplusplus) && !defined(static_assert)
#define static_assert _Static_assert
#endif
