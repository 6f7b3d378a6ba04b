// A machine with the simulated HII services, for reading the tools' packages
// back through the HII protocols.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HiiBytes.h"
#include "core/Machine.h"
#include "hii/HiiServices.h"

namespace hiitool {

class HiiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    Db = host::HiiDatabase();
    Str = host::HiiString();
  }
  void TearDown() override { M.reset(); }

  EFI_HII_HANDLE Add(const Bytes &List) {
    EFI_HII_HANDLE H = nullptr;
    EXPECT_EQ(Db->NewPackageList(Db, (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr, &H), EFI_SUCCESS);
    return H;
  }

  Bytes Export(EFI_HII_HANDLE H) {
    UINTN Size = 0;
    EXPECT_EQ(Db->ExportPackageLists(Db, H, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    Bytes Out(Size);
    EXPECT_EQ(Db->ExportPackageLists(Db, H, &Size, (EFI_HII_PACKAGE_LIST_HEADER *)Out.data()), EFI_SUCCESS);
    return Out;
  }

  // The string in the language, or the status that GetString gave.
  EFI_STATUS Get(EFI_HII_HANDLE H, const char *Language, EFI_STRING_ID Id, std::u16string *Text) {
    CHAR16 Buffer[512];
    UINTN Size = sizeof Buffer;
    EFI_STATUS S = Str->GetString(Str, Language, H, Id, Buffer, &Size, nullptr);
    if (S == EFI_SUCCESS) *Text = std::u16string((const char16_t *)Buffer);
    return S;
  }

  std::string Languages(EFI_HII_HANDLE H) {
    char Buffer[256] = {};
    UINTN Size = sizeof Buffer;
    EXPECT_EQ(Str->GetLanguages(Str, H, Buffer, &Size), EFI_SUCCESS);
    return Buffer;
  }

  std::unique_ptr<host::Machine> M;
  EFI_HII_DATABASE_PROTOCOL *Db = nullptr;
  EFI_HII_STRING_PROTOCOL *Str = nullptr;
};

}  // namespace hiitool
