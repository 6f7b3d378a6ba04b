#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "FvBuilder.h"
#include "../engine/HiiFixture.h"
#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "SetupStringIds.h"
#include "StandAlone.h"
#include "boot/PostServices.h"
#include "core/FirmwareVolume.h"
#include "core/LegacyBios.h"
#include "core/StatusCode.h"
#include "core/Trace.h"
#include "efi/protocols/FormBrowser2.h"
#include "engine/browser/FormBrowser.h"
#include "driver/HookTable.h"
#include "driver/ModuleStates.h"
#include "driver/StandIns.h"
#include "driver/Startup.h"
#include "driver/Wiring.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Bytes = std::vector<uint8_t>;

const EFI_GUID kBlobGuid = SETUP_DATA_BLOB_SECTION_GUID;
const EFI_GUID kDecoyGuid = kDecoySectionGuid;
const EFI_GUID kDriverFile = SETUP_DRIVER_FILE_GUID;
const EFI_GUID kVolume = BOARD_FV_NAME_GUID;
const EFI_GUID kFormset = kTestFormsetGuid;
const EFI_GUID kOtherProtocol = {0x0C4E2A11, 0x9D3B, 0x4F5A, {0x8E, 0x71, 0x2B, 0x6C, 0x4D, 0x93, 0xA0, 0x55}};
EFI_GUID kPostGuid = POST_SERVICES_PROTOCOL_GUID;
EFI_GUID kBrowserGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
EFI_GUID kRefreshGuid = SCREEN_REFRESH_PROTOCOL_GUID;

Bytes Blob(uint16_t TitleId, uint16_t VersionId, bool WithVariables = true) {
  blobtool::BlobSpec S;
  S.MainFormsetGuid = kFormset;
  S.TitleId = TitleId;
  S.VersionId = VersionId;
  S.Formsets = {{kFormset, 0, 0, 0}};
  S.Pages = {blobtool::PageSpec{}};
  if (WithVariables) S.Variables = {{kFormset, u"Setup", 7, 1, 0x1000, 16}, {kFormset, u"Other", 7, 2, 0x1000, 4}};
  return blobtool::BuildBlob(S);
}

// A console output that only counts the calls of the clean-up.
struct CountingConOut {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol{};
  static inline int Resets, Clears, CursorOffs;
  static EFI_STATUS EFIAPI Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, BOOLEAN Extended) {
    EXPECT_FALSE(Extended);
    Resets++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Clear(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *) {
    Clears++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Cursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, BOOLEAN Visible) {
    if (!Visible) CursorOffs++;
    return EFI_SUCCESS;
  }
  CountingConOut() {
    Resets = Clears = CursorOffs = 0;
    Protocol.Reset = Reset;
    Protocol.ClearScreen = Clear;
    Protocol.EnableCursor = Cursor;
  }
};

// The earlier form browser another driver installed.
EFI_FORM_BROWSER2_PROTOCOL gEarlierBrowser = {nullptr, nullptr};
UINT8 gOtherInterface;

class StartupTest : public HiiTest {
 protected:
  StartupTest() {
    host::InstallStatusCodeProtocol();
    host::RegisterSimulatedImage("startuptest", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
  }
  ~StartupTest() override {
    if (St()->ConOut == &Out_.Protocol) St()->ConOut = nullptr;
    UseStandAloneSlots();
  }

  // Loads the driver from a volume whose driver file has Sections after its
  // image; with Strings, the loader installs the driver's package list.
  EFI_HANDLE LoadDriver(const std::vector<Bytes> &Sections, bool Strings = true) {
    std::vector<Bytes> All = {fvtool::Pe32Section(fvtool::SimulatedImage("startuptest"))};
    All.insert(All.end(), Sections.begin(), Sections.end());
    fvtool::VolumeSpec V;
    V.Name = kVolume;
    V.Name->Data1 += Volumes_++;
    V.Files.push_back({kDriverFile, EFI_FV_FILETYPE_DRIVER, 0, fvtool::JoinSections(All)});
    EFI_STATUS Status;
    EFI_HANDLE Fv = host::InstallFirmwareVolume(fvtool::BuildVolume(V), &Status);
    EXPECT_NE(Fv, nullptr);
    EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    EFI_DEVICE_PATH_PROTOCOL *FvPath = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(Fv, &DevicePathGuid, (VOID **)&FvPath), EFI_SUCCESS);
    Bytes Path((const uint8_t *)FvPath, (const uint8_t *)FvPath + DevicePathNodeLength(FvPath));
    MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File{};
    File.Header = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof File, 0}};
    File.FvFileName = kDriverFile;
    Path.insert(Path.end(), (const uint8_t *)&File, (const uint8_t *)&File + sizeof File);
    Path.insert(Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
    EFI_HANDLE Image = nullptr;
    EXPECT_EQ(
        Bs->LoadImage(FALSE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, &Image),
        EFI_SUCCESS);
    if (Strings) {
      std::vector<uint8_t> List(x900res::kSetupStringPackageList,
                                x900res::kSetupStringPackageList + x900res::kSetupStringPackageListSize);
      EXPECT_EQ(host::InstallImagePackageList(Image, List), EFI_SUCCESS);
    }
    return Image;
  }

  EFI_HANDLE StandardDriver(uint16_t TitleId = 0, uint16_t VersionId = 0) {
    return LoadDriver({fvtool::FreeformSection(kDecoyGuid, {1, 2, 3, 4}),
                       fvtool::FreeformSection(kBlobGuid, Blob(TitleId, VersionId))});
  }

  // Another driver's form browser, alone on its handle or beside another protocol.
  EFI_HANDLE InstallEarlierBrowser(bool Shared) {
    EFI_HANDLE Handle = nullptr;
    EFI_GUID Other = kOtherProtocol;
    if (Shared) {
      EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Other, EFI_NATIVE_INTERFACE, &gOtherInterface), 0u);
    }
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &kBrowserGuid, EFI_NATIVE_INTERFACE, &gEarlierBrowser), 0u);
    return Handle;
  }

  static VOID *Located(EFI_GUID *Guid) {
    VOID *Interface = nullptr;
    if (EFI_ERROR(Bs_()->LocateProtocol(Guid, nullptr, &Interface))) return nullptr;
    return Interface;
  }
  static EFI_BOOT_SERVICES *Bs_() { return host::Current().BootServices(); }

  // The index of the first trace line at or after From that holds Text; -1 when none does.
  static int FindLine(const std::string &Text, int From = 0) {
    const std::vector<std::string> &Lines = host::TraceLines();
    for (size_t I = From < 0 ? Lines.size() : (size_t)From; I < Lines.size(); I++)
      if (Lines[I].find(Text) != std::string::npos) return (int)I;
    return -1;
  }
  static std::string HandleOf(int Line) {
    if (Line < 0) return "";
    const std::string &L = host::TraceLines()[Line];
    size_t At = L.find("handle=#");
    return At == std::string::npos ? "" : L.substr(At + 8);
  }

  CountingConOut Out_;
  unsigned Volumes_ = 0;
};

TEST_F(StartupTest, InstallsTheThreeProtocolsOnOneHandleInPlaceOfTheEarlierBrowser) {
  EFI_HANDLE Earlier = InstallEarlierBrowser(false);
  EFI_HANDLE Image = StandardDriver();
  size_t Start = host::TraceLines().size();
  ASSERT_EQ(SetupDriverInit(Image, M.SystemTable()), EFI_SUCCESS);

  int Post = FindLine(" install 8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF", (int)Start);
  int Removed = FindLine(" uninstall B9D4C360-BCFB-4F9B-9298-53C136982258", Post);
  int Browser = FindLine(" install B9D4C360-BCFB-4F9B-9298-53C136982258", Removed);
  int Refresh = FindLine(" install 73905351-EB4D-4637-A83B-D1BF6C1C48EB", Browser);
  int Notified = FindLine("RegisterConsoleNotifications: 5 console arrival notifications registered: Success", Refresh);
  ASSERT_GE(Post, 0);
  ASSERT_GT(Removed, Post);
  ASSERT_GT(Browser, Removed);
  ASSERT_GT(Refresh, Browser);
  EXPECT_GT(Notified, Refresh);
  EXPECT_EQ(HandleOf(Browser), HandleOf(Post));
  EXPECT_EQ(HandleOf(Refresh), HandleOf(Post));
  EXPECT_NE(HandleOf(Removed), HandleOf(Post));

  // The earlier browser is gone with its handle; the system's own answers.
  EXPECT_EQ(Located(&kBrowserGuid), &gFormBrowser2Protocol);
  VOID *Interface = nullptr;
  EXPECT_NE(Bs->HandleProtocol(Earlier, &kBrowserGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Located(&kPostGuid), &gPostServicesProtocol);
  EXPECT_EQ(Located(&kRefreshGuid), &gScreenRefreshProtocol);
  for (const POST_NOTIFY_RECORD &R : gPostServices.Records) EXPECT_NE(R.Event, nullptr);
  EXPECT_NE(gPostServices.GraphicsOutputEvent, nullptr);
  EXPECT_EQ(gPostServices.PostState, (UINT32)POST_STATE_CONSOLE_NOT_STARTED);
}

TEST_F(StartupTest, FindsTheBlobInTheSecondFreeformSectionAndForcesTitleAndVersionIds) {
  struct Case {
    uint16_t Title, Version;
  };
  for (Case C : {Case{0, 0}, Case{7, 9}, Case{3, 4}}) {
    EFI_HANDLE Image = StandardDriver(C.Title, C.Version);
    size_t Start = host::TraceLines().size();
    ASSERT_EQ(SetupDriverInit(Image, M.SystemTable()), EFI_SUCCESS);
    int Second = FindLine("type=0x18 instance=1 status=EFI_SUCCESS", (int)Start);
    EXPECT_GT(Second, FindLine("type=0x18 instance=0 status=EFI_SUCCESS", (int)Start));
    ASSERT_NE(gSetupData.ScreenHeader, nullptr);
    EXPECT_EQ(gSetupData.ScreenHeader->TitleStringId, 3);
    EXPECT_EQ(gSetupData.ScreenHeader->VersionStringId, 4);
    EXPECT_NE(gVariableStore.SetupVariableCache.Entries, nullptr);
    EXPECT_EQ(SetupDriverCleanup(EFI_SUCCESS), EFI_SUCCESS);
  }
}

TEST_F(StartupTest, RegistersTheDriversOwnStringsAndConnectsTheTextScreens) {
  SetPlatformLang("fr-FR");
  ASSERT_EQ(SetupDriverInit(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  ASSERT_NE(gHiiStrings.SystemHiiHandle, nullptr);
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_CANCEL, nullptr)), u"Annuler");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_SETUP_TITLE, nullptr)),
            u"KVT UEFI BIOS Utility  (C) %04x");
  EXPECT_EQ(gTextUiExternals.GetStringWidth, &GetStringWidth);
  EXPECT_EQ(gTextUiExternals.PostState, &gPostServices.PostState);
  EXPECT_NE(gTextScreen.Live, nullptr);
  EXPECT_EQ(gTextScreen.Live->Attribute[0], 7);
}

TEST_F(StartupTest, WithoutItsPackageListTheDriverStartsWithoutStrings) {
  ASSERT_EQ(SetupDriverInit(LoadDriver({fvtool::FreeformSection(kBlobGuid, Blob(0, 0))}, false), M.SystemTable()),
            EFI_SUCCESS);
  EXPECT_EQ(gHiiStrings.SystemHiiHandle, nullptr);
  EXPECT_GE(FindLine("Setup strings registered: Unsupported"), 0);
  SetPlatformLang("en-US");
  EXPECT_EQ(Take(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, setupstrings::STR_OK, nullptr)), u"<none>");
  EXPECT_EQ(Located(&kPostGuid), &gPostServicesProtocol);
}

TEST_F(StartupTest, ALaterStartOnTheSameSystemKeepsTheFirstStartsTables) {
  ASSERT_EQ(SetupDriverInit(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  EFI_BOOT_SERVICES *First = M.BootServices();
  EFI_RUNTIME_SERVICES *FirstRt = M.RuntimeServices();
  EFI_HANDLE Second = StandardDriver();
  // The system table now names other (equivalent) service tables.
  EFI_BOOT_SERVICES Copy = *First;
  EFI_RUNTIME_SERVICES RtCopy = *FirstRt;
  M.SystemTable()->BootServices = &Copy;
  M.SystemTable()->RuntimeServices = &RtCopy;
  EFI_STATUS Status = SetupDriverInit(Second, M.SystemTable());
  M.SystemTable()->BootServices = First;
  M.SystemTable()->RuntimeServices = FirstRt;
  ASSERT_EQ(Status, EFI_SUCCESS);
  EXPECT_EQ(gDriverLib.BootServices, First);
  EXPECT_EQ(gDriverLib.RuntimeServices, FirstRt);
  EXPECT_EQ(gDriverLib.ImageHandle, Second);
  EXPECT_EQ(gStartup.ImageHandle, Second);
  // The second start's browser took the first one's place.
  EXPECT_EQ(Located(&kBrowserGuid), &gFormBrowser2Protocol);
}

TEST_F(StartupTest, CleanupReleasesWhatSetupBuiltOnceAndThenOnlyResetsTheConsole) {
  ASSERT_EQ(SetupDriverInit(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"Ok"), 38u);  // makes the glyph-width cache
  ASSERT_NE(gHiiStrings.GlyphWidthCache, nullptr);
  ASSERT_NE(gVariableStore.SetupVariableCache.Entries, nullptr);
  St()->ConOut = &Out_.Protocol;
  uint64_t Before = LiveBlocks();
  EXPECT_EQ(SetupDriverCleanup(EFI_ABORTED), EFI_ABORTED);
  uint64_t After = LiveBlocks();
  EXPECT_LT(After, Before);
  EXPECT_EQ(gVariableStore.SetupVariableCache.Entries, nullptr);
  EXPECT_EQ(gHiiStrings.GlyphWidthCache, nullptr);
  EXPECT_EQ(CountingConOut::Resets, 1);
  EXPECT_EQ(CountingConOut::Clears, 1);
  EXPECT_EQ(CountingConOut::CursorOffs, 1);
  // The second time nothing is left to free.
  EXPECT_EQ(SetupDriverCleanup(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(LiveBlocks(), After);
  EXPECT_EQ(CountingConOut::Resets, 2);
  EXPECT_EQ(CountingConOut::Clears, 2);
  EXPECT_EQ(CountingConOut::CursorOffs, 2);
  // The blob and the installed protocols stay.
  EXPECT_NE(gSetupData.Blob, nullptr);
  EXPECT_EQ(Located(&kPostGuid), &gPostServicesProtocol);
}

TEST_F(StartupTest, EarlyFailuresEndStartUpBeforeAnyProtocolIsInstalled) {
  struct Case {
    const char *What;
    std::vector<Bytes> Sections;
    EFI_STATUS Expected;
    bool CleanedUp;
  };
  const Case Cases[] = {
      {"no blob section", {fvtool::FreeformSection(kDecoyGuid, {1})}, EFI_NOT_FOUND, true},
      {"a damaged blob", {fvtool::FreeformSection(kBlobGuid, {1, 2, 3})}, EFI_VOLUME_CORRUPTED, true},
      {"no variables to cache", {fvtool::FreeformSection(kBlobGuid, Blob(0, 0, false))}, EFI_NOT_READY, false},
  };
  EFI_HANDLE Earlier = InstallEarlierBrowser(false);
  for (const Case &C : Cases) {
    St()->ConOut = &Out_.Protocol;
    CountingConOut::Resets = 0;
    EXPECT_EQ(SetupDriverInit(LoadDriver(C.Sections), M.SystemTable()), C.Expected) << C.What;
    EXPECT_EQ(CountingConOut::Resets, C.CleanedUp ? 1 : 0) << C.What;
    EXPECT_EQ(Located(&kPostGuid), nullptr) << C.What;
    EXPECT_EQ(Located(&kBrowserGuid), &gEarlierBrowser) << C.What;
    EXPECT_EQ(gPostServices.Records[0].Event, nullptr) << C.What;
  }
  VOID *Interface = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Earlier, &kBrowserGuid, &Interface), EFI_SUCCESS);
}

// The firmware unloads an image whose entry failed without freeing its pool:
// the entry frees what the modules allocated before it returns.
TEST_F(StartupTest, AFailedImageEntryLeavesNoPoolOfTheDriverBehind) {
  const std::vector<Bytes> Cases[] = {
      {fvtool::FreeformSection(kDecoyGuid, {1})},
      {fvtool::FreeformSection(kBlobGuid, {1, 2, 3})},
      {fvtool::FreeformSection(kBlobGuid, Blob(0, 0, false))},
  };
  for (const std::vector<Bytes> &Sections : Cases) {
    EFI_HANDLE Image = LoadDriver(Sections);
    uint64_t Before = LiveBlocks();
    ASSERT_TRUE(EFI_ERROR(DriverImageEntry(Image, M.SystemTable())));
    EXPECT_EQ(LiveBlocks(), Before);
    EXPECT_EQ(gTextScreen.Live, nullptr);
    EXPECT_EQ(gSetupData.Section, nullptr);
    ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  }
}

// Fails the Nth RegisterProtocolNotify from when it is armed.
struct NotifyFailure {
  static inline int Countdown;
  static EFI_STATUS EFIAPI Register(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration) {
    if (--Countdown == 0) return EFI_OUT_OF_RESOURCES;
    return Saved(Protocol, Event, Registration);
  }
  static inline EFI_REGISTER_PROTOCOL_NOTIFY Saved;
  EFI_BOOT_SERVICES *Table;
  NotifyFailure(EFI_BOOT_SERVICES *B, int N) : Table(B) {
    Countdown = N;
    Saved = B->RegisterProtocolNotify;
    B->RegisterProtocolNotify = Register;
  }
  ~NotifyFailure() { Table->RegisterProtocolNotify = Saved; }
};

TEST_F(StartupTest, ANotificationFailureTakesTheProtocolsBackAndPutsTheEarlierBrowserBack) {
  for (bool Shared : {false, true}) {
    EFI_HANDLE Earlier = InstallEarlierBrowser(Shared);
    EFI_HANDLE Image = StandardDriver();
    EFI_STATUS Status;
    {
      // The sixth registration is the last one, Graphics Output found again.
      NotifyFailure Fail(M.BootServices(), 6);
      Status = SetupDriverInit(Image, M.SystemTable());
    }
    EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES) << Shared;
    EXPECT_EQ(Located(&kPostGuid), nullptr);
    EXPECT_EQ(Located(&kRefreshGuid), nullptr);
    // The platform still has a form browser: the one it had.
    EXPECT_EQ(Located(&kBrowserGuid), &gEarlierBrowser) << Shared;
    UINTN Size = 0;
    EXPECT_EQ(Bs->LocateHandle(ByProtocol, &kBrowserGuid, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Size, sizeof(EFI_HANDLE));
    // Beside another protocol, the browser goes back onto its own handle.
    VOID *Interface = nullptr;
    if (Shared) {
      EXPECT_EQ(Bs->HandleProtocol(Earlier, &kBrowserGuid, &Interface), EFI_SUCCESS);
    }
    // The driver is unloaded after a failed start: none of its notifications stays.
    for (const POST_NOTIFY_RECORD &R : gPostServices.Records) EXPECT_EQ(R.Event, nullptr);
    EXPECT_EQ(gPostServices.GraphicsOutputEvent, nullptr);
    // Clean up for the next round.
    EFI_HANDLE Handle = nullptr;
    Size = sizeof Handle;
    ASSERT_EQ(Bs->LocateHandle(ByProtocol, &kBrowserGuid, nullptr, &Size, &Handle), EFI_SUCCESS);
    ASSERT_EQ(Bs->UninstallProtocolInterface(Handle, &kBrowserGuid, &gEarlierBrowser), EFI_SUCCESS);
    SetupDriverCleanup(EFI_SUCCESS);
  }
}

// Fails every InstallMultipleProtocolInterfaces.
EFI_STATUS EFIAPI RefuseInstall(EFI_HANDLE *, ...) { return EFI_OUT_OF_RESOURCES; }

TEST_F(StartupTest, WhenThePostServicesCannotBeInstalledTheEarlierBrowserStays) {
  InstallEarlierBrowser(false);
  EFI_HANDLE Image = StandardDriver();
  auto Saved = M.BootServices()->InstallMultipleProtocolInterfaces;
  M.BootServices()->InstallMultipleProtocolInterfaces = RefuseInstall;
  EFI_STATUS Status = SetupDriverInit(Image, M.SystemTable());
  M.BootServices()->InstallMultipleProtocolInterfaces = Saved;
  // The notifications are registered all the same, and their status is the result.
  EXPECT_EQ(Status, EFI_SUCCESS);
  EXPECT_EQ(Located(&kPostGuid), nullptr);
  EXPECT_EQ(Located(&kRefreshGuid), nullptr);
  EXPECT_EQ(Located(&kBrowserGuid), &gEarlierBrowser);
  for (const POST_NOTIFY_RECORD &R : gPostServices.Records) EXPECT_NE(R.Event, nullptr);
}

// The stand-ins' sections (driver/StandIns.h); a section that no stand-in
// uses any more is not there at all.
extern "C" __attribute__((weak)) const char __start_x900_stand_ins[], __stop_x900_stand_ins[];
extern "C" __attribute__((weak)) const char __start_x900_stand_in_data[], __stop_x900_stand_in_data[];

bool IsStandIn(const void *P) {
  auto In = [P](const char *Begin, const char *End) { return (const char *)P >= Begin && (const char *)P < End; };
  return In(__start_x900_stand_ins, __stop_x900_stand_ins) ||
         In(__start_x900_stand_in_data, __stop_x900_stand_in_data);
}

TEST_F(StartupTest, EverySlotIsWiredAndOnlyTheListedOnesToAStandIn) {
  ASSERT_EQ(SetupDriverInit(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  std::set<const void *> ListedSlots, ListedStandIns;
  for (UINTN I = 0; I < kNotBuiltYetCount; I++) {
    const NOT_BUILT_ENTRY &E = kNotBuiltYet[I];
    if (E.StandIn != nullptr) {
      EXPECT_TRUE(IsStandIn(E.StandIn)) << "entry " << I << " (" << E.Owner << ") is no stand-in";
      ListedStandIns.insert(E.StandIn);
    }
    if (E.Slot != nullptr) {
      EXPECT_EQ(*(const void *const *)E.Slot, E.StandIn) << "entry " << I << " (" << E.Owner << ")";
      ListedSlots.insert(E.Slot);
    }
  }
  for (UINTN S = 0; S < kSlotStructureCount; S++) {
    const SLOT_STRUCTURE &Structure = kSlotStructures[S];
    const void *const *Words = (const void *const *)Structure.Address;
    for (UINTN W = 0; W < Structure.Size / sizeof(void *); W++) {
      EXPECT_NE(Words[W], nullptr) << Structure.Name << " slot " << W << " is not wired";
      if (IsStandIn(Words[W])) {
        EXPECT_TRUE(ListedSlots.count(&Words[W])) << Structure.Name << " slot " << W << " holds an unlisted stand-in";
      }
    }
  }
  // The hook table's handlers: a stand-in among them is listed, and every
  // listed handler stand-in is still in the table.
  std::set<const void *> TableStandIns;
  for (const HOOK_GROUP *G = SetupHookTable; G->Id != HOOK_ID_END; G++) {
    EXPECT_NE((const void *)G->Entry.Void, nullptr) << std::hex << G->Id;
    for (UINT32 H = 0; H < G->HandlerCount; H++) {
      const void *Handler = (const void *)G->Handlers[H].Void;
      EXPECT_NE(Handler, nullptr) << std::hex << G->Id;
      if (!IsStandIn(Handler)) continue;
      EXPECT_TRUE(ListedStandIns.count(Handler)) << "hook " << std::hex << G->Id << " handler " << H;
      TableStandIns.insert(Handler);
    }
  }
  for (UINTN I = 0; I < kNotBuiltYetCount; I++) {
    const NOT_BUILT_ENTRY &E = kNotBuiltYet[I];
    if (E.Slot == nullptr && E.StandIn != nullptr && E.HookId == 0) {
      EXPECT_TRUE(TableStandIns.count(E.StandIn)) << "entry " << I << " is in no hook group";
    }
  }
}

// Two routines the boot code has and the modules below it once went without:
// the console's start reads the boot options' hot keys (and says so in
// BootOptionSupport), and the store finds the legacy BIOS when there is one.
TEST_F(StartupTest, TheConsoleStartLoadsTheHotKeysAndTheStoreFindsTheLegacyBios) {
  ASSERT_EQ(SetupDriverInit(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINT32 Support = 0;
  UINTN Size = sizeof Support;
  ASSERT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)u"BootOptionSupport", &Global, nullptr, &Size, &Support),
            EFI_NOT_FOUND);
  gTextUiExternals.LoadBootOptionHotKeys();
  ASSERT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)u"BootOptionSupport", &Global, nullptr, &Size, &Support),
            EFI_SUCCESS);
  EXPECT_EQ(Support & 1, 1u);

  EXPECT_EQ(gStoreExternals.LocateLegacyBios(), EFI_NOT_FOUND);
  ASSERT_NE(host::InstallLegacyBios({host::LegacyDevice{}}), nullptr);
  EXPECT_EQ(gStoreExternals.LocateLegacyBios(), EFI_SUCCESS);
}

TEST_F(StartupTest, TheImageEntryForgetsTheTablesWhenStartUpFails) {
  EFI_HANDLE Image = LoadDriver({});
  EXPECT_EQ(DriverImageEntry(Image, M.SystemTable()), EFI_NOT_FOUND);
  EXPECT_EQ(gDriverLib.SystemTable, nullptr);
  EXPECT_EQ(gDriverLib.BootServices, nullptr);
  ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(DriverImageEntry(StandardDriver(), M.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(gDriverLib.SystemTable, M.SystemTable());
}

TEST(StartupWithoutHii, AMissingHiiProtocolEndsStartUpWithItsStatus) {
  host::Machine M{host::MachineConfig{}};
  ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  ForgetModuleStates();
  EXPECT_EQ(SetupDriverInit(host::FirmwareImageHandle(), M.SystemTable()), EFI_NOT_FOUND);
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  EXPECT_EQ(M.BootServices()->LocateProtocol(&Guid, nullptr, &Interface), EFI_NOT_FOUND);
  EXPECT_EQ(gTextScreen.Live, nullptr);  // nothing after the HII protocols ran
  FreeModuleStates();
  UseStandAloneSlots();
}

}  // namespace
