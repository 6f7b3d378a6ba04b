#include "engine/store/Defaults.h"

#include "NvarStore.h"
#include "../StoreFixture.h"
#include "StandAlone.h"
#include "engine/hooks/Hooks.h"

namespace {

using namespace storetest;

const EFI_GUID kStoreGuid = DEFAULTS_STORE_GUID;
const EFI_GUID kDefaultBootOrderGuid = DEFAULT_BOOT_ORDER_GUID;
const EFI_GUID kDefaultLegacyGuid = DEFAULT_LEGACY_DEV_ORDER_GUID;

int gInitHooks, gLoadHooks;
const HOOK_HANDLER kInit[] = {{.Void = [](VOID) EFIAPI -> VOID { gInitHooks++; }}};
const HOOK_HANDLER kLoad[] = {{.Void = [](VOID) EFIAPI -> VOID { gLoadHooks++; }}};
const HOOK_GROUP kTable[] = {
    {HOOK_AFTER_INIT_DEFAULTS, HookShapeVoid, {.Void = HookNoOperation}, kInit, 1},
    {HOOK_AFTER_LOAD_DEFAULTS, HookShapeVoid, {.Void = HookNoOperation}, kLoad, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

nvartool::Variable Nv(const std::u16string &Name, const EFI_GUID &Guid, const Bytes &Data) {
  nvartool::Variable V;
  V.Name = Name;
  V.Guid = Guid;
  V.Data = Data;
  return V;
}

class DefaultsTest : public StoreTest {
 protected:
  DefaultsTest() {
    gInitHooks = gLoadHooks = 0;
    SelectHookTable(kTable);
  }

  // One page of controls over the setup, password, drive and order variables.
  void LoadControls() {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    blobtool::PageSpec P;
    P.Controls = {
        {6, 0, 0x10, 1, 2, 0xFFFF, 0x01, 1, {5}, {6}},   // 0: Setup[3]
        {6, 0, 0x11, 1, 2, 0xFFFF, 0x21, 1, {7}, {7}},   // 1: Setup[4], its driver loads defaults
        {6, 0, 0x12, 1, 2, 0xFFFF, 0x41, 1, {8}, {8}},   // 2: Setup[5], default by expression
        {6, 10, 0x13, 1, 2, 0xFFFF, 0x01, 1, {9}, {9}},  // 3: variable 10 is never loaded
        {13, 5, 0x14, 1, 2, 0xFFFF, 0x01, 0, {}, {}},    // 4: the user password
        {6, 6, 0x15, 1, 2, 0xFFFF, 0x01, 1, {1}, {1}},   // 5: drive security
        {6, 5, 0x16, 1, 2, 0xFFFF, 0x01, 0, {}, {}},     // 6: the quiet-boot byte
        {6, 7, 0x17, 1, 2, 0xFFFF, 0x01, 0, {}, {}},     // 7: the boot order
    };
    S.Pages.push_back(P);
    S.Variables = FixedVariables();
    LoadBlob(S);
    Ops = {OneOfOp(0x10, 3),
           OneOfOp(0x11, 4, EFI_IFR_FLAG_CALLBACK),
           OneOfOp(0x12, 5),
           OneOfOp(0x13, 0),
           QuestionOp(EFI_IFR_PASSWORD_OP, 0x14, 0, 0, {1, 0, 20, 0}),
           OneOfOp(0x15, 0),
           OneOfOp(0x16, 80),
           QuestionOp(EFI_IFR_ONE_OF_OP, 0x17, 0, 0, {EFI_IFR_NUMERIC_SIZE_2, 0, 0, 0, 0, 0, 0})};
    for (uint32_t I = 0; I < Ops.size(); I++) Control(1, I, Ops[I].data());
    SetPageHandle(1, (EFI_HII_HANDLE)(UINTN)0x4321);
  }

  // NVRAM at entry: Setup all 0x11, both passwords, drive state 0x66.
  void StoreCurrentValues() {
    Put(u"Setup", kSetupGuid, Bytes(32, 0x11));
    Bytes Password(81, 0);
    std::fill(Password.begin(), Password.begin() + 40, 'U');
    std::fill(Password.begin() + 40, Password.begin() + 80, 'A');
    Put(u"ELBZOPSetup", kPasswordGuid, Password);
    Put(u"IDESecDev", kDriveGuid, Bytes(16, 0x66));
    Put(u"PlatformLang", kGlobal, Ascii("en-US"));
  }

  // StdDefaults: an orphan data-only record, Setup in three versions (the
  // last checksummed), passwords and drive state that must not win.
  void StoreDefaultStores() {
    nvartool::StoreBuilder Std;
    Std.Raw({'N', 'V', 'A', 'R', 14, 0, 0xFF, 0xFF, 0xFF, 0x88, 1, 2, 3, 4});
    size_t H = Std.Add(Nv(u"Setup", kSetupGuid, {0x22, 0x22, 0x22}));
    Std.Update(H, {0x2A, 0x2A, 0x2A});
    Std.Update(H, {0x33, 0x33, 0x33}, {.Checksum = true});
    Std.Add(Nv(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 0x77)));
    Std.Add(Nv(u"IDESecDev", kDriveGuid, Bytes(16, 0)));
    Put(u"StdDefaults", kStoreGuid, Std.Build(), 3);
    nvartool::StoreBuilder Mfg;
    Mfg.Add(Nv(u"Setup", kSetupGuid, Bytes(40, 0x44)));
    Put(u"MfgDefaults", kStoreGuid, Mfg.Build(), 3);
  }

  std::vector<Bytes> Ops;
};

TEST_F(DefaultsTest, CopiesComeFromValuesControlsAndStores) {
  LoadControls();
  StoreCurrentValues();
  StoreDefaultStores();
  Put(u"DefaultBootOrder", kDefaultBootOrderGuid, Words({2, 1}));
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  EXPECT_EQ(gInitHooks, 1);

  Bytes Std0(32, 0x11);
  std::fill(Std0.begin(), Std0.begin() + 3, 0x33);  // the chain's last version, over the start
  Std0[3] = 5, Std0[4] = 7, Std0[5] = 8;          // the controls' standard defaults
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 0), Std0);
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 0), Bytes(40, 0x44));  // a larger store value replaces
  // The store never provides the passwords.
  Bytes Std5 = Get(u"ELBZOPSetup", kPasswordGuid);
  Std5[80] = 0x77;
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 5), Std5);
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 5), Get(u"ELBZOPSetup", kPasswordGuid));
  // The orders have their own defaults.
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 7), Words({2, 1}));
  EXPECT_TRUE(CopyEntry(gVariableStore.MfgDefaults, 7).empty());
  EXPECT_TRUE(CopyEntry(gVariableStore.StdDefaults, 23).empty());
  EXPECT_EQ(Bytes((uint8_t *)gDefaults.LanguageAtLoad, (uint8_t *)gDefaults.LanguageAtLoad + gDefaults.LanguageAtLoadSize),
            Ascii("en-US"));
}

TEST_F(DefaultsTest, StorePasswordsAreDroppedWhenNoneAreInstalled) {
  LoadControls();
  nvartool::StoreBuilder Std;
  Std.Add(Nv(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 0x77)));
  Put(u"StdDefaults", kStoreGuid, Std.Build(), 3);
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  Bytes Want(81, 0);
  Want[80] = 0x77;
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 5), Want);
}

TEST_F(DefaultsTest, LoadingDefaultsKeepsPasswordsAndExcludedVariables) {
  LoadControls();
  StoreCurrentValues();
  StoreDefaultStores();
  Put(u"DefaultBootOrder", kDefaultBootOrderGuid, Words({2, 1}));
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  uint8_t Ten = 0x5A;
  ASSERT_EQ(SetVariableValue(10, 0, 1, &Ten), EFI_SUCCESS);
  // A user password changed in this session stays too.
  Bytes NewUser(40, 'N');
  ASSERT_EQ(SetVariableValue(5, 0, 40, NewUser.data()), EFI_SUCCESS);

  static std::vector<std::pair<UINT16, EFI_BROWSER_ACTION>> Calls;
  static bool SawLoadingFlag;
  Calls.clear();
  SawLoadingFlag = false;
  gStoreExternals.InvokeConfigAccessCallback = [](CONTROL_INFO *C, EFI_BROWSER_ACTION A) EFIAPI -> EFI_STATUS {
    Calls.push_back({C->QuestionId, A});
    SawLoadingFlag = gSaveActions.LoadingDefaults;
    return EFI_SUCCESS;  // the driver loads its own default
  };
  Bytes Drive = Cached(6), Password = Cached(5);
  LoadDefaults(&gVariableStore.StdDefaults, &ConfirmLoadOptimizedDefaults);

  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], std::make_pair(UINT16(37), UINT16(39)));
  Bytes Setup = Cached(0);
  EXPECT_EQ(Setup[3], 5);     // loaded from the standard copy
  EXPECT_EQ(Setup[4], 0x11);  // its driver handled it
  EXPECT_EQ(Setup[5], 0x11);  // a default by expression is not a constant
  EXPECT_EQ(Setup[0], 0x11);  // no control covers it
  EXPECT_EQ(Cached(10), Bytes({0x5A}));
  EXPECT_EQ(Cached(6), Drive);
  Bytes WantPassword = Password;
  WantPassword[80] = 0x77;  // the quiet-boot byte is an ordinary default
  EXPECT_EQ(Cached(5), WantPassword);
  EXPECT_EQ(Cached(7), Words({2, 1}));
  EXPECT_EQ(Calls, (std::vector<std::pair<UINT16, EFI_BROWSER_ACTION>>{{0x11, EFI_BROWSER_ACTION_DEFAULT_STANDARD}}));
  EXPECT_TRUE(SawLoadingFlag);
  EXPECT_FALSE(gSaveActions.LoadingDefaults);
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  EXPECT_EQ(gLoadHooks, 1);
  EXPECT_EQ(Signals(), std::vector<std::string>({"defaults-loaded"}));
  // NVRAM is untouched until a save.
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Bytes(32, 0x11));
}

TEST_F(DefaultsTest, ACancelledBoxLoadsNothing) {
  LoadControls();
  StoreCurrentValues();
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  BoxAnswer = 1;
  LoadDefaults(&gVariableStore.StdDefaults, &ConfirmLoadOptimizedDefaults);
  EXPECT_EQ(Cached(0), Bytes(32, 0x11));
  EXPECT_FALSE(gSaveActions.SetupResetRequired);
  EXPECT_TRUE(Signals().empty());
}

TEST_F(DefaultsTest, ReloadKeepsThePasswordVariableAtFullSize) {
  LoadControls();
  Bytes Short(80, 'P');
  Put(u"ELBZOPSetup", kPasswordGuid, Short);
  ASSERT_EQ(ReloadSetupData(), EFI_SUCCESS);
  Bytes Want = Short;
  Want.push_back(0);
  EXPECT_EQ(Get(u"ELBZOPSetup", kPasswordGuid), Want);
  EXPECT_EQ(Cached(5), Want);
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 5), Want);
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 5), Want);
  EXPECT_EQ(gVariableStore.ReadCopies.Entries, nullptr);  // freed in every case
}

TEST_F(DefaultsTest, DefaultLegacyOrderFollowsTheCurrentGroupOrder) {
  LoadFixedVariables();
  gStoreExternals.LocateLegacyBios = [](VOID) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  gStoreExternals.BbsDeviceHandle = [](UINT16, EFI_HANDLE *) EFIAPI -> EFI_STATUS { return EFI_NOT_FOUND; };
  Bytes Cd = {3, 0, 0, 0, 6, 0, 7, 0, 8, 0};  // type, length 2 + 2 x devices, devices
  Bytes Hdd = {2, 0, 0, 0, 4, 0, 1, 0};
  Bytes HddDefault = {2, 0, 0, 0, 4, 0, 2, 0};
  Bytes CdDefault = {3, 0, 0, 0, 6, 0, 8, 0, 7, 0};
  Bytes Current = Cd;
  Current.insert(Current.end(), Hdd.begin(), Hdd.end());
  Bytes Default = HddDefault;
  Default.insert(Default.end(), CdDefault.begin(), CdDefault.end());
  Put(u"LegacyDevOrder", kLegacyGuid, Current);
  Bytes Want = CdDefault;
  Want.insert(Want.end(), HddDefault.begin(), HddDefault.end());

  PoolPtr<UINT8> Result((UINT8 *)FilterDefaultLegacyDevOrder(Default.data(), Default.size()));
  ASSERT_TRUE(Result);
  EXPECT_EQ(Bytes(Result.Get(), Result.Get() + Want.size()), Want);

  // Orders of another size, a damaged default and no legacy BIOS give nothing.
  Bytes Longer = Default;
  Longer.push_back(0);
  EXPECT_EQ(FilterDefaultLegacyDevOrder(Longer.data(), Longer.size()), nullptr);
  Bytes Damaged = Default;
  Damaged[4] = 0x40;  // a length past the order
  EXPECT_EQ(FilterDefaultLegacyDevOrder(Damaged.data(), Damaged.size()), nullptr);
  ResetStoreExternals();
  EXPECT_EQ(FilterDefaultLegacyDevOrder(Default.data(), Default.size()), nullptr);

  // Through the defaults build, into the standard copy's entry 8.
  gStoreExternals.LocateLegacyBios = [](VOID) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  gStoreExternals.BbsDeviceHandle = [](UINT16, EFI_HANDLE *) EFIAPI -> EFI_STATUS { return EFI_NOT_FOUND; };
  Put(u"DefaultLegacyDevOrder", kDefaultLegacyGuid, Default);
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 8), Want);
}

}  // namespace
