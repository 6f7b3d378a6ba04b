// The image cache: each source decoded once per key, misses by name tried
// again while misses by id and by firmware-volume file are remembered, the
// placeholder, the image protocol's grouped ids, firmware
// volume images by GUID, memory images under a key, and the bounds on names
// and ids.
#include <filesystem>
#include <fstream>

#include "FvBuilder.h"
#include "ToolkitFixture.h"
#include "console/ImageById.h"
#include "core/FirmwareVolume.h"
#include "storage/Storage.h"

namespace {

namespace fs = std::filesystem;

constexpr EFI_GUID kPackageA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kPackageB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr EFI_GUID kFvImage = {0x7D1A6B54, 0x0C3F, 0x4E55, {0xA8, 0x02, 0x4F, 0x6B, 0x13, 0xD9, 0x22, 0x70}};
constexpr EFI_GUID kMemoryKey = {0x96FD60F3, 0x0BC8, 0x4A11, {0x84, 0xF1, 0x2E, 0xB1, 0xCB, 0x5B, 0xA5, 0xA3}};

// The colour of a decoded image's first pixel (they are solid).
UINT32 Colour(const CGfxBitmap *B) { return B != nullptr ? B->GetPixel(0, 0) : 0; }

class ImageCacheTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    Dir = fs::temp_directory_path() / ("x900-images-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    ToolkitFixture::TearDown();
    fs::remove_all(Dir);
  }
  void Write(const std::string &Name, const std::vector<uint8_t> &Bytes) {
    std::ofstream(Dir / Name, std::ios::binary).write((const char *)Bytes.data(), std::streamsize(Bytes.size()));
  }
  void AddDrive() {
    host::DriveConfig C;
    C.Folder = Dir.string();
    ASSERT_NE(host::AddFolderDrive(C), nullptr) << host::LastDriveError();
  }
  fs::path Dir;
};

TEST_F(ImageCacheTest, ANameIsDecodedOnceAndAMissIsTriedAgain) {
  Write("logo.bmp", SolidBmp(4, 3, 0xFF00FF00));
  AddDrive();
  CImageCache *Cache = GetImageCache();
  ASSERT_NE(Cache, nullptr);
  EXPECT_EQ(Cache->Placeholder, nullptr) << "no invalid.png anywhere";
  const CGfxBitmap *First = LoadImageByName(Cache, "file://logo.bmp");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Width(), 4);
  EXPECT_EQ(Colour(First), 0xFF00FF00u);
  fs::remove(Dir / "logo.bmp");
  EXPECT_EQ(LoadImageByName(Cache, "file://logo.bmp"), First) << "served from the table";
  EXPECT_EQ(LoadImageByName(Cache, "file://late.bmp"), nullptr);
  Write("late.bmp", SolidBmp(1, 1, 0xFFFF0000));
  EXPECT_EQ(Colour(LoadImageByName(Cache, "file://late.bmp")), 0xFFFF0000u) << "the miss was not remembered";
}

TEST_F(ImageCacheTest, TheInvalidImageIsThePlaceholderOfEveryFailure) {
  Write("invalid.png", SolidBmp(2, 2, 0xFF0000FF));  // the factory decodes by content, not by name
  AddDrive();
  CImageCache *Cache = GetImageCache();
  ASSERT_NE(Cache->Placeholder, nullptr);
  EXPECT_EQ(Colour(Cache->Placeholder), 0xFF0000FFu);
  EXPECT_EQ(LoadImageByName(Cache, "file://absent.png"), Cache->Placeholder);
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 77), Cache->Placeholder) << "no image protocol";
  EXPECT_EQ(LoadImageById(Cache, &kFvImage, 0), Cache->Placeholder);
  EXPECT_EQ(LoadImageFromMemory(Cache, nullptr, 16, 2, 2, &kMemoryKey), Cache->Placeholder);
  // Bounds: a name of 255 characters is looked up, 256 are refused without a
  // lookup; ids are 16 bits.
  Write(std::string(255 - 7, 'n'), SolidBmp(1, 1, 0xFF123456));
  Write(std::string(256 - 7, 'n'), SolidBmp(1, 1, 0xFF654321));
  EXPECT_EQ(Colour(LoadImageByName(Cache, ("file://" + std::string(255 - 7, 'n')).c_str())), 0xFF123456u);
  EXPECT_EQ(LoadImageByName(Cache, ("file://" + std::string(256 - 7, 'n')).c_str()), Cache->Placeholder);
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 0x10000 + 77), Cache->Placeholder);
}

TEST_F(ImageCacheTest, IdsAreCachedPerPackageAndGroupedIdsAskByIndex) {
  host::ImageByIdPackage A, B;
  A.Guid = kPackageA;
  B.Guid = kPackageB;
  A.Images.push_back({2561, false, 0, 0, SolidBmp(1, 1, 0xFFAA0000)});
  B.Images.push_back({2561, false, 0, 0, SolidBmp(1, 1, 0xFF00AA00)});
  // Grouped images: the colour tells which index was asked for.
  struct {
    UINT32 Id;
    INT64 Index;
  } Grouped[] = {{2384, -1}, {2414, 29}, {2415, 0}, {2444, 29}};
  UINT32 Shade = 1;
  for (auto &G : Grouped) A.Images.push_back({0, true, 28, G.Index, SolidBmp(1, 1, 0xFF000000 | Shade++ << 4)});
  A.Images.push_back({2445, false, 0, 0, SolidBmp(1, 1, 0xFFFFFFFF)});
  ASSERT_NE(host::InstallImageById({A, B}), nullptr);
  CImageCache *Cache = GetImageCache();
  const CGfxBitmap *FromA = LoadImageById(Cache, &kPackageA, 2561);
  const CGfxBitmap *FromB = LoadImageById(Cache, &kPackageB, 2561);
  EXPECT_EQ(Colour(FromA), 0xFFAA0000u);
  EXPECT_EQ(Colour(FromB), 0xFF00AA00u) << "the same id of another package is another image";
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 2561), FromA);
  // Ids are 16 bits: one with a bit above them names no image.
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 0x10000 + 2561), nullptr);
  // 2384 and 2414 share index 29 with 2444 only through their own groups.
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 2384)), 0xFF000010u);
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 2414)), 0xFF000020u);
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 2415)), 0xFF000030u);
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 2444)), 0xFF000020u);
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 2445)), 0xFFFFFFFFu);
}

TEST_F(ImageCacheTest, IdZeroNamesTheRawSectionOfAFirmwareVolumeFile) {
  fvtool::VolumeSpec V;
  V.Files.push_back({kFvImage, EFI_FV_FILETYPE_FREEFORM, 0,
                     fvtool::JoinSections({fvtool::RawSection(SolidBmp(3, 2, 0xFF336699))})});
  ASSERT_NE(host::InstallFirmwareVolume(fvtool::BuildVolume(V)), nullptr);
  CImageCache *Cache = GetImageCache();
  const CGfxBitmap *Image = LoadImageById(Cache, &kFvImage, 0);
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->Width(), 3);
  EXPECT_EQ(Colour(Image), 0xFF336699u);
  EXPECT_EQ(LoadImageById(Cache, &kFvImage, 0), Image);
}

TEST_F(ImageCacheTest, AMemoryImageReplacesTheOneUnderItsKey) {
  CImageCache *Cache = GetImageCache();
  std::vector<UINT32> Red(4 * 2, 0xFFFF0000), Blue(4 * 2, 0xFF0000FF);
  const CGfxBitmap *First = LoadImageFromMemory(Cache, Red.data(), Red.size() * 4, 4, 2, &kMemoryKey);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(Colour(First), 0xFFFF0000u);
  const CGfxBitmap *Second = LoadImageFromMemory(Cache, Blue.data(), Blue.size() * 4, 4, 2, &kMemoryKey);
  EXPECT_EQ(Colour(Second), 0xFF0000FFu);
  // A buffer one byte short copies nothing: the image is transparent.
  const CGfxBitmap *Short = LoadImageFromMemory(Cache, Red.data(), Red.size() * 4 - 1, 4, 2, &kMemoryKey);
  ASSERT_NE(Short, nullptr);
  for (int Y = 0; Y < 2; Y++)
    for (int X = 0; X < 4; X++) EXPECT_EQ(Short->GetPixel(X, Y), 0u);
  EXPECT_EQ(LoadImageFromMemory(Cache, Red.data(), Red.size() * 4, 0, 2, &kMemoryKey), Cache->Placeholder);
}

TEST_F(ImageCacheTest, ElementsShowImagesByNameIdAndMemory) {
  Write("icon.bmp", SolidBmp(5, 5, 0xFF445566));
  AddDrive();
  CApplicationView *App = BuildScreen();
  CElement *E = CElement::Create(App->GetElement());
  E->SetWidth(2);
  E->SetHeight(2);
  E->SetImageByName(u"file://icon.bmp");
  EXPECT_EQ(E->GetImageWidth(), 5);
  EXPECT_TRUE(E->IsDirty());
  E->SetImageByName(u"file://ic\u00F6n.bmp");  // not ASCII: no image
  EXPECT_EQ(E->GetImage(), nullptr);
  std::vector<UINT32> Px(4, 0xFF010203);
  E->SetImageFromMemory(Px.data(), Px.size() * 4, &kMemoryKey);
  EXPECT_EQ(E->GetImageWidth(), 2);
  EXPECT_EQ(Colour(E->GetImage()), 0xFF010203u);
}

TEST_F(ImageCacheTest, AMissByIdOrByFirmwareFileIsRemembered) {
  host::ImageByIdPackage A;
  A.Guid = kPackageA;
  ASSERT_NE(host::InstallImageById({A}), nullptr);
  CImageCache *Cache = GetImageCache();
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 300), nullptr);
  EXPECT_EQ(LoadImageById(Cache, &kFvImage, 0), nullptr);
  // The images arrive later: the misses stand, so no lookup runs again.
  ASSERT_TRUE(host::AddImageByIdImage(kPackageA, {300, false, 0, 0, SolidBmp(1, 1, 0xFF00FF00)}));
  fvtool::VolumeSpec V;
  V.Files.push_back({kFvImage, EFI_FV_FILETYPE_FREEFORM, 0,
                     fvtool::JoinSections({fvtool::RawSection(SolidBmp(1, 1, 0xFF0000FF))})});
  ASSERT_NE(host::InstallFirmwareVolume(fvtool::BuildVolume(V)), nullptr);
  EXPECT_EQ(LoadImageById(Cache, &kPackageA, 300), nullptr);
  EXPECT_EQ(LoadImageById(Cache, &kFvImage, 0), nullptr);
  // Another id of the package is looked up, and found.
  ASSERT_TRUE(host::AddImageByIdImage(kPackageA, {301, false, 0, 0, SolidBmp(1, 1, 0xFFFF0000)}));
  EXPECT_EQ(Colour(LoadImageById(Cache, &kPackageA, 301)), 0xFFFF0000u);
  // An image from memory under a key that missed as a file takes its place.
  std::vector<UINT32> Px(1, 0xFF123456);
  EXPECT_EQ(Colour(LoadImageFromMemory(Cache, Px.data(), 4, 1, 1, &kFvImage)), 0xFF123456u);
  EXPECT_EQ(Colour(LoadImageById(Cache, &kFvImage, 0)), 0xFF123456u);
}

}  // namespace
