#include "FvBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FvTestSupport.h"
#include "SetupGuids.h"
#include "core/FirmwareVolume.h"

using fvtool::Bytes;
using fvtest::File;
using fvtest::kFvName;
using fvtest::kSub;

namespace {

const EFI_GUID kFileA = SETUP_DRIVER_FILE_GUID;
const EFI_GUID kFileB = TEXT_POST_LOGO_FILE_GUID;
const EFI_GUID kFfs2 = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
const EFI_GUID kFfs3 = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

// The GUID's on-disk bytes, written out by hand rather than copied from the struct.
Bytes SubBytes() {
  return {0x72, 0x2B, 0x61, 0xFE, 0x3C, 0x20, 0xB1, 0x47, 0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71};
}

Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

template <class T> T At(const Bytes &B, size_t Offset) {
  T V;
  std::memcpy(&V, B.data() + Offset, sizeof V);
  return V;
}

uint8_t Sum8(const Bytes &B, size_t Offset, size_t Len) {
  uint8_t S = 0;
  for (size_t I = Offset; I < Offset + Len; I++) S = (uint8_t)(S + B[I]);
  return S;
}

TEST(FvBuilderSections, LeafSectionsAreExactBytes) {
  struct Case {
    const char *What;
    Bytes Built, Expected;
  } Cases[] = {
      {"raw", fvtool::RawSection({1, 2, 3}), {0x07, 0, 0, 0x19, 1, 2, 3}},
      {"empty raw", fvtool::RawSection({}), {0x04, 0, 0, 0x19}},
      {"pe32 simulated image", fvtool::Pe32Section(fvtool::SimulatedImage("ab")),
       Cat({{0x15, 0, 0, 0x10}, Bytes{'X', '9', '0', '0', 'S', 'I', 'M', '-', 'I', 'M', 'A', 'G', 'E', ':', 'a', 'b', 0}})},
      {"ui", fvtool::UiSection(u"AB"), {0x0A, 0, 0, 0x15, 'A', 0, 'B', 0, 0, 0}},
      {"version", fvtool::VersionSection(0x0102, u"1"), {0x0A, 0, 0, 0x14, 0x02, 0x01, '1', 0, 0, 0}},
      {"freeform", fvtool::FreeformSection(kSub, {0xEE}), Cat({{0x15, 0, 0, 0x18}, SubBytes(), {0xEE}})},
      {"fv image", fvtool::FvImageSection({9, 9}), {0x06, 0, 0, 0x17, 9, 9}},
  };
  for (const Case &C : Cases) EXPECT_EQ(C.Built, C.Expected) << C.What;
}

TEST(FvBuilderSections, EncapsulationHeaders) {
  Bytes Child = fvtool::RawSection({0xAB});  // 5 bytes
  Bytes Guided = fvtool::GuidDefinedSection(kSub, EFI_GUIDED_SECTION_AUTH_STATUS_VALID, Child);
  EXPECT_EQ(Guided, Cat({{29, 0, 0, 0x02}, SubBytes(), {24, 0, 0x02, 0x00}, Child}));
  Bytes Compressed = fvtool::CompressionSection(Child);
  EXPECT_EQ(Compressed, Cat({{14, 0, 0, 0x01}, {5, 0, 0, 0}, {EFI_NOT_COMPRESSED}, Child}));
}

TEST(FvBuilderSections, JoinAlignsEachSectionToFourBytes) {
  Bytes A = fvtool::RawSection({1});  // 5 bytes: three pad bytes follow
  Bytes B = fvtool::RawSection({2, 3, 4, 5});
  EXPECT_EQ(fvtool::JoinSections({A, B, A}), Cat({A, {0, 0, 0}, B, A}));
}

// The small form can describe sizes up to 0xFFFFFE; 0xFFFFFF marks the large
// form, whose 32-bit size counts the 8-byte header.
TEST(FvBuilderSections, LargeFormStartsWhereTheSizeWouldReachTheMarker) {
  Bytes Small = fvtool::RawSection(Bytes(0xFFFFFE - 4, 0x5A));
  ASSERT_EQ(Small.size(), 0xFFFFFEu);
  EXPECT_EQ(Bytes(Small.begin(), Small.begin() + 4), (Bytes{0xFE, 0xFF, 0xFF, 0x19}));

  Bytes Large = fvtool::RawSection(Bytes(0xFFFFFF - 4, 0x5A));
  ASSERT_EQ(Large.size(), 0xFFFFFFu - 4 + 8);
  EXPECT_EQ(Bytes(Large.begin(), Large.begin() + 8), (Bytes{0xFF, 0xFF, 0xFF, 0x19, 0x03, 0x00, 0x00, 0x01}));
  EXPECT_EQ(Large[8], 0x5A);

  // A large GUID-defined section's data offset counts the longer header.
  Bytes Guided = fvtool::GuidDefinedSection(kSub, 0, Bytes(0xFFFFFF, 0));
  EXPECT_EQ(Read24(Guided.data()), 0xFFFFFFu);
  EXPECT_EQ(At<uint16_t>(Guided, 8 + 16), 28);
  EXPECT_EQ(At<uint32_t>(Guided, 4), Guided.size());
}

TEST(FvBuilderFiles, HeaderChecksumFixedFileChecksumAndState) {
  for (bool Polarity : {true, false}) {
    Bytes Data = fvtool::RawSection({1, 2, 3});
    Bytes F = fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_DRIVER, Data), Polarity);
    ASSERT_EQ(F.size(), 24 + Data.size());
    EXPECT_EQ(0, std::memcmp(F.data(), &kFileA, 16));
    EXPECT_EQ(F[18], EFI_FV_FILETYPE_DRIVER);
    EXPECT_EQ(F[19], 0);
    EXPECT_EQ(Read24(F.data() + 20), 24 + Data.size());
    EXPECT_EQ(F[17], FFS_FIXED_CHECKSUM);
    // Header, file checksum and state: the header sums to zero with the last two as zero.
    EXPECT_EQ((uint8_t)(Sum8(F, 0, 24) - F[17] - F[23]), 0);
    EXPECT_EQ(F[23], Polarity ? 0xF8 : 0x07) << "polarity " << Polarity;
    EXPECT_EQ(Bytes(F.begin() + 24, F.end()), Data);
  }
}

TEST(FvBuilderFiles, DataChecksumWhenAsked) {
  Bytes F = fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_RAW, {0x10, 0x20, 0x30}, FFS_ATTRIB_CHECKSUM), true);
  EXPECT_EQ(F[19], FFS_ATTRIB_CHECKSUM);
  EXPECT_EQ(F[17], (uint8_t)(0x100 - 0x60));
  EXPECT_EQ((uint8_t)(Sum8(F, 0, 24) - F[17] - F[23]), 0);
}

TEST(FvBuilderFiles, LargeFileHeader) {
  Bytes Data(0xFFFFFF - 24 + 1, 0);  // one byte past what the 24-bit size holds
  Bytes F = fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_FREEFORM, Data), true);
  ASSERT_EQ(F.size(), 32 + Data.size());
  EXPECT_EQ(F[19], FFS_ATTRIB_LARGE_FILE);
  EXPECT_EQ(Read24(F.data() + 20), 0u);
  EXPECT_EQ(At<uint64_t>(F, 24), F.size());
  EXPECT_EQ((uint8_t)(Sum8(F, 0, 32) - F[17] - F[23]), 0);

  Bytes Fits(0xFFFFFF - 24, 0);
  Bytes Small = fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_FREEFORM, Fits), true);
  EXPECT_EQ(Small[19], 0);
  EXPECT_EQ(Read24(Small.data() + 20), 0xFFFFFFu);
}

TEST(FvBuilderFiles, RefusesAttributesItCannotHonour) {
  EXPECT_THROW(fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_RAW, {}, 0x38), true), fvtool::FvBuildError);
  EXPECT_THROW(fvtool::BuildFile(File(kFileA, EFI_FV_FILETYPE_RAW, {}, FFS_ATTRIB_LARGE_FILE), true),
               fvtool::FvBuildError);
}

uint16_t Sum16(const Bytes &B, size_t Len) {
  uint16_t S = 0;
  for (size_t I = 0; I < Len; I += 2) S = (uint16_t)(S + At<uint16_t>(B, I));
  return S;
}

TEST(FvBuilderVolumes, NamedVolumeLayout) {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  V.BlockSize = 0x1000;
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_DRIVER, fvtool::RawSection({1})));  // 29-byte file
  V.Files.push_back(File(kFileB, EFI_FV_FILETYPE_RAW, {7}));
  Bytes Fv = fvtool::BuildVolume(V);

  ASSERT_EQ(Fv.size(), 0x1000u);
  EXPECT_EQ(Bytes(Fv.begin(), Fv.begin() + 16), Bytes(16, 0));
  EXPECT_EQ(0, std::memcmp(Fv.data() + 16, &kFfs2, 16));
  EXPECT_EQ(At<uint64_t>(Fv, 32), 0x1000u);
  EXPECT_EQ(0, std::memcmp(Fv.data() + 40, "_FVH", 4));
  EXPECT_EQ(At<uint32_t>(Fv, 44), fvtool::VolumeAttributes(true));
  EXPECT_TRUE(At<uint32_t>(Fv, 44) & EFI_FVB2_ERASE_POLARITY);
  EXPECT_EQ(At<uint16_t>(Fv, 48), 0x48);  // header length
  EXPECT_EQ(Sum16(Fv, 0x48), 0) << "header checksum";
  EXPECT_EQ(At<uint16_t>(Fv, 52), 0x48);  // extended header offset
  EXPECT_EQ(Fv[55], 2);                   // revision
  EXPECT_EQ(At<uint32_t>(Fv, 56), 1u);    // one block...
  EXPECT_EQ(At<uint32_t>(Fv, 60), 0x1000u);  // ...of 4096 bytes
  EXPECT_EQ(At<uint64_t>(Fv, 64), 0u);       // terminator
  EXPECT_EQ(0, std::memcmp(Fv.data() + 0x48, &kFvName, 16));
  EXPECT_EQ(At<uint32_t>(Fv, 0x48 + 16), 20u);
  // Files start 8-aligned after the extended header; the gaps and the tail are erased.
  EXPECT_EQ(Bytes(Fv.begin() + 0x5C, Fv.begin() + 0x60), Bytes(4, 0xFF));
  EXPECT_EQ(0, std::memcmp(Fv.data() + 0x60, &kFileA, 16));
  EXPECT_EQ(Bytes(Fv.begin() + 0x60 + 29, Fv.begin() + 0x80), Bytes(3, 0xFF));
  EXPECT_EQ(0, std::memcmp(Fv.data() + 0x80, &kFileB, 16));
  EXPECT_EQ(Fv[0x80 + 24], 7);
  for (size_t I = 0x80 + 25; I < Fv.size(); I++) ASSERT_EQ(Fv[I], 0xFF) << I;
}

TEST(FvBuilderVolumes, UnnamedZeroPolarityVolume) {
  fvtool::VolumeSpec V;
  V.BlockSize = 512;
  V.ErasePolarity = false;
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_RAW, Bytes(600, 0x11)));
  Bytes Fv = fvtool::BuildVolume(V);
  ASSERT_EQ(Fv.size(), 1024u);  // 0x48 + 24 + 600 rounded up to the block
  EXPECT_FALSE(At<uint32_t>(Fv, 44) & EFI_FVB2_ERASE_POLARITY);
  EXPECT_EQ(At<uint16_t>(Fv, 52), 0);
  EXPECT_EQ(At<uint32_t>(Fv, 56), 2u);
  EXPECT_EQ(At<uint32_t>(Fv, 60), 512u);
  EXPECT_EQ(Sum16(Fv, 0x48), 0);
  EXPECT_EQ(0, std::memcmp(Fv.data() + 0x48, &kFileA, 16));
  EXPECT_EQ(Fv[0x48 + 23], 0x07);
  for (size_t I = 0x48 + 24 + 600; I < Fv.size(); I++) ASSERT_EQ(Fv[I], 0x00) << I;
}

TEST(FvBuilderVolumes, FixedSizeAndItsErrors) {
  fvtool::VolumeSpec V;
  V.BlockSize = 0x100;
  V.Size = 0x400;
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_RAW, {1}));
  EXPECT_EQ(fvtool::BuildVolume(V).size(), 0x400u);
  V.Size = 0x180;
  EXPECT_THROW(fvtool::BuildVolume(V), fvtool::FvBuildError) << "not whole blocks";
  V.Size = 0x100;
  V.Files[0].Data.assign(0x100, 0);
  EXPECT_THROW(fvtool::BuildVolume(V), fvtool::FvBuildError) << "contents too large";
}

TEST(FvBuilderVolumes, DuplicateNamesRefusedButPadFilesMayRepeat) {
  fvtool::VolumeSpec V;
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_RAW, {1}));
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_DRIVER, {}));
  EXPECT_THROW(fvtool::BuildVolume(V), fvtool::FvBuildError);
  V.Files[0].Type = V.Files[1].Type = EFI_FV_FILETYPE_FFS_PAD;
  EXPECT_NO_THROW(fvtool::BuildVolume(V));
}

TEST(FvBuilderVolumes, LargeFileMakesAnFfs3Volume) {
  fvtool::VolumeSpec V;
  V.BlockSize = 0x10000;
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection(Bytes(0x1000000, 0x33))));
  Bytes Fv = fvtool::BuildVolume(V);
  EXPECT_EQ(0, std::memcmp(Fv.data() + 16, &kFfs3, 16));
  host::FvView View;
  std::string Error;
  ASSERT_EQ(host::ParseFirmwareVolume(Fv.data(), Fv.size(), &View, &Error), EFI_SUCCESS) << Error;
  ASSERT_EQ(View.Files.size(), 1u);
  EXPECT_EQ(View.Files[0].HeaderSize, 32u);
  ASSERT_EQ(View.Files[0].Sections.size(), 1u);
  EXPECT_EQ(View.Files[0].Sections[0].HeaderSize, 8u);
  EXPECT_EQ(View.Files[0].Sections[0].Size, 0x1000008u);
}

// The host firmware's parser accepts what the builder makes and sees the same structure.
TEST(FvBuilderVolumes, ParserReadsBackNestedSections) {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  Bytes Inner = fvtool::JoinSections({fvtool::RawSection({1}), fvtool::CompressionSection(fvtool::RawSection({2}))});
  V.Files.push_back(File(kFileA, EFI_FV_FILETYPE_DRIVER,
                         fvtool::JoinSections({fvtool::UiSection(u"A"), fvtool::GuidDefinedSection(kSub, 0, Inner)}),
                         FFS_ATTRIB_CHECKSUM));
  Bytes Fv = fvtool::BuildVolume(V);
  host::FvView View;
  std::string Error;
  ASSERT_EQ(host::ParseFirmwareVolume(Fv.data(), Fv.size(), &View, &Error), EFI_SUCCESS) << Error;
  EXPECT_TRUE(View.HasName);
  ASSERT_EQ(View.Files.size(), 1u);
  std::vector<std::pair<int, unsigned>> Shape;
  for (const auto &S : View.Files[0].Sections) Shape.push_back({S.Type, S.Depth});
  EXPECT_EQ(Shape, (std::vector<std::pair<int, unsigned>>{{EFI_SECTION_USER_INTERFACE, 0},
                                                           {EFI_SECTION_GUID_DEFINED, 0},
                                                           {EFI_SECTION_RAW, 1},
                                                           {EFI_SECTION_COMPRESSION, 1},
                                                           {EFI_SECTION_RAW, 2}}));
}

}  // namespace
