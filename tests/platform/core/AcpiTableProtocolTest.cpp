/*
 * Drives the ACPI table protocol through the interface pointer that LocateProtocol returns, as a
 * driver would. The fixture builds a Machine and installs the protocol before a test body runs. A
 * test then builds a raw table in a byte vector, passes it in, and checks the effect from the side
 * with FindAcpiTable, ByteSum and the last "acpi" trace line. The key written by an install is
 * what ties a later uninstall to that table.
 */
#include "core/AcpiTableProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ConfigTable.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "efi/protocols/AcpiTable.h"

namespace host {
namespace {

class AcpiTableProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(InstallAcpiTableProtocol(), nullptr);
    EFI_GUID Guid = EFI_ACPI_TABLE_PROTOCOL_GUID;
    ASSERT_EQ(M.BootServices()->LocateProtocol(&Guid, nullptr, (VOID **)&Acpi), EFI_SUCCESS);
  }

  // A table of Size bytes with a wrong checksum and a body of Fill bytes.
  static std::vector<uint8_t> Table(const char Signature[4], uint32_t Size, uint8_t Fill) {
    // Size must be at least 36, the size of the header, because the whole header is copied over
    // the start of the vector. With Size 40 that leaves four Fill bytes at offsets 36 to 39.
    std::vector<uint8_t> T(Size, Fill);
    AcpiTableHeader H{};
    std::memcpy(H.Signature, Signature, 4);
    H.Length = Size;
    H.Revision = 1;
    H.Checksum = 0x55;
    std::memcpy(T.data(), &H, sizeof H);
    return T;
  }

  Machine M{MachineConfig{}};
  EFI_ACPI_TABLE_PROTOCOL *Acpi = nullptr;
};

TEST_F(AcpiTableProtocolTest, InstallCopiesTheTableSetsItsChecksumAndTracesIt) {
  std::vector<uint8_t> T = Table("BGRT", 56, 0x11);
  UINTN Key = 0;
  ASSERT_EQ(Acpi->InstallAcpiTable(Acpi, T.data(), T.size(), &Key), EFI_SUCCESS);
  // The caller's buffer may go at once: the firmware holds its own copy.
  std::memset(T.data(), 0, T.size());
  const AcpiTableHeader *Installed = FindAcpiTable("BGRT");
  ASSERT_NE(Installed, nullptr);
  EXPECT_NE(static_cast<const void *>(Installed), static_cast<const void *>(T.data()));
  EXPECT_EQ(Installed->Length, 56u);
  // The input carried checksum 0x55, which does not fit these bytes, so a zero sum shows that the
  // firmware worked out the checksum itself in its copy.
  EXPECT_EQ(ByteSum(Installed, 56), 0);
  // Offset 40 lies past the 36-byte header, so this byte shows that the body came across
  // unchanged.
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(Installed)[40], 0x11);
  std::vector<std::string> Lines = TraceLinesOfKind("acpi");
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(Lines.back().find("acpi install BGRT key=" + std::to_string(Key)), std::string::npos) << Lines.back();
}

TEST_F(AcpiTableProtocolTest, UninstallRemovesOnlyTheTableOfItsKey) {
  std::vector<uint8_t> A = Table("TSTA", 40, 1), B = Table("TSTB", 40, 2);
  UINTN KeyA = 0, KeyB = 0;
  ASSERT_EQ(Acpi->InstallAcpiTable(Acpi, A.data(), A.size(), &KeyA), EFI_SUCCESS);
  ASSERT_EQ(Acpi->InstallAcpiTable(Acpi, B.data(), B.size(), &KeyB), EFI_SUCCESS);
  EXPECT_NE(KeyA, KeyB);
  ASSERT_EQ(Acpi->UninstallAcpiTable(Acpi, KeyA), EFI_SUCCESS);
  EXPECT_EQ(FindAcpiTable("TSTA"), nullptr);
  EXPECT_NE(FindAcpiTable("TSTB"), nullptr);
  EXPECT_NE(TraceLinesOfKind("acpi").back().find("acpi uninstall key=" + std::to_string(KeyA)), std::string::npos);
  // A key is good once.
  EXPECT_EQ(Acpi->UninstallAcpiTable(Acpi, KeyA), EFI_NOT_FOUND);
  EXPECT_EQ(Acpi->UninstallAcpiTable(Acpi, 0xDEAD), EFI_NOT_FOUND);
}

TEST_F(AcpiTableProtocolTest, BadTablesAndArgumentsAreRefused) {
  std::vector<uint8_t> T = Table("TEST", 40, 0);
  UINTN Key = 0;
  // Size and header Length disagree; shorter than a header; the firmware's own XSDT.
  EXPECT_EQ(Acpi->InstallAcpiTable(Acpi, T.data(), 39, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Acpi->InstallAcpiTable(Acpi, T.data(), 20, &Key), EFI_INVALID_PARAMETER);
  std::vector<uint8_t> X = Table("XSDT", 40, 0);
  EXPECT_EQ(Acpi->InstallAcpiTable(Acpi, X.data(), X.size(), &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Acpi->InstallAcpiTable(Acpi, nullptr, 40, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Acpi->InstallAcpiTable(Acpi, T.data(), T.size(), nullptr), EFI_INVALID_PARAMETER);
  // The copy holds the same function pointers at another address, so the This argument is the one
  // thing wrong in the call.
  EFI_ACPI_TABLE_PROTOCOL Other = *Acpi;
  EXPECT_EQ(Other.InstallAcpiTable(&Other, T.data(), T.size(), &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindAcpiTable("TEST"), nullptr);
  EXPECT_NE(TraceLinesOfKind("acpi").back().find("refused"), std::string::npos);
}

}  // namespace
}  // namespace host
