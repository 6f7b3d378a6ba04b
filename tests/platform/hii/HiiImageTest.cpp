/*
 * Checks the HII image protocol: images are added to a package list, replaced, read back and
 * drawn, and the exported list has to contain them as well. Each test starts from a list that
 * holds only a string package, so image ids count from 1.
 */
#include "HiiTestSupport.h"
#include "hii/ImagePackage.h"
#include "hii/PackageReader.h"

namespace hiitest {
namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

class HiiImageTest : public HiiMachine {
 protected:
  // The base SetUp has to run first, because it creates the machine and the database that Add
  // uses.
  void SetUp() override {
    HiiMachine::SetUp();
    Images = host::HiiImage();
    H = Add(host::hii::BuildPackageList(kListGuid, {host::hii::BuildStringPackage("en-US", {{1, u"x"}})}));
  }
  EFI_HII_IMAGE_PROTOCOL *Images = nullptr;
  EFI_HII_HANDLE H = nullptr;
};

TEST_F(HiiImageTest, NewImagesAreStoredAndReadBack) {
  Pixel Two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  EFI_IMAGE_INPUT In = {0, 2, 1, Two};
  EFI_IMAGE_ID First = 0, Second = 0;
  ASSERT_EQ(Images->NewImage(Images, H, &First, &In), EFI_SUCCESS);
  In.Flags = EFI_IMAGE_TRANSPARENT;
  ASSERT_EQ(Images->NewImage(Images, H, &Second, &In), EFI_SUCCESS);
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Second, 2);
  EFI_IMAGE_INPUT Out{};
  ASSERT_EQ(Images->GetImage(Images, H, 2, &Out), EFI_SUCCESS);
  EXPECT_EQ(Out.Width, 2);
  EXPECT_EQ(Out.Height, 1);
  EXPECT_EQ(Out.Flags, (UINT32)EFI_IMAGE_TRANSPARENT);
  EXPECT_EQ(Out.Bitmap[1].Red, 6);
  M->BootServices()->FreePool(Out.Bitmap);
  // Id 3 is merely unused, while 0 can never name an image, hence the two different errors.
  EXPECT_EQ(Images->GetImage(Images, H, 3, &Out), EFI_NOT_FOUND);
  EXPECT_EQ(Images->GetImage(Images, H, 0, &Out), EFI_INVALID_PARAMETER);

  // The package list now exports an image package that reads back the same.
  Bytes List = Export(H);
  host::hii::PackageListInfo Info;
  ASSERT_EQ(host::hii::ReadPackageList(List.data(), List.size(), &Info), EFI_SUCCESS);
  // The image package is expected last in the list, and its offset counts from the start of the
  // list.
  ASSERT_EQ(Info.Packages.back().Type, EFI_HII_PACKAGE_IMAGES);
  host::hii::ImagePackage Package;
  ASSERT_EQ(host::hii::ReadImagePackage(List.data() + Info.Packages.back().Offset, Info.Packages.back().Length, &Package),
            EFI_SUCCESS);
  EXPECT_EQ(Package.LastId, 2u);
}

TEST_F(HiiImageTest, SetImageReplacesAndDrawImageIdPaints) {
  Pixel One[1] = {{9, 9, 9, 0}};
  EFI_IMAGE_INPUT In = {0, 1, 1, One};
  EFI_IMAGE_ID Id = 0;
  ASSERT_EQ(Images->NewImage(Images, H, &Id, &In), EFI_SUCCESS);
  Pixel Four[4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
  // Larger than the stored image and with other flags, so size and transparency have to be
  // replaced along with the pixels.
  EFI_IMAGE_INPUT Bigger = {EFI_IMAGE_TRANSPARENT, 2, 2, Four};
  ASSERT_EQ(Images->SetImage(Images, H, Id, &Bigger), EFI_SUCCESS);
  EXPECT_EQ(Images->SetImage(Images, H, 9, &Bigger), EFI_NOT_FOUND);

  std::vector<Pixel> Screen(3 * 3, Pixel{7, 7, 7, 7});
  EFI_IMAGE_OUTPUT Target = {3, 3, {Screen.data()}};
  EFI_IMAGE_OUTPUT *Blt = &Target;
  // Drawn at (1, 1), source pixel (1, 0) lands on index 1 * 3 + 2 = 5 and (1, 1) on index 8, the
  // last of the screen.
  ASSERT_EQ(Images->DrawImageId(Images, 0, H, Id, &Blt, 1, 1), EFI_SUCCESS);
  EXPECT_EQ(Screen[1 * 3 + 1].Red, 7);  // transparent black keeps the background
  EXPECT_EQ(Screen[1 * 3 + 2].Red, 1);
  EXPECT_EQ(Screen[2 * 3 + 2].Red, 3);  // clipped at the edge, nothing beyond
  ASSERT_EQ(Images->DrawImageId(Images, EFI_HII_DRAW_FLAG_FORCE_OPAQUE, H, Id, &Blt, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(Screen[0].Red, 0);
  // A null target makes DrawImage allocate one of the image's size, which the caller frees in two
  // blocks.
  EFI_IMAGE_OUTPUT *Fresh = nullptr;
  ASSERT_EQ(Images->DrawImage(Images, 0, &Bigger, &Fresh, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(Fresh->Width, 2);
  M->BootServices()->FreePool(Fresh->Image.Bitmap);
  M->BootServices()->FreePool(Fresh);
}

}  // namespace
}  // namespace hiitest
