/*
 * Checks the parser that turns a string source into per-language id-to-text maps plus a list of
 * named ids, along with the two functions that use its result: one demands a complete language,
 * the other writes a header of ids. Accepted sources are compared through the maps, and refused
 * ones through the file and line at the start of the message. The last test feeds damaged sources
 * through parser, package builder and reader in turn, and expects each to either refuse with an
 * Error or preserve the texts.
 */
#include "StringSource.h"

#include <gtest/gtest.h>

#include <map>

#include "../DamagedText.h"
#include "hii/PackageReader.h"

namespace hiitool {
namespace {

// The result refers into S, so it must not be used after S is reassigned or destroyed. For an
// unknown code the test is marked failed and a static empty entry is returned, which keeps the
// reference valid.
const LanguageStrings &Lang(const StringSource &S, const std::string &Code) {
  for (const LanguageStrings &L : S.Languages)
    if (L.Language == Code) return L;
  ADD_FAILURE() << "no language " << Code;
  static LanguageStrings None;
  return None;
}

TEST(StringSourceTest, ReadsLanguagesIdsAndTexts) {
  // The literal is split after \xA7 because a hex escape in C++ takes every hex digit that follows
  // and would swallow the "a" of "ais".
  StringSource S = ParseStringSource(
      "// the setup strings\n"
      "#language en-US \"English\"\n"
      "#language fr-FR \"Fran\xC3\xA7" "ais\"   // UTF-8 in the source\n"
      "\n"
      "#string STR_TITLE 3\n"
      "en-US \"KVT UEFI BIOS Utility\"\n"
      "fr-FR \"Utilitaire\"\n"
      "#string STR_NEXT\n"
      "en-US \"next\"\n"
      "#string STR_FAR 0x100\n"
      "fr-FR \"loin\"\n",
      "s.txt");
  ASSERT_EQ(S.Languages.size(), 2u);
  EXPECT_EQ(S.Languages[0].Language, "en-US");
  const LanguageStrings &En = Lang(S, "en-US"), &Fr = Lang(S, "fr-FR");
  // Without a #name-id line, the quoted names after #language go to id 1.
  EXPECT_EQ(En.LanguageName, 1);
  EXPECT_EQ(En.Strings.at(1), u"English");
  EXPECT_EQ(Fr.Strings.at(1), u"Fran\u00E7ais");
  EXPECT_EQ(En.Strings.at(3), u"KVT UEFI BIOS Utility");
  EXPECT_EQ(En.Strings.at(4), u"next");  // one past the highest id so far
  EXPECT_EQ(Fr.Strings.count(4), 0u);    // left out: a skip in the fr-FR package
  EXPECT_EQ(Fr.Strings.at(0x100), u"loin");
  EXPECT_EQ(En.Strings.count(0x100), 0u);
  ASSERT_EQ(S.Names.size(), 3u);
  EXPECT_EQ(S.Names[1].Name, "STR_NEXT");
  EXPECT_EQ(S.Names[1].Id, 4);
  EXPECT_EQ(S.Names[2].Line, 10);
}

TEST(StringSourceTest, EscapesContinuationsAndColourSequences) {
  // The doubled backslashes reach the parser as single ones, so it is the parser's escapes that
  // are tested here, not the compiler's.
  StringSource S = ParseStringSource(
      "#language en-US\n"
      "#string STR_A 1\n"
      "en-US \"a\\nb\\t\\\"q\\\" \\\\ \\u00E9\\u4E2D\" \"+more\"\n"
      "      \"and the next line\"\n"
      "#string STR_COLOUR\n"
      "en-US \"\\e[1;37;40mWhite\\x1B[0m\"\n",
      "s.txt");
  const LanguageStrings &En = Lang(S, "en-US");
  // Quoted pieces are joined with nothing between them, both on one line and across lines, hence
  // "+moreand".
  EXPECT_EQ(En.Strings.at(1), u"a\nb\t\"q\" \\ \u00E9\u4E2D+moreand the next line");
  // STR_COLOUR gets id 2, one after STR_A. Both spellings of the escape character, \e and \x1B,
  // give the same code unit.
  EXPECT_EQ(En.Strings.at(2), u"\x1B[1;37;40mWhite\x1B[0m");
}

TEST(StringSourceTest, NameIdPlacesTheLanguageNames) {
  StringSource S = ParseStringSource(
      "#name-id 7\n#language en-US \"English\"\n#language de-DE \"Deutsch\"\n"
      "#string STR_A\nen-US \"a\"\n",
      "s.txt");
  EXPECT_EQ(Lang(S, "de-DE").Strings.at(7), u"Deutsch");
  EXPECT_EQ(Lang(S, "de-DE").LanguageName, 7);
  // The name id counts as used, so automatic numbering goes on from 7 to 8.
  EXPECT_EQ(S.Names[0].Id, 8);  // above the name id
  // Id 0 means that no name is stored: nothing is reserved, and the first string may take id 1.
  S = ParseStringSource("#name-id 0\n#language en-US\n#string STR_A\nen-US \"a\"\n", "s.txt");
  EXPECT_EQ(S.Names[0].Id, 1);
  EXPECT_EQ(Lang(S, "en-US").LanguageName, 0);
}

TEST(StringSourceTest, TheNameIdMayBeWrittenAsAStringInstead) {
  // Neither language has a quoted name, so id 1 is free for a #string. LanguageName still points
  // to id 1, so the packages find their names there.
  StringSource S = ParseStringSource(
      "#language en-US\n#language ko-KR\n#string STR_LANGUAGE 1\nen-US \"English\"\nko-KR \"\xED\x95\x9C\"\n",
      "s.txt");
  EXPECT_EQ(Lang(S, "ko-KR").LanguageName, 1);
  EXPECT_EQ(Lang(S, "ko-KR").Strings.at(1), u"\uD55C");
}

TEST(StringSourceTest, ErrorsNameFileAndLine) {
  // Message is the start of the expected text, not all of it, so a case can stop before the
  // details. Line numbers point at the offending line, except where something is missing or
  // clashes later: a string without text is reported at its #string, and a name clash at its
  // #language.
  struct Case {
    const char *Source;
    const char *Message;
  } Cases[] = {
      {"#language en-US\n#string A 1\nen-US \"x\"\n#string B 1\nen-US \"y\"\n",
       "f.txt:4: string id 1 of B is already taken on line 2"},
      {"#language en-US\n#string A 1\nen-US \"x\"\n#string A 2\n", "f.txt:4: A is already defined on line 2"},
      {"#language en-US\n#string A\nen-US \"x\"\nen-US \"y\"\n", "f.txt:4: A already has a en-US text on line 3"},
      {"#language en-US\n#string A\nfr-FR \"x\"\n", "f.txt:3: language fr-FR is not declared"},
      {"#language en-US\nen-US \"x\"\n", "f.txt:2: a text line needs a #string above it"},
      {"#language en-US\n#string A\nen-US \"open\n", "f.txt:3: the quoted text is not closed"},
      {"#language en-US\n#string A\nen-US \"\\q\"\n", "f.txt:3: unknown escape \\q"},
      {"#language en-US\n#string A\nen-US \"\\u12\"\n", "f.txt:3: \\u needs 4 hex digits"},
      {"#language en-US\n#string A\nen-US \"\\u0000\"\n", "f.txt:3: a text may not hold NUL"},
      {"#language en-US\n#string A\nen-US \"\\uD800\"\n", "f.txt:3: a text may not hold the surrogate U+D800"},
      {"#language en-US\n#string A\nen-US \"\xF0\x9F\x98\x80\"\n", "f.txt:3: U+1F600 lies outside UCS-2"},
      {"#language en-US\n#string A\nen-US \"\xC3\"\n", "f.txt:3: the line is not valid UTF-8"},
      {"#language en-US\n#string A\nen-US \"\xC0\xAF\"\n", "f.txt:3: the line is not valid UTF-8"},
      {"#language en-US\n#string A\nen-US \"a\x01\"\n", "f.txt:3: a control character inside quotes"},
      {"#language en-US\n#string A 0\n", "f.txt:2: string id 0 of A is not in 1..65535"},
      {"#language en-US\n#string A 65536\n", "f.txt:2: string id 65536 of A is not in 1..65535"},
      {"#language en-US\n#string A 65535\nen-US \"a\"\n#string B\n", "f.txt:4: string id 65536 of B"},
      {"#language en-US\n#string 9A\n", "f.txt:2: string name '9A' is not an identifier"},
      {"#language en-US\n#string A 12x\n", "f.txt:2: the string id '12x' is not a number"},
      {"#language en-US\n#string A\n", "f.txt:2: A has no text in any language"},
      {"#language en-US\n#language EN-us\n", "f.txt:2: language EN-us is declared twice"},
      {"#language en_US\n", "f.txt:1: language code 'en_US' may hold only"},
      {"#language en-US \"English\"\n#string S 1\nen-US \"x\"\n",
       "f.txt:1: the name of en-US goes to id 1, which the #string on line 2 also uses"},
      {"#language en-US\n#name-id 2\n", "f.txt:2: #name-id must come before the first #language"},
      {"#name-id 0\n#language en-US \"English\"\n", "f.txt:2: a language name needs a #name-id other than 0"},
      {"#strings A\n", "f.txt:1: unknown directive #strings"},
      {"#language en-US\n#string A\n\"x\"\n", "f.txt:3: a quoted continuation needs a text line above it"},
      {"#language en-US\n#string A\nen-US \"a\" b\n", "f.txt:3: the en-US text must be quoted"},
      {"#language en-US\n#string A\nen-US\n", "f.txt:3: the en-US text is missing"},
  };
  for (const Case &C : Cases) {
    // The source must throw; coming back normally is a failure. An exception of another type is
    // not caught here and fails the test too.
    try {
      ParseStringSource(C.Source, "f.txt");
      ADD_FAILURE() << "accepted: " << C.Source;
    } catch (const Error &E) {
      // With a start position of 0, rfind can match only at the beginning, so this is a prefix
      // test.
      EXPECT_EQ(std::string(E.what()).rfind(C.Message, 0), 0u) << E.what() << "\nexpected: " << C.Message;
    }
  }
}

TEST(StringSourceTest, CarriageReturnsAndAByteOrderMarkAreAccepted) {
  // The mark must be dropped before the first directive is recognised, and the carriage return
  // must not count as text after the closing quote.
  StringSource S = ParseStringSource("\xEF\xBB\xBF#language en-US\r\n#string A\r\nen-US \"x\"\r\n", "s.txt");
  EXPECT_EQ(Lang(S, "en-US").Strings.at(1), u"x");
}

TEST(StringSourceTest, RequireListsEveryStringWithoutTheLanguage) {
  StringSource S = ParseStringSource(
      "#language en-US\n#language fr-FR\n#string A\nen-US \"a\"\nfr-FR \"a\"\n#string B\nfr-FR \"b\"\n#string C\n"
      "fr-FR \"c\"\n",
      "s.txt");
  // The language is matched without regard to case: the source declares fr-FR.
  EXPECT_NO_THROW(RequireLanguage(S, "fr-fr", "s.txt"));
  try {
    RequireLanguage(S, "en-US", "s.txt");
    ADD_FAILURE();
  } catch (const Error &E) {
    // All missing texts are gathered into one message, one per line, each with the line of its
    // #string. A is absent because it has an en-US text.
    EXPECT_STREQ(E.what(), "s.txt:6: B has no en-US text\ns.txt:8: C has no en-US text");
  }
  // A language that the source never declares is refused as well.
  EXPECT_THROW(RequireLanguage(S, "ja-JP", "s.txt"), Error);
}

TEST(StringSourceTest, HeaderDefinesEveryId) {
  StringSource S = ParseStringSource("#language en-US\n#string STR_A 3\nen-US \"a\"\n#string STR_B\nen-US \"b\"\n", "s");
  std::string H = StringIdHeader(S, "strings.txt", "board");
  EXPECT_NE(H.find("#pragma once"), std::string::npos);
  EXPECT_NE(H.find("namespace board {"), std::string::npos);
  // STR_B has no number in the source and gets 4, one after STR_A; the header lists the ids in
  // source order.
  EXPECT_NE(H.find("constexpr EFI_STRING_ID STR_A = 3;\nconstexpr EFI_STRING_ID STR_B = 4;\n"), std::string::npos);
  // An empty namespace name leaves the constants without a namespace around them.
  EXPECT_EQ(StringIdHeader(S, "s", "").find("namespace"), std::string::npos);
}

}  // namespace
}  // namespace hiitool

namespace hiitool {
namespace {

// Damaged sources are refused with an Error or parse into packages; nothing
// else may come out of the parser.
TEST(StringSourceTest, DamagedSourcesGiveErrorsOnly) {
  const std::string Good =
      "#name-id 1\n#language en-US \"English\"\n#language fr-FR \"Fran\xC3\xA7" "ais\"\n"
      "#string STR_A 3\nen-US \"a\\n\\u00E9\\e[0m\" \"b\"\n      \"c\"\nfr-FR \"x\"\n#string STR_B\nen-US \"\\x1B\"\n";
  toolstest::DamagedText Damaged(Good, "#\"\\ \n0x9azAZ-_;/\xC3\xA9\xFF", 1234);
  for (int Round = 0; Round < 3000; Round++) {
    std::string S = Damaged.Next();
    StringSource Src;
    try {
      Src = ParseStringSource(S, "f.txt");
    } catch (const Error &E) {
      // A parser error has to name a line of the damaged text itself, so the text is passed along
      // for the check.
      toolstest::ExpectNamesALineOf(E.what(), "f.txt", S);
      continue;
    }
    std::vector<Bytes> Packages;
    // A source can parse and still be refused by the package builder. That error knows no source
    // line, so only a non-empty message is asked for.
    try {
      Packages = BuildStringPackages(Src.Languages);
    } catch (const Error &E) {
      EXPECT_NE(std::string(E.what()), "") << S;
      continue;
    }
    // What parsed reads back from the packages as it was written.
    ASSERT_EQ(Packages.size(), Src.Languages.size()) << S;
    // Packages come in the order of the languages, so one index serves both.
    for (size_t L = 0; L < Packages.size(); L++) {
      host::hii::StringPackage Read;
      ASSERT_EQ(host::hii::ReadStringPackage(Packages[L].data(), Packages[L].size(), &Read), EFI_SUCCESS) << S;
      EXPECT_EQ(Read.Language, Src.Languages[L].Language) << S;
      // The reader's entries hold more than the text, so they are reduced to a plain id-to-text
      // map. Comparing whole maps also catches an extra id or a skipped one that came back as an
      // empty string.
      std::map<EFI_STRING_ID, std::u16string> Texts;
      for (const auto &[Id, Entry] : Read.Strings) Texts[Id] = Entry.Text;
      EXPECT_EQ(Texts, Src.Languages[L].Strings) << S;
    }
  }
}

}  // namespace
}  // namespace hiitool
