// The value and scope stacks: order, growth in steps of 100 entries, the
// empty-stack status and a growth that fails.
#include "../EngineFixture.h"
#include "engine/ExprStack.h"

namespace {

// Exercises the two global stacks behind expression evaluation: values and scope opcodes go in
// through the push calls, come back last in first out, and move to a larger buffer when full.
// Since the stacks are global, the destructor frees them so that no entries reach the next test.
class ExprStackTest : public EngineTest {
 protected:
  ~ExprStackTest() override { FreeExprStacks(); }

  // Makes a recognizable entry: N fills the first four value bytes and its low byte is repeated at
  // index 21, so a copy that stops early fails the memcmp.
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
  // Armed after 100 entries have filled the first buffer, so the next allocation is the growth
  // needed by entry 101.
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
