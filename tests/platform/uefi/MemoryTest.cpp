// The driver image's memcpy, memmove, memset and memcmp, run on the host
// against the C library's over every short length, the lengths around the
// word steps, all eight alignments and overlap either way.
#include "platform/uefi/MemoryPrimitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bytes kept on both sides of a destination to show writes outside it.
// MoveHandlesOverlapInBothDirections keeps four times this, 96 bytes, on either side of its
// source.
constexpr size_t kGuard = 24;
constexpr uint8_t kGuardByte = 0xEE;

std::vector<size_t> Lengths() {
  std::vector<size_t> Out;
  for (size_t N = 0; N <= 40; N++) Out.push_back(N);
  // These lie on and around powers of two; 4101 is 512 eight-byte words and 5 bytes over.
  for (size_t N : {63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 4101}) Out.push_back(N);
  return Out;
}

// The factor 37 is odd, so the bytes repeat only after 256, and a copy taken from a slightly wrong
// offset shows.
std::vector<uint8_t> Pattern(size_t Size, unsigned Seed) {
  std::vector<uint8_t> Out(Size);
  for (size_t I = 0; I < Size; I++) Out[I] = (uint8_t)(I * 37 + Seed * 101 + 11);
  return Out;
}

// Bit 10 of the flags is the direction flag. The x86-64 calling conventions want it clear on
// return; left set, later string instructions would run downwards.
bool DirectionFlagClear() {
  uint64_t Flags;
  __asm__ volatile("pushfq\n\tpopq %0" : "=r"(Flags));
  return (Flags & (1u << 10)) == 0;
}

TEST(UefiMemoryTest, CopyWritesExactlyTheDestinationAtEveryAlignment) {
  for (size_t N : Lengths())
    for (size_t SrcAt = 0; SrcAt < 8; SrcAt++)
      for (size_t DstAt = 0; DstAt < 8; DstAt++) {
        // The 8 spare bytes leave room for a start offset of up to 7.
        std::vector<uint8_t> Src = Pattern(N + 8, (unsigned)N);
        std::vector<uint8_t> Dst(kGuard + N + 8 + kGuard, kGuardByte);
        uefimem::CopyUp(Dst.data() + kGuard + DstAt, Src.data() + SrcAt, N);
        // Comparing whole buffers checks the guards and the alignment slack along with the copied
        // bytes.
        std::vector<uint8_t> Want(Dst.size(), kGuardByte);
        std::memcpy(Want.data() + kGuard + DstAt, Src.data() + SrcAt, N);
        ASSERT_EQ(Dst, Want) << "length " << N << ", source +" << SrcAt << ", destination +" << DstAt;
      }
}

TEST(UefiMemoryTest, MoveHandlesOverlapInBothDirections) {
  for (size_t N : Lengths())
    for (long Shift : {-17L, -9L, -8L, -7L, -1L, 0L, 1L, 7L, 8L, 9L, 17L, (long)N - 1, 1L - (long)N}) {
      // A shift beyond 96 would leave the buffer: length 129 skips its shift of 128, length 65
      // still runs its 64.
      if (Shift < -(long)kGuard * 4 || Shift > (long)kGuard * 4) continue;
      std::vector<uint8_t> Buffer = Pattern(N + 8 * kGuard, 3);
      std::vector<uint8_t> Want = Buffer;
      uint8_t *Src = Buffer.data() + 4 * kGuard;
      std::memmove(Want.data() + 4 * kGuard + Shift, Want.data() + 4 * kGuard, N);
      uefimem::Move(Src + Shift, Src, N);
      ASSERT_EQ(Buffer, Want) << "length " << N << ", destination " << Shift << " from the source";
      ASSERT_TRUE(DirectionFlagClear()) << "length " << N << ", shift " << Shift;
    }
}

TEST(UefiMemoryTest, FillWritesTheValueAndNothingElse) {
  for (uint8_t Value : {0x00, 0x5A, 0x80, 0xFF})
    for (size_t N : Lengths())
      for (size_t At = 0; At < 8; At++) {
        std::vector<uint8_t> Dst(kGuard + N + 8 + kGuard, kGuardByte);
        uefimem::Fill(Dst.data() + kGuard + At, Value, N);
        std::vector<uint8_t> Want(Dst.size(), kGuardByte);
        std::memset(Want.data() + kGuard + At, Value, N);
        ASSERT_EQ(Dst, Want) << "value " << (int)Value << ", length " << N << ", +" << At;
      }
}

TEST(UefiMemoryTest, CompareReturnsTheFirstDifferenceAsUnsignedBytes) {
  for (size_t N : Lengths()) {
    // The extra byte keeps the vectors non-empty at length 0.
    std::vector<uint8_t> A = Pattern(N + 1, 5), B = A;
    EXPECT_EQ(uefimem::Compare(A.data(), B.data(), N), 0) << "length " << N;
    for (size_t At : {(size_t)0, (size_t)1, (size_t)7, (size_t)8, (size_t)9, N / 2, N - 1}) {
      // At length 0, N - 1 wraps to the largest size_t; short lengths also drop offsets past their
      // end.
      if (N == 0 || At >= N) continue;
      A = Pattern(N + 1, 5);
      B = A;
      // A byte above 0x7F must compare above one below it; a later
      // difference the other way must not matter.
      A[At] = 0x81;
      B[At] = 0x02;
      if (At + 1 < N) {
        A[At + 1] = 0x00;
        B[At + 1] = 0xFF;
      }
      // The exact difference is expected, 129 - 2 = 127, where the C library promises just the
      // sign. Signed bytes would give -127 - 2 = -129.
      EXPECT_EQ(uefimem::Compare(A.data(), B.data(), N), 0x81 - 0x02) << "length " << N << ", at " << At;
      EXPECT_EQ(uefimem::Compare(B.data(), A.data(), N), 0x02 - 0x81) << "length " << N << ", at " << At;
      EXPECT_EQ(uefimem::Compare(A.data(), B.data(), At), 0) << "the difference lies past the length";
    }
  }
}

}  // namespace
