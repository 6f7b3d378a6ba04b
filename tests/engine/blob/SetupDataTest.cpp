/*
 * Checks how the setup-data blob is found in the driver's firmware file, validated, parsed into
 * gSetupData and read through the accessors. Fixture tests build a volume around a blob, load the
 * driver image from it, then call LoadSetupDataBlob and ParseSetupDataBlob in that order; parsing
 * without a loaded blob gives EFI_NOT_READY. The SetupBlobCheck tests need no machine: they damage
 * or rearrange the bytes of a good blob and hand them straight to ValidateSetupDataBlob. The last
 * test runs the whole path on the sample board's own description and manifest.
 */
#include "engine/blob/SetupData.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "BlobBuilder.h"
#include "../EngineFixture.h"
#include "FvBuilder.h"
#include "Manifest.h"
#include "SetupGuids.h"
#include "core/FirmwareVolume.h"
#include "core/Images.h"
#include "engine/blob/SetupBlobCheck.h"

namespace {

using Bytes = std::vector<uint8_t>;

const EFI_GUID kBlobGuid = SETUP_DATA_BLOB_SECTION_GUID;
const EFI_GUID kDecoyGuid = kDecoySectionGuid;
const EFI_GUID kDriverFile = SETUP_DRIVER_FILE_GUID;
const EFI_GUID kVolume = BOARD_FV_NAME_GUID;
const EFI_GUID kMainFormset = kTestFormsetGuid;
const EFI_GUID kOtherFormset = {0x1C558244, 0xEA37, 0x41F4, {0xB9, 0xE5, 0x93, 0xD7, 0x4B, 0x78, 0xDB, 0xB6}};

// Three pages (page 1 takes no focus), controls with defaults, two variables,
// two formsets and a special control.
blobtool::BlobSpec TestSpec() {
  blobtool::BlobSpec S;
  S.MainFormsetGuid = kMainFormset;
  S.TitleId = 0;
  S.VersionId = 0;
  // The second formset's length, 0x1234, comes back as the one entry of the length table; the
  // first, with length 0, adds no entry.
  S.Formsets = {{kMainFormset, 0, 0, 0}, {kOtherFormset, 1, 2, 0x1234}};
  blobtool::PageSpec Main;
  Main.Controls.push_back({1, 0, 0, 20, 0, 1, 0x01, 0, {}, {}});
  blobtool::PageSpec NoFocus;
  NoFocus.FormsetIndex = 1;
  NoFocus.FormId = 0x10;
  NoFocus.Flags = PAGE_FLAG_NO_FOCUS;
  // A two-byte question. Its two default lists end up behind the control record, which
  // PageAccessorsKeepToThePageCount reads back byte by byte.
  NoFocus.Controls.push_back({6, 1, 0x1001, 21, 22, 0xFFFF, 0x21, 2, {0x34, 0x12}, {0x01}});
  NoFocus.Controls.push_back({10, 1, 0x1002, 23, 24, 0xFFFF, 0x01, 1, {1}, {0}});
  blobtool::PageSpec Last;
  Last.FormsetIndex = 1;
  Last.FormId = 0x11;
  Last.ParentPage = 1;
  S.Pages = {Main, NoFocus, Last};
  S.Variables = {{kMainFormset, u"Setup", 7, 1, 0x1000, 456}, {kOtherFormset, u"Other", 0, 2, 0, 16}};
  S.SpecialControls = {{kOtherFormset, {0xAA, 0xBB}}};
  return S;
}

Bytes TestBlob() { return blobtool::BuildBlob(TestSpec()); }

// Loads driver images out of volumes built in memory, so that LoadSetupDataBlob can go from the
// image handle to the volume and file it came from.
class SetupDataTest : public EngineTest {
 protected:
  // Installs a volume holding the driver's file with the given sections after
  // its PE32 image and loads the driver from it; returns the image handle.
  EFI_HANDLE LoadDriver(const std::vector<Bytes> &Sections) {
    // LoadImage needs an executable section in the file; its name, blobtest, has to match the one
    // registered below.
    std::vector<Bytes> All = {fvtool::Pe32Section(fvtool::SimulatedImage("blobtest"))};
    All.insert(All.end(), Sections.begin(), Sections.end());
    fvtool::VolumeSpec V;
    V.Name = kVolume;
    V.Name->Data1 += Volumes_++;  // each volume needs a path of its own
    V.Files.push_back({kDriverFile, EFI_FV_FILETYPE_DRIVER, 0, fvtool::JoinSections(All)});
    EFI_STATUS Status;
    EFI_HANDLE Fv = host::InstallFirmwareVolume(fvtool::BuildVolume(V), &Status);
    EXPECT_NE(Fv, nullptr) << Status;
    host::RegisterSimulatedImage("blobtest", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
    Bytes Path = FvFilePath(Fv);
    EFI_HANDLE Image = nullptr;
    // Without a source buffer the image is read through the device path, and so its Loaded Image
    // protocol names the volume and the file. The image is loaded but not started.
    EXPECT_EQ(
        Bs->LoadImage(FALSE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, &Image),
        EFI_SUCCESS);
    return Image;
  }

  Bytes FvFilePath(EFI_HANDLE Fv) {
    EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    EFI_DEVICE_PATH_PROTOCOL *FvPath = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(Fv, &DevicePathGuid, (VOID **)&FvPath), EFI_SUCCESS);
    // Copies just the first node of the volume's path, leaving out its end node, so that the file
    // node can follow. This relies on the volume's path being a single node.
    Bytes Path((const uint8_t *)FvPath, (const uint8_t *)FvPath + DevicePathNodeLength(FvPath));
    MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File{};
    // The node length is two bytes, low byte first. The node takes 20 bytes (a 4-byte header and a
    // 16-byte GUID), so the high byte is 0.
    File.Header = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof File, 0}};
    File.FvFileName = kDriverFile;
    Path.insert(Path.end(), (const uint8_t *)&File, (const uint8_t *)&File + sizeof File);
    Path.insert(Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
    return Path;
  }

  unsigned Volumes_ = 0;

  // A failed ASSERT leaves this helper but not the calling test, which then goes on without a
  // parsed blob.
  void LoadAndParse(const Bytes &Blob) {
    EFI_HANDLE Image = LoadDriver({fvtool::FreeformSection(kBlobGuid, Blob)});
    ASSERT_EQ(LoadSetupDataBlob(Image), EFI_SUCCESS);
    ASSERT_EQ(ParseSetupDataBlob(), EFI_SUCCESS);
  }
};

TEST_F(SetupDataTest, TheBlobIsTheFreeformSectionWithItsGuidAndTheDecoyIsFreed) {
  Bytes Blob = TestBlob();
  EFI_HANDLE Image =
      LoadDriver({fvtool::FreeformSection(kDecoyGuid, {1, 2, 3}), fvtool::FreeformSection(kBlobGuid, Blob)});
  // Counted after the driver is loaded, because building and loading the image may take pool
  // blocks of its own.
  uint64_t Before = LiveBlocks();
  ASSERT_EQ(LoadSetupDataBlob(Image), EFI_SUCCESS);
  EXPECT_EQ(LiveBlocks(), Before + 1);  // only the blob's section is kept
  ASSERT_NE(gSetupData.Blob, nullptr);
  ASSERT_EQ(gSetupData.BlobSize, Blob.size());
  EXPECT_EQ(memcmp(gSetupData.Blob, Blob.data(), Blob.size()), 0);
  // The section as read begins with its 16-byte subtype GUID and the blob follows. Sixteen bytes
  // past an 8-byte aligned pool block keep the blob aligned too.
  EXPECT_EQ(gSetupData.Blob, (UINT8 *)gSetupData.Section + 16);
  ReleaseSetupDataBlob();
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(gSetupData.Blob, nullptr);
}

TEST_F(SetupDataTest, AFileWithoutTheBlobSectionIsNotFoundAndLeaksNothing) {
  struct Case {
    const char *What;
    std::vector<Bytes> Sections;
  };
  // The single decoy carries a whole, valid blob, so the GUID alone must decide. With two decoys
  // the search has to go on past the first and free both.
  const Case Cases[] = {
      {"no freeform section", {}},
      {"only a decoy", {fvtool::FreeformSection(kDecoyGuid, TestBlob())}},
      {"two decoys", {fvtool::FreeformSection(kDecoyGuid, {}), fvtool::FreeformSection(kDecoyGuid, {9})}},
  };
  for (const Case &C : Cases) {
    EFI_HANDLE Image = LoadDriver(C.Sections);
    uint64_t Before = LiveBlocks();
    EXPECT_EQ(LoadSetupDataBlob(Image), EFI_NOT_FOUND) << C.What;
    EXPECT_EQ(LiveBlocks(), Before) << C.What;
    EXPECT_EQ(gSetupData.Blob, nullptr);
    Bs->UnloadImage(Image);
  }
}

TEST_F(SetupDataTest, ATruncatedBlobIsRefusedAndNothingIsKept) {
  Bytes Blob = TestBlob();
  // Empty, inside the header, one byte short of the header (67 of 68), half the blob, and all but
  // its last byte.
  for (size_t Size : {(size_t)0, (size_t)10, sizeof(SETUP_DATA_BLOB_HEADER) - 1, Blob.size() / 2, Blob.size() - 1}) {
    Bytes Cut(Blob.begin(), Blob.begin() + Size);
    EFI_HANDLE Image = LoadDriver({fvtool::FreeformSection(kBlobGuid, Cut)});
    uint64_t Before = LiveBlocks();
    // Not EFI_NOT_FOUND: the section was there but its contents were refused. Nothing is stored,
    // which is why parsing afterwards still reports EFI_NOT_READY.
    EXPECT_EQ(LoadSetupDataBlob(Image), EFI_VOLUME_CORRUPTED) << Size;
    EXPECT_EQ(LiveBlocks(), Before) << Size;
    EXPECT_EQ(gSetupData.Blob, nullptr);
    EXPECT_EQ(ParseSetupDataBlob(), EFI_NOT_READY);
    Bs->UnloadImage(Image);
  }
}

// A blob whose field at Offset (found by Locate) is overwritten with Value.
struct Damage {
  const char *What;
  // A function rather than a fixed number, because most fields have to be looked up through the
  // offsets that the builder wrote into the blob.
  std::function<size_t(const Bytes &)> Locate;
  uint32_t Value;
  // How many bytes of Value are written, starting with the lowest: a width of 2 writes both bytes
  // of 0xFFFF and leaves the neighbouring fields alone.
  int Width = 4;
};

// Copied out, since a byte vector promises no alignment at an arbitrary offset.
uint32_t U32(const Bytes &B, size_t At) {
  uint32_t V;
  memcpy(&V, B.data() + At, 4);
  return V;
}
const SETUP_DATA_BLOB_HEADER &Header(const Bytes &B) { return *(const SETUP_DATA_BLOB_HEADER *)B.data(); }
// Returns an offset from the start of the blob. The page list is a 4-byte count followed by 4-byte
// offsets, so the entry for page 1 stands at PageListOffset + 8. Page offsets count from the
// blob's start.
size_t Page(const Bytes &B, unsigned I) { return U32(B, Header(B).PageListOffset + 4 + 4 * I); }
// The control offsets follow the page record directly and count from the control table, not from
// the page or the blob, so the table's offset is added back.
size_t Control(const Bytes &B, unsigned P, unsigned I) {
  return Header(B).ControlTableOffset + U32(B, Page(B, P) + sizeof(PAGE_INFO) + 4 * I);
}
// Variable offsets count from the variable list itself, a third base besides those of pages and
// controls.
size_t Variable(const Bytes &B, unsigned I) {
  return Header(B).VariableListOffset + U32(B, Header(B).VariableListOffset + 4 + 4 * I);
}

TEST(SetupBlobCheck, EveryOffsetAndCountIsCheckedAgainstTheSize) {
  Bytes Blob = TestBlob();
  // The blob must be 8-byte aligned, as a pool buffer + 16 is.
  auto Check = [](const Bytes &B) {
    // Storage made of 64-bit words gives the alignment. The size is rounded up and one word is
    // added, so an empty blob still has memory behind it.
    std::vector<uint64_t> Aligned((B.size() + 7) / 8 + 1);
    memcpy(Aligned.data(), B.data(), B.size());
    return ValidateSetupDataBlob((const UINT8 *)Aligned.data(), B.size());
  };
  // The undamaged blob must pass first; otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_EQ(Check(Blob), EFI_SUCCESS);
  const uint32_t Size = (uint32_t)Blob.size();
  // Offsets 40 to 56 are fields of the blob header. Two counts are chosen to wrap in 32 bits:
  // 0x40000000 entries of 4 bytes come to 0x100000000, which would be cut to 0, and 4 + 4 *
  // 0xFFFFFFFF would also be cut to 0. A check done in 32 bits would take either for a tiny table.
  // Size - 4 and Size - 8 begin inside the blob but leave no room for a whole record.
  const Damage Cases[] = {
      {"screen header past the end", [](const Bytes &) { return 40; }, Size - 4},
      {"page list past the end", [](const Bytes &) { return 44; }, Size},
      {"control table past the end", [](const Bytes &) { return 48; }, Size + 1},
      {"variable list misaligned", [](const Bytes &) { return 52; }, 2},
      {"length table after the special list", [](const Bytes &) { return 56; }, Size},
      {"special list count", [](const Bytes &B) { return Header(B).SpecialControlListOffset; }, 0x40000000},
      {"formset count", [](const Bytes &B) { return Header(B).FormsetGuidListOffset; }, 1000},
      {"page count", [](const Bytes &B) { return Header(B).PageListOffset; }, 0xFFFFFFFF},
      {"page offset past the end", [](const Bytes &B) { return Header(B).PageListOffset + 8; }, Size - 8},
      {"page offset misaligned", [](const Bytes &B) { return Header(B).PageListOffset + 8; },
       (uint32_t)Page(TestBlob(), 1) + 4},
      {"control count", [](const Bytes &B) { return Page(B, 1) + 28; }, 0x10000},
      {"control offset", [](const Bytes &B) { return Page(B, 1) + sizeof(PAGE_INFO); }, Size},
      {"control width", [](const Bytes &B) { return Control(B, 1, 1) + 56; }, 0xFFFF, 2},
      {"default entries", [](const Bytes &B) { return Control(B, 1, 1) + 16; }, 0xFF, 1},
      {"variable offset", [](const Bytes &B) { return Header(B).VariableListOffset + 8; }, Size},
      {"special record past the end", [](const Bytes &B) { return Header(B).SpecialControlListOffset + 4; }, Size},
      {"formset record past the end", [](const Bytes &B) { return Header(B).FormsetGuidListOffset + 8; }, Size - 8},
  };
  for (const Damage &D : Cases) {
    // A fresh copy for every case, so that one damage cannot hide another.
    Bytes B = Blob;
    size_t At = D.Locate(B);
    memcpy(B.data() + At, &D.Value, D.Width);
    EXPECT_EQ(Check(B), EFI_VOLUME_CORRUPTED) << D.What;
  }
  // A name of 39 characters and its terminator fills the field; one more
  // character leaves it unterminated.
  Bytes B = Blob;
  // The name starts 16 bytes into the record and has two bytes a character. Writing the low bytes
  // is enough as the high ones are already zero. Characters 0 to 38 are filled; character 39, at
  // 16 + 78 = 94, remains the terminator.
  for (int I = 0; I < 39; I++) B[Variable(B, 1) + 16 + 2 * I] = 'x';
  EXPECT_EQ(Check(B), EFI_SUCCESS);
  B[Variable(B, 1) + 16 + 2 * 39] = 'x';
  EXPECT_EQ(Check(B), EFI_VOLUME_CORRUPTED);
}

// The blob at Skew bytes past an 8-byte boundary, with zeros after it: a
// check that read past the size would find them.
EFI_STATUS CheckAt(const Bytes &B, size_t Skew) {
  // Leaves at least 16 zero bytes behind the blob. With 100 bytes and a skew of 4 this is 111 / 8
  // + 2 = 15 words, or 120 bytes, and the blob ends at 104.
  std::vector<uint64_t> Aligned((B.size() + Skew + 7) / 8 + 2, 0);
  memcpy((uint8_t *)Aligned.data() + Skew, B.data(), B.size());
  return ValidateSetupDataBlob((const UINT8 *)Aligned.data() + Skew, B.size());
}

// A copy of Size bytes at At, appended Skew bytes past the next multiple of 8;
// returns where the copy starts.
size_t AppendCopy(Bytes &B, size_t At, size_t Size, size_t Skew) {
  // Taken out first: resizing B can move its storage, and a vector must not insert a range of
  // itself.
  Bytes Copy(B.begin() + At, B.begin() + At + Size);
  // With 101 bytes and a skew of 4, the size is rounded up to 104 and the copy starts at 108. The
  // gap is filled with zeros.
  size_t To = ((B.size() + 7) & ~(size_t)7) + Skew;
  B.resize(To, 0);
  B.insert(B.end(), Copy.begin(), Copy.end());
  return To;
}
// Overwrites in place and never grows B, so the four bytes at At must already exist.
void Put32(Bytes &B, size_t At, uint32_t V) { memcpy(B.data() + At, &V, 4); }

// Pages, controls and variables stand on 8-byte boundaries and lie wholly
// inside the blob: each is moved to the end of the blob, whole and aligned
// (accepted), misaligned, or with more control offsets than the blob holds.
TEST(SetupBlobCheck, RecordsAreAlignedAndWhole) {
  struct Case {
    const char *What;
    size_t Skew;
    uint32_t ExtraControls;
    EFI_STATUS Want;
  };
  const Case Pages[] = {{"page at the end", 0, 0, EFI_SUCCESS},
                        {"page misaligned", 4, 0, EFI_VOLUME_CORRUPTED},
                        {"page with an offset past the end", 0, 1, EFI_VOLUME_CORRUPTED}};
  for (const Case &C : Pages) {
    Bytes B = TestBlob();
    uint32_t Count = U32(B, Page(B, 1) + 28);
    // The page is copied together with its control offsets. They count from the control table, so
    // they stay right wherever the page stands.
    size_t To = AppendCopy(B, Page(B, 1), sizeof(PAGE_INFO) + 4 * Count, C.Skew);
    Put32(B, Header(B).PageListOffset + 4 + 4 * 1, (uint32_t)To);
    // The copy ends the blob. With one control more, the count of 3 asks for an offset that would
    // begin exactly at the blob's end, in the zeros that CheckAt puts there.
    Put32(B, To + 28, Count + C.ExtraControls);
    EXPECT_EQ(CheckAt(B, 0), C.Want) << C.What;
  }
  for (size_t Skew : {0, 4}) {
    Bytes B = TestBlob();
    const CONTROL_INFO &Old = *(const CONTROL_INFO *)(B.data() + Control(B, 1, 1));
    // Worked out before AppendCopy, which can move B's storage and leave Old dangling.
    size_t Size = ControlInfoSize(Old.ValueWidth, Old.DefaultEntryCount);
    size_t To = AppendCopy(B, Control(B, 1, 1), Size, Skew);
    // The second control offset of page 1, written relative to the control table as the format
    // wants it.
    Put32(B, Page(B, 1) + sizeof(PAGE_INFO) + 4, (uint32_t)(To - Header(B).ControlTableOffset));
    EXPECT_EQ(CheckAt(B, 0), Skew == 0 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED) << "control, skew " << Skew;
  }
  for (size_t Skew : {0, 4}) {
    Bytes B = TestBlob();
    size_t To = AppendCopy(B, Variable(B, 1), sizeof(VARIABLE_INFO), Skew);
    // Relative to the variable list, unlike the page entry above, which takes the plain blob
    // offset.
    Put32(B, Header(B).VariableListOffset + 4 + 4 * 1, (uint32_t)(To - Header(B).VariableListOffset));
    EXPECT_EQ(CheckAt(B, 0), Skew == 0 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED) << "variable, skew " << Skew;
  }
}

// The blob with Tail in memory right after it, outside the size given.
EFI_STATUS CheckWithTail(const Bytes &B, const Bytes &Tail) {
  Bytes All = B;
  All.insert(All.end(), Tail.begin(), Tail.end());
  std::vector<uint64_t> Aligned(All.size() / 8 + 2, 0);
  memcpy(Aligned.data(), All.data(), All.size());
  // The size passed is that of B alone, so the validator is not told of the tail although it can
  // be read.
  return ValidateSetupDataBlob((const UINT8 *)Aligned.data(), B.size());
}
// Refers into B's storage. Growing B can leave the reference dangling, so take it after the last
// insert.
SETUP_DATA_BLOB_HEADER &HeaderOf(Bytes &B) { return *(SETUP_DATA_BLOB_HEADER *)B.data(); }

// An offset table holds the entries its count names: the page list moved to
// the end of the blob, with one entry more than it holds; the bytes after the
// blob would make that entry a valid page.
TEST(SetupBlobCheck, OffsetTablesHoldTheirCount) {
  Bytes B = TestBlob();
  uint32_t Count = U32(B, Header(B).PageListOffset);
  // The count and three offsets, 16 bytes in all. Page offsets count from the blob's start, so the
  // table can be moved without changing them.
  size_t To = AppendCopy(B, Header(B).PageListOffset, 4 + 4 * Count, 0);
  HeaderOf(B).PageListOffset = (uint32_t)To;
  uint32_t PageOne = U32(B, To + 4 + 4);
  // The tail stands where a fourth entry would be and repeats the offset of page 1. Reading it
  // would give a good page, so nothing but the blob's size can refuse it.
  Bytes Tail(4);
  memcpy(Tail.data(), &PageOne, 4);
  // Accepted with the tail present, which shows that the move and the tail do no harm until the
  // count is raised.
  EXPECT_EQ(CheckWithTail(B, Tail), EFI_SUCCESS);
  Put32(B, To, Count + 1);
  EXPECT_EQ(CheckWithTail(B, Tail), EFI_VOLUME_CORRUPTED);
}

// Formset records are read by their own offsets and as a run from the first
// one, so both must lie inside the blob: two records at its very end, listed
// in order (accepted) and the other way round (the run from the first offset
// passes the end).
TEST(SetupBlobCheck, FormsetRecordsFormARunFromTheFirst) {
  for (bool Swapped : {false, true}) {
    Bytes B = TestBlob();
    B.resize((B.size() + 3) & ~(size_t)3, 0);
    size_t To = B.size();
    FORMSET_GUID_RECORD Records[2] = {{kMainFormset, 0, 0}, {kOtherFormset, 1, 2}};
    Bytes Table(12);
    // Offsets count from the table. The table takes 12 bytes and a record 20, so the records stand
    // at 12 and 32 and the blob ends at 52. Swapped, a run of two records from the first offset
    // would go from 32 to 72, 20 bytes too far, though each record alone still fits.
    uint32_t Entries[3] = {2, Swapped ? 32u : 12u, Swapped ? 12u : 32u};
    memcpy(Table.data(), Entries, sizeof Entries);
    B.insert(B.end(), Table.begin(), Table.end());
    B.insert(B.end(), (const uint8_t *)Records, (const uint8_t *)Records + sizeof Records);
    HeaderOf(B).FormsetGuidListOffset = (uint32_t)To;
    EXPECT_EQ(CheckAt(B, 0), Swapped ? EFI_VOLUME_CORRUPTED : EFI_SUCCESS) << Swapped;
  }
}

// A blob holds at least its header: one of nothing but a header whose empty
// tables all lie inside it is whole at 68 bytes; cut by a byte, its last
// field lies past the size (still in memory after it).
TEST(SetupBlobCheck, TheHeaderIsWhole) {
  Bytes B(sizeof(SETUP_DATA_BLOB_HEADER), 0);
  SETUP_DATA_BLOB_HEADER &H = HeaderOf(B);
  // Offset 0 lays the screen header over the blob header itself; all that counts here is that it
  // lies inside the 68 bytes.
  H.ScreenHeaderOffset = 0;
  H.ControlTableOffset = 0;
  // Reserved36 is a zero count for every table.
  H.PageListOffset = H.VariableListOffset = H.FormsetLengthTableOffset = H.SpecialControlListOffset =
      H.FormsetGuidListOffset = 36;
  EXPECT_EQ(CheckAt(B, 0), EFI_SUCCESS);
  Bytes Cut(B.begin(), B.end() - 1);
  // The byte cut off is put back as the tail, so the memory reads the same as before and only the
  // stated size differs.
  EXPECT_EQ(CheckWithTail(Cut, {B.back()}), EFI_VOLUME_CORRUPTED);
}

// The blob itself must start on an 8-byte boundary, as a pool buffer does.
TEST(SetupBlobCheck, TheBlobStartsOnAnEightByteBoundary) {
  const Bytes Blob = TestBlob();
  // A skew of 4 shows that 4-byte alignment is not enough.
  for (size_t Skew : {0, 1, 2, 4})
    EXPECT_EQ(CheckAt(Blob, Skew), Skew == 0 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED) << Skew;
}

TEST_F(SetupDataTest, AnImageNotFromAFirmwareFileHasNoBlob) {
  EXPECT_EQ(LoadSetupDataBlob(nullptr), EFI_INVALID_PARAMETER);
  // The firmware core's own handle has a Loaded Image without a device.
  EXPECT_NE(LoadSetupDataBlob(host::FirmwareImageHandle()), EFI_SUCCESS);
  // An image loaded from a buffer with no device path, so it has no volume or file to look in. The
  // exact error is left open.
  host::RegisterSimulatedImage("loose", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
  Bytes Image = host::SimulatedImageBytes("loose");
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs->LoadImage(FALSE, host::FirmwareImageHandle(), nullptr, Image.data(), Image.size(), &Handle),
            EFI_SUCCESS);
  EXPECT_NE(LoadSetupDataBlob(Handle), EFI_SUCCESS);

  // On a firmware volume, but named by a file path rather than a file of the volume.
  EFI_HANDLE Driver = LoadDriver({fvtool::FreeformSection(kBlobGuid, TestBlob())});
  EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Li = nullptr;
  // This is the live interface of the loaded image, so changing its FilePath below changes what
  // LoadSetupDataBlob sees.
  ASSERT_EQ(Bs->HandleProtocol(Driver, &LoadedImageGuid, (VOID **)&Li), EFI_SUCCESS);
  // A file path node of 8 bytes, a 4-byte header and the UTF-16 text "x" with its terminator, then
  // the end node.
  Bytes FilePath = {MEDIA_DEVICE_PATH,
                    MEDIA_FILEPATH_DP,
                    8,
                    0,
                    'x',
                    0,
                    0,
                    0,
                    END_DEVICE_PATH_TYPE,
                    END_ENTIRE_DEVICE_PATH_SUBTYPE,
                    4,
                    0};
  EFI_DEVICE_PATH_PROTOCOL *Original = Li->FilePath;
  Li->FilePath = (EFI_DEVICE_PATH_PROTOCOL *)FilePath.data();
  EXPECT_EQ(LoadSetupDataBlob(Driver), EFI_UNSUPPORTED);
  // Put back before the local path goes out of scope. The same image then loads its blob, which
  // shows that the path alone caused the refusal.
  Li->FilePath = Original;
  EXPECT_EQ(gSetupData.Blob, nullptr);
  EXPECT_EQ(LoadSetupDataBlob(Driver), EFI_SUCCESS);
}

TEST_F(SetupDataTest, ParseRecordsBothCopiesOfTheTablesAndTheProgressBar) {
  EXPECT_EQ(ParseSetupDataBlob(), EFI_NOT_READY);
  Bytes Blob = TestBlob();
  LoadAndParse(Blob);
  // A reference, so the checks after the second parse see the state as it is then.
  const SetupDataState &S = gSetupData;
  const SETUP_DATA_BLOB_HEADER &H = Header(Blob);
  EXPECT_EQ(S.Base, S.Blob);
  EXPECT_EQ(S.BlobBase, S.Blob);
  EXPECT_EQ((UINT8 *)S.PageList, S.Blob + H.PageListOffset);
  // The current tables and the blob's own are kept in separate fields. They agree after parsing
  // and differ while run-time tables are in place.
  EXPECT_EQ(S.PageList, S.BlobPageList);
  EXPECT_EQ(S.VariableList, S.BlobVariableList);
  EXPECT_EQ(S.FormsetGuidList, S.BlobFormsetGuidList);
  EXPECT_EQ(S.ControlPool, S.Blob + H.ControlTableOffset);
  EXPECT_EQ(S.ScreenHeader->TitleStringId, 0);
  EXPECT_EQ(S.FormsetLengthCount, 1u);
  EXPECT_EQ(S.FormsetLengthTable[0].PackageLength, 0x1234u);
  EXPECT_EQ(S.SpecialControlList->Count, 1u);

  uint64_t Size = 0;
  ASSERT_TRUE(host::IsLivePoolBlock(S.ProgressBar, &Size));
  EXPECT_EQ(Size, 80u);
  EXPECT_EQ(S.ProgressBar->SetUp, 0);
  EXPECT_EQ(S.ProgressBar->Shown, 0);
  EXPECT_EQ(S.ProgressBar->Current, 0u);
  PROGRESS_BAR_STATE *First = S.ProgressBar;
  // Parsing again keeps the progress bar block it already has instead of allocating another.
  EXPECT_EQ(ParseSetupDataBlob(), EFI_SUCCESS);
  EXPECT_EQ(S.ProgressBar, First);  // kept, not leaked
}

TEST_F(SetupDataTest, AFailedProgressBarAllocationIsReported) {
  EFI_HANDLE Image = LoadDriver({fvtool::FreeformSection(kBlobGuid, TestBlob())});
  ASSERT_EQ(LoadSetupDataBlob(Image), EFI_SUCCESS);
  // Armed after the blob is loaded, so that the first allocation to fail is the one made by
  // parsing. The base fixture's destructor clears the setting.
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(ParseSetupDataBlob(), EFI_OUT_OF_RESOURCES);
  // The tables are recorded before the progress bar is allocated, so they are set even though
  // parsing reports a failure.
  EXPECT_NE(gSetupData.PageList, nullptr);
}

TEST_F(SetupDataTest, PageAccessorsKeepToThePageCount) {
  PAGE_INFO *Page = nullptr;
  // Before a blob is loaded the accessors answer without a page list: an error here, and FALSE
  // from IsPageNoFocus.
  EXPECT_EQ(GetPageInfo(0, &Page), EFI_NOT_READY);
  EXPECT_FALSE(IsPageNoFocus(1));
  LoadAndParse(TestBlob());
  ASSERT_EQ(gSetupData.PageList->Count, 3u);
  ASSERT_EQ(GetPageInfo(2, &Page), EFI_SUCCESS);  // count - 1: the last page
  EXPECT_EQ(Page->PageIndex, 2);
  EXPECT_EQ(Page->ParentPageIndex, 1);
  EXPECT_EQ(Page->FormId, 0x11);
  EXPECT_EQ(GetPageInfo(3, &Page), EFI_INVALID_PARAMETER);
  // The largest index would wrap to 0 if the check added one to it before comparing.
  EXPECT_EQ(GetPageInfo(0xFFFFFFFF, &Page), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetPageInfo(0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(IsPageNoFocus(0));
  EXPECT_TRUE(IsPageNoFocus(1));
  // A page that does not exist counts as one without the flag, not as an error.
  EXPECT_FALSE(IsPageNoFocus(3));

  ASSERT_EQ(GetPageInfo(1, &Page), EFI_SUCCESS);
  ASSERT_EQ(Page->ControlCount, 2u);
  CONTROL_INFO *C = GetPageControl(Page, 0);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->ControlType, 6);
  EXPECT_EQ(C->QuestionId, 0x1001);
  EXPECT_EQ(C->PageIndex, 1);
  EXPECT_EQ(C->ValueWidth, 2);
  // The defaults follow the record directly, two entries of two bytes. The last list of the
  // description comes first, padded from 01 to 01 00, and then 34 12.
  const UINT8 *Defaults = (const UINT8 *)(C + 1);
  EXPECT_EQ(std::vector<UINT8>(Defaults, Defaults + 4), (std::vector<UINT8>{0x01, 0x00, 0x34, 0x12}));
  EXPECT_EQ(GetPageControl(Page, 2), nullptr);
}

TEST_F(SetupDataTest, VariableAndFormsetAccessors) {
  // With no blob loaded there are no variables, and a lookup gives NULL, the same as for an index
  // equal to the count.
  EXPECT_EQ(GetVariableCount(), 0u);
  EXPECT_EQ(GetVariableInfo(0), nullptr);
  LoadAndParse(TestBlob());
  ASSERT_EQ(GetVariableCount(), 2u);
  VARIABLE_INFO *V = GetVariableInfo(1);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(std::u16string(V->Name), u"Other");
  EXPECT_EQ(V->Attributes, 0u);
  EXPECT_EQ(V->Size, 16);
  EXPECT_EQ(GetVariableInfo(2), nullptr);
  ASSERT_EQ(GetFormsetCount(), 2u);
  EXPECT_TRUE(GetFormsetRecord(1)->FormsetGuid == kOtherFormset);
  EXPECT_EQ(GetFormsetRecord(1)->SubClass, 2);
  EXPECT_EQ(GetFormsetRecord(2), nullptr);
}

TEST_F(SetupDataTest, RunTimeTablesReplaceTheCurrentOnesUntilRestored) {
  LoadAndParse(TestBlob());
  // A run-time page list of one page at its own base.
  alignas(8) UINT8 Table[64] = {};
  // The page list has its count at 0 and its one offset at 4; the page itself stands at 8, which
  // keeps it 8-byte aligned. It may take at most the 56 bytes left in Table.
  UINT32 One = 1, At = 8;
  memcpy(Table, &One, 4);
  memcpy(Table + 4, &At, 4);
  PAGE_INFO Page{};
  Page.PageIndex = 0;
  Page.Flags = PAGE_FLAG_NO_FOCUS;
  memcpy(Table + 8, &Page, sizeof Page);
  // Table is both the base and the list, so the page offset of 8 counts from it. The other three
  // tables are passed on unchanged.
  SetCurrentSetupTables(Table, (SETUP_OFFSET_TABLE *)Table, gSetupData.VariableList, gSetupData.FormsetGuidList,
                        gSetupData.ControlPool);
  // Page 0 has the flag here but not in the blob, and page 1 exists only in the blob, so the two
  // lists cannot be mistaken for each other.
  EXPECT_TRUE(IsPageNoFocus(0));
  PAGE_INFO *P = nullptr;
  EXPECT_EQ(GetPageInfo(1, &P), EFI_INVALID_PARAMETER);
  // Needed before the test ends, because the global state would otherwise keep pointing into Table
  // on the stack.
  RestoreBlobSetupTables();
  EXPECT_FALSE(IsPageNoFocus(0));
  EXPECT_EQ(GetPageInfo(2, &P), EFI_SUCCESS);
}

// The sample board as the build makes it: its blob description and its volume
// manifest, with the blob's path filled in as the build does (and stand-ins
// for the logos the build draws).
TEST_F(SetupDataTest, TheSampleBoardFindsItsBlobPastTheDecoy) {
  const std::string Board = X900_SOURCE_DIR "/sim/board";
  Bytes Blob = blobtool::BuildBlob(blobtool::LoadBlobDescription(Board + "/board-blob.txt"));
  // The process id keeps test runs at the same time out of each other's directory.
  auto Dir = std::filesystem::temp_directory_path() / ("x900-board-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string BlobPath = (Dir / "setup-data.bin").string();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the manifest is built from it.
  std::ofstream(BlobPath, std::ios::binary).write((const char *)Blob.data(), (std::streamsize)Blob.size());
  std::string LogoPath = (Dir / "logo").string();
  std::ofstream(LogoPath, std::ios::binary) << "BM";
  std::ifstream In(Board + "/board-fv.txt");
  std::string Manifest((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The search starts again from the front after each replacement, so a value must not contain its
  // own key or the loop would not end.
  for (auto [Key, Value] :
       {std::pair<std::string, std::string>{"@X900_BOARD_BLOB@", BlobPath},
        {"@X900_BOARD_DIR@", Board},
        {"@X900_BOARD_BOOT_LOGO@", LogoPath},
        {"@X900_BOARD_TEXT_LOGO@", LogoPath},
        {"@X900_BOARD_HIGH_RES_LOGO@", LogoPath}})
    for (size_t At; (At = Manifest.find(Key)) != std::string::npos;) Manifest.replace(At, Key.size(), Value);
  Bytes Volume = fvtool::BuildManifest(Manifest, "board-fv.txt", Dir.string());
  // The volume is in memory by now, so the files named in the manifest are no longer needed.
  std::filesystem::remove_all(Dir);

  EFI_HANDLE Fv = host::InstallFirmwareVolume(Volume);
  ASSERT_NE(Fv, nullptr);
  host::RegisterSimulatedImage("x900setup", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
  Bytes Path = FvFilePath(Fv);
  EFI_HANDLE Image = nullptr;
  ASSERT_EQ(
      Bs->LoadImage(FALSE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, &Image),
      EFI_SUCCESS);
  ASSERT_EQ(LoadSetupDataBlob(Image), EFI_SUCCESS);
  ASSERT_EQ(ParseSetupDataBlob(), EFI_SUCCESS);
  EXPECT_EQ(gSetupData.BlobSize, Blob.size());
  EXPECT_EQ(gSetupData.ScreenHeader->TitleStringId, 3);
  EXPECT_EQ(gSetupData.ScreenHeader->VersionStringId, 4);

  struct Want {
    unsigned Index;
    std::u16string Name;
    uint16_t Size;
  };
  // Half of the 26 variables, the first and last among them. They are looked up by index, so the
  // order of the rows does not matter.
  const Want Rows[] = {{0, u"Setup", 456},           {1, u"PlatformLang", 0},   {2, u"Timeout", 2},
                       {3, u"UserDefaults", 0},      {5, u"ELBZOPSetup", 81},   {6, u"IDESecDev", 146},
                       {7, u"BootOrder", 0},         {8, u"LegacyDevOrder", 0}, {15, u"LegacyGroupCount", 2},
                       {9, u"SetupSlot9", 2},        {18, u"DynamicPageCount", 8}, {23, u"DriverOrder", 0},
                       {25, u"SetupSlot25", 2}};
  ASSERT_EQ(GetVariableCount(), 26u);
  for (const Want &W : Rows) {
    VARIABLE_INFO *V = GetVariableInfo(W.Index);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(std::u16string(V->Name), W.Name) << W.Index;
    EXPECT_EQ(V->Size, W.Size) << W.Index;
  }
  PAGE_INFO *Main = nullptr;
  ASSERT_EQ(GetPageInfo(0, &Main), EFI_SUCCESS);
  EXPECT_EQ(Main->ControlCount, 0u);
  // One special control: DynamicPageCount, the list of other drivers' pages
  // (flags 1: by kind; kind 14).
  ASSERT_EQ(gSetupData.SpecialControlList->Count, 1u);
  const SETUP_OFFSET_TABLE *List = gSetupData.SpecialControlList;
  // Entries of this list count from the list itself, not from the blob's start.
  const UINT8 *Special = (const UINT8 *)List + OffsetTableEntry(List, 0);
  const EFI_GUID PageCount = DYNAMIC_PAGE_COUNT_GUID;
  EXPECT_EQ(memcmp(Special, &PageCount, sizeof PageCount), 0);
  EXPECT_EQ(Special[96], 1);
  UINT32 Kind = 0;
  // Copied out because a byte pointer promises no alignment for a 32-bit read.
  memcpy(&Kind, Special + 100, sizeof Kind);
  EXPECT_EQ(Kind, 14u);
  EXPECT_EQ(GetFormsetCount(), 1u);
}

}  // namespace
