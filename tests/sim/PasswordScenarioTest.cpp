// Whole boots with passwords: the boot password asked for at POST with user
// and administrator passwords installed and the boot check on, and a locked
// SATA disk unlocked at POST and frozen before the OS loader starts; keys
// scripted, checked on the trace, the text dump and the NVRAM file, which
// never holds a password.
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

#include <algorithm>
#include <cctype>

#include "HandshakeScenario.h"

namespace {

using namespace scenario;

const char *const kPasswordGuid = "C811FA38-42C8-4579-A9BB-60E94EDDFB34";
const char *const kCheckUserPswGuid = "EF08280A-BC68-491B-AB3B-592562DAE583";

const std::string kUserAccess = " install AB1404CA-4801-4208-98BF-30D521DAD4D3";
const std::string kAdminAccess = " install 541D5A75-95EE-43C7-9E5D-2394DC486249";
const std::string kPromptFailed = " install D69240C0-DD40-4F2D-9863-4848DA6E615F";
const std::string kOsLoaderStart = "name=os-loader";
const std::string kDisk = "SataDisk PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0)";

// The stored form a board keeps: an 8-byte salt, then PBKDF2-HMAC-SHA256 of
// the text in UTF-16LE with a to z in upper case, 20000 rounds, 32 bytes.
std::vector<uint8_t> StoredForm(const std::string &Text, uint8_t SaltSeed) {
  std::vector<uint8_t> Salt(8), Input;
  for (int I = 0; I < 8; I++) Salt[I] = (uint8_t)(SaltSeed + I);
  for (char C : Text) Input.insert(Input.end(), {(uint8_t)std::toupper((unsigned char)C), 0});
  std::vector<uint8_t> Form = Salt;
  Form.resize(40);
  mbedtls_md_context_t Md;
  mbedtls_md_init(&Md);
  EXPECT_EQ(mbedtls_md_setup(&Md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 1), 0);
  EXPECT_EQ(mbedtls_pkcs5_pbkdf2_hmac(&Md, Input.data(), Input.size(), Salt.data(), Salt.size(), 20000, 32,
                                      Form.data() + 8),
            0);
  mbedtls_md_free(&Md);
  return Form;
}

// The board's NVRAM with the two passwords installed and the boot check on.
std::string NvramWithPasswords(const std::string &User, const std::string &Admin) {
  std::vector<uint8_t> V = StoredForm(User, 1), A = StoredForm(Admin, 21);
  V.insert(V.end(), A.begin(), A.end());
  V.push_back(0);
  std::string Extra = std::string(kPasswordGuid) + " ELBZOPSetup 0x7 " + Hex(V) + "\n" + kCheckUserPswGuid +
                      " CheckUserPSW 0x7 01\n";
  return NvramWith("", Extra, "ELBZOPSetup");
}

// The NVRAM file's hex digits in one run, whatever lines its values span.
std::string FlatHex(const std::string &Nvram) {
  std::string Flat;
  for (char C : Nvram)
    if (std::isxdigit((unsigned char)C)) Flat += (char)std::toupper((unsigned char)C);
  return Flat;
}

// Every form a typed text could take in the NVRAM file: ASCII or UTF-16, as
// typed or in upper case.
void ExpectNoTraceOf(const std::string &Nvram, const std::string &Typed) {
  std::string Upper = Typed;
  for (char &C : Upper) C = (char)std::toupper((unsigned char)C);
  std::string Flat = FlatHex(Nvram);
  for (const std::string &T : {Typed, Upper}) {
    std::vector<uint8_t> Ascii(T.begin(), T.end());
    EXPECT_EQ(Flat.find(Hex(Ascii)), std::string::npos) << T;
    EXPECT_EQ(Flat.find(Utf16Hex(T)), std::string::npos) << T;
  }
}

struct BootPasswordCase {
  const char *What;
  std::string Script;
  std::string EndLine;
  std::string Granted;  // the trace line of the level granted, empty for none
  int SystemAccess;     // the byte written, -1 for none
};

TEST(PasswordScenario, TheBootPasswordDecidesTheAccessLevel) {
  const BootPasswordCase Cases[] = {
      {"two wrong entries, then the user password", "at 500\ntype \"guess\\n\"\nkey ENTER\ntype \"Admin\\n\"\nkey ENTER\n"
       "type \"User7!\\n\"\n", simtest::kSampleBootedLine, kUserAccess, 1},
      {"the administrator password", "at 500\ntype \"Admin9?\\n\"\n", simtest::kSampleBootedLine, kAdminAccess, 0},
      {"set in lower case, typed in upper case", "at 500\ntype \"USER7!\\n\"\n", simtest::kSampleBootedLine,
       kUserAccess, 1},
      {"three failures halt", "at 500\ntype \"a\\n\"\nkey ENTER\ntype \"b\\n\"\nkey ENTER\ntype \"c\\n\"\n", "halted",
       "", -1},
  };
  for (const BootPasswordCase &C : Cases) {
    Scenario S = RunWithNvram("boot-password", NvramWithPasswords("user7!", "Admin9?"), C.Script);
    EXPECT_EQ(S.Run.EndLine, C.EndLine) << C.What << "\n" << Joined(S);
    EXPECT_EQ(Count(S, " install 073E7E01-2611-4E85-B896-A3B6767CBA00"), 1) << C.What << ": one prompt";
    int Access = Find(S, "variable.set SystemAccess E770BB69-BCB4-4D04-9E97-23FF9456FEAC size=1 attr=0x2");
    if (C.Granted.empty()) {
      EXPECT_NE(Find(S, kPromptFailed), -1) << C.What;
      EXPECT_NE(Find(S, "status type=0x80000002 value=0x03051001"), -1) << C.What;
      EXPECT_EQ(Find(S, kOsLoaderStart), -1) << C.What;
      EXPECT_EQ(Access, -1) << C.What;
    } else {
      int Granted = Find(S, C.Granted);
      EXPECT_NE(Granted, -1) << C.What;
      EXPECT_EQ(Find(S, C.Granted == kUserAccess ? kAdminAccess : kUserAccess), -1) << C.What;
      EXPECT_GT(Find(S, kOsLoaderStart), Granted) << C.What;
      EXPECT_NE(Access, -1) << C.What;
    }
    // The stored forms are what they were, and no typed text went anywhere.
    EXPECT_NE(FlatHex(S.NvramAfter).find(Hex(StoredForm("user7!", 1))), std::string::npos) << C.What;
    for (const char *Typed : {"guess", "User7!", "Admin9?"}) ExpectNoTraceOf(S.NvramAfter, Typed);
  }
}

TEST(PasswordScenario, ThePromptShowsOnlyStarsForWhatIsTyped) {
  auto Dir = TempFolder("password-dump");
  std::string Dump = (Dir / "dump.txt").string();
  Scenario S = RunWithNvram("password-dump", NvramWithPasswords("user7!", "Admin9?"), "at 500\ntype \"Sec\"\n",
                            {"--max-ms", "1500", "--text-dump", Dump});
  EXPECT_EQ(S.Run.EndLine, "time limit") << Joined(S);
  std::string Text = ReadFile(Dump);
  std::filesystem::remove_all(Dir);
  EXPECT_NE(Text.find("Enter Password"), std::string::npos) << Text;
  EXPECT_NE(Text.find("***"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("****"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Sec"), std::string::npos) << Text;
}

TEST(PasswordScenario, ALockedDiskIsUnlockedAtPostAndFrozenBeforeTheOsLoaderStarts) {
  Scenario S = RunWithNvram("disk-unlock", NvramWith("", ""), "at 500\ntype \"diskpass\\n\"\n",
                            {"--disk-lock", "DISKPASS"});
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  int Prompt = Find(S, " install 8E8D584A-6E32-44BF-B96E-1D2707C4EB5C");
  int Unlocked = Find(S, "drive security unlock user " + kDisk + " ok");
  int Frozen = Find(S, "drive security freeze " + kDisk + " ok");
  int Loader = Find(S, kOsLoaderStart);
  EXPECT_NE(Prompt, -1) << Joined(S);
  EXPECT_GT(Unlocked, Prompt);
  EXPECT_GT(Frozen, Unlocked);
  EXPECT_GT(Loader, Frozen);
  EXPECT_EQ(Count(S, "denied"), 0);
  ExpectNoTraceOf(S.NvramAfter, "diskpass");
  for (const std::string &L : S.Trace) EXPECT_EQ(L.find("DISKPASS"), std::string::npos) << L;
}

TEST(PasswordScenario, AWrongDiskPasswordCountsDownAndTheDiskStaysLocked) {
  // Three wrong user passwords, each "Invalid Password" closed with Enter,
  // then "Invalid Password. HDD is Locked".
  Scenario S = RunWithNvram("disk-locked", NvramWith("", ""),
                            "at 500\ntype \"wrong1\\n\"\nkey ENTER\ntype \"wrong2\\n\"\nkey ENTER\ntype \"wrong3\\n\"\n"
                            "key ENTER\nkey ENTER\n",
                            {"--disk-lock", "DISKPASS"});
  EXPECT_EQ(S.Run.EndLine, "halted") << Joined(S);
  int Last = -1;
  for (int Left = 4; Left >= 2; Left--) {
    int At = Find(S, "drive security unlock user " + kDisk + " denied (" + std::to_string(Left) + " attempts left)");
    EXPECT_GT(At, Last) << Left;
    Last = At;
  }
  EXPECT_EQ(Find(S, "drive security unlock user " + kDisk + " ok"), -1);
  EXPECT_GT(Find(S, "status type=0x80000002 value=0x03051004"), Last);
  EXPECT_NE(Find(S, "drive security freeze " + kDisk + " refused (locked)"), -1);
  EXPECT_EQ(Find(S, kOsLoaderStart), -1) << "nothing boots from a locked disk";
}

}  // namespace
