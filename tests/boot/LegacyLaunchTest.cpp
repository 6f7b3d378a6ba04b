// Legacy (BBS) options boot through the Legacy BIOS protocol.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/BootOptions.h"
#include "boot/Launch.h"
#include "core/LegacyBios.h"
#include "core/Trace.h"
#include "engine/hooks/Hooks.h"

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;

// A BBS node of Type with its description, then the end node.
std::vector<uint8_t> BbsPath(uint16_t Type, const std::string &Description) {
  std::vector<uint8_t> P = {BBS_DEVICE_PATH, BBS_BBS_DP};
  Put16(P, (uint16_t)(8 + Description.size() + 1));
  Put16(P, Type);
  Put16(P, 0);
  P.insert(P.end(), Description.begin(), Description.end());
  P.push_back(0);
  P.insert(P.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return P;
}

std::vector<std::string> gHooks;
VOID EFIAPI BeforeLegacy(VOID) { gHooks.push_back("before"); }
VOID EFIAPI AfterLegacy(VOID) { gHooks.push_back("after"); }
const HOOK_HANDLER kBefore[] = {{.Void = BeforeLegacy}};
const HOOK_HANDLER kAfter[] = {{.Void = AfterLegacy}};
const HOOK_GROUP kLegacyHooks[] = {
    {HOOK_BEFORE_LEGACY_BOOT, HookShapeVoid, {.Void = nullptr}, kBefore, 1},
    {HOOK_AFTER_LEGACY_BOOT, HookShapeVoid, {.Void = nullptr}, kAfter, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

class LegacyLaunchTest : public BootTest {
 protected:
  LegacyLaunchTest() {
    gHooks.clear();
    Old_ = SelectHookTable(kLegacyHooks);
  }
  ~LegacyLaunchTest() override {
    SelectHookTable(Old_);
    FreeBootOptions();
  }
  const HOOK_GROUP *Old_;
};

TEST_F(LegacyLaunchTest, ABbsPathBootsThroughTheLegacyBios) {
  ASSERT_NE(host::InstallLegacyBios({{BBS_CDROM, "KVT DVD", BBS_UNPRIORITIZED_ENTRY},
                                     {BBS_HARDDISK, "KVT SATA SSD", BBS_UNPRIORITIZED_ENTRY}}),
            nullptr);
  auto Path = BbsPath(BBS_HARDDISK, "HDD");
  gPostServices.PostState = 3;
  try {
    LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE);
    FAIL() << "the legacy boot returned";
  } catch (const host::BootEnded &E) {
    EXPECT_EQ(E.How, host::BootEnded::Booted);
    EXPECT_EQ(E.Text, "legacy HDD KVT SATA SSD");
  }
  ASSERT_EQ(host::LegacyBootCalls().size(), 1u);
  EXPECT_EQ(host::LegacyBootCalls()[0], BBS_HARDDISK);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"before"}));
  EXPECT_EQ(gPostServices.PostState, 7u);  // booting
}

TEST_F(LegacyLaunchTest, TheBestBbsPriorityWinsOverTheOptionsType) {
  ASSERT_NE(host::InstallLegacyBios({{BBS_HARDDISK, "Disk", BBS_UNPRIORITIZED_ENTRY}, {BBS_CDROM, "DVD", 1},
                                     {BBS_EMBED_NETWORK, "PXE", 0}}),
            nullptr);
  auto Path = BbsPath(BBS_HARDDISK, "HDD");
  try {
    LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE);
    FAIL() << "the legacy boot returned";
  } catch (const host::BootEnded &E) {
    EXPECT_EQ(E.Text, "legacy Network PXE");
  }
}

TEST_F(LegacyLaunchTest, AFailedOrImpossibleLegacyBootReturnsAndRestoresTheState) {
  auto Path = BbsPath(BBS_HARDDISK, "HDD");
  gPostServices.PostState = 3;
  // No Legacy BIOS on the board.
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(gPostServices.PostState, 3u);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"before", "after"}));
  // A device that does not boot; and no device of the option's type.
  ResetLaunchState();
  ASSERT_NE(host::InstallLegacyBios({{BBS_HARDDISK, "Blank disk", BBS_UNPRIORITIZED_ENTRY, false}}), nullptr);
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE), EFI_DEVICE_ERROR);
  auto Cd = BbsPath(BBS_CDROM, "CD");
  EXPECT_EQ(LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Cd.data(), nullptr, 0, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(host::LegacyBootCalls().size(), 2u);
  EXPECT_EQ(gPostServices.PostState, 3u);
  // The after-boot signal followed each of the three attempts.
  int Signals = 0;
  for (const std::string &L : host::TraceLinesOfKind("install")) Signals += L.find("8C12A959") != std::string::npos;
  EXPECT_EQ(Signals, 3);
}

TEST_F(LegacyLaunchTest, ALegacyOptionIsBootedByNumber) {
  ASSERT_NE(host::InstallLegacyBios({{BBS_HARDDISK, "KVT SATA SSD", BBS_UNPRIORITIZED_ENTRY}}), nullptr);
  auto Path = BbsPath(BBS_HARDDISK, "HDD");
  std::vector<uint8_t> Option = LoadOptionOf(1, u"HDD", Path);
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"Boot0004", &kGlobal, 7, Option.size(), Option.data()),
            EFI_SUCCESS);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_TRUE(IsLegacyBootOption(FindBootOption(4)));
  EXPECT_THROW(LaunchBootOptionByNumber(4, nullptr, 0), host::BootEnded);
}

}  // namespace
