// Shared pieces of the HII tests: a machine with the HII services, and small
// builders of package lists and configuration strings.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "hii/HiiServices.h"
#include "hii/PackageBuilder.h"

namespace hiitest {

using host::hii::Bytes;

// A machine with the HII services and their protocols at hand. The tools'
// tests read their packages back through it too.
class HiiServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    Db = host::HiiDatabase();
    Str = host::HiiString();
    Font = host::HiiFont();
    Routing = host::HiiConfigRouting();
  }
  void TearDown() override { M.reset(); }

  // Adds a list and returns its handle (fails the test when refused).
  EFI_HII_HANDLE Add(const Bytes &List, EFI_HANDLE Driver = nullptr) {
    EFI_HII_HANDLE H = nullptr;
    EXPECT_EQ(Db->NewPackageList(Db, (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), Driver, &H), EFI_SUCCESS);
    return H;
  }

  Bytes Export(EFI_HII_HANDLE H) {
    UINTN Size = 0;
    EXPECT_EQ(Db->ExportPackageLists(Db, H, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    Bytes Out(Size);
    EXPECT_EQ(Db->ExportPackageLists(Db, H, &Size, (EFI_HII_PACKAGE_LIST_HEADER *)Out.data()), EFI_SUCCESS);
    return Out;
  }

  std::unique_ptr<host::Machine> M;
  EFI_HII_DATABASE_PROTOCOL *Db = nullptr;
  EFI_HII_STRING_PROTOCOL *Str = nullptr;
  EFI_HII_FONT_PROTOCOL *Font = nullptr;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = nullptr;
};

class HiiMachine : public HiiServicesFixture {
 protected:
  // Every pool block the services handed out was given back, apart from the
  // resources of images, which live as long as the image.
  void TearDown() override {
    for (const host::PoolLeak &L : host::PoolLeaks())
      EXPECT_EQ(L.Tag, "hii-image-resources") << host::PoolLeakReport();
    HiiServicesFixture::TearDown();
  }
};

constexpr EFI_GUID kListGuid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr EFI_GUID kOtherGuid = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x01}};

// A minimal formset: FORM_SET (platform setup class), one FORM, ENDs.
inline Bytes SmallFormset(const EFI_GUID &Guid) {
  Bytes Ifr = {EFI_IFR_FORM_SET_OP, 0x80 | 39};
  const uint8_t *G = (const uint8_t *)&Guid;
  Ifr.insert(Ifr.end(), G, G + 16);
  Ifr.insert(Ifr.end(), {1, 0, 2, 0, 1});  // title 1, help 2, one class GUID
  const EFI_GUID Setup = EFI_HII_PLATFORM_SETUP_FORMSET_GUID;
  const uint8_t *S = (const uint8_t *)&Setup;
  Ifr.insert(Ifr.end(), S, S + 16);
  Ifr.insert(Ifr.end(), {EFI_IFR_FORM_OP, 0x80 | 6, 1, 0, 3, 0});
  Ifr.insert(Ifr.end(), {EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
  return Ifr;
}

inline std::string Narrow(const std::u16string &S) { return host::Utf16ToUtf8(S); }

}  // namespace hiitest
