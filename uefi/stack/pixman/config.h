/* pixman's build configuration in the firmware: one thread, the SSE2
   implementation and GCC-style builtins (clang presents itself as such). */
#define PACKAGE "pixman"
#define SIZEOF_LONG 4
#define HAVE_BUILTIN_CLZ 1
#define HAVE_GCC_VECTOR_EXTENSIONS 1
#define USE_SSE2 1
#define USE_GCC_INLINE_ASM 1
#define PIXMAN_NO_TLS 1
