#include <cstring>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "boot/BootFlow.h"
#include "boot/Handshake.h"
#include "console/PostOverride.h"
#include "core/Protocols.h"
#include "efi/protocols/SimpleFileSystem.h"

namespace {

// Every call the rows make into the launch code, recorded.
std::vector<std::string> gLaunches;

EFI_STATUS EFIAPI FakeLaunch(UINT16 Number, const UINT16 *Remaining, UINTN Count) {
  gLaunches.push_back("option " + std::to_string(Number) + (Remaining == nullptr ? " alone" : " with list") +
                      " " + std::to_string(Count));
  return EFI_LOAD_ERROR;
}
EFI_STATUS EFIAPI FakeRemovable(const CHAR16 *Path) {
  std::string Text;
  for (const CHAR16 *P = Path; *P != 0; P++) Text += (char)*P;
  gLaunches.push_back("removable " + Text);
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI FakeFile(const EFI_GUID *Guid) {
  const EFI_GUID Shell = BUILT_IN_SHELL_FILE_GUID;
  gLaunches.push_back(memcmp(Guid, &Shell, sizeof Shell) == 0 ? "shell" : "other file");
  return EFI_NOT_FOUND;
}
VOID EFIAPI OnBootFailureSignal(EFI_EVENT, VOID *) { gLaunches.push_back("signal"); }

// The platform's image protocol of row 0x0B: member 0 ends, member 8 hands out.
struct FakePlatformImage {
  EFI_STATUS(EFIAPI *Done)(VOID *);
  EFI_STATUS(EFIAPI *Get)(VOID *, UINTN *, UINTN *, VOID **);
};
EFI_STATUS gImageStatus = EFI_SUCCESS;
UINT8 gNotABitmap[8] = {'P', 'N', 'G'};
EFI_STATUS EFIAPI ImageDone(VOID *) {
  gLaunches.push_back("image done");
  return EFI_WARN_STALE_DATA;
}
EFI_STATUS EFIAPI ImageGet(VOID *, UINTN *X, UINTN *Y, VOID **Image) {
  gLaunches.push_back("image get");
  *X = 10;
  *Y = 20;
  *Image = gNotABitmap;
  return gImageStatus;
}

UINT8 gPasswords = 0;
UINT8 EFIAPI FakePasswords(VOID) { return gPasswords; }

// A page list of pages (class, subclass, form) over a formset list, laid out
// as the blob's tables are.
class PageTables {
 public:
  struct Page {
    UINT16 Class, SubClass, FormId;
  };
  explicit PageTables(const std::vector<Page> &Pages) : Bytes_(4096) {
    UINT8 *Base = Bytes_.data();
    auto *PageList = (SETUP_OFFSET_TABLE *)Base;
    PageList->Count = (UINT32)Pages.size();
    auto *Formsets = (SETUP_OFFSET_TABLE *)(Base + 1024);
    Formsets->Count = (UINT32)Pages.size();
    for (size_t I = 0; I < Pages.size(); I++) {
      UINT32 PageOffset = 256 + (UINT32)I * 40;
      ((UINT32 *)(PageList + 1))[I] = PageOffset;
      auto *P = (PAGE_INFO *)(Base + PageOffset);
      P->FormsetIndex = (UINT16)I;
      P->FormId = Pages[I].FormId;
      UINT32 FormsetOffset = 256 + (UINT32)I * 20;
      ((UINT32 *)(Formsets + 1))[I] = FormsetOffset;
      auto *F = (FORMSET_GUID_RECORD *)((UINT8 *)Formsets + FormsetOffset);
      F->Class = Pages[I].Class;
      F->SubClass = Pages[I].SubClass;
    }
    Saved_ = gSetupData;
    gSetupData.Base = Base;
    gSetupData.PageList = PageList;
    gSetupData.FormsetGuidList = Formsets;
  }
  ~PageTables() { gSetupData = Saved_; }

 private:
  std::vector<UINT8> Bytes_;
  SetupDataState Saved_{};
};

class BootFlowTest : public BootTest {
 protected:
  BootFlowTest() {
    gLaunches.clear();
    gPasswords = 0;
    ResetBootFlowState();
    ResetHandshakeState();
    ResetHandshakeLinks();
    gBootFlowLinks.LaunchBootOptionByNumber = FakeLaunch;
    gBootFlowLinks.BootRemovableMedia = FakeRemovable;
    gBootFlowLinks.BootFirmwareFile = FakeFile;
    gBootFlowLinks.InstalledPasswords = FakePasswords;
  }
  ~BootFlowTest() override {
    ResetBootFlowLinks();
    ResetBootFlowState();
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  void SetFlow(const CHAR16 *Name, const EFI_GUID &Guid, UINT32 Value) {
    EFI_GUID G = Guid;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof Value,
                                               &Value),
              EFI_SUCCESS);
  }
  void SetBootFlow(UINT32 Value) { SetFlow(u"BootFlow", BOOT_FLOW_VARIABLE_GUID, Value); }
  void SetTpmBootFlow(UINT32 Value) { SetFlow(u"TPMBootFlow", TPM_BOOT_FLOW_VARIABLE_GUID, Value); }
};

TEST_F(BootFlowTest, TheTableHoldsEachFlowOnceAndEndsWithItsEndRow) {
  const UINT32 Ids[] = {0, 0xA001, 0xA002, 1, 2, 9, 4, 0x0B, 0x0A, 6, 0x1005, 5, 7};
  size_t Rows = 0;
  while (gBootFlowTable[Rows].Id != BOOT_FLOW_END) Rows++;
  ASSERT_EQ(Rows, sizeof Ids / sizeof Ids[0]);
  for (size_t I = 0; I < Rows; I++) {
    EXPECT_EQ(gBootFlowTable[I].Id, Ids[I]) << I;
    EXPECT_EQ(FindBootFlowRecord(Ids[I]), &gBootFlowTable[I]);
    EXPECT_EQ(gBootFlowTable[I].MessageStringId, 0);
  }
  EXPECT_EQ(FindBootFlowRecord(3), nullptr);
  EXPECT_EQ(FindBootFlowRecord(BOOT_FLOW_END), nullptr);
}

TEST_F(BootFlowTest, ANonZeroTpmBootFlowWins) {
  EXPECT_EQ(ReadSelectedBootFlow(), 0u);  // neither exists
  SetBootFlow(6);
  EXPECT_EQ(ReadSelectedBootFlow(), 6u);
  SetTpmBootFlow(0);
  EXPECT_EQ(ReadSelectedBootFlow(), 6u);
  SetTpmBootFlow(7);
  EXPECT_EQ(ReadSelectedBootFlow(), 7u);
  ASSERT_EQ(BootFlowProcess(), EFI_NOT_STARTED);  // row 7 ran
  EXPECT_EQ(gHandshake.CurrentBootFlow, 7u);
  EXPECT_EQ(gPostServices.PostState, (UINT32)POST_STATE_CONSOLE_NOT_STARTED);  // row 6 did not
}

TEST_F(BootFlowTest, ABootFlowOfAnotherSizeIsNoFlow) {
  EFI_GUID G = BOOT_FLOW_VARIABLE_GUID;
  UINT8 Short = 6;
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"BootFlow", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &Short),
            EFI_SUCCESS);
  EXPECT_EQ(ReadSelectedBootFlow(), 0u);
  UINT64 Long = 6;
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"BootFlow", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, 8, &Long),
            EFI_SUCCESS);
  EXPECT_EQ(ReadSelectedBootFlow(), 0u);
}

TEST_F(BootFlowTest, ProcessingAnswersPerRow) {
  PageTables Pages({{0xF00C, 0, 1}, {1, 0, 0x2714}, {0x40, 0, 1}});
  struct Case {
    UINT32 Flow;
    EFI_STATUS Before;
    UINT8 SetupAsked;
    EFI_STATUS After;
    std::vector<std::string> Launches;  // after failure
  };
  const std::vector<Case> Cases = {
      {0, EFI_SUCCESS, 0, EFI_UNSUPPORTED, {}},
      {3, EFI_SUCCESS, 0, EFI_SUCCESS, {}},  // not in the table: a normal boot
      {1, EFI_UNSUPPORTED, 1, EFI_NOT_STARTED, {}},  // the page is handled before removable media
      {2, EFI_SUCCESS, 1, EFI_NOT_STARTED, {}},
      {9, EFI_SUCCESS, 0, EFI_NOT_STARTED, {}},  // its page does not exist
      {0xA001, EFI_SUCCESS, 1, EFI_NOT_STARTED, {}},
      {0x1005, EFI_SUCCESS, 0, EFI_UNSUPPORTED, {}},
      {5, EFI_NOT_STARTED, 0, EFI_NOT_STARTED, {}},
      {7, EFI_NOT_STARTED, 0, EFI_UNSUPPORTED, {"removable \\EFI\\BOOT\\BOOTX64.EFI", "shell"}},
      {0x0A, EFI_NOT_FOUND, 0, EFI_UNSUPPORTED, {}},
  };
  for (const Case &C : Cases) {
    ResetHandshakeState();
    ResetHandshakeLinks();
    ResetBootFlowState();
    SetBootFlow(C.Flow);
    EXPECT_EQ(BootFlowProcess(), C.Before) << "flow " << C.Flow;
    EXPECT_EQ(gHandshake.EnterSetupRequest, C.SetupAsked) << "flow " << C.Flow;
    gHandshake.EnterSetupRequest = 0;
    gLaunches.clear();
    EXPECT_EQ(BootFlowOnBootFailure(), C.After) << "flow " << C.Flow;
    EXPECT_EQ(gHandshake.EnterSetupRequest, C.SetupAsked) << "flow " << C.Flow << " after failure";
    EXPECT_EQ(gLaunches, C.Launches) << "flow " << C.Flow;
  }
}

TEST_F(BootFlowTest, APageMatchNeedsClassSubclassAndFormAndOpensTheFirstMatch) {
  PageTables Pages({{1, 1, 0x2714}, {1, 0, 0x2715}, {1, 0, 0x2714}, {1, 0, 0x2714}});
  BootFlowPageMatch(FindBootFlowRecord(0xA002));
  EXPECT_EQ(gHandshake.EnterSetupRequest, 1);
  EXPECT_EQ(gBootFlow.SetupStartPageValid, 1);
  EXPECT_EQ(gBootFlow.SetupStartPage, 2u);
}

TEST_F(BootFlowTest, APageRowWithoutSetupDataAsksForNothing) {
  SetBootFlow(0xA001);
  EXPECT_EQ(BootFlowProcess(), EFI_SUCCESS);
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
  EXPECT_EQ(BootFlowOnBootFailure(), EFI_NOT_STARTED);
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
}

TEST_F(BootFlowTest, SkippingTheWaitCancelsASetupRequest) {
  gHandshake.EnterSetupRequest = 1;
  SetBootFlow(5);
  EXPECT_EQ(BootFlowProcess(), EFI_NOT_STARTED);
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
}

TEST_F(BootFlowTest, TheBootMenuKeyEntersSetupUnlessTheUserPasswordBindsIt) {
  struct Case {
    UINT8 Passwords;
    UINT8 AccessLevel;
    bool Enters;
  };
  const Case Cases[] = {
      {0, 0, true},
      {PASSWORD_ADMIN_INSTALLED, 0, true},
      {PASSWORD_USER_INSTALLED, 0, false},  // only the user password
      {PASSWORD_USER_INSTALLED, 2, false},
      {PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED, 1, false},
      {PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED, 2, true},
      {PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED, 0, true},
  };
  SetBootFlow(6);
  for (const Case &C : Cases) {
    ResetHandshakeState();
    ResetHandshakeLinks();
    gPostServices.PostState = POST_STATE_HANDSHAKE;
    gPasswords = C.Passwords;
    gHandshake.SystemAccessLevel = C.AccessLevel;
    EXPECT_EQ(BootFlowProcess(), EFI_SUCCESS);
    EXPECT_EQ(gHandshake.EnterSetupRequest, C.Enters ? 1 : 0) << (int)C.Passwords << "/" << (int)C.AccessLevel;
    EXPECT_EQ(gPostServices.PostState, (UINT32)(C.Enters ? POST_STATE_BOOT_MENU_HOT_KEY : POST_STATE_HANDSHAKE));
  }
}

TEST_F(BootFlowTest, TheHotKeyRowBootsTheChosenOptionAlone) {
  SetBootFlow(0x0A);
  EXPECT_EQ(BootFlowProcess(), EFI_NOT_FOUND);
  EXPECT_TRUE(gLaunches.empty());
  gBootFlow.HotKeyBootOption = 3;
  EXPECT_EQ(BootFlowProcess(), EFI_LOAD_ERROR);  // the launch's status
  EXPECT_EQ(gLaunches, std::vector<std::string>{"option 3 alone 0"});
}

TEST_F(BootFlowTest, TheBootFailureIsSignalledBetweenRemovableMediaAndTheShell) {
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnBootFailureSignal, nullptr, &Event), EFI_SUCCESS);
  EFI_GUID Failure = BOOT_FAILURE_SIGNAL_GUID;
  VOID *Registration = nullptr;
  ASSERT_EQ(Bs->RegisterProtocolNotify(&Failure, Event, &Registration), EFI_SUCCESS);
  SetBootFlow(1);  // a page row: no removable media, no signal
  EXPECT_EQ(BootFlowOnBootFailure(), EFI_NOT_STARTED);
  EXPECT_TRUE(gLaunches.empty());
  SetBootFlow(7);
  EXPECT_EQ(BootFlowOnBootFailure(), EFI_UNSUPPORTED);
  EXPECT_EQ(gLaunches, (std::vector<std::string>{"removable \\EFI\\BOOT\\BOOTX64.EFI", "signal", "shell"}));
  Bs->CloseEvent(Event);
}

TEST_F(BootFlowTest, ThePlatformImageRowAsksTheProtocolAndEndsIt) {
  SetBootFlow(0x0B);
  EXPECT_EQ(BootFlowProcess(), EFI_NOT_FOUND);  // no protocol
  FakePlatformImage Image = {ImageDone, ImageGet};
  EFI_GUID Guid = PLATFORM_IMAGE_PROTOCOL_GUID;
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Image), EFI_SUCCESS);
  gImageStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(BootFlowProcess(), EFI_DEVICE_ERROR);
  EXPECT_EQ(gLaunches, std::vector<std::string>{"image get"});
  gLaunches.clear();
  gImageStatus = EFI_SUCCESS;
  EXPECT_EQ(BootFlowProcess(), EFI_WARN_STALE_DATA);  // the end member's status; not a BMP: not drawn
  EXPECT_EQ(gLaunches, (std::vector<std::string>{"image get", "image done"}));
  Bs->UninstallProtocolInterface(Handle, &Guid, &Image);
}

TEST_F(BootFlowTest, TheStandInsOfTheLinksBootNothing) {
  ResetBootFlowLinks();
  SetBootFlow(7);
  EXPECT_EQ(BootFlowOnBootFailure(), EFI_UNSUPPORTED);
  EXPECT_EQ(gBootFlowLinks.BootRemovableMedia(EFI_REMOVABLE_MEDIA_FILE_NAME), EFI_NOT_FOUND);
  EXPECT_EQ(gBootFlowLinks.InstalledPasswords(), 0);
}

TEST_F(BootFlowTest, TheViolationBoxShowsOnlyForItsStatuses) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  ASSERT_NE(host::InstallPostOverride(), nullptr);
  ShowSecureBootViolation(EFI_ACCESS_DENIED);
  ShowSecureBootViolationOnLoad(EFI_LOAD_ERROR);
  EXPECT_TRUE(host::PostOverrideCallsOf("OptionBox").empty());
  gPostServices.PostState = POST_STATE_HANDSHAKE;
  ShowSecureBootViolation(EFI_SECURITY_VIOLATION);
  ShowSecureBootViolationOnLoad(EFI_ACCESS_DENIED);
  auto Boxes = host::PostOverrideCallsOf("OptionBox");
  ASSERT_EQ(Boxes.size(), 2u);
  for (const auto &B : Boxes) {
    EXPECT_EQ(B.Args[2], 0u);  // no legend
    EXPECT_EQ(B.Args[3], 5u);  // flags
    EXPECT_EQ(B.Args[4], 4u);  // box type
    EXPECT_EQ(B.Args[6], 1u);  // one button
    EXPECT_EQ(B.Args[8], 0u);  // no hot keys
  }
  EXPECT_EQ(gPostServices.PostState, (UINT32)POST_STATE_HANDSHAKE);  // restored after the box
  host::UninstallPostOverride();
}

TEST_F(BootFlowTest, TheRawSectionReaderFreesTheHandlesAndReportsAMissingFile) {
  EFI_HANDLE *Handles = (EFI_HANDLE *)AllocatePool(2 * sizeof(EFI_HANDLE));
  Handles[0] = host::FirmwareImageHandle();  // no firmware volume on it
  Handles[1] = nullptr;
  EFI_GUID File = BUILT_IN_SHELL_FILE_GUID;
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  EXPECT_EQ(ReadRawSectionFromFvs(&File, &Buffer, &Size, 2, Handles), EFI_NOT_FOUND);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before - 1);
  EXPECT_EQ(ReadRawSectionFromFvs(&File, &Buffer, &Size, 0, nullptr), EFI_NOT_FOUND);
}

TEST_F(BootFlowTest, ConnectingPointsTheHandshakeAndTheTextScreensAtTheTable) {
  ConnectPostServices();
  EXPECT_EQ((VOID *)gHandshakeLinks.BootFlowProcess, (VOID *)BootFlowProcess);
  EXPECT_EQ((VOID *)gHandshakeLinks.BootFlowOnBootFailure, (VOID *)BootFlowOnBootFailure);
  EXPECT_EQ((VOID *)gTextUiExternals.ReadRawSectionFromFvs, (VOID *)ReadRawSectionFromFvs);
}

}  // namespace
