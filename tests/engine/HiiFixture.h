// A machine with the simulated HII services, for the string and start-up
// tests: package lists of test strings, PlatformLang, and the driver's own
// compiled package list.
#pragma once
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "StringPackage.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

class HiiTest : public EngineTest {
 protected:
  HiiTest() { EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS); }
  ~HiiTest() override { host::SetSystemFontFile(""); }

  // Adds a package list of the given languages and returns its handle.
  EFI_HII_HANDLE AddPackages(const std::vector<hiitool::LanguageStrings> &Languages) {
    static const EFI_GUID Guid = {0x3F2A1C5D, 0x7E6B, 0x4A98, {0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17, 0x28}};
    hiitool::Bytes List = hiitool::BuildStringPackageList(Guid, Languages);
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }

  // The driver's own package list, registered as start-up does.
  EFI_HII_HANDLE AddSystemPackages() {
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }

  // Sets PlatformLang, or deletes it for NULL.
  void SetPlatformLang(const char *Code) {
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    UINT32 Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
    if (Code == nullptr) {
      M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, Attributes, 0, nullptr);
      return;
    }
    EXPECT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, Attributes,
                                               std::string(Code).size() + 1, (VOID *)Code),
              EFI_SUCCESS);
  }

  // A fetched string as text ("<none>" for NULL); frees it.
  static std::u16string Take(CHAR16 *S) {
    if (S == nullptr) return u"<none>";
    std::u16string Text((const char16_t *)S);
    FreePool(S);
    return Text;
  }
};
