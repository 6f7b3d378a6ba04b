/*
 * Checks the HII string protocol on a list with three string packages: lookup by language and id,
 * size probes, language lists, and the adding and changing of strings. String ids are shared by
 * all languages of a list, so a string added in one language takes its id in the others too.
 * Changes are checked both through the protocol and in the exported packages.
 */
#include <cstring>

#include "HiiTestSupport.h"
#include "hii/PackageReader.h"

namespace hiitest {
namespace {

using host::hii::BuildPackageList;
using host::hii::BuildStringPackage;

class HiiStringTest : public HiiMachine {
 protected:
  // The packages are uneven on purpose of the cases below: English skips ids 3 and 4, German
  // answers to two language codes, and French has only id 1. The highest id of the list is 5.
  void SetUp() override {
    HiiMachine::SetUp();
    H = Add(BuildPackageList(kListGuid, {BuildStringPackage("en-US", {{1, u"Fan"}, {2, u"Speed"}, {5, u"Fifth"}}),
                                         BuildStringPackage("de-DE;de-AT", {{1, u"Lüfter"}, {2, u"Drehzahl"}}),
                                         BuildStringPackage("fr-FR", {{1, u"Ventilateur"}})}));
  }

  // GetString with a size probe first; the status of the second call.
  EFI_STATUS Get(const char *Language, EFI_STRING_ID Id, std::u16string *Out, EFI_HII_HANDLE List = nullptr) {
    // With no buffer and size 0 an existing string answers EFI_BUFFER_TOO_SMALL and its size;
    // another status is the real error and is returned as it is. Size counts bytes with the
    // terminator: "Fan" gives 8, so 4 units are allocated and 3 kept. Out is left alone on
    // failure.
    UINTN Size = 0;
    EFI_STATUS Status = Str->GetString(Str, Language, List ? List : H, Id, nullptr, &Size, nullptr);
    if (Status != EFI_BUFFER_TOO_SMALL) return Status;
    std::u16string Buffer(Size / 2, u'\0');
    Status = Str->GetString(Str, Language, List ? List : H, Id, Buffer.data(), &Size, nullptr);
    if (!EFI_ERROR(Status)) *Out = Buffer.substr(0, Size / 2 - 1);
    return Status;
  }

  std::string Languages() {
    UINTN Size = 0;
    EXPECT_EQ(Str->GetLanguages(Str, H, nullptr, &Size), EFI_BUFFER_TOO_SMALL);
    // The size includes the terminating NUL, which is checked and then removed to leave the bare
    // list.
    std::string Out(Size, '\0');
    EXPECT_EQ(Str->GetLanguages(Str, H, Out.data(), &Size), EFI_SUCCESS);
    EXPECT_EQ(Out.back(), '\0');
    Out.pop_back();
    return Out;
  }

  EFI_HII_HANDLE H = nullptr;
};

TEST_F(HiiStringTest, GetStringByLanguageAndItsErrors) {
  struct Case {
    const char *Language;
    EFI_STRING_ID Id;
    EFI_STATUS Status;
    std::u16string Text;
  } Cases[] = {
      {"en-US", 1, EFI_SUCCESS, u"Fan"},
      {"de-DE", 2, EFI_SUCCESS, u"Drehzahl"},
      {"DE-de", 1, EFI_SUCCESS, u"Lüfter"},  // codes compare in any case
      {"de-AT", 1, EFI_SUCCESS, u"Lüfter"},  // a secondary language of the German package
      {"en-US", 5, EFI_SUCCESS, u"Fifth"},
      {"en-US", 3, EFI_NOT_FOUND, u""},      // inside a skipped range
      {"en-US", 0, EFI_NOT_FOUND, u""},
      {"fr-FR", 2, EFI_NOT_FOUND, u""},
      {"ja-JP", 1, EFI_INVALID_LANGUAGE, u""},
      {"en", 1, EFI_INVALID_LANGUAGE, u""},  // no prefix matching in the database
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.Language) + " " + std::to_string(C.Id));
    std::u16string Text;
    EXPECT_EQ(Get(C.Language, C.Id, &Text), C.Status);
    EXPECT_EQ(Text, C.Text);
  }
}

TEST_F(HiiStringTest, SizeProbeReportsBytesWithTheTerminator) {
  UINTN Size = 0;
  ASSERT_EQ(Str->GetString(Str, "en-US", H, 2, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 12u);  // "Speed" and its NUL, two bytes each
  // Three characters are 6 bytes, too few for 12; the call has to report the needed size again.
  CHAR16 Small[3];
  Size = sizeof Small;
  EXPECT_EQ(Str->GetString(Str, "en-US", H, 2, Small, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 12u);
  // A null buffer is accepted only with size 0, as a probe; with a size that claims room it is an
  // error.
  Size = 4;
  EXPECT_EQ(Str->GetString(Str, "en-US", H, 2, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Str->GetString(Str, nullptr, H, 2, Small, &Size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Str->GetString(Str, "en-US", (EFI_HII_HANDLE)0x1234, 2, Small, &Size, nullptr), EFI_NOT_FOUND);
}

TEST_F(HiiStringTest, LanguagesListThePrimaryCodesInPackageOrder) {
  EXPECT_EQ(Languages(), "en-US;de-DE;fr-FR");
  UINTN Size = 3;
  CHAR8 Small[3];
  EXPECT_EQ(Str->GetLanguages(Str, H, Small, &Size), EFI_BUFFER_TOO_SMALL);
  // 17 characters and the NUL make 18, reported even though the size passed in was 3.
  EXPECT_EQ(Size, sizeof("en-US;de-DE;fr-FR"));
  Size = 0;
  EXPECT_EQ(Str->GetSecondaryLanguages(Str, H, "de-DE", nullptr, &Size), EFI_BUFFER_TOO_SMALL);
  CHAR8 Secondary[16];
  Size = sizeof Secondary;
  ASSERT_EQ(Str->GetSecondaryLanguages(Str, H, "de-DE", Secondary, &Size), EFI_SUCCESS);
  EXPECT_STREQ(Secondary, "de-AT");
  Size = sizeof Secondary;
  // A package without secondary languages gives an empty string and success, whereas a language
  // missing from the list is an error.
  ASSERT_EQ(Str->GetSecondaryLanguages(Str, H, "en-US", Secondary, &Size), EFI_SUCCESS);
  EXPECT_STREQ(Secondary, "");
  EXPECT_EQ(Str->GetSecondaryLanguages(Str, H, "it-IT", Secondary, &Size), EFI_INVALID_LANGUAGE);
}

TEST_F(HiiStringTest, NewStringTakesTheNextIdInEveryLanguage) {
  EFI_STRING_ID Id = 0;
  // German itself ends at id 2, but English reaches 5, so the new id is 6.
  ASSERT_EQ(Str->NewString(Str, H, &Id, "de-DE", nullptr, u"Neu", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Id, 6);  // one past the highest id of any language
  std::u16string Text;
  EXPECT_EQ(Get("de-DE", Id, &Text), EFI_SUCCESS);
  EXPECT_EQ(Text, u"Neu");
  EXPECT_EQ(Get("fr-FR", Id, &Text), EFI_SUCCESS);  // the id is taken there too
  ASSERT_EQ(Str->SetString(Str, H, Id, "fr-FR", u"Nouveau", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get("fr-FR", Id, &Text), EFI_SUCCESS);
  EXPECT_EQ(Text, u"Nouveau");
  EXPECT_EQ(Get("de-DE", Id, &Text), EFI_SUCCESS);
  EXPECT_EQ(Text, u"Neu");
  // SetString changes only ids that are already taken; 7 is one past the highest. For an unknown
  // language it reports EFI_NOT_FOUND, where GetString reports EFI_INVALID_LANGUAGE.
  EXPECT_EQ(Str->SetString(Str, H, 7, "fr-FR", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Str->SetString(Str, H, 1, "ja-JP", u"x", nullptr), EFI_NOT_FOUND);
}

TEST_F(HiiStringTest, ChangesShowInTheExportedPackages) {
  EFI_STRING_ID Id = 0;
  // Id 3 lies in a gap of the English package but below the list's highest id, so it can be
  // filled.
  ASSERT_EQ(Str->SetString(Str, H, 3, "en-US", u"Third", nullptr), EFI_SUCCESS);
  ASSERT_EQ(Str->NewString(Str, H, &Id, "it-IT", u"Italiano", u"Ciao", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Id, 7);  // 6 names the new language
  Bytes List = Export(H);
  host::hii::PackageListInfo Info;
  ASSERT_EQ(host::hii::ReadPackageList(List.data(), List.size(), &Info), EFI_SUCCESS);
  ASSERT_EQ(Info.Packages.size(), 4u);
  host::hii::StringPackage English, Italian;
  ASSERT_EQ(host::hii::ReadStringPackage(List.data() + Info.Packages[0].Offset, Info.Packages[0].Length, &English),
            EFI_SUCCESS);
  EXPECT_EQ(English.Strings[3].Text, u"Third");
  // The Italian text shows up in the English package too, because a new string is entered for each
  // language.
  EXPECT_EQ(English.Strings[7].Text, u"Ciao");
  ASSERT_EQ(host::hii::ReadStringPackage(List.data() + Info.Packages[3].Offset, Info.Packages[3].Length, &Italian),
            EFI_SUCCESS);
  EXPECT_EQ(Italian.Language, "it-IT");
  EXPECT_EQ(Italian.LanguageName, 6);
  EXPECT_EQ(Italian.Strings[6].Text, u"Italiano");
  EXPECT_EQ(Languages(), "en-US;de-DE;fr-FR;it-IT");
}

TEST_F(HiiStringTest, FontInformationTravelsWithAString) {
  // EFI_FONT_INFO ends in a name of open length, hence the larger aligned buffer. The local Font
  // hides the fixture's font protocol in this test.
  alignas(EFI_FONT_INFO) uint8_t Buffer[64] = {};
  auto *Font = (EFI_FONT_INFO *)Buffer;
  Font->FontStyle = EFI_HII_FONT_STYLE_BOLD;
  Font->FontSize = 19;
  // Four characters and the NUL, two bytes each, make 10.
  std::memcpy(Font->FontName, u"Mono", 10);
  EFI_STRING_ID Id = 0;
  ASSERT_EQ(Str->NewString(Str, H, &Id, "en-US", nullptr, u"Bold", Font), EFI_SUCCESS);
  CHAR16 Text[8];
  UINTN Size = sizeof Text;
  EFI_FONT_INFO *Out = nullptr;
  ASSERT_EQ(Str->GetString(Str, "en-US", H, Id, Text, &Size, &Out), EFI_SUCCESS);
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Out->FontStyle, (UINT32)EFI_HII_FONT_STYLE_BOLD);
  EXPECT_EQ(std::u16string(Out->FontName), u"Mono");
  M->BootServices()->FreePool(Out);
  Size = sizeof Text;
  ASSERT_EQ(Str->GetString(Str, "en-US", H, 1, Text, &Size, &Out), EFI_SUCCESS);
  // Out still held the freed block's address before this call, so null shows that the call itself
  // cleared it.
  EXPECT_EQ(Out, nullptr);
}

TEST_F(HiiStringTest, AListWithoutStringsHasNoLanguages) {
  EFI_HII_HANDLE Empty = Add(BuildPackageList(kOtherGuid, {}));
  UINTN Size = 0;
  EXPECT_EQ(Str->GetLanguages(Str, Empty, nullptr, &Size), EFI_BUFFER_TOO_SMALL);
  // An empty language list is just its NUL.
  EXPECT_EQ(Size, 1u);
  std::u16string Text;
  EXPECT_EQ(Get("en-US", 1, &Text, Empty), EFI_INVALID_LANGUAGE);
  EFI_STRING_ID Id = 0;
  // The language is new here as well, but without a language name no id is used for one, so the
  // string gets 1.
  ASSERT_EQ(Str->NewString(Str, Empty, &Id, "en-US", nullptr, u"First", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Id, 1);
}

TEST_F(HiiStringTest, NewStringRefusesToGoPastTheLastId) {
  // 0xFFFF is the largest 16-bit id, and the next would wrap to 0. The refused call has to leave
  // both Id and the existing string unchanged.
  EFI_HII_HANDLE Full = Add(BuildPackageList(kOtherGuid, {BuildStringPackage("en-US", {{0xFFFF, u"last"}})}));
  EFI_STRING_ID Id = 0;
  EXPECT_EQ(Str->NewString(Str, Full, &Id, "en-US", nullptr, u"one more", nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Id, 0);
  std::u16string Text;
  EXPECT_EQ(Get("en-US", 0xFFFF, &Text, Full), EFI_SUCCESS);
  EXPECT_EQ(Text, u"last");
}

}  // namespace
}  // namespace hiitest
