#include <map>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "StandAlone.h"
#include "core/Strings.h"
#include "engine/store/StoreExternals.h"
#include "engine/strings/HiiStrings.h"

namespace {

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

class AddStringTest : public EngineTest {
 protected:
  void SetUp() override {
    gPackage = &Package;
    gStoreExternals.LanguageCount = FakeCount;
    gStoreExternals.LanguageUnicodeCode = FakeCode;
    gStoreExternals.SetHiiStringForLanguage = FakeSet;
  }
  void TearDown() override { ResetStoreExternals(); }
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
  gStoreExternals.SetHiiStringForLanguage = OnlyTheFirstLanguageTakesStrings;
  EXPECT_EQ(AddStringAllLanguages(nullptr, u"Text"), 7);
}

}  // namespace
