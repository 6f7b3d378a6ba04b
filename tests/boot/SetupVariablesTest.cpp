// The setup-variable protocol as the board's other drivers call it: the
// cached variables by name and by index, the tables it hands out, the
// password variable and the drive-security state kept out of their reach,
// and the message box, the profile page and the load of defaults.
#include <cstring>
#include <string>
#include <vector>

#include "../engine/StoreFixture.h"
#include "PostServicesProtocol.h"
#include "boot/SetupVariables.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

using namespace storetest;

// The message box of a POST services instance of the test's own.
struct FakePost {
  POST_SERVICES_PROTOCOL Protocol{};
  std::u16string Title, Text;
  UINT8 Type = 0, Choice = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  static FakePost *&Self() {
    static FakePost *P = nullptr;
    return P;
  }
  static EFI_STATUS EFIAPI Box(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice) {
    FakePost &P = *Self();
    P.Title = (const char16_t *)Title;
    P.Text = (const char16_t *)Message;
    P.Type = Type;
    if (Choice != nullptr) *Choice = P.Choice;
    return P.Status;
  }
};

class SetupVariablesTest : public StoreTest {
 protected:
  SetupVariablesTest() {
    LoadFixedVariables();
    Put(u"Setup", kSetupGuid, Bytes(32, 0x11));
    Put(u"BoardItems", kSetupGuid, Bytes(4, 0x22));
    Put(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 0x33));
    Put(u"IDESecDev", kDriveGuid, Bytes(16, 0x44));
    EXPECT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    ResetBoardHookLinks();
  }
  ~SetupVariablesTest() override { ResetBoardHookLinks(); }
  static const SETUP_VARIABLE_ENTRY &Entry(uint32_t I) { return gVariableStore.SetupVariableCache.Entries[I]; }
};

TEST_F(SetupVariablesTest, AVariableIsFoundByItsWholeNameAndGuidAsItsCachedBuffer) {
  VOID *Buffer = nullptr;
  UINT64 Size = 0;
  ASSERT_EQ(FindSetupVariableByName(u"Setup", &kSetupGuid, &Buffer, &Size), EFI_SUCCESS);
  EXPECT_EQ(Buffer, Entry(0).Buffer);
  EXPECT_EQ(Size, 32u);
  // A change through it is the cache's, so setup saves it.
  ((uint8_t *)Buffer)[5] = 0x99;
  uint8_t Value = 0;
  ASSERT_EQ(GetVariableValue(0, 5, 1, &Value, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Value, 0x99);
  struct Case {
    const char16_t *Name;
    EFI_GUID Guid;
    EFI_STATUS Status;
  } Cases[] = {
      {u"Setu", kSetupGuid, EFI_NOT_FOUND},            // a prefix of the name
      {u"SetupX", kSetupGuid, EFI_NOT_FOUND},          // the name and more
      {u"setup", kSetupGuid, EFI_NOT_FOUND},           // another case
      {u"Setup", kPasswordGuid, EFI_NOT_FOUND},        // another GUID
      {u"BoardItems", kSetupGuid, EFI_SUCCESS},
      {u"ELBZOPSetup", kPasswordGuid, EFI_ACCESS_DENIED},
      {u"IDESecDev", kDriveGuid, EFI_ACCESS_DENIED},
  };
  for (const Case &C : Cases) {
    Buffer = (VOID *)1;
    EXPECT_EQ(FindSetupVariableByName((const CHAR16 *)C.Name, &C.Guid, &Buffer, &Size), C.Status)
        << std::string(C.Name, C.Name + std::char_traits<char16_t>::length(C.Name));
    if (C.Status == EFI_ACCESS_DENIED) EXPECT_EQ(Buffer, (VOID *)1);  // no pointer handed out
  }
  EXPECT_EQ(FindSetupVariableByName(nullptr, &kSetupGuid, &Buffer, &Size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FindSetupVariableByName(u"Setup", &kSetupGuid, nullptr, &Size), EFI_INVALID_PARAMETER);
}

TEST_F(SetupVariablesTest, ThePasswordAndDriveSecurityVariablesCannotBeWrittenOrRead) {
  for (uint32_t Index : {5u, 6u}) {
    Bytes Before = Cached(Index);
    Bytes Zeros(Before.size(), 0);
    EXPECT_EQ(ProtocolWriteSetupVariable(Index, Zeros.data(), Zeros.size()), EFI_ACCESS_DENIED) << Index;
    EXPECT_EQ(Cached(Index), Before) << Index;
    UINT64 Size = 7;
    EXPECT_EQ(ProtocolReadSetupVariable(Index, &Size), nullptr) << Index;
    EXPECT_EQ(Size, 0u);
  }
  EXPECT_EQ(Get(u"ELBZOPSetup", kPasswordGuid), Bytes(81, 0x33));
  EXPECT_EQ(Get(u"IDESecDev", kDriveGuid), Bytes(16, 0x44));
  // Other variables go through to the store.
  EXPECT_EQ(ProtocolWriteSetupVariable(4, (VOID *)"\x01\x02\x03\x04", 4), EFI_SUCCESS);
  EXPECT_EQ(Get(u"BoardItems", kSetupGuid), Bytes({1, 2, 3, 4}));
  UINT64 Size = 0;
  PoolPtr<UINT8> Read((UINT8 *)ProtocolReadSetupVariable(4, &Size));
  ASSERT_TRUE(Read);
  EXPECT_EQ(Bytes(Read.Get(), Read.Get() + Size), Bytes({1, 2, 3, 4}));
}

TEST_F(SetupVariablesTest, TheTablesHandedOutReachNoProtectedBytesAndTheListIsACopy) {
  SETUP_VARIABLE_TABLES Tables{};
  ASSERT_EQ(GetSetupVariableTables(&Tables), EFI_SUCCESS);
  const SETUP_VARIABLE_ARRAY *Shared = (const SETUP_VARIABLE_ARRAY *)Tables.Cache;
  ASSERT_EQ(Shared->Count, gVariableStore.SetupVariableCache.Count);
  for (uint32_t I = 0; I < Shared->Count; I++) {
    if (I == 5 || I == 6) {
      EXPECT_EQ(Shared->Entries[I].Buffer, nullptr) << I;
      EXPECT_EQ(Shared->Entries[I].Size, 0u) << I;
    } else {
      EXPECT_EQ(Shared->Entries[I].Buffer, Entry(I).Buffer) << I;
      EXPECT_EQ(Shared->Entries[I].Size, Entry(I).Size) << I;
    }
  }
  // The variable list in its own form, records equal to the setup data's.
  SETUP_OFFSET_TABLE *List = (SETUP_OFFSET_TABLE *)Tables.VariableList;
  ASSERT_EQ(List->Count, GetVariableCount());
  for (uint32_t I = 0; I < List->Count; I++) {
    // Each record where a driver can read its 64-bit member.
    EXPECT_EQ(((uintptr_t)List + OffsetTableEntry(List, I)) % alignof(VARIABLE_INFO), 0u) << I;
    const VARIABLE_INFO *Copy = (const VARIABLE_INFO *)((const uint8_t *)List + OffsetTableEntry(List, I));
    EXPECT_EQ(memcmp(Copy, GetVariableInfo(I), sizeof *Copy), 0) << I;
  }
  // A driver that renames a record changes only its copy, so a write by
  // index still goes where it went.
  VARIABLE_INFO *Setup = (VARIABLE_INFO *)((uint8_t *)List + OffsetTableEntry(List, 0));
  memcpy(Setup->Name, u"ELBZOPSetup", sizeof(u"ELBZOPSetup"));
  Setup->VendorGuid = kPasswordGuid;
  EXPECT_EQ(ProtocolWriteSetupVariable(0, Bytes(32, 0).data(), 32), EFI_SUCCESS);
  EXPECT_EQ(Get(u"ELBZOPSetup", kPasswordGuid), Bytes(81, 0x33));
  EXPECT_EQ(Get(u"Setup", kSetupGuid), Bytes(32, 0));
  // A second request hands out the same headers, rebuilt.
  SETUP_VARIABLE_TABLES Again{};
  ASSERT_EQ(GetSetupVariableTables(&Again), EFI_SUCCESS);
  EXPECT_EQ(Again.Cache, Tables.Cache);
  EXPECT_EQ(memcmp(Setup, GetVariableInfo(0), sizeof *Setup), 0);
  EXPECT_EQ(GetSetupVariableTables(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(SetupVariablesTest, TheMessageBoxTakesItsTextsFromTheHandlesPackage) {
  EFI_HII_HANDLE Strings = nullptr;
  ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                nullptr, &Strings),
            EFI_SUCCESS);
  Put(u"PlatformLang", kGlobal, Ascii("en-US"));
  SETUP_VARIABLE_MESSAGE Message{};
  Message.HiiHandle = Strings;
  Message.TitleId = 19;    // "Enter Password"
  Message.MessageId = 20;  // "Invalid Password"
  EXPECT_EQ(ShowHiiMessageBox(&Message, MESSAGE_BOX_OK), 255);  // no POST services yet
  FakePost Post;
  FakePost::Self() = &Post;
  Post.Protocol.PostShowMessageBox = FakePost::Box;
  Post.Choice = 7;
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Post.Protocol), EFI_SUCCESS);
  EXPECT_EQ(ShowHiiMessageBox(&Message, MESSAGE_BOX_OK_CANCEL), 7);
  EXPECT_EQ(Post.Title, u"Enter Password");
  EXPECT_EQ(Post.Text, u"Invalid Password");
  EXPECT_EQ(Post.Type, MESSAGE_BOX_OK_CANCEL);
  Post.Status = EFI_DEVICE_ERROR;
  EXPECT_EQ(ShowHiiMessageBox(&Message, MESSAGE_BOX_OK), 255);
  Post.Status = EFI_SUCCESS;
  Message.MessageId = 0x7777;  // no such string
  EXPECT_EQ(ShowHiiMessageBox(&Message, MESSAGE_BOX_OK), 255);
  EXPECT_EQ(ShowHiiMessageBox(nullptr, MESSAGE_BOX_OK), 255);
}

// The front end's parts of the profile page.
struct ProfileFakes {
  EFI_STATUS Refresh = EFI_SUCCESS;
  UINTN Usb = 1;
  int Freed = 0, PagesRun = 0;
  USER_PROFILE_CALLBACK Callback = nullptr;
  std::u16string Title, Text;
  UINT8 Type = 0;
  static ProfileFakes *&Self() {
    static ProfileFakes *P = nullptr;
    return P;
  }
};

EFI_STATUS EFIAPI FakeCallback(UINTN, VOID *) { return EFI_SUCCESS; }

TEST_F(SetupVariablesTest, TheProfilePageNeedsAUsbVolume) {
  ProfileFakes F;
  ProfileFakes::Self() = &F;
  gSetupVariableLinks.RefreshVolumeList = [](VOID) EFIAPI { return ProfileFakes::Self()->Refresh; };
  gSetupVariableLinks.UsbVolumeCount = [](VOID) EFIAPI { return ProfileFakes::Self()->Usb; };
  gSetupVariableLinks.FreeVolumeList = [](VOID) EFIAPI { ProfileFakes::Self()->Freed++; };
  gSetupVariableLinks.ShowMessagePopup = [](const CHAR16 *Title, const CHAR16 *Text, UINT8 Type, UINT8 *) EFIAPI {
    ProfileFakes::Self()->Title = (const char16_t *)Title;
    ProfileFakes::Self()->Text = (const char16_t *)Text;
    ProfileFakes::Self()->Type = Type;
  };
  gSetupVariableLinks.RunUserProfilePage = [](USER_PROFILE_CALLBACK Callback) EFIAPI {
    ProfileFakes::Self()->PagesRun++;
    ProfileFakes::Self()->Callback = Callback;
  };
  struct Case {
    EFI_STATUS Refresh;
    UINTN Usb;
    EFI_STATUS Result;
  } Cases[] = {{EFI_SUCCESS, 1, EFI_SUCCESS}, {EFI_SUCCESS, 0, EFI_LOAD_ERROR}, {EFI_UNSUPPORTED, 2, EFI_LOAD_ERROR}};
  for (const Case &C : Cases) {
    F = ProfileFakes{C.Refresh, C.Usb};
    EXPECT_EQ(LaunchUserProfilePage(FakeCallback), C.Result);
    bool Shown = C.Result == EFI_SUCCESS;
    EXPECT_EQ(F.PagesRun, Shown ? 1 : 0);
    EXPECT_EQ(F.Freed, Shown ? 0 : 1);
    if (Shown) {
      EXPECT_EQ(F.Callback, FakeCallback);
      EXPECT_TRUE(F.Title.empty());
    } else {
      EXPECT_EQ(F.Title, u"Unable to launch VEXO User Profile");
      EXPECT_EQ(F.Text, u"Please ensure that USB flash drive with corresponding \nfiles is plugged in, and try again.");
      EXPECT_EQ(F.Type, 1);
    }
  }
}

TEST_F(SetupVariablesTest, LoadDefaultsLoadsTheStandardDefaultsWithoutAsking) {
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  SetupVarLoadDefaults();
  EXPECT_TRUE(Boxes.empty());
  std::vector<std::string> S = Signals();
  EXPECT_NE(std::find(S.begin(), S.end(), "defaults-loaded"), S.end());
}

TEST_F(SetupVariablesTest, InstallingTwiceLeavesTheFirstInstanceAndSignalsEachTime) {
  InstallSetupVariableProtocol();
  InstallSetupVariableProtocol();
  EFI_GUID Guid = SETUP_VARIABLE_PROTOCOL_GUID;
  SETUP_VARIABLE_PROTOCOL *P = nullptr;
  ASSERT_EQ(Bs->LocateProtocol(&Guid, nullptr, (VOID **)&P), EFI_SUCCESS);
  EXPECT_EQ(P, &gSetupVariableProtocolInstance);
  EXPECT_EQ(P->FindSetupVariableByName, FindSetupVariableByName);
  int Signals = 0;
  for (const std::string &L : host::TraceLinesOfKind("install"))
    Signals += L.find("56A12F31-1AE8-47E8-AB28-4AAF6BDAA834") != std::string::npos;
  EXPECT_EQ(Signals, 2);
}

}  // namespace
