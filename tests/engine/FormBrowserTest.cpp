/*
 * Exercises SendForm and BrowserCallback against a simulated HII database. Both depend on flags in
 * the globals gFormBrowser and gVariableStore, so the tests set those flags by hand and the
 * fixture clears them again afterwards. Where two outcomes share a status code, the lines of the
 * status trace tell them apart.
 */
#include <string>

#include "HiiFixture.h"
#include "IfrBuilder.h"
#include "PackageList.h"
#include "PostServicesProtocol.h"
#include "boot/PostServices.h"
#include "core/StatusCode.h"
#include "core/Trace.h"
#include "engine/FormBrowser.h"
#include "engine/VariableStore.h"

namespace {

const EFI_GUID kFormset = {0x5D6E7F80, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};

class FormBrowserTest : public HiiTest {
 protected:
  FormBrowserTest() {
    gFormBrowser = FormBrowserState{};
    host::InstallStatusCodeProtocol();
  }
  ~FormBrowserTest() override {
    // Out_ dies with this fixture while the machine, a base class member, still exists, so the
    // system table must not keep pointing at it.
    if (St()->ConOut == &Out_) St()->ConOut = nullptr;
    gFormBrowser = FormBrowserState{};
    gVariableStore.ConfigCallbackActive = FALSE;
  }

  EFI_HII_HANDLE WithForms() {
    // The smallest formset with a form in it: the first End closes the form, the second the
    // formset.
    hiitool::IfrBuilder Ifr;
    Ifr.FormSet(kFormset, 1, 1).Form(1, 1).End().End();
    hiitool::Bytes List = hiitool::BuildPackageList(kFormset, {hiitool::BuildFormsPackage(Ifr.Data())});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Out_{};
};

TEST_F(FormBrowserTest, SendFormIsRefusedWhileSetupRunsAndSaysSo) {
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gPostServicesProtocol), EFI_SUCCESS);
  St()->ConOut = &Out_;
  EFI_HII_HANDLE Forms = WithForms();
  gFormBrowser.SetupActive = TRUE;
  EXPECT_EQ(gFormBrowser2Protocol.SendForm(&gFormBrowser2Protocol, &Forms, 1, nullptr, 0, nullptr, nullptr),
            EFI_UNSUPPORTED);
  bool Shown = false;
  // One matching line is enough. The text is compared letter for letter, so its spelling has to
  // stay as the browser reports it.
  for (const std::string &L : host::TraceLinesOfKind("status"))
    Shown |= L.find("[SendForm Unsupported] SendForm Not suppored Nestedly or from Valid Setup Context!") !=
             std::string::npos;
  EXPECT_TRUE(Shown);
  ASSERT_EQ(Bs->UninstallProtocolInterface(Handle, &Guid, &gPostServicesProtocol), EFI_SUCCESS);
}

TEST_F(FormBrowserTest, SendFormTakesOnlyTheHandlesWithForms) {
  EFI_HII_HANDLE Strings = AddPackages({{"en-US", 0, {{1, u"x"}}}});
  EFI_HII_HANDLE Forms = WithForms();
  // The handle without forms stands first, so a count of 1 offers strings alone and a count of 2
  // adds the forms.
  EFI_HII_HANDLE Handles[] = {Strings, Forms};
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, nullptr, 1, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 0, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 1, nullptr, 0, nullptr, nullptr), EFI_NOT_FOUND);
  uint64_t Before = LiveBlocks();
  // With forms, setup is what answers; without a graphical setup it is not found.
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 2, nullptr, 0, nullptr, nullptr), EFI_NOT_FOUND);
  // The status is EFI_NOT_FOUND with and without forms; the trace line shows that one of the two
  // handles got through.
  bool Accepted = false;
  for (const std::string &L : host::TraceLinesOfKind("status"))
    Accepted |= L.find("SendForm: 1 formsets accepted") != std::string::npos;
  EXPECT_TRUE(Accepted);
  // The list of accepted formsets lives only for the call: its blocks are freed and the global is
  // cleared.
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(gFormBrowser.Accepted, nullptr);
  EXPECT_EQ(gFormBrowser.AcceptedCount, 0u);
}

TEST_F(FormBrowserTest, BrowserCallbackOnlyFromInsideAFormCallback) {
  UINTN Size = 0;
  CHAR16 Results[4];
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
  gFormBrowser.FormCallbackActive = TRUE;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, nullptr, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // Size is now 8 bytes (four CHAR16), and a size above zero needs a buffer to go with it.
  Size = sizeof Results;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  gFormBrowser.FormCallbackActive = FALSE;
  gVariableStore.ConfigCallbackActive = TRUE;
  // The variable store's flag opens the call as well as the browser's own. Just the refusal is
  // ruled out here; the result itself is left open.
  EXPECT_NE(BrowserCallback(&gFormBrowser2Protocol, &Size, Results, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
}

}  // namespace
