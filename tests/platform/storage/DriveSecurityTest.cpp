// The drives' security feature set through the drive-security protocol: a
// locked drive refuses reads until unlocked, wrong passwords count down to
// "count expired", the master password, the freeze lock, and the trace.
#include <cstring>
#include <string>

#include "HddSecurityProtocol.h"
#include "StorageTestUtil.h"
#include "core/Trace.h"
#include "efi/protocols/DiskIo.h"

namespace storage_test {
namespace {

using host::DriveKind;

// Sends commands to a simulated disk through HDD_SECURITY_PROTOCOL and compares the outcome with
// three other views of it: the protocol's status word, the host's AtaSecurityState, and whether
// blocks and files can still be read. A test first adds a drive, which fills Disk and Partition;
// the command helpers then work on Disk, and TryReads on both. The protocol is looked up again for
// every command, so no helper keeps an interface pointer. Where a test needs a state the protocol
// cannot produce, such as locking again, it writes the host state directly.
class DriveSecurityTest : public StorageTest {
 protected:
  // A SATA drive whose user password is USERPASS; locked when asked.
  EFI_HANDLE AddProtected(bool Locked = true, const std::string &Master = "", bool MasterMaximum = false) {
    host::DriveConfig C;
    C.Kind = DriveKind::SataDisk;
    C.Model = "KVT SATA SSD";
    C.Security.Enabled = true;
    C.Security.Locked = Locked;
    C.Security.UserPassword = "USERPASS";
    C.Security.MasterPassword = Master;
    C.Security.MasterMaximum = MasterMaximum;
    // AddDrive yields the partition's handle, but the security protocol sits on the whole disk, so
    // the disk handle has to be looked up from it.
    Partition = AddDrive(C);
    host::DriveHandles H;
    EXPECT_TRUE(host::GetDriveHandles(Partition, &H));
    Disk = H.Disk;
    return Disk;
  }

  // Gives null when the handle carries no security protocol, which one test relies on. Status and
  // the command helpers use the result without a check, so Disk must be a drive that has the
  // protocol.
  HDD_SECURITY_PROTOCOL *Security(EFI_HANDLE H) {
    EFI_GUID G = HDD_SECURITY_PROTOCOL_GUID;
    VOID *I = nullptr;
    return Bs->HandleProtocol(H, &G, &I) == EFI_SUCCESS ? (HDD_SECURITY_PROTOCOL *)I : nullptr;
  }

  UINT16 Status() {
    // Starts with all bits set, so a call that succeeds without writing the word does not pass for
    // a drive with no flags.
    UINT16 W = 0xFFFF;
    EXPECT_EQ(Security(Disk)->ReturnSecurityStatus(Security(Disk), &W), EFI_SUCCESS);
    return W;
  }

  // A 32-byte password buffer, as the protocol takes it.
  struct Pw {
    // One byte longer than a password and zero-filled. The copy stops at HDD_PASSWORD_SIZE bytes,
    // so the last byte stays zero and short passwords are zero-padded: USERPASS fills 8 of the 33
    // bytes and leaves 25 zeros.
    UINT8 B[HDD_PASSWORD_SIZE + 1] = {};
    explicit Pw(const std::string &T) { memcpy(B, T.data(), std::min(T.size(), sizeof B - 1)); }
  };
  // Control chooses whether the text is tried as the user or the master password. The buffer lives
  // only for the duration of the call.
  EFI_STATUS Unlock(const std::string &T, UINT16 Control = HDD_PASSWORD_USER) {
    Pw P(T);
    return Security(Disk)->Unlock(Security(Disk), Control, P.B);
  }
  EFI_STATUS Set(const std::string &T, UINT16 Control = HDD_PASSWORD_USER) {
    Pw P(T);
    return Security(Disk)->SetPassword(Security(Disk), Control, P.B, 0);
  }
  EFI_STATUS Disable(const std::string &T, UINT16 Control = HDD_PASSWORD_USER) {
    Pw P(T);
    return Security(Disk)->DisablePassword(Security(Disk), Control, P.B);
  }
  EFI_STATUS Freeze() { return Security(Disk)->FreezeLock(Security(Disk)); }

  // Every way of reading the drive: its blocks, its partition, its files.
  struct Reads {
    // These are the results of the four reads, not handles, although two of them share their names
    // with the fixture's handles.
    EFI_STATUS Disk, Partition, DiskIo, Volume;
  };
  // Makes all four attempts whatever the earlier ones return. One 512-byte buffer serves them all
  // because only the statuses matter; the drive must have 512-byte blocks.
  Reads TryReads() {
    std::vector<uint8_t> Block(512);
    EFI_BLOCK_IO_PROTOCOL *D = BlockIo(Disk), *P = BlockIo(Partition);
    EFI_GUID DiskIoGuid = EFI_DISK_IO_PROTOCOL_GUID;
    EFI_DISK_IO_PROTOCOL *Io = nullptr;
    // The lookup has to succeed on a locked drive too: the interfaces stay installed and only the
    // reading fails.
    EXPECT_EQ(Bs->HandleProtocol(Disk, &DiskIoGuid, (VOID **)&Io), EFI_SUCCESS);
    Reads R;
    R.Disk = D->ReadBlocks(D, D->Media->MediaId, 0, 512, Block.data());
    R.Partition = P->ReadBlocks(P, P->Media->MediaId, 0, 512, Block.data());
    R.DiskIo = Io->ReadDisk(Io, D->Media->MediaId, 0, 16, Block.data());
    // Stays null when the volume refuses to open, so Close runs only on a root that was really
    // handed out.
    EFI_FILE_PROTOCOL *Root = nullptr;
    R.Volume = Sfs(Partition)->OpenVolume(Sfs(Partition), &Root);
    if (Root != nullptr) Root->Close(Root);
    return R;
  }

  // Replaced whenever a test adds another drive through AddProtected; the helpers then speak to
  // the newest one.
  EFI_HANDLE Disk = nullptr, Partition = nullptr;
};

TEST_F(DriveSecurityTest, ALockedDriveRefusesEveryReadUntilItsUserPasswordUnlocksIt) {
  Tmp.Write("drive/file.txt", "data");
  AddProtected();
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED | HDD_SECURITY_ENABLED | HDD_SECURITY_LOCKED);
  Reads Locked = TryReads();
  EXPECT_EQ(Locked.Disk, EFI_DEVICE_ERROR);
  EXPECT_EQ(Locked.Partition, EFI_DEVICE_ERROR);
  EXPECT_EQ(Locked.DiskIo, EFI_DEVICE_ERROR);
  EXPECT_EQ(Locked.Volume, EFI_DEVICE_ERROR);
  // A password is compared as the drive keeps it: case and all 32 bytes count.
  for (const char *Wrong : {"userpass", "USERPAS", "USERPASSX"}) EXPECT_EQ(Unlock(Wrong), EFI_DEVICE_ERROR) << Wrong;
  EXPECT_EQ(TryReads().Disk, EFI_DEVICE_ERROR);
  // The three wrong passwords used up three of the five attempts, so the right one is still
  // accepted here. After five wrong ones it would be refused.
  ASSERT_EQ(Unlock("USERPASS"), EFI_SUCCESS);
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED | HDD_SECURITY_ENABLED);
  Reads Unlocked = TryReads();
  EXPECT_EQ(Unlocked.Disk, EFI_SUCCESS);
  EXPECT_EQ(Unlocked.Partition, EFI_SUCCESS);
  EXPECT_EQ(Unlocked.DiskIo, EFI_SUCCESS);
  EXPECT_EQ(Unlocked.Volume, EFI_SUCCESS);
  EFI_FILE_PROTOCOL *F = nullptr;
  ASSERT_EQ(Open(Root(Partition), u"file.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "data");
  // A file opened while unlocked fails once the drive is locked again.
  host::AtaSecurityState S;
  ASSERT_TRUE(host::GetDriveSecurity(Disk, &S));
  // The state is read, changed in one field and written back, so the password and the attempt
  // count stay as the drive has them.
  S.Locked = true;
  ASSERT_EQ(host::SetDriveSecurity(Disk, S), EFI_SUCCESS);
  UINTN N = 4;
  char Buf[4];
  EXPECT_EQ(F->Read(F, &N, Buf), EFI_DEVICE_ERROR);
  F->Close(F);
}

// Five wrong passwords take AttemptsLeft from 5 through 4, 3, 2 and 1 to 0.
TEST_F(DriveSecurityTest, WrongPasswordsCountDownUntilTheCountExpires) {
  AddProtected();
  for (int Left = 4; Left >= 0; Left--) {
    EXPECT_EQ(Unlock("WRONG"), EFI_DEVICE_ERROR);
    host::AtaSecurityState S;
    ASSERT_TRUE(host::GetDriveSecurity(Disk, &S));
    EXPECT_EQ(S.AttemptsLeft, Left);
    // Compared in every round, so the flag must stay clear from 4 down to 1 and appear exactly at
    // 0.
    EXPECT_EQ((Status() & HDD_SECURITY_COUNT_EXPIRED) != 0, Left == 0);
  }
  // Expired: not even the right password, nor a disable, until a power cycle.
  EXPECT_EQ(Unlock("USERPASS"), EFI_DEVICE_ERROR);
  EXPECT_EQ(Status() & HDD_SECURITY_LOCKED, HDD_SECURITY_LOCKED);
  auto Lines = host::TraceLinesOfKind("drive");
  std::string All;
  // Joined into one text so that a search covers all lines and a failure can print the whole
  // trace.
  for (const std::string &L : Lines) All += L + "\n";
  EXPECT_NE(All.find("security unlock user SataDisk PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0) denied (4 attempts "
                     "left)"),
            std::string::npos)
      << All;
  EXPECT_NE(All.find("denied (0 attempts left)"), std::string::npos);
  // Once the count is used up the trace says "expired" instead of "denied", which tells a refusal
  // for the count from one for a wrong password.
  EXPECT_NE(All.find("security unlock user SataDisk PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0) expired"),
            std::string::npos);
}

// The master password opens the drive only if one is set and MasterMaximum is false. The extended
// flags must announce this before any attempt is made.
TEST_F(DriveSecurityTest, TheMasterPasswordUnlocksOnlyWhenTheCapabilityIsHigh) {
  struct Case {
    std::string Master;
    bool Maximum;
    UINT32 Flags;
    EFI_STATUS Unlocked;
  };
  const Case Cases[] = {
      {"MASTER", false, HDD_SECURITY_FLAG_MASTER_UNLOCKS | HDD_SECURITY_FLAG_USER_PASSWORD, EFI_SUCCESS},
      {"MASTER", true, HDD_SECURITY_FLAG_USER_PASSWORD, EFI_DEVICE_ERROR},
      {"", false, HDD_SECURITY_FLAG_USER_PASSWORD, EFI_DEVICE_ERROR},
  };
  for (const Case &C : Cases) {
    AddProtected(true, C.Master, C.Maximum);
    UINT32 Flags = 0;
    ASSERT_EQ(Security(Disk)->ReturnExtendedFlags(Security(Disk), &Flags), EFI_SUCCESS);
    EXPECT_EQ(Flags, C.Flags) << C.Master << C.Maximum;
    EXPECT_EQ(Unlock("MASTER", HDD_PASSWORD_MASTER), C.Unlocked) << C.Master << C.Maximum;
    // The user password never unlocks as the master one.
    EXPECT_EQ(Unlock("USERPASS", HDD_PASSWORD_MASTER), EFI_DEVICE_ERROR);
    // The next round adds a drive with the same device path, and two drives cannot share one, so
    // this one has to go first.
    ASSERT_EQ(host::RemoveDrive(Disk), EFI_SUCCESS);
  }
}

TEST_F(DriveSecurityTest, PasswordsAreSetAndDisabledOnlyOnAnUnlockedDrive) {
  host::DriveConfig C;
  C.Kind = DriveKind::NvmeDisk;
  Partition = AddDrive(C);
  host::DriveHandles H;
  ASSERT_TRUE(host::GetDriveHandles(Partition, &H));
  Disk = H.Disk;
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED);
  EXPECT_EQ(Unlock("ANY"), EFI_DEVICE_ERROR) << "nothing to unlock";
  EXPECT_EQ(Disable("ANY"), EFI_DEVICE_ERROR) << "nothing to disable";
  ASSERT_EQ(Set("NEWPASS"), EFI_SUCCESS);
  // Set, but not locked before the next power cycle.
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED | HDD_SECURITY_ENABLED);
  EXPECT_EQ(TryReads().Disk, EFI_SUCCESS);
  // A wrong password must leave the protection in place; the next line still needs the right one
  // to remove it.
  EXPECT_EQ(Disable("OLDPASS"), EFI_DEVICE_ERROR);
  ASSERT_EQ(Disable("NEWPASS"), EFI_SUCCESS);
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED);

  // The NVMe drive is still present. The SATA drive can join it because its device path runs over
  // another bus.
  AddProtected();
  EXPECT_EQ(Set("OTHER"), EFI_DEVICE_ERROR);
  EXPECT_EQ(Set("OTHER", HDD_PASSWORD_MASTER), EFI_DEVICE_ERROR);
  EXPECT_EQ(Disable("USERPASS"), EFI_DEVICE_ERROR);
  EXPECT_EQ(Freeze(), EFI_DEVICE_ERROR) << "a locked drive refuses the freeze";
  // FROZEN is in the mask but not in the expected value, so this also shows that the refused
  // freeze left no mark.
  EXPECT_EQ(Status() & (HDD_SECURITY_ENABLED | HDD_SECURITY_LOCKED | HDD_SECURITY_FROZEN),
            HDD_SECURITY_ENABLED | HDD_SECURITY_LOCKED);
}

TEST_F(DriveSecurityTest, AFrozenDriveRefusesEverySecurityCommandButTheFreeze) {
  // Added unlocked, because a locked drive would refuse the freeze that the test starts from.
  AddProtected(false);
  ASSERT_EQ(Freeze(), EFI_SUCCESS);
  EXPECT_EQ(Status(), HDD_SECURITY_SUPPORTED | HDD_SECURITY_ENABLED | HDD_SECURITY_FROZEN);
  EXPECT_EQ(Unlock("USERPASS"), EFI_DEVICE_ERROR);
  EXPECT_EQ(Set("OTHER"), EFI_DEVICE_ERROR);
  EXPECT_EQ(Disable("USERPASS"), EFI_DEVICE_ERROR);
  // Freezing twice is no error, unlike the other commands on a frozen drive.
  EXPECT_EQ(Freeze(), EFI_SUCCESS);
  // The status word shows neither the password nor the attempts left, so these are taken from the
  // host's state.
  host::AtaSecurityState S;
  ASSERT_TRUE(host::GetDriveSecurity(Disk, &S));
  EXPECT_EQ(S.UserPassword, "USERPASS");
  EXPECT_EQ(S.AttemptsLeft, 5) << "a refused command is no attempt";
  EXPECT_EQ(TryReads().Disk, EFI_SUCCESS) << "frozen is not locked";
}

TEST_F(DriveSecurityTest, OnlySataAndNvmeDrivesWithTheFeatureCarryTheProtocol) {
  struct Case {
    DriveKind Kind;
    bool Supported;
    bool Carries;
    // Stays 0 where no protocol is expected; the loop moves on before comparing it.
    UINT8 Bus;
  };
  const Case Cases[] = {
      {DriveKind::SataDisk, true, true, HDD_SECURITY_BUS_AHCI}, {DriveKind::NvmeDisk, true, true, HDD_SECURITY_BUS_NVME},
      {DriveKind::SataDisk, false, false, 0},                   {DriveKind::UsbStick, true, false, 0},
  };
  uint16_t Port = 0;
  for (const Case &K : Cases) {
    host::DriveConfig C;
    C.Kind = K.Kind;
    // Drives without the protocol are not removed in the loop, so separate ports keep their device
    // paths apart. The model text uses the port after the increment: the drive on port 0 is "Model
    // 1".
    C.Port = Port++;
    C.Model = "Model " + std::to_string(Port);
    C.Security.Supported = K.Supported;
    host::DriveHandles H;
    ASSERT_TRUE(host::GetDriveHandles(AddDrive(C), &H));
    HDD_SECURITY_PROTOCOL *P = Security(H.Disk);
    ASSERT_EQ(P != nullptr, K.Carries) << Port;
    if (P == nullptr) continue;
    EXPECT_EQ(P->BusType, K.Bus);
    // The field is padded with spaces and has no terminator, so its size is passed along: "Model
    // 1" is 7 characters followed by 33 spaces.
    EXPECT_EQ(std::string(P->ModelNumber, sizeof P->ModelNumber), C.Model + std::string(40 - C.Model.size(), ' '));
    ASSERT_EQ(host::RemoveDrive(H.Disk), EFI_SUCCESS);
    // The removed disk's handle must no longer lead to the protocol.
    EXPECT_EQ(Security(H.Disk), nullptr);
  }
}

// The wrong guess is denied and the master password then unlocks the drive, so the set, disable
// and freeze reach an unlocked one. Their results go unchecked, since only the trace matters here.
TEST_F(DriveSecurityTest, NoPasswordEverShowsInTheTrace) {
  AddProtected(true, "MASTERPW");
  Unlock("GUESSED1");
  Unlock("MASTERPW", HDD_PASSWORD_MASTER);
  Set("CHOSEN22");
  Disable("CHOSEN22");
  Freeze();
  auto Lines = host::TraceLinesOfKind("drive");
  // One line for adding the drive and one for each of the five commands. Without this check an
  // empty trace would pass the search below.
  EXPECT_GE(Lines.size(), 6u);
  for (const std::string &L : Lines)
    for (const char *Secret : {"USERPASS", "GUESSED1", "MASTERPW", "CHOSEN22"})
      EXPECT_EQ(L.find(Secret), std::string::npos) << L;
}

}  // namespace
}  // namespace storage_test
