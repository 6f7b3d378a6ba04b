// A machine with HII services, a simulated driver that owns the test pages
// (its Config Access protocol answers as each test scripts), the system's
// own strings, a setup-data blob whose controls point into IFR built here,
// and a POST services stand-in that records its message boxes.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "../StoreFixture.h"
#include "IfrBuilder.h"
#include "PostServicesProtocol.h"
#include "boot/Handshake.h"
#include "engine/expr/Conditions.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/expr/ExprStack.h"
#include "engine/forms/FormParser.h"
#include "engine/expr/Expressions.h"
#include "engine/config/PageValues.h"
#include "hii/SimDriver.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace condtest {

using namespace storetest;

inline const EFI_GUID kFanFormset = {0x2E6F00A1, 0x77B4, 0x4C0D, {0x9E, 0x61, 0x0A, 0x5B, 0xC3, 0x12, 0x48, 0x9D}};

// The fan driver's strings: error texts of the checks.
constexpr EFI_STRING_ID kFirstError = 10;
constexpr EFI_STRING_ID kSecondError = 11;
constexpr EFI_STRING_ID kSubmitError = 12;

// The fan store is variable 26, after the fixed ones.
constexpr uint32_t kFanVar = 26;

// IFR of one formset with named opcode offsets; kept alive by the fixture.
struct Ifr {
  Bytes Data;
  std::map<std::string, size_t> Marks;
  const uint8_t *At(const std::string &Name) const { return Data.data() + Marks.at(Name); }
};

// Builds a formset around what Body adds (inside one form); Body marks
// opcodes by name before it emits them.
class FormIfr {
 public:
  FormIfr() {
    B.FormSet(kFanFormset, 1, 2);
    B.VarStore(kSetupGuid, 1, 32, "Setup");
    B.Form(1, 3);
  }
  FormIfr &Mark(const std::string &Name) {
    Marks[Name] = B.Offset();
    return *this;
  }
  Ifr Finish() {
    B.End();
    B.End();
    return {B.Ifr(), Marks};
  }
  hiitool::IfrBuilder B;
  std::map<std::string, size_t> Marks;
};

inline hiitool::IfrQuestion Q(EFI_QUESTION_ID Id, uint16_t Offset, uint8_t Flags = 0, EFI_VARSTORE_ID Store = 1) {
  return {.Prompt = 1, .Help = 2, .Id = Id, .VarStore = Store, .VarOffset = Offset, .Flags = Flags};
}

// A blob control record: type, variable, question id, flags, link target.
inline blobtool::ControlSpec Ctl(uint16_t Type, uint32_t Var, uint16_t Id, uint32_t Flags = CONTROL_FLAG_VALID,
                                 uint16_t Destination = 0xFFFF) {
  blobtool::ControlSpec C;
  C.Type = Type;
  C.VariableIndex = Var;
  C.QuestionId = Id;
  C.PromptId = 1;
  C.HelpId = 2;
  C.Flags = Flags;
  C.DestinationPage = Destination;
  return C;
}

struct ShownBox {
  std::u16string Title;
  std::u16string Message;
  UINT8 Type;
};

class ConditionsTest : public StoreTest {
 protected:
  ConditionsTest() {
    host::SimDriverConfig C;
    C.VendorGuid = kFanGuid;
    C.Strings = {{"en-US",
                  {{1, u"Fan"}, {kFirstError, u"First error"}, {kSecondError, u"Second error"},
                   {kSubmitError, u"Submit refused"}}}};
    Fan = std::make_unique<host::SimDriver>(C);
    Fan->AddBufferStore(kFanStoreGuid, u"FanSetup", Bytes(16, 0x10));
    EXPECT_EQ(Fan->Publish(), EFI_SUCCESS);
    Put(u"PlatformLang", kGlobal, Ascii("en-US"));
    EFI_HII_HANDLE System = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(
                  host::HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList, nullptr,
                  &System),
              EFI_SUCCESS);
    gHiiStrings.SystemHiiHandle = System;
    ResetConfigCallbackState();
    FreePageValuesState();
    ConnectConditions();
    gHandshake.SystemAccessLevel = 0;
    Self() = this;
  }
  ~ConditionsTest() override {
    ResetConfigCallbackState();
    FreePageValuesState();
    FreeExpressionPackages();
    FreeExprStacks();
    gHandshake.SystemAccessLevel = 0;
    Self() = nullptr;
  }

  static ConditionsTest *&Self() {
    static ConditionsTest *Current = nullptr;
    return Current;
  }

  // Keeps the IFR alive and registers it, so expressions never read past it.
  const Ifr &Keep(Ifr I) {
    Kept.push_back(std::move(I));
    EXPECT_EQ(RegisterExpressionPackage(Kept.back().Data.data(), Kept.back().Data.size()), EFI_SUCCESS);
    return Kept.back();
  }

  // Page 0 is the empty main page; Pages follow from index 1, all owned by
  // the fan driver. Variable 0 is "Setup" (32 bytes in NVRAM), 26 the fan
  // driver's buffer store.
  void LoadPages(const std::vector<blobtool::PageSpec> &Pages, std::vector<blobtool::VariableSpec> Extra = {}) {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}, {kFanFormset, 0, 0, 0}};
    S.Pages.push_back({});
    for (blobtool::PageSpec P : Pages) {
      P.FormsetIndex = 1;
      S.Pages.push_back(P);
    }
    S.Variables = FixedVariables();
    S.Variables.push_back({kFanStoreGuid, u"FanSetup", 0, 2, 0, 16});
    S.Variables.insert(S.Variables.end(), Extra.begin(), Extra.end());
    LoadBlob(S);
    GetVariableInfo(kFanVar)->HiiHandle = (UINT64)(UINTN)Fan->HiiHandle();
    for (uint32_t P = 1; P <= Pages.size(); P++) SetPageHandle(P, Fan->HiiHandle());
  }

  // Points a control of the blob at its opcode and condition.
  CONTROL_INFO *Bind(uint32_t Page, uint32_t Index, const uint8_t *Opcode, const uint8_t *Condition = nullptr) {
    CONTROL_INFO *C = Control(Page, Index, Opcode);
    if (C != nullptr) C->Condition = (UINT64)(UINTN)Condition;
    return C;
  }

  // The Setup variable stored with these bytes, and the cache built from it.
  void StartCache(Bytes Setup = Bytes(32, 0)) {
    Put(u"Setup", kSetupGuid, Setup);
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  }

  // POST services whose message box records what it shows.
  void InstallPostServices() {
    Post = POST_SERVICES_PROTOCOL{};
    Post.PostShowMessageBox = [](CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice) EFIAPI -> EFI_STATUS {
      Self()->Boxes.push_back({(const char16_t *)Title, (const char16_t *)Message, Type});
      if (Choice != nullptr) *Choice = 0;
      return EFI_SUCCESS;
    };
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Post), EFI_SUCCESS);
  }

  std::unique_ptr<host::SimDriver> Fan;
  std::deque<Ifr> Kept;
  POST_SERVICES_PROTOCOL Post{};
  std::vector<ShownBox> Boxes;
};

}  // namespace condtest
