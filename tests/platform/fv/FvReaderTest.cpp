// The firmware-volume reader on its own: where it says a fault lies, and how
// the file and section walks move on.
#include "platform/fv/FvReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../tools/FvTestSupport.h"

namespace {

using namespace fvtest;

// Header 0x48, extended header to 0x5C, files from 0x60.
constexpr size_t kFirstFile = 0x60;

Bytes Volume(std::vector<fvtool::FileSpec> Files, bool Polarity = true) {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  V.BlockSize = 0x200;
  V.ErasePolarity = Polarity;
  V.Files = std::move(Files);
  return fvtool::BuildVolume(V);
}

// The files FvNextFile walks to, with their offsets.
std::vector<std::pair<size_t, EFI_GUID>> Walk(const FV_VOLUME_VIEW &V) {
  std::vector<std::pair<size_t, EFI_GUID>> Out;
  UINTN Offset = V.FilesStart;
  FFS_FILE_VIEW F;
  while (FvNextFile(&V, &Offset, &F, nullptr) == EFI_SUCCESS) {
    EXPECT_GT(Offset, F.Offset);
    Out.push_back({F.Offset, F.Name});
  }
  EXPECT_EQ(Offset, V.Length);
  return Out;
}

TEST(FvReader, TheHeaderGivesTheLayoutOfTheVolume) {
  for (bool Polarity : {true, false}) {
    Bytes Fv = Volume({File(kDriver, EFI_FV_FILETYPE_RAW, {1, 2, 3}), File(kLogo, EFI_FV_FILETYPE_RAW, {4})}, Polarity);
    FV_VOLUME_VIEW V;
    FV_ERROR E;
    ASSERT_EQ(FvReadHeader(Fv.data(), Fv.size(), &V, &E), EFI_SUCCESS);
    EXPECT_EQ(E.Fault, FvFaultNone);
    EXPECT_EQ(V.Length, Fv.size());
    EXPECT_EQ(V.HeaderLength, 0x48);
    EXPECT_EQ(V.FilesStart, 0x5Cu);
    EXPECT_EQ(V.BlockMapEntries, 1u);
    EXPECT_EQ(V.ErasePolarity, Polarity);
    EXPECT_FALSE(V.Ffs3);
    ASSERT_TRUE(V.HasName);
    EXPECT_EQ(std::memcmp(&V.Name, &kFvName, sizeof kFvName), 0);
    // Files start 8-byte aligned from the end of the extended header.
    auto Files = Walk(V);
    ASSERT_EQ(Files.size(), 2u);
    EXPECT_EQ(Files[0].first, kFirstFile);
    EXPECT_EQ(Files[1].first, kFirstFile + 0x20);  // 24 + 3, to 8
    EXPECT_EQ(std::memcmp(&Files[1].second, &kLogo, sizeof kLogo), 0);
  }
}

// A fault in a file is placed by its offset in the volume; one in a section by
// its offset from the base the walk was given.
TEST(FvReader, FaultsSayWhereTheyLie) {
  Bytes Fv = Volume({File(kDriver, EFI_FV_FILETYPE_RAW, {1}), File(kLogo, EFI_FV_FILETYPE_RAW, {2})});
  const size_t Second = kFirstFile + 0x20;
  Fv[Second + 18] = EFI_FV_FILETYPE_APPLICATION;  // the header checksum no longer holds
  FV_VOLUME_VIEW V;
  ASSERT_EQ(FvReadHeader(Fv.data(), Fv.size(), &V, nullptr), EFI_SUCCESS);
  UINTN Offset = V.FilesStart;
  FFS_FILE_VIEW F;
  FV_ERROR E{};
  ASSERT_EQ(FvNextFile(&V, &Offset, &F, &E), EFI_SUCCESS);
  EXPECT_EQ(FvNextFile(&V, &Offset, &F, &E), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(E.Fault, FvFaultFileHeaderChecksum);
  EXPECT_EQ(E.Offset, Second);

  Bytes Stream = fvtool::JoinSections({fvtool::RawSection({1, 2, 3}), fvtool::RawSection({4})});
  Bytes Padded(100 + Stream.size(), 0xEE);
  std::memcpy(Padded.data() + 100, Stream.data(), Stream.size());
  Write24(Padded.data() + 100 + 8, 0x40);  // the second section runs past the stream
  EXPECT_EQ(FfsWalkSections(Padded.data(), 100, Padded.size(), nullptr, nullptr, &E), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(E.Fault, FvFaultSectionPastStream);
  EXPECT_EQ(E.Offset, 108u);
  EXPECT_EQ(E.Value, 0x40u);
}

void FixChecksum(Bytes &Fv) {
  uint16_t HeaderLength;
  std::memcpy(&HeaderLength, Fv.data() + 48, 2);
  Fv[50] = Fv[51] = 0;
  uint16_t Sum = 0;
  for (size_t I = 0; I < HeaderLength; I += 2) Sum = (uint16_t)(Sum + (Fv[I] | Fv[I + 1] << 8));
  Sum = (uint16_t)(0x10000 - Sum);
  std::memcpy(Fv.data() + 50, &Sum, 2);
}

// The extended header follows the volume header. A volume without one, told
// that it starts inside the block map (whose first entry would read as a
// size that ends it where the files begin), is refused.
TEST(FvReader, TheExtendedHeaderFollowsTheVolumeHeader) {
  fvtool::VolumeSpec Spec;
  Spec.BlockSize = 0x1000;
  Spec.Files.push_back(File(kDriver, EFI_FV_FILETYPE_RAW, {1}));
  Bytes Fv = fvtool::BuildVolume(Spec);
  ASSERT_EQ(Fv.size(), 0x1000u);
  const uint32_t Map[2] = {0x20, 0x80};  // the same 4 KiB in blocks of 128 bytes
  std::memcpy(Fv.data() + 0x38, Map, sizeof Map);
  FixChecksum(Fv);
  FV_VOLUME_VIEW V;
  ASSERT_EQ(FvReadHeader(Fv.data(), Fv.size(), &V, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(V.HasName);
  const uint16_t Inside = 0x28;
  std::memcpy(Fv.data() + 52, &Inside, 2);
  FixChecksum(Fv);
  FV_ERROR E{};
  EXPECT_EQ(FvReadHeader(Fv.data(), Fv.size(), &V, &E), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(E.Fault, FvFaultExtHeaderOffset);
}

// A section lies inside its stream, to the byte; the bytes after the stream
// are in memory all the same.
TEST(FvReader, SectionsEndInsideTheirStream) {
  Bytes Stream = fvtool::JoinSections({fvtool::RawSection({1, 2, 3, 4}), fvtool::RawSection({5, 6, 7, 8})});
  Bytes Memory = Stream;
  Memory.resize(Stream.size() + 8, 0);
  for (size_t Cut : {0, 1}) {
    FV_ERROR E{};
    EXPECT_EQ(FfsWalkSections(Memory.data(), 0, Stream.size() - Cut, nullptr, nullptr, &E),
              Cut == 0 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED)
        << Cut;
    if (Cut == 1) {
      EXPECT_EQ(E.Fault, FvFaultSectionPastStream);
    }
  }
}

struct Seen {
  std::vector<std::pair<UINT8, UINTN>> Sections;  // type, depth
  size_t StopAfter = ~(size_t)0;
};
BOOLEAN Record(VOID *Context, const UINT8 *, const FFS_SECTION_VIEW *S) {
  Seen *Out = (Seen *)Context;
  Out->Sections.push_back({S->Type, S->Depth});
  return Out->Sections.size() >= Out->StopAfter;
}

// Sections come depth first, into the encapsulations that need no
// processing; a visitor can stop the walk, and the find counts instances in
// that order.
TEST(FvReader, SectionsAreVisitedDepthFirst) {
  using namespace fvtool;
  Bytes Stream = JoinSections({
      RawSection({1}),
      CompressionSection(JoinSections({FreeformSection(kSub, {2}), RawSection({3})})),
      GuidDefinedSection(kGuided, 0, FreeformSection(kSub, {4})),
      GuidDefinedSection(kNeedsTool, EFI_GUIDED_SECTION_PROCESSING_REQUIRED, FreeformSection(kSub, {5})),
      FreeformSection(kSub, {6}),
  });
  Seen All;
  ASSERT_EQ(FfsWalkSections(Stream.data(), 0, Stream.size(), Record, &All, nullptr), EFI_SUCCESS);
  const std::vector<std::pair<UINT8, UINTN>> Want = {
      {EFI_SECTION_RAW, 0},          {EFI_SECTION_COMPRESSION, 0},  {EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1},
      {EFI_SECTION_RAW, 1},          {EFI_SECTION_GUID_DEFINED, 0}, {EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1},
      {EFI_SECTION_GUID_DEFINED, 0}, {EFI_SECTION_FREEFORM_SUBTYPE_GUID, 0}};
  EXPECT_EQ(All.Sections, Want);
  Seen First3;
  First3.StopAfter = 3;
  ASSERT_EQ(FfsWalkSections(Stream.data(), 0, Stream.size(), Record, &First3, nullptr), EFI_SUCCESS);
  EXPECT_EQ(First3.Sections.size(), 3u);

  // The freeform sections in order: 2, 4, then 6 (5 is behind a tool).
  const UINT8 Found[] = {2, 4, 6};
  for (UINTN Instance = 0; Instance < 4; Instance++) {
    const UINT8 *Data = nullptr;
    UINTN Size = 0;
    EFI_STATUS Status = FfsFindSection(Stream.data(), Stream.size(), EFI_SECTION_FREEFORM_SUBTYPE_GUID, Instance,
                                       &Data, &Size);
    if (Instance == 3) {
      EXPECT_EQ(Status, EFI_NOT_FOUND);
      continue;
    }
    ASSERT_EQ(Status, EFI_SUCCESS) << Instance;
    ASSERT_EQ(Size, 17u);
    EXPECT_EQ(Data[16], Found[Instance]);
  }
}

// Nesting is bounded: sixteen levels are read, a seventeenth is refused.
TEST(FvReader, EncapsulationsNestSixteenDeepAtMost) {
  for (int Levels : {15, 16}) {
    Bytes S = fvtool::RawSection({1});
    for (int I = 0; I < Levels; I++) S = fvtool::CompressionSection(S);
    FV_ERROR E{};
    EXPECT_EQ(FfsWalkSections(S.data(), 0, S.size(), nullptr, nullptr, &E),
              Levels < 16 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED)
        << Levels;
    if (Levels == 16) {
      EXPECT_EQ(E.Fault, FvFaultSectionDepth);
    }
  }
}

// A file given on its own: a large one is present only to an FFS3 reader.
TEST(FvReader, LargeFilesArePresentOnlyInFfs3) {
  // The 32-byte header by hand (erase polarity 1), then two bytes of data.
  Bytes F = WithGuid(kDriver, {0, FFS_FIXED_CHECKSUM, EFI_FV_FILETYPE_RAW, FFS_ATTRIB_LARGE_FILE, 0, 0, 0,
                               (UINT8)~0x07, 34, 0, 0, 0, 0, 0, 0, 0, 1, 2});
  UINT8 Sum = 0;
  for (size_t I = 0; I < 32; I++) Sum = (UINT8)(Sum + F[I]);
  F[16] = (UINT8)(0x100 - (UINT8)(Sum - F[17] - F[23]));
  FFS_FILE_VIEW View;
  for (BOOLEAN Ffs3 : {TRUE, FALSE}) {
    ASSERT_EQ(FfsCheckFile(F.data(), F.size(), TRUE, Ffs3, &View, nullptr), EFI_SUCCESS);
    EXPECT_EQ(View.HeaderSize, 32u);
    EXPECT_EQ(View.Size, 34u);
    EXPECT_EQ(View.Present, Ffs3) << (int)Ffs3;
  }
  // One byte short of its header, or of its size.
  FV_ERROR E{};
  EXPECT_EQ(FfsCheckFile(F.data(), 31, TRUE, TRUE, &View, &E), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(E.Fault, FvFaultLargeFileHeader);
  EXPECT_EQ(FfsCheckFile(F.data(), 33, TRUE, TRUE, &View, &E), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(E.Fault, FvFaultFilePastVolume);
}

}  // namespace
