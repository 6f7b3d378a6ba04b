// Drive security on simulated drives: the list and its names, the POST unlock
// prompt with its user and master attempts, the arrival notification, the
// state for the setup pages, setting, verifying and clearing a password, and
// the freeze lock before boot.
#include "boot/DriveSecurity.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PasswordTestKit.h"
#include "SignalRecorder.h"
#include "boot/ControlActions.h"
#include "boot/PasswordPrompt.h"
#include "core/Trace.h"
#include "storage/Storage.h"

namespace {

using namespace pwtest;

std::vector<std::pair<UINT16, UINT16>> gBoxes;
VOID EFIAPI RecordBox(UINT16 Title, UINT16 Text) { gBoxes.push_back({Title, Text}); }

class DriveSecurityTest : public PasswordConsoleTest {
 protected:
  DriveSecurityTest() {
    char Pattern[] = "/tmp/x900-drive-security-XXXXXX";
    if (mkdtemp(Pattern) != nullptr) Folder = Pattern;
    gBoxes.clear();
    gSpecialActionExternals.ShowMessageBox = RecordBox;
  }
  ~DriveSecurityTest() override {
    std::error_code Ec;
    std::filesystem::remove_all(Folder, Ec);
  }

  // A drive with the security feature: locked with a user password when one
  // is given, the master one usable when given.
  EFI_HANDLE AddDrive(host::DriveKind Kind, uint16_t Port, const std::string &User = "",
                      const std::string &Master = "", const std::string &Model = "KVT SATA SSD") {
    host::DriveConfig C;
    C.Kind = Kind;
    C.Port = Port;
    C.Folder = Folder;
    C.Model = Model;
    C.Security.Enabled = C.Security.Locked = !User.empty();
    C.Security.UserPassword = User;
    C.Security.MasterPassword = Master;
    EFI_HANDLE Partition = host::AddFolderDrive(C);
    EXPECT_NE(Partition, nullptr) << host::LastDriveError();
    host::DriveHandles H;
    EXPECT_TRUE(host::GetDriveHandles(Partition, &H));
    return H.Disk;
  }
  static host::AtaSecurityState State(EFI_HANDLE Disk) {
    host::AtaSecurityState S;
    EXPECT_TRUE(host::GetDriveSecurity(Disk, &S));
    return S;
  }
  std::u16string Text(UINT16 Id) {
    PoolPtr<CHAR16> T(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, nullptr));
    return T ? std::u16string((const char16_t *)T.Get()) : u"<none>";
  }
  static int DriveTrace(const std::string &Text) {
    int N = 0;
    for (const std::string &L : host::TraceLinesOfKind("drive")) N += L.find(Text) != std::string::npos;
    return N;
  }
  // Variable 6 in the cache as the setup page has it, after the drives'
  // arrival made IDESecDev.
  void StartCache() {
    EFI_GUID G = IDE_SECURITY_DEVICE_VARIABLE_GUID;
    std::vector<uint8_t> Zeros(IDE_SECURITY_DEVICE_SIZE, 0);
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"IDESecDev", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                               Zeros.size(), Zeros.data()),
              EFI_SUCCESS);
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    RefreshHddSecurityPage();
  }
  CONTROL_INFO Control(UINT16 Question) {
    CONTROL_INFO C{};
    C.VariableIndex = VAR_INDEX_DRIVE_SECURITY;
    C.QuestionId = Question;
    return C;
  }

  std::string Folder;
};

TEST_F(DriveSecurityTest, DrivesAreListedWithTheirNamesAndKeepTheirRecords) {
  AddDrive(host::DriveKind::SataDisk, 2, "DISKPASS");
  AddDrive(host::DriveKind::NvmeDisk, 0, "", "", "NVME DISK");
  host::DriveConfig Plain;
  Plain.Kind = host::DriveKind::SataDisk;
  Plain.Port = 3;
  Plain.Folder = Folder;
  Plain.Security.Supported = false;
  ASSERT_NE(host::AddFolderDrive(Plain), nullptr);
  ASSERT_EQ(EnumerateSecurityDevices(), 2);
  HDD_SECURITY_DEVICE *Sata = GetSecurityDevice(0), *Nvme = GetSecurityDevice(1);
  ASSERT_NE(Sata, nullptr);
  ASSERT_NE(Nvme, nullptr);
  EXPECT_EQ(GetSecurityDevice(2), nullptr);
  EXPECT_EQ(Text(Sata->DisplayNameId), u"P2:KVT SATA SSD");
  EXPECT_EQ(Text(Sata->ModelNameId), u"KVT SATA SSD");
  EXPECT_EQ(Text(Nvme->DisplayNameId), u"NVME DISK");
  EXPECT_EQ(Sata->Locked, 1);
  EXPECT_EQ(Nvme->Locked, 0);
  EXPECT_EQ(Sata->Protocol->DeviceCountAddress, (VOID *)&gDriveSecurity.DeviceCount);
  EXPECT_EQ(Sata->Protocol->DeviceListAddress, (VOID *)gDriveSecurity.Devices);
  // A new drive: the others keep their records (flags and all).
  Sata->Prompted = 1;
  AddDrive(host::DriveKind::SataDisk, 4, "", "", "THIRD");
  ASSERT_EQ(EnumerateSecurityDevices(), 3);
  EXPECT_EQ(GetSecurityDevice(0)->Prompted, 1);
  EXPECT_EQ(Text(GetSecurityDevice(2)->DisplayNameId), u"P4:THIRD");
}

// A drive-security instance of another bus, on a handle of its own.
EFI_STATUS EFIAPI FakeStatus(HDD_SECURITY_PROTOCOL *, UINT16 *Status) {
  *Status = HDD_SECURITY_SUPPORTED;
  return EFI_SUCCESS;
}

TEST_F(DriveSecurityTest, OnlyDrivesOnPciAreListedAndAnUnknownBusIsNamedByItsNumber) {
  struct Fake {
    std::vector<uint8_t> Path;
    HDD_SECURITY_PROTOCOL Protocol{};
    EFI_HANDLE Handle = nullptr;
  };
  // VenHw(...) alone, then PciRoot(0x0)/Pci(0x1F,0x2).
  std::vector<uint8_t> Vendor = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, 20, 0};
  Vendor.resize(20, 0x5A);
  std::vector<uint8_t> Pci = {ACPI_DEVICE_PATH, ACPI_DP, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0,
                              HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, 2, 0x1F};
  Fake Fakes[2];
  Fakes[0].Path = Vendor;
  Fakes[1].Path = Pci;
  for (Fake &F : Fakes) {
    F.Path.insert(F.Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
    F.Protocol.ReturnSecurityStatus = FakeStatus;
    F.Protocol.BusType = HDD_SECURITY_BUS_IDE;
    memset(F.Protocol.ModelNumber, ' ', sizeof F.Protocol.ModelNumber);
    memcpy(F.Protocol.ModelNumber, "FAKE MODEL", 10);
    EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID, HddGuid = HDD_SECURITY_PROTOCOL_GUID;
    ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&F.Handle, &PathGuid, F.Path.data(), &HddGuid, &F.Protocol,
                                                    nullptr),
              EFI_SUCCESS);
  }
  ASSERT_EQ(EnumerateSecurityDevices(), 1);
  EXPECT_EQ(GetSecurityDevice(0)->Controller, Fakes[1].Handle);
  EXPECT_EQ(Text(GetSecurityDevice(0)->DisplayNameId), u"HDD0:FAKE MODEL");
}

struct UnlockCase {
  const char *What;
  std::string Master;
  std::vector<std::u16string> Keys;  // "\x1b" is Esc, every other entry is typed and ends with Enter
  bool Unlocked;
  int Denied;       // unlock attempts the drive refused
  bool MasterUsed;
};

TEST_F(DriveSecurityTest, ThePostPromptTriesTheUserPasswordThenTheMasterPassword) {
  const UnlockCase Cases[] = {
      {"the user password, typed in lower case", "", {u"diskpass"}, true, 0, false},
      {"two wrong, then the user password", "", {u"a", u"", u"b", u"", u"DISKPASS"}, true, 2, false},
      {"three wrong user passwords and two wrong master ones", "MASTERPW",
       {u"a", u"", u"b", u"", u"c", u"", u"d", u"", u"e", u""}, false, 5, true},
      {"three wrong, then the master password", "MASTERPW", {u"a", u"", u"b", u"", u"c", u"", u"masterpw"}, true, 3,
       true},
      {"Esc goes to the master password at once", "MASTERPW", {u"\x1b", u"x", u"", u"MASTERPW"}, true, 1, true},
      {"Esc without a master password leaves the drive locked", "", {u"\x1b", u""}, false, 0, false},
  };
  uint16_t Port = 0;
  for (const UnlockCase &C : Cases) {
    EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, Port++, "DISKPASS", C.Master);
    ASSERT_EQ(EnumerateSecurityDevices(), Port);
    HDD_SECURITY_DEVICE *D = GetSecurityDevice(Port - 1);
    for (const std::u16string &K : C.Keys) K == u"\x1b" ? Esc() : Type(K);
    int DeniedBefore = DriveTrace("denied");
    PromptHddUnlockAtPost(D->DisplayNameId, D);
    EXPECT_EQ(State(Disk).Locked, !C.Unlocked) << C.What;
    EXPECT_EQ(D->Locked, C.Unlocked ? 0 : 1) << C.What;
    EXPECT_EQ(D->MasterUnlocked, C.Unlocked && C.MasterUsed ? 1 : 0) << C.What;
    EXPECT_EQ(DriveTrace("denied") - DeniedBefore, C.Denied) << C.What;
    EXPECT_EQ(State(Disk).AttemptsLeft, 5 - C.Denied) << C.What;
    // Nothing the drive was given is kept once it is unlocked.
    EXPECT_EQ(std::string((const char *)D->Password, 1), std::string(1, '\0')) << C.What;
  }
}

TEST_F(DriveSecurityTest, ADriveWhoseCountExpiredIsNotAskedAgain) {
  EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, 0, "DISKPASS", "MASTERPW");
  host::AtaSecurityState S = State(Disk);
  S.CountExpired = true;
  S.AttemptsLeft = 0;
  ASSERT_EQ(host::SetDriveSecurity(Disk, S), EFI_SUCCESS);
  HDD_SECURITY_DEVICE *D = GetSecurityDevice(0);
  ASSERT_NE(D, nullptr);
  Key(0, u'\r');  // for the power-cycle message
  PromptHddUnlockAtPost(D->DisplayNameId, D);
  EXPECT_TRUE(State(Disk).Locked);
  EXPECT_EQ(DriveTrace("security unlock"), 0);
}

TEST_F(DriveSecurityTest, TheArrivalOfALockedDriveAsksForItsPasswordOnce) {
  SignalRecorder Signals({{DRIVE_UNLOCK_STARTS_SIGNAL_GUID, "starts"}, {DRIVE_UNLOCK_ENDS_SIGNAL_GUID, "ends"}});
  ASSERT_EQ(RegisterHddSecurityNotify(), 0);
  Type(u"diskpass");
  EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, 0, "DISKPASS");
  EXPECT_FALSE(State(Disk).Locked);
  EXPECT_EQ(Signals.Seen, (std::vector<std::string>{"starts", "ends"}));
  EFI_GUID Handled = HDD_SECURITY_HANDLED_GUID, Done = HDD_SECURITY_ROUND_DONE_GUID;
  VOID *I = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Disk, &Handled, &I), EFI_SUCCESS);
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  ASSERT_EQ(Bs->LocateHandleBuffer(ByProtocol, &Done, nullptr, &Count, &Handles), EFI_SUCCESS);
  EXPECT_EQ(Count, 1u);
  FreePool(Handles);
  EFI_GUID IdeGuid = IDE_SECURITY_DEVICE_VARIABLE_GUID;
  std::vector<uint8_t> Ide(IDE_SECURITY_DEVICE_SIZE + 1);
  UINTN Size = Ide.size();
  ASSERT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)u"IDESecDev", &IdeGuid, nullptr, &Size, Ide.data()),
            EFI_SUCCESS);
  EXPECT_EQ(Size, (UINTN)IDE_SECURITY_DEVICE_SIZE);
  EXPECT_EQ(Ide[0], 1);
  // Another locked drive arrives: only it is asked for; the first stays done.
  Type(u"SECOND");
  EFI_HANDLE Second = AddDrive(host::DriveKind::SataDisk, 1, "SECOND");
  EXPECT_FALSE(State(Second).Locked);
  EXPECT_EQ(Signals.Seen.size(), 4u);
  EXPECT_EQ(Bs->LocateHandleBuffer(ByProtocol, &Done, nullptr, &Count, &Handles), EFI_SUCCESS);
  EXPECT_EQ(Count, 1u) << "reinstalled, not installed again";
  FreePool(Handles);
}

TEST_F(DriveSecurityTest, TheStatusFillsOnlyTheFieldsThatFit) {
  EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, 0, "DISKPASS", "MASTERPW");
  EFI_GUID Items = BOARD_ITEM_CONTROL_VARIABLE_GUID;
  std::vector<uint8_t> Board(BOARD_ITEM_CONTROL_SIZE, 0);
  Board[BOARD_ITEM_MASTER_BYTE] = 1;
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"SIBoardItemControl", &Items, 7, Board.size(), Board.data()),
            EFI_SUCCESS);
  auto Field = [](const std::vector<uint8_t> &B, size_t At) { return B[At] | (B[At + 1] << 8); };
  std::vector<uint8_t> Config(HDD_CONFIG_SIZE + 2, 0xEE);
  GetHddSecurityStatus(Config.data(), HDD_CONFIG_SIZE, 0);
  EXPECT_EQ(Field(Config, 0), 0xEEEE) << "offset 0 is not the status's";
  EXPECT_EQ(Field(Config, HDD_CONFIG_SUPPORTED), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_ENABLED), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_LOCKED), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_FROZEN), 0);
  EXPECT_EQ(Field(Config, HDD_CONFIG_USER_PASSWORD), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_MASTER_UNLOCKS), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_SHOW_MASTER), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_BOARD_MASTER), 1);
  EXPECT_EQ(Field(Config, HDD_CONFIG_SIZE), 0xEEEE) << "nothing past the fields";
  // A buffer one byte short of a field leaves that field alone.
  std::vector<uint8_t> Short(HDD_CONFIG_SIZE, 0xEE);
  GetHddSecurityStatus(Short.data(), HDD_CONFIG_SIZE - 1, 0);
  EXPECT_EQ(Field(Short, HDD_CONFIG_SHOW_MASTER), 1);
  EXPECT_EQ(Field(Short, HDD_CONFIG_BOARD_MASTER), 0xEEEE);
  // Unlocked with the user password, the master item is no longer offered.
  ASSERT_EQ(UnlockDrive((const CHAR16 *)u"diskpass", GetSecurityDevice(0), TRUE, FALSE), EFI_SUCCESS);
  GetHddSecurityStatus(Config.data(), HDD_CONFIG_SIZE, 0);
  EXPECT_EQ(Field(Config, HDD_CONFIG_LOCKED), 0);
  EXPECT_EQ(Field(Config, HDD_CONFIG_SHOW_MASTER), 0);
  EXPECT_EQ(gDriveSecurity.DriveSecurityIndex, 0);
  (void)Disk;
}

TEST_F(DriveSecurityTest, APasswordIsClearedOnlyWithTheCurrentOneVerifiedJustBefore) {
  EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, 0);
  StartCache();
  CONTROL_INFO User = Control(HDD_USER_PASSWORD_QUESTION);
  // No password yet: nothing to verify, a new one is set in upper case.
  EXPECT_EQ(VerifyHddPassword(&User, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(SetHddPassword(&User, (const CHAR16 *)u"newpass"), EFI_SUCCESS);
  EXPECT_EQ(State(Disk).UserPassword, "NEWPASS");
  RefreshHddSecurityPage();
  // A password is set: without a text, or with a wrong one, nothing passes.
  EXPECT_EQ(VerifyHddPassword(&User, nullptr, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(VerifyHddPassword(&User, (const CHAR16 *)u"wrong", 0), EFI_UNSUPPORTED);
  EXPECT_EQ(VerifyHddPassword(&User, (const CHAR16 *)u"wrong", 1), EFI_UNSUPPORTED);
  // Clearing without the current password verified sends nothing.
  EXPECT_EQ(SetHddPassword(&User, (const CHAR16 *)u""), EFI_DEVICE_ERROR);
  EXPECT_TRUE(State(Disk).Enabled);
  EXPECT_EQ(VerifyHddPassword(&User, (const CHAR16 *)u"NewPass", 0), EFI_SUCCESS);
  EXPECT_EQ(SetHddPassword(&User, (const CHAR16 *)u""), EFI_SUCCESS);
  EXPECT_FALSE(State(Disk).Enabled);
  EXPECT_EQ(GetSecurityDevice(0)->Password[0], 0) << "the verified password is gone with the change";
  EXPECT_EQ(SetHddPassword(&User, (const CHAR16 *)u""), EFI_DEVICE_ERROR) << "and cannot clear again";
  // A control of another variable is not a drive password.
  CONTROL_INFO Other = User;
  Other.VariableIndex = VAR_INDEX_PASSWORD;
  EXPECT_EQ(SetHddPassword(&Other, (const CHAR16 *)u"x"), EFI_UNSUPPORTED);
}

TEST_F(DriveSecurityTest, TheMasterPasswordIsVerifiedOnlyWhereTheDriveTakesIt) {
  AddDrive(host::DriveKind::SataDisk, 0, "DISKPASS");
  StartCache();
  CONTROL_INFO Master = Control(19);
  EXPECT_EQ(VerifyHddPassword(&Master, (const CHAR16 *)u"anything", 1), EFI_UNSUPPORTED);
  CONTROL_INFO User = Control(HDD_USER_PASSWORD_QUESTION);
  EXPECT_EQ(VerifyHddPassword(&User, (const CHAR16 *)u"diskpass", 1), EFI_SUCCESS);
}

TEST_F(DriveSecurityTest, LockedOrUnknownDrivesTakeNoNewPassword) {
  EFI_HANDLE Disk = AddDrive(host::DriveKind::SataDisk, 0, "DISKPASS");
  EXPECT_FALSE(SetDrivePassword(0, (const CHAR16 *)u"OTHER", TRUE));
  EXPECT_EQ(State(Disk).UserPassword, "DISKPASS");
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_FALSE(SetDrivePassword(1, (const CHAR16 *)u"OTHER", TRUE));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].second, STR_HDD_PASSWORD_UNSUPPORTED);
}

TEST_F(DriveSecurityTest, AfterTheFreezeLockNoDriveCanBeUnlockedOrChanged) {
  EFI_HANDLE Open = AddDrive(host::DriveKind::SataDisk, 0);
  EFI_HANDLE Locked = AddDrive(host::DriveKind::SataDisk, 1, "DISKPASS");
  ASSERT_EQ(EnumerateSecurityDevices(), 2);
  GetSecurityDevice(0)->Password[0] = 'X';  // as if just verified
  FreezeLockAllDrives();
  EXPECT_EQ(gDriveSecurity.DrivesFrozen, 1);
  EXPECT_TRUE(State(Open).Frozen);
  EXPECT_FALSE(State(Locked).Frozen) << "a locked drive refuses the freeze";
  EXPECT_EQ(GetSecurityDevice(0)->Password[0], 0);
  EXPECT_FALSE(SetDrivePassword(0, (const CHAR16 *)u"NEW", TRUE));
  // The locked drive is not asked for any more.
  Type(u"DISKPASS");
  UnlockLockedDrivesAtPost();
  EXPECT_TRUE(State(Locked).Locked);
  EXPECT_EQ(GetSecurityDevice(1)->Prompted, 0);
}

}  // namespace
