#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "../../tools/FvTestSupport.h"
#include "SetupGuids.h"
#include "core/FirmwareVolume.h"
#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Trace.h"

using fvtool::Bytes;
using fvtest::File;
using fvtest::kDriver;
using fvtest::kFvName;
using fvtest::kSub;

namespace {

const EFI_GUID kRaw = TEXT_POST_LOGO_FILE_GUID;
const EFI_GUID kLast = BUILT_IN_SHELL_FILE_GUID;
const EFI_GUID kFfs2 = EFI_FIRMWARE_FILE_SYSTEM2_GUID;

// Layout of the image below: header 0x48, extended header to 0x5C, files from 0x60.
constexpr size_t kDriverFile = 0x60;
constexpr size_t kDriverData = kDriverFile + 24;
// The driver's sections: ui (4+4), freeform (4+16+3) at +8, GUID-defined at +32.
constexpr size_t kUiSection = kDriverData;
constexpr size_t kFreeformSection = kDriverData + 8;
constexpr size_t kGuidedSection = kDriverData + 32;

Bytes Image() {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  V.BlockSize = 0x1000;
  V.Files.push_back(File(kDriver, EFI_FV_FILETYPE_DRIVER,
                         fvtool::JoinSections({fvtool::UiSection(u"A"), fvtool::FreeformSection(kSub, {1, 2, 3}),
                                               fvtool::GuidDefinedSection(kSub, 0, fvtool::CompressionSection(
                                                                                      fvtool::RawSection({7})))})));
  V.Files.push_back(File(kRaw, EFI_FV_FILETYPE_RAW, {1, 2, 3, 4}, FFS_ATTRIB_CHECKSUM));
  V.Files.push_back(File(kLast, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection({9})));
  return fvtool::BuildVolume(V);
}

size_t FileOffset(const Bytes &Fv, const EFI_GUID &Name) {
  for (size_t Off = kDriverFile; Off + 24 <= Fv.size(); Off += 8)
    if (std::memcmp(Fv.data() + Off, &Name, 16) == 0) return Off;
  ADD_FAILURE() << "file not in the image";
  return 0;
}

template <class T> void Poke(Bytes &B, size_t Offset, T Value) { std::memcpy(B.data() + Offset, &Value, sizeof Value); }

void FixVolumeChecksum(Bytes &Fv) {
  uint16_t HeaderLength;
  std::memcpy(&HeaderLength, Fv.data() + 48, 2);
  Poke<uint16_t>(Fv, 50, 0);
  uint16_t Sum = 0;
  for (size_t I = 0; I + 1 < HeaderLength && I + 1 < Fv.size(); I += 2) Sum = (uint16_t)(Sum + (Fv[I] | Fv[I + 1] << 8));
  Poke<uint16_t>(Fv, 50, (uint16_t)(0x10000 - Sum));
}

void FixFileHeaderChecksum(Bytes &Fv, size_t File) {
  Fv[File + 16] = 0;
  uint8_t Sum = 0;
  for (size_t I = 0; I < 24; I++) Sum = (uint8_t)(Sum + Fv[File + I]);
  Sum = (uint8_t)(Sum - Fv[File + 17] - Fv[File + 23]);
  Fv[File + 16] = (uint8_t)(0x100 - Sum);
}

void SetFileSize(Bytes &Fv, size_t File, uint32_t Size) {
  Write24(Fv.data() + File + 20, Size);
  FixFileHeaderChecksum(Fv, File);
}

struct Corruption {
  const char *What;
  std::function<void(Bytes &)> Apply;
  EFI_STATUS Status;
  const char *Error;
};

const Corruption kCorruptions[] = {
    {"signature", [](Bytes &F) { F[40] = 'X'; }, EFI_VOLUME_CORRUPTED, "no _FVH signature"},
    {"header checksum", [](Bytes &F) { F[44] ^= 0x01; }, EFI_VOLUME_CORRUPTED, "bad volume header checksum"},
    {"length past the buffer", [](Bytes &F) { F.pop_back(); }, EFI_VOLUME_CORRUPTED,
     "volume length 0x1000 runs past the image of 0xFFF"},
    {"buffer shorter than a header", [](Bytes &F) { F.resize(40); }, EFI_VOLUME_CORRUPTED, "image smaller than"},
    {"revision", [](Bytes &F) { F[55] = 1; FixVolumeChecksum(F); }, EFI_VOLUME_CORRUPTED, "revision 0x1"},
    {"odd header length", [](Bytes &F) { Poke<uint16_t>(F, 48, 0x49); FixVolumeChecksum(F); }, EFI_VOLUME_CORRUPTED,
     "header length 0x49 is invalid"},
    {"header length past the volume", [](Bytes &F) { Poke<uint16_t>(F, 48, 0xF000); }, EFI_VOLUME_CORRUPTED,
     "header length runs past"},
    {"block map short of the length", [](Bytes &F) { Poke<uint32_t>(F, 60, 0x800); FixVolumeChecksum(F); },
     EFI_VOLUME_CORRUPTED, "block map covers 0x800 bytes, the volume is 0x1000"},
    {"block map without terminator",
     [](Bytes &F) {
       Poke<uint32_t>(F, 60, 0x400);
       Poke<uint32_t>(F, 64, 1);
       Poke<uint32_t>(F, 68, 0x400);
       FixVolumeChecksum(F);
     },
     EFI_VOLUME_CORRUPTED, "block map has no terminating entry"},
    {"block map entry of zero length", [](Bytes &F) { Poke<uint32_t>(F, 60, 0); FixVolumeChecksum(F); },
     EFI_VOLUME_CORRUPTED, "zero blocks or zero length"},
    {"unknown file system", [](Bytes &F) { F[16] ^= 0xFF; FixVolumeChecksum(F); }, EFI_UNSUPPORTED, "is not FFS2"},
    {"extended header past the volume", [](Bytes &F) { Poke<uint16_t>(F, 52, 0xFFF0); FixVolumeChecksum(F); },
     EFI_VOLUME_CORRUPTED, "extended header offset 0xFFF0"},
    {"extended header too small", [](Bytes &F) { Poke<uint32_t>(F, 0x48 + 16, 8); }, EFI_VOLUME_CORRUPTED,
     "extended header size 0x8"},
    {"file header checksum", [](Bytes &F) { F[kDriverFile + 18] = EFI_FV_FILETYPE_APPLICATION; },
     EFI_VOLUME_CORRUPTED, "file at 0x60: bad header checksum"},
    {"file running past the volume", [](Bytes &F) { SetFileSize(F, kDriverFile, 0x1000); }, EFI_VOLUME_CORRUPTED,
     "file at 0x60: size 0x1000 runs past the end of the volume"},
    {"file smaller than its header", [](Bytes &F) { SetFileSize(F, kDriverFile, 10); }, EFI_VOLUME_CORRUPTED,
     "file at 0x60: size 0xA is smaller than its header"},
    {"file data checksum", [](Bytes &F) { F[FileOffset(F, kRaw) + 24] ^= 0x10; }, EFI_VOLUME_CORRUPTED,
     "bad file checksum"},
    {"fixed checksum missing", [](Bytes &F) { F[kDriverFile + 17] = 0x55; }, EFI_VOLUME_CORRUPTED,
     "file checksum 0x55 where no checksum needs 0xAA"},
    {"unknown file state", [](Bytes &F) { F[kDriverFile + 23] &= ~0x40; }, EFI_VOLUME_CORRUPTED,
     "unknown file state 0xB8"},
    {"zero-size section", [](Bytes &F) { Write24(F.data() + kUiSection, 0); }, EFI_VOLUME_CORRUPTED,
     "section at 0x78: size 0x0 is smaller than its header"},
    {"section past its file", [](Bytes &F) { Write24(F.data() + kUiSection, 0x400); }, EFI_VOLUME_CORRUPTED,
     "section at 0x78: size 0x400 runs past the end of its stream"},
    {"large section size smaller than its header",
     [](Bytes &F) { Write24(F.data() + kUiSection, 0xFFFFFF); Poke<uint32_t>(F, kUiSection + 4, 4); },
     EFI_VOLUME_CORRUPTED, "size 0x4 is smaller than its header"},
    {"freeform without room for its GUID", [](Bytes &F) { Write24(F.data() + kFreeformSection, 12); },
     EFI_VOLUME_CORRUPTED, "freeform section too short for its subtype GUID"},
    {"GUID-defined data offset outside", [](Bytes &F) { Poke<uint16_t>(F, kGuidedSection + 20, 0x200); },
     EFI_VOLUME_CORRUPTED, "data offset 0x200 outside the section"},
    {"GUID-defined data offset inside its header", [](Bytes &F) { Poke<uint16_t>(F, kGuidedSection + 20, 8); },
     EFI_VOLUME_CORRUPTED, "data offset 0x8 outside the section"},
    {"uncompressed length wrong", [](Bytes &F) { Poke<uint32_t>(F, kGuidedSection + 24 + 4, 99); },
     EFI_VOLUME_CORRUPTED, "declares 0x63"},
};

TEST(FirmwareVolumeParser, RefusesCorruptImages) {
  Bytes Good = Image();
  ASSERT_EQ(host::ParseFirmwareVolume(Good.data(), Good.size(), (host::FvView *)nullptr, nullptr), EFI_SUCCESS);
  for (const Corruption &C : kCorruptions) {
    Bytes Bad = Good;
    C.Apply(Bad);
    host::FvView View;
    std::string Error;
    EXPECT_EQ(host::ParseFirmwareVolume(Bad.data(), Bad.size(), &View, &Error), C.Status) << C.What;
    EXPECT_NE(Error.find(C.Error), std::string::npos) << C.What << ": " << Error;
    EXPECT_TRUE(View.Files.empty()) << C.What;
  }
  std::string Error;
  EXPECT_EQ(host::ParseFirmwareVolume(nullptr, 0, (host::FvView *)nullptr, &Error), EFI_VOLUME_CORRUPTED);
}

// The same images never reach the protocol database.
TEST(FirmwareVolumeParser, InstallRefusesCorruptImages) {
  host::Machine M{host::MachineConfig{}};
  EFI_GUID Fv2 = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  Bytes Good = Image();
  for (const Corruption &C : kCorruptions) {
    Bytes Bad = Good;
    C.Apply(Bad);
    EFI_STATUS Status = EFI_SUCCESS;
    EXPECT_EQ(host::InstallFirmwareVolume(Bad, &Status), nullptr) << C.What;
    EXPECT_EQ(Status, C.Status) << C.What;
  }
  EXPECT_TRUE(host::HandlesWithProtocol(Fv2).empty());
  auto Lines = host::TraceLinesOfKind("fv");
  ASSERT_EQ(Lines.size(), std::size(kCorruptions));
  EXPECT_NE(Lines[0].find("fv refused no _FVH signature"), std::string::npos) << Lines[0];
}

std::vector<std::string> Names(const Bytes &Fv) {
  std::vector<host::FfsFileView> Files;
  std::string Error;
  EXPECT_EQ(host::ParseFirmwareVolume(Fv.data(), Fv.size(), &Files, &Error), EFI_SUCCESS) << Error;
  std::vector<std::string> Out;
  for (const auto &F : Files) Out.push_back(host::FvFileTypeName(F.Type));
  return Out;
}

// Files in other states than complete are stepped over, as a flash log leaves them.
TEST(FirmwareVolumeParser, FileStates) {
  const std::vector<std::string> All = {"DRIVER", "RAW", "FREEFORM"};
  Bytes Fv = Image();
  EXPECT_EQ(Names(Fv), All);
  size_t Raw = FileOffset(Fv, kRaw);

  struct Case {
    const char *What;
    uint8_t State;  // as stored, erase polarity 1
    std::vector<std::string> Files;
  } Cases[] = {
      {"deleted", (uint8_t)~0x17, {"DRIVER", "FREEFORM"}},
      {"marked for update is still the file", (uint8_t)~0x0F, All},
      {"header valid, data not yet", (uint8_t)~0x03, {"DRIVER", "FREEFORM"}},
      {"erased state is free space", 0xFF, {"DRIVER"}},
  };
  for (const Case &C : Cases) {
    Bytes F = Fv;
    F[Raw + 23] = C.State;
    EXPECT_EQ(Names(F), C.Files) << C.What;
  }
}

TEST(FirmwareVolumeParser, BufferLongerThanTheVolumeIsFine) {
  Bytes Fv = Image();
  Fv.resize(Fv.size() + 100, 0x42);
  EXPECT_EQ(Names(Fv).size(), 3u);
}

TEST(FirmwareVolumeParser, SectionsNestedTooDeeplyAreRefused) {
  Bytes S = fvtool::RawSection({1});
  for (int I = 0; I < 20; I++) S = fvtool::CompressionSection(S);
  fvtool::VolumeSpec V;
  V.Files.push_back(File(kDriver, EFI_FV_FILETYPE_DRIVER, S));
  Bytes Fv = fvtool::BuildVolume(V);
  std::string Error;
  EXPECT_EQ(host::ParseFirmwareVolume(Fv.data(), Fv.size(), (host::FvView *)nullptr, &Error), EFI_VOLUME_CORRUPTED);
  EXPECT_NE(Error.find("nested too deeply"), std::string::npos) << Error;
}

// Large files belong to FFS3 volumes; an FFS2 volume's reader steps over one.
TEST(FirmwareVolumeParser, LargeFileOnlyInFfs3) {
  fvtool::VolumeSpec V;
  V.BlockSize = 0x10000;
  V.Files.push_back(File(kDriver, EFI_FV_FILETYPE_RAW, Bytes(0x1000000, 0)));
  V.Files.push_back(File(kRaw, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection({1})));
  Bytes Fv = fvtool::BuildVolume(V);
  EXPECT_EQ(Names(Fv), (std::vector<std::string>{"RAW", "FREEFORM"}));
  std::memcpy(Fv.data() + 16, &kFfs2, sizeof kFfs2);
  FixVolumeChecksum(Fv);
  EXPECT_EQ(Names(Fv), (std::vector<std::string>{"FREEFORM"}));
}

}  // namespace
