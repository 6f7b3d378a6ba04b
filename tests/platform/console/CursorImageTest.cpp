/*
 * Tests two protocols that run on a simulated machine: a cursor drawer, and a store that hands out
 * images by package GUID and number. The cursor tests attach the drawer to a fake Graphics Output
 * whose Blt appends to a global list, so drawing is checked as a sequence of recorded calls. The
 * image tests build packages in memory, install them and query them through the protocol. One
 * further test loads a package from a temporary folder and then adds bad files to it one at a
 * time. In both fixtures the machine is created before anything is installed in it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "console/Cursor.h"
#include "console/ImageById.h"
#include "console/Pointer.h"
#include "core/Machine.h"
#include "efi/protocols/GraphicsOutput.h"

namespace {

// A Graphics Output of the test's own that records every Blt, like the
// toolkit's virtual output does.
struct BltCall {
  // Tells drawing from taking away: the cursor removes its window with a Blt that has a null
  // buffer.
  bool HasBuffer;
  uint32_t FirstPixel;
  EFI_GRAPHICS_OUTPUT_BLT_OPERATION Op;
  UINTN X, Y, W, H;
};
std::vector<BltCall> gBlts;
EFI_STATUS EFIAPI RecordBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                            EFI_GRAPHICS_OUTPUT_BLT_OPERATION Op, UINTN, UINTN, UINTN X, UINTN Y, UINTN W, UINTN H,
                            UINTN) {
  uint32_t First = 0;
  // Copies the pixel's four bytes as one integer, so that it compares directly with a configured
  // value such as 0xFF112233. With a null buffer First stays 0.
  if (Buffer != nullptr) std::memcpy(&First, Buffer, 4);
  gBlts.push_back({Buffer != nullptr, First, Op, X, Y, W, H});
  return EFI_SUCCESS;
}

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is global and outlives a test, so without this the exact counts checked below would
    // include calls from earlier tests.
    gBlts.clear();
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    host::CursorDrawConfig Config;
    Config.Top = 150;
    Config.Left = 200;
    Config.Width = 2;
    Config.Height = 2;
    // Four different values, one for each pixel of the 2 by 2 window, so the first and the last
    // can be told apart when they are read back.
    Config.Pixels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    ASSERT_NE(host::InstallCursorDraw(Config), nullptr);
    C = host::CursorDraw();
    // Output is not attached to the cursor here. Tests call SetOutput themselves, which lets them
    // also check what happens without an output.
    Output.Blt = RecordBlt;
  }
  std::unique_ptr<host::Machine> M;
  CURSOR_DRAW_PROTOCOL *C = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL Output{};
};

TEST_F(CursorTest, Layout) {
  // Pins the binary layout that callers depend on. In eight-byte slots, 0x18 is the fourth slot
  // and 0x70 the fifteenth, so an inserted or reordered member makes this test fail.
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, Enable), 0x18u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, Disable), 0x20u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, SetFocus), 0x38u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, GetSize), 0x40u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, GetPosition), 0x50u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, SetPointer), 0x58u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, Active), 0x60u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, Stop), 0x68u);
  EXPECT_EQ(offsetof(CURSOR_DRAW_PROTOCOL, SetOutput), 0x70u);
}

TEST_F(CursorTest, DrawsItsWindowOnlyWhileEnabledThroughTheGivenOutput) {
  UINT32 W = 0, H = 0, Top = 0, Left = 0;
  ASSERT_EQ(C->GetSize(C, &W, &H), EFI_SUCCESS);
  ASSERT_EQ(C->GetPosition(C, 0, &Top, &Left), EFI_SUCCESS);
  EXPECT_EQ(W, 2u);
  EXPECT_EQ(Top, 150u);
  EXPECT_EQ(Left, 200u);
  // The second argument is an index, and this cursor answers for index 0 but not for 1.
  EXPECT_EQ(C->GetPosition(C, 1, &Top, &Left), EFI_INVALID_PARAMETER);

  ASSERT_EQ(C->Enable(C), EFI_SUCCESS);  // no output yet: nothing to draw through
  EXPECT_TRUE(C->Active);
  EXPECT_TRUE(gBlts.empty());
  ASSERT_EQ(C->Disable(C), EFI_SUCCESS);
  EXPECT_FALSE(C->Active);

  ASSERT_EQ(C->SetOutput(C, &Output, 1), EFI_SUCCESS);
  ASSERT_EQ(C->Start(C), EFI_SUCCESS);
  ASSERT_EQ(C->Enable(C), EFI_SUCCESS);
  // A single Blt after three calls shows that neither SetOutput nor Start draws by itself; Enable
  // does.
  ASSERT_EQ(gBlts.size(), 1u);
  EXPECT_TRUE(gBlts[0].HasBuffer);
  EXPECT_EQ(gBlts[0].FirstPixel, 0xFF112233u);
  EXPECT_EQ(gBlts[0].Op, EfiBltBufferToVideo);
  EXPECT_EQ(gBlts[0].X, 200u);
  EXPECT_EQ(gBlts[0].Y, 150u);
  EXPECT_EQ(gBlts[0].W, 2u);

  ASSERT_EQ(C->SetPosition(C, 0, 10, 20), EFI_SUCCESS);  // moved while shown: off, then on again
  ASSERT_EQ(gBlts.size(), 3u);
  EXPECT_FALSE(gBlts[1].HasBuffer);
  // SetPosition takes the top before the left, so the arguments 10, 20 reach Blt as X 20 and Y 10.
  EXPECT_EQ(gBlts[2].X, 20u);
  EXPECT_EQ(gBlts[2].Y, 10u);
  ASSERT_EQ(C->Disable(C), EFI_SUCCESS);
  ASSERT_EQ(gBlts.size(), 4u);
  EXPECT_FALSE(gBlts[3].HasBuffer) << "a NULL buffer takes the window off";

  // GetPixels fills the caller's buffer, so it needs room for the whole window: 2 x 2 = 4 pixels.
  std::vector<uint32_t> Px(4, 0);
  VOID *Buf = Px.data();
  ASSERT_EQ(C->GetPixels(C, &Buf), EFI_SUCCESS);
  EXPECT_EQ(Px[3], 0xFFAABBCCu);

  ASSERT_EQ(C->SetOutput(C, nullptr, 0), EFI_SUCCESS);
  // A null output is accepted with a count of 0, which detaches the old one, but not with a count
  // of 1.
  EXPECT_EQ(C->SetOutput(C, nullptr, 1), EFI_INVALID_PARAMETER);
  ASSERT_EQ(C->Enable(C), EFI_SUCCESS);
  EXPECT_EQ(gBlts.size(), 4u) << "no drawing once the output was removed";
}

TEST_F(CursorTest, RecordsWhatItIsGiven) {
  ASSERT_NE(host::InstallPointer(), nullptr);
  // A copy has the same functions at another address, so the cursor has to accept a pointer
  // protocol that is not the installed one.
  POINTER_DEVICE_PROTOCOL Filtered = *host::PointerDevice();
  ASSERT_EQ(C->SetPointer(C, &Filtered), EFI_SUCCESS);
  ASSERT_EQ(C->SetOutput(C, &Output, 1), EFI_SUCCESS);
  ASSERT_EQ(C->Start(C), EFI_SUCCESS);
  ASSERT_EQ(C->SetFocus(C, 0), EFI_SUCCESS);
  ASSERT_EQ(C->Disable(C), EFI_SUCCESS);
  ASSERT_EQ(C->Stop(C), EFI_SUCCESS);
  ASSERT_EQ(C->SetPointer(C, nullptr), EFI_SUCCESS);
  host::CursorDrawInfo Info = host::CursorDrawState();
  EXPECT_EQ(Info.Calls, (std::vector<std::string>{"SetPointer set", "SetOutput set 1", "Start", "SetFocus 0",
                                                  "Disable", "Stop", "SetPointer none"}));
  // Stop clears Started but leaves the output attached. The pointer is null because the last
  // SetPointer call passed null, not because of Stop.
  EXPECT_FALSE(Info.Started);
  EXPECT_EQ(Info.Pointer, nullptr);
  EXPECT_EQ(Info.Output, &Output);
}

TEST(CursorConfig, EmptyByDefaultAndRefusesBadConfigurations) {
  host::Machine M(host::MachineConfig{});
  host::CursorDrawConfig Bad;
  Bad.Width = 3;
  Bad.Height = 3;
  // A 3 by 3 window needs nine pixels, so two are refused.
  Bad.Pixels = {1, 2};
  EXPECT_EQ(host::InstallCursorDraw(Bad), nullptr);
  Bad.Pixels.clear();
  Bad.Width = 4096;
  EXPECT_EQ(host::InstallCursorDraw(Bad), nullptr);
  // This succeeds after two refusals, so a refused configuration does not use up the machine's one
  // cursor.
  ASSERT_NE(host::InstallCursorDraw(), nullptr);
  CURSOR_DRAW_PROTOCOL *C = host::CursorDraw();
  // Nonzero start values prove that GetSize really writes the zeros.
  UINT32 W = 9, H = 9;
  C->GetSize(C, &W, &H);
  EXPECT_EQ(W, 0u);
  EXPECT_EQ(H, 0u);
  EXPECT_EQ(host::InstallCursorDraw(), nullptr) << "one per machine";
}

// Has no SetUp, because each test passes its own packages to Start, which builds the machine and
// then installs them.
class ImageByIdTest : public ::testing::Test {
 protected:
  void Start(const std::vector<host::ImageByIdPackage> &Packages) {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_NE(host::InstallImageById(Packages), nullptr);
    P = host::ImageById();
  }
  std::unique_ptr<host::Machine> M;
  IMAGE_BY_ID_PROTOCOL *P = nullptr;
  // A default-constructed package answers to this GUID; the tests look images up under it without
  // setting one.
  EFI_GUID Toolkit = host::kToolkitImagePackageGuid;
  EFI_GUID Other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
};

TEST_F(ImageByIdTest, EmptyPackageFindsNothing) {
  Start({host::ImageByIdPackage()});
  EXPECT_EQ(offsetof(IMAGE_BY_ID_PROTOCOL, GetImage), 17u * 8);
  ASSERT_EQ(P->PreparePackage(P, &Toolkit), EFI_SUCCESS);
  // Junk values that a failed lookup must overwrite with null and 0, so that a caller cannot
  // mistake old contents for an image.
  VOID *Data = (VOID *)1;
  UINTN Size = 9;
  EXPECT_EQ(P->GetImage(P, &Toolkit, 2561, &Data, &Size), EFI_NOT_FOUND);
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(P->GetGroupImage(P, &Toolkit, 2384, 28, -1, &Data, &Size), EFI_NOT_FOUND);
  EXPECT_EQ(P->OpenPackage(P, &Other), EFI_NOT_FOUND);
  EXPECT_EQ(P->GetImage(P, &Other, 1, &Data, &Size), EFI_NOT_FOUND);
  EXPECT_EQ(P->GetImage(P, &Toolkit, 1, nullptr, &Size), EFI_INVALID_PARAMETER);
  ASSERT_EQ(P->ClosePackage(P, &Toolkit), EFI_SUCCESS);
  // PreparePackage counted as one open, which the first close used up, so there is nothing left to
  // close.
  EXPECT_EQ(P->ClosePackage(P, &Toolkit), EFI_NOT_STARTED);
}

TEST_F(ImageByIdTest, ImagesByIdAndByGroupIndex) {
  host::ImageByIdPackage Pkg;
  host::ImageByIdImage ById;
  ById.Id = 2561;
  ById.Data = {'P', 'N', 'G'};
  host::ImageByIdImage First;
  First.Id = 2384;
  First.InGroup = true;
  First.Group = 28;
  // The index is matched exactly and -1 is an ordinary value here: asking for index 0 of the same
  // image and group fails below.
  First.Index = -1;
  First.Data = {1, 2};
  host::ImageByIdImage Plain2415;
  Plain2415.Id = 2415;
  Plain2415.Data = {7};
  Pkg.Images = {ById, First, Plain2415};
  Start({Pkg});

  ASSERT_EQ(P->OpenPackage(P, &Toolkit), EFI_SUCCESS);
  ASSERT_EQ(P->PreparePackage(P, &Toolkit), EFI_SUCCESS);
  // OpenPackage and PreparePackage each add one to the same count.
  EXPECT_EQ(host::ImagePackageOpenCount(Toolkit), 2);
  VOID *Data = nullptr;
  UINTN Size = 0;
  ASSERT_EQ(P->GetImage(P, &Toolkit, 2561, &Data, &Size), EFI_SUCCESS);
  ASSERT_EQ(Size, 3u);
  EXPECT_EQ(std::memcmp(Data, "PNG", 3), 0);
  ASSERT_EQ(P->GetGroupImage(P, &Toolkit, 2384, 28, -1, &Data, &Size), EFI_SUCCESS);
  EXPECT_EQ(Size, 2u);
  EXPECT_EQ(P->GetImage(P, &Toolkit, 2384, &Data, &Size), EFI_NOT_FOUND) << "a group image is not found by id";
  EXPECT_EQ(P->GetGroupImage(P, &Toolkit, 2384, 28, 0, &Data, &Size), EFI_NOT_FOUND);
  // 2415 has no entry in group 28, so the plain image with that id is returned. The lookup of 2384
  // at index 0 had no such way out, since that image exists in the group alone.
  ASSERT_EQ(P->GetGroupImage(P, &Toolkit, 2415, 28, 0, &Data, &Size), EFI_SUCCESS) << "falls back to the id";
  EXPECT_EQ(Size, 1u);
}

TEST(ImagePackageFolder, ReadsImagesAndNamesBadFiles) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path Dir = fs::temp_directory_path() / ("x900-images-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  auto Write = [&](const std::string &Name, const std::string &Bytes) {
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
  };
  Write("2561.png", "png-bytes");
  Write("12.BMP", "bm");
  Write(".hidden", "x");
  host::ImageByIdPackage Pkg;
  std::string Error;
  ASSERT_TRUE(host::LoadImagePackageFolder(Dir.string(), host::kToolkitImagePackageGuid, &Pkg, &Error)) << Error;
  // Two images out of three files: the name with a leading dot is skipped without an error, and
  // the upper-case BMP extension is accepted.
  ASSERT_EQ(Pkg.Images.size(), 2u);
  EXPECT_EQ(Pkg.Images[0].Id, 12);
  EXPECT_EQ(Pkg.Images[1].Data.size(), 9u);

  // The numbers 0 and 65536 lie just outside the nonzero 16-bit range. 12.jpg is a good name by
  // itself, but it collides with 12.BMP because the extension is not part of the id.
  struct Case {
    const char *Name;
    const char *Want;
  } Bad[] = {{"notes.txt", "not an image file name"},
             {"0.png", "not an image file name"},
             {"65536.png", "not an image file name"},
             {"12.jpg", "given twice"}};
  for (const Case &C : Bad) {
    SCOPED_TRACE(C.Name);
    Write(C.Name, "z");
    EXPECT_FALSE(host::LoadImagePackageFolder(Dir.string(), host::kToolkitImagePackageGuid, &Pkg, &Error));
    EXPECT_NE(Error.find(C.Want), std::string::npos) << Error;
    // Either of the two clashing files may be the one reported, so for the duplicate it is enough
    // to find the part they share, "12.".
    EXPECT_NE(Error.find(C.Name == std::string("12.jpg") ? "12." : C.Name), std::string::npos) << Error;
    // Without this the next case would still meet this bad file and might report the wrong error.
    fs::remove(Dir / C.Name);
  }
  EXPECT_FALSE(host::LoadImagePackageFolder((Dir / "missing").string(), host::kToolkitImagePackageGuid, &Pkg, &Error));
  fs::remove_all(Dir);
}

}  // namespace
