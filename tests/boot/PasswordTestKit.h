// A POST console for the password and drive prompts: the text screen, the
// system's strings, a keyboard with the key-code protocol, setup data with
// the password and drive-security variables, keys typed in virtual time, and
// the stored form of a password.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "BootFixture.h"
#include "EngineBlob.h"
#include "SetupGuids.h"
#include "console/InputQueue.h"
#include "console/Keyboard.h"
#include "core/Clock.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace pwtest {

// Variable 5 the passwords, 6 the drive-security state as the board has it.
inline const char *const kBlob = R"(
blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418
variable index=0 name=Slot0 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=1 name=Slot1 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=2 name=Slot2 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=3 name=Slot3 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=4 name=Slot4 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=5 name=ELBZOPSetup guid=C811FA38-42C8-4579-A9BB-60E94EDDFB34 size=81
variable index=6 name=IDESecDev guid=3DD0DE67-02D7-4129-914A-9F377CC34B0D size=146 attributes=2
page
)";

inline const uint8_t kSalt[PASSWORD_SALT_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2};
constexpr uint64_t kPace100ns = 500000;  // 50 ms between two keys, as a person types

// The stored form of Text (empty: no password).
inline std::vector<uint8_t> Stored(const std::u16string &Text) {
  std::vector<uint8_t> Field(PASSWORD_FIELD_SIZE, 0);
  if (!Text.empty()) {
    EXPECT_EQ(HashPasswordText((const CHAR16 *)Text.c_str(), PASSWORD_MAX_CHARS, kSalt, Field.data(), Field.size()),
              EFI_SUCCESS);
  }
  return Field;
}

class PasswordConsoleTest : public BootTest {
 protected:
  PasswordConsoleTest() {
    EXPECT_NE(host::InstallTextConsole(), nullptr);
    EXPECT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    const char Lang[] = "en-US";
    EXPECT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 7, sizeof Lang, (VOID *)Lang),
              EFI_SUCCESS);
    EXPECT_NE(host::InstallKeyboard(host::KeyboardConfig{}), nullptr);
    blobtool::BlobSpec Desc = blobtool::ParseBlobDescription(kBlob, "test");
    EXPECT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(Desc)), EFI_SUCCESS);
    At = host::Now100ns();
  }
  ~PasswordConsoleTest() override {
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
  }

  // The password variable: user, administrator, quiet-boot byte.
  void SetPasswords(const std::u16string &User, const std::u16string &Admin) {
    std::vector<uint8_t> V = Stored(User), A = Stored(Admin);
    V.insert(V.end(), A.begin(), A.end());
    V.push_back(0);
    EFI_GUID G = ELBZOP_SETUP_VARIABLE_GUID;
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"ELBZOPSetup", &G, 7, V.size(), V.data()), EFI_SUCCESS);
  }

  // Keys a person presses from now on, one pace apart.
  void Key(uint16_t Scan, char16_t Char) {
    At += kPace100ns;
    host::KeyInput K;
    K.ScanCode = Scan;
    K.UnicodeChar = Char;
    host::PushKeyInput(K, At);
  }
  void Type(const std::u16string &Text, bool Enter = true) {
    for (char16_t C : Text) Key(0, C);
    if (Enter) Key(0, u'\r');
  }
  void Esc() { Key(0x17, 0); }
  void Backspace() { Key(0, 8); }

  uint64_t At = 0;
};

// The characters of the live text screen.
inline std::string Screen() {
  std::string S;
  for (UINTN I = 0; I < SCREEN_CELL_COUNT; I++) S += (char)gTextScreen.Live->Cell[I];
  return S;
}

}  // namespace pwtest
