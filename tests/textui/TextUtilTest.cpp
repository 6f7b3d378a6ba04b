#include <map>
#include <string>
#include <vector>

#include "TextUiFixture.h"
#include "core/Clock.h"
#include "engine/core/Support.h"
#include "textui/TextUtil.h"

namespace {

using TextUtilTest = TextUiTest;

TEST_F(TextUtilTest, StrToNumberByBase) {
  struct {
    const char16_t *Text;
    UINTN Base;
    UINT64 Want;
  } Cases[] = {
      {u"-12", 32, (UINT64)-12}, {u"-12", 10, 0},        {u"1f", 16, 31},          {u"12ab", 10, 12},
      {u"FFff", 16, 0xFFFF},     {u"0x10", 16, 0},       {u"42", 32, 42},          {u"-", 32, 0},
      {u"", 10, 0},              {u"abc", 10, 0},        {u"12", 8, 0},            {u"12", 2, 0},
      {u"18446744073709551615", 10, 0xFFFFFFFFFFFFFFFFULL}, {u"7 8", 10, 7},       {u"--1", 32, 0},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(StrToNumber(C.Text, C.Base), C.Want) << host::Utf16ToUtf8(C.Text) << " base " << C.Base;
  EXPECT_EQ(StrToNumber(nullptr, 10), 0u);
}

TEST_F(TextUtilTest, FormatTwoDigitsPadsOneDigit) {
  CHAR16 Buffer[TWO_DIGITS_BUFFER_CHARS];
  struct {
    UINTN Value;
    const char *Want;
  } Cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {2026, "2026"}, {123456789012ULL, "123456789"}};
  for (const auto &C : Cases) {
    EXPECT_EQ(FormatTwoDigits(C.Value, Buffer), Buffer);
    EXPECT_EQ(host::Utf16ToUtf8(Buffer), C.Want) << C.Value;
  }
  EXPECT_EQ(FormatTwoDigits(5, nullptr), nullptr);
}

TEST_F(TextUtilTest, CopiesAndConversions) {
  CHAR16 *S = StrDuplicate(u"héllo");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(host::Utf16ToUtf8(S), "héllo");
  CHAR8 *A = UnicodeToAsciiDup(S);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(std::string(A), "h\xE9llo");  // the low byte of each character
  CHAR16 *W = AsciiToUnicodeDup(A);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(host::Utf16ToUtf8(W), "héllo");  // each byte widened
  CHAR8 *Copy = AsciiStrDuplicate("en-US");
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(std::string(Copy), "en-US");
  for (VOID *P : {(VOID *)S, (VOID *)A, (VOID *)W, (VOID *)Copy}) FreePool(P);

  EXPECT_EQ(StrDuplicate(nullptr), nullptr);
  EXPECT_EQ(AsciiStrDuplicate(nullptr), nullptr);
  EXPECT_EQ(AsciiToUnicodeDup(nullptr), nullptr);
  EXPECT_EQ(UnicodeToAsciiDup(nullptr), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(StrDuplicate(u"x"), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(UnicodeToAsciiDup(u"x"), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(AsciiToUnicodeDup("x"), nullptr);
}

// A package whose languages hand out string ids of their own: each language
// holds the ids it was given, and NewString takes the next free id there.
struct FakePackage {
  std::vector<std::u16string> Languages;
  std::map<std::u16string, std::map<UINT16, std::u16string>> Strings;
  std::map<std::u16string, UINT16> NextId;
  std::vector<std::string> Calls;
  bool FailFirst = false;
};
FakePackage *gPackage = nullptr;

UINTN EFIAPI FakeCount() { return gPackage->Languages.size(); }
const CHAR16 *EFIAPI FakeCode(UINTN Index) {
  return Index < gPackage->Languages.size() ? gPackage->Languages[Index].c_str() : nullptr;
}
UINT16 EFIAPI FakeSet(EFI_HII_HANDLE, UINT16 Id, const CHAR16 *Language, const CHAR16 *Text) {
  std::u16string L = Language;
  gPackage->Calls.push_back((Id == 0 ? "new " : "set " + std::to_string(Id) + " ") + host::Utf16ToUtf8(Language));
  auto &Table = gPackage->Strings[L];
  if (Id == 0) {
    if (gPackage->FailFirst) return 0xFFFF;
    UINT16 New = gPackage->NextId.count(L) ? gPackage->NextId[L] : 1;
    gPackage->NextId[L] = New + 1;
    Table[New] = Text;
    return New;
  }
  if (!Table.count(Id)) return 0xFFFF;
  Table[Id] = Text;
  return Id;
}

class AddStringTest : public TextUtilTest {
 protected:
  void SetUp() override {
    TextUtilTest::SetUp();
    gPackage = &Package;
    gTextUiExternals.LanguageCount = FakeCount;
    gTextUiExternals.LanguageCode = FakeCode;
    gTextUiExternals.SetHiiStringForLanguage = FakeSet;
  }
  // The id shows the text in every language.
  bool Everywhere(UINT16 Id, const std::u16string &Text) {
    for (const auto &L : Package.Languages)
      if (!Package.Strings[L].count(Id) || Package.Strings[L][Id] != Text) return false;
    return true;
  }
  FakePackage Package;
};

TEST_F(AddStringTest, OneLanguageAddsTheStringOnce) {
  Package.Languages = {u"en-US"};
  EXPECT_EQ(AddStringAllLanguages(nullptr, u"English"), 1);
  EXPECT_EQ(Package.Calls, std::vector<std::string>{"new en-US"});
}

TEST_F(AddStringTest, TheFirstIdIsSetInEveryOtherLanguage) {
  Package.Languages = {u"en-US", u"fr-FR", u"de-DE"};
  Package.Strings[u"fr-FR"][1] = u"old";
  Package.Strings[u"de-DE"][1] = u"old";
  UINT16 Id = AddStringAllLanguages(nullptr, u"Text");
  EXPECT_EQ(Id, 1);
  EXPECT_TRUE(Everywhere(Id, u"Text"));
  EXPECT_EQ(Package.Calls, (std::vector<std::string>{"new en-US", "set 1 fr-FR", "set 1 de-DE"}));
}

TEST_F(AddStringTest, ALanguageWithoutTheIdGivesANewOneThatAllLanguagesGet) {
  Package.Languages = {u"en-US", u"fr-FR", u"de-DE"};
  Package.Strings[u"fr-FR"][1] = u"old";
  Package.NextId[u"de-DE"] = 5;  // the third language has no id 1 and hands out 5
  Package.Strings[u"en-US"][5] = u"old";
  Package.Strings[u"fr-FR"][5] = u"old";
  UINT16 Id = AddStringAllLanguages(nullptr, u"Text");
  EXPECT_EQ(Id, 5);
  EXPECT_TRUE(Everywhere(Id, u"Text"));
}

TEST_F(AddStringTest, LanguagesThatNeverAgreeDoNotLoopForEver) {
  Package.Languages = {u"en-US", u"fr-FR", u"de-DE"};
  Package.NextId[u"fr-FR"] = 100;
  Package.NextId[u"de-DE"] = 200;
  UINT16 Id = AddStringAllLanguages(nullptr, u"Text");
  EXPECT_NE(Id, 0xFFFF);
  EXPECT_LT(Package.Calls.size(), 40u);
}

TEST_F(AddStringTest, FailuresReturnNoIdOrTheFirstId) {
  Package.Languages = {u"en-US", u"fr-FR"};
  Package.FailFirst = true;
  EXPECT_EQ(AddStringAllLanguages(nullptr, u"Text"), 0xFFFF);
  Package.Languages.clear();
  EXPECT_EQ(AddStringAllLanguages(nullptr, u"Text"), 0xFFFF);
}

UINT16 EFIAPI OnlyTheFirstLanguageTakesStrings(EFI_HII_HANDLE, UINT16 Id, const CHAR16 *Language, const CHAR16 *) {
  return std::u16string(Language) == u"en-US" && Id == 0 ? 7 : 0xFFFF;
}

TEST_F(AddStringTest, BothFailingInALaterLanguageReturnsTheFirstId) {
  Package.Languages = {u"en-US", u"fr-FR"};
  gTextUiExternals.SetHiiStringForLanguage = OnlyTheFirstLanguageTakesStrings;
  EXPECT_EQ(AddStringAllLanguages(nullptr, u"Text"), 7);
}

int gTicks = 0;
VOID EFIAPI Tick(EFI_EVENT, VOID *Context) { *static_cast<int *>(Context) += 1; }

TEST_F(TextUtilTest, TimerEventsFireAndCloseSafely) {
  EFI_EVENT Event = nullptr;
  gTicks = 0;
  ASSERT_EQ(CreateTimerEvent(&Event, Tick, &gTicks, TimerPeriodic, 100000, TPL_CALLBACK), EFI_SUCCESS);
  ASSERT_NE(Event, nullptr);
  host::AdvanceTime(350000);
  EXPECT_EQ(gTicks, 3);
  CloseEventAndClear(&Event);
  EXPECT_EQ(Event, nullptr);
  host::AdvanceTime(350000);
  EXPECT_EQ(gTicks, 3);
  CloseEventAndClear(&Event);
  CloseEventAndClear(nullptr);

  // Without a notify function the event is only signalled.
  ASSERT_EQ(CreateTimerEvent(&Event, nullptr, nullptr, TimerRelative, 1000, TPL_CALLBACK), EFI_SUCCESS);
  host::AdvanceTime(1000);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_SUCCESS);
  CloseEventAndClear(&Event);

  // A refused SetTimer closes the event it made.
  EXPECT_EQ(CreateTimerEvent(&Event, Tick, &gTicks, (EFI_TIMER_DELAY)7, 1000, TPL_CALLBACK), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Event, nullptr);
  EXPECT_EQ(CreateTimerEvent(nullptr, Tick, &gTicks, TimerRelative, 1000, TPL_CALLBACK), EFI_INVALID_PARAMETER);
}

}  // namespace
