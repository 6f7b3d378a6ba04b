// What the FV2 reads hand their callers: attributes and copies. The reads
// themselves are tested through the two volumes that serve them (the
// simulated firmware's and the loader's).
#include "platform/fv/FvProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/Machine.h"
#include "core/Pool.h"

namespace {

TEST(FvProtocol, AttributesForFv2Callers) {
  struct Case {
    UINT8 Ffs;
    UINT32 Want;
  } Cases[] = {
      {0, EFI_FV_FILE_ATTRIB_MEMORY_MAPPED},
      {0x08, 4 | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED},  // 16 bytes
      {0x38, 16 | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED},
      {FFS_ATTRIB_DATA_ALIGNMENT_2 | 0x38, 24 | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED},
      {FFS_ATTRIB_FIXED, EFI_FV_FILE_ATTRIB_FIXED | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED},
  };
  for (const Case &C : Cases) EXPECT_EQ(FfsFileAttributes(C.Ffs), C.Want) << (int)C.Ffs;
  EXPECT_EQ(FvVolumeAttributes(EFI_FVB2_ALIGNMENT_8 | EFI_FVB2_ERASE_POLARITY | EFI_FVB2_WRITE_STATUS),
            EFI_FV2_READ_ENABLE_CAP | EFI_FV2_READ_STATUS | EFI_FV2_MEMORY_MAPPED | EFI_FVB2_ALIGNMENT_8);
}

// Into the caller's buffer, cut short with a warning, or into new pool.
TEST(FvProtocol, CopyOutFillsOrAllocates) {
  host::Machine M{host::MachineConfig{}};
  const UINT8 Data[] = {1, 2, 3, 4};
  UINT8 Small[2] = {};
  VOID *Buffer = Small;
  UINTN Size = sizeof Small;
  EXPECT_EQ(FvCopyOut(M.BootServices(), Data, 4, &Buffer, &Size), EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 4u);
  EXPECT_EQ(Small[1], 2);
  for (UINTN Want : {(UINTN)4, (UINTN)0}) {
    Buffer = nullptr;
    Size = 0;
    ASSERT_EQ(FvCopyOut(M.BootServices(), Data, Want, &Buffer, &Size), EFI_SUCCESS);
    EXPECT_EQ(Size, Want);
    ASSERT_NE(Buffer, nullptr);  // an empty section still gets a buffer to free
    EXPECT_TRUE(host::IsLivePoolBlock(Buffer));
    EXPECT_EQ(std::memcmp(Buffer, Data, Want), 0);
    M.BootServices()->FreePool(Buffer);
  }
}

}  // namespace
