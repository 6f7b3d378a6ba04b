// A machine with HII services, the driver's own strings, a recording POST
// message box and simulated driver-health drivers, for the driver health tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../HiiFixture.h"
#include "core/ComponentNameProvider.h"
#include "core/DriverHealthProvider.h"
#include "core/Protocols.h"
#include "engine/health/DriverHealth.h"

namespace healthtest {

struct Box {
  std::u16string Title;
  std::u16string Message;
  UINT8 Type;
};

// Message strings of the test package: id K is "Message K".
constexpr EFI_STRING_ID kMessageCount = 24;

// Pages built by hand and made the engine's current tables: page K has the
// given HII handle, flag 0x01 and no parent; one control lives on page 0.
class HandPages {
 public:
  explicit HandPages(const std::vector<EFI_HII_HANDLE> &Handles) : Arena_(4 + 4 * Handles.size(), 0) {
    uint32_t Count = (uint32_t)Handles.size();
    std::memcpy(Arena_.data(), &Count, 4);
    for (uint32_t K = 0; K < Count; K++) {
      uint32_t Offset = (uint32_t)Arena_.size();
      std::memcpy(Arena_.data() + 4 + 4 * K, &Offset, 4);
      PAGE_INFO Page{};
      Page.HiiHandle = (UINT64)(uintptr_t)Handles[K];
      Page.PageIndex = (UINT16)K;
      Page.ParentPageIndex = 0xFFFF;
      Page.Flags = PAGE_FLAG_DYNAMIC_TOP;
      Arena_.resize(Offset + PAGE_INFO_HEAD_SIZE, 0);
      std::memcpy(Arena_.data() + Offset, &Page, sizeof(Page));
    }
    Control_.HiiHandle = 1;
    Control_.PageIndex = 0;
    Control_.DestinationPage = 0xFFFF;
    SetCurrentSetupTables(Arena_.data(), (SETUP_OFFSET_TABLE *)Arena_.data(), nullptr, nullptr, (UINT8 *)&Control_);
  }
  ~HandPages() { SetCurrentSetupTables(nullptr, nullptr, nullptr, nullptr, nullptr); }

  PAGE_INFO *Page(uint32_t K) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(K, &P), EFI_SUCCESS);
    return P;
  }
  CONTROL_INFO *Control() { return &Control_; }

 private:
  std::vector<uint8_t> Arena_;
  CONTROL_INFO Control_{};
};

class HealthTest : public HiiTest {
 protected:
  HealthTest() {
    ResetDriverHealthState();
    Self() = this;
    gHiiStrings.SystemHiiHandle = AddSystemPackages();
    SetPlatformLang("en-US");
    hiitool::StringMap Strings;
    for (EFI_STRING_ID K = 1; K <= kMessageCount; K++) Strings[K] = u"Message " + Utf16(std::to_string(K));
    Messages = AddPackages({{"en-US", 0, Strings}});
    Post.PostShowMessageBox = [](CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice) EFIAPI -> EFI_STATUS {
      HealthTest *T = Self();
      T->Boxes.push_back({Text(Title), Text(Message), Type});
      if (EFI_ERROR(T->BoxStatus)) return T->BoxStatus;
      if (Choice != nullptr) *Choice = T->BoxChoice;
      return EFI_SUCCESS;
    };
    EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
    EXPECT_EQ(Bs->InstallProtocolInterface(&PostHandle, &PostGuid, EFI_NATIVE_INTERFACE, &Post), EFI_SUCCESS);
  }
  ~HealthTest() override {
    ResetDriverHealthState();
    Drivers.clear();
    Names.clear();
    Self() = nullptr;
  }

  static HealthTest *&Self() {
    static HealthTest *T = nullptr;
    return T;
  }
  static std::u16string Utf16(const std::string &S) { return std::u16string(S.begin(), S.end()); }
  static std::u16string Text(const CHAR16 *S) { return S == nullptr ? u"<none>" : std::u16string((const char16_t *)S); }

  // A driver whose Driver Health sits on its own handle (or on On).
  host::DriverHealthProvider &NewDriver(EFI_HANDLE On = nullptr) {
    Drivers.push_back(std::make_unique<host::DriverHealthProvider>());
    EXPECT_EQ(Drivers.back()->Install(On), EFI_SUCCESS);
    return *Drivers.back();
  }
  // Component names installed on Handle.
  host::ComponentNameProvider &NewNames() {
    Names.push_back(std::make_unique<host::ComponentNameProvider>());
    return *Names.back();
  }
  // A controller managed by the driver. Instances are made unique, since a
  // device path can be on one handle only.
  EFI_HANDLE NewController(host::DriverHealthProvider &Driver, uint32_t Instance) {
    EFI_HANDLE H = host::NewHealthDeviceHandle(Instance | (++Made << 16));
    EXPECT_NE(H, nullptr);
    EXPECT_EQ(Driver.Manage(H, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
    return H;
  }
  // A second package list, standing for a driver's forms.
  EFI_HII_HANDLE AddFormPackages() {
    static const EFI_GUID Guid = {0x7B1D2E4F, 0x3A5C, 0x4E6D, {0x8F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76}};
    hiitool::Bytes List = hiitool::BuildStringPackageList(Guid, {{"en-US", 0, {{1, u"Form title"}}}});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }
  // A message record list entry of the test package.
  host::HealthMessage Msg(EFI_STRING_ID Id) const { return {Messages, Id, 0}; }

  static std::u16string HexText(const char *Format, const void *A, const void *B = nullptr) {
    char Buffer[128];
    snprintf(Buffer, sizeof(Buffer), Format, (unsigned long long)(uintptr_t)A, (unsigned long long)(uintptr_t)B);
    return Utf16(Buffer);
  }

  uint32_t Made = 0;
  POST_SERVICES_PROTOCOL Post{};
  EFI_HANDLE PostHandle = nullptr;
  std::vector<Box> Boxes;
  EFI_STATUS BoxStatus = EFI_SUCCESS;
  UINT8 BoxChoice = 0;
  EFI_HII_HANDLE Messages = nullptr;
  std::vector<std::unique_ptr<host::DriverHealthProvider>> Drivers;
  std::vector<std::unique_ptr<host::ComponentNameProvider>> Names;
};

}  // namespace healthtest
