// setjmp and longjmp for the Microsoft x64 convention, which FreeType's
// rasteriser and libpng's error handling use: the callee-saved registers
// (RBX, RBP, RDI, RSI, R12 to R15, XMM6 to XMM15), the caller's stack
// pointer, the return address and the floating-point control words.
//
// Buffer layout (bytes): 0 RBX, 8 RBP, 16 RDI, 24 RSI, 32 R12 .. 56 R15,
// 64 RSP, 72 RIP, 80 MXCSR, 84 x87 control word, 96 XMM6 .. 240 XMM15.

extern "C" {

__attribute__((naked, returns_twice)) int setjmp(void *) {
  __asm__ volatile(
      "movq %rbx, 0(%rcx)\n"
      "movq %rbp, 8(%rcx)\n"
      "movq %rdi, 16(%rcx)\n"
      "movq %rsi, 24(%rcx)\n"
      "movq %r12, 32(%rcx)\n"
      "movq %r13, 40(%rcx)\n"
      "movq %r14, 48(%rcx)\n"
      "movq %r15, 56(%rcx)\n"
      "leaq 8(%rsp), %rdx\n"
      "movq %rdx, 64(%rcx)\n"
      "movq (%rsp), %rdx\n"
      "movq %rdx, 72(%rcx)\n"
      "stmxcsr 80(%rcx)\n"
      "fnstcw 84(%rcx)\n"
      "movdqu %xmm6, 96(%rcx)\n"
      "movdqu %xmm7, 112(%rcx)\n"
      "movdqu %xmm8, 128(%rcx)\n"
      "movdqu %xmm9, 144(%rcx)\n"
      "movdqu %xmm10, 160(%rcx)\n"
      "movdqu %xmm11, 176(%rcx)\n"
      "movdqu %xmm12, 192(%rcx)\n"
      "movdqu %xmm13, 208(%rcx)\n"
      "movdqu %xmm14, 224(%rcx)\n"
      "movdqu %xmm15, 240(%rcx)\n"
      "xorl %eax, %eax\n"
      "ret\n");
}

// A value of 0 comes back from setjmp as 1, as the C standard asks.
__attribute__((naked, noreturn)) void longjmp(void *, int) {
  __asm__ volatile(
      "movl %edx, %eax\n"
      "testl %eax, %eax\n"
      "jnz 1f\n"
      "incl %eax\n"
      "1:\n"
      "movq 0(%rcx), %rbx\n"
      "movq 8(%rcx), %rbp\n"
      "movq 16(%rcx), %rdi\n"
      "movq 24(%rcx), %rsi\n"
      "movq 32(%rcx), %r12\n"
      "movq 40(%rcx), %r13\n"
      "movq 48(%rcx), %r14\n"
      "movq 56(%rcx), %r15\n"
      "ldmxcsr 80(%rcx)\n"
      "fldcw 84(%rcx)\n"
      "movdqu 96(%rcx), %xmm6\n"
      "movdqu 112(%rcx), %xmm7\n"
      "movdqu 128(%rcx), %xmm8\n"
      "movdqu 144(%rcx), %xmm9\n"
      "movdqu 160(%rcx), %xmm10\n"
      "movdqu 176(%rcx), %xmm11\n"
      "movdqu 192(%rcx), %xmm12\n"
      "movdqu 208(%rcx), %xmm13\n"
      "movdqu 224(%rcx), %xmm14\n"
      "movdqu 240(%rcx), %xmm15\n"
      "movq 64(%rcx), %rsp\n"
      "jmpq *72(%rcx)\n");
}

}  // extern "C"
