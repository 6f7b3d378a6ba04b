// The value and scope stacks: order, growth in steps of 100 entries, the
// empty-stack status, a growth that fails, and no value left behind.
#include <string>
#include <string_view>

#include "../EngineFixture.h"
#include "core/Pool.h"
#include "efi/HiiIfr.h"
#include "engine/expr/ExprStack.h"

namespace {

class ExprStackTest : public EngineTest {
 protected:
  ~ExprStackTest() override { FreeExprStacks(); }

  static EXPR_VALUE Numbered(uint32_t N) {
    EXPR_VALUE V{};
    V.Type = (UINT8)(N % 10);
    memcpy(V.Value, &N, 4);
    V.Value[21] = (UINT8)N;
    return V;
  }
};

TEST_F(ExprStackTest, EmptyStacksRefusePops) {
  EXPR_VALUE V{};
  UINT8 Opcode = 0;
  EXPECT_EQ(PopValue(&V), EFI_ACCESS_DENIED);
  EXPECT_EQ(PopScope(&Opcode), EFI_ACCESS_DENIED);
  EXPECT_EQ(PeekScope(&Opcode), EFI_ACCESS_DENIED);
  EXPECT_EQ(PushValue(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ExprStackTest, ValuesKeepTheirOrderAcrossGrowth) {
  // 250 entries take the first buffer and two growths; every byte survives the copies.
  for (uint32_t I = 0; I < 250; I++) {
    EXPR_VALUE V = Numbered(I);
    ASSERT_EQ(PushValue(&V), EFI_SUCCESS) << I;
  }
  EXPECT_EQ(ValueDepth(), 250u);
  for (uint32_t I = 250; I-- > 0;) {
    EXPR_VALUE V{}, Want = Numbered(I);
    ASSERT_EQ(PopValue(&V), EFI_SUCCESS);
    EXPECT_EQ(memcmp(&V, &Want, sizeof V), 0) << I;
  }
  EXPECT_EQ(PopValue(nullptr), EFI_ACCESS_DENIED);
}

TEST_F(ExprStackTest, ScopeEntriesHoldTheOpcodeAndPeekLeavesIt) {
  for (uint32_t I = 0; I < 120; I++) ASSERT_EQ(PushScope((UINT8)I), EFI_SUCCESS);
  UINT8 Opcode = 0;
  EXPECT_EQ(PeekScope(&Opcode), EFI_SUCCESS);
  EXPECT_EQ(Opcode, 119);
  EXPECT_EQ(ScopeDepth(), 120u);
  for (uint32_t I = 120; I-- > 0;) {
    ASSERT_EQ(PopScope(&Opcode), EFI_SUCCESS);
    EXPECT_EQ(Opcode, (UINT8)I);
  }
  ResetScopeStack();
  EXPECT_EQ(ScopeDepth(), 0u);
}

TEST_F(ExprStackTest, FailedGrowthKeepsTheEntries) {
  for (uint32_t I = 0; I < 100; I++) {
    EXPR_VALUE V = Numbered(I);
    ASSERT_EQ(PushValue(&V), EFI_SUCCESS);
  }
  host::PoolFailNthAllocation(1);
  EXPR_VALUE Extra = Numbered(100);
  EXPECT_EQ(PushValue(&Extra), EFI_OUT_OF_RESOURCES);
  host::PoolClearFailures();
  EXPECT_EQ(ValueDepth(), 100u);
  EXPR_VALUE Top{}, Want = Numbered(99);
  ASSERT_EQ(PopValue(&Top), EFI_SUCCESS);
  EXPECT_EQ(memcmp(&Top, &Want, sizeof Top), 0);
}

TEST_F(ExprStackTest, FreeReleasesBothBuffers) {
  uint64_t Before = LiveBlocks();
  EXPR_VALUE V{};
  ASSERT_EQ(PushValue(&V), EFI_SUCCESS);
  ASSERT_EQ(PushScope(0x0A), EFI_SUCCESS);
  FreeExprStacks();
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(ValueDepth(), 0u);
  EXPECT_EQ(PopScope(nullptr), EFI_ACCESS_DENIED);
}

}  // namespace

namespace {

// Whether any live pool block holds the bytes.
bool PoolHolds(const std::string &Bytes) {
  for (const host::PoolLeak &B : host::PoolLeaks()) {
    if (B.Pages) continue;
    std::string_view Block((const char *)B.Address, B.Size);
    if (Block.find(Bytes) != std::string_view::npos) return true;
  }
  return false;
}

// A question value on the stack may be part of a password: no copy stays in
// the stack's pool buffer once it was popped, reset or the stack grew.
TEST_F(ExprStackTest, NoValueStaysInTheStackOnceUsed) {
  const std::string Secret = "pw:Tr0ub4dor&3xyzQ";  // 18 bytes
  EXPR_VALUE V{};
  V.Type = EFI_IFR_TYPE_NUM_SIZE_64;
  memcpy(V.Value, Secret.data(), Secret.size());
  EXPR_VALUE Out{};

  ASSERT_EQ(PushValue(&V), EFI_SUCCESS);
  ASSERT_TRUE(PoolHolds(Secret));
  ASSERT_EQ(PopValue(&Out), EFI_SUCCESS);
  EXPECT_FALSE(PoolHolds(Secret)) << "popped";

  ASSERT_EQ(PushValue(&V), EFI_SUCCESS);
  ResetValueStack();
  EXPECT_FALSE(PoolHolds(Secret)) << "reset";

  ASSERT_EQ(PushValue(&V), EFI_SUCCESS);
  EXPR_VALUE Filler = Numbered(1);
  for (int I = 0; I < 150; I++) ASSERT_EQ(PushValue(&Filler), EFI_SUCCESS);  // grows past 100
  ResetValueStack();
  EXPECT_FALSE(PoolHolds(Secret)) << "grown, then reset";
}

}  // namespace
