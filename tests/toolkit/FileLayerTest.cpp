// The file layer: "file://" names over the simulated volumes, device names
// for firmware volumes, registered memory, Load File and block devices, the
// built-in font, and the refusals that keep names and sizes in bounds.
#include <filesystem>
#include <fstream>

#include "FvBuilder.h"
#include "ToolkitFixture.h"
#include "core/FirmwareVolume.h"
#include "core/FirmwareVolumeBlock.h"
#include "storage/LoadFileDevice.h"
#include "storage/Storage.h"
#include "toolkit/gfx/GfxBuiltinFont.h"
#include "toolkit/platform/FileLayer.h"
#include "toolkit/gfx/GfxStream.h"

namespace {

namespace fs = std::filesystem;

const UINT8 *BuiltinFontBytes() {
  UINT32 Size = 0;
  return GfxBuiltinFont(&Size);
}
UINT32 BuiltinFontSize() {
  UINT32 Size = 0;
  GfxBuiltinFont(&Size);
  return Size;
}

// As text this is 5C2A7E10-3D44-4B1E-9F21-6A0BC37718E4. The names in the firmware volume test
// spell it out by hand, so a change here has to be made there too.
constexpr EFI_GUID kLogoFile = {0x5C2A7E10, 0x3D44, 0x4B1E, {0x9F, 0x21, 0x6A, 0x0B, 0xC3, 0x77, 0x18, 0xE4}};

// Reads the whole file in one call, so the file must still be at its start. An empty file yields
// an empty string without a read, and a short read yields a marker text that no expected content
// equals.
std::string ReadAll(EfiFile *F) {
  std::string Out(F->Size, '\0');
  if (F->Size != 0 && ReadFile(F, Out.data(), F->Size) != F->Size) return "<read failed>";
  return Out;
}

class FileLayerTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    // The process number keeps test processes that run at the same time out of each other's
    // folders. Numbers are reused, so leftovers under the same name are removed first.
    Root = fs::temp_directory_path() / ("x900-filelayer-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  void TearDown() override {
    // The toolkit goes down first, while the folders behind its drives still exist.
    ToolkitFixture::TearDown();
    fs::remove_all(Root);
  }
  // A folder drive holding Files {name, content}; its partition handle.
  EFI_HANDLE Drive(const std::string &Name, const std::string &Label,
                   std::vector<std::pair<std::string, std::string>> Files) {
    fs::path Dir = Root / Name;
    fs::create_directories(Dir);
    // The stream is a temporary and closes at the end of the statement, so each file is complete
    // on disk before the drive is added.
    for (auto &[File, Text] : Files) std::ofstream(Dir / File, std::ios::binary) << Text;
    host::DriveConfig C;
    C.Folder = Dir.string();
    C.Label = Label;
    // Every drive of a test gets the next port number, so two drives never share one.
    C.Port = Port++;
    EFI_HANDLE H = host::AddFolderDrive(C);
    EXPECT_NE(H, nullptr) << host::LastDriveError();
    return H;
  }
  // Makes Device the volume the driver was loaded from.
  void LoadedFrom(EFI_HANDLE Device) {
    Image.DeviceHandle = Device;
    EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    // A null handle asks the boot services to create a new one. They keep the pointer to Image,
    // which is why Image is a member and not a local.
    EFI_HANDLE H = nullptr;
    ASSERT_EQ(Machine->SystemTable()->BootServices->InstallMultipleProtocolInterfaces(&H, &Guid, &Image, nullptr),
              EFI_SUCCESS);
    gToolkitRuntime.ImageHandle = H;
  }
  std::string Open(const std::string &Name) {
    EfiFile *F = OpenFileForRead(Name.c_str());
    if (F == nullptr) return "<none>";
    std::string Text = ReadAll(F);
    CloseFile(F);
    return Text;
  }
  // A device name's whole file.
  std::string OpenDevice(const std::string &Name) {
    DeviceFile *F = ParseDevicePath(Name.c_str(), 1, 0);
    if (F == nullptr) return "<none>";
    std::string Text(GetFileSize(F), '\0');
    // The length goes in as the wanted size and may come back changed, so the call needs a
    // variable of its own.
    UINT64 Length = Text.size();
    if (!Text.empty() && EFI_ERROR(ReadFileCore(F, Text.data(), &Length))) Text = "<read failed>";
    CloseFileCore(F);
    return Text;
  }
  fs::path Root;
  uint16_t Port = 1;
  EFI_LOADED_IMAGE_PROTOCOL Image{};
};

TEST_F(FileLayerTest, TheBuiltInFontIsServedFromMemoryByItsExactName) {
  EfiFile *F = OpenFileForRead("DroidSans.ttf");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Kind, (UINT32)EfiFileBuiltin);
  EXPECT_EQ(F->Size, BuiltinFontSize());
  EXPECT_EQ(F->Data, BuiltinFontBytes()) << "served in place, not copied";
  // Reads that would pass the end read nothing and keep the position.
  ASSERT_EQ(SeekFile(F, F->Size - 5, 0), EFI_SUCCESS);
  UINT8 Buffer[16];
  EXPECT_EQ(ReadFile(F, Buffer, 10), 0u);
  EXPECT_EQ(F->Position, F->Size - 5);
  EXPECT_EQ(ReadFile(F, Buffer, 5), 5u);
  EXPECT_EQ(memcmp(Buffer, BuiltinFontBytes() + F->Size - 5, 5), 0);
  ASSERT_EQ(SeekFile(F, 40, 0), EFI_SUCCESS);
  // Origin 1 counts from the current position, 40 + 10 = 50, while origin 0 counts from the start.
  EXPECT_EQ(SeekFile(F, 10, 1), EFI_SUCCESS);
  EXPECT_EQ(F->Position, 50u);
  // These three seeks fail for different reasons: past the end from the current position, one byte
  // past the end from the start, and an unknown origin. None of them may move the position away
  // from 50.
  EXPECT_EQ(SeekFile(F, F->Size, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SeekFile(F, F->Size + 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SeekFile(F, 0, 3), EFI_INVALID_PARAMETER);
  EXPECT_EQ(F->Position, 50u);
  EXPECT_TRUE(RewindFile(F));
  EXPECT_EQ(F->Position, 0u);
  CloseFile(F);
  // A different case, a cut-off name and a name behind a file prefix all miss: the match covers
  // the whole name as it stands.
  for (const char *Other : {"droidsans.ttf", "DroidSans.tt", "file://DroidSans.ttf", "file:/DroidSans.ttf"})
    EXPECT_EQ(OpenFileForRead(Other), nullptr) << Other;
}

TEST_F(FileLayerTest, TheDrawingLibraryReadsThroughTheLayer) {
  EXPECT_EQ(gFileLayer.PortInstalled, TRUE);
  CGfxFileStream Font(kGfxBuiltinFontName);
  ASSERT_TRUE(Font.IsValid());
  EXPECT_EQ(Font.GetLength(), BuiltinFontSize());
  UINT8 Head[4];
  EXPECT_EQ(Font.Read(Head, 4), 4u);
  EXPECT_EQ(memcmp(Head, BuiltinFontBytes(), 4), 0);
  ASSERT_NE(CGfxTypeface::GetDefault(), nullptr);
  // The file is asked for as DroidSans.ttf, yet the family name reads "Open Sans". Neither name
  // can be derived from the other.
  EXPECT_STREQ(CGfxTypeface::GetDefault()->GetFamilyName(), "Open Sans");
}

TEST_F(FileLayerTest, FileUrlsPreferTheBootVolumeThenTheNamedOneThenEveryOther) {
  Drive("a", "FIRST", {{"logo.png", "on a"}, {"only-a.txt", "just a"}});
  EFI_HANDLE B = Drive("b", "SECOND", {{"logo.png", "on b"}});
  // The drive added second becomes the boot volume. A search that simply took the first volume
  // would answer "on a" below.
  LoadedFrom(B);
  EXPECT_EQ(Open("file://logo.png"), "on b");
  EXPECT_EQ(Open("FILE://logo.png"), "on b");
  // The boot volume has no such file, so the search goes on to the other drive.
  EXPECT_EQ(Open("file://only-a.txt"), "just a");
  RefreshDeviceLists();
  // The order of the handles is not taken for granted. Of the two volumes, the index that does not
  // belong to B is used, and the lists have to be refreshed before they are read.
  std::string OtherVolume = gFileLayer.FsHandles[0] == B ? "fs1" : "fs0";
  EXPECT_EQ(Open("file://" + OtherVolume + ":\\logo.png"), "on a");
  // An absent volume: the prefix stays in the boot volume's candidate, which
  // fails, and the other volumes are searched for the path without it.
  EXPECT_EQ(Open("file://fs7:\\logo.png"), "on a");
  EXPECT_EQ(Open("file://missing.png"), "<none>");
  // With a single slash the prefix is not recognised, although the file exists on both drives.
  EXPECT_EQ(Open("file:/logo.png"), "<none>");
}

TEST_F(FileLayerTest, VolumeLabelsMatchByPrefixWithUnderscoresForSpaces) {
  Drive("usb", "USB DISK", {{"a.txt", "labelled"}});
  // The typed name has to be a prefix of the label, not the other way round: "USB" finds "USB
  // DISK", but "USB_DISK_2" is longer than the label and fails. Case counts. A volume index must
  // be a plain number right before the colon, so "fs0x" is refused, and the 1 in "a1.txt" does not
  // serve as an index.
  struct {
    const char *Name, *Expected;
  } Cases[] = {{"USB_DISK:\\a.txt", "labelled"}, {"USB:\\a.txt", "labelled"}, {"usb_disk:\\a.txt", "<none>"},
               {"USB_DISK_2:\\a.txt", "<none>"}, {"fs0:\\a.txt", "labelled"}, {"fs0x:\\a.txt", "<none>"},
               {"fs:\\a1.txt", "<none>"}};
  for (auto &C : Cases) EXPECT_EQ(OpenDevice(C.Name), C.Expected) << C.Name;
}

TEST_F(FileLayerTest, TheMemoryDeviceExposesOnlyRegisteredBuffers) {
  static UINT8 Bytes[0x40];
  // Each byte holds its own offset, so a value read back tells where it came from.
  for (UINT8 I = 0; I < sizeof Bytes; I++) Bytes[I] = I;
  char Name[64];
  UINT64 Base = (UINT64)(UINTN)Bytes;
  // Address and length are both hexadecimal: 20 means 32 bytes.
  snprintf(Name, sizeof Name, "A0:%llx:20", (unsigned long long)Base);
  EXPECT_EQ(OpenDevice(Name), "<none>") << "not registered";
  ASSERT_TRUE(FileLayerRegisterMemory(Bytes, sizeof Bytes));
  std::string Got = OpenDevice(Name);
  ASSERT_EQ(Got.size(), 0x20u);
  EXPECT_EQ((UINT8)Got[0x1F], 0x1F);
  // Starting 0x10 into a buffer of 0x40 bytes leaves 0x30. A length of 31 would end at 0x41 and is
  // refused below, while 30 ends exactly at 0x40.
  snprintf(Name, sizeof Name, "A0:%llx", (unsigned long long)Base + 0x10);
  EXPECT_EQ(OpenDevice(Name).size(), 0x30u) << "without a length: to the end of the buffer";
  snprintf(Name, sizeof Name, "A0:%llx:31", (unsigned long long)Base + 0x10);
  EXPECT_EQ(OpenDevice(Name), "<none>") << "one byte past the buffer";
  snprintf(Name, sizeof Name, "A0:%llx:30", (unsigned long long)Base + 0x10);
  EXPECT_EQ(OpenDevice(Name).size(), 0x30u) << "exactly to the end";
  // Address plus length wraps around 64 bits and ends just below the start. A check that only
  // compared that sum with the buffer's end would let it through.
  snprintf(Name, sizeof Name, "A0:%llx:ffffffffffffffff", (unsigned long long)Base);
  EXPECT_EQ(OpenDevice(Name), "<none>");
  EXPECT_EQ(OpenDevice("A0:1000:20"), "<none>");
  FileLayerForgetMemory(Bytes);
  snprintf(Name, sizeof Name, "A0:%llx:20", (unsigned long long)Base);
  EXPECT_EQ(OpenDevice(Name), "<none>");
}

TEST_F(FileLayerTest, NamesLongerThanTheLayersBuffersAreRefused) {
  static UINT8 Bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(FileLayerRegisterMemory(Bytes, sizeof Bytes));
  char Address[32];
  snprintf(Address, sizeof Address, "%llx", (unsigned long long)(UINTN)Bytes);
  // Leading zeros stretch the name to the limit and one past it.
  for (size_t Length : {size_t(FILE_LAYER_NAME_MAX), size_t(FILE_LAYER_NAME_MAX) + 1}) {
    // Three characters for "A0:", then enough zeros to reach the wanted length. The zeros leave
    // the address unchanged, so the length alone decides between the two cases.
    std::string Name = "A0:" + std::string(Length - 3 - strlen(Address), '0') + Address;
    ASSERT_EQ(Name.size(), Length);
    DeviceFile *F = ParseDevicePath(Name.c_str(), 1, 0);
    EXPECT_EQ(F != nullptr, Length == FILE_LAYER_NAME_MAX) << Length;
    if (F != nullptr) CloseFileCore(F);
    EXPECT_EQ(OpenFileForRead(("file://" + std::string(Length, 'x')).c_str()), nullptr);
  }
}

TEST_F(FileLayerTest, FirmwareVolumeFilesOpenByGuidTextPrefixOrUiName) {
  fvtool::VolumeSpec V;
  // The file has two sections, a user interface name and four raw bytes. The number at the end of
  // the names below is the section type in hexadecimal: 19 selects the raw section, 15 the name.
  V.Files.push_back({kLogoFile, EFI_FV_FILETYPE_FREEFORM, 0,
                     fvtool::JoinSections({fvtool::UiSection(u"Logo.bmp"), fvtool::RawSection({'B', 'M', 1, 2})})});
  fvtool::Bytes Image = fvtool::BuildVolume(V);
  EFI_HANDLE Fv = host::InstallFirmwareVolume(Image);
  ASSERT_NE(Fv, nullptr);
  RefreshDeviceLists();
  UINTN Index = 0;
  while (Index < gFileLayer.FvCount && gFileLayer.FvHandles[Index] != Fv) Index++;
  ASSERT_LT(Index, gFileLayer.FvCount);
  std::string Dev = "fv" + std::to_string(Index) + ":";
  // GUID text matches without regard to case or dashes, and its first digits are enough. A name
  // from the user interface section also ignores case but must be complete, so "Logo.bm" fails.
  // Reading that section itself gives 18 bytes: eight characters and the terminator, two bytes
  // each.
  struct {
    std::string Name;
    size_t Size;  // 0: refused
  } Cases[] = {
      {Dev + "5C2A7E10-3D44-4B1E-9F21-6A0BC37718E4:19", 4}, {Dev + "5c2a7e103d44:19", 4},
      {Dev + "\\5C2A7E10:19", 4},                          {Dev + "logo.BMP:19", 4},
      {Dev + "Logo.bm:19", 0},                              {Dev + "5C2A7E11:19", 0},
      {Dev + "Logo.bmp:15", 18},
  };
  for (auto &C : Cases) {
    DeviceFile *F = ParseDevicePath(C.Name.c_str(), 1, 0);
    EXPECT_EQ(F != nullptr, C.Size != 0) << C.Name;
    if (F == nullptr) continue;
    EXPECT_EQ(GetFileSize(F), C.Size) << C.Name;
    UINT8 Data[32] = {};
    UINT64 Length = C.Size;
    EXPECT_EQ(ReadFileCore(F, Data, &Length), EFI_SUCCESS) << C.Name;
    if (C.Size == 4) {
      EXPECT_EQ(memcmp(Data, "BM\x01\x02", 4), 0) << C.Name;
    }
    // The read before this one consumed the whole section, so the position is at the end and the
    // next read reports it.
    EXPECT_EQ(ReadFileCore(F, Data, &Length), EFI_END_OF_FILE) << C.Name;
    CloseFileCore(F);
  }
  // The whole volume is readable only where a block protocol maps it.
  EXPECT_EQ(ParseDevicePath(Dev.c_str(), 1, 0), nullptr);
  ASSERT_EQ(host::InstallFirmwareVolumeBlock(Fv), EFI_SUCCESS);
  DeviceFile *Whole = ParseDevicePath(Dev.c_str(), 1, 0);
  ASSERT_NE(Whole, nullptr);
  EXPECT_EQ(GetFileSize(Whole), Image.size());
  UINT8 Head[64];
  UINT64 Length = sizeof Head;
  // Starting at byte 16 instead of 0 shows that the seek really takes effect on the volume's data.
  ASSERT_EQ(SeekFileCore(Whole, 16, 0), EFI_SUCCESS);
  ASSERT_EQ(ReadFileCore(Whole, Head, &Length), EFI_SUCCESS);
  EXPECT_EQ(memcmp(Head, Image.data() + 16, sizeof Head), 0);
  CloseFileCore(Whole);
}

TEST_F(FileLayerTest, ALoadFileDeviceHandsOverItsWholeFileOnly) {
  EFI_HANDLE H = host::AddLoadFileDevice({'L', 'O', 'A', 'D', '!'});
  ASSERT_NE(H, nullptr);
  DeviceFile *F = ParseDevicePath("L0:", 1, 0);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(GetFileSize(F), 5u);
  // Seeking is refused altogether, even to the position the file already has.
  EXPECT_EQ(SeekFileCore(F, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(SeekFileCore(F, 0, 2), EFI_UNSUPPORTED);
  char Data[8] = {};
  // Three of five bytes is not a valid request here: the device delivers the complete file or the
  // read fails.
  UINT64 Length = 3;
  EXPECT_TRUE(EFI_ERROR(ReadFileCore(F, Data, &Length)));
  Length = 5;
  EXPECT_EQ(ReadFileCore(F, Data, &Length), EFI_SUCCESS);
  // The buffer has eight zeroed bytes and the file fills five, so the text is terminated.
  EXPECT_STREQ(Data, "LOAD!");
  EXPECT_EQ(F->Position, 0u) << "the position does not move";
  EXPECT_TRUE(host::LoadFileDeviceCalls(H).LastPathWasDevice);
  CloseFileCore(F);
  EXPECT_EQ(ParseDevicePath("L1:", 1, 0), nullptr);
}

TEST_F(FileLayerTest, BlockDeviceFilesAreWindowsOfTheDisk) {
  fs::path ImagePath = Root / "disk.img";
  {
    std::ofstream Out(ImagePath, std::ios::binary);
    // Each byte is the low byte of 7 times its offset, so the contents reveal where a read began.
    // Offset 0x200 gives 0x00 and offset 0x20F gives 0x69.
    for (int I = 0; I < 64 * 1024; I++) Out.put(char(I * 7));
  }
  // The block above has closed the stream, so the full 64 KiB are on disk before the drive opens
  // the image.
  host::DriveConfig C;
  C.Kind = host::DriveKind::SataDisk;
  C.Image = ImagePath.string();
  EFI_HANDLE Disk = host::AddImageDrive(C);
  ASSERT_NE(Disk, nullptr) << host::LastDriveError();
  RefreshDeviceLists();
  UINTN Index = 0;
  while (Index < gFileLayer.BlockCount && gFileLayer.BlockHandles[Index] != Disk) Index++;
  ASSERT_LT(Index, gFileLayer.BlockCount);
  std::string Dev = "B" + std::to_string(Index) + ":";
  // Start and length are hexadecimal: 16 bytes from offset 512. Size and positions of the opened
  // file count within this window and not from the start of the disk.
  DeviceFile *F = ParseDevicePath((Dev + "200:10").c_str(), 1, 0);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(GetFileSize(F), 16u);
  UINT8 Data[16];
  UINT64 Length = 16;
  ASSERT_EQ(ReadFileCore(F, Data, &Length), EFI_SUCCESS);
  EXPECT_EQ(Data[0], UINT8(0x200 * 7));
  EXPECT_EQ(Data[15], UINT8(0x20F * 7));
  // Origin 2 means the end of the window and is accepted only with an offset of 0, which leads to
  // position 16. From the start, 17 lies one past the end and is not found.
  EXPECT_EQ(SeekFileCore(F, 4, 2), EFI_UNSUPPORTED);
  EXPECT_EQ(SeekFileCore(F, 17, 0), EFI_NOT_FOUND);
  EXPECT_EQ(SeekFileCore(F, 0, 2), EFI_SUCCESS);
  EXPECT_EQ(F->Position, 16u);
  CloseFileCore(F);
  DeviceFile *Rest = ParseDevicePath((Dev + "FF00").c_str(), 1, 0);
  ASSERT_NE(Rest, nullptr);
  EXPECT_EQ(GetFileSize(Rest), 0x100u) << "without a length: to the end of the device";
  CloseFileCore(Rest);
  // The disk has 0x10000 bytes. The first name starts right at its end, the second runs one byte
  // over, and the third asks for far more than there is.
  for (const char *Bad : {"10000", "FF00:101", "0:ffffffffffffffff"})
    EXPECT_EQ(ParseDevicePath((Dev + Bad).c_str(), 1, 0), nullptr) << Bad;
}

TEST_F(FileLayerTest, ADamagedRecordIsRefusedByEveryOperation) {
  static UINT8 Bytes[16];
  FileLayerRegisterMemory(Bytes, sizeof Bytes);
  char Name[48];
  snprintf(Name, sizeof Name, "A0:%llx", (unsigned long long)(UINTN)Bytes);
  DeviceFile *F = ParseDevicePath(Name, 1, 0);
  ASSERT_NE(F, nullptr);
  // A 32-bit check value lies directly behind the record. Flipping one bit of it makes every
  // operation refuse the record.
  UINT32 *Tail = (UINT32 *)(F + 1);
  UINT32 Saved = *Tail;
  *Tail ^= 1;
  UINT64 Length = 1;
  EXPECT_EQ(GetFileSize(F), 0u);
  EXPECT_EQ(ReadFileCore(F, Bytes, &Length), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SeekFileCore(F, 0, 0), EFI_INVALID_PARAMETER);
  // The refused close must leave the record allocated, because the test repairs it and goes on
  // using it.
  EXPECT_EQ(CloseFileCore(F), EFI_INVALID_PARAMETER);
  *Tail = Saved;
  ASSERT_EQ(SeekFileCore(F, 1, 0), EFI_SUCCESS);
  // From position 1 the sum wraps around to 0, which looks like a valid position. It has to be
  // refused, with the position left at 1.
  EXPECT_EQ(SeekFileCore(F, UINT64(-1), 1), EFI_NOT_FOUND) << "a position that would wrap";
  EXPECT_EQ(F->Position, 1u);
  EXPECT_EQ(CloseFileCore(F), EFI_SUCCESS);
  EXPECT_EQ(ParseDevicePath("", 1, 0), nullptr);
  EXPECT_EQ(ParseDevicePath("relative.png", 1, 0), nullptr) << "no current directory";
  EXPECT_EQ(ParseDevicePath("zz9:\\x", 1, 0), nullptr);
}

}  // namespace
