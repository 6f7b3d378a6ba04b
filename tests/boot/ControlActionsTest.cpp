// The actions of special setup controls: each kind, the board action table,
// the firmware-file and file-path launches with their warning box, the
// short-cuts when setup must end or stay, and records that are short or
// whose path field has no terminator.
#include "boot/ControlActions.h"

#include <cstring>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "EngineBlob.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/LegacyOrder.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "core/Variables.h"
#include "efi/HiiIfr.h"
#include "engine/health/DriverHealth.h"
#include "engine/strings/HiiStrings.h"
#include "engine/config/QuestionValues.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"
#include "hii/SimDriver.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

using Bytes = std::vector<uint8_t>;

const EFI_GUID kSetupGuid = {0x2B7E6C4D, 0x1A3F, 0x4E58, {0x9C, 0x21, 0x6D, 0x0E, 0x47, 0xB3, 0x85, 0x11}};
const EFI_GUID kSpecialGuid = {0x7F3C2A19, 0x5B84, 0x4D6E, {0xA1, 0x0F, 0x3E, 0x92, 0xC5, 0x48, 0x16, 0x27}};
const EFI_GUID kOtherGuid = {0x0C4D8E21, 0x97A6, 0x4B1F, {0x83, 0x5E, 0x2A, 0x6C, 0xF0, 0x19, 0xD7, 0x44}};
const EFI_GUID kMainFormset = {0x61E0A2B4, 0x3C5D, 0x4F17, {0xB8, 0x09, 0x7A, 0x3E, 0x21, 0xC6, 0x5D, 0x90}};

constexpr uint32_t kVariableCount = 17;
constexpr uint32_t kSpecialVariable = 16;
constexpr uint16_t kTestedQuestion = 0x20;

std::vector<std::string> gEvents;
std::vector<EFI_STATUS> gLaunchResults;  // taken in order; EFI_NOT_FOUND when empty
UINTN gBoxAnswer = CONFIRM_BOX_YES;

EFI_STATUS NextLaunchResult() {
  if (gLaunchResults.empty()) return EFI_NOT_FOUND;
  EFI_STATUS S = gLaunchResults.front();
  gLaunchResults.erase(gLaunchResults.begin());
  return S;
}
std::string Narrow(const CHAR16 *S) {
  std::string Out;
  for (; S != nullptr && *S != 0; S++) Out += (char)*S;
  return Out;
}

EFI_STATUS EFIAPI FakeBootEntry(UINT16 N, UINTN) {
  gEvents.push_back("boot " + std::to_string(N));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FakeFirmwareFile(const EFI_GUID *File) {
  gEvents.push_back(std::string("firmware ") + (memcmp(File, &kSpecialGuid, 16) == 0 ? "own" : "other"));
  // An image that ran and returned leaves its own drawing behind.
  if (gTextScreen.Live != nullptr) gTextScreen.Live->Cell[0] = u'#';
  return NextLaunchResult();
}
EFI_STATUS EFIAPI FakeFile(const CHAR16 *Path) {
  gEvents.push_back("file " + Narrow(Path));
  if (gTextScreen.Live != nullptr) gTextScreen.Live->Cell[0] = u'#';
  return NextLaunchResult();
}
VOID EFIAPI FakeBox(UINT16 Title, UINT16 Text) {
  gEvents.push_back("box " + std::to_string(Title) + "/" + std::to_string(Text));
}
UINTN EFIAPI FakeConfirm(UINT16 Title, UINT16 Text) {
  gEvents.push_back("confirm " + std::to_string(Title) + "/" + std::to_string(Text));
  return gBoxAnswer;
}
template <int N>
VOID EFIAPI FakeAction() {
  static const char *const kNames[] = {"jxflash",   "save-exit", "exit",      "popup",     "reset",
                                       "save",      "previous",  "optimized", "save-user", "restore-user"};
  gEvents.push_back(kNames[N]);
}

// A special-control record: the keyed GUID, the path field, flags and kind,
// cut to Size bytes.
Bytes Record(uint8_t Flags, uint32_t Kind, const std::u16string &Paths = u"", size_t Size = SPECIAL_RECORD_MIN_SIZE,
             const EFI_GUID &Guid = kSpecialGuid) {
  Bytes R(SPECIAL_RECORD_MIN_SIZE > Size ? SPECIAL_RECORD_MIN_SIZE : Size, 0);
  memcpy(R.data(), &Guid, 16);
  for (size_t I = 0; I < Paths.size() && I < SPECIAL_RECORD_PATH_CHARS; I++) {
    R[16 + 2 * I] = (uint8_t)Paths[I];
    R[17 + 2 * I] = (uint8_t)(Paths[I] >> 8);
  }
  R[SPECIAL_RECORD_FLAGS_OFFSET] = Flags;
  memcpy(R.data() + SPECIAL_RECORD_KIND_OFFSET, &Kind, 4);
  R.resize(Size);
  return R;
}

// A blob of one page with two controls (the special control and the question
// its condition tests), kVariableCount variables and the given records.
class BlobWriter {
 public:
  Bytes Build(const std::vector<Bytes> &Records) {
    B_.assign(sizeof(SETUP_DATA_BLOB_HEADER), 0);
    SETUP_DATA_BLOB_HEADER H{};
    H.MainFormsetGuid = kMainFormset;
    H.ScreenHeaderOffset = Reserve(sizeof(SETUP_SCREEN_HEADER), 2);
    // The page list and its page, with the control offsets after the record.
    H.PageListOffset = Reserve(8, 4);
    uint32_t Page = Reserve(sizeof(PAGE_INFO) + 8, 8);
    Put32(H.PageListOffset, 1);
    Put32(H.PageListOffset + 4, Page);
    PAGE_INFO P{};
    P.ControlCount = 2;
    memcpy(&B_[Page], &P, sizeof P);
    Put32(Page + sizeof(PAGE_INFO), 0);
    Put32(Page + sizeof(PAGE_INFO) + 4, sizeof(CONTROL_INFO));
    H.ControlTableOffset = Reserve(2 * sizeof(CONTROL_INFO), 8);
    // Variables: 0 to 15 cache-only slots, 16 the special control's.
    H.VariableListOffset = Reserve(4 + 4 * kVariableCount, 8);
    Put32(H.VariableListOffset, kVariableCount);
    for (uint32_t I = 0; I < kVariableCount; I++) {
      uint32_t At = Reserve(sizeof(VARIABLE_INFO), 8);
      Put32(H.VariableListOffset + 4 + 4 * I, At - H.VariableListOffset);
      VARIABLE_INFO V{};
      V.VendorGuid = I == kSpecialVariable ? kSpecialGuid : kSetupGuid;
      V.Name[0] = u'V';
      V.Name[1] = (CHAR16)(u'A' + I);
      V.Flags = VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_CACHE_ONLY;
      V.Size = I == VAR_INDEX_DRIVE_SECURITY ? 16 : 2;
      memcpy(&B_[At], &V, sizeof V);
    }
    // No package lengths; the special-control list; one formset.
    H.SpecialControlListOffset = H.FormsetLengthTableOffset = Reserve(4 + 4 * Records.size(), 4);
    Put32(H.SpecialControlListOffset, (uint32_t)Records.size());
    for (size_t I = 0; I < Records.size(); I++) {
      uint32_t At = Reserve(Records[I].size(), 4);
      Put32(H.SpecialControlListOffset + 4 + 4 * (uint32_t)I, At - H.SpecialControlListOffset);
      memcpy(&B_[At], Records[I].data(), Records[I].size());
    }
    H.FormsetGuidListOffset = Reserve(8 + sizeof(FORMSET_GUID_RECORD), 4);
    Put32(H.FormsetGuidListOffset, 1);
    Put32(H.FormsetGuidListOffset + 4, 8);
    memcpy(&B_[H.FormsetGuidListOffset + 8], &kMainFormset, 16);
    memcpy(B_.data(), &H, sizeof H);
    return B_;
  }

 private:
  uint32_t Reserve(size_t Size, size_t Alignment) {
    while (B_.size() % Alignment != 0) B_.push_back(0);
    uint32_t At = (uint32_t)B_.size();
    B_.resize(B_.size() + Size, 0);
    return At;
  }
  void Put32(uint32_t At, uint32_t V) { memcpy(&B_[At], &V, 4); }
  Bytes B_;
};

class SpecialActionsTest : public BootTest {
 protected:
  SpecialActionsTest() {
    gEvents.clear();
    gLaunchResults.clear();
    gBoxAnswer = CONFIRM_BOX_YES;
    ResetHandshakeLinks();
    ResetSpecialActionExternals();
    gSpecialActionExternals.LaunchBootListEntry = FakeBootEntry;
    gSpecialActionExternals.LaunchFirmwareFile = FakeFirmwareFile;
    gSpecialActionExternals.LaunchFileFromAnyVolume = FakeFile;
    gSpecialActionExternals.ShowMessageBox = FakeBox;
    gStoreExternals.ShowConfirmBox = FakeConfirm;
  }
  ~SpecialActionsTest() override {
    ResetSpecialActionExternals();
    ResetHandshakeLinks();
  }

  // Installs the blob, points the special control's condition at "question
  // 0x20 == Value" and builds the variable cache.
  void Load(const std::vector<Bytes> &Records, uint16_t Value, UINT64 PageHandle = 0x5A5A) {
    Bytes Blob = BlobWriter().Build(Records);
    ASSERT_EQ(blobtool::InstallEngineBlob(Blob), EFI_SUCCESS);

    Ifr_ = {EFI_IFR_SUPPRESS_IF_OP, 0x82, EFI_IFR_EQ_ID_VAL_OP, 6, (uint8_t)kTestedQuestion, 0, (uint8_t)Value,
            (uint8_t)(Value >> 8), EFI_IFR_TEXT_OP, 8, 1, 0, 2, 0, 0, 0, EFI_IFR_END_OP, 2,
            // The tested question: a one-byte ONE_OF.
            EFI_IFR_ONE_OF_OP, 17, 1, 0, 2, 0, (uint8_t)kTestedQuestion, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    PAGE_INFO *Page = nullptr;
    ASSERT_EQ(GetPageInfo(0, &Page), EFI_SUCCESS);
    Page->HiiHandle = PageHandle;
    Special = GetPageControl(Page, 0);
    CONTROL_INFO *Tested = GetPageControl(Page, 1);
    ASSERT_NE(Special, nullptr);
    ASSERT_NE(Tested, nullptr);
    Special->HiiHandle = Tested->HiiHandle = PageHandle;
    Special->QuestionId = 0x10;
    Special->Opcode = (UINT64)(UINTN)(Ifr_.data() + 8);
    Special->Condition = (UINT64)(UINTN)Ifr_.data();
    Tested->QuestionId = kTestedQuestion;
    Tested->Opcode = (UINT64)(UINTN)(Ifr_.data() + 18);
    Tested->VariableIndex = kSpecialVariable;
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  }
  void LoadOne(const Bytes &Rec, uint16_t Value) { Load({Rec}, Value); }

  static Bytes Cached(uint32_t Index) {
    const SETUP_VARIABLE_ARRAY &C = gVariableStore.SetupVariableCache;
    if (C.Entries == nullptr || Index >= C.Count || C.Entries[Index].Buffer == nullptr) return {};
    const auto *P = (const uint8_t *)C.Entries[Index].Buffer;
    return Bytes(P, P + C.Entries[Index].Size);
  }
  static std::vector<host::TextCallKind> ConsoleCalls() {
    std::vector<host::TextCallKind> Out;
    for (const host::TextCall &C : host::TextCallLog())
      if (C.Kind != host::TextCallKind::OutputString && C.Kind != host::TextCallKind::SetCursorPosition &&
          C.Kind != host::TextCallKind::QueryMode)
        Out.push_back(C.Kind);
    return Out;
  }
  // A console and a screen whose first cell is 'S'.
  void WithScreen() {
    ASSERT_NE(host::InstallTextConsole(), nullptr);
    ASSERT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
    gTextScreen.Live->Cell[0] = u'S';
    host::ClearTextCallLog();
  }
  void WithStrings() {
    ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    char Lang[] = "en-US";
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 7, sizeof Lang, Lang), EFI_SUCCESS);
  }
  // The phase signals of the exit actions sent so far, by name.
  static std::vector<std::string> Signals() {
    static const std::pair<EFI_GUID, const char *> kKnown[] = {
        {AFTER_SAVE_SIGNAL_GUID, "saved"},
        {CHANGES_DISCARDED_SIGNAL_GUID, "discarded"},
        {DEFAULTS_LOADED_SIGNAL_GUID, "defaults"},
    };
    std::vector<std::string> Out;
    for (const std::string &Line : host::TraceLinesOfKind("install"))
      for (const auto &[Guid, Name] : kKnown)
        if (Line.find(host::GuidToText(Guid)) != std::string::npos) Out.push_back(Name);
    return Out;
  }

  CONTROL_INFO *Special = nullptr;
  Bytes Ifr_;
};

using Events = std::vector<std::string>;

TEST_F(SpecialActionsTest, AControlThatIsNotSpecialDoesNothing) {
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY), 3);
  // No condition at all: the compare value is 0xFFFE.
  Special->Condition = 0;
  EXPECT_FALSE(RunSpecialControlAction(Special));
  // A condition on a question whose variable has no record.
  Special->Condition = (UINT64)(UINTN)Ifr_.data();
  PAGE_INFO *Page = nullptr;
  ASSERT_EQ(GetPageInfo(0, &Page), EFI_SUCCESS);
  GetPageControl(Page, 1)->VariableIndex = 2;
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_FALSE(RunSpecialControlAction(nullptr));
  EXPECT_EQ(gEvents, Events{});
}

TEST_F(SpecialActionsTest, ABootEntryClearsTheConsoleAndBootsTheControlsValue) {
  WithScreen();
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY), 3);
  EXPECT_TRUE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, Events{"boot 3"});
  using K = host::TextCallKind;
  EXPECT_EQ(ConsoleCalls(), (std::vector<K>{K::EnableCursor, K::SetAttribute, K::ClearScreen}));
  EXPECT_EQ(host::TextCallLog()[1].Arg0, 15u);
  EXPECT_TRUE(gVariableStore.TextRedrawRequest);
  EXPECT_EQ(gTextScreen.Live->Cell[0], u'S');  // no failure: the screen is not put back over the image's
}

struct ShortCutCase {
  const char *What;
  uint8_t Flags;
  uint32_t Kind;
  bool ResetRequired, StayInSetup;
  UINTN Answer;
  Events Expected;
  bool ExitRequested;
};

TEST_F(SpecialActionsTest, APendingResetSavesAndExitsAndStayInSetupSkipsTheLaunch) {
  const ShortCutCase Cases[] = {
      {"boot entry, reset", SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY, true, false, CONFIRM_BOX_YES,
       {"confirm 43/45"}, true},
      {"boot entry, reset refused", SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY, true, false, 1, {"confirm 43/45"},
       false},
      {"boot entry, stay", SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY, false, true, CONFIRM_BOX_YES, {}, false},
      {"reset wins over stay", SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOOT_ENTRY, true, true, CONFIRM_BOX_YES,
       {"confirm 43/45"}, true},
      {"firmware file, reset", SPECIAL_FLAG_FIRMWARE_FILE, 0, true, false, CONFIRM_BOX_YES, {"confirm 43/45"}, true},
      {"firmware file, stay", SPECIAL_FLAG_FIRMWARE_FILE, 0, false, true, CONFIRM_BOX_YES, {}, false},
      {"file paths, reset", SPECIAL_FLAG_FILE_PATHS, 0, true, false, CONFIRM_BOX_YES, {"confirm 43/45"}, true},
      {"file paths, stay", SPECIAL_FLAG_FILE_PATHS, 0, false, true, CONFIRM_BOX_YES, {}, false},
      {"both launches, stay", SPECIAL_FLAG_FIRMWARE_FILE | SPECIAL_FLAG_FILE_PATHS, 0, false, true, CONFIRM_BOX_YES,
       {}, false},
  };
  for (const ShortCutCase &C : Cases) {
    SCOPED_TRACE(C.What);
    WithScreen();
    LoadOne(Record(C.Flags, C.Kind, u"\\a.efi"), 2);
    gEvents.clear();
    FreeModuleState("gSaveActions");
    gSaveActions.SetupResetRequired = C.ResetRequired;
    gHandshake.StayInSetup = C.StayInSetup;
    gBoxAnswer = C.Answer;
    EXPECT_TRUE(RunSpecialControlAction(Special));
    EXPECT_EQ(gEvents, C.Expected);
    EXPECT_EQ(gSaveActions.SetupExitRequested, C.ExitRequested);
    EXPECT_EQ(ConsoleCalls(), std::vector<host::TextCallKind>{});
    ReleaseTextScreen();
    host::UninstallTextConsole();
  }
}

TEST_F(SpecialActionsTest, TheBoardActionTableRunsTheSlotOfTheControlsValue) {
  const uint8_t Order[] = {0x27, 1, 2, 9, 10, 3, 4, 5, 6, 7, BOARD_ACTION_END};
  for (size_t I = 0; I < sizeof Order; I++) EXPECT_EQ(gBoardActionTable[I].Key, Order[I]) << I;

  gSpecialActionExternals.LaunchJxFlash = FakeAction<0>;
  gSpecialActionExternals.ConfirmSaveAndExit = FakeAction<1>;
  gSpecialActionExternals.ConfirmExitWithoutSaving = FakeAction<2>;
  gSpecialActionExternals.ShowSaveExitPopup = FakeAction<3>;
  gSpecialActionExternals.ConfirmResetWithoutSaving = FakeAction<4>;
  gSpecialActionExternals.ConfirmSaveSetupValues = FakeAction<5>;
  gSpecialActionExternals.ConfirmLoadPreviousValues = FakeAction<6>;
  gSpecialActionExternals.ConfirmLoadOptimizedDefaults = FakeAction<7>;
  gSpecialActionExternals.ConfirmSaveUserDefaults = FakeAction<8>;
  gSpecialActionExternals.ConfirmRestoreUserDefaults = FakeAction<9>;
  const std::pair<uint16_t, Events> Cases[] = {
      {0x27, {"jxflash"}}, {1, {"save-exit"}},  {2, {"exit"}},      {9, {"popup"}},        {10, {"reset"}},
      {3, {"save"}},       {4, {"previous"}},   {5, {"optimized"}}, {6, {"save-user"}},    {7, {"restore-user"}},
      {0, {}},             {8, {}},             {0xFF, {}},         {0x127, {}},  // the key is a whole value
  };
  for (const auto &[Value, Expected] : Cases) {
    LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOARD_ACTION), Value);
    gEvents.clear();
    EXPECT_TRUE(RunSpecialControlAction(Special)) << Value;
    EXPECT_EQ(gEvents, Expected) << Value;
  }
}

TEST_F(SpecialActionsTest, AChangedKindCallsTheDriverWithTheValueAndTheRecord) {
  ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  host::SimDriverConfig C;
  C.VendorGuid = kOtherGuid;
  C.Strings = {{"en-US", {{1, u"Driver"}}}};
  host::SimDriver Driver(C);
  ASSERT_EQ(Driver.Publish(), EFI_SUCCESS);
  static EFI_QUESTION_ID Question;
  static UINT64 Value;
  static int Calls;
  Calls = 0;
  Driver.OnCallback = [](host::SimDriver &, EFI_BROWSER_ACTION A, EFI_QUESTION_ID Q, UINT8 Type,
                         EFI_IFR_TYPE_VALUE *V, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    EXPECT_EQ(A, EFI_BROWSER_ACTION_CHANGED);
    EXPECT_EQ(Type, EFI_IFR_TYPE_NUM_SIZE_64);
    Question = Q;
    Value = V->u64;
    Calls++;
    return EFI_SUCCESS;
  };
  Load({Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_CHANGED_CALLBACK)}, 0x44, (UINT64)(UINTN)Driver.HiiHandle());
  const UINT8 *Rec = nullptr;
  ASSERT_EQ(GetConditionCompareValue(Special, &Rec), 0x44);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Question, 0x44);
  EXPECT_EQ(Value, (UINT64)(UINTN)Rec);
}

UINT16 EFIAPI FakeLegacyGroup(UINT16 N) {
  gEvents.push_back("group " + std::to_string(N));
  return (UINT16)(N + 10);
}


TEST_F(SpecialActionsTest, ALegacyGroupWritesItsDeviceCount) {
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_LEGACY_GROUP), 2);
  gSpecialActionExternals.SelectLegacyBootGroup = FakeLegacyGroup;
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, Events{"group 2"});
  EXPECT_EQ(Cached(VAR_INDEX_LEGACY_GROUP_COUNT), (Bytes{12, 0}));
}

TEST_F(SpecialActionsTest, TheOwnLegacySelectionCountsOnlyLegacyRecords) {
  // UEFI, legacy (2 devices), UEFI, legacy (4 devices), legacy hidden (3 devices).
  uint8_t Bbs[] = {BBS_DEVICE_PATH, BBS_BBS_DP, 4, 0}, File[] = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 4, 0};
  BOOT_OPTION_RECORD Records[5] = {};
  const uint16_t Counts[] = {0, 2, 0, 4, 3};
  for (int I = 0; I < 5; I++) {
    Records[I].OptionNumber = (UINT16)I;
    Records[I].FilePathList = (EFI_DEVICE_PATH_PROTOCOL *)(I % 2 == 1 || I == 4 ? Bbs : File);
    Records[I].FilePathListLength = 4;
    Records[I].LegacyDeviceCount = Counts[I];
  }
  Records[4].Attributes = BOOT_OPTION_HIDDEN;
  gBootOptions.Boot = {Records, 5, 0xFFFF};
  gBootOptions.Built = TRUE;
  const struct {
    uint16_t N;
    UINT8 Hide;
    BOOT_OPTION_RECORD *Current;
    uint8_t Count;
  } Cases[] = {{1, 0, &Records[3], 4}, {0, 0, &Records[1], 2}, {2, 0, &Records[4], 3},
               {2, 1, &Records[4], 3},  // past the last shown one: unchanged
               {1, 1, &Records[3], 4}};
  for (const auto &C : Cases) {
    gBootOptions.HideHiddenBootOptions = C.Hide;
    LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_LEGACY_GROUP), C.N);
    EXPECT_FALSE(RunSpecialControlAction(Special));
    EXPECT_EQ(CurrentLegacyGroup(), C.Current) << C.N;
    EXPECT_EQ(Cached(VAR_INDEX_LEGACY_GROUP_COUNT), (Bytes{C.Count, 0})) << C.N;
  }
  gBootOptions.Boot = {};
  ResetLegacyOrderState();
}

VOID EFIAPI FakeDriveStatus(VOID *Config, UINTN Size, UINT16 Index) {
  auto *B = (UINT8 *)Config;
  B[0] = (UINT8)Index;
  B[Size - 1] = 0xEE;
}

TEST_F(SpecialActionsTest, DriveSecurityRefreshesTheCopyOfItsVariable) {
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_DRIVE_SECURITY), 5);
  Bytes Before(16, 0);
  Before[3] = 0x33;
  ASSERT_EQ(SetVariableValue(VAR_INDEX_DRIVE_SECURITY, 0, 16, Before.data()), EFI_SUCCESS);
  // Without a drive the copy stays as it was.
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(Cached(VAR_INDEX_DRIVE_SECURITY), Before);
  gSpecialActionExternals.GetHddSecurityStatus = FakeDriveStatus;
  EXPECT_FALSE(RunSpecialControlAction(Special));
  Bytes After = Before;
  After[0] = 5;
  After[15] = 0xEE;
  EXPECT_EQ(Cached(VAR_INDEX_DRIVE_SECURITY), After);
}

TEST_F(SpecialActionsTest, DriverHealthKindsAndUnknownKindsGiveFalse) {
  // Without a driver-health driver the node count written is 0.
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_DRIVER_HEALTH), 0);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  Bytes Count;
  ASSERT_TRUE(host::HostGetVariable(DRIVER_HEALTH_COUNT_VARIABLE_NAME, DRIVER_HEALTH_COUNT_VARIABLE_GUID, &Count));
  EXPECT_EQ(Count, Bytes(8, 0));
  // A node past the empty list does nothing.
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_HEALTH_NODE), 4);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  for (uint32_t Kind : {0u, 4u, 5u, 0x10001u}) {
    LoadOne(Record(SPECIAL_FLAG_BY_KIND, Kind, u"\\a.efi"), 1);
    EXPECT_FALSE(RunSpecialControlAction(Special)) << Kind;
  }
  // Without a flag the record asks for nothing.
  LoadOne(Record(0, SPECIAL_KIND_BOOT_ENTRY, u"\\a.efi"), 1);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, Events{});
}

struct LaunchCase {
  const char *What;
  uint8_t Flags;
  std::u16string Paths;
  std::vector<EFI_STATUS> Results;
  bool Result;
  Events Expected;
};

TEST_F(SpecialActionsTest, LaunchesTryTheFirmwareFileThenEachPathAndWarnOnceWhenNothingStarted) {
  const EFI_STATUS Ok = EFI_SUCCESS, Denied = EFI_SECURITY_VIOLATION, Missing = EFI_NOT_FOUND;
  const uint8_t Fw = SPECIAL_FLAG_FIRMWARE_FILE, Files = SPECIAL_FLAG_FILE_PATHS;
  const LaunchCase Cases[] = {
      {"firmware file starts", Fw, u"\\a.efi", {Ok}, true, {"firmware own"}},
      {"firmware file refused", Fw, u"\\a.efi", {Denied}, false, {"firmware own", "box 72/73"}},
      {"first path starts", Files, u"\\a.efi|\\b.efi", {Ok}, true, {"file \\a.efi"}},
      {"second path starts",
       Files,
       u"\\a.efi|\\b.efi|\\c.efi",
       {Missing, Ok},
       true,
       {"file \\a.efi", "file \\b.efi"}},
      {"every path fails",
       Files,
       u"\\a.efi|\\b.efi",
       {Denied, Missing},
       false,
       {"file \\a.efi", "file \\b.efi", "box 72/73"}},
      {"empty paths are skipped", Files, u"|\\a.efi||", {Missing}, false, {"file \\a.efi", "box 72/73"}},
      {"no path at all", Files, u"", {}, false, {}},
      {"firmware file first, then the paths",
       Fw | Files,
       u"\\a.efi|\\b.efi",
       {Denied, Missing, Ok},
       true,
       {"firmware own", "file \\a.efi", "file \\b.efi"}},
      {"a started firmware file leaves the paths", Fw | Files, u"\\a.efi", {Ok}, true, {"firmware own"}},
      {"everything fails",
       Fw | Files,
       u"\\a.efi",
       {Denied, Denied},
       false,
       {"firmware own", "file \\a.efi", "box 72/73"}},
  };
  for (const LaunchCase &C : Cases) {
    SCOPED_TRACE(C.What);
    WithScreen();
    LoadOne(Record(C.Flags, SPECIAL_KIND_BOOT_ENTRY, C.Paths), 1);
    gEvents.clear();
    gLaunchResults = C.Results;
    EXPECT_EQ(RunSpecialControlAction(Special), C.Result);
    EXPECT_EQ(gEvents, C.Expected);
    // The console is cleared once, before the first launch.
    size_t Clears = 0;
    for (host::TextCallKind K : ConsoleCalls()) Clears += K == host::TextCallKind::ClearScreen;
    EXPECT_EQ(Clears, C.Expected.empty() ? 0u : 1u);
    // A failure puts back the screen from before the launches.
    bool Warned = !C.Expected.empty() && C.Expected.back() == "box 72/73";
    EXPECT_EQ(gTextScreen.Live->Cell[0], Warned ? u'S' : (C.Expected.empty() ? u'S' : u'#'));
    ReleaseTextScreen();
    host::UninstallTextConsole();
  }
}

TEST_F(SpecialActionsTest, AnUnterminatedPathFieldEndsAtItsLastCharacter) {
  // Forty characters fill the field; the flags byte follows at once.
  std::u16string Full(SPECIAL_RECORD_PATH_CHARS, u'A');
  Full[0] = u'\\';
  LoadOne(Record(SPECIAL_FLAG_FILE_PATHS, 0, Full), 1);
  ASSERT_EQ(Full.size(), 40u);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, (Events{"file " + std::string(Full.begin(), Full.end()), "box 72/73"}));

  // Two paths, the second running to the field's end.
  std::u16string Two = u"\\x|" + std::u16string(SPECIAL_RECORD_PATH_CHARS - 3, u'B');
  LoadOne(Record(SPECIAL_FLAG_FILE_PATHS, 0, Two), 1);
  gEvents.clear();
  EXPECT_FALSE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, (Events{"file \\x", "file " + std::string(37, 'B'), "box 72/73"}));

  CHAR16 Path[SPECIAL_RECORD_PATH_CHARS + 1];
  const UINT8 *Rec = nullptr;
  ASSERT_NE(GetConditionCompareValue(Special, &Rec), SPECIAL_VALUE_NONE);
  EXPECT_TRUE(GetSpecialRecordPath(Rec, 1, Path));
  EXPECT_EQ(Narrow(Path), std::string(37, 'B'));
  EXPECT_FALSE(GetSpecialRecordPath(Rec, 2, Path));
  EXPECT_EQ(Path[0], 0);
}

TEST_F(SpecialActionsTest, ARecordTooShortForItsFieldsIsNotActedOn) {
  // Cut before the kind, followed by another record, and as the last record.
  for (bool Last : {false, true}) {
    SCOPED_TRACE(Last ? "last record" : "followed by another");
    std::vector<Bytes> Records = {Record(SPECIAL_FLAG_FILE_PATHS, 0, u"\\a.efi", 100)};
    if (!Last) Records.push_back(Record(SPECIAL_FLAG_FILE_PATHS, 0, u"\\b.efi", 104, kOtherGuid));
    Load(Records, 1);
    const UINT8 *Rec = nullptr;
    ASSERT_NE(GetConditionCompareValue(Special, &Rec), SPECIAL_VALUE_NONE);
    EXPECT_EQ(SpecialRecordSize(Rec), 100u);
    EXPECT_FALSE(RunSpecialControlAction(Special));
    EXPECT_EQ(gEvents, Events{});
  }
  // A whole record right before another is acted on.
  Load({Record(SPECIAL_FLAG_FILE_PATHS, 0, u"\\a.efi"), Record(0, 0, u"", 104, kOtherGuid)}, 1);
  const UINT8 *Rec = nullptr;
  ASSERT_NE(GetConditionCompareValue(Special, &Rec), SPECIAL_VALUE_NONE);
  EXPECT_EQ(SpecialRecordSize(Rec), 104u);
  gLaunchResults = {EFI_SUCCESS};
  EXPECT_TRUE(RunSpecialControlAction(Special));
  EXPECT_EQ(gEvents, Events{"file \\a.efi"});
  // A record outside the loaded blob has no known size.
  UINT8 Outside[SPECIAL_RECORD_MIN_SIZE] = {};
  EXPECT_EQ(SpecialRecordSize(Outside), 0u);
  EXPECT_EQ(SpecialRecordSize(nullptr), 0u);
}

struct BoxCall {
  std::string Title, Message;
  UINT8 Type;
};
std::vector<BoxCall> gPostBoxes;
EFI_STATUS EFIAPI RecordPostBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice) {
  gPostBoxes.push_back({Narrow(Title), Narrow(Message), Type});
  if (Choice != nullptr) *Choice = 0;
  return EFI_SUCCESS;
}

TEST_F(SpecialActionsTest, TheOwnLaunchesFailWithoutVolumesAndTheWarningGoesThroughThePostServices) {
  WithStrings();
  POST_SERVICES_PROTOCOL Post{};
  Post.PostShowMessageBox = RecordPostBox;
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Post), EFI_SUCCESS);
  ResetSpecialActionExternals();
  gPostBoxes.clear();
  LoadOne(Record(SPECIAL_FLAG_FIRMWARE_FILE | SPECIAL_FLAG_FILE_PATHS, 0, u"\\a.efi|\\b.efi"), 1);
  EXPECT_FALSE(RunSpecialControlAction(Special));
  ASSERT_EQ(gPostBoxes.size(), 1u);
  EXPECT_EQ(gPostBoxes[0].Title, "WARNING");
  EXPECT_EQ(gPostBoxes[0].Message.rfind("The Secure Boot is enabled to prevent untrusted", 0), 0u);
  EXPECT_EQ(gPostBoxes[0].Type, 1);
  // The firmware update is not in this build: the action only logs.
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOARD_ACTION), BOARD_ACTION_FIRMWARE_UPDATE);
  EXPECT_TRUE(RunSpecialControlAction(Special));
  EXPECT_EQ(gPostBoxes.size(), 1u);
  EXPECT_EQ(Bs->UninstallProtocolInterface(Handle, &Guid, &Post), EFI_SUCCESS);
}

struct ConfirmCase {
  uint16_t Action;
  std::string Box;
  Events Signals;  // when confirmed
  bool ExitRequested, ResetRequired;
};

TEST_F(SpecialActionsTest, TheOwnConfirmationsAskTheirBoxAndRunTheExitActionWhenConfirmed) {
  const ConfirmCase Cases[] = {
      {BOARD_ACTION_SAVE_AND_EXIT, "confirm 40/42", {"saved"}, true, true},
      {BOARD_ACTION_SAVE_EXIT_POPUP, "confirm 40/42", {"saved"}, true, true},
      {BOARD_ACTION_EXIT_WITHOUT_SAVING, "confirm 48/49", {"discarded"}, false, false},
      {BOARD_ACTION_RESET_WITHOUT_SAVING, "confirm 50/51", {"discarded"}, true, true},
      {BOARD_ACTION_SAVE_VALUES, "confirm 46/47", {"saved"}, false, false},
      {BOARD_ACTION_LOAD_PREVIOUS_VALUES, "confirm 32/33", {"discarded"}, false, false},
      {BOARD_ACTION_LOAD_OPTIMIZED_DEFAULTS, "confirm 37/39", {"defaults"}, false, true},
      {BOARD_ACTION_SAVE_USER_DEFAULTS, "confirm 52/47", {}, false, false},
      {BOARD_ACTION_RESTORE_USER_DEFAULTS, "confirm 53/54", {}, false, false},
  };
  for (const ConfirmCase &C : Cases) {
    for (UINTN Answer : {(UINTN)1, (UINTN)CONFIRM_BOX_YES}) {
      SCOPED_TRACE(C.Box + (Answer == CONFIRM_BOX_YES ? " confirmed" : " cancelled"));
      LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOARD_ACTION), C.Action);
      FreePool(gVariableStore.StdDefaults.Entries);
      gVariableStore.StdDefaults = {(SETUP_VARIABLE_ENTRY *)AllocateZeroPool(kVariableCount *
                                                                              sizeof(SETUP_VARIABLE_ENTRY)),
                                    kVariableCount};
      FreeModuleState("gSaveActions");
      gEvents.clear();
      size_t SignalsBefore = Signals().size();
      gBoxAnswer = Answer;
      EXPECT_TRUE(RunSpecialControlAction(Special));
      EXPECT_EQ(gEvents, Events{C.Box});
      bool Yes = Answer == CONFIRM_BOX_YES;
      Events Sent = Signals();
      Sent.erase(Sent.begin(), Sent.begin() + (long)SignalsBefore);
      EXPECT_EQ(Sent, Yes ? C.Signals : Events{});
      EXPECT_EQ(gSaveActions.SetupExitRequested, Yes && C.ExitRequested);
      EXPECT_EQ(gSaveActions.SetupResetRequired, Yes && C.ResetRequired);
    }
  }
}

TEST_F(SpecialActionsTest, UserDefaultsAreSavedIntoTheirSnapshotAndRestoredFromIt) {
  LoadOne(Record(SPECIAL_FLAG_BY_KIND, SPECIAL_KIND_BOARD_ACTION), BOARD_ACTION_SAVE_USER_DEFAULTS);
  UINT16 Value = 0x4321;
  ASSERT_EQ(SetVariableValue(kSpecialVariable, 0, 2, &Value), EFI_SUCCESS);
  EXPECT_TRUE(RunSpecialControlAction(Special));
  EXPECT_FALSE(Cached(VAR_INDEX_USER_DEFAULTS).empty());
  Value = 0;
  ASSERT_EQ(SetVariableValue(kSpecialVariable, 0, 2, &Value), EFI_SUCCESS);
  // The condition's value selects the action; the snapshot stays in the cache.
  Ifr_[6] = BOARD_ACTION_RESTORE_USER_DEFAULTS;
  EXPECT_TRUE(RunSpecialControlAction(Special));
  EXPECT_EQ(Cached(kSpecialVariable), (Bytes{0x21, 0x43}));
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  EXPECT_EQ(gEvents, (Events{"confirm 52/47", "confirm 53/54"}));
}

}  // namespace
