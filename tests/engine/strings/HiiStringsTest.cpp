#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../HiiFixture.h"
#include "SetupStringIds.h"
#include "core/Pool.h"
#include "core/UnicodeCollation.h"
#include "engine/strings/HiiStrings.h"

namespace {

using hiitool::LanguageStrings;

std::string Copy(CHAR8 *S) {
  if (S == nullptr) return "<none>";
  std::string Text(S);
  FreePool(S);
  return Text;
}

TEST(ChooseBestLanguage, CompletePartialAndNoMatches) {
  host::Machine M{host::MachineConfig{}};
  ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  struct Case {
    const char *Supported;
    std::vector<const char *> Candidates;
    const char *Expected;
  };
  const Case Cases[] = {
      {"en-US;fr-FR", {"fr-FR"}, "fr-FR"},
      {"en-US;fr-FR", {"en"}, "en-US"},                       // a prefix matches completely
      {"en-US;de-DE;de-AT", {"de-CH"}, "de-AT"},              // the last partial match wins
      {"de-DE;en-US;de-AT", {"de-AT"}, "de-AT"},              // a complete match beats an earlier partial one
      {"en-US;de-DE", {"en-GB"}, "en-US"},                    // partial past the '-'
      {"en-US;de-DE", {"fr-FR"}, "<none>"},                   // nothing in common
      {"en-US", {"en-US-x"}, "en-US"},                        // longer than the code: partly, past a '-'
      {"en", {"en-US"}, "<none>"},                            // differing at its first '-'
      {"en-US;fr-FR", {"fr-FR;en-US"}, "fr-FR"},              // a candidate ends at ';'
      {"en-US;fr-FR", {"ja-JP", "fr-FR", "en-US"}, "fr-FR"},  // the first candidate that matches decides
      {"en-US;fr-FR", {"", "en-US"}, "en-US"},                // an empty candidate names no language
      {"", {"en-US"}, "<none>"},
  };
  for (const Case &C : Cases) {
    std::vector<const CHAR8 *> List(C.Candidates.begin(), C.Candidates.end());
    EXPECT_EQ(Copy(ChooseBestLanguageFrom(C.Supported, List.data(), List.size())), C.Expected)
        << C.Supported << " / " << C.Candidates[0];
    // The variadic form ends at its NULL.
    if (List.size() == 1) {
      EXPECT_EQ(Copy(ChooseBestLanguage(C.Supported, List[0], nullptr)), C.Expected);
    }
  }
  EXPECT_EQ(Copy(ChooseBestLanguage("en-US;fr-FR", "ja-JP", "fr", nullptr, "en-US")), "fr-FR");
  EXPECT_EQ(Copy(ChooseBestLanguage("en-US;fr-FR", "ja-JP", nullptr, "en-US")), "<none>");
  const CHAR8 *WithNull[] = {nullptr, "en"};
  EXPECT_EQ(Copy(ChooseBestLanguageFrom("en-US", WithNull, 2)), "en-US");
  DriverLibDestructor();
}

class HiiStringsTest : public HiiTest {
 protected:
  // Id 1 in every language, id 2 only in en-US, id 3 only in de-DE.
  EFI_HII_HANDLE EnglishGerman() {
    return AddPackages({{"en-US", 0, {{1, u"one"}, {2, u"two"}}}, {"de-DE", 0, {{1, u"eins"}, {3, u"drei"}}}});
  }
};

TEST_F(HiiStringsTest, TheCurrentLanguageWithItsFallBacks) {
  struct Case {
    const char *What;
    const char *PlatformLang;
    const char16_t *Language;  // GetStringInCurrentLanguage's argument
    EFI_STRING_ID Id;
    const char16_t *Expected;
  };
  const Case Cases[] = {
      {"the current language", "de-DE", nullptr, 1, u"eins"},
      {"a language the package lacks falls to en-US", "fr-FR", nullptr, 1, u"one"},
      {"a string the language lacks falls to en-US", "de-DE", nullptr, 2, u"two"},
      {"a string only the current language has", "de-DE", nullptr, 3, u"drei"},
      {"en-US has no string 3", "en-US", nullptr, 3, u"<none>"},
      {"a given language beats the current one", "en-US", u"de-DE", 1, u"eins"},
      {"a given language the package lacks", "de-DE", u"ja-JP", 1, u"eins"},
      {"no such id", "en-US", nullptr, 9, u"<none>"},
  };
  EFI_HII_HANDLE Handle = EnglishGerman();
  for (const Case &C : Cases) {
    ResetLanguageCaches();
    SetPlatformLang(C.PlatformLang);
    EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, C.Id, (const CHAR16 *)C.Language)), C.Expected) << C.What;
  }
}

TEST_F(HiiStringsTest, PartialMatchesPickTheLastOneInListOrder) {
  EFI_HII_HANDLE Handle =
      AddPackages({{"en-US", 0, {{1, u"en"}}}, {"de-DE", 0, {{1, u"de"}}}, {"de-AT", 0, {{1, u"at"}}}});
  SetPlatformLang("de-CH");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"at");
}

TEST_F(HiiStringsTest, APackageWithoutEnglishAnswersInItsFirstLanguage) {
  EFI_HII_HANDLE Handle = AddPackages({{"ja-JP", 0, {{1, u"ichi"}}}, {"ko-KR", 0, {{1, u"hana"}}}});
  SetPlatformLang("fr-FR");
  CHAR16 Buffer[16];
  UINTN Size = sizeof Buffer;
  ASSERT_EQ(GetHiiString(Handle, 1, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"ichi");
}

TEST_F(HiiStringsTest, WithoutPlatformLangTheLanguageIsEnglishButTheFetcherHasNone) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  SetPlatformLang(nullptr);
  EXPECT_STREQ(GetPlatformLanguage(TRUE), "en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"<none>");
  // With a language given, PlatformLang is not needed.
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, (const CHAR16 *)u"de-DE")), u"eins");
}

TEST_F(HiiStringsTest, TheFetcherKeepsItsLanguageUntilTheFrontEndChangesIt) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  SetPlatformLang("de-DE");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"eins");
  EXPECT_STREQ(gHiiStrings.FetcherLanguage, "de-DE");
  SetPlatformLang("en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"eins");  // the copy still answers
  SetFetcherLanguage("en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"one");
}

TEST_F(HiiStringsTest, ALanguageCodeOfFortyBytesIsUsedButNotKept) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  std::string Long = "de-DE-" + std::string(34, 'x');  // 40 characters
  SetPlatformLang(Long.c_str());
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"eins");
  EXPECT_STREQ(gHiiStrings.FetcherLanguage, "");
  SetPlatformLang("en-US");  // read again on the next fetch
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"one");
  // One character less fits the copy.
  ResetLanguageCaches();
  SetPlatformLang(Long.substr(0, 39).c_str());
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"eins");
  EXPECT_EQ(std::string(gHiiStrings.FetcherLanguage), Long.substr(0, 39));
}

TEST_F(HiiStringsTest, TheProtocolsAreLocatedOnEveryCallAndRoutingOnlyUntilFound) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  SetPlatformLang("en-US");
  EFI_GUID StringGuid = EFI_HII_STRING_PROTOCOL_GUID, RoutingGuid = EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID;
  EFI_HANDLE Services = nullptr;
  UINTN Size = sizeof Services;
  ASSERT_EQ(Bs->LocateHandle(ByProtocol, &StringGuid, nullptr, &Size, &Services), EFI_SUCCESS);
  ASSERT_EQ(Bs->UninstallProtocolInterface(Services, &RoutingGuid, host::HiiConfigRouting()), EFI_SUCCESS);
  EXPECT_EQ(LocateHiiProtocols(), EFI_SUCCESS);  // strings need no routing
  EXPECT_EQ(gHiiStrings.HiiConfigRouting, nullptr);
  ASSERT_EQ(Bs->InstallProtocolInterface(&Services, &RoutingGuid, EFI_NATIVE_INTERFACE, host::HiiConfigRouting()),
            EFI_SUCCESS);
  EXPECT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  EXPECT_EQ(gHiiStrings.HiiConfigRouting, host::HiiConfigRouting());
  // Without HII String every fetch fails until it is back.
  ASSERT_EQ(Bs->UninstallProtocolInterface(Services, &StringGuid, host::HiiString()), EFI_SUCCESS);
  EXPECT_EQ(LocateHiiProtocols(), EFI_NOT_FOUND);
  EXPECT_EQ(gHiiStrings.HiiString, nullptr);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"<none>");
  ASSERT_EQ(Bs->UninstallProtocolInterface(Services, &RoutingGuid, host::HiiConfigRouting()), EFI_SUCCESS);
  EXPECT_EQ(LocateHiiProtocols(), EFI_NOT_FOUND);
  EXPECT_EQ(gHiiStrings.HiiConfigRouting, host::HiiConfigRouting());  // kept once found
  ASSERT_EQ(Bs->InstallProtocolInterface(&Services, &StringGuid, EFI_NATIVE_INTERFACE, host::HiiString()),
            EFI_SUCCESS);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, nullptr)), u"one");
}

TEST_F(HiiStringsTest, GetHiiStringReadsTheLanguageAgainButTheLanguageRoutinesCacheIt) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  CHAR16 Buffer[16];
  UINTN Size = sizeof Buffer;
  SetPlatformLang("de-DE");
  ASSERT_EQ(GetHiiString(Handle, 1, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"eins");
  SetPlatformLang("en-US");
  Size = sizeof Buffer;
  // The cached copy answers GetHiiStringInLanguage without a language ...
  ASSERT_EQ(GetHiiStringInLanguage(Handle, 1, nullptr, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"eins");
  EXPECT_STREQ(GetPlatformLanguage(FALSE), "de-DE");
  // ... and GetHiiString refreshes it.
  Size = sizeof Buffer;
  ASSERT_EQ(GetHiiString(Handle, 1, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"one");
  EXPECT_STREQ(GetPlatformLanguage(FALSE), "en-US");
}

TEST_F(HiiStringsTest, SizesAndBuffersFollowGetString) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  SetPlatformLang("en-US");
  UINTN Size = 0;
  EXPECT_EQ(GetHiiString(Handle, 2, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 4 * sizeof(CHAR16));
  EXPECT_EQ(GetHiiString(Handle, 2, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetHiiString(nullptr, 2, &Size, nullptr), EFI_NOT_FOUND);  // no languages
}

TEST_F(HiiStringsTest, GetHiiStringAllocGrowsTheCallersBuffer) {
  EFI_HII_HANDLE Handle = AddPackages({{"en-US", 0, {{1, u"a"}, {2, u"a much longer text"}}}});
  SetPlatformLang("en-US");
  EFI_STRING Buffer = nullptr;
  UINTN Size = 12345;  // ignored for a NULL buffer
  ASSERT_EQ(GetHiiStringAlloc(Handle, 1, &Size, &Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"a");
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  ASSERT_EQ(GetHiiStringAlloc(Handle, 2, &Size, &Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"a much longer text");
  // The small one was freed (its address may come back for the new one).
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before);
  // A shorter string fits the buffer the caller keeps.
  EFI_STRING Kept = Buffer;
  ASSERT_EQ(GetHiiStringAlloc(Handle, 1, &Size, &Buffer), EFI_SUCCESS);
  EXPECT_EQ(Buffer, Kept);
  // No pool for the bigger buffer: EFI_OUT_OF_RESOURCES and no buffer.
  host::PoolFailAllocationsAbove(30);  // only the buffer for string 2 is that big
  EXPECT_EQ(GetHiiStringAlloc(Handle, 2, &Size, &Buffer), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Buffer, nullptr);
  EXPECT_EQ(Size, 0u);
  host::PoolClearFailures();
  EXPECT_EQ(GetHiiStringAlloc(Handle, 9, &Size, &Buffer), EFI_NOT_FOUND);
}

TEST_F(HiiStringsTest, TheSystemHandleStandsForTheDriversOwnStrings) {
  SetPlatformLang("en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_OK, nullptr)), u"<none>");
  gHiiStrings.SystemHiiHandle = AddSystemPackages();
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_OK, nullptr)), u"Ok");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, 1, (const CHAR16 *)u"ko-KR")), u"한국어");
  // A language without its own text for a string shows the English one.
  EXPECT_EQ(
      Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_SUBMIT_ERROR, (const CHAR16 *)u"ja-JP")),
      u"Submit error");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_CANCEL, (const CHAR16 *)u"de-DE")),
            u"Abbrechen");
}

TEST_F(HiiStringsTest, TheDriversPackagesCoverTheNineLanguagesWithTheirNames) {
  gHiiStrings.SystemHiiHandle = AddSystemPackages();
  ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  EXPECT_EQ(Copy(GetSupportedLanguages(HII_HANDLE_SYSTEM)), "en-US;fr-FR;zh-cht;chs;ja-JP;de-DE;es-ES;ru-RU;ko-KR");
  const std::pair<const char16_t *, const char16_t *> Names[] = {
      {u"en-US", u"English"}, {u"fr-FR", u"Français"}, {u"zh-cht", u"繁體中文"},
      {u"chs", u"简体中文"},  {u"ja-JP", u"日本語"},   {u"de-DE", u"Deutsch"},
      {u"es-ES", u"Español"}, {u"ru-RU", u"Русский"},  {u"ko-KR", u"한국어"},
  };
  for (const auto &[Code, Name] : Names)
    EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, 1, (const CHAR16 *)Code)), Name);
}

// An HII String protocol that answers from a table and records what it was
// asked, for the paths the simulated database does not take.
struct FakeHiiString {
  EFI_HII_STRING_PROTOCOL Protocol;
  std::string Languages = "fr-FR;de-DE";
  std::map<std::string, EFI_STATUS> Refuse;  // language -> status GetString returns
  std::map<std::string, std::u16string> Texts;
  bool RejectNullBuffer = false;
  std::vector<std::string> Asked;
  std::vector<std::pair<std::string, EFI_STRING_ID>> Set;
  UINTN LanguageCalls = 0;

  static FakeHiiString *Self;
  FakeHiiString() {
    Self = this;
    Protocol = {NewString, GetString, SetString, GetLanguages, nullptr};
  }
  static EFI_STATUS EFIAPI GetString(const EFI_HII_STRING_PROTOCOL *, const CHAR8 *Language, EFI_HII_HANDLE,
                                     EFI_STRING_ID, EFI_STRING String, UINTN *Size, EFI_FONT_INFO **) {
    Self->Asked.push_back(Language);
    if (Self->Refuse.count(Language)) return Self->Refuse[Language];
    if (String == nullptr && Self->RejectNullBuffer) return EFI_INVALID_PARAMETER;
    auto It = Self->Texts.find(Language);
    if (It == Self->Texts.end()) return EFI_NOT_FOUND;
    UINTN Needed = (It->second.size() + 1) * 2;
    if (*Size < Needed) {
      *Size = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(String, It->second.c_str(), Needed);
    *Size = Needed;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetLanguages(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, CHAR8 *Buffer, UINTN *Size) {
    Self->LanguageCalls++;
    UINTN Needed = Self->Languages.size() + 1;
    if (*Size < Needed) {
      *Size = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(Buffer, Self->Languages.c_str(), Needed);
    *Size = Needed;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetString(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, EFI_STRING_ID Id,
                                     const CHAR8 *Language, const CHAR16 *, const EFI_FONT_INFO *) {
    Self->Set.push_back({Language, Id});
    return Id == 99 ? EFI_NOT_FOUND : EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI NewString(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, EFI_STRING_ID *Id,
                                     const CHAR8 *Language, const CHAR16 *, const CHAR16 *, const EFI_FONT_INFO *) {
    Self->Set.push_back({Language, 0});
    *Id = 77;
    return EFI_SUCCESS;
  }
};
FakeHiiString *FakeHiiString::Self = nullptr;

TEST_F(HiiStringsTest, AnUnknownLanguageMakesEverySupportedLanguageBeTriedInTurn) {
  FakeHiiString Fake;
  Fake.Refuse["fr-FR"] = EFI_INVALID_LANGUAGE;
  Fake.Texts["de-DE"] = u"hallo";
  gHiiStrings.HiiString = &Fake.Protocol;
  SetPlatformLang("fr-FR");
  CHAR16 Buffer[16];
  UINTN Size = sizeof Buffer;
  ASSERT_EQ(GetHiiString((EFI_HII_HANDLE)1, 1, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"hallo");
  EXPECT_EQ(Fake.Asked, (std::vector<std::string>{"fr-FR", "fr-FR", "de-DE"}));

  // The first answer other than EFI_INVALID_LANGUAGE is the result, a failure too.
  Fake.Asked.clear();
  Fake.Refuse["de-DE"] = EFI_DEVICE_ERROR;
  Size = sizeof Buffer;
  EXPECT_EQ(GetHiiString((EFI_HII_HANDLE)1, 1, &Size, Buffer), EFI_DEVICE_ERROR);
  // When every language is unknown, so is the result.
  Fake.Refuse["de-DE"] = EFI_INVALID_LANGUAGE;
  Size = sizeof Buffer;
  EXPECT_EQ(GetHiiString((EFI_HII_HANDLE)1, 1, &Size, Buffer), EFI_INVALID_LANGUAGE);
}

// Puts the fake's functions into the located protocol instance for the
// test's duration, since the string routines locate the protocol again.
struct StringProtocolSwap {
  EFI_HII_STRING_PROTOCOL *Target;
  EFI_HII_STRING_PROTOCOL Saved;
  StringProtocolSwap(EFI_HII_STRING_PROTOCOL *T, const FakeHiiString &Fake) : Target(T), Saved(*T) {
    *Target = Fake.Protocol;
  }
  ~StringProtocolSwap() { *Target = Saved; }
};

TEST_F(HiiStringsTest, TheFetcherAsksAgainWithATwoByteBufferWhenNoneIsRefused) {
  FakeHiiString Fake;
  Fake.Languages = "en-US";
  Fake.Texts["en-US"] = u"text";
  Fake.RejectNullBuffer = true;
  ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  StringProtocolSwap Swap(gHiiStrings.HiiString, Fake);
  SetPlatformLang("en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage((EFI_HII_HANDLE)1, 1, nullptr)), u"text");
  // The language answered neither way: en-US is asked directly, which has
  // no such string either.
  Fake.Refuse["en-US"] = EFI_NOT_FOUND;
  EXPECT_EQ(Take(GetStringInCurrentLanguage((EFI_HII_HANDLE)1, 1, nullptr)), u"<none>");
}

TEST_F(HiiStringsTest, SetHiiStringForLanguageSetsOrAddsInTheBestLanguage) {
  EFI_HII_HANDLE Handle = EnglishGerman();
  SetPlatformLang("de-DE");
  EXPECT_EQ(SetHiiStringForLanguage(Handle, 1, (const CHAR16 *)u"de", (const CHAR16 *)u"EINS"), 1);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, (const CHAR16 *)u"de-DE")), u"EINS");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, (const CHAR16 *)u"en-US")), u"one");
  UINT16 NewId = SetHiiStringForLanguage(Handle, 0, (const CHAR16 *)u"en-US", (const CHAR16 *)u"new");
  ASSERT_NE(NewId, HII_STRING_ID_NONE);
  EXPECT_GT(NewId, 3);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, NewId, (const CHAR16 *)u"en-US")), u"new");
  // Failures change nothing.
  EXPECT_EQ(SetHiiStringForLanguage(Handle, 1, (const CHAR16 *)u"ja-JP", (const CHAR16 *)u"x"), HII_STRING_ID_NONE);
  EXPECT_EQ(SetHiiStringForLanguage(Handle, 1, (const CHAR16 *)u"en-US", nullptr), HII_STRING_ID_NONE);
  EXPECT_EQ(SetHiiStringForLanguage(Handle, 500, (const CHAR16 *)u"en-US", (const CHAR16 *)u"x"), HII_STRING_ID_NONE);
  EXPECT_EQ(SetHiiStringForLanguage(nullptr, 1, (const CHAR16 *)u"en-US", (const CHAR16 *)u"x"), HII_STRING_ID_NONE);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(Handle, 1, (const CHAR16 *)u"en-US")), u"one");
}

TEST_F(HiiStringsTest, SetHiiStringForLanguageReadsALongLanguageListAgain) {
  FakeHiiString Fake;
  ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  std::string Many;
  for (int I = 0; I < 900; I++) Many += "xx-" + std::to_string(I % 10) + ";";
  Fake.Languages = Many + "de-DE";  // past the first 4096 bytes
  ASSERT_GT(Fake.Languages.size(), 4096u);
  StringProtocolSwap Swap(gHiiStrings.HiiString, Fake);
  EXPECT_EQ(SetHiiStringForLanguage((EFI_HII_HANDLE)1, 5, (const CHAR16 *)u"de-DE", (const CHAR16 *)u"x"), 5);
  EXPECT_EQ(Fake.LanguageCalls, 2u);
  EXPECT_EQ(Fake.Set, (std::vector<std::pair<std::string, EFI_STRING_ID>>{{"de-DE", 5}}));
  EXPECT_EQ(SetHiiStringForLanguage((EFI_HII_HANDLE)1, 0, (const CHAR16 *)u"de-DE", (const CHAR16 *)u"x"), 77);
  EXPECT_EQ(SetHiiStringForLanguage((EFI_HII_HANDLE)1, 99, (const CHAR16 *)u"de-DE", (const CHAR16 *)u"x"),
            HII_STRING_ID_NONE);
  // An empty list chooses nothing.
  Fake.Languages = "";
  EXPECT_EQ(SetHiiStringForLanguage((EFI_HII_HANDLE)1, 5, (const CHAR16 *)u"de-DE", (const CHAR16 *)u"x"),
            HII_STRING_ID_NONE);
}

}  // namespace

namespace {

TEST_F(HiiStringsTest, TheCollationLookupFallsBackToTheOlderProtocol) {
  EFI_UNICODE_COLLATION_PROTOCOL *Found = nullptr;
  EXPECT_EQ(LocateUnicodeCollation(&Found), EFI_NOT_FOUND);
  EXPECT_EQ(Found, nullptr);
  EFI_HANDLE Handle = host::InstallUnicodeCollationProtocol();
  ASSERT_NE(Handle, nullptr);
  EFI_GUID Newer = EFI_UNICODE_COLLATION_PROTOCOL2_GUID, Older = EFI_UNICODE_COLLATION_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Handle, &Newer, &Interface), EFI_SUCCESS);
  EXPECT_EQ(LocateUnicodeCollation(&Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Interface);
  // Only the older one: the same layout serves.
  ASSERT_EQ(Bs->UninstallProtocolInterface(Handle, &Newer, Interface), EFI_SUCCESS);
  EFI_HANDLE OlderHandle = nullptr;  // the emptied handle is gone
  ASSERT_EQ(Bs->InstallProtocolInterface(&OlderHandle, &Older, EFI_NATIVE_INTERFACE, Interface), EFI_SUCCESS);
  Found = nullptr;
  EXPECT_EQ(LocateUnicodeCollation(&Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Interface);
  EXPECT_EQ(LocateUnicodeCollation(nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
