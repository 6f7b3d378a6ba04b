/*
 * Builds HII packages and package lists byte by byte and checks what the readers make of them:
 * decoded strings, fonts and images, or the exact refusal status. The small builders nest: block
 * bytes go into a package, packages go into a list, and single bytes are then overwritten to break
 * one rule at a time. MalformedLists feeds two tests, one calling the reader directly and one
 * going through NewPackageList, so a case added there must be refused with EFI_INVALID_PARAMETER
 * by both. Offsets inside a package count from its 4-byte header, while the builders fill the body
 * that follows it.
 */
#include "hii/PackageReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HiiTestSupport.h"
#include "hii/ImagePackage.h"
#include "hii/PackageBuilder.h"

namespace hiitest {
namespace {

using host::hii::BuildPackage;
using host::hii::BuildPackageList;
using host::hii::PackageListInfo;
using host::hii::ReadPackageList;
using host::hii::ReadStringPackage;
using host::hii::StringPackage;

// Low byte first, so 0x0102 is stored as 02 01.
void Put16(Bytes &B, uint16_t V) { B.insert(B.end(), {(uint8_t)V, (uint8_t)(V >> 8)}); }
// The terminator takes two bytes: "four" becomes 8 + 2 = 10 bytes.
void PutText(Bytes &B, const std::u16string &S) {
  for (char16_t C : S) Put16(B, C);
  Put16(B, 0);
}

// A string package of the language whose blocks are given raw.
Bytes StringPkg(const std::string &Language, const Bytes &Blocks) {
  // These 42 bytes and the 4-byte package header put the language at offset 46. With its NUL,
  // "en-US" ends the header at 46 + 5 + 1 = 52, and the blocks begin there, so the same number is
  // stored as header size and as block offset.
  Bytes Body(8 + 32 + 2, 0);
  uint32_t HdrSize = (uint32_t)(46 + Language.size() + 1);
  std::memcpy(Body.data(), &HdrSize, 4);
  std::memcpy(Body.data() + 4, &HdrSize, 4);
  for (char C : Language) Body.push_back((uint8_t)C);
  Body.push_back(0);
  Body.insert(Body.end(), Blocks.begin(), Blocks.end());
  return BuildPackage(EFI_HII_PACKAGE_STRINGS, Body);
}

// One string block without an end block after it. Callers append the end themselves, or leave it
// out to test that case.
Bytes Ucs2(const std::u16string &S) {
  Bytes B = {EFI_HII_SIBT_STRING_UCS2};
  PutText(B, S);
  return B;
}

Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

// Ids are implied by block order. "one" takes 1, the skip passes 2 and 3, the pair takes 4 and 5,
// the duplicate of 1 becomes 6, the font block takes no id, and the last two texts get 7 and 8.
TEST(StringPackageReader, AssignsIdsThroughEveryBlockKind) {
  Bytes Strings2 = {EFI_HII_SIBT_STRINGS_UCS2};
  Put16(Strings2, 2);
  PutText(Strings2, u"four");
  PutText(Strings2, u"five");
  // After the two type bytes come a 16-bit block length, the font id 3, a 16-bit size of 19, a
  // 32-bit style of 1 and then the name.
  Bytes Font = {EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 0, 0, 3, 19, 0, 1, 0, 0, 0};
  PutText(Font, u"Mono");
  // The length is known once the name is in: 11 + 10 = 21 bytes. Just the low byte is set, which
  // is enough for a block shorter than 256 bytes.
  Font[2] = (uint8_t)Font.size();
  Bytes WithFont = {EFI_HII_SIBT_STRING_UCS2_FONT, 3};
  PutText(WithFont, u"seven");
  Bytes Blocks = Cat({Ucs2(u"one"), {EFI_HII_SIBT_SKIP1, 2}, Strings2, {EFI_HII_SIBT_DUPLICATE, 1, 0}, Font, WithFont,
                      {EFI_HII_SIBT_STRING_SCSU, 'H', 'i', 0}, {EFI_HII_SIBT_SKIP2, 3, 0}, {EFI_HII_SIBT_END}});
  Bytes P = StringPkg("en-US;en-GB", Blocks);
  StringPackage S;
  ASSERT_EQ(ReadStringPackage(P.data(), P.size(), &S), EFI_SUCCESS);
  EXPECT_EQ(S.Primary(), "en-US");
  EXPECT_EQ(S.Secondary(), "en-GB");
  // Matches a secondary language, and without regard to case.
  EXPECT_TRUE(S.Serves("EN-gb"));
  std::map<EFI_STRING_ID, std::u16string> Texts;
  // Copies the text alone, so the comparison also proves that skipped ids have no entry and that
  // the duplicate carries the text of id 1.
  for (const auto &[Id, E] : S.Strings) Texts[Id] = E.Text;
  std::map<EFI_STRING_ID, std::u16string> Expected = {{1, u"one"},  {4, u"four"},   {5, u"five"},
                                                      {6, u"one"},  {7, u"seven"}, {8, u"Hi"}};
  EXPECT_EQ(Texts, Expected);
  EXPECT_EQ(S.LastId, 11u);  // the trailing skip reserves 9-11
  // Has to come before the lookups by index, because operator[] would insert a missing font and
  // hide its absence.
  ASSERT_EQ(S.Fonts.count(3), 1u);
  EXPECT_EQ(S.Fonts[3].Name, u"Mono");
  EXPECT_EQ(S.Fonts[3].Size, 19);
  EXPECT_EQ(S.Fonts[3].Style, 1u);
  EXPECT_TRUE(S.Strings[7].HasFont);
  EXPECT_EQ(S.Strings[7].FontId, 3);
}

// Ids 4 to 299 form a gap of 296, more than the one-byte count of a small skip block can hold, so
// the writer has to bridge it in another way.
TEST(StringPackageReader, WriterRoundTripsTheDecodedForm) {
  Bytes P = host::hii::BuildStringPackage("de-DE", {{1, u"Lüfter"}, {3, u"Spannung"}, {300, u"weit"}});
  StringPackage S;
  ASSERT_EQ(ReadStringPackage(P.data(), P.size(), &S), EFI_SUCCESS);
  // Creates id 2, which lay in the gap between 1 and 3.
  S.Strings[2].Text = u"neu";
  // Lies above the highest text, 300, so the written package has to reserve 301 to 400 for the
  // value to survive the second read.
  S.LastId = 400;
  Bytes Again = host::hii::WriteStringPackage(S);
  StringPackage T;
  ASSERT_EQ(ReadStringPackage(Again.data(), Again.size(), &T), EFI_SUCCESS);
  EXPECT_EQ(T.Language, "de-DE");
  // Counted before the indexing below, which would add entries for missing ids.
  EXPECT_EQ(T.Strings.size(), 4u);
  EXPECT_EQ(T.Strings[300].Text, u"weit");
  EXPECT_EQ(T.Strings[2].Text, u"neu");
  EXPECT_EQ(T.LastId, 400u);
}

// The 0x0F is an SCSU control byte, not text. Such a string is well formed but not decoded, hence
// EFI_UNSUPPORTED instead of EFI_INVALID_PARAMETER, and the list reader has to pass that status on
// unchanged.
TEST(StringPackageReader, RefusesScsuBeyondPlainAscii) {
  Bytes P = StringPkg("en-US", {EFI_HII_SIBT_STRING_SCSU, 'A', 0x0F, 0x41, 0, EFI_HII_SIBT_END});
  StringPackage S;
  EXPECT_EQ(ReadStringPackage(P.data(), P.size(), &S), EFI_UNSUPPORTED);
  Bytes List = BuildPackageList(kListGuid, {P});
  PackageListInfo Info;
  EXPECT_EQ(ReadPackageList(List.data(), List.size(), &Info), EFI_UNSUPPORTED);
}

struct MalformedCase {
  const char *Name;
  Bytes List;
};

// The base that other cases cut or patch. Its order, strings before forms, is checked further
// down, and its last 4 bytes are the end package.
Bytes ValidList() {
  return BuildPackageList(kListGuid, {host::hii::BuildStringPackage("en-US", {{1, u"a"}}),
                                      host::hii::BuildFormsPackage(SmallFormset(kListGuid))});
}

// Overwrites the length field behind the 16-byte GUID in a copy of the list. The buffer keeps its
// size, so length and size can be made to disagree. L needs at least 20 bytes.
Bytes WithLength(Bytes L, uint32_t Length) {
  std::memcpy(L.data() + 16, &Length, 4);
  return L;
}

Bytes ListOf(const Bytes &Package) { return BuildPackageList(kListGuid, {Package}); }

Bytes DevicePathPackage(const Bytes &Nodes) { return BuildPackage(EFI_HII_PACKAGE_DEVICE_PATH, Nodes); }

// The blocks start at 12: the package header and two 4-byte offsets. A PaletteOffset of 0 means no
// palettes, and values above 65535 lose their upper bits.
Bytes ImagePkg(const Bytes &Blocks, uint32_t PaletteOffset = 0) {
  Bytes Body = {12, 0, 0, 0};
  Body.insert(Body.end(), {(uint8_t)PaletteOffset, (uint8_t)(PaletteOffset >> 8), 0, 0});
  Body.insert(Body.end(), Blocks.begin(), Blocks.end());
  return BuildPackage(EFI_HII_PACKAGE_IMAGES, Body);
}

std::vector<MalformedCase> MalformedLists() {
  Bytes Valid = ValidList();
  Bytes Overflow = {EFI_HII_SIBT_SKIP2, 0xFF, 0xFF};  // ids 1..65535 skipped
  // Claims a length of 0x00FF = 255 bytes, far more than the package holds.
  Bytes Ext = {EFI_HII_SIBT_EXT2, 0x77, 0xFF, 0x00, EFI_HII_SIBT_END};
  // The length of 13 covers 11 fixed bytes and one character, so the name's terminator would have
  // to come from beyond the block.
  Bytes FontNoEnd = {EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 13, 0, 1, 19, 0, 0, 0, 0, 0, 'M', 0, EFI_HII_SIBT_END};
  Bytes BadHdr = StringPkg("en-US", {EFI_HII_SIBT_END});
  BadHdr[4] = 0xF0;  // HdrSize past the package
  Bytes NoNul = StringPkg("en", {EFI_HII_SIBT_END});
  // The correct value for "en" is 46 + 2 + 1 = 49. Size and block offset are lowered together so
  // that they still agree and just the NUL is missing.
  NoNul[4] = 48;  // HdrSize ends on the language's last letter
  NoNul[8] = 48;
  // 65535 x 65535 pixels of 3 bytes need 12884508675 bytes, which does not fit in 32 bits.
  Bytes Huge24 = ImagePkg({EFI_HII_IIBT_IMAGE_24BIT, 0xFF, 0xFF, 0xFF, 0xFF, EFI_HII_IIBT_END});
  // Lengths around the broken spot are kept consistent where possible. The oversized end package,
  // for instance, replaces 4 bytes by 8 and raises the list length by 4, so its own length is the
  // sole fault.
  return {
      {"header shorter than 20 bytes", Bytes(Valid.begin(), Valid.begin() + 19)},
      {"list length past the buffer", WithLength(Valid, (uint32_t)Valid.size() + 1)},
      {"list length below its header", WithLength(Valid, 19)},
      {"package length past the list", ListOf({0xFF, 0x00, 0x00, EFI_HII_PACKAGE_FORMS})},
      {"zero-length package", ListOf({0, 0, 0, EFI_HII_PACKAGE_FORMS})},
      {"package shorter than its header", ListOf({3, 0, 0, EFI_HII_PACKAGE_FORMS})},
      {"end package of the wrong length", WithLength(Cat({Bytes(Valid.begin(), Valid.end() - 4), {8, 0, 0, 0xDF, 0, 0, 0, 0}}),
                                                      (uint32_t)Valid.size() + 4)},
      {"reserved package type", ListOf(BuildPackage(0x03, {1, 2}))},
      {"string blocks without an end block", ListOf(StringPkg("en-US", Ucs2(u"open")))},
      {"string text running past the package", ListOf(StringPkg("en-US", {EFI_HII_SIBT_STRING_UCS2, 'a', 0, 'b'}))},
      {"string id overflow", ListOf(StringPkg("en-US", Cat({Overflow, Ucs2(u"last"), Ucs2(u"too far"), {0}})))},
      {"skip past the last id", ListOf(StringPkg("en-US", Cat({Overflow, {EFI_HII_SIBT_SKIP1, 2, 0}})))},
      {"duplicate of a later id", ListOf(StringPkg("en-US", {EFI_HII_SIBT_DUPLICATE, 5, 0, EFI_HII_SIBT_END}))},
      {"duplicate of id 0", ListOf(StringPkg("en-US", {EFI_HII_SIBT_DUPLICATE, 0, 0, EFI_HII_SIBT_END}))},
      {"unknown string block", ListOf(StringPkg("en-US", {0x55, EFI_HII_SIBT_END}))},
      {"extended block past the package", ListOf(StringPkg("en-US", Ext))},
      {"font name not ended inside its block", ListOf(StringPkg("en-US", FontNoEnd))},
      {"string header size past the package", ListOf(BadHdr)},
      {"language without its NUL", ListOf(NoNul)},
      {"empty language", ListOf(StringPkg("", {EFI_HII_SIBT_END}))},
      {"IFR opcode of length 0", ListOf(host::hii::BuildFormsPackage({EFI_IFR_FORM_OP, 0}))},
      {"IFR opcode past the package", ListOf(host::hii::BuildFormsPackage({EFI_IFR_FORM_OP, 6, 1, 0}))},
      {"IFR opcode cut after one byte", ListOf(host::hii::BuildFormsPackage({EFI_IFR_END_OP, 2, EFI_IFR_END_OP}))},
      {"device path without an end node", ListOf(DevicePathPackage({1, 4, 4, 0}))},
      {"device path node of length 0", ListOf(DevicePathPackage({1, 4, 0, 0, 0x7F, 0xFF, 4, 0}))},
      {"device path bytes after the end node", ListOf(DevicePathPackage({0x7F, 0xFF, 4, 0, 1}))},
      {"GUID package shorter than its GUID", ListOf(BuildPackage(EFI_HII_PACKAGE_TYPE_GUID, Bytes(15, 0)))},
      {"simple font with more glyphs than bytes", ListOf(BuildPackage(EFI_HII_PACKAGE_SIMPLE_FONTS, {1, 0, 0, 0}))},
      {"image larger than its package", ListOf(Huge24)},
      {"image blocks without an end block", ListOf(ImagePkg({EFI_HII_IIBT_SKIP1, 1}))},
      {"palette image naming no palette", ListOf(ImagePkg({EFI_HII_IIBT_IMAGE_1BIT, 1, 1, 0, 1, 0, 0x80, 0}))},
      {"palette list past the package", ListOf(ImagePkg({EFI_HII_IIBT_END, 1, 0, 9, 0}, 13))},
  };
}

TEST(PackageListReader, RefusesMalformedLists) {
  for (const MalformedCase &C : MalformedLists()) {
    SCOPED_TRACE(C.Name);
    // An exact-size heap copy, so any read past the end is caught by the sanitizer.
    auto Exact = std::make_unique<uint8_t[]>(C.List.size());
    std::memcpy(Exact.get(), C.List.data(), C.List.size());
    PackageListInfo Info;
    EXPECT_EQ(ReadPackageList(Exact.get(), C.List.size(), &Info), EFI_INVALID_PARAMETER);
  }
}

// Checks at their exact fit (accepted) and one past it (refused). Each
// refused list is built so that a reader going on past the fault would find
// a valid list: its bytes read on as packages, opcodes or nodes.
TEST(PackageListReader, ChecksHoldToTheLastByte) {
  // The fixed part plus two zero bytes of an empty family name, less the 4 header bytes that
  // BuildPackage adds. The package ends with its header, so the accepted glyph offset is also the
  // package's end.
  auto FontPkg = [](uint32_t GlyphOffset) {
    Bytes Body(EFI_HII_FONT_PACKAGE_FIXED_SIZE + 2 - 4, 0);
    uint32_t HdrSize = EFI_HII_FONT_PACKAGE_FIXED_SIZE + 2;
    std::memcpy(Body.data(), &HdrSize, 4);
    std::memcpy(Body.data() + 4, &GlyphOffset, 4);
    return BuildPackage(EFI_HII_PACKAGE_FONTS, Body);
  };
  const Bytes End = {4, 0, 0, EFI_HII_PACKAGE_END};
  // The length of 24 + size counts the 20-byte list header and the end package.
  auto Raw = [&](const Bytes &Packages) { return WithLength(Cat({Bytes(20, 0), Packages, End}), (uint32_t)(24 + Packages.size())); };
  // An animations package of 10 bytes: its first byte is the animations type.
  const Bytes Anim10 = {EFI_HII_PACKAGE_ANIMATIONS, 0, 0, EFI_HII_PACKAGE_ANIMATIONS, 1, 2, 3, 4, 5, 6};
  // The refused opcode {END, 1, 2} works the same way: one byte on, {1, 2} reads as an opcode of
  // two bytes. For ids, a skip of 0xFFFE = 65534 leaves 65535 for the text, and one more pushes it
  // to 65536.
  struct Case {
    const char *What;
    Bytes List;
    EFI_STATUS Want;
  } Cases[] = {
      {"package of its header alone", Raw({4, 0, 0, EFI_HII_PACKAGE_ANIMATIONS}), EFI_SUCCESS},
      // Its type byte is the first of the animations package after it.
      {"package of three bytes", Raw(Cat({{3, 0, 0}, Anim10})), EFI_INVALID_PARAMETER},
      {"package of ten bytes", Raw(Anim10), EFI_SUCCESS},
      {"IFR opcode of two bytes", ListOf(host::hii::BuildFormsPackage({EFI_IFR_END_OP, 2})), EFI_SUCCESS},
      {"IFR opcode of one byte", ListOf(host::hii::BuildFormsPackage({EFI_IFR_END_OP, 1, 2})), EFI_INVALID_PARAMETER},
      {"device path node of four bytes", ListOf(DevicePathPackage({1, 4, 4, 0, 0x7F, 0xFF, 4, 0})), EFI_SUCCESS},
      {"device path node of three bytes", ListOf(DevicePathPackage({1, 4, 3, 0, 9, 4, 0, 0x7F, 0xFF, 4, 0})),
       EFI_INVALID_PARAMETER},
      {"string id 65535", ListOf(StringPkg("en-US", Cat({{EFI_HII_SIBT_SKIP2, 0xFE, 0xFF}, Ucs2(u"last"), {0}}))),
       EFI_SUCCESS},
      {"string id 65536", ListOf(StringPkg("en-US", Cat({{EFI_HII_SIBT_SKIP2, 0xFF, 0xFF}, Ucs2(u"last"), {0}}))),
       EFI_INVALID_PARAMETER},
      {"glyphs right after the font header", ListOf(FontPkg(EFI_HII_FONT_PACKAGE_FIXED_SIZE + 2)), EFI_SUCCESS},
      {"glyphs inside the font header", ListOf(FontPkg(EFI_HII_FONT_PACKAGE_FIXED_SIZE + 1)), EFI_INVALID_PARAMETER},
  };
  for (const Case &C : Cases) {
    PackageListInfo Info;
    EXPECT_EQ(ReadPackageList(C.List.data(), C.List.size(), &Info), C.Want) << C.What;
  }
}

TEST(PackageListReader, AcceptsTheValidBaseAndFindsItsPackages) {
  Bytes L = ValidList();
  PackageListInfo Info;
  ASSERT_EQ(ReadPackageList(L.data(), L.size(), &Info), EFI_SUCCESS);
  EXPECT_EQ(Info.Guid, kListGuid);
  ASSERT_EQ(Info.Packages.size(), 2u);
  EXPECT_EQ(Info.Packages[0].Type, EFI_HII_PACKAGE_STRINGS);
  EXPECT_EQ(Info.Packages[1].Type, EFI_HII_PACKAGE_FORMS);
  // Offsets count from the start of the list, behind its 20-byte header, and packages follow each
  // other without padding.
  EXPECT_EQ(Info.Packages[1].Offset, 20 + Info.Packages[0].Length);
}

TEST(PackageListReader, AcceptsAListWithoutEndPackageThatFillsItsLength) {
  Bytes L = ValidList();
  L.resize(L.size() - 4);
  // The length has to shrink with the buffer, or the list would be refused for reaching past it.
  Bytes Cut = WithLength(L, (uint32_t)L.size());
  PackageListInfo Info;
  EXPECT_EQ(ReadPackageList(Cut.data(), Cut.size(), &Info), EFI_SUCCESS);
  EXPECT_EQ(Info.Packages.size(), 2u);
}

class MalformedInDatabase : public HiiMachine {};

TEST_F(MalformedInDatabase, NewPackageListRefusesEveryCase) {
  for (const MalformedCase &C : MalformedLists()) {
    // NewPackageList trusts the header's length to say how far the buffer
    // goes, so the cases that lie about it are the reader's alone.
    if (C.List.size() < 20 || host::hii::Read32(C.List.data() + 16) > C.List.size()) continue;
    SCOPED_TRACE(C.Name);
    // Starts as null, so the check below shows that a refused call hands out no handle.
    EFI_HII_HANDLE H = nullptr;
    EXPECT_EQ(Db->NewPackageList(Db, (const EFI_HII_PACKAGE_LIST_HEADER *)C.List.data(), nullptr, &H),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(H, nullptr);
  }
  // After the refusals the database must still be empty: a list added before its fault was noticed
  // would show up here.
  UINTN Size = 0;
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr), EFI_NOT_FOUND);
}

TEST(ImagePackageReader, DecodesPaletteAndTrueColourImages) {
  // One 2-colour palette; a 3 x 2 1-bit image and a 1 x 1 24-bit image, then a duplicate.
  Bytes Blocks = {EFI_HII_IIBT_IMAGE_1BIT, 1, 3, 0, 2, 0, 0xA0, 0x40, EFI_HII_IIBT_IMAGE_24BIT, 1, 0, 1, 0, 1, 2, 3,
                  EFI_HII_IIBT_DUPLICATE, 1, 0, EFI_HII_IIBT_END};
  // Taken before the palettes are appended: 12 + 20 block bytes = 32.
  uint32_t PaletteAt = 12 + (uint32_t)Blocks.size();
  // One palette of 6 bytes, two colours of three: black, then white.
  Blocks.insert(Blocks.end(), {1, 0, 6, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
  Bytes P = ImagePkg(Blocks, PaletteAt);
  host::hii::ImagePackage Images;
  ASSERT_EQ(host::hii::ReadImagePackage(P.data(), P.size(), &Images), EFI_SUCCESS);
  EXPECT_EQ(Images.LastId, 3u);
  host::hii::DecodedImage D;
  ASSERT_EQ(host::hii::DecodeImage(Images, 1, &D), EFI_SUCCESS);
  ASSERT_EQ(D.Width, 3);
  ASSERT_EQ(D.Height, 2);
  std::vector<int> White;
  for (const auto &Px : D.Pixels) White.push_back(Px.Red == 0xFF);
  // Rows start on a fresh byte, highest bit first: 0xA0 is 101 and 0x40 is 010 in the three bits
  // used.
  EXPECT_EQ(White, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  ASSERT_EQ(host::hii::DecodeImage(Images, 2, &D), EFI_SUCCESS);
  // The pixel bytes 1, 2, 3 are stored blue, green, red.
  EXPECT_EQ(D.Pixels[0].Blue, 1);
  EXPECT_EQ(D.Pixels[0].Red, 3);
  ASSERT_EQ(host::hii::DecodeImage(Images, 3, &D), EFI_SUCCESS);
  EXPECT_EQ(D.Width, 3);  // the duplicate shows image 1
  EXPECT_EQ(host::hii::DecodeImage(Images, 4, &D), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace hiitest
