/*
 * Checks the string package builder in two ways: against exact expected bytes, and by reading its
 * output back with the host's package reader. Ids are not stored in a package but follow from the
 * position of the blocks, so much of the checking is about skip blocks and about packages of
 * different languages ending at the same id. The remaining tests cover how packages are joined
 * into a list and which input is refused with an Error. Read and Blocks give the tests the parsed
 * and the raw view of the same package.
 */
#include "StringPackage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "PackageList.h"
#include "hii/PackageReader.h"

namespace hiitool {
namespace {

constexpr EFI_GUID kList = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

// A failed read is recorded but does not stop the test; the caller then gets whatever the reader
// left in Out.
host::hii::StringPackage Read(const Bytes &P) {
  host::hii::StringPackage Out;
  EXPECT_EQ(host::hii::ReadStringPackage(P.data(), P.size(), &Out), EFI_SUCCESS);
  return Out;
}

// The blocks after the header of a package in the given language.
Bytes Blocks(const Bytes &P, const std::string &Language) {
  // The language code is stored with its NUL right after the fixed part: 46 + 5 + 1 = 52 for
  // "en-US".
  size_t Start = EFI_HII_STRING_PACKAGE_FIXED_SIZE + Language.size() + 1;
  return Bytes(P.begin() + (long)Start, P.end());
}

TEST(StringPackageTest, HeaderAndBlocksAreLaidOutExactly) {
  Bytes P = BuildStringPackage("en-US", {{1, u"A"}, {3, u"Bc"}}, 1);
  // The 24-bit length is 67: a header of 52, then blocks of 5, 2, 7 and 1 bytes. The two later 52s
  // are the header size and the offset of the first block, equal because the blocks follow the
  // header directly.
  Bytes Expected = {67, 0, 0, EFI_HII_PACKAGE_STRINGS, 52, 0, 0, 0, 52, 0, 0, 0};
  Expected.insert(Expected.end(), 32, 0);  // LanguageWindow
  // The first two bytes are the id of the language name, the last argument of the build call, low
  // byte first.
  Expected.insert(Expected.end(), {1, 0, 'e', 'n', '-', 'U', 'S', 0});
  Expected.insert(Expected.end(), {EFI_HII_SIBT_STRING_UCS2, 'A', 0, 0, 0,  // id 1
                                   EFI_HII_SIBT_SKIP1, 1,                   // id 2
                                   EFI_HII_SIBT_STRING_UCS2, 'B', 0, 'c', 0, 0, 0,  // id 3
                                   EFI_HII_SIBT_END});
  EXPECT_EQ(P, Expected);
}

// The first string takes id 1, so the skip count is Second - 2. 257 skips 255, the most that one
// byte holds; 258 skips 256 and needs the two-byte form, stored as 00 01. The highest id, 0xFFFF,
// skips 0xFFFD. Adjacent ids get no skip block at all.
TEST(StringPackageTest, GapsBecomeTheShortestSkipBlocks) {
  struct Case {
    EFI_STRING_ID Second;
    Bytes Skip;
  } Cases[] = {
      {2, {}},
      {3, {EFI_HII_SIBT_SKIP1, 1}},
      {257, {EFI_HII_SIBT_SKIP1, 0xFF}},
      {258, {EFI_HII_SIBT_SKIP2, 0x00, 0x01}},
      {0xFFFF, {EFI_HII_SIBT_SKIP2, 0xFD, 0xFF}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Second);
    Bytes Expected = {EFI_HII_SIBT_STRING_UCS2, 'a', 0, 0, 0};
    Expected.insert(Expected.end(), C.Skip.begin(), C.Skip.end());
    Expected.insert(Expected.end(), {EFI_HII_SIBT_STRING_UCS2, 'b', 0, 0, 0, EFI_HII_SIBT_END});
    Bytes P = BuildStringPackage("en-US", {{1, u"a"}, {C.Second, u"b"}});
    EXPECT_EQ(Blocks(P, "en-US"), Expected);
    host::hii::StringPackage R = Read(P);
    EXPECT_EQ(R.Strings.size(), 2u);
    // Indexing would add an empty entry for a missing id, so the size is checked before this line.
    EXPECT_EQ(R.Strings[C.Second].Text, u"b");
    EXPECT_EQ(R.LastId, C.Second);
  }
}

// Counting starts at id 1, so a first string at id 5 has ids 1 to 4 skipped ahead of it.
TEST(StringPackageTest, FirstIdAboveOneStartsWithASkip) {
  Bytes P = BuildStringPackage("de-DE", {{5, u"x"}});
  Bytes Expected = {EFI_HII_SIBT_SKIP1, 4, EFI_HII_SIBT_STRING_UCS2, 'x', 0, 0, 0, EFI_HII_SIBT_END};
  EXPECT_EQ(Blocks(P, "de-DE"), Expected);
  EXPECT_EQ(Read(P).Strings.count(5), 1u);
}

TEST(StringPackageTest, EveryLanguageCoversTheSameIdsAndMissingTextsStayMissing) {
  std::vector<LanguageStrings> L = {
      {"en-US", 1, {{1, u"English"}, {2, u"Title"}, {3, u"Help"}}},
      {"fr-FR", 1, {{1, u"Fran\u00E7ais"}, {2, u"Titre"}}},
  };
  std::vector<Bytes> P = BuildStringPackages(L);
  ASSERT_EQ(P.size(), 2u);
  host::hii::StringPackage En = Read(P[0]), Fr = Read(P[1]);
  EXPECT_EQ(En.Primary(), "en-US");
  EXPECT_EQ(Fr.Primary(), "fr-FR");
  EXPECT_EQ(Fr.LanguageName, 1);
  EXPECT_EQ(Fr.Strings[1].Text, u"Fran\u00E7ais");
  EXPECT_EQ(Fr.Strings.count(3), 0u);  // the reader falls back to another language
  EXPECT_EQ(En.LastId, 3u);
  EXPECT_EQ(Fr.LastId, 3u);  // a trailing skip keeps the id ranges equal
  // Only id 3 is missing at the end of fr-FR, so the skip counts one id and sits just before the
  // end block.
  Bytes Tail(P[1].end() - 3, P[1].end());
  EXPECT_EQ(Tail, (Bytes{EFI_HII_SIBT_SKIP1, 1, EFI_HII_SIBT_END}));
}

TEST(StringPackageTest, SecondaryLanguagesAndEmptyPackagesAreKept) {
  // The header keeps the whole list of codes, while Primary and Secondary split it at the
  // semicolon. With no strings, the end block is all that follows the header.
  Bytes P = BuildStringPackage("en-US;en-GB", {});
  host::hii::StringPackage R = Read(P);
  EXPECT_EQ(R.Language, "en-US;en-GB");
  EXPECT_EQ(R.Secondary(), "en-GB");
  EXPECT_TRUE(R.Strings.empty());
  EXPECT_EQ(Blocks(P, "en-US;en-GB"), (Bytes{EFI_HII_SIBT_END}));
}

TEST(StringPackageTest, PackageListHoldsOnePackagePerLanguageAndTheEndPackage) {
  Bytes List = BuildStringPackageList(kList, {{"en-US", 0, {{1, u"a"}}}, {"ja-JP", 0, {{1, u"\u65E5"}}}});
  host::hii::PackageListInfo Info;
  ASSERT_EQ(host::hii::ReadPackageList(List.data(), List.size(), &Info), EFI_SUCCESS);
  EXPECT_EQ(Info.Length, List.size());
  EXPECT_EQ(std::memcmp(&Info.Guid, &kList, sizeof kList), 0);
  ASSERT_EQ(Info.Packages.size(), 2u);
  EXPECT_EQ(Info.Packages[0].Type, EFI_HII_PACKAGE_STRINGS);
  // Offsets count from the start of the list, whose header takes 20 bytes: a 16-byte GUID and a
  // 4-byte length.
  EXPECT_EQ(Info.Packages[1].Offset, 20 + Info.Packages[0].Length);
  EXPECT_EQ(Bytes(List.end() - 4, List.end()), (Bytes{4, 0, 0, EFI_HII_PACKAGE_END}));
}

TEST(StringPackageTest, RefusesWhatAPackageCannotHold) {
  EXPECT_THROW(BuildStringPackage("en-US", {{0, u"zero"}}), Error);
  // The explicit length keeps the NUL in the string. In a package it would end the text early, and
  // the reader would take the rest for blocks.
  EXPECT_THROW(BuildStringPackage("en-US", {{1, std::u16string(u"a\0b", 3)}}), Error);
  EXPECT_THROW(BuildStringPackage("en-US", {{1, u"\xD83D"}}), Error);  // a lone surrogate is not UCS-2
  // Covers an empty code, a space, an empty entry at the end, the start and the middle of a list,
  // and bytes outside ASCII.
  for (const char *Bad : {"", "en US", "en-US;", ";en-US", "en;;fr", "\xC3\xA9"})
    EXPECT_THROW(BuildStringPackage(Bad, {}), Error) << Bad;
  // Codes are compared without regard to case, and a shared code is refused even when one of the
  // two packages also lists a further language.
  EXPECT_THROW(BuildStringPackages({{"en-US", 0, {}}, {"EN-us;en-GB", 0, {}}}), Error);
}

TEST(StringPackageTest, RefusesAPackageLongerThan24Bits) {
  // Each block is 60003 bytes: 279 of them fit a package, 280 do not.
  StringMap Huge;
  // A block is the type byte, 30000 two-byte characters and a two-byte NUL. 280 blocks make
  // 16800840 bytes, above the 24-bit limit of 16777215; 279 blocks with header and end block make
  // 16740890.
  for (EFI_STRING_ID Id = 1; Id <= 280; Id++) Huge[Id] = std::u16string(30000, u'x');
  EXPECT_THROW(BuildStringPackage("en-US", Huge), Error);
  Huge.erase(280);
  EXPECT_EQ(BuildStringPackage("en-US", Huge).size(), 52u + 279u * 60003u + 1u);
}

TEST(PackageListTest, RefusesPackagesWhoseHeaderLiesAboutTheirLength) {
  // The header claims 9 bytes where only 4 exist. The next case is shorter than a package header,
  // so its length cannot even be read.
  EXPECT_THROW(BuildPackageList(kList, {Bytes{9, 0, 0, EFI_HII_PACKAGE_FORMS}}), Error);
  EXPECT_THROW(BuildPackageList(kList, {Bytes{1, 0}}), Error);
  // A forms package without opcodes is just its 4-byte header, followed by the 4-byte end package.
  Bytes Ok = BuildPackageList(kList, {BuildFormsPackage({})});
  EXPECT_EQ(Ok.size(), 20u + 4 + 4);
}

}  // namespace
}  // namespace hiitool
