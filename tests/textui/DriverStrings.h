// The HII services of a test machine with the driver's own strings
// registered, the protocols located and PlatformLang en-US, as the driver's
// start-up leaves them for the screens that show those strings.
#pragma once
#include <gtest/gtest.h>

#include "core/Machine.h"
#include "efi/protocols/HiiDatabase.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
}

inline void InstallDriverStrings(host::Machine &M) {
  gHiiStrings = HiiStringState{};
  ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                nullptr, &gHiiStrings.SystemHiiHandle),
            EFI_SUCCESS);
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  CHAR8 English[] = "en-US";
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 7, sizeof English, English),
            EFI_SUCCESS);
  ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
}
