// The boot and setup password prompt: the access level each answer gives,
// the attempts, Esc, the masked field, the messages that wait for Enter, the
// POST-screen override, and the boot and setup-entry checks built on it.
#include "boot/PasswordPrompt.h"

#include <algorithm>
#include <string>
#include <vector>

#include "PasswordTestKit.h"
#include "SignalRecorder.h"
#include "boot/Handshake.h"
#include "console/PostOverride.h"
#include "core/Machine.h"
#include "core/Variables.h"

namespace {

using namespace pwtest;

std::string gScreenAtKeyError;
VOID EFIAPI CaptureScreen(VOID) { gScreenAtKeyError = Screen(); }
const HOOK_HANDLER kCapture[] = {{.Void = CaptureScreen}};
const HOOK_GROUP kCaptureTable[] = {
    {HOOK_PASSWORD_KEY_ERROR, HookShapeVoid, {.Void = CaptureScreen}, kCapture, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

class PasswordPromptTest : public PasswordConsoleTest {
 protected:
  PasswordPromptTest() { ResetHandshakeState(); }
  ~PasswordPromptTest() override {
    SelectHookTable(nullptr);
    host::UninstallPostOverride();
  }

  // SystemAccess as written; -1 when absent.
  int SystemAccess() {
    EFI_GUID G = SYSTEM_ACCESS_VARIABLE_GUID;
    UINT8 V = 0;
    UINTN Size = 1;
    UINT32 Attributes = 0;
    if (M.RuntimeServices()->GetVariable((CHAR16 *)u"SystemAccess", &G, &Attributes, &Size, &V) != EFI_SUCCESS)
      return -1;
    EXPECT_EQ(Attributes, (UINT32)EFI_VARIABLE_BOOTSERVICE_ACCESS);
    return V;
  }

  SignalRecorder Signals{{{PASSWORD_PROMPT_STARTS_SIGNAL_GUID, "starts"},
                          {USER_ACCESS_SIGNAL_GUID, "user"},
                          {ADMIN_ACCESS_SIGNAL_GUID, "admin"},
                          {PASSWORD_FAILED_SIGNAL_GUID, "failed"},
                          {PASSWORD_PROMPT_ENDS_SIGNAL_GUID, "ends"}}};
};

struct AnswerCase {
  const char *What;
  std::u16string User, Admin;
  std::vector<std::u16string> Typed;  // each followed by Enter; a wrong one also by the Enter its message waits for
  UINT32 Level;
  UINTN AttemptsLeft;
  int SystemAccess;
  std::vector<std::string> Signals;
};

TEST_F(PasswordPromptTest, EachAnswerGivesItsAccessLevel) {
  const AnswerCase Cases[] = {
      {"two wrong, then the user password", u"User1", u"Admin1", {u"nope", u"Admin", u"User1"}, ACCESS_LEVEL_USER, 1,
       1, {"starts", "user", "ends"}},
      {"the administrator password", u"User1", u"Admin1", {u"Admin1"}, ACCESS_LEVEL_ADMIN, 3, 0,
       {"starts", "admin", "ends"}},
      {"the user password without an administrator one", u"User1", u"", {u"User1"}, ACCESS_LEVEL_ADMIN, 3, 0,
       {"starts", "admin", "ends"}},
      {"set in lower case, typed in upper case", u"secret", u"Admin1", {u"SECRET"}, ACCESS_LEVEL_USER, 3, 1,
       {"starts", "user", "ends"}},
      {"the same text as both passwords", u"Both", u"Both", {u"both"}, ACCESS_LEVEL_ADMIN, 3, 0,
       {"starts", "admin", "ends"}},
      {"an empty entry is no password", u"User1", u"Admin1", {u"", u"", u""}, ACCESS_LEVEL_NONE, 0, -1,
       {"starts", "failed", "ends"}},
      {"an administrator text where only a user password is installed", u"User1", u"", {u"Admin1", u"x", u"y"},
       ACCESS_LEVEL_NONE, 0, -1, {"starts", "failed", "ends"}},
  };
  for (const AnswerCase &C : Cases) {
    ResetHandshakeState();
    Signals.Seen.clear();
    EFI_GUID G = SYSTEM_ACCESS_VARIABLE_GUID;
    M.RuntimeServices()->SetVariable((CHAR16 *)u"SystemAccess", &G, 0, 0, nullptr);
    SetPasswords(C.User, C.Admin);
    for (size_t I = 0; I < C.Typed.size(); I++) {
      Type(C.Typed[I]);
      if (I + 1 < C.Typed.size()) Key(0, u'\r');  // the message waits for it
    }
    UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
    EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), C.Level) << C.What;
    EXPECT_EQ(HandshakeAccessLevel(), C.Level) << C.What;
    EXPECT_EQ(Attempts, C.AttemptsLeft) << C.What;
    EXPECT_EQ(SystemAccess(), C.SystemAccess) << C.What;
    EXPECT_EQ(Signals.Seen, C.Signals) << C.What;
  }
}

TEST_F(PasswordPromptTest, EscapeAsksAgainWithoutUsingAnAttempt) {
  SetPasswords(u"User1", u"Admin1");
  Type(u"Adm", false);
  Esc();
  Esc();
  Type(u"Admin1");
  UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
  EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_ADMIN);
  EXPECT_EQ(Attempts, 3u);
}

TEST_F(PasswordPromptTest, TheFieldTakesTwentyPrintableCharactersAndShowsOnlyStars) {
  SetPasswords(u"ABCDEFGHIJKLMNOPQRS", u"");
  SelectHookTable(kCaptureTable);
  // Backspace on an empty field does nothing; a 21st character is dropped,
  // and so is a key that is not printable: the Backspace after them takes
  // the 20th character away.
  Backspace();
  Type(u"abcdefghijklmnopqrst", false);
  Type(u"X\t", false);
  Key(0, 0);  // a key without a code: the key-error hook shows the screen
  Backspace();
  Key(0, u'\r');
  UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
  EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_ADMIN);
  EXPECT_EQ(Attempts, 3u);
  EXPECT_NE(gScreenAtKeyError.find("Enter Password"), std::string::npos);
  EXPECT_NE(gScreenAtKeyError.find(std::string(20, '*')), std::string::npos);
  EXPECT_EQ(gScreenAtKeyError.find(std::string(21, '*')), std::string::npos);
  for (const char *Typed : {"abc", "ABC", "rst"}) EXPECT_EQ(gScreenAtKeyError.find(Typed), std::string::npos) << Typed;
  // The screen under the prompt comes back.
  EXPECT_EQ(Screen().find("Enter Password"), std::string::npos);
}

TEST_F(PasswordPromptTest, OnlyTheLastFailureShowsItsMessageWithoutWaiting) {
  SetPasswords(u"User1", u"");
  // A message that waits eats the keys before its Enter: "zzz" is lost, the
  // second attempt is the user password.
  Type(u"bad");
  Type(u"zzz");
  Type(u"User1");
  UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
  EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_ADMIN);
  EXPECT_EQ(Attempts, 2u);
  // Three failures and no key after them: the prompt returns by itself (a
  // third message that waited would wait for ever).
  ResetHandshakeState();
  Type(u"a");
  Key(0, u'\r');
  Type(u"b");
  Key(0, u'\r');
  Type(u"c");
  Attempts = PASSWORD_PROMPT_ATTEMPTS;
  EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_NONE);
}

TEST_F(PasswordPromptTest, AMissingOrShortPasswordVariableFailsEveryAttempt) {
  for (size_t Size : {0, 80}) {
    EFI_GUID G = ELBZOP_SETUP_VARIABLE_GUID;
    std::vector<uint8_t> V(Size, 0);
    std::vector<uint8_t> U = Stored(u"User1");
    if (Size >= 40) memcpy(V.data(), U.data(), 40);
    M.RuntimeServices()->SetVariable((CHAR16 *)u"ELBZOPSetup", &G, Size == 0 ? 0 : 7, V.size(), V.data());
    Type(u"User1");
    Key(0, u'\r');
    Type(u"User1");
    Key(0, u'\r');
    Type(u"User1");
    UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
    EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_NONE) << Size;
  }
}

TEST_F(PasswordPromptTest, TheTypedTextIsWipedAndNeverReachesTheVariables) {
  SetPasswords(u"User1", u"Admin1");
  Type(u"Admin1");
  UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
  ASSERT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_ADMIN);
  std::vector<uint8_t> Plain;
  for (char16_t C : std::u16string(u"Admin1")) Plain.insert(Plain.end(), {(uint8_t)C, 0});
  for (const host::NvramVariable &V : host::HostListVariables())
    EXPECT_EQ(std::search(V.Data.begin(), V.Data.end(), Plain.begin(), Plain.end()), V.Data.end())
        << std::string(V.Name.begin(), V.Name.end());
}

TEST_F(PasswordPromptTest, TheOverrideTakesTheBoxTheInputAndTheMessage) {
  SetPasswords(u"User1", u"Admin1");
  ASSERT_NE(host::InstallPostOverride(), nullptr);
  UINTN Attempts = 1;
  EXPECT_EQ(SetupPasswordPrompt(nullptr, &Attempts), ACCESS_LEVEL_NONE);
  EXPECT_EQ(host::PostOverrideCallsOf("PasswordBox").size(), 1u);
  EXPECT_EQ(host::PostOverrideCallsOf("PasswordInput").size(), 1u);
  EXPECT_GE(host::PostOverrideCallsOf("PasswordBoxRemove").size(), 1u);
  EXPECT_EQ(Screen().find("Enter Password"), std::string::npos);
}

TEST_F(PasswordPromptTest, TheBootCheckAsksOnlyForAnInstalledUserPasswordAndHaltsAfterThreeFailures) {
  // No user password, or a level already granted: nothing is asked.
  SetPasswords(u"", u"Admin1");
  EXPECT_EQ(CheckPasswordAtBoot(), 0);
  SetPasswords(u"User1", u"Admin1");
  SetHandshakeAccessLevel(ACCESS_LEVEL_USER);
  EXPECT_EQ(CheckPasswordAtBoot(), 0);
  EXPECT_EQ(Signals.Seen, std::vector<std::string>{});
  ResetHandshakeState();
  Type(u"User1");
  EXPECT_EQ(CheckPasswordAtBoot(), 1);
  EXPECT_EQ(HandshakeAccessLevel(), ACCESS_LEVEL_USER);
  // Three failures stop the machine: it reads keys until nothing more can come.
  ResetHandshakeState();
  for (const char16_t *Wrong : {u"a", u"b", u"c"}) {
    Type(Wrong);
    Key(0, u'\r');
  }
  EXPECT_THROW(CheckPasswordAtBoot(), host::BootEnded);
  EXPECT_EQ(HandshakeAccessLevel(), ACCESS_LEVEL_NONE);
}

TEST_F(PasswordPromptTest, TheOverridesWholeCheckDecidesTheLevel) {
  SetPasswords(u"User1", u"Admin1");
  host::PostOverrideConfig Config;
  Config.AccessLevel = ACCESS_LEVEL_USER;
  ASSERT_NE(host::InstallPostOverride(Config), nullptr);
  EXPECT_EQ(CheckPasswordAtBoot(), 1);
  EXPECT_EQ(HandshakeAccessLevel(), ACCESS_LEVEL_USER);
  auto Calls = host::PostOverrideCallsOf("CheckPassword");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Args[0], 0u);  // at boot
}

TEST_F(PasswordPromptTest, SetupEntryAsksForAnyInstalledPassword) {
  struct Case {
    const char *What;
    std::u16string User, Admin, Typed;
    UINT32 Level;
    bool Asked;
  };
  const Case Cases[] = {
      {"no password: open", u"", u"", u"", ACCESS_LEVEL_ADMIN, false},
      {"only a user password: asked for", u"User1", u"", u"User1", ACCESS_LEVEL_ADMIN, true},
      {"both, the user one given", u"User1", u"Admin1", u"User1", ACCESS_LEVEL_USER, true},
      {"both, the administrator one given", u"User1", u"Admin1", u"Admin1", ACCESS_LEVEL_ADMIN, true},
  };
  for (const Case &C : Cases) {
    ResetHandshakeState();
    Signals.Seen.clear();
    SetPasswords(C.User, C.Admin);
    if (C.Asked) Type(C.Typed);
    CheckPasswordAtSetupEntry();
    EXPECT_EQ(HandshakeAccessLevel(), C.Level) << C.What;
    EXPECT_EQ(!Signals.Seen.empty(), C.Asked) << C.What;
  }
  // A level granted at boot is kept.
  SetHandshakeAccessLevel(ACCESS_LEVEL_USER);
  CheckPasswordAtSetupEntry();
  EXPECT_EQ(HandshakeAccessLevel(), ACCESS_LEVEL_USER);
}

TEST_F(PasswordPromptTest, CheckUserPswForcesTheBootCheck) {
  SetPasswords(u"User1", u"");
  // The platform's policy rules the boot check out...
  static UINT8 Policy[70] = {1};
  EFI_HANDLE H = nullptr;
  EFI_GUID PolicyGuid = BOOT_TIME_POLICY_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&H, &PolicyGuid, EFI_NATIVE_INTERFACE, Policy), EFI_SUCCESS);
  EXPECT_EQ(CheckUserPasswordHook(), 0);
  EXPECT_TRUE(Signals.Seen.empty());
  // ... unless CheckUserPSW asks for it, or the policy's own byte does.
  EFI_GUID G = CHECK_USER_PASSWORD_VARIABLE_GUID;
  UINT8 On = 1;
  ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"CheckUserPSW", &G, 7, 1, &On), EFI_SUCCESS);
  Type(u"User1");
  EXPECT_EQ(CheckUserPasswordHook(), 1);
  ResetHandshakeState();
  M.RuntimeServices()->SetVariable((CHAR16 *)u"CheckUserPSW", &G, 0, 0, nullptr);
  Policy[69] = 1;
  Type(u"User1");
  EXPECT_EQ(CheckUserPasswordHook(), 1);
}

}  // namespace
