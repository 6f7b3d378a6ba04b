// The loader's in-memory volume and its Firmware Volume 2 protocol, run on the
// simulated firmware. The host firmware's own volume code is the reference:
// the same image must read the same through both, so the driver finds its
// sections on real firmware exactly as it does in the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/FvTestSupport.h"
#include "FvBuilder.h"
#include "MemoryFv.h"
#include "core/FirmwareVolume.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"

using fvtool::Bytes;

namespace {

using namespace fvtest;

const EFI_GUID kInfo = {0x15CA8484, 0x5A0F, 0x426D, {0x8B, 0xD6, 0x56, 0x24, 0xA4, 0xD0, 0xBE, 0xF5}};
EFI_GUID gFv2 = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;

// A driver file with every kind of section the search must handle: two
// freeform sections (the blob second), encapsulations that are and are not
// searched, and a nested volume.
Bytes DriverSections() {
  using namespace fvtool;
  VolumeSpec Nested;
  Nested.BlockSize = 0x100;
  Nested.Files.push_back(File(kShell, EFI_FV_FILETYPE_FREEFORM, RawSection(Text("nested"))));
  return JoinSections({
      Pe32Section(Text("MZ not really an image")),
      UiSection(u"X900Setup"),
      VersionSection(7, u"0.1"),
      FreeformSection(kInfo, Text("board build information")),
      FreeformSection(kBlob, Text("the setup data blob")),
      CompressionSection(JoinSections({RawSection(Text("in compression")), FreeformSection(kInfo, Text("deep"))})),
      GuidDefinedSection(
          kGuided, EFI_GUIDED_SECTION_AUTH_STATUS_VALID,
          JoinSections({RawSection(Text("guided")), GuidDefinedSection(kGuided, 0, RawSection(Text("x")))})),
      GuidDefinedSection(kNeedsTool, EFI_GUIDED_SECTION_PROCESSING_REQUIRED, RawSection(Text("hidden"))),
      FvImageSection(BuildVolume(Nested)),
  });
}

fvtool::VolumeSpec TestVolume(bool Polarity = true) {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  V.BlockSize = 0x1000;
  V.ErasePolarity = Polarity;
  V.Files.push_back(File(kDriver, EFI_FV_FILETYPE_DRIVER, DriverSections(), FFS_ATTRIB_FIXED | FFS_ATTRIB_CHECKSUM));
  V.Files.push_back(File(kPad, EFI_FV_FILETYPE_FFS_PAD, Bytes(8, 0xFF)));
  V.Files.push_back(File(kRawFile, EFI_FV_FILETYPE_RAW, Text("rawdata"), FFS_ATTRIB_CHECKSUM));
  V.Files.push_back(File(kLogo, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection(Text("logo"))));
  return V;
}

// What one read through an FV2 instance gave: the status and the bytes.
struct Read {
  EFI_STATUS Status;
  Bytes Data;
  bool operator==(const Read &O) const { return Status == O.Status && Data == O.Data; }
};

std::ostream &operator<<(std::ostream &Os, const Read &R) {
  return Os << "status 0x" << std::hex << R.Status << std::dec << " bytes " << R.Data.size();
}

class MemoryFvTest : public ::testing::Test {
 protected:
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  MEMORY_FV Fv{};

  // Builds a volume around the given FFS files; the bytes, or empty with the status.
  Bytes Build(const std::vector<Bytes> &Files, bool Polarity, EFI_STATUS *Status) {
    std::vector<const UINT8 *> Data;
    std::vector<UINTN> Sizes;
    for (const Bytes &F : Files) {
      Data.push_back(F.data());
      Sizes.push_back(F.size());
    }
    UINT8 *Volume = nullptr;
    UINTN Size = 0;
    *Status = MemoryFvBuild(Bs, &kFvName, Polarity, Data.data(), Sizes.data(), Files.size(), &Volume, &Size);
    if (EFI_ERROR(*Status)) {
      EXPECT_EQ(Volume, nullptr);
      return {};
    }
    EXPECT_TRUE(host::IsLivePoolBlock(Volume));
    Bytes Out(Volume, Volume + Size);
    Bs->FreePool(Volume);
    return Out;
  }

  static Read ReadSection(EFI_FIRMWARE_VOLUME2_PROTOCOL *P, const EFI_GUID &Name, UINT8 Type, UINTN Instance) {
    VOID *Buffer = nullptr;
    UINTN Size = 0;
    UINT32 Auth = 0xFFFF;
    Read R{P->ReadSection(P, &Name, Type, Instance, &Buffer, &Size, &Auth), {}};
    if (!EFI_ERROR(R.Status)) {
      EXPECT_EQ(Auth, 0u);
      R.Data.assign((uint8_t *)Buffer, (uint8_t *)Buffer + Size);
      EXPECT_EQ(host::Current().BootServices()->FreePool(Buffer), EFI_SUCCESS);
    } else {
      EXPECT_EQ(Buffer, nullptr);
    }
    return R;
  }

  static Read ReadFile(EFI_FIRMWARE_VOLUME2_PROTOCOL *P, const EFI_GUID &Name) {
    VOID *Buffer = nullptr;
    UINTN Size = 0;
    EFI_FV_FILETYPE Type = 0;
    EFI_FV_FILE_ATTRIBUTES Attributes = 0;
    UINT32 Auth = 0;
    Read R{P->ReadFile(P, &Name, &Buffer, &Size, &Type, &Attributes, &Auth), {}};
    if (!EFI_ERROR(R.Status)) {
      R.Data.assign((uint8_t *)Buffer, (uint8_t *)Buffer + Size);
      R.Data.push_back(Type);
      for (int I = 0; I < 4; I++) R.Data.push_back((uint8_t)(Attributes >> (8 * I)));
      host::Current().BootServices()->FreePool(Buffer);
    }
    return R;
  }

  void CompareWithHost(bool Polarity) {
    Bytes Image = fvtool::BuildVolume(TestVolume(Polarity));
    EFI_STATUS Status = EFI_ABORTED;
    EFI_HANDLE Handle = host::InstallFirmwareVolume(Image, &Status);
    ASSERT_EQ(Status, EFI_SUCCESS);
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Host = nullptr;
    ASSERT_EQ(Bs->HandleProtocol(Handle, &gFv2, (VOID **)&Host), EFI_SUCCESS);
    ASSERT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), Image.size()), EFI_SUCCESS);
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Ours = &Fv.Protocol;

    for (EFI_FV_FILETYPE Filter : {EFI_FV_FILETYPE_ALL, EFI_FV_FILETYPE_DRIVER, EFI_FV_FILETYPE_RAW,
                                   EFI_FV_FILETYPE_FFS_PAD, EFI_FV_FILETYPE_APPLICATION}) {
      SCOPED_TRACE("filter " + std::to_string(Filter));
      EXPECT_EQ(Files(Ours, Filter), Files(Host, Filter));
    }
    EXPECT_EQ(Files(Ours, EFI_FV_FILETYPE_ALL).size(), 3u);
    const UINT8 Types[] = {EFI_SECTION_ALL,
                           EFI_SECTION_PE32,
                           EFI_SECTION_USER_INTERFACE,
                           EFI_SECTION_VERSION,
                           EFI_SECTION_FREEFORM_SUBTYPE_GUID,
                           EFI_SECTION_RAW,
                           EFI_SECTION_COMPRESSION,
                           EFI_SECTION_GUID_DEFINED,
                           EFI_SECTION_FIRMWARE_VOLUME_IMAGE,
                           EFI_SECTION_TE};
    for (const EFI_GUID &Name : {kDriver, kRawFile, kLogo, kPad, kShell}) {
      SCOPED_TRACE(host::GuidToText(Name));
      EXPECT_EQ(ReadFile(Ours, Name), ReadFile(Host, Name));
      for (UINT8 Type : Types)
        for (UINTN Instance = 0; Instance < 14; Instance++)
          EXPECT_EQ(ReadSection(Ours, Name, Type, Instance), ReadSection(Host, Name, Type, Instance))
              << "type " << (int)Type << " instance " << Instance;
    }
    EFI_FV_ATTRIBUTES A = 0, B = 0;
    EXPECT_EQ(Ours->GetVolumeAttributes(Ours, &A), EFI_SUCCESS);
    EXPECT_EQ(Host->GetVolumeAttributes(Host, &B), EFI_SUCCESS);
    EXPECT_EQ(A, B);
  }

  // Every file GetNextFile gives for a type filter, as "GUID type size" lines.
  static std::vector<std::string> Files(EFI_FIRMWARE_VOLUME2_PROTOCOL *P, EFI_FV_FILETYPE Filter) {
    std::vector<std::string> Out;
    std::vector<uint8_t> Key(P->KeySize, 0);
    for (int Guard = 0; Guard < 100; Guard++) {
      EFI_FV_FILETYPE Type = Filter;
      EFI_GUID Name{};
      EFI_FV_FILE_ATTRIBUTES Attributes = 0;
      UINTN Size = 0;
      EFI_STATUS Status = P->GetNextFile(P, Key.data(), &Type, &Name, &Attributes, &Size);
      if (Status == EFI_NOT_FOUND) return Out;
      EXPECT_EQ(Status, EFI_SUCCESS);
      if (EFI_ERROR(Status)) return Out;
      Out.push_back(host::GuidToText(Name) + " " + std::to_string(Type) + " " + std::to_string(Size) + " " +
                    std::to_string(Attributes));
    }
    ADD_FAILURE() << "GetNextFile never ended";
    return Out;
  }
};

TEST_F(MemoryFvTest, BuiltVolumeIsOneTheHostFirmwareAccepts) {
  for (bool Polarity : {true, false}) {
    SCOPED_TRACE(Polarity ? "erase polarity 1" : "erase polarity 0");
    Bytes Driver = fvtool::BuildFile(File(kDriver, EFI_FV_FILETYPE_DRIVER, DriverSections()), Polarity);
    Bytes Raw = fvtool::BuildFile(File(kRawFile, EFI_FV_FILETYPE_RAW, Text("odd"), FFS_ATTRIB_CHECKSUM), Polarity);
    EFI_STATUS Status;
    Bytes Volume = Build({Raw, Driver}, Polarity, &Status);
    ASSERT_EQ(Status, EFI_SUCCESS);
    EXPECT_EQ(Volume.size() % MEMORY_FV_BLOCK_SIZE, 0u);

    host::FvView View;
    std::string Error;
    ASSERT_EQ(host::ParseFirmwareVolume(Volume.data(), Volume.size(), &View, &Error), EFI_SUCCESS) << Error;
    EXPECT_TRUE(View.HasName);
    EXPECT_EQ(View.Name, kFvName);
    EXPECT_EQ(View.ErasePolarity(), Polarity);
    ASSERT_EQ(View.Files.size(), 2u);
    // The files lie in the volume byte for byte, 8-byte aligned, in order.
    EXPECT_EQ(Bytes(Volume.begin() + View.Files[0].Offset, Volume.begin() + View.Files[0].Offset + Raw.size()), Raw);
    EXPECT_EQ(Bytes(Volume.begin() + View.Files[1].Offset, Volume.begin() + View.Files[1].Offset + Driver.size()),
              Driver);
    EXPECT_EQ(View.Files[1].Offset % 8, 0u);
    // After the last file the volume is erased.
    size_t End = View.Files[1].Offset + Driver.size();
    for (size_t I = End; I < Volume.size(); I++) ASSERT_EQ(Volume[I], Polarity ? 0xFF : 0x00) << I;
  }
}

TEST_F(MemoryFvTest, LargeFileMakesAnFfs3Volume) {
  Bytes Big(0x1000010, 0x5A);
  Bytes Driver = fvtool::BuildFile(File(kDriver, EFI_FV_FILETYPE_DRIVER, fvtool::RawSection(Big)), true);
  ASSERT_EQ(Driver[19] & FFS_ATTRIB_LARGE_FILE, FFS_ATTRIB_LARGE_FILE);
  EFI_STATUS Status;
  Bytes Volume = Build({Driver}, true, &Status);
  ASSERT_EQ(Status, EFI_SUCCESS);
  host::FvView View;
  std::string Error;
  ASSERT_EQ(host::ParseFirmwareVolume(Volume.data(), Volume.size(), &View, &Error), EFI_SUCCESS) << Error;
  const EFI_GUID Ffs3 = EFI_FIRMWARE_FILE_SYSTEM3_GUID;
  EXPECT_EQ(View.FileSystemGuid, Ffs3);
  ASSERT_EQ(MemoryFvOpen(&Fv, Bs, Volume.data(), Volume.size()), EFI_SUCCESS);
  Read R = ReadSection(&Fv.Protocol, kDriver, EFI_SECTION_RAW, 0);
  ASSERT_EQ(R.Status, EFI_SUCCESS);
  EXPECT_EQ(R.Data, Big);
}

// Files the builder must refuse, and why.
TEST_F(MemoryFvTest, BuilderRefusesFilesThatAreNotOneValidFile) {
  Bytes Good = fvtool::BuildFile(File(kDriver, EFI_FV_FILETYPE_DRIVER, DriverSections(), FFS_ATTRIB_CHECKSUM), true);
  Bytes Other = fvtool::BuildFile(File(kLogo, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection(Text("logo"))), true);
  auto With = [&](size_t Offset, uint8_t Value) {
    Bytes B = Good;
    B[Offset] = Value;
    return B;
  };
  Bytes Trailing = Good;
  Trailing.push_back(0xFF);
  // A section whose size runs past the file, with both checksums made right again.
  Bytes BadSection = fvtool::BuildFile(File(kDriver, EFI_FV_FILETYPE_DRIVER, Bytes{0x40, 0, 0, 0x19, 1, 2}), true);
  struct Case {
    const char *What;
    std::vector<Bytes> Files;
    bool Polarity;
    EFI_STATUS Expected;
  } Cases[] = {
      {"the good file", {Good}, true, EFI_SUCCESS},
      {"two files", {Good, Other}, true, EFI_SUCCESS},
      {"no files", {}, true, EFI_SUCCESS},
      {"shorter than a header", {Bytes(Good.begin(), Good.begin() + 20)}, true, EFI_VOLUME_CORRUPTED},
      {"cut short", {Bytes(Good.begin(), Good.end() - 1)}, true, EFI_VOLUME_CORRUPTED},
      {"a byte after the file", {Trailing}, true, EFI_VOLUME_CORRUPTED},
      {"bad header checksum", {With(16, (uint8_t)(Good[16] + 1))}, true, EFI_VOLUME_CORRUPTED},
      {"bad data checksum", {With(Good.size() - 1, (uint8_t)(Good.back() ^ 1))}, true, EFI_VOLUME_CORRUPTED},
      {"deleted", {With(23, (uint8_t)~0x17)}, true, EFI_VOLUME_CORRUPTED},
      {"under construction", {With(23, (uint8_t)~0x01)}, true, EFI_VOLUME_CORRUPTED},
      {"valid for the other polarity", {Good}, false, EFI_VOLUME_CORRUPTED},
      {"a section past the file's end", {BadSection}, true, EFI_VOLUME_CORRUPTED},
      {"two files of one name", {Good, Good}, true, EFI_INVALID_PARAMETER},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EFI_STATUS Status;
    Build(C.Files, C.Polarity, &Status);
    EXPECT_EQ(Status, C.Expected);
  }
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, 0u);
}

// The same image through the loader's instance and the simulated firmware's:
// every file, every section type and instance, every type filter.
TEST_F(MemoryFvTest, ReadsTheSameAsTheSimulatedFirmware) { CompareWithHost(true); }
TEST_F(MemoryFvTest, ReadsTheSameAsTheSimulatedFirmwareWithErasePolarityZero) { CompareWithHost(false); }

TEST_F(MemoryFvTest, ReadSectionFindsTheBlobAsTheDriverSearchesForIt) {
  Bytes Image = fvtool::BuildVolume(TestVolume());
  ASSERT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), Image.size()), EFI_SUCCESS);
  EFI_FIRMWARE_VOLUME2_PROTOCOL *P = &Fv.Protocol;
  EXPECT_EQ(ReadSection(P, kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 0).Data,
            WithGuid(kInfo, Text("board build information")));
  EXPECT_EQ(ReadSection(P, kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1).Data,
            WithGuid(kBlob, Text("the setup data blob")));
  // The third is inside the uncompressed encapsulation; nothing after it.
  EXPECT_EQ(ReadSection(P, kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 2).Data, WithGuid(kInfo, Text("deep")));
  EXPECT_EQ(ReadSection(P, kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 3).Status, EFI_NOT_FOUND);
  // The section that needs a tool to open is not searched.
  for (UINTN I = 0; I < 8; I++) EXPECT_NE(ReadSection(P, kDriver, EFI_SECTION_RAW, I).Data, Text("hidden"));

  // A caller's buffer: cut short with the warning, the full size reported.
  UINT8 Small[10];
  VOID *Buffer = Small;
  UINTN Size = sizeof Small;
  UINT32 Auth = 7;
  EXPECT_EQ(P->ReadSection(P, &kDriver, EFI_SECTION_PE32, 0, &Buffer, &Size, &Auth), EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, std::strlen("MZ not really an image"));
  EXPECT_EQ(std::memcmp(Small, "MZ not rea", 10), 0);
  EXPECT_EQ(Auth, 0u);
  // Bad arguments and foreign interfaces.
  EXPECT_EQ(P->ReadSection(P, &kDriver, EFI_SECTION_PE32, 0, nullptr, &Size, &Auth), EFI_INVALID_PARAMETER);
  // An interface of another driver's record (the lookup reads the record's
  // signature, as every signature-checked lookup does).
  MEMORY_FV Other{};
  EFI_FIRMWARE_VOLUME2_PROTOCOL &Foreign = Other.Protocol;
  Buffer = nullptr;
  EXPECT_EQ(P->ReadSection(&Foreign, &kDriver, EFI_SECTION_PE32, 0, &Buffer, &Size, &Auth), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MemoryFvFromProtocol(&Foreign), nullptr);
  EXPECT_EQ(MemoryFvFromProtocol(P), &Fv);
  EXPECT_EQ(P->WriteFile(P, 0, EFI_FV_RELIABLE_WRITE, nullptr), EFI_WRITE_PROTECTED);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, 0u);
}

TEST_F(MemoryFvTest, InstallsWithANamedDevicePathThatLoadImageCanFollow) {
  Bytes Image = fvtool::BuildVolume(TestVolume());
  ASSERT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), Image.size()), EFI_SUCCESS);
  ASSERT_EQ(MemoryFvInstall(&Fv), EFI_SUCCESS);
  ASSERT_NE(Fv.Handle, nullptr);
  EXPECT_EQ(MemoryFvInstall(&Fv), EFI_INVALID_PARAMETER);
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Fv.Handle, &gDevicePath, (VOID **)&Path), EFI_SUCCESS);
  EXPECT_EQ(host::DevicePathToText(Path), "Fv(2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5)");

  // Fv(name)/FvFile(driver) leads to the volume's handle, with the file node left.
  struct __attribute__((packed)) {
    MEDIA_FW_VOL_DEVICE_PATH Volume;
    MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
    EFI_DEVICE_PATH_PROTOCOL End;
  } FilePath;
  FilePath.Volume = Fv.DevicePath.Volume;
  FilePath.File.Header = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof FilePath.File, 0}};
  FilePath.File.FvFileName = kDriver;
  FilePath.End = Fv.DevicePath.End;
  EFI_DEVICE_PATH_PROTOCOL *Remaining = &FilePath.Volume.Header;
  EFI_HANDLE Found = nullptr;
  ASSERT_EQ(Bs->LocateDevicePath(&gFv2, &Remaining, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Fv.Handle);
  EXPECT_EQ(host::DevicePathToText(Remaining), "FvFile(065E4AC0-0FD2-4DD9-933F-EEF8714E4129)");

  ASSERT_EQ(MemoryFvUninstall(&Fv), EFI_SUCCESS);
  EXPECT_EQ(Fv.Handle, nullptr);
  EXPECT_EQ(MemoryFvUninstall(&Fv), EFI_INVALID_PARAMETER);
  VOID *Interface = nullptr;
  EXPECT_EQ(Bs->LocateProtocol(&gFv2, nullptr, &Interface), EFI_NOT_FOUND);
}

TEST_F(MemoryFvTest, OpenRefusesVolumesItCannotName) {
  fvtool::VolumeSpec Unnamed = TestVolume();
  Unnamed.Name.reset();
  Bytes Image = fvtool::BuildVolume(Unnamed);
  EXPECT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), Image.size()), EFI_UNSUPPORTED);
  Image = fvtool::BuildVolume(TestVolume());
  EXPECT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), 0x40), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(MemoryFvOpen(&Fv, Bs, Image.data(), Image.size() - 1), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(MemoryFvOpen(&Fv, Bs, nullptr, 0), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(MemoryFvOpen(nullptr, Bs, Image.data(), Image.size()), EFI_INVALID_PARAMETER);
}

// Every single-byte change of a volume: the loader accepts exactly the
// images the simulated firmware accepts (when they have a name), and reads
// the driver's sections from them the same way.
TEST_F(MemoryFvTest, AgreesWithTheSimulatedFirmwareOnEveryDamagedByte) {
  fvtool::VolumeSpec Desc = TestVolume();
  Desc.BlockSize = 0x200;
  const Bytes Image = fvtool::BuildVolume(Desc);
  host::FvView Reference;
  std::string Error;
  ASSERT_EQ(host::ParseFirmwareVolume(Image.data(), Image.size(), &Reference, &Error), EFI_SUCCESS);
  size_t End = Reference.Files.back().Offset + Reference.Files.back().Size + 16;
  for (size_t At = 0; At < End && At < Image.size(); At++) {
    for (uint8_t Flip : {0x01, 0x80, 0xFF}) {
      Bytes Damaged = Image;
      Damaged[At] ^= Flip;
      host::FvView View;
      EFI_STATUS HostStatus = host::ParseFirmwareVolume(Damaged.data(), Damaged.size(), &View, &Error);
      EFI_STATUS Expected = EFI_ERROR(HostStatus) ? HostStatus : View.HasName ? EFI_SUCCESS : EFI_UNSUPPORTED;
      MEMORY_FV Mine{};
      ASSERT_EQ(MemoryFvOpen(&Mine, Bs, Damaged.data(), Damaged.size()), Expected)
          << "byte " << At << " ^ " << (int)Flip << ": " << Error;
    }
  }
}

// The same over the driver's section stream, with the file's checksums made
// right again, so the section checks themselves are compared.
TEST_F(MemoryFvTest, AgreesWithTheSimulatedFirmwareOnEveryDamagedSectionByte) {
  const Bytes Sections = DriverSections();
  for (size_t At = 0; At < Sections.size(); At++) {
    for (uint8_t Flip : {0x01, 0x10, 0xFF}) {
      fvtool::VolumeSpec Desc = TestVolume();
      Desc.BlockSize = 0x200;
      Desc.Files[0].Data[At] ^= Flip;
      const Bytes Damaged = fvtool::BuildVolume(Desc);
      host::FvView View;
      std::string Error;
      EFI_STATUS Expected = host::ParseFirmwareVolume(Damaged.data(), Damaged.size(), &View, &Error);
      MEMORY_FV Mine{};
      ASSERT_EQ(MemoryFvOpen(&Mine, Bs, Damaged.data(), Damaged.size()), Expected)
          << "section byte " << At << " ^ " << (int)Flip << ": " << Error;
      if (EFI_ERROR(Expected)) continue;
      // Accepted both ways: the blob search reads the same.
      EFI_FIRMWARE_VOLUME2_PROTOCOL *Ours = &Mine.Protocol;
      for (UINTN Instance = 0; Instance < 4; Instance++) {
        Read R = ReadSection(Ours, kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, Instance);
        bool Listed = false;
        unsigned Seen = 0;
        for (const host::FvSectionView &S : View.Files[0].Sections) {
          if (S.Type != EFI_SECTION_FREEFORM_SUBTYPE_GUID || Seen++ != Instance) continue;
          Listed = true;
          EXPECT_EQ(R.Data, Bytes(Damaged.begin() + S.Offset + S.HeaderSize, Damaged.begin() + S.Offset + S.Size));
        }
        EXPECT_EQ(R.Status, Listed ? EFI_SUCCESS : EFI_NOT_FOUND);
      }
    }
  }
}

}  // namespace
