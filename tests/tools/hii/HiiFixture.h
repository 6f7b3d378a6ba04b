// A machine with the simulated HII services, for reading the tools' packages
// back through the HII protocols.
#pragma once
#include <string>

#include "../../platform/hii/HiiTestSupport.h"
#include "HiiBytes.h"

namespace hiitool {

class HiiFixture : public hiitest::HiiServicesFixture {
 protected:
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
};

}  // namespace hiitool
