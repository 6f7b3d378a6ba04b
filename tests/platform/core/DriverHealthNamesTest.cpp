// The simulated Component Name and Component Name 2 providers.
#include <gtest/gtest.h>

#include <string>

#include "core/ComponentNameProvider.h"
#include "core/Machine.h"
#include "core/Protocols.h"

namespace {

// These GUIDs are not const because the boot services take a plain EFI_GUID pointer.
EFI_GUID kName2 = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
EFI_GUID kName1 = EFI_COMPONENT_NAME_PROTOCOL_GUID;
// A private protocol that gives the test handles something to carry. A handle exists only while at
// least one protocol is installed on it.
EFI_GUID kMarker = {0x2F6C8A10, 0x4D3B, 0x4E21, {0x9C, 0x7A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
int gMarker;

// Tags in a semicolon list must match a whole entry, so "en" does not match "en-US". Three-letter
// codes are packed without separators and are compared at multiples of three: "ngf" occurs in
// "engfra" at offset 1 and still does not count. An empty language is in no list.
TEST(LanguageListTest, TagsAndThreeLetterCodes) {
  struct Case {
    const char *List;
    const char *Language;
    bool Iso639;
    bool In;
  } Cases[] = {
      {"en-US;fr-FR", "en-US", false, true}, {"en-US;fr-FR", "fr-FR", false, true},
      {"en-US;fr-FR", "en", false, false},   {"en-US;fr-FR", "fr", false, false},
      {"en", "en-US", false, false},         {"", "", false, false},
      {"en-US;", "", false, false},          {"engfra", "fra", true, true},
      {"engfra", "ngf", true, false},        {"engfr", "fr", true, false},
      {"eng", "en", true, false},
  };
  for (const Case &K : Cases)
    EXPECT_EQ(host::LanguageInList(K.List, K.Language, K.Iso639), K.In) << K.List << " / " << K.Language;
}

// Gives each test a machine with three marked handles and a provider that holds names but is not
// installed yet, so a test chooses which protocol to install and with which language list.
class NamesTest : public ::testing::Test {
 protected:
  NamesTest() {
    // Installing on a null handle creates a new one and stores it in the member. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    EXPECT_EQ(Bs->InstallProtocolInterface(&Driver, &kMarker, EFI_NATIVE_INTERFACE, &gMarker), EFI_SUCCESS);
    EXPECT_EQ(Bs->InstallProtocolInterface(&Controller, &kMarker, EFI_NATIVE_INTERFACE, &gMarker), EFI_SUCCESS);
    EXPECT_EQ(Bs->InstallProtocolInterface(&Child, &kMarker, EFI_NATIVE_INTERFACE, &gMarker), EFI_SUCCESS);
    Names.SetDriverName("en-US", u"Driver");
    Names.SetDriverName("fr-FR", u"Pilote");
    Names.SetDriverName("eng", u"Old Driver");
    // A null child stands for the controller's own name, kept apart from the name of a child under
    // that controller.
    Names.SetControllerName(Controller, nullptr, "en-US", u"Controller");
    Names.SetControllerName(Controller, Child, "en-US", u"Child");
    Names.SetControllerName(Controller, nullptr, "eng", u"Old Controller");
  }
  // Null becomes a visible word, so a missing name shows as a failed comparison and not as a
  // crash.
  static std::u16string Text(const CHAR16 *S) { return S ? std::u16string((const char16_t *)S) : u"<none>"; }

  // Declared first so that it is destroyed last, after Names, and so that Bs can be initialised
  // from it.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  EFI_HANDLE Driver = nullptr, Controller = nullptr, Child = nullptr;
  host::ComponentNameProvider Names;
};

TEST_F(NamesTest, ComponentName2ByTag) {
  ASSERT_EQ(Names.InstallComponentName2(Driver, "en-US;fr-FR"), EFI_SUCCESS);
  VOID *I = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Driver, &kName2, &I), EFI_SUCCESS);
  auto *N = (EFI_COMPONENT_NAME2_PROTOCOL *)I;
  EXPECT_STREQ((const char *)N->SupportedLanguages, "en-US;fr-FR");
  CHAR16 *Name = nullptr;
  ASSERT_EQ(N->GetDriverName(N, (CHAR8 *)"fr-FR", &Name), EFI_SUCCESS);
  EXPECT_EQ(Text(Name), u"Pilote");
  // A name is registered for "eng", but the installed list decides first.
  EXPECT_EQ(N->GetDriverName(N, (CHAR8 *)"eng", &Name), EFI_UNSUPPORTED);  // not in the list
  ASSERT_EQ(N->GetControllerName(N, Controller, nullptr, (CHAR8 *)"en-US", &Name), EFI_SUCCESS);
  EXPECT_EQ(Text(Name), u"Controller");
  ASSERT_EQ(N->GetControllerName(N, Controller, Child, (CHAR8 *)"en-US", &Name), EFI_SUCCESS);
  EXPECT_EQ(Text(Name), u"Child");
  // Here the language is listed and the child has no name in it, which gives the same status as an
  // unlisted language.
  EXPECT_EQ(N->GetControllerName(N, Controller, Child, (CHAR8 *)"fr-FR", &Name), EFI_UNSUPPORTED);
  EXPECT_EQ(N->GetControllerName(N, Child, nullptr, (CHAR8 *)"en-US", &Name), EFI_UNSUPPORTED);
  EXPECT_EQ(N->GetControllerName(N, nullptr, nullptr, (CHAR8 *)"en-US", &Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ(N->GetDriverName(N, nullptr, &Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ(N->GetDriverName(N, (CHAR8 *)"en-US", nullptr), EFI_INVALID_PARAMETER);
  // Counts the five GetControllerName calls above, the failed ones included. The GetDriverName
  // calls do not add to it.
  EXPECT_EQ(Names.ControllerNameCalls, 5u);
}

TEST_F(NamesTest, ComponentNameByThreeLetterCode) {
  ASSERT_EQ(Names.InstallComponentName(Driver, "engfra"), EFI_SUCCESS);
  EFI_COMPONENT_NAME_PROTOCOL *N = Names.ComponentName();
  CHAR16 *Name = nullptr;
  ASSERT_EQ(N->GetDriverName(N, (CHAR8 *)"eng", &Name), EFI_SUCCESS);
  EXPECT_EQ(Text(Name), u"Old Driver");
  ASSERT_EQ(N->GetControllerName(N, Controller, nullptr, (CHAR8 *)"eng", &Name), EFI_SUCCESS);
  EXPECT_EQ(Text(Name), u"Old Controller");
  EXPECT_EQ(N->GetDriverName(N, (CHAR8 *)"en-US", &Name), EFI_UNSUPPORTED);
  // The list promises more than the registered names hold, and the missing name is reported as
  // unsupported.
  EXPECT_EQ(N->GetDriverName(N, (CHAR8 *)"fra", &Name), EFI_UNSUPPORTED);  // listed, no name
}

TEST_F(NamesTest, BothOnOneHandleAndUninstall) {
  ASSERT_EQ(Names.InstallComponentName2(Driver, "en-US"), EFI_SUCCESS);
  ASSERT_EQ(Names.InstallComponentName(Driver, "eng"), EFI_SUCCESS);
  // The refused install leaves the first one in place: the driver handle is still the single
  // holder of the protocol below.
  EXPECT_EQ(Names.InstallComponentName2(Driver, "en-US"), EFI_ALREADY_STARTED);
  EXPECT_EQ(host::HandlesWithProtocol(kName2), std::vector<EFI_HANDLE>{Driver});
  EXPECT_EQ(host::HandlesWithProtocol(kName1), std::vector<EFI_HANDLE>{Driver});
  // One call removes both protocols and resets the provider, so it accepts a new install
  // afterwards.
  Names.Uninstall();
  EXPECT_TRUE(host::HandlesWithProtocol(kName2).empty());
  EXPECT_TRUE(host::HandlesWithProtocol(kName1).empty());
  // Installed again after an uninstall.
  EXPECT_EQ(Names.InstallComponentName2(Driver, "en-US"), EFI_SUCCESS);
}

TEST_F(NamesTest, OnANewHandle) {
  // With a null handle the provider creates its own, which can be found by searching for the
  // protocol.
  ASSERT_EQ(Names.InstallComponentName2(nullptr, "en-US"), EFI_SUCCESS);
  std::vector<EFI_HANDLE> H = host::HandlesWithProtocol(kName2);
  ASSERT_EQ(H.size(), 1u);
  EXPECT_NE(H[0], Driver);
}

}  // namespace
