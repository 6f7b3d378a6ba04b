// Links between formsets, resolved when the page list is committed: REF3 by
// formset GUID, REF4 by the driver's device path text, REF5 by the target
// held in the question's value.
#include "FormsFixture.h"

#include "core/Strings.h"

namespace formstest {
namespace {

constexpr EFI_STRING_ID kPathString = 0x70;
constexpr EFI_STRING_ID kEmptyString = 0x71;
constexpr EFI_STRING_ID kNobodyString = 0x72;

class FormsetLinksTest : public FormsTest {
 protected:
  void SetUp() override {
    LoadPlainBlob();
    InstallDevicePathText();
    Put(u"PlatformLang", storetest::kGlobal, storetest::Ascii("en-US"));
  }
  // Y: two forms. Its driver's device path text is what string kPathString
  // of X holds.
  void RegisterTarget() {
    HandleY = Register(SimpleFormset(kFormsetB, 2, 1, 0x50, 0x200), {}, &DriverY);
    EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *Path = nullptr;
    ASSERT_EQ(Bs->HandleProtocol(DriverY, &PathGuid, &Path), EFI_SUCCESS);
    std::string Text = host::DevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)Path);
    PathText = std::u16string(Text.begin(), Text.end());
  }
  // X: one form whose links are made by Links, with strings.
  template <class F>
  void RegisterSource(F Links) {
    hiitool::IfrBuilder B;
    B.FormSet(kFormsetA, 0x10, 0x11);
    B.Form(1, 0x20);
    Links(B);
    B.End();
    B.End();
    HandleX = Register(B.Package(), {{kPathString, PathText}, {kEmptyString, u""}, {kNobodyString, u"VenHw(none)"}});
  }
  uint32_t PageOf(EFI_HII_HANDLE Handle, uint16_t FormId) {
    for (uint32_t P : PagesOf(Handle))
      if (Page(P)->FormId == FormId) return P;
    ADD_FAILURE() << "no page of form " << FormId;
    return 0;
  }
  uint32_t SourcePage() { return PageOf(HandleX, 1); }

  EFI_HII_HANDLE HandleX = nullptr, HandleY = nullptr;
  EFI_HANDLE DriverY = nullptr;
  std::u16string PathText;
};

const hiitool::IfrQuestion kLink = {.Prompt = 0x30, .Help = 0x31, .Id = 0x500};

TEST_F(FormsetLinksTest, Ref3FindsThePageByFormsetGuidAndAdoptsIt) {
  RegisterTarget();
  RegisterSource([](hiitool::IfrBuilder &B) { B.Ref3(kLink, 2, 0x201, kFormsetB); });
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  CONTROL_INFO *Link = PageControl(SourcePage(), 0);
  uint32_t Target = PageOf(HandleY, 2);
  EXPECT_EQ(Link->DestinationPage, Target);
  EXPECT_EQ(Link->LinkQuestionId, 0x201);
  EXPECT_EQ(Page(Target)->ParentPageIndex, SourcePage());
}

TEST_F(FormsetLinksTest, Ref3ToAMissingFormsetFallsBackToItsOwnFormset) {
  RegisterTarget();
  RegisterSource([](hiitool::IfrBuilder &B) {
    B.Ref3(kLink, 1, 0, kFormsetD);   // form 1 of X itself
    B.Ref3(kLink, 9, 0, kFormsetD);   // nowhere
  });
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  EXPECT_EQ(PageControl(SourcePage(), 0)->DestinationPage, SourcePage());
  EXPECT_EQ(PageControl(SourcePage(), 1)->DestinationPage, 0);  // the parser's destination stays
}

TEST_F(FormsetLinksTest, Ref4FindsThePageByTheDriversDevicePathText) {
  RegisterTarget();
  RegisterSource([](hiitool::IfrBuilder &B) {
    B.Ref4(kLink, 2, 0x201, EFI_GUID{}, kPathString);
    B.Ref4(kLink, 2, 0x201, kFormsetB, kNobodyString);
    B.Ref4(kLink, 2, 0x201, EFI_GUID{}, kEmptyString);
    B.Ref4(kLink, 2, 0x201, kFormsetB, 0);
  });
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  uint32_t Own = SourcePage();
  uint32_t Target = PageOf(HandleY, 2);
  EXPECT_EQ(PageControl(Own, 0)->DestinationPage, Target);
  EXPECT_EQ(PageControl(Own, 1)->DestinationPage, Own);  // no driver has that path
  EXPECT_EQ(PageControl(Own, 2)->DestinationPage, Own);  // an empty path and no GUID
  EXPECT_EQ(PageControl(Own, 3)->DestinationPage, Target);  // no path: the GUID stands
}

TEST_F(FormsetLinksTest, Ref5TakesItsTargetFromTheQuestionsValue) {
  RegisterTarget();
  RegisterSource([](hiitool::IfrBuilder &B) { B.Text(0x30, 0x31); });
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  uint32_t Target = PageOf(HandleY, 2);
  uint16_t TargetQuestion = PageControl(Target, 0)->QuestionId;

  // A 13-byte REF with a 22-byte reference value as its standard default.
  static const uint8_t Ref5[13] = {EFI_IFR_REF_OP, 13, 0x30, 0, 0x31, 0, 0x00, 0x05};
  struct Value {
    uint16_t Question, Form;
    EFI_GUID Formset;
    uint16_t DevicePath;
  };
  static_assert(sizeof(Value) == 24);
  struct Case {
    const char *Name;
    Value V;
    bool Found;
  };
  const Case Cases[] = {
      {"formset and form", {TargetQuestion, 2, kFormsetB, 0}, true},
      {"device path", {TargetQuestion, 2, {}, kPathString}, true},
      {"no such question", {0x7777, 2, kFormsetB, 0}, false},
      {"no such formset", {TargetQuestion, 2, kFormsetD, 0}, false},
      {"device path of nobody", {TargetQuestion, 2, kFormsetB, kNobodyString}, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes Record(ControlInfoSize(22, 0), 0);
    CONTROL_INFO *Control = (CONTROL_INFO *)Record.data();
    Control->HiiHandle = (UINT64)(UINTN)HandleX;
    Control->ControlType = 1;
    Control->PageIndex = (UINT16)SourcePage();
    Control->DestinationPage = 0xFFFF;
    Control->PromptStringId = 0x30;
    Control->Opcode = (UINT64)(UINTN)Ref5;
    Control->ValueWidth = Control->DefaultWidth = 22;
    memcpy(Record.data() + sizeof(CONTROL_INFO) + 22, &C.V, 22);
    ASSERT_EQ(ResolveCrossFormsetRef(Page(SourcePage()), Control), EFI_SUCCESS);
    EXPECT_EQ(Control->DestinationPage, C.Found ? Target : SourcePage());
    EXPECT_EQ(Control->LinkQuestionId, C.Found ? TargetQuestion : 0x30);
  }
}

TEST_F(FormsetLinksTest, PlainRefsAndOtherControlsAreLeftAlone) {
  RegisterTarget();
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  uint32_t Top = PageOf(HandleY, 1);
  CONTROL_INFO *Link = PageControl(Top, 0);  // a 15-byte REF to form 2
  EXPECT_EQ(Link->DestinationPage, PageOf(HandleY, 2));
  CONTROL_INFO *Question = PageControl(Top, 1);
  CONTROL_INFO Copy = *Question;
  EXPECT_EQ(ResolveCrossFormsetRef(Page(Top), Question), EFI_SUCCESS);
  EXPECT_EQ(memcmp(&Copy, Question, sizeof Copy), 0);
  uint32_t Found = 0;
  EXPECT_EQ(FindPageByFormsetAndFormId(&kFormsetB, 2, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, PageOf(HandleY, 2));
  EXPECT_EQ(FindPageByFormsetAndFormId(&kFormsetB, 3, &Found), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace formstest
