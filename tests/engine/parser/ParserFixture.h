// A machine with HII services and empty form build buffers, for the tests of
// the form parser and the varstores: forms packages built with the IFR
// builder are parsed as the formset loader would, and the pages, controls and
// variables they leave in the build buffers are read back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "../EngineFixture.h"
#include "IfrBuilder.h"
#include "StringPackage.h"
#include "engine/expr/ExprStack.h"
#include "engine/browser/FormBrowser.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormTables.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/StoreBytes.h"
#include "engine/forms/VarstoreOpcodes.h"
#include "hii/HiiServices.h"

namespace parsertest {

using hiitool::Bytes;
using hiitool::IfrBuilder;
using hiitool::IfrQuestion;
using hiitool::IfrValue;
using hiitool::Scope;

inline const EFI_GUID kFormsetGuid = {0x5E0D3A11, 0x2B6C, 0x4F7D, {0x9A, 0x10, 0x6B, 0x21, 0xC4, 0x3D, 0x58, 0xE2}};
inline const EFI_GUID kOtherGuid = {0x1C4E9B20, 0x7D3A, 0x4E51, {0x8F, 0x02, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};
inline const EFI_GUID kStoreGuid = {0x9F1B2C3D, 0x4E5F, 0x4061, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
inline const EFI_GUID kSetupClass = EFI_HII_PLATFORM_SETUP_FORMSET_GUID;
inline const EFI_GUID kHealthClass = EFI_HII_DRIVER_HEALTH_FORMSET_GUID;
inline const EFI_GUID kCredentialClass = EFI_HII_USER_CREDENTIAL_FORMSET_GUID;
inline const EFI_GUID kStandardForm = EFI_HII_STANDARD_FORM_GUID;

inline EFI_HII_HANDLE FakeHandle(uintptr_t N) { return (EFI_HII_HANDLE)N; }

class ParserTest : public EngineTest {
 protected:
  ParserTest() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    ResetStoreExternals();
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global,
                                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, 6,
                                     (VOID *)"en-US");
  }
  ~ParserTest() override {
    FreeFormTables();
    FreeVarStoreMap();
    FreeFormHierarchy();
    FreeExprStacks();
    for (FORMSET_LIST_RECORD &R : Records) FreePool(R.FormPackage);
    ResetStoreExternals();
  }

  // Variables that stand for the blob's: a "Setup" store of its own GUID at
  // index 0, then plain slots up to Count.
  void AddBlobVariables(uint32_t Count = 26) {
    for (uint32_t I = 0; I < Count; I++) {
      VARIABLE_INFO V{};
      V.VendorGuid = kStoreGuid;
      std::u16string Name = I == 0 ? u"Setup" : u"Slot" + std::u16string(1, char16_t(u'A' + I % 26)) + char16_t(u'0' + I / 26);
      memcpy(V.Name, Name.data(), Name.size() * 2);
      V.Size = 16;
      uint32_t Index = 0;
      ASSERT_EQ(AppendVariableRecord(&V, &Index), EFI_SUCCESS);
    }
  }

  // Parses a forms package as one formset-list record; the package stays
  // alive (controls point into it) until the test ends.
  EFI_STATUS Parse(const Bytes &Package, EFI_HII_HANDLE Handle = FakeHandle(0x100)) {
    FORMSET_LIST_RECORD R{};
    R.FormPackage = (UINT8 *)AllocateCopyPool(Package.size(), Package.data());
    R.HiiHandle = Handle;
    Records.push_back(R);
    Package_ = Records.back().FormPackage;
    return ParseFormset(&Records.back());
  }
  // The parsed copy of the last package, at an offset of its IFR.
  const uint8_t *IfrAt(size_t Offset) const { return Package_ + 4 + Offset; }

  static PAGE_INFO *Page(uint32_t Index) { return BuildPage(Index); }
  static uint32_t PageCount() { return BuildPageCount(); }
  static CONTROL_INFO *Control(uint32_t PageIndex, uint32_t Index) {
    PAGE_INFO *P = BuildPage(PageIndex);
    if (P == nullptr || Index >= P->ControlCount) return nullptr;
    return (CONTROL_INFO *)(gFormTables.Controls.Data() + PageControlOffset(P, Index));
  }
  static std::vector<uint16_t> Types(uint32_t PageIndex) {
    std::vector<uint16_t> T;
    PAGE_INFO *P = BuildPage(PageIndex);
    for (uint32_t I = 0; P != nullptr && I < P->ControlCount; I++) T.push_back(Control(PageIndex, I)->ControlType);
    return T;
  }
  static Bytes Mfg(const CONTROL_INFO *C) {
    const uint8_t *B = (const uint8_t *)(C + 1);
    return Bytes(B, B + C->ValueWidth);
  }
  static Bytes Std(const CONTROL_INFO *C) {
    const uint8_t *B = (const uint8_t *)(C + 1) + C->ValueWidth;
    return Bytes(B, B + C->ValueWidth);
  }
  // Per-default-id entry I: {id, value bytes}.
  static std::pair<uint16_t, Bytes> Entry(const CONTROL_INFO *C, uint32_t I) {
    const uint8_t *B = (const uint8_t *)(C + 1) + 2 * C->ValueWidth + I * (2u + C->ValueWidth);
    uint16_t Id;
    memcpy(&Id, B, 2);
    return {Id, Bytes(B + 2, B + 2 + C->ValueWidth)};
  }
  static std::u16string NameOf(const VARIABLE_INFO *V) {
    std::u16string S;
    for (int I = 0; I < VARIABLE_NAME_CHARS && V->Name[I] != 0; I++) S += V->Name[I];
    return S;
  }

  // A package list holding English strings, registered in the HII database.
  EFI_HII_HANDLE AddStrings(const hiitool::StringMap &Strings) {
    static const EFI_GUID Guid = {0x6A7B8C9D, 0x0E1F, 0x4A2B, {0x93, 0xC4, 0xD5, 0xE6, 0xF7, 0x08, 0x19, 0x2A}};
    Bytes List = hiitool::BuildStringPackageList(Guid, {{"en-US", 0, Strings}});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }

  // A formset of one form whose body Body writes.
  template <class F>
  static Bytes OneForm(F Body, const std::vector<EFI_GUID> &Classes = {kSetupClass}) {
    IfrBuilder B;
    B.FormSet(kFormsetGuid, 1, 2, Classes);
    B.VarStore(kStoreGuid, 1, 16, "Setup");
    B.Form(1, 3);
    Body(B);
    B.End();
    B.End();
    return B.Package();
  }

  std::vector<FORMSET_LIST_RECORD> Records;
  const uint8_t *Package_ = nullptr;

};

}  // namespace parsertest
