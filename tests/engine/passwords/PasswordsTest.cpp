// The setup passwords: the stored form and its check, the salt, the
// password variable, the installed passwords and the password controls.
#include "engine/passwords/Passwords.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../StoreFixture.h"
#include "../WipeWatch.h"
#include "HexText.h"
#include "efi/Guids.h"
#include "efi/protocols/Rng.h"
#include "engine/hooks/Hooks.h"

namespace {

using namespace storetest;

const uint8_t kSalt[PASSWORD_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
// PBKDF2-HMAC-SHA256 of "SECRET7" in UTF-16LE with kSalt and 20000 rounds,
// computed apart from this code: the stored form that a board keeps in NVRAM.
const char *const kSecret7Digest = "ad628f7d0afd96a49fded40a37f349a794658605200dffc66d4d268306063a8c";

// Size bytes holding Text, zero-filled: a password field as typed.
Bytes Field(const std::u16string &Text, size_t Size = PASSWORD_FIELD_SIZE) {
  Bytes B(Size, 0);
  memcpy(B.data(), Text.data(), std::min(Size, Text.size() * 2));
  return B;
}

// The platform's RNG: hands out Next, or fails when told to.
struct FakeRng {
  EFI_RNG_PROTOCOL Proto{};
  Bytes Next;
  bool Fail = false;
  int Calls = 0;
};
FakeRng *gRng = nullptr;

EFI_STATUS EFIAPI FakeGetRng(EFI_RNG_PROTOCOL *, EFI_RNG_ALGORITHM *, UINTN Length, UINT8 *Value) {
  gRng->Calls++;
  if (gRng->Fail) return EFI_DEVICE_ERROR;
  for (UINTN I = 0; I < Length; I++) Value[I] = I < gRng->Next.size() ? gRng->Next[I] : 0;
  return EFI_SUCCESS;
}

class PasswordsTest : public StoreTest {
 protected:
  ~PasswordsTest() override {
    SelectHookTable(nullptr);
    gRng = nullptr;
  }

  void InstallRng(const Bytes &Next) {
    Rng.Proto.GetRNG = FakeGetRng;
    Rng.Next = Next;
    gRng = &Rng;
    EFI_HANDLE Handle = nullptr;
    EFI_GUID Guid = EFI_RNG_PROTOCOL_GUID;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Rng.Proto), EFI_SUCCESS);
  }

  // The stored form EncodePassword makes of Text, as bytes.
  Bytes Encoded(const std::u16string &Text, size_t Size = PASSWORD_FIELD_SIZE) {
    Bytes Typed = Field(Text, Size);
    VOID *Out = EncodePassword(Typed.data(), Size);
    EXPECT_NE(Out, nullptr);
    EXPECT_NE(Out, (VOID *)Typed.data());
    if (Out == nullptr || Out == (VOID *)Typed.data()) return {};
    Bytes B((uint8_t *)Out, (uint8_t *)Out + Size);
    FreePool(Out);
    return B;
  }

  // The password variable in NVRAM: user field, administrator field, size.
  static void PutPasswords(const Bytes &User, const Bytes &Admin, size_t Size = PASSWORD_VARIABLE_SIZE) {
    Bytes V(Size, 0);
    std::copy_n(User.begin(), std::min(User.size(), Size), V.begin());
    if (Size > PASSWORD_ADMIN_OFFSET)
      std::copy_n(Admin.begin(), std::min(Admin.size(), Size - PASSWORD_ADMIN_OFFSET), V.begin() + PASSWORD_ADMIN_OFFSET);
    Put(u"ELBZOPSetup", kPasswordGuid, V);
  }

  FakeRng Rng;
};

TEST_F(PasswordsTest, TheStoredFormIsTheSaltThenTheDigestOfTheUpperCasedText) {
  for (const char16_t *Typed : {u"Secret7", u"SECRET7", u"secret7"}) {
    uint8_t Out[PASSWORD_FIELD_SIZE];
    ASSERT_EQ(HashPasswordText((const CHAR16 *)Typed, PASSWORD_MAX_CHARS, kSalt, Out, sizeof Out), EFI_SUCCESS);
    EXPECT_EQ(HexText(Out, PASSWORD_SALT_SIZE), "0102030405060708");
    EXPECT_EQ(HexText(Out + PASSWORD_SALT_SIZE, 32), kSecret7Digest);
  }
  // A smaller field keeps the front of the same digest; a larger one is
  // zero after its 40 bytes.
  uint8_t Small[32];
  ASSERT_EQ(HashPasswordText((const CHAR16 *)u"Secret7", 16, kSalt, Small, sizeof Small), EFI_SUCCESS);
  EXPECT_EQ(HexText(Small + PASSWORD_SALT_SIZE, 24), std::string(kSecret7Digest, 48));
  Bytes Large(48, 0xEE);
  ASSERT_EQ(HashPasswordText((const CHAR16 *)u"Secret7", 24, kSalt, Large.data(), Large.size()), EFI_SUCCESS);
  EXPECT_EQ(HexText(Large.data() + PASSWORD_SALT_SIZE, 32), kSecret7Digest);
  EXPECT_EQ(Bytes(Large.begin() + 40, Large.end()), Bytes(8, 0));
  // Only the characters before the first zero count.
  uint8_t Cut[PASSWORD_FIELD_SIZE];
  ASSERT_EQ(HashPasswordText((const CHAR16 *)u"Secret7\0junk", 12, kSalt, Cut, sizeof Cut), EFI_SUCCESS);
  EXPECT_EQ(HexText(Cut + PASSWORD_SALT_SIZE, 32), kSecret7Digest);
}

TEST_F(PasswordsTest, AFieldTooSmallForTheSaltAndTheShortestDigestIsNeverEncoded) {
  uint8_t Out[PASSWORD_SALT_SIZE + PASSWORD_MIN_DIGEST_SIZE];
  EXPECT_EQ(HashPasswordText((const CHAR16 *)u"Secret7", 7, kSalt, Out, sizeof Out), EFI_SUCCESS);
  EXPECT_EQ(HashPasswordText((const CHAR16 *)u"Secret7", 7, kSalt, Out, sizeof Out - 1), EFI_INVALID_PARAMETER);
  Bytes Fits = Field(u"Secret7", 16), Short = Field(u"Secret7", 14);
  VOID *Made = EncodePassword(Fits.data(), Fits.size());
  EXPECT_NE(Made, nullptr);
  FreePool(Made);
  EXPECT_EQ(EncodePassword(Short.data(), Short.size()), nullptr);
  // The failed encoding reports itself to the next caller only once.
  EXPECT_FALSE(gPasswords.EncodeFailed);
}

TEST_F(PasswordsTest, EncodingTakesItsSaltFromThePlatformsRng) {
  InstallRng({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Bytes Stored = Encoded(u"secret7");
  ASSERT_EQ(Stored.size(), 40u);
  EXPECT_EQ(Rng.Calls, 1);
  EXPECT_EQ(HexText(Stored.data(), 8), "0102030405060708");
  EXPECT_EQ(HexText(Stored.data() + 8, 32), kSecret7Digest);
}

TEST_F(PasswordsTest, AStoredFormNeverBeginsWithAZeroCharacter) {
  InstallRng(Bytes(8, 0));
  Bytes Stored = Encoded(u"Secret7");
  ASSERT_EQ(Stored.size(), 40u);
  EXPECT_NE(Stored[0] | Stored[1], 0);
  EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"Secret7", Stored.data(), Stored.size()));
}

TEST_F(PasswordsTest, WithoutAWorkingRngEverySaltIsNewAndStillChecks) {
  for (bool RngThatFails : {false, true}) {
    if (RngThatFails) {
      InstallRng({});
      Rng.Fail = true;
    }
    Bytes First = Encoded(u"Secret7"), Second = Encoded(u"Secret7");
    ASSERT_EQ(First.size(), 40u);
    EXPECT_NE(Bytes(First.begin(), First.begin() + 8), Bytes(Second.begin(), Second.begin() + 8));
    EXPECT_NE(First, Second);
    EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"Secret7", First.data(), 40));
    EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"Secret7", Second.data(), 40));
  }
  EXPECT_EQ(Rng.Calls, 2);
}

TEST_F(PasswordsTest, TheFallbackSaltReadsOnlyAnSmbiosEntryPointThatIsOne) {
  // Entry points whose table address leads nowhere: only the anchor and the
  // length tell them from real ones, so reading their table would fault.
  struct Case {
    EFI_GUID Guid;
    Bytes Entry;
  };
  Bytes Smbios3(24, 0), Smbios2(31, 0);
  memcpy(Smbios3.data(), "_SM3_", 5);
  Smbios3[6] = 24;
  memcpy(Smbios2.data(), "_SM_", 4);
  Smbios2[5] = 31;
  auto Claim = [](Bytes B, size_t SizeAt, size_t SizeBytes, size_t AddressAt, size_t AddressBytes) {
    for (size_t I = 0; I < SizeBytes; I++) B[SizeAt + I] = 0xFF;
    for (size_t I = 0; I < AddressBytes; I++) B[AddressAt + I] = I == 0 ? 0x10 : 0;
    return B;
  };
  Bytes Short3 = Claim(Smbios3, 12, 4, 16, 8), Short2 = Claim(Smbios2, 22, 2, 24, 4);
  Bytes NoAnchor3 = Short3, NoAnchor2 = Short2;
  NoAnchor3[4] = 'X';
  NoAnchor2[3] = 'X';
  Short3[6] = 23;
  Short2[5] = 30;
  const Case Cases[] = {
      {SMBIOS3_TABLE_GUID, NoAnchor3},
      {SMBIOS3_TABLE_GUID, Short3},
      {SMBIOS_TABLE_GUID, NoAnchor2},
      {SMBIOS_TABLE_GUID, Short2},
  };
  for (const Case &C : Cases) {
    EFI_GUID Guid = C.Guid, Other3 = SMBIOS3_TABLE_GUID, Other2 = SMBIOS_TABLE_GUID;
    Bs->InstallConfigurationTable(&Other3, nullptr);
    Bs->InstallConfigurationTable(&Other2, nullptr);
    ASSERT_EQ(Bs->InstallConfigurationTable(&Guid, (VOID *)C.Entry.data()), EFI_SUCCESS);
    uint8_t Salt[PASSWORD_SALT_SIZE] = {};
    EXPECT_EQ(NewPasswordSalt(Salt), EFI_SUCCESS);
    EXPECT_NE(Salt[0] | Salt[1], 0);
    Bs->InstallConfigurationTable(&Guid, nullptr);
  }
}

TEST_F(PasswordsTest, ATypedTextMatchesOnlyTheStoredFormOfItsOwnLetters) {
  Bytes Stored = Encoded(u"Secret7");
  ASSERT_EQ(Stored.size(), 40u);
  struct Case {
    const char16_t *Typed;
    bool Matches;
  };
  const Case Cases[] = {
      {u"Secret7", true}, {u"SECRET7", true},   {u"secret7", true}, {u"sEcReT7", true}, {u"Secret8", false},
      {u"Secret", false}, {u"Secret77", false}, {u"", false},       {u"Secret7 ", false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(PasswordMatchesStored((const CHAR16 *)C.Typed, Stored.data(), Stored.size()), C.Matches)
        << std::string(C.Typed, C.Typed + std::char_traits<char16_t>::length(C.Typed));
  // No stored password matches nothing, not even an empty text.
  Bytes None(40, 0);
  EXPECT_FALSE(PasswordMatchesStored((const CHAR16 *)u"", None.data(), None.size()));
  EXPECT_FALSE(PasswordMatchesStored((const CHAR16 *)u"Secret7", None.data(), None.size()));
  // A typed text longer than the field counts only as far as the field goes.
  Bytes Twenty = Encoded(u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"abcdefghijklmnopqrstUVW", Twenty.data(), 40));
  // The comparison leaves no salt behind for the next encoding.
  EXPECT_EQ(gPasswords.CompareSalt, nullptr);
}

TEST_F(PasswordsTest, EveryCopyOfTheTypedTextIsWipedBeforeItIsFreed) {
  Bytes Stored = Encoded(u"Secret7");
  for (const char16_t *Watched : {u"Secret7", u"SECRET7"}) {
    WipeWatch Watch(Bs, Watched);
    Bytes Typed = Field(u"Secret7");
    VOID *Out = EncodePassword(Typed.data(), Typed.size());
    ASSERT_NE(Out, nullptr);
    FreePool(Out);
    EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"Secret7", Stored.data(), Stored.size()));
    EXPECT_GT(Watch.Frees, 0);
    EXPECT_EQ(Watch.Leaks, 0);
  }
}

// A board's encoding in place of the default one: visible, reversible.
int gBoardEncodes = 0;
VOID EFIAPI BoardEncode(VOID *Buffer, VOID *Size) {
  gBoardEncodes++;
  for (UINTN I = 0; I < *(UINTN *)Size; I++) ((UINT8 *)Buffer)[I] ^= 0x5A;
}
const HOOK_HANDLER kBoardHandlers[] = {{.Args = BoardEncode}};
const HOOK_GROUP kBoardTable[] = {
    {HOOK_PASSWORD_ENCODE, HookShapeArgs, {.Args = BoardEncode}, kBoardHandlers, 1},
    {HOOK_ID_END, HookShapeVoid, {}, nullptr, 0},
};

TEST_F(PasswordsTest, TheEncodeHookDecidesTheStoredFormAndNeverSeesAnEmptyPassword) {
  SelectHookTable(kBoardTable);
  gBoardEncodes = 0;
  Bytes Empty(40, 0);
  EXPECT_EQ(EncodePassword(Empty.data(), Empty.size()), (VOID *)Empty.data());
  EXPECT_EQ(EncodePassword(nullptr, 40), nullptr);
  EXPECT_EQ(gBoardEncodes, 0);
  Bytes Typed = Field(u"Ab");
  Bytes Stored = Encoded(u"Ab");
  Bytes Expected = Typed;
  for (uint8_t &B : Expected) B ^= 0x5A;
  EXPECT_EQ(Stored, Expected);
  EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"Ab", Stored.data(), Stored.size()));
  EXPECT_FALSE(PasswordMatchesStored((const CHAR16 *)u"AB", Stored.data(), Stored.size()));
  EXPECT_EQ(gBoardEncodes, 3);
}

TEST_F(PasswordsTest, InstalledPasswordsNeedTheWholeVariable) {
  LoadFixedVariables();
  Bytes Set(40, 0);
  Set[0] = 0x41;
  Bytes Late(40, 0);
  Late[39] = 1;  // a field is installed whatever byte holds data
  struct Case {
    Bytes User, Admin;
    size_t Size;
    UINT32 Installed;
  };
  const Case Cases[] = {
      {{}, {}, 81, 0},   {Set, {}, 81, 1},  {{}, Set, 81, 2},  {Set, Late, 81, 3},
      {Set, Set, 80, 0}, {Set, Set, 82, 0}, {Late, {}, 81, 1}, {Set, Set, 41, 0},
  };
  for (const Case &C : Cases) {
    PutPasswords(C.User, C.Admin, C.Size);
    EXPECT_EQ(GetInstalledPasswords(), C.Installed) << C.Size << " bytes";
  }
  ASSERT_EQ(host::HostDeleteVariable(u"ELBZOPSetup", kPasswordGuid), EFI_SUCCESS);
  EXPECT_EQ(GetInstalledPasswords(), 0u);
}

TEST_F(PasswordsTest, ThePasswordVariableComesFromTheCacheOnlyAtItsFullSize) {
  LoadFixedVariables();
  Bytes A(81, 0xA1), B(81, 0xB2);
  Put(u"ELBZOPSetup", kPasswordGuid, A);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Put(u"ELBZOPSetup", kPasswordGuid, B);  // NVRAM changed behind the cache
  PoolPtr<UINT8> Read;
  UINTN Size = 0;
  ASSERT_EQ(ReadPasswordVariable(Read.Out(), &Size), EFI_SUCCESS);
  EXPECT_EQ(Bytes(Read.Get(), Read.Get() + Size), A);
  // A cached copy of another size is not the variable: it is read afresh.
  FreeVariableCache();
  Put(u"ELBZOPSetup", kPasswordGuid, Bytes(80, 0xC3));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Put(u"ELBZOPSetup", kPasswordGuid, B);
  ASSERT_EQ(ReadPasswordVariable(Read.Out(), &Size), EFI_SUCCESS);
  EXPECT_EQ(Bytes(Read.Get(), Read.Get() + Size), B);
  EXPECT_EQ(ReadPasswordVariable(nullptr, &Size), EFI_INVALID_PARAMETER);
}

TEST_F(PasswordsTest, APasswordControlIsSetWhenItsStoredValueBeginsWithACharacter) {
  LoadFixedVariables();
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Bytes User = QuestionOp(EFI_IFR_PASSWORD_OP, 0x4002, PASSWORD_USER_OFFSET, 0, {6, 0, 20, 0});
  Bytes Admin = QuestionOp(EFI_IFR_PASSWORD_OP, 0x4001, PASSWORD_ADMIN_OFFSET, 0, {6, 0, 20, 0});
  CONTROL_INFO C{};
  C.VariableIndex = VAR_INDEX_PASSWORD;
  struct Case {
    const Bytes *Opcode;
    uint8_t First, Second, Later;  // bytes 0, 1 and 30 of the field
    bool Set;
  };
  const Case Cases[] = {
      {&User, 0x41, 0, 0, true}, {&User, 0, 0x41, 0, true},  {&User, 0, 0, 0x41, false},
      {&Admin, 0, 0, 0, false},  {&Admin, 0x10, 0, 0, true}, {nullptr, 0x41, 0, 0, false},
  };
  for (const Case &K : Cases) {
    Bytes Value(81, 0);
    size_t At = K.Opcode == &Admin ? PASSWORD_ADMIN_OFFSET : PASSWORD_USER_OFFSET;
    Value[At] = K.First, Value[At + 1] = K.Second, Value[At + 30] = K.Later;
    ASSERT_EQ(SetVariableValueQuiet(VAR_INDEX_PASSWORD, 0, 81, Value.data()), EFI_SUCCESS);
    C.Opcode = K.Opcode != nullptr ? (UINT64)(UINTN)K.Opcode->data() : 0;
    EXPECT_EQ(IsPasswordControlSet(&C) != FALSE, K.Set) << At << " " << (int)K.First << (int)K.Second;
  }
  EXPECT_FALSE(IsPasswordControlSet(nullptr));
}

TEST_F(PasswordsTest, PasswordAndDriveSecurityControlsStoreEncodedValues) {
  for (auto [Index, Encoded] : {std::pair{0u, false}, {4u, false}, {5u, true}, {6u, true}, {7u, false}}) {
    CONTROL_INFO C{};
    C.VariableIndex = Index;
    EXPECT_EQ(IsEncodedPasswordControl(&C) != FALSE, Encoded) << Index;
  }
  EXPECT_FALSE(IsEncodedPasswordControl(nullptr));
}

}  // namespace
