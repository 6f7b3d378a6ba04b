/*
 * Checks how the ACPI boot graphics table is built, published, changed and withdrawn.
 * BuildBgrtTable only fills a pool block that the test frees, while InstallBgrtTable also keeps a
 * table and its key in gBgrt and publishes it through the ACPI table protocol. The tests therefore
 * compare two things: the copy held in gBgrt and the one found among the machine's ACPI tables.
 * The protocol has to be installed before a table can be published.
 */
#include <cstring>

#include "TextUiFixture.h"
#include "core/AcpiTableProtocol.h"
#include "core/ConfigTable.h"
#include "core/Trace.h"
#include "textui/Bgrt.h"

namespace {

class BgrtTest : public TextUiTest {
 protected:
  // ACPI wants all bytes of a table to add up to zero modulo 256, checksum byte included, so 0 is
  // the valid result.
  static UINT8 Sum(const void *Table) { return host::ByteSum(Table, sizeof(BGRT_TABLE)); }
  // Null when there is no table at that index; a null Published(1) shows that no second BGRT
  // exists.
  static const BGRT_TABLE *Published(size_t Index = 0) {
    return reinterpret_cast<const BGRT_TABLE *>(host::FindAcpiTable("BGRT", Index));
  }
};

TEST_F(BgrtTest, TheTableHasTheFieldsOfTheStandardLayout) {
  for (BOOLEAN Displayed : {TRUE, FALSE}) {
    BGRT_TABLE *T = nullptr;
    UINTN Size = 0;
    ASSERT_EQ(BuildBgrtTable(&T, &Size, 0x12345678ABCDULL, 112, 84, Displayed), EFI_SUCCESS);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(Size, 56u);
    // Fields are read by byte offset so that a shifted struct member is noticed: a 36-byte ACPI
    // header, then 2 + 1 + 1 + 8 + 4 + 4 bytes, 56 in all.
    const UINT8 *B = reinterpret_cast<const UINT8 *>(T);
    EXPECT_EQ(std::memcmp(B, "BGRT", 4), 0);
    EXPECT_EQ(T->Length, 56u);
    EXPECT_EQ(B[8], 1);  // revision
    EXPECT_EQ(std::memcmp(B + 10, "QIMTOR", 6), 0);
    EXPECT_EQ(std::memcmp(B + 16, "E L B \0\0", 8), 0);
    EXPECT_EQ(T->OemRevision, 0x01072009u);
    EXPECT_EQ(std::memcmp(B + 28, "ELB ", 4), 0);
    EXPECT_EQ(T->CreatorRevision, 0x00010013u);
    EXPECT_EQ(B[36] | B[37] << 8, 1);  // version
    EXPECT_EQ(B[38], Displayed ? 1 : 0);
    EXPECT_EQ(B[39], 0);  // a bitmap
    UINT64 Address;
    std::memcpy(&Address, B + 40, 8);
    EXPECT_EQ(Address, 0x12345678ABCDULL);
    UINT32 X, Y;
    std::memcpy(&X, B + 48, 4);
    std::memcpy(&Y, B + 52, 4);
    EXPECT_EQ(X, 112u);
    EXPECT_EQ(Y, 84u);
    EXPECT_EQ(Sum(T), 0) << "displayed " << int(Displayed);
    FreePool(T);
  }
}

TEST_F(BgrtTest, AShortOemIdentifierLeavesTheRestOfItsFieldZero) {
  gBgrt.OemId = "AB";
  BGRT_TABLE *T = nullptr;
  UINTN Size = 0;
  ASSERT_EQ(BuildBgrtTable(&T, &Size, 0, 0, 0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(T->OemId, "AB\0\0\0\0", 6), 0);
  EXPECT_EQ(Sum(T), 0);
  FreePool(T);
  gBgrt.OemId = "TOOLONGID";  // cut to the field
  ASSERT_EQ(BuildBgrtTable(&T, &Size, 0, 0, 0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(T->OemId, "TOOLON", 6), 0);
  // OemTableId starts right behind the six-byte OemId, so an identifier written past its field
  // would show up here.
  EXPECT_EQ(std::memcmp(T->OemTableId, "E L B \0\0", 8), 0);
  FreePool(T);
}

TEST_F(BgrtTest, OutOfMemoryBuildsNothing) {
  // Neither start value is one the checks could mistake for a result: the pointer must be cleared
  // to null, and the size must stay at 99.
  BGRT_TABLE *T = reinterpret_cast<BGRT_TABLE *>(1);
  UINTN Size = 99;
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(BuildBgrtTable(&T, &Size, 0, 0, 0, TRUE), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(T, nullptr);
  EXPECT_EQ(Size, 99u);
  // Installed before the failure is armed, so that its own allocations cannot use it up and the
  // error is not EFI_NOT_FOUND.
  ASSERT_NE(host::InstallAcpiTableProtocol(), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(InstallBgrtTable(0, 0, 0, TRUE), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gBgrt.Table, nullptr);
  EXPECT_EQ(Published(), nullptr);
}

TEST_F(BgrtTest, WithoutTheAcpiTableProtocolNothingIsPublished) {
  EXPECT_EQ(InstallBgrtTable(0x1000, 1, 2, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(gBgrt.Table, nullptr);
  // With no table held, both calls must do nothing; 0x1000 is no pool block that could be freed.
  ClearBgrtDisplayedStatus();
  RemoveBgrt();
  EXPECT_EQ(Published(), nullptr);
}

TEST_F(BgrtTest, InstalledThroughTheAcpiTableProtocol) {
  ASSERT_NE(host::InstallAcpiTableProtocol(), nullptr);
  ASSERT_EQ(InstallBgrtTable(0x2000, 10, 20, TRUE), EFI_SUCCESS);
  ASSERT_NE(gBgrt.Table, nullptr);
  const BGRT_TABLE *P = Published();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Status, 1);
  EXPECT_EQ(P->ImageAddress, 0x2000u);
  EXPECT_EQ(P->ImageOffsetX, 10u);
  EXPECT_EQ(P->ImageOffsetY, 20u);
  EXPECT_EQ(Sum(P), 0);
  EXPECT_NE(host::TraceLinesOfKind("acpi").back().find("install BGRT key=" + std::to_string(gBgrt.TableKey)),
            std::string::npos);
  // A later logo replaces the table: the operating system sees one.
  ASSERT_EQ(InstallBgrtTable(0x3000, 30, 40, TRUE), EFI_SUCCESS);
  EXPECT_EQ(Published(1), nullptr);
  ASSERT_NE(Published(), nullptr);
  EXPECT_EQ(Published()->ImageAddress, 0x3000u);
}

TEST_F(BgrtTest, ClearingTheDisplayedBitPublishesTheTableAgainStillSummingToZero) {
  ASSERT_NE(host::InstallAcpiTableProtocol(), nullptr);
  ASSERT_EQ(InstallBgrtTable(0x2000, 10, 20, TRUE), EFI_SUCCESS);
  UINTN FirstKey = gBgrt.TableKey;
  // The second round clears a bit that is already 0, and must still leave exactly one table with a
  // valid sum.
  for (int Round = 0; Round < 2; Round++) {
    ClearBgrtDisplayedStatus();
    const BGRT_TABLE *P = Published();
    ASSERT_NE(P, nullptr) << Round;
    EXPECT_EQ(P->Status, 0) << Round;
    EXPECT_EQ(Sum(P), 0) << Round;
    EXPECT_EQ(Sum(gBgrt.Table), 0) << Round;  // the held copy too
    EXPECT_EQ(Published(1), nullptr);
  }
  EXPECT_NE(gBgrt.TableKey, FirstKey);
  std::vector<std::string> Lines = host::TraceLinesOfKind("acpi");
  ASSERT_GE(Lines.size(), 2u);
  // The withdrawal must come before the last traced ACPI step, so that two tables are not
  // published at once.
  EXPECT_NE(Lines[Lines.size() - 2].find("uninstall key="), std::string::npos);
}

TEST_F(BgrtTest, RemoveUninstallsAndFreesTheTableAndTheLogoImage) {
  ASSERT_NE(host::InstallAcpiTableProtocol(), nullptr);
  VOID *Image = AllocatePool(54);
  // Counted with the image allocated but no table yet. If this is N, removing must free what the
  // install allocated and the image too, which leaves N - 1.
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  ASSERT_EQ(InstallBgrtTable((UINT64)(UINTN)Image, 0, 0, TRUE), EFI_SUCCESS);
  RemoveBgrt();
  EXPECT_EQ(gBgrt.Table, nullptr);
  EXPECT_EQ(Published(), nullptr);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks - 1);  // the image went with the table
  // A second removal must find nothing to uninstall and must not free the image again.
  RemoveBgrt();
  ClearBgrtDisplayedStatus();
  EXPECT_EQ(Published(), nullptr);
}

}  // namespace
