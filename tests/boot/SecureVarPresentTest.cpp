// The secure-boot key variables as SecureVarPresent publishes them: the
// checks of their signature lists against the variables' real sizes, the
// states (absent, present, the default, starting with the default, holding a
// marked certificate), a corrupt variable stopping everything, and the state
// pushed into the form browser's copies of the stores.
#include <cstring>
#include <map>
#include <string>
#include <vector>


#include "../engine/StoreFixture.h"
#include "boot/BoardSetupData.h"
#include "core/BoardProtocols.h"
#include "efi/ImageAuthentication.h"
#include "efi/protocols/FormBrowser2.h"

namespace {

using namespace storetest;

const EFI_GUID kDb = EFI_IMAGE_SECURITY_DATABASE_GUID;
const EFI_GUID kSha256 = EFI_CERT_SHA256_GUID;
const EFI_GUID kX509 = EFI_CERT_X509_GUID;
const EFI_GUID kRsa2048 = EFI_CERT_RSA2048_GUID;
const EFI_GUID kUnknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const EFI_GUID kState = SECURE_KEY_FORMSET_GUID;

void PutU32(Bytes &B, size_t At, uint32_t V) { memcpy(B.data() + At, &V, 4); }

// A signature list of Type with signatures of SignatureSize bytes (owner
// GUID included), each filled from Data in turn.
Bytes List(const EFI_GUID &Type, uint32_t SignatureSize, const std::vector<Bytes> &Data, uint32_t HeaderSize = 0) {
  Bytes B(28 + HeaderSize, 0);
  memcpy(B.data(), &Type, 16);
  for (const Bytes &D : Data) {
    Bytes Sig(SignatureSize, 0);
    for (size_t I = 0; I < 16 && I < Sig.size(); I++) Sig[I] = 0xA0 + I;  // the owner
    for (size_t I = 0; I < D.size() && 16 + I < Sig.size(); I++) Sig[16 + I] = D[I];
    B.insert(B.end(), Sig.begin(), Sig.end());
  }
  PutU32(B, 16, (uint32_t)B.size());
  PutU32(B, 20, HeaderSize);
  PutU32(B, 24, SignatureSize);
  return B;
}

Bytes Hash32(uint8_t Seed) { return Bytes(32, Seed); }
Bytes Text(const char *S) { return Bytes(S, S + strlen(S)); }
Bytes Cat(const Bytes &A, const Bytes &B) {
  Bytes C = A;
  C.insert(C.end(), B.begin(), B.end());
  return C;
}

TEST(ValidateSignatureLists, EachListMustFitItsTypeAndItsSizes) {
  Bytes One = List(kSha256, 48, {Hash32(1)});           // 76 bytes, one signature
  Bytes Two = List(kSha256, 48, {Hash32(2), Hash32(3)});
  Bytes Minimal = List(kSha256, 17, {Bytes(1, 9)});     // 45 bytes
  Bytes TooSmall = Minimal;
  TooSmall.pop_back();
  PutU32(TooSmall, 16, 44);
  Bytes Partial = List(kX509, 16, {{}, {}, {}});        // 28 + 48
  PutU32(Partial, 24, 20);                              // 48 bytes in steps of 20: 3
  Bytes Header4 = List(kSha256, 48, {Hash32(4)}, 4);
  Bytes NoSize = One;
  PutU32(NoSize, 24, 0);
  Bytes Huge = List(kX509, 0x20000 - 28, {{}});          // exactly the most a list may hold
  Bytes TooHuge = List(kX509, 0x20000 - 27, {{}});
  Bytes PastEnd = One;
  PutU32(PastEnd, 16, 77);  // one byte more than there is
  struct Case {
    const char *What;
    Bytes Data;
    EFI_STATUS Status;
    UINTN Count;
  } Cases[] = {
      {"one list", One, EFI_SUCCESS, 1},
      {"two lists", Cat(One, Two), EFI_SUCCESS, 3},
      {"the least list", Minimal, EFI_SUCCESS, 1},
      {"a list of 44 bytes", TooSmall, EFI_SECURITY_VIOLATION, 0},
      {"a partial step counts", Partial, EFI_SUCCESS, 3},
      {"a header of 4 bytes", Header4, EFI_SECURITY_VIOLATION, 0},
      {"an unknown type", List(kUnknown, 48, {Hash32(5)}), EFI_SECURITY_VIOLATION, 0},
      {"an unknown type after a good list", Cat(One, List(kUnknown, 48, {Hash32(5)})), EFI_SECURITY_VIOLATION, 1},
      {"signatures of no size", NoSize, EFI_SECURITY_VIOLATION, 0},
      {"a list of 0x20000 bytes", Huge, EFI_SUCCESS, 1},
      {"more than 0x20000 bytes", TooHuge, EFI_SECURITY_VIOLATION, 0},
      {"the only list runs past the end", PastEnd, EFI_SECURITY_VIOLATION, 0},
      {"a second list runs past the end", Cat(One, PastEnd), EFI_SUCCESS, 1},
      {"nothing", {}, EFI_SECURITY_VIOLATION, 0},
  };
  for (const Case &C : Cases) {
    UINTN Count = 99;
    EXPECT_EQ(ValidateSignatureLists(C.Data.data(), C.Data.size(), &Count), C.Status) << C.What;
    if (C.Status == EFI_SUCCESS) EXPECT_EQ(Count, C.Count) << C.What;
  }
  EXPECT_EQ(ValidateSignatureLists(nullptr, 76, nullptr), EFI_SECURITY_VIOLATION);
}

TEST(ValidateSignatureLists, NoHeaderIsReadPastTheBuffer) {
  // A good list, then part of a header: too few bytes to read one. The
  // bytes after the buffer would complete a header of a list of 20 bytes of
  // an unknown type (a rejection) if they were read.
  Bytes One = List(kSha256, 48, {Hash32(1)});
  Bytes Rejected = List(kUnknown, 48, {Hash32(6)});
  PutU32(Rejected, 16, 20);
  Bytes Memory = Cat(One, Rejected);
  for (size_t Tail : {27u, 20u, 1u}) {
    UINTN Count = 0;
    EXPECT_EQ(ValidateSignatureLists(Memory.data(), One.size() + Tail, &Count), EFI_SUCCESS) << Tail;
    EXPECT_EQ(Count, 1u);
  }
  // With the whole header inside, it is read and refused.
  EXPECT_EQ(ValidateSignatureLists(Memory.data(), One.size() + 28, nullptr), EFI_SECURITY_VIOLATION);
  // More than 0x20000 bytes are refused whatever they hold.
  Bytes Big = Cat(List(kX509, 0x20000 - 28, {{}}), {0});
  EXPECT_EQ(ValidateSignatureLists(Big.data(), 0x20000, nullptr), EFI_SUCCESS);
  EXPECT_EQ(ValidateSignatureLists(Big.data(), 0x20001, nullptr), EFI_SECURITY_VIOLATION);
}

// A form browser that holds the stores of the secure-boot state and records
// the bodies it is given, by store name.
struct StateBrowser {
  EFI_FORM_BROWSER2_PROTOCOL Protocol{nullptr, Callback};
  static std::map<std::u16string, std::u16string> &Given() {
    static std::map<std::u16string, std::u16string> G;
    return G;
  }
  static bool &ActiveInside() {
    static bool A = false;
    return A;
  }
  static EFI_STATUS EFIAPI Callback(const EFI_FORM_BROWSER2_PROTOCOL *, UINTN *Size, EFI_STRING Data, BOOLEAN Retrieve,
                                    const EFI_GUID *, const CHAR16 *Name) {
    ActiveInside() = gVariableStore.ConfigCallbackActive;
    std::u16string N((const char16_t *)Name);
    if (!Retrieve) {
      Given()[N] = (const char16_t *)Data;
      return EFI_SUCCESS;
    }
    std::u16string Stored = N == u"SecureVarPresent" ? u"OFFSET=0&WIDTH=6&VALUE=000000000000" : u"OFFSET=0&WIDTH=1&VALUE=00";
    UINTN Need = (Stored.size() + 1) * 2;
    if (*Size < Need) {
      *Size = Need;
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(Data, Stored.c_str(), Need);
    return EFI_SUCCESS;
  }
};

class SecureVarPresentTest : public StoreTest {
 protected:
  SecureVarPresentTest() {
    StateBrowser::Given().clear();
    EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
    EFI_HANDLE Handle = nullptr;
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Browser.Protocol), EFI_SUCCESS);
  }
  static Bytes States() {
    bool Exists = false;
    Bytes S = Get(u"SecureVarPresent", kState, &Exists);
    return Exists ? S : Bytes{0xEE};
  }
  StateBrowser Browser;
};

// The board maker's first marked test key.
const Bytes kMarkedKey = Text("KVT X900 test platform key certificate");

TEST_F(SecureVarPresentTest, EachKeyVariableGetsItsState) {
  Bytes PkList = List(kX509, 16 + 40, {Text("a platform key")});
  Bytes DbDefault = List(kSha256, 48, {Hash32(7)});
  Bytes Db = Cat(DbDefault, List(kSha256, 48, {Hash32(8), Hash32(9)}));
  Put(u"PK", kGlobal, PkList);
  Put(u"PKDefault", kGlobal, PkList);
  Put(u"db", kDb, Db);
  Put(u"dbDefault", kGlobal, DbDefault);
  Put(u"dbx", kDb, List(kSha256, 48, {Hash32(10)}));
  Put(u"dbxDefault", kGlobal, List(kSha256, 48, {Hash32(11)}));  // another hash: present only
  Put(u"KEK", kGlobal, List(kX509, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey}));
  host::InstallFirmwareHash();
  UpdateSecureVarPresent();
  // dbx, dbt, dbr, db, KEK, PK.
  EXPECT_EQ(States(), Bytes({1, 0, 0, 3, 4, 2}));
  UINT32 Attributes = 0;
  Bytes Data;
  ASSERT_TRUE(host::HostGetVariable(u"SecureVarPresent", kState, &Data, &Attributes));
  EXPECT_EQ(Attributes, (UINT32)EFI_VARIABLE_BOOTSERVICE_ACCESS);
}

TEST_F(SecureVarPresentTest, TheMarkedCertificateNeedsTheHashingServiceAndAListOfItsTypes) {
  Bytes Marked = List(kX509, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey});
  Bytes Rsa = List(kRsa2048, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey});
  Bytes Sha = List(kSha256, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey});
  Bytes Other = List(kX509, 16 + 40, {Text("another certificate")});
  struct Case {
    const char *What;
    Bytes Kek;
    bool Hash;
    uint8_t State;
  } Cases[] = {
      {"without the hashing service", Marked, false, 1},
      {"an X.509 list", Marked, true, 4},
      {"an RSA-2048 list", Rsa, true, 4},
      {"a SHA-256 list is not hashed", Sha, true, 1},
      {"another certificate", Other, true, 1},
      {"after another list", Cat(Other, Marked), true, 4},
  };
  for (const Case &C : Cases) {
    if (C.Hash && host::FirmwareHashCalls() == 0 && gBoardSetupData.Hash == nullptr) host::InstallFirmwareHash();
    Put(u"KEK", kGlobal, C.Kek);
    UpdateSecureVarPresent();
    EXPECT_EQ(States()[4], C.State) << C.What;
  }
}

TEST_F(SecureVarPresentTest, OnlyTheFirstSignatureOfAListIsHashedAndOnlyWhenItFits) {
  host::InstallFirmwareHash();
  // The marked key second in its list: not looked at.
  Bytes Second = List(kX509, 16 + (uint32_t)kMarkedKey.size(), {Text("first"), kMarkedKey});
  Put(u"KEK", kGlobal, Second);
  UpdateSecureVarPresent();
  EXPECT_EQ(States()[4], 1);
  // A signature size that runs past its list is not hashed.
  Bytes Long = List(kX509, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey});
  PutU32(Long, 24, (uint32_t)Long.size());
  Put(u"KEK", kGlobal, Long);
  unsigned Before = host::FirmwareHashCalls();
  UpdateSecureVarPresent();
  EXPECT_EQ(host::FirmwareHashCalls(), Before);
  EXPECT_EQ(States()[4], 1);
}

TEST_F(SecureVarPresentTest, AListThatRunsPastTheVariableIsNotLookedInto) {
  host::InstallFirmwareHash();
  // A last list whose size runs past the variable's end (the check of the
  // lists lets such a remainder end the walk): its signature is not hashed.
  Bytes Other = List(kX509, 16 + 40, {Text("another certificate")});
  Bytes Cut = List(kX509, 16 + (uint32_t)kMarkedKey.size(), {kMarkedKey});
  Cut.resize(Cut.size() - 1);
  Put(u"KEK", kGlobal, Cat(Other, Cut));
  unsigned Before = host::FirmwareHashCalls();
  UpdateSecureVarPresent();
  EXPECT_EQ(host::FirmwareHashCalls() - Before, 1u);
  EXPECT_EQ(States()[4], 1);
  // Nor is the default compared past the variable's end: the bytes after it
  // would match a default one byte longer than the last list.
  Bytes First = List(kSha256, 48, {Hash32(1)}), Last = List(kSha256, 48, {Hash32(2)});
  Put(u"PK", kGlobal, Cat(First, Last));
  Put(u"PKDefault", kGlobal, Cat(Last, {0}));
  UpdateSecureVarPresent();
  EXPECT_EQ(States()[5], 1);
}

TEST_F(SecureVarPresentTest, ACorruptKeyVariableStopsBeforeAnythingIsWritten) {
  Put(u"SecureVarPresent", kState, {9, 9, 9, 9, 9, 9}, 2);
  Put(u"PK", kGlobal, List(kSha256, 48, {Hash32(1)}));
  for (const Bytes &Bad : {List(kUnknown, 48, {Hash32(2)}), List(kSha256, 48, {Hash32(2)}, 4), Bytes(3, 0)}) {
    Put(u"dbx", kDb, Bad);
    UpdateSecureVarPresent();
    EXPECT_EQ(States(), Bytes(6, 9)) << Bad.size();
    EXPECT_TRUE(StateBrowser::Given().empty());
  }
}

TEST_F(SecureVarPresentTest, ADefaultLargerThanTheVariableIsNotCompared) {
  Bytes Pk = List(kSha256, 48, {Hash32(1)});
  Put(u"PK", kGlobal, Pk);
  Put(u"PKDefault", kGlobal, Cat(Pk, List(kSha256, 48, {Hash32(2)})));
  UpdateSecureVarPresent();
  EXPECT_EQ(States()[5], 1);
  // The default as a later list of the variable is not its start: present.
  Put(u"PKDefault", kGlobal, List(kSha256, 48, {Hash32(3)}));
  Put(u"PK", kGlobal, Cat(Pk, List(kSha256, 48, {Hash32(3)})));
  UpdateSecureVarPresent();
  EXPECT_EQ(States()[5], 3);
}

TEST_F(SecureVarPresentTest, TheStateAndTheSecureBootModesArePushedToTheBrowser) {
  Put(u"PK", kGlobal, List(kSha256, 48, {Hash32(1)}));
  Put(u"SetupMode", kGlobal, {0}, 6);
  Put(u"SecureBoot", kGlobal, {1}, 6);
  Put(u"AuditMode", kGlobal, {0}, 6);
  gVariableStore.ConfigCallbackActive = FALSE;
  UpdateSecureVarPresent();
  const auto &G = StateBrowser::Given();
  EXPECT_EQ(G.at(u"SecureVarPresent"), u"OFFSET=0&WIDTH=6&VALUE=010000000000");
  EXPECT_EQ(G.at(u"SetupMode"), u"OFFSET=0&WIDTH=1&VALUE=00");
  EXPECT_EQ(G.at(u"SecureBoot"), u"OFFSET=0&WIDTH=1&VALUE=01");
  EXPECT_EQ(G.count(u"VendorKeys"), 0u);  // not in NVRAM: nothing to push
  EXPECT_EQ(G.count(u"AuditMode"), 1u);
  EXPECT_TRUE(StateBrowser::ActiveInside());
  EXPECT_FALSE(gVariableStore.ConfigCallbackActive);
}

}  // namespace
