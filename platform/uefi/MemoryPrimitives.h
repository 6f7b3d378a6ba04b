// The bodies of the image's memcpy, memmove, memset and memcmp (Memory.cpp).
//
// Up to 16 bytes are moved with at most two loads and two stores per width,
// all loads before the stores, so short copies are safe for overlap either
// way. Longer ones run as string instructions a word at a time with the
// remainder in bytes: the processor's fast-string path on hardware, and an
// eighth of the steps of a byte loop under an emulator. No loop here is one
// an optimiser could turn back into a call of the routine it implements.
#pragma once
#include "efi/Base.h"

namespace uefimem {

typedef UINT64 __attribute__((aligned(1), may_alias)) Unaligned64;
typedef UINT32 __attribute__((aligned(1), may_alias)) Unaligned32;
typedef UINT16 __attribute__((aligned(1), may_alias)) Unaligned16;

constexpr __SIZE_TYPE__ kShort = 16;

// Count <= kShort.
inline void CopyShort(UINT8 *D, const UINT8 *S, __SIZE_TYPE__ Count) {
  if (Count >= 8) {
    UINT64 Head = *(const Unaligned64 *)S, Tail = *(const Unaligned64 *)(S + Count - 8);
    *(Unaligned64 *)D = Head;
    *(Unaligned64 *)(D + Count - 8) = Tail;
  } else if (Count >= 4) {
    UINT32 Head = *(const Unaligned32 *)S, Tail = *(const Unaligned32 *)(S + Count - 4);
    *(Unaligned32 *)D = Head;
    *(Unaligned32 *)(D + Count - 4) = Tail;
  } else if (Count >= 2) {
    UINT16 Head = *(const Unaligned16 *)S, Tail = *(const Unaligned16 *)(S + Count - 2);
    *(Unaligned16 *)D = Head;
    *(Unaligned16 *)(D + Count - 2) = Tail;
  } else if (Count == 1) {
    *D = *S;
  }
}

// Lowest address first; also right for overlap with the destination below the
// source, since each step reads before it writes past what it read.
inline void CopyUp(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  if (Count <= kShort) return CopyShort((UINT8 *)Destination, (const UINT8 *)Source, Count);
  __SIZE_TYPE__ Words = Count / 8, Bytes = Count % 8;
  __asm__ volatile("rep movsq\n\tmovq %3, %%rcx\n\trep movsb"
                   : "+D"(Destination), "+S"(Source), "+c"(Words)
                   : "r"(Bytes)
                   : "memory");
}

// Highest address first, for overlap with the destination above the source.
// The direction flag is set only inside the asm and cleared again, as the
// calling convention requires.
inline void CopyDown(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  if (Count <= kShort) return CopyShort((UINT8 *)Destination, (const UINT8 *)Source, Count);
  __SIZE_TYPE__ Words = Count / 8, Bytes = Count % 8;
  UINT8 *D = (UINT8 *)Destination + Count - 8;
  const UINT8 *S = (const UINT8 *)Source + Count - 8;
  // After the words, RDI and RSI are 8 below the lowest word moved; the
  // leading bytes end 1 below it, so both step up by 7.
  __asm__ volatile(
      "std\n\trep movsq\n\t"
      "addq $7, %%rdi\n\taddq $7, %%rsi\n\tmovq %3, %%rcx\n\trep movsb\n\tcld"
      : "+D"(D), "+S"(S), "+c"(Words)
      : "r"(Bytes)
      : "memory", "cc");
}

inline void Move(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  const UINT8 *D = (const UINT8 *)Destination, *S = (const UINT8 *)Source;
  if (D <= S || D >= S + Count)
    CopyUp(Destination, Source, Count);
  else
    CopyDown(Destination, Source, Count);
}

inline void Fill(void *Destination, UINT8 Value, __SIZE_TYPE__ Count) {
  UINT64 Pattern = Value * 0x0101010101010101ULL;
  UINT8 *D = (UINT8 *)Destination;
  if (Count <= kShort) {
    if (Count >= 8) {
      *(Unaligned64 *)D = Pattern;
      *(Unaligned64 *)(D + Count - 8) = Pattern;
    } else if (Count >= 4) {
      *(Unaligned32 *)D = (UINT32)Pattern;
      *(Unaligned32 *)(D + Count - 4) = (UINT32)Pattern;
    } else if (Count >= 2) {
      *(Unaligned16 *)D = (UINT16)Pattern;
      *(Unaligned16 *)(D + Count - 2) = (UINT16)Pattern;
    } else if (Count == 1) {
      *D = Value;
    }
    return;
  }
  __SIZE_TYPE__ Words = Count / 8, Bytes = Count % 8;
  __asm__ volatile("rep stosq\n\tmovq %2, %%rcx\n\trep stosb"
                   : "+D"(D), "+c"(Words)
                   : "r"(Bytes), "a"(Pattern)
                   : "memory");
}

// The difference of the first differing bytes (as unsigned), or 0.
inline int Compare(const void *A, const void *B, __SIZE_TYPE__ Count) {
  const UINT8 *X = (const UINT8 *)A, *Y = (const UINT8 *)B;
  for (; Count >= 8; Count -= 8, X += 8, Y += 8) {
    UINT64 Diff = *(const Unaligned64 *)X ^ *(const Unaligned64 *)Y;
    if (Diff != 0) {
      // Little-endian: the lowest set bit lies in the first differing byte.
      unsigned At = (unsigned)__builtin_ctzll(Diff) / 8;
      return (int)X[At] - (int)Y[At];
    }
  }
  for (; Count != 0; Count--, X++, Y++)
    if (*X != *Y) return (int)*X - (int)*Y;
  return 0;
}

}  // namespace uefimem
