#include "engine/store/SaveActions.h"

#include "../StoreFixture.h"
#include "hii/SimDriver.h"

namespace {

using namespace storetest;

const EFI_GUID kDisabledDevsGuid = BOOT_MANAGER_VARIABLE_GUID;

uint32_t OptionAttributes(uint16_t Number, const char16_t *Prefix = u"Boot") {
  std::u16string P(Prefix);
  std::u16string Hex;
  for (int I = 0; I < 4; I++) Hex += u"0123456789ABCDEF"[(Number >> (12 - 4 * I)) & 0xF];
  Bytes Data;
  if (!host::HostGetVariable(P + Hex, kGlobal, &Data) || Data.size() < 4) return 0xDEAD;
  uint32_t A;
  memcpy(&A, Data.data(), 4);
  return A;
}

class SaveActionsTest : public StoreTest {
 protected:
  SaveActionsTest() {
    host::SimDriverConfig C;
    C.VendorGuid = kFanGuid;
    C.Strings = {{"en-US", {{1, u"Fan"}}}};
    Fan = std::make_unique<host::SimDriver>(C);
    Fan->AddBufferStore(kFanStoreGuid, u"FanSetup", Bytes(16, 0x10));
    Fan->AddNameValueStore(kFanStoreGuid, {{u"Speed", 2}});
    EXPECT_EQ(Fan->Publish(), EFI_SUCCESS);
    LoadFixedVariables({{kFanStoreGuid, u"FanSetup", 0, 2, 0, 16},
                        {kFanStoreGuid, u"Speed", 0, 3, VARIABLE_FLAG_NAME_VALUE, 2},
                        {kSetupGuid, u"ResetFlag", 7, VARSTORE_ID_RESET_FLAG, VARIABLE_FLAG_PLAIN_NVRAM, 2}});
    GetVariableInfo(26)->HiiHandle = GetVariableInfo(27)->HiiHandle = (UINT64)(UINTN)Fan->HiiHandle();
    Put(u"Setup", kSetupGuid, Bytes(32, 0));
    Put(u"Timeout", kGlobal, Words({5}));
    Put(u"PlatformLang", kGlobal, Ascii("en-US"));
    Put(u"ResetFlag", kSetupGuid, Words({0}));
  }
  ~SaveActionsTest() override { host::ClearVariableFaults(); }

  void Edit(uint32_t Index, uint64_t Offset, const Bytes &Value) {
    ASSERT_EQ(SetVariableValue(Index, Offset, Value.size(), Value.data()), EFI_SUCCESS) << Index;
  }

  std::unique_ptr<host::SimDriver> Fan;
};

TEST_F(SaveActionsTest, AnEditThenASaveReachesEveryStoreAndTheBootOptions) {
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, BOOT_OPTION_ACTIVE}, {3, BOOT_OPTION_ACTIVE}});
  Put(u"BootOrder", kGlobal, Words({1, 2, 3}));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(0, 4, {0x42});
  Edit(26, 2, {0xAA, 0xBB});
  Edit(27, 0, {0x34, 0x12});
  Edit(7, 0, Words({0xFFFF}));  // disable option 1
  gSaveActions.SetupResetRequired = TRUE;

  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  Bytes Setup(32, 0);
  Setup[4] = 0x42;
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Setup);
  Bytes Stored;
  ASSERT_EQ(Fan->Read(kFanStoreGuid, u"FanSetup", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored[2], 0xAA);
  EXPECT_EQ(Stored[3], 0xBB);
  ASSERT_EQ(Fan->Read(kFanStoreGuid, u"Speed", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored, Bytes({0x34, 0x12}));
  EXPECT_EQ(Get(u"ResetFlag", kSetupGuid), Words({1}));
  // The disabled option moves to the end and loses its active bit.
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({2, 3, 1}));
  EXPECT_EQ(OptionAttributes(1), 0u);
  EXPECT_EQ(OptionAttributes(2), BOOT_OPTION_ACTIVE);
  EXPECT_EQ(OptionAttributes(3), BOOT_OPTION_ACTIVE);
  EXPECT_EQ(Signals(), std::vector<std::string>({"before-save", "boot-order", "after-save"}));
  EXPECT_EQ(gSaveActions.LastSaveStatus, EFI_SUCCESS);
  // After the save the cache holds what NVRAM holds.
  EXPECT_EQ(Cached(0), Setup);

  // Enabling it again puts it last among the enabled ones; the order stays,
  // so only the options change.
  Edit(7, 4, Words({1}));
  EXPECT_EQ(Cached(7), Words({2, 3, 1}));
  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({2, 3, 1}));
  EXPECT_EQ(OptionAttributes(1), BOOT_OPTION_ACTIVE);
  EXPECT_EQ(Signals(), std::vector<std::string>({"before-save", "boot-order", "after-save", "before-save",
                                                 "after-save"}));
}

TEST_F(SaveActionsTest, OrdersFollowTheOptionLists) {
  // Hidden options keep their bits; a shorter stored order of the same
  // entries still counts as a change.
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, BOOT_OPTION_ACTIVE | BOOT_OPTION_HIDDEN}, {4, 0}});
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  static std::vector<BOOT_OPTION_RECORD> Drivers;
  Drivers = {{}, {}};
  Drivers[0].OptionNumber = 0x10, Drivers[0].Attributes = BOOT_OPTION_ACTIVE;
  Drivers[1].OptionNumber = 0x11, Drivers[1].Attributes = BOOT_OPTION_ACTIVE;
  Put(u"Driver0010", kGlobal, LoadOption(BOOT_OPTION_ACTIVE));
  Put(u"Driver0011", kGlobal, LoadOption(BOOT_OPTION_ACTIVE));
  Put(u"DriverOrder", kGlobal, Words({0x10, 0x11}));
  DriverList = {Drivers.data(), 2, 0xFFFE};
  HaveDriverList = true;
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(7), Words({1, 2}));
  Edit(23, 2, Words({0xFFFF}));  // disable driver 0x11 with the boot list's marker

  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({1, 2, 4}));
  EXPECT_EQ(OptionAttributes(2), BOOT_OPTION_ACTIVE | BOOT_OPTION_HIDDEN);
  EXPECT_EQ(OptionAttributes(4), 0u);
  EXPECT_EQ(Get(u"DriverOrder", kGlobal), Words({0x10, 0x11}));
  EXPECT_EQ(OptionAttributes(0x11, u"Driver"), 0u);
  EXPECT_EQ(OptionAttributes(0x10, u"Driver"), BOOT_OPTION_ACTIVE);
  EXPECT_EQ(Signals(), std::vector<std::string>({"before-save", "boot-order", "after-save"}));
}

TEST_F(SaveActionsTest, NoBootOptionsWriteAnEmptyOrderButAMissingListWritesNothing) {
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, BOOT_OPTION_ACTIVE}});
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(7, 0, Words({2}));

  // The boot list failed to build: BootOrder and the options stay.
  HaveBootList = false;
  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({1, 2}));
  EXPECT_EQ(OptionAttributes(1), BOOT_OPTION_ACTIVE);

  // A list with no options at all: the order is written empty.
  BootList = {BootRecords.data(), 0, 0xFFFF};
  HaveBootList = true;
  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  bool Exists = true;
  Get(u"BootOrder", kGlobal, &Exists);
  EXPECT_FALSE(Exists);
}

TEST_F(SaveActionsTest, AFailedWriteIsReportedAndNothingIsHalfWritten) {
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, BOOT_OPTION_ACTIVE}});
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(0, 0, Bytes(32, 0x77));
  Edit(2, 0, Words({30}));
  Edit(7, 0, Words({2}));
  host::FailSetVariableNamed(u"Timeout");
  host::FailSetVariableNamed(u"BootOrder");

  EXPECT_EQ(SaveAllVariables(), EFI_DEVICE_ERROR);
  EXPECT_EQ(gSaveActions.LastSaveStatus, EFI_DEVICE_ERROR);
  // Each variable holds its old or its new value, whole.
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Bytes(32, 0x77));
  EXPECT_EQ(Get(u"Timeout", kGlobal), Words({5}));
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({1, 2}));
  // The unsaved values stay in the cache for another try.
  EXPECT_EQ(Cached(2), Words({30}));
  // Nobody is told that the save completed or that BootOrder changed.
  EXPECT_EQ(Signals(), std::vector<std::string>({"before-save"}));

  EXPECT_FALSE(SaveChanges(nullptr));
  EXPECT_FALSE(SaveChangesAndExit());
  EXPECT_FALSE(gSaveActions.SetupExitRequested);

  host::ClearVariableFaults();
  EXPECT_TRUE(SaveChangesAndExit());
  EXPECT_TRUE(gSaveActions.SetupExitRequested);
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  EXPECT_EQ(Get(u"Timeout", kGlobal), Words({30}));
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({2, 1}));
  EXPECT_EQ(Boxes.back(), std::make_pair(UINT16(43), UINT16(45)));
}

TEST_F(SaveActionsTest, AFullStoreKeepsTheOldValue) {
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(0, 40, Bytes(200, 0x55));  // grows the variable
  host::SetVariableStoreFull(true);
  EXPECT_EQ(SaveAllVariables(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Bytes(32, 0));
  host::SetVariableStoreFull(false);
}

TEST_F(SaveActionsTest, RefusalsAndCancelledBoxesWriteAndSignalNothing) {
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(0, 0, {9});
  BoxAnswer = 1;
  EXPECT_FALSE(SaveChanges(&ConfirmSaveAndExitSetup));
  BoxAnswer = CONFIRM_BOX_YES;
  gStoreExternals.NoSubmitRefuses = [](VOID) EFIAPI -> BOOLEAN { return TRUE; };
  EXPECT_FALSE(SaveChanges(&ConfirmSaveAndExitSetup));
  EXPECT_EQ(SaveAllVariables(), EFI_ABORTED);
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Bytes(32, 0));
  EXPECT_TRUE(Signals().empty());
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(SaveActionsTest, LegacyOrderSaveMarksDisabledDevices) {
  // Device paths for BBS devices 4 and 5.
  static std::vector<Bytes> Paths;
  static std::vector<EFI_HANDLE> Handles;
  Paths = {{0x01, 0x01, 6, 0, 0, 4, 0x7F, 0xFF, 4, 0}, {0x01, 0x01, 6, 0, 0, 5, 0x7F, 0xFF, 4, 0}};
  Handles = {nullptr, nullptr};
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  for (size_t I = 0; I < 2; I++)
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handles[I], &PathGuid, EFI_NATIVE_INTERFACE, Paths[I].data()),
              EFI_SUCCESS);
  gStoreExternals.BbsDeviceHandle = [](UINT16 Index, EFI_HANDLE *H) EFIAPI -> EFI_STATUS {
    if (Index != 4 && Index != 5) return EFI_NOT_FOUND;
    *H = Handles[Index - 4];
    return EFI_SUCCESS;
  };
  Bytes Bbs = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, BOOT_OPTION_ACTIVE}}, 0xFFF0);
  static LEGACY_DEVICE_ENTRY Devices[3] = {{3, {}}, {4, {}}, {5, {}}};
  BootRecords[1].FilePathList = (EFI_DEVICE_PATH_PROTOCOL *)Bbs.data();
  BootRecords[1].FilePathListLength = (UINT16)Bbs.size();
  BootRecords[1].LegacyGroupOffset = 8;
  BootRecords[1].LegacyDeviceCount = 3;
  BootRecords[1].LegacyDevices = Devices;
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  // A CD group nobody owns, then the HDD group: device 3 on, 4 and 5 off.
  Bytes Order = {3, 0, 0, 0, 4, 0, 9, 0, 2, 0, 0, 0, 8, 0, 3, 0, 4, 0xFF, 5, 0xFF};
  Put(u"LegacyDevOrder", kLegacyGuid, Order);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Bytes CachedOrder = Cached(8);
  EXPECT_EQ(CachedOrder, Bytes({3, 0, 0, 0, 4, 0, 9, 0, 2, 0, 0, 0, 8, 0, 3, 0, 0xF0, 0xFF, 0xF0, 0xFF}));

  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  Bytes Want(Order.size(), 0);
  const Bytes Group = {2, 0, 0, 0, 8, 0, 3, 0, 4, 0xFF, 5, 0xFF};
  std::copy(Group.begin(), Group.end(), Want.begin());
  EXPECT_EQ(Get(u"LegacyDevOrder", kLegacyGuid), Want);
  Bytes Disabled = Paths[0];
  Disabled.insert(Disabled.end(), Paths[1].begin(), Paths[1].end());
  EXPECT_EQ(Get(u"DisabledDevs", kDisabledDevsGuid), Disabled);
  EXPECT_EQ(BootRecords[1].LegacyGroupOffset, 0u);
  Bytes NewCache = Cached(8);
  ASSERT_EQ(NewCache.size(), Order.size());
  EXPECT_EQ(Bytes(NewCache.begin(), NewCache.begin() + 12), Bytes({2, 0, 0, 0, 8, 0, 3, 0, 0xF0, 0xFF, 0xF0, 0xFF}));
  EXPECT_EQ(Signals(), std::vector<std::string>({"before-save", "boot-order", "after-save"}));

  // A group offset that points past the cached order is not followed.
  BootRecords[1].LegacyGroupOffset = 0x7FFF;
  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  EXPECT_EQ(Get(u"LegacyDevOrder", kLegacyGuid), Bytes(Order.size(), 0));
}

TEST_F(SaveActionsTest, DiscardReadsNvramAgainAndPutsTheLanguageBack) {
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  uint16_t French = 1;
  ASSERT_EQ(SetVariableValue(1, 0, 2, &French), EFI_SUCCESS);
  EXPECT_EQ(Get(u"PlatformLang", kGlobal), Ascii("fr-FR"));  // a language change is stored at once
  Edit(0, 0, {0x99});

  BoxAnswer = 1;
  EXPECT_EQ(DiscardChanges(TRUE), 1u);
  EXPECT_EQ(Cached(0)[0], 0x99);
  BoxAnswer = CONFIRM_BOX_YES;
  gSaveActions.SetupResetRequired = TRUE;
  EXPECT_EQ(DiscardChanges(TRUE), 0u);
  EXPECT_EQ(Boxes.back(), std::make_pair(UINT16(32), UINT16(33)));
  EXPECT_EQ(Get(u"PlatformLang", kGlobal), Ascii("en-US"));
  EXPECT_EQ(Cached(1), Ascii("en-US"));
  EXPECT_EQ(Cached(0), Bytes(32, 0));
  EXPECT_FALSE(gSaveActions.SetupResetRequired);
  EXPECT_EQ(Signals(), std::vector<std::string>({"discarded"}));

  // Leaving without saving keeps the reset only when an exit was asked for.
  gSaveActions.SetupExitRequested = TRUE;
  gSaveActions.SetupResetRequired = TRUE;
  EXPECT_TRUE(DiscardChangesAndExit());
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  EXPECT_FALSE(gSaveActions.SetupExitRequested);
  EXPECT_EQ(Boxes.back(), std::make_pair(UINT16(48), UINT16(49)));
}

// A snapshot entry written by hand.
Bytes SnapshotEntry(uint32_t Index, const EFI_GUID &Guid, const std::u16string &Name, const Bytes &Data) {
  Bytes E(USER_DEFAULTS_ENTRY_HEAD, 0);
  memcpy(E.data(), &Index, 4);
  uint16_t Size = (uint16_t)Data.size();
  memcpy(E.data() + 4, &Size, 2);
  memcpy(E.data() + 6, &Guid, 16);
  memcpy(E.data() + 22, Name.data(), Name.size() * 2);
  E.insert(E.end(), Data.begin(), Data.end());
  return E;
}

TEST_F(SaveActionsTest, UserDefaultsRoundTripWithoutPasswords) {
  Bytes Password(81, 'p');
  Put(u"ELBZOPSetup", kPasswordGuid, Password);
  Put(u"IDESecDev", kDriveGuid, Bytes(16, 0x66));
  Put(u"BoardItems", kSetupGuid, Bytes(4, 0x44));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Edit(0, 0, {1, 2, 3});
  ASSERT_EQ(SaveUserDefaults(), EFI_SUCCESS);

  // The snapshot: Setup, Timeout, PlatformLang, the routed stores and the
  // reset flag; never variables 3 to 8, 11 or 12.
  Bytes Snapshot = Get(u"UserDefaults", kSetupGuid);
  ASSERT_GE(Snapshot.size(), 4u);
  EXPECT_EQ(Cached(3), Snapshot);
  uint32_t Count;
  memcpy(&Count, Snapshot.data(), 4);
  std::vector<uint32_t> Indices;
  for (size_t At = 4, K = 0; K < Count; K++) {
    uint32_t Index;
    uint16_t Size;
    memcpy(&Index, Snapshot.data() + At, 4);
    memcpy(&Size, Snapshot.data() + At + 4, 2);
    Indices.push_back(Index);
    At += USER_DEFAULTS_ENTRY_HEAD + Size;
  }
  EXPECT_EQ(Indices, std::vector<uint32_t>({0, 1, 2, 26, 27, 28}));

  // Change values and passwords; a restore brings the values back alone.
  Edit(0, 0, {7, 7, 7});
  Edit(2, 0, Words({60}));
  Bytes NewPassword(81, 'q');
  Edit(5, 0, NewPassword);
  Edit(6, 0, Bytes(16, 0x01));
  RestoreUserDefaults();
  Bytes Setup = Cached(0);
  EXPECT_EQ(Bytes(Setup.begin(), Setup.begin() + 3), Bytes({1, 2, 3}));
  EXPECT_EQ(Cached(2), Words({5}));
  EXPECT_EQ(Cached(5), NewPassword);
  EXPECT_EQ(Cached(6), Bytes(16, 0x01));
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
}

TEST_F(SaveActionsTest, RestoringAnOldOrDamagedSnapshotStaysSafe) {
  Put(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 'p'));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  // An older snapshot that still carries the passwords and the drive state,
  // an entry for a variable whose size changed, one for a variable that
  // moved, and a last entry that runs past the end.
  Bytes S(4, 0);
  uint32_t Count = 6;
  memcpy(S.data(), &Count, 4);
  for (const Bytes &E : {SnapshotEntry(5, kPasswordGuid, u"ELBZOPSetup", Bytes(81, 'x')),
                         SnapshotEntry(9, kDriveGuid, u"IDESecDev", Bytes(16, 0x02)),
                         SnapshotEntry(0, kSetupGuid, u"Setup", Bytes(8, 0xEE)),
                         SnapshotEntry(20, kGlobal, u"Timeout", Words({42})),
                         SnapshotEntry(3, kSetupGuid, u"UserDefaults", Bytes(4, 0x33))})
    S.insert(S.end(), E.begin(), E.end());
  Bytes Truncated = SnapshotEntry(2, kGlobal, u"Timeout", Bytes(100, 0x01));
  Truncated.resize(USER_DEFAULTS_ENTRY_HEAD + 10);
  S.insert(S.end(), Truncated.begin(), Truncated.end());
  Put(u"UserDefaults", kSetupGuid, S);
  ReloadCachedVariable(3);
  Put(u"IDESecDev", kDriveGuid, Bytes(16, 0x66));
  ReloadCachedVariable(6);

  RestoreUserDefaults();
  EXPECT_EQ(Cached(5), Bytes(81, 'p'));         // passwords never restored
  EXPECT_EQ(Cached(6), Bytes(16, 0x66));        // nor the drive state, under any index
  EXPECT_EQ(Cached(0), Bytes(32, 0));           // Setup grew: its old snapshot is skipped
  EXPECT_EQ(Cached(2), Words({42}));            // Timeout moved: found by GUID, name and size
  EXPECT_EQ(Cached(3), S);                      // the snapshot itself stays
  EXPECT_TRUE(gSaveActions.SetupResetRequired);

  // Without a snapshot nothing happens at all.
  gSaveActions.SetupResetRequired = FALSE;
  SETUP_VARIABLE_ENTRY &Own = gVariableStore.SetupVariableCache.Entries[3];
  FreePool(Own.Buffer);
  Own = {nullptr, 0};
  RestoreUserDefaults();
  EXPECT_FALSE(gSaveActions.SetupResetRequired);
}

}  // namespace

namespace {

using namespace storetest;

TEST_F(SaveActionsTest, RepeatedActionsDoNotLeakPool) {
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, 0}});
  Put(u"BootOrder", kGlobal, Words({1, 2}));
  auto Cycle = [&] {
    ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
    ASSERT_EQ(InitVariableCache(&gVariableStore.StdDefaults), EFI_SUCCESS);
    Edit(0, 40, {1});
    Edit(7, 2, Words({2}));
    ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
    ASSERT_EQ(SaveUserDefaults(), EFI_SUCCESS);
    RestoreUserDefaults();
    LoadDefaults(&gVariableStore.StdDefaults, nullptr);
    DiscardChanges(FALSE);
  };
  // The first cycle stores the user defaults, which later defaults builds copy.
  Cycle();
  Cycle();
  uint64_t Before = LiveBlocks();
  for (int I = 0; I < 3; I++) Cycle();
  EXPECT_EQ(LiveBlocks(), Before);
}

}  // namespace
