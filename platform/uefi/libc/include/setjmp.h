/* Non-local jumps for the Microsoft x64 convention: the buffer keeps the
   callee-saved registers (general and XMM6 to XMM15), the stack pointer,
   the return address and the floating-point control words. */
#ifndef X900_SETJMP_H
#define X900_SETJMP_H
#include "_libc.h"
X900_LIBC_BEGIN
typedef struct { unsigned long long __regs[32] __attribute__((aligned(16))); } jmp_buf[1];
__attribute__((returns_twice)) int setjmp(jmp_buf env);
X900_NORETURN void longjmp(jmp_buf env, int value);
X900_LIBC_END
#endif
