// The drawing layer's blocks come from the firmware's pool, and fail as the
// pool does.
#include "GfxTestSupport.h"
#include "core/Machine.h"
#include "core/Pool.h"

namespace {

// Gives the drawing layer no boot services while it lives.
struct NoBootServices {
  EFI_BOOT_SERVICES *Old = host::Current().BootServices();
  NoBootServices() { GfxSetBootServices(nullptr); }
  ~NoBootServices() { GfxSetBootServices(Old); }
};

}  // namespace

TEST(GfxPool, BlocksArePoolBlocksAndFreeingGivesThemBack) {
  for (UINT64 Size : {UINT64(0), UINT64(1), UINT64(4096)}) {
    VOID *Block = GfxAlloc(Size);
    ASSERT_NE(nullptr, Block) << Size;
    uint64_t Got = 0;
    EXPECT_TRUE(host::IsLivePoolBlock(Block, &Got));
    EXPECT_EQ(Size == 0 ? 1 : Size, Got);  // a size of 0 still gets a block of its own
    GfxFree(Block);
    EXPECT_FALSE(host::IsLivePoolBlock(Block));
  }
  GfxFree(nullptr);
  // The pool hands out blocks filled with 0xAF: the zeroing variant clears them.
  UINT8 *Zeroed = (UINT8 *)GfxAllocZero(64);
  ASSERT_NE(nullptr, Zeroed);
  for (int I = 0; I < 64; I++) ASSERT_EQ(0, Zeroed[I]) << I;
  GfxFree(Zeroed);
}

TEST(GfxPool, AnExhaustedPoolOrNoPoolFailsTheAllocation) {
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(nullptr, GfxAlloc(16));
  host::PoolClearFailures();
  CGfxBitmap Bitmap;
  ASSERT_TRUE(Bitmap.SetConfig(GfxConfigARGB8888, 64, 64));
  host::PoolFailAllocationsAbove(1024);
  EXPECT_FALSE(Bitmap.AllocPixels());
  host::PoolClearFailures();
  {
    NoBootServices None;
    EXPECT_EQ(nullptr, GfxAlloc(16));
    EXPECT_EQ(nullptr, GfxAllocZero(16));
    EXPECT_FALSE(Bitmap.AllocPixels());
  }
  ASSERT_TRUE(Bitmap.AllocPixels());
  EXPECT_TRUE(host::IsLivePoolBlock(Bitmap.GetPixels()));
}
