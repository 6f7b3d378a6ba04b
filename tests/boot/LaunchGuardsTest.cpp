// What a launch does around the image: the drive freeze lock before any boot,
// the secure-boot message for a refused image, and the second load after
// driver health repaired the device.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "HddSecurityProtocol.h"
#include "boot/DriveSecurity.h"
#include "boot/Launch.h"
#include "console/PostOverride.h"
#include "core/DriverHealthProvider.h"
#include "efi/protocols/FormBrowser2.h"
#include "efi/protocols/LoadedImage.h"

namespace {

// A drive of the drive-security driver; the protocol comes first so that
// This finds the record.
struct FakeDrive {
  HDD_SECURITY_PROTOCOL Protocol{};
  EFI_STATUS FreezeResult = EFI_SUCCESS;
  int Freezes = 0;
  EFI_HANDLE Handle = nullptr;
};

EFI_STATUS EFIAPI FakeFreeze(HDD_SECURITY_PROTOCOL *This) {
  FakeDrive *D = (FakeDrive *)This;
  D->Freezes++;
  return D->FreezeResult;
}

class LaunchGuardsTest : public BootTest {
 protected:
  ~LaunchGuardsTest() override {
    for (auto &D : Drives) Bs->UninstallProtocolInterface(D->Handle, &kHdd, &D->Protocol);
    host::UninstallPostOverride();
  }
  FakeDrive &AddDrive(EFI_STATUS FreezeResult) {
    Drives.push_back(std::make_unique<FakeDrive>());
    FakeDrive &D = *Drives.back();
    D.Protocol.FreezeLock = FakeFreeze;
    D.FreezeResult = FreezeResult;
    EXPECT_EQ(Bs->InstallProtocolInterface(&D.Handle, &kHdd, EFI_NATIVE_INTERFACE, &D.Protocol), EFI_SUCCESS);
    return D;
  }
  int Freezes() {
    int N = 0;
    for (auto &D : Drives) N += D->Freezes;
    return N;
  }
  UINTN LiveImages() {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    EFI_GUID Li = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    if (Bs->LocateHandleBuffer(ByProtocol, &Li, nullptr, &Count, &Handles) == EFI_SUCCESS) Bs->FreePool(Handles);
    return Count;
  }
  size_t ViolationBoxes() { return host::PostOverrideCallsOf("OptionBox").size(); }

  EFI_GUID kHdd = HDD_SECURITY_PROTOCOL_GUID;
  std::vector<std::unique_ptr<FakeDrive>> Drives;
};

TEST_F(LaunchGuardsTest, TheFreezeLockStopsOnceADriveAcceptedIt) {
  struct Case {
    const char *What;
    std::vector<EFI_STATUS> Results;
    bool Frozen;
    int CallsOnSecondLaunch;
  } Cases[] = {
      {"no drives", {}, false, 0},
      {"every drive refuses: the next launch tries again", {EFI_DEVICE_ERROR, EFI_UNSUPPORTED}, false, 2},
      {"one drive accepts", {EFI_DEVICE_ERROR, EFI_SUCCESS}, true, 0},
  };
  auto Missing = FilePath(u"\\none.efi");
  for (const Case &C : Cases) {
    for (auto &D : Drives) Bs->UninstallProtocolInterface(D->Handle, &kHdd, &D->Protocol);
    Drives.clear();
    FreeDriveSecurityState();
    for (EFI_STATUS R : C.Results) AddDrive(R);
    // A launch that loads nothing still freezes the drives first.
    LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Missing.data(), nullptr, 0, FALSE);
    EXPECT_EQ(Freezes(), (int)C.Results.size()) << C.What;
    EXPECT_EQ(gDriveSecurity.DrivesFrozen != 0, C.Frozen) << C.What;
    LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Missing.data(), nullptr, 0, FALSE);
    EXPECT_EQ(Freezes(), (int)C.Results.size() + C.CallsOnSecondLaunch) << C.What;
  }
}

TEST_F(LaunchGuardsTest, DrivesAreFrozenBeforeTheImageRuns) {
  FakeDrive &D = AddDrive(EFI_SUCCESS);
  int FreezesSeen = -1;
  host::RegisterSimulatedImage("os", [&](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
    FreezesSeen = D.Freezes;
    return EFI_SUCCESS;
  });
  auto Path = FilePath(u"\\os.efi");
  ASSERT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), "os"));
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(FreezesSeen, 1);
}

TEST_F(LaunchGuardsTest, ARefusedImageShowsTheSecureBootMessageAndNeverRuns) {
  struct Case {
    const char *What;
    EFI_STATUS LoadStatus;
    size_t Boxes;
  } Cases[] = {
      {"security violation", EFI_SECURITY_VIOLATION, 1},
      {"access denied", EFI_ACCESS_DENIED, 1},
      {"a load error is no security matter", EFI_LOAD_ERROR, 0},
  };
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  ASSERT_NE(host::InstallPostOverride(), nullptr);
  int N = 0;
  for (const Case &C : Cases) {
    std::string Name = "refused" + std::to_string(N++);
    bool Ran = false;
    host::ImageOptions Opts;
    Opts.Kind = host::ImageKind::Application;
    Opts.LoadStatus = C.LoadStatus;
    host::RegisterSimulatedImage(
        Name,
        [&Ran](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
          Ran = true;
          return EFI_SUCCESS;
        },
        Opts);
    auto Path = FilePath(u"\\" + std::u16string(Name.begin(), Name.end()) + u".efi");
    ASSERT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), Name));
    size_t Before = ViolationBoxes();
    UINTN Images = LiveImages();
    gPostServices.PostState = POST_STATE_HANDSHAKE;
    // Nothing on a removable volume either: the launch finds nothing to boot.
    EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_NOT_FOUND) << C.What;
    EXPECT_FALSE(Ran) << C.What;
    EXPECT_EQ(ViolationBoxes() - Before, C.Boxes) << C.What;
    // The handle UEFI hands back with a security violation is unloaded.
    EXPECT_EQ(LiveImages(), Images) << C.What;
    EXPECT_EQ(gPostServices.PostState, (UINT32)POST_STATE_HANDSHAKE) << C.What;
  }
}

// A device whose driver reports it through Driver Health, and a boot file on
// it that an image source hands out: the refused image until the repair ran.
class RepairRetryTest : public LaunchGuardsTest {
 protected:
  RepairRetryTest() {
    Device = host::NewHealthDeviceHandle(7);
    EXPECT_EQ(Driver.Install(Device), EFI_SUCCESS);
    EXPECT_EQ(Driver.Manage(Device, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
    EFI_GUID Browser = EFI_FORM_BROWSER2_PROTOCOL_GUID;
    EXPECT_EQ(Bs->InstallProtocolInterface(&BrowserHandle, &Browser, EFI_NATIVE_INTERFACE, &BrowserInstance),
              EFI_SUCCESS);
    EFI_GUID Dp = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *P = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(Device, &Dp, &P), EFI_SUCCESS);
    const uint8_t *Bytes = (const uint8_t *)P;
    size_t Size = GetDevicePathSize((const EFI_DEVICE_PATH_PROTOCOL *)P);
    Path.assign(Bytes, Bytes + Size - 4);
    auto File = FilePath(u"\\boot.efi");
    Path.insert(Path.end(), File.begin(), File.end());
    host::ImageOptions Refused;
    Refused.LoadStatus = EFI_SECURITY_VIOLATION;
    host::RegisterSimulatedImage("unsigned", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }, Refused);
    host::RegisterSimulatedImage("repaired", [this](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      RepairedRan = true;
      return EFI_SUCCESS;
    });
    host::AddImageSource([this](const EFI_DEVICE_PATH_PROTOCOL *Asked, std::vector<uint8_t> *Out) {
      size_t Size = GetDevicePathSize(Asked);
      if (Size != Path.size() || memcmp(Asked, Path.data(), Size) != 0) return false;
      Loads++;
      bool Repaired = false;
      for (const std::string &C : Driver.Calls) Repaired |= C.rfind("repair", 0) == 0;
      *Out = host::SimulatedImageBytes(Repaired && RepairGivesGoodImage ? "repaired" : "unsigned");
      return true;
    });
    EXPECT_NE(host::InstallTextConsole(), nullptr);
    EXPECT_NE(host::InstallPostOverride(), nullptr);
  }
  ~RepairRetryTest() override {
    EFI_GUID Browser = EFI_FORM_BROWSER2_PROTOCOL_GUID;
    Bs->UninstallProtocolInterface(BrowserHandle, &Browser, &BrowserInstance);
  }
  static size_t GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *P) {
    const uint8_t *B = (const uint8_t *)P;
    size_t At = 0;
    while (B[At] != END_DEVICE_PATH_TYPE) At += (size_t)(B[At + 2] | B[At + 3] << 8);
    return At + 4;
  }
  size_t Repairs() {
    size_t N = 0;
    for (const std::string &C : Driver.Calls) N += C.rfind("repair", 0) == 0;
    return N;
  }

  EFI_HANDLE Device = nullptr, BrowserHandle = nullptr;
  host::DriverHealthProvider Driver;
  EFI_FORM_BROWSER2_PROTOCOL BrowserInstance{};
  std::vector<uint8_t> Path;
  int Loads = 0;
  bool RepairGivesGoodImage = true;
  bool RepairedRan = false;
};

TEST_F(RepairRetryTest, ARepairedDeviceLoadsTheImageAgainAndBootsIt) {
  Driver.Entry(Device).State = EfiDriverHealthStatusRepairRequired;
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(Loads, 2);
  EXPECT_EQ(Repairs(), 1u);
  EXPECT_TRUE(RepairedRan);
  EXPECT_EQ(ViolationBoxes(), 1u);  // only for the first, refused load
}

TEST_F(RepairRetryTest, WithoutASuccessfulRepairTheImageIsNotLoadedAgain) {
  struct Case {
    const char *What;
    UINT32 State;
    EFI_STATUS RepairStatus;
    bool GoodImage;
    int Loads;
    size_t Boxes;
  } Cases[] = {
      {"the repair fails", EfiDriverHealthStatusRepairRequired, EFI_DEVICE_ERROR, true, 1, 1},
      {"the device cannot be repaired", EfiDriverHealthStatusFailed, EFI_SUCCESS, true, 1, 1},
      {"repaired, but still refused", EfiDriverHealthStatusRepairRequired, EFI_SUCCESS, false, 2, 2},
  };
  for (const Case &C : Cases) {
    host::HealthEntry &E = Driver.Entry(Device);
    E.State = C.State;
    E.RepairStatus = C.RepairStatus;
    E.AfterRepair = EfiDriverHealthStatusHealthy;
    Driver.Calls.clear();
    RepairGivesGoodImage = C.GoodImage;
    Loads = 0;
    size_t Before = ViolationBoxes();
    EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_NOT_FOUND) << C.What;
    EXPECT_EQ(Loads, C.Loads) << C.What;
    EXPECT_EQ(ViolationBoxes() - Before, C.Boxes) << C.What;
    EXPECT_FALSE(RepairedRan) << C.What;
  }
}

}  // namespace
