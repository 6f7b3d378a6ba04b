/*
 * Builds firmware volume images in memory, installs them with host::InstallFirmwareVolume and
 * checks the resulting protocol as a caller sees it: section and file reads, enumeration,
 * attributes and device paths. DriverSections and TestVolume supply the input and much of the
 * expected output, so what is read back is compared with what was put in. The fixture gives each
 * test its own machine, and its helpers wrap installation and pool-allocated section reads. The
 * read tests note the live pool block count after the install and compare it later, so buffers
 * received in between must be freed first.
 */
#include "core/FirmwareVolume.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../tools/FvTestSupport.h"
#include "TestPaths.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

using fvtool::Bytes;
using namespace fvtest;

namespace {

const EFI_GUID kSubA = {0xAAAAAAAA, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};
// Not const, because the boot services take a plain EFI_GUID pointer.
EFI_GUID gFv2 = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
EFI_GUID gDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;

// What ReadSection returns for a section: everything after the common header.
Bytes AfterHeader(const Bytes &Section) { return Bytes(Section.begin() + 4, Section.end()); }

// The setup driver's file: every section kind, two freeform sections, and
// encapsulations that are and are not searched.
Bytes DriverSections() {
  using namespace fvtool;
  // This inner volume exists to show that a section search does not descend into it. Its RAW
  // section "nested" must never turn up as a RAW instance of the driver file.
  fvtool::VolumeSpec Nested;
  Nested.BlockSize = 0x100;
  Nested.Files.push_back(File(kShell, EFI_FV_FILETYPE_FREEFORM, RawSection(Text("nested"))));
  // The trailing numbers are the instances an EFI_SECTION_ALL search counts, parent before child.
  // Adding, removing or moving a section shifts them, and the instance numbers in
  // ReadSectionByTypeAndInstance must then follow. The result has to be the same on each call,
  // since tests call this again to get the expected file contents.
  return JoinSections({
      UiSection(u"X900Setup"),                                                         // 0
      Pe32Section(SimulatedImage("x900setup")),                                        // 1
      FreeformSection(kSubA, Text("first")),                                           // 2
      FreeformSection(kBlob, Text("BLOB")),                                            // 3
      GuidDefinedSection(kGuided, 0,                                                   // 4
                         JoinSections({RawSection(Text("inner")),                      // 5
                                       CompressionSection(RawSection(Text("deep")))})),  // 6, 7
      GuidDefinedSection(kNeedsTool, EFI_GUIDED_SECTION_PROCESSING_REQUIRED,          // 8
                         RawSection(Text("hidden"))),
      FvImageSection(BuildVolume(Nested)),                                             // 9
  });
}

// Five files, the pad file included. The install trace counts all five, while enumeration and
// ReadFile treat the pad as absent, so four are visible to callers. The file order here is also
// the order GetNextFile is expected to follow.
fvtool::VolumeSpec TestVolume() {
  fvtool::VolumeSpec V;
  V.Name = kFvName;
  V.BlockSize = 0x1000;
  V.Files.push_back(File(kDriver, EFI_FV_FILETYPE_DRIVER, DriverSections(), FFS_ATTRIB_FIXED));
  V.Files.push_back(File(kPad, EFI_FV_FILETYPE_FFS_PAD, Bytes(8, 0xFF)));
  V.Files.push_back(File(kRawFile, EFI_FV_FILETYPE_RAW, Text("rawdata"), FFS_ATTRIB_CHECKSUM));
  V.Files.push_back(File(kLogo, EFI_FV_FILETYPE_FREEFORM, fvtool::RawSection(Text("logo"))));
  V.Files.push_back(File(kShell, EFI_FV_FILETYPE_APPLICATION, fvtool::Pe32Section(fvtool::SimulatedImage("shell"))));
  return V;
}

class FirmwareVolumeTest : public ::testing::Test {
 protected:
  // Must stay ahead of the boot services pointer, which is taken from it during member
  // initialization.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();

  EFI_FIRMWARE_VOLUME2_PROTOCOL *Install(const Bytes &Image, EFI_HANDLE *Handle = nullptr) {
    // Starts as an error so that the success check passes only if the installer really wrote a
    // status.
    EFI_STATUS Status = EFI_ABORTED;
    EFI_HANDLE H = host::InstallFirmwareVolume(Image, &Status);
    EXPECT_EQ(Status, EFI_SUCCESS);
    EXPECT_NE(H, nullptr);
    if (Handle) *Handle = H;
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = nullptr;
    // A failed install has already been recorded by the checks above. Skipping the lookup then
    // leaves the result null, which callers stop on with ASSERT_NE.
    if (H) {
      EXPECT_EQ(Bs->HandleProtocol(H, &gFv2, (VOID **)&Fv), EFI_SUCCESS);
    }
    return Fv;
  }

  // ReadSection into pool; the data, or the status as the only check.
  EFI_STATUS Section(EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv, const EFI_GUID &File, UINT8 Type, UINTN Instance,
                     Bytes *Data) {
    // A null buffer asks ReadSection to allocate from pool, which makes this helper the owner of
    // the block on success.
    VOID *Buffer = nullptr;
    UINTN Size = 0;
    // A nonzero start value shows that the authentication status is written and not just left
    // alone.
    UINT32 Auth = 0xFFFF;
    EFI_STATUS Status = Fv->ReadSection(Fv, &File, Type, Instance, &Buffer, &Size, &Auth);
    if (Status == EFI_SUCCESS) {
      EXPECT_TRUE(host::IsLivePoolBlock(Buffer));
      EXPECT_EQ(Auth, 0u);
      // Copied out before the block is freed, so callers can compare the data without owning pool
      // memory, and the live block count is back where it was.
      Data->assign((uint8_t *)Buffer, (uint8_t *)Buffer + Size);
      EXPECT_EQ(Bs->FreePool(Buffer), EFI_SUCCESS);
    } else {
      // On failure no buffer may be handed out, and Data keeps what the caller had in it. The
      // table test relies on this by expecting empty data for its failing cases.
      EXPECT_EQ(Buffer, nullptr);
    }
    return Status;
  }

  // Counts handles across the whole protocol database, so a leftover from a failed install would
  // show up here.
  size_t Fv2Handles() { return host::HandlesWithProtocol(gFv2).size(); }
};

TEST_F(FirmwareVolumeTest, InstallsProtocolAndNamedDevicePath) {
  EFI_HANDLE H;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()), &H);
  ASSERT_NE(Fv, nullptr);
  EXPECT_GE(Fv->KeySize, 8u);
  EXPECT_EQ(Fv->ParentHandle, nullptr);
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(H, &gDevicePath, (VOID **)&Path), EFI_SUCCESS);
  EXPECT_EQ(host::DevicePathToText(Path), "Fv(2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5)");
  // A volume name node is a 4-byte header plus a 16-byte GUID, 20 bytes, and the end node adds 4.
  EXPECT_EQ(host::DevicePathSize(Path), 24u);

  auto Lines = host::TraceLinesOfKind("fv");
  ASSERT_EQ(Lines.size(), 1u);
  // The line is searched for this text and not compared whole, so it may carry other text around
  // it. The count of 5 includes the pad file.
  std::string Expected = "fv install 2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 handle=#" +
                         std::to_string(host::HandleNumber(H)) + " files=5";
  EXPECT_NE(Lines[0].find(Expected), std::string::npos) << Lines[0];
}

TEST_F(FirmwareVolumeTest, UnnamedVolumeIsKnownByItsMemoryRange) {
  fvtool::VolumeSpec V = TestVolume();
  // Without a name there is no GUID to put in the device path, so the volume is described by where
  // it lies in memory.
  V.Name.reset();
  EFI_HANDLE H;
  ASSERT_NE(Install(fvtool::BuildVolume(V), &H), nullptr);
  const uint8_t *Base = nullptr;
  size_t Size = 0;
  ASSERT_TRUE(host::FirmwareVolumeMemory(H, &Base, &Size));
  // The contents fit in a single block of 0x1000 bytes. Growing TestVolume beyond one block
  // changes this number.
  EXPECT_EQ(Size, 0x1000u);
  // The signature follows the 16-byte zero vector, the 16-byte file system GUID and the 8-byte
  // length: 16 + 16 + 8 = 40.
  EXPECT_EQ(0, std::memcmp(Base + 40, "_FVH", 4));

  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(H, &gDevicePath, (VOID **)&Path), EFI_SUCCESS);
  ASSERT_EQ(Path->Type, HARDWARE_DEVICE_PATH);
  ASSERT_EQ(Path->SubType, HW_MEMMAP_DP);
  MEMMAP_DEVICE_PATH Node;
  // Copied into a local node because device path nodes are packed and need not be aligned for
  // their 64-bit fields.
  std::memcpy(&Node, Path, sizeof Node);
  EXPECT_EQ(DevicePathNodeLength(Path), sizeof Node);
  EXPECT_EQ(Node.MemoryType, (UINT32)EfiMemoryMappedIO);
  EXPECT_EQ(Node.StartingAddress, (uint64_t)(uintptr_t)Base);
  // The end address is inclusive: a volume of 0x1000 bytes ends at Base + 0xFFF.
  EXPECT_EQ(Node.EndingAddress, (uint64_t)(uintptr_t)Base + Size - 1);
  EXPECT_TRUE(IsDevicePathEnd(NextDevicePathNode(Path)));
  EXPECT_FALSE(host::FirmwareVolumeMemory(nullptr, &Base, &Size));
}

TEST_F(FirmwareVolumeTest, ReadFileSizeOnlyCalleeAndCallerBuffers) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  // Taken after the install, so blocks that belong to the volume itself are part of the baseline.
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  Bytes Expected = DriverSections();
  EFI_FV_FILETYPE Type = 0;
  EFI_FV_FILE_ATTRIBUTES Attr = 0;
  UINT32 Auth = 1;
  UINTN Size = 0;
  // A null buffer argument, as opposed to a pointer to a null buffer, asks for size, type and
  // attributes alone. It succeeds although Size came in as 0.
  ASSERT_EQ(Fv->ReadFile(Fv, &kDriver, nullptr, &Size, &Type, &Attr, &Auth), EFI_SUCCESS);
  EXPECT_EQ(Size, Expected.size());
  EXPECT_EQ(Type, EFI_FV_FILETYPE_DRIVER);
  // The fixed flag comes from FFS_ATTRIB_FIXED on the driver file, and the memory-mapped flag is
  // added by the volume.
  EXPECT_EQ(Attr, EFI_FV_FILE_ATTRIB_FIXED | EFI_FV_FILE_ATTRIB_MEMORY_MAPPED);
  EXPECT_EQ(Auth, 0u);

  // Pointing at a null buffer makes ReadFile allocate one, whatever Size holds from the call
  // before.
  VOID *Buffer = nullptr;
  ASSERT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, &Size, &Type, &Attr, &Auth), EFI_SUCCESS);
  ASSERT_TRUE(host::IsLivePoolBlock(Buffer));
  EXPECT_EQ(Bytes((uint8_t *)Buffer, (uint8_t *)Buffer + Size), Expected);
  EXPECT_EQ(Bs->FreePool(Buffer), EFI_SUCCESS);

  // A short caller buffer is filled and the full size reported.
  Bytes Mine(Expected.size() + 4, 0xEE);
  Buffer = Mine.data();
  Size = 10;
  EXPECT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, &Size, &Type, &Attr, &Auth), EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, Expected.size());
  EXPECT_EQ(Buffer, Mine.data());
  EXPECT_EQ(Bytes(Mine.begin(), Mine.begin() + 10), Bytes(Expected.begin(), Expected.begin() + 10));
  // With Size 10, indexes 0 to 9 are filled and index 10 must still hold the guard value.
  EXPECT_EQ(Mine[10], 0xEE);

  // Size went up to the full file size in the short read, so it is set again to the real capacity.
  // On success it comes back down to the file size, and the four guard bytes stay untouched.
  Size = Mine.size();
  EXPECT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, &Size, &Type, &Attr, &Auth), EFI_SUCCESS);
  EXPECT_EQ(Size, Expected.size());
  EXPECT_EQ(Bytes(Mine.begin(), Mine.begin() + Size), Expected);
  EXPECT_EQ(Mine[Size], 0xEE);

  // A raw file's contents come back as they are; pad files are not files to read.
  Buffer = nullptr;
  ASSERT_EQ(Fv->ReadFile(Fv, &kRawFile, &Buffer, &Size, &Type, &Attr, &Auth), EFI_SUCCESS);
  EXPECT_EQ(Bytes((uint8_t *)Buffer, (uint8_t *)Buffer + Size), Text("rawdata"));
  EXPECT_EQ(Type, EFI_FV_FILETYPE_RAW);
  Bs->FreePool(Buffer);
  Buffer = nullptr;
  EXPECT_EQ(Fv->ReadFile(Fv, &kPad, &Buffer, &Size, &Type, &Attr, &Auth), EFI_NOT_FOUND);
  // kGuided is the GUID of a section definition inside the driver file, not of a file in this
  // volume.
  EXPECT_EQ(Fv->ReadFile(Fv, &kGuided, &Buffer, &Size, &Type, &Attr, &Auth), EFI_NOT_FOUND);
  EXPECT_EQ(Buffer, nullptr);

  // Each of these calls leaves out one required argument: the file name, the size or the type.
  EXPECT_EQ(Fv->ReadFile(Fv, nullptr, &Buffer, &Size, &Type, &Attr, &Auth), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, nullptr, &Type, &Attr, &Auth), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, &Size, nullptr, &Attr, &Auth), EFI_INVALID_PARAMETER);
  // The copy has the same function pointers and contents but another address. Its rejection shows
  // that the service goes by the instance it is given and not by what that instance contains.
  EFI_FIRMWARE_VOLUME2_PROTOCOL Forged = *Fv;
  EXPECT_EQ(Fv->ReadFile(&Forged, &kDriver, &Buffer, &Size, &Type, &Attr, &Auth), EFI_INVALID_PARAMETER);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks) << host::PoolLeakReport();
}

TEST_F(FirmwareVolumeTest, ReadSectionByTypeAndInstance) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  // Data is the expected payload without the common section header, and it stays empty where the
  // read is expected to fail.
  struct Case {
    const char *What;
    EFI_GUID File;
    UINT8 Type;
    UINTN Instance;
    EFI_STATUS Status;
    Bytes Data;
  } Cases[] = {
      {"freeform 0 begins with its subtype GUID", kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 0, EFI_SUCCESS,
       WithGuid(kSubA, Text("first"))},
      {"freeform 1", kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1, EFI_SUCCESS, WithGuid(kBlob, Text("BLOB"))},
      {"freeform 2 is past the last", kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 2, EFI_NOT_FOUND, {}},
      {"ui", kDriver, EFI_SECTION_USER_INTERFACE, 0, EFI_SUCCESS, AfterHeader(fvtool::UiSection(u"X900Setup"))},
      {"pe32", kDriver, EFI_SECTION_PE32, 0, EFI_SUCCESS, fvtool::SimulatedImage("x900setup")},
      {"raw inside the GUID-defined section", kDriver, EFI_SECTION_RAW, 0, EFI_SUCCESS, Text("inner")},
      {"raw inside the uncompressed section", kDriver, EFI_SECTION_RAW, 1, EFI_SUCCESS, Text("deep")},
      {"nor inside processed or FV sections", kDriver, EFI_SECTION_RAW, 2, EFI_NOT_FOUND, {}},
      {"the opaque GUID-defined section itself", kDriver, EFI_SECTION_GUID_DEFINED, 1, EFI_SUCCESS,
       AfterHeader(fvtool::GuidDefinedSection(kNeedsTool, EFI_GUIDED_SECTION_PROCESSING_REQUIRED,
                                              fvtool::RawSection(Text("hidden"))))},
      {"all: encapsulations count, depth first", kDriver, EFI_SECTION_ALL, 5, EFI_SUCCESS, Text("inner")},
      {"all: the nested section after its parent", kDriver, EFI_SECTION_ALL, 7, EFI_SUCCESS, Text("deep")},
      {"all: past the last", kDriver, EFI_SECTION_ALL, 10, EFI_NOT_FOUND, {}},
      {"another file", kLogo, EFI_SECTION_RAW, 0, EFI_SUCCESS, Text("logo")},
      {"a raw file has no sections", kRawFile, EFI_SECTION_ALL, 0, EFI_NOT_FOUND, {}},
      {"no such file", kGuided, EFI_SECTION_RAW, 0, EFI_NOT_FOUND, {}},
  };
  for (const Case &C : Cases) {
    Bytes Data;
    EXPECT_EQ(Section(Fv, C.File, C.Type, C.Instance, &Data), C.Status) << C.What;
    EXPECT_EQ(Data, C.Data) << C.What;
  }
  Bytes FvSection;
  ASSERT_EQ(Section(Fv, kDriver, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, 0, &FvSection), EFI_SUCCESS);
  // Offset 40 is counted from the start of the returned data, which works only because the section
  // header has been removed and the volume header comes first.
  EXPECT_EQ(0, std::memcmp(FvSection.data() + 40, "_FVH", 4));
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks) << host::PoolLeakReport();
}

TEST_F(FirmwareVolumeTest, ReadSectionCallerBufferAndTrace) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  Bytes Expected = WithGuid(kBlob, Text("BLOB"));
  Bytes Mine(64, 0xEE);
  VOID *Buffer = Mine.data();
  // The payload is a 16-byte subtype GUID followed by the 4 bytes of "BLOB", 20 in all. A capacity
  // of 16 therefore returns just the GUID, reports 20 and leaves index 16 alone.
  UINTN Size = 16;
  UINT32 Auth = 7;
  EXPECT_EQ(Fv->ReadSection(Fv, &kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1, &Buffer, &Size, &Auth),
            EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, Expected.size());
  EXPECT_EQ(Auth, 0u);
  EXPECT_EQ(Bytes(Mine.begin(), Mine.begin() + 16), Bytes(Expected.begin(), Expected.begin() + 16));
  EXPECT_EQ(Mine[16], 0xEE);
  Size = Mine.size();
  EXPECT_EQ(Fv->ReadSection(Fv, &kDriver, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1, &Buffer, &Size, &Auth), EFI_SUCCESS);
  EXPECT_EQ(Bytes(Mine.begin(), Mine.begin() + Size), Expected);

  EXPECT_EQ(Fv->ReadSection(Fv, &kDriver, EFI_SECTION_RAW, 0, nullptr, &Size, &Auth), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fv->ReadSection(Fv, nullptr, EFI_SECTION_RAW, 0, &Buffer, &Size, &Auth), EFI_INVALID_PARAMETER);

  auto Lines = host::TraceLinesOfKind("fv");
  // The two calls with invalid parameters add no line, so the reads stay at indexes 1 and 2.
  ASSERT_EQ(Lines.size(), 3u);  // the install and the two reads that got that far
  EXPECT_NE(Lines[1].find("fv read-section 065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=0x18 instance=1 "
                          "status=EFI_WARN_BUFFER_TOO_SMALL"),
            std::string::npos)
      << Lines[1];
  EXPECT_NE(Lines[2].find("status=EFI_SUCCESS"), std::string::npos) << Lines[2];
}

TEST_F(FirmwareVolumeTest, PoolFailureIsReportedAndLeavesNoBuffer) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  UINT32 Auth;
  // Armed immediately before the read, because the count starts from here and any allocation in
  // between would use up the failure.
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(Fv->ReadSection(Fv, &kDriver, EFI_SECTION_RAW, 0, &Buffer, &Size, &Auth), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Buffer, nullptr);
  EFI_FV_FILETYPE Type;
  EFI_FV_FILE_ATTRIBUTES Attr;
  // Armed afresh, so that ReadFile meets a failing allocation of its own.
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(Fv->ReadFile(Fv, &kDriver, &Buffer, &Size, &Type, &Attr, &Auth), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Buffer, nullptr);
  host::PoolClearFailures();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks) << host::PoolLeakReport();
}

TEST_F(FirmwareVolumeTest, GetNextFileEnumeratesWithTypeFilter) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  auto Enumerate = [&](EFI_FV_FILETYPE Filter) {
    std::vector<std::string> Seen;
    // An all-zero key means start at the beginning. GetNextFile keeps its position in it, so the
    // same key has to be passed to each following call.
    std::vector<uint8_t> Key(Fv->KeySize, 0);
    // Bounds the loop, so an enumeration that never reports its end fails the comparison and does
    // not hang.
    for (int Guard = 0; Guard < 20; Guard++) {
      // Type is both the filter and the result, so it is set again for each call. Otherwise an
      // unfiltered walk would come back from the first file with DRIVER in it and then search for
      // drivers alone.
      EFI_FV_FILETYPE Type = Filter;
      EFI_GUID Name;
      EFI_FV_FILE_ATTRIBUTES Attr;
      UINTN Size;
      EFI_STATUS Status = Fv->GetNextFile(Fv, Key.data(), &Type, &Name, &Attr, &Size);
      if (Status == EFI_NOT_FOUND) break;
      EXPECT_EQ(Status, EFI_SUCCESS);
      if (Filter != EFI_FV_FILETYPE_ALL) {
        EXPECT_EQ(Type, Filter);
      }
      EXPECT_TRUE(Attr & EFI_FV_FILE_ATTRIB_MEMORY_MAPPED);
      Seen.push_back(host::GuidToText(Name) + " " + host::FvFileTypeName(Type) + " " + std::to_string(Size));
    }
    // The end stays the end.
    EFI_FV_FILETYPE Type = Filter;
    EFI_GUID Name;
    EFI_FV_FILE_ATTRIBUTES Attr;
    UINTN Size;
    // Uses the key left by the walk above, so it checks that a finished enumeration does not wrap
    // around to the first file.
    EXPECT_EQ(Fv->GetNextFile(Fv, Key.data(), &Type, &Name, &Attr, &Size), EFI_NOT_FOUND);
    return Seen;
  };
  size_t DriverSize = DriverSections().size();
  // Sizes are those of the file contents. The raw file is the 7 bytes of "rawdata" with no section
  // header, the logo is a 4-byte header plus 4 bytes of text, and the shell is a 4-byte header
  // plus a 20-byte image. The pad file does not appear.
  EXPECT_EQ(Enumerate(EFI_FV_FILETYPE_ALL),
            (std::vector<std::string>{host::GuidToText(kDriver) + " DRIVER " + std::to_string(DriverSize),
                                      host::GuidToText(kRawFile) + " RAW 7",
                                      host::GuidToText(kLogo) + " FREEFORM 8",
                                      host::GuidToText(kShell) + " APPLICATION 24"}));
  EXPECT_EQ(Enumerate(EFI_FV_FILETYPE_FREEFORM),
            (std::vector<std::string>{host::GuidToText(kLogo) + " FREEFORM 8"}));
  EXPECT_TRUE(Enumerate(EFI_FV_FILETYPE_PEIM).empty());

  std::vector<uint8_t> Key(Fv->KeySize, 0);
  EFI_FV_FILETYPE Type = EFI_FV_FILETYPE_ALL;
  EFI_GUID Name;
  EFI_FV_FILE_ATTRIBUTES Attr;
  UINTN Size;
  EXPECT_EQ(Fv->GetNextFile(Fv, nullptr, &Type, &Name, &Attr, &Size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fv->GetNextFile(Fv, Key.data(), &Type, nullptr, &Attr, &Size), EFI_INVALID_PARAMETER);
  // A key from nowhere cannot make it read past its list.
  std::memset(Key.data(), 0x7F, Key.size());
  // The key is filled with 0x7F bytes, a position far outside the five files, and has to be
  // treated as the end.
  EXPECT_EQ(Fv->GetNextFile(Fv, Key.data(), &Type, &Name, &Attr, &Size), EFI_NOT_FOUND);
}

TEST_F(FirmwareVolumeTest, VolumeIsReadOnly) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = Install(fvtool::BuildVolume(TestVolume()));
  ASSERT_NE(Fv, nullptr);
  EFI_FV_ATTRIBUTES A = 0;
  ASSERT_EQ(Fv->GetVolumeAttributes(Fv, &A), EFI_SUCCESS);
  EXPECT_TRUE(A & EFI_FV2_READ_STATUS);
  EXPECT_TRUE(A & EFI_FV2_MEMORY_MAPPED);
  EXPECT_FALSE(A & EFI_FV2_WRITE_STATUS);
  EFI_FV_ATTRIBUTES Same = A;
  // Asking for the attributes already in force is not a change, so it succeeds even on a read-only
  // volume.
  EXPECT_EQ(Fv->SetVolumeAttributes(Fv, &Same), EFI_SUCCESS);
  EFI_FV_ATTRIBUTES Writable = A | EFI_FV2_WRITE_STATUS;
  EXPECT_EQ(Fv->SetVolumeAttributes(Fv, &Writable), EFI_UNSUPPORTED);
  // The argument is also an output: the refused call replaces the requested value with the
  // attributes still in force, which removes the write flag again.
  EXPECT_EQ(Writable, A);
  EFI_FV_WRITE_FILE_DATA Data{};
  EXPECT_EQ(Fv->WriteFile(Fv, 1, EFI_FV_RELIABLE_WRITE, &Data), EFI_WRITE_PROTECTED);
  UINTN Size = 0;
  EXPECT_EQ(Fv->GetInfo(Fv, &gFv2, &Size, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(Fv->GetVolumeAttributes(Fv, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(FirmwareVolumeTest, DevicePathWithFileNodeLocatesTheVolume) {
  EFI_HANDLE H;
  ASSERT_NE(Install(fvtool::BuildVolume(TestVolume()), &H), nullptr);
  fvtool::VolumeSpec Other = TestVolume();
  // The second volume differs in name alone, so the lookup has to tell the two apart by the GUID
  // in the path.
  Other.Name = kGuided;
  ASSERT_NE(Install(fvtool::BuildVolume(Other)), nullptr);

  Bytes Path = testpaths::Path({testpaths::FvVolume(kFvName), testpaths::FvFile(kDriver)});
  // LocateDevicePath moves this pointer along inside Path, so Path must stay alive and unchanged
  // while it is used.
  EFI_DEVICE_PATH_PROTOCOL *Remaining = testpaths::Dp(Path);
  EFI_HANDLE Found = nullptr;
  ASSERT_EQ(Bs->LocateDevicePath(&gFv2, &Remaining, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, H);
  // The 20-byte volume node was matched, and what remains starts at the file node.
  EXPECT_EQ((uint8_t *)Remaining, Path.data() + 20);
  EXPECT_EQ(host::DevicePathToText(Remaining), "FvFile(065E4AC0-0FD2-4DD9-933F-EEF8714E4129)");
}

// A second volume of the same name would carry the same device path; the
// protocol database refuses that, and nothing of it stays behind.
TEST_F(FirmwareVolumeTest, FailedInstallLeavesNothing) {
  Bytes Image = fvtool::BuildVolume(TestVolume());
  ASSERT_NE(Install(Image), nullptr);
  // Starts as success, so the refused install must write an error for the next check to hold.
  EFI_STATUS Status = EFI_SUCCESS;
  EXPECT_EQ(host::InstallFirmwareVolume(Image, &Status), nullptr);
  EXPECT_TRUE(EFI_ERROR(Status));
  // One handle is left, the first volume's. A second would mean that the failed install kept a
  // handle with the protocol on it.
  EXPECT_EQ(Fv2Handles(), 1u);
}

}  // namespace
