#include <string>

#include "BootFixture.h"
#include "boot/LanguageTable.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

// The driver's own strings registered, the language slots connected, and
// the variables of the case set.
class LanguageTableTest : public BootTest {
 protected:
  LanguageTableTest() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    gStoreExternals.SetHiiStringForLanguage = SetHiiStringForLanguage;
  }
  void SetGlobal(const CHAR16 *Name, const std::string &Value) {
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    UINT32 Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, &Global, Attributes, Value.size(), (VOID *)Value.data()),
              EFI_SUCCESS);
  }
  static std::string Ascii(UINTN I) { return PlatformLanguageAscii(I) ? PlatformLanguageAscii(I) : "<none>"; }
  static std::u16string Unicode(UINTN I) {
    return PlatformLanguageUnicode(I) ? (const char16_t *)PlatformLanguageUnicode(I) : u"<none>";
  }
  static std::u16string Name(UINTN I) {
    const CHAR16 *N = gLanguageTable.Table[I].Name;
    return N ? (const char16_t *)N : u"<none>";
  }
  // The name id of entry I in language L.
  static std::u16string NameIn(UINTN I, const char16_t *L) {
    CHAR16 *S = GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, gLanguageTable.Table[I].NameId, (const CHAR16 *)L);
    std::u16string Text = S ? (const char16_t *)S : u"<none>";
    FreePool(S);
    return Text;
  }
};

TEST_F(LanguageTableTest, ThreeCodesGiveThreeLanguagesNamedInTheirOwnLanguage) {
  SetGlobal(u"PlatformLangCodes", std::string("en-US;de-DE;ko-KR") + '\0');
  InitPlatformLanguages();
  ASSERT_EQ(PlatformLanguageCount(), 3u);
  const char *Codes[] = {"en-US", "de-DE", "ko-KR"};
  const char16_t *UCodes[] = {u"en-US", u"de-DE", u"ko-KR"};
  const char16_t *Names[] = {u"English", u"Deutsch", u"한국어"};
  for (UINTN I = 0; I < 3; I++) {
    EXPECT_EQ(Ascii(I), Codes[I]);
    EXPECT_EQ(Unicode(I), UCodes[I]);
    EXPECT_EQ(Name(I), Names[I]);
    ASSERT_NE(gLanguageTable.Table[I].NameId, 0xFFFF);
    // Each name is there in every language of the table.
    for (const char16_t *L : UCodes) EXPECT_EQ(NameIn(I, L), Names[I]) << I;
  }
  EXPECT_EQ(Ascii(3), "<none>");
  EXPECT_EQ(Unicode(3), u"<none>");
}

TEST_F(LanguageTableTest, EmptyPiecesAndAMissingTerminatorAreTolerated) {
  SetGlobal(u"PlatformLangCodes", ";;fr-FR;;ja-JP;");  // no NUL at the end
  InitPlatformLanguages();
  ASSERT_EQ(PlatformLanguageCount(), 2u);
  EXPECT_EQ(Ascii(0), "fr-FR");
  EXPECT_EQ(Ascii(1), "ja-JP");
  EXPECT_EQ(Name(0), u"Français");
}

TEST_F(LanguageTableTest, PlatformLangStandsInForTheListAndEnglishForBoth) {
  SetGlobal(u"PlatformLang", std::string("de-DE") + '\0');
  InitPlatformLanguages();
  ASSERT_EQ(PlatformLanguageCount(), 1u);
  EXPECT_EQ(Ascii(0), "de-DE");
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 0, 0, nullptr);
  SetGlobal(u"PlatformLangCodes", std::string(1, '\0'));  // empty
  InitPlatformLanguages();
  ASSERT_EQ(PlatformLanguageCount(), 1u);
  EXPECT_EQ(Ascii(0), "en-US");
  EXPECT_EQ(Unicode(0), u"en-US");
  EXPECT_EQ(Name(0), u"English");
}

TEST_F(LanguageTableTest, BuildingAgainFreesTheTableBefore) {
  SetGlobal(u"PlatformLangCodes", "en-US;fr-FR");
  InitPlatformLanguages();
  FreePlatformLanguages();
  uint64_t Empty = host::GetPoolStats().LiveBlocks;
  InitPlatformLanguages();
  uint64_t Built = host::GetPoolStats().LiveBlocks;
  InitPlatformLanguages();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Built);
  FreePlatformLanguages();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Empty);
}

TEST_F(LanguageTableTest, OutOfPoolLeavesTheTableAsFarAsItWasBuilt) {
  SetGlobal(u"PlatformLangCodes", "en-US;fr-FR");
  host::PoolFailAllocationsAbove(8);  // the table itself cannot be had
  InitPlatformLanguages();
  host::PoolClearFailures();
  EXPECT_EQ(PlatformLanguageCount(), 0u);
  EXPECT_EQ(Ascii(0), "<none>");
}

TEST_F(LanguageTableTest, TheSlotsOfTheTextScreensAndTheStoreReadTheTable) {
  SetGlobal(u"PlatformLangCodes", "en-US;fr-FR");
  gTextUiExternals.InitPlatformLanguages();
  EXPECT_EQ(std::u16string((const char16_t *)gStoreExternals.LanguageUnicodeCode(1)), u"fr-FR");
  EXPECT_EQ(gStoreExternals.LanguageCount(), 2u);
  EXPECT_STREQ(gStoreExternals.LanguageCode(0), "en-US");
  EXPECT_EQ(gStoreExternals.LanguageCode(2), nullptr);
}

}  // namespace
