#include <algorithm>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/BootOptions.h"
#include "boot/Launch.h"
#include "efi/Guids.h"
#include "efi/protocols/LoadedImage.h"

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;

class LaunchTest : public BootTest {
 protected:
  ~LaunchTest() override { FreeBootOptions(); }
  void SetOption(const char16_t *Name, const std::vector<uint8_t> &Data) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, &kGlobal, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
  // An image at Path that records what it saw and returns Result.
  void Loader(const std::vector<uint8_t> &Path, const std::string &Name, EFI_STATUS Result) {
    host::RegisterSimulatedImage(Name, [this, Result](EFI_HANDLE Image, EFI_SYSTEM_TABLE *St) {
      EFI_GUID Li = EFI_LOADED_IMAGE_PROTOCOL_GUID;
      EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
      St->BootServices->HandleProtocol(Image, &Li, (VOID **)&Loaded);
      if (Loaded != nullptr && Loaded->LoadOptions != nullptr)
        Seen.assign((uint8_t *)Loaded->LoadOptions, (uint8_t *)Loaded->LoadOptions + Loaded->LoadOptionsSize);
      UINT16 Current = 0;
      UINTN Size = 2;
      CurrentAtStart = St->RuntimeServices->GetVariable((CHAR16 *)u"BootCurrent", &kGlobal, nullptr, &Size,
                                                        &Current) == EFI_SUCCESS
                           ? Current
                           : -1;
      Started++;
      return Result;
    });
    ASSERT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), Name));
  }
  bool BootCurrentExists() {
    UINT16 V;
    UINTN Size = 2;
    return M.RuntimeServices()->GetVariable((CHAR16 *)u"BootCurrent", &kGlobal, nullptr, &Size, &V) == EFI_SUCCESS;
  }
  std::vector<uint8_t> Seen;
  int CurrentAtStart = -1;
  int Started = 0;
};

TEST_F(LaunchTest, ByNumberPassesOptionalDataAndHoldsBootCurrentOnlyWhileRunning) {
  auto Path = FilePath(u"\\os.efi");
  Loader(Path, "os", EFI_LOAD_ERROR);
  SetOption(u"Boot0003", LoadOptionOf(1, u"OS", Path, {5, 6, 7}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  gPostServices.PostState = 3;
  EXPECT_EQ(LaunchBootOptionByNumber(3, nullptr, 0), EFI_LOAD_ERROR);
  EXPECT_EQ(Started, 1);
  EXPECT_EQ(Seen, (std::vector<uint8_t>{5, 6, 7}));
  EXPECT_EQ(CurrentAtStart, 3);
  EXPECT_FALSE(BootCurrentExists());
  EXPECT_EQ(gPostServices.PostState, 3u);
  EXPECT_EQ(LaunchBootOptionByNumber(4, nullptr, 0), EFI_NOT_FOUND);
}

TEST_F(LaunchTest, ListEntryBoundsAndLegacyOptions) {
  EXPECT_EQ(LaunchBootListEntry(0, 0), EFI_NOT_FOUND);  // no options at all
  auto Path = FilePath(u"\\os.efi");
  Loader(Path, "os2", EFI_SUCCESS);
  SetOption(u"Boot0001", LoadOptionOf(1, u"OS", Path));
  std::vector<uint8_t> Bbs = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  SetOption(u"Boot0002", LoadOptionOf(1, u"Legacy", Bbs));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // A legacy option without devices counts for no entry.
  EXPECT_EQ(GetBootListEntryCount(), 1);
  EXPECT_EQ(LaunchBootListEntry(1, 0), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(LaunchBootListEntry(0, 0), EFI_SUCCESS);
  EXPECT_EQ(CurrentAtStart, 1);
  EXPECT_FALSE(BootCurrentExists());
  // No Legacy BIOS on this machine: nothing boots the legacy path.
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Bbs.data(), nullptr, 0, TRUE), EFI_NOT_FOUND);
}

TEST_F(LaunchTest, NothingLoadableIsNotFound) {
  // A short-form hard-drive path without a matching partition.
  std::vector<uint8_t> Hd(42, 0);
  Hd[0] = MEDIA_DEVICE_PATH;
  Hd[1] = MEDIA_HARDDRIVE_DP;
  Hd[2] = 42;
  Hd[2 + 2] = 1;
  Hd[41] = 2;
  Hd.insert(Hd.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  EXPECT_EQ(ExpandHardDrivePath((EFI_DEVICE_PATH_PROTOCOL *)Hd.data()), nullptr);
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Hd.data(), nullptr, 0, TRUE), EFI_NOT_FOUND);
  auto Missing = FilePath(u"\\none.efi");
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Missing.data(), nullptr, 0, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(Started, 0);
}

}  // namespace

namespace {

struct StatusCase {
  const char *What;
  EFI_STATUS ImageResult;
  bool Loadable;
  BOOLEAN ReportErrors;
  std::vector<uint32_t> Errors;  // error values reported after ready-to-boot
};

TEST_F(LaunchTest, ALaunchReportsReadyToBootAndItsErrorsWhenAsked) {
  const StatusCase Cases[] = {
      {"image returns success", EFI_SUCCESS, true, TRUE, {}},
      {"image fails", EFI_LOAD_ERROR, true, TRUE, {0x03051003}},
      {"image fails, errors not reported", EFI_LOAD_ERROR, true, FALSE, {}},
      {"nothing to load", EFI_SUCCESS, false, TRUE, {0x03051002}},
  };
  int N = 0;
  for (const StatusCase &C : Cases) {
    std::string Name = "status" + std::to_string(N++);
    auto Path = FilePath(std::u16string(u"\\") + std::u16string(Name.begin(), Name.end()) + u".efi");
    if (C.Loadable) Loader(Path, Name, C.ImageResult);
    size_t Before = host::StatusCodes().size();
    LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, C.ReportErrors);
    std::vector<uint32_t> Progress, Errors;
    for (size_t I = Before; I < host::StatusCodes().size(); I++) {
      const host::StatusCodeRecord &R = host::StatusCodes()[I];
      if (R.Type == 0x00000001) Progress.push_back(R.Value);
      if (R.Type == 0x80000002) Errors.push_back(R.Value);
    }
    EXPECT_EQ(Progress, (std::vector<uint32_t>{0x03051001})) << C.What;
    EXPECT_EQ(Errors, C.Errors) << C.What;
  }
}

}  // namespace

namespace {

// What the console and the text screen look like after an image returned.
TEST_F(LaunchTest, AFailedImageLeavesAClearedConsoleThatTheNextFlushRedrawsWhole) {
  struct Case {
    const char *What;
    EFI_STATUS ImageResult;
    bool Cleared;
  } Cases[] = {
      {"the image failed", EFI_LOAD_ERROR, true},
      {"the image succeeded", EFI_SUCCESS, false},
  };
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  ASSERT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  int N = 0;
  for (const Case &C : Cases) {
    std::string Name = "returns" + std::to_string(N++);
    auto Path = FilePath(std::u16string(u"\\") + std::u16string(Name.begin(), Name.end()) + u".efi");
    Loader(Path, Name, C.ImageResult);
    // The POST screen on the console, shadow and live buffer alike.
    gTextScreen.Live->Cell[0] = u'P';
    MarkScreenRowsDirty(0, 23);
    FlushScreenBuffer();
    ASSERT_EQ(gTextScreen.Shadow->Cell[0], u'P');
    ASSERT_EQ(gTextScreen.DirtyFirstRow, SCREEN_ROW_NONE);
    size_t From = host::TextCallLog().size();
    EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), C.ImageResult) << C.What;
    std::vector<std::string> After;
    const auto &Log = host::TextCallLog();
    for (size_t I = From; I < Log.size(); I++)
      After.push_back(std::string(host::TextCallKindName(Log[I].Kind)) + " " + std::to_string(Log[I].Arg0));
    std::vector<std::string> Clear = {"EnableCursor 0", "SetAttribute 15", "ClearScreen 0"};
    bool ClearedConsole = std::search(After.begin(), After.end(), Clear.begin(), Clear.end()) != After.end();
    EXPECT_EQ(ClearedConsole, C.Cleared) << C.What;
    EXPECT_EQ(gTextScreen.Shadow->Cell[0], C.Cleared ? 0 : u'P') << C.What;
    EXPECT_EQ(gTextScreen.DirtyFirstRow, C.Cleared ? 0 : SCREEN_ROW_NONE) << C.What;
    // Every row of the launch's own 100 x 31 geometry.
    EXPECT_EQ(gTextScreen.DirtyLastRow, C.Cleared ? 30 : SCREEN_ROW_NONE) << C.What;
  }
}

}  // namespace
