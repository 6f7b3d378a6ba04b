// The board's setup drivers on a machine of the test's own: each registers
// its package list under its own handle, serves its stores from NVRAM
// through configuration routing, and records its callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "board/forms/BoardDriver.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Variables.h"
#include "hii/HiiServices.h"

namespace {

using boardforms::BoardDriver;

// Each GUID serves twice: it names the store in a configuration header, and it is the namespace of
// the NVRAM variables that hold the store's values.
const EFI_GUID kUsbStore = {0xD301C4A9, 0xF5B2, 0x4C91, {0xAE, 0x4A, 0x19, 0xF8, 0x3B, 0x0F, 0x60, 0xCD}};
const EFI_GUID kProfileStore = {0x0634F7DC, 0x28E5, 0x4FC4, {0x91, 0x7D, 0x4C, 0x2B, 0x6E, 0x32, 0x93, 0xF0}};

// Every test gets a fresh machine with the HII services and the board's drivers on it. The
// services are installed first because the drivers register their package lists in the HII
// database.
class BoardDrivers : public ::testing::Test {
 protected:
  BoardDrivers() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    EXPECT_EQ(boardforms::InstallBoardFormDrivers(), EFI_SUCCESS);
  }
  ~BoardDrivers() override { boardforms::ForgetBoardFormDrivers(); }

  static BoardDriver &Driver(const char *Name) {
    BoardDriver *D = boardforms::FindBoardFormDriver(Name);
    EXPECT_NE(D, nullptr) << Name;
    return *D;
  }

  // Configuration routing's answer to a request, "" on failure (*Status).
  static std::u16string Extract(const std::u16string &Request, EFI_STATUS *Status = nullptr) {
    EFI_HII_CONFIG_ROUTING_PROTOCOL *R = host::HiiConfigRouting();
    EFI_STRING Progress = nullptr, Results = nullptr;
    EFI_STATUS S = R->ExtractConfig(R, (const CHAR16 *)Request.c_str(), &Progress, &Results);
    if (Status != nullptr) *Status = S;
    // ExtractConfig hands over a pool buffer that the caller must free, so the text is copied out
    // before FreePool.
    std::u16string Out = Results != nullptr ? std::u16string((const char16_t *)Results) : u"";
    host::Current().BootServices()->FreePool(Results);
    return Out;
  }
  static EFI_STATUS Route(const std::u16string &Config) {
    EFI_HII_CONFIG_ROUTING_PROTOCOL *R = host::HiiConfigRouting();
    EFI_STRING Progress = nullptr;
    return R->RouteConfig(R, (const CHAR16 *)Config.c_str(), &Progress);
  }
  // Reads the variable directly, not through configuration routing, so a test sees what was really
  // stored. A variable that does not exist gives an empty vector.
  static std::vector<uint8_t> Nvram(const std::u16string &Name, const EFI_GUID &Guid) {
    std::vector<uint8_t> Data;
    host::HostGetVariable(Name, Guid, &Data);
    return Data;
  }

  // As a member, the machine is constructed before the constructor's body installs anything on it,
  // and destroyed after the destructor's body has made the drivers forgotten.
  host::Machine M{host::MachineConfig{}};
};

TEST_F(BoardDrivers, EachRegistersItsPackageListUnderItsOwnHandle) {
  const auto &All = boardforms::BoardFormDrivers();
  ASSERT_EQ(All.size(), 5u);
  EFI_HII_DATABASE_PROTOCOL *Db = host::HiiDatabase();
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID, AccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
  for (const auto &D : All) {
    SCOPED_TRACE(D->Form().Name);
    ASSERT_NE(D->HiiHandle(), nullptr);
    EFI_HANDLE Owner = nullptr;
    EXPECT_EQ(Db->GetPackageListHandle(Db, D->HiiHandle(), &Owner), EFI_SUCCESS);
    EXPECT_EQ(Owner, D->Handle());
    VOID *Path = nullptr, *Access = nullptr;
    EXPECT_EQ(M.BootServices()->HandleProtocol(D->Handle(), &PathGuid, &Path), EFI_SUCCESS);
    EXPECT_EQ(M.BootServices()->HandleProtocol(D->Handle(), &AccessGuid, &Access), EFI_SUCCESS);
    EXPECT_EQ(Access, D->ConfigAccess());
    EXPECT_EQ(host::DevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)Path),
              "VenHw(" + host::GuidToText(D->Form().VendorGuid) + ")");
    // The database holds the forms package the blob was built from (and the
    // device path package it adds for the driver's handle).
    UINTN Size = 0;
    // The first call passes no buffer and only learns the size; the second fills a list of exactly
    // that many bytes.
    ASSERT_EQ(Db->ExportPackageLists(Db, D->HiiHandle(), &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::vector<uint8_t> List(Size);
    ASSERT_EQ(Db->ExportPackageLists(Db, D->HiiHandle(), &Size, (EFI_HII_PACKAGE_LIST_HEADER *)List.data()),
              EFI_SUCCESS);
    std::vector<uint8_t> Forms;
    // The package list header takes 20 bytes, a 16-byte GUID and a 32-bit length. Each package
    // then starts with a 24-bit little-endian length, which counts its own 4-byte header, and a
    // type byte. Length bytes 2C 01 00, for example, give 0x12C, so the next package starts 300
    // bytes on.
    for (size_t At = 20; At + 4 <= List.size();) {
      size_t Length = List[At] | List[At + 1] << 8 | List[At + 2] << 16;
      // A length below 4 could keep the walk from moving on, and one beyond the remaining bytes
      // would read past the list; either ends the walk.
      if (Length < 4 || Length > List.size() - At) break;
      if (List[At + 3] == EFI_HII_PACKAGE_FORMS) Forms.assign(List.begin() + At, List.begin() + At + Length);
      At += Length;
    }
    EXPECT_EQ(Forms, boardforms::FormsetFormsPackage(D->Form()));
  }
  // Unpublishing takes both away.
  BoardDriver &Tool = Driver("tool");
  // Kept from before Unpublish, so that the protocol can be asked for on the handle the driver
  // used to have.
  EFI_HANDLE Handle = Tool.Handle();
  Tool.Unpublish();
  VOID *Access = nullptr;
  EXPECT_NE(M.BootServices()->HandleProtocol(Handle, &AccessGuid, &Access), EFI_SUCCESS);
  EXPECT_EQ(Tool.HiiHandle(), nullptr);
}

TEST_F(BoardDrivers, BufferStoresAreTheirNvramVariable) {
  std::vector<uint8_t> Setup(456, 0);
  Setup[17] = 1;  // above-4G decoding on
  ASSERT_EQ(host::HostSetVariable(u"Setup", boardforms::kSetupVariableGuid, 7, Setup), EFI_SUCCESS);
  BoardDriver &Advanced = Driver("advanced");
  std::u16string Header = Advanced.Stores().ConfigHeader(boardforms::kSetupVariableGuid, u"Setup");
  // Offsets and widths are hexadecimal: OFFSET=11 is byte 17. The two bytes there are 01 00, and
  // the value is written with its most significant byte first, hence 0001.
  EXPECT_EQ(Extract(Header + u"&OFFSET=11&WIDTH=2"), Header + u"&OFFSET=11&WIDTH=2&VALUE=0001");

  // Offset 0x10 is byte 16. The last digits of 0302 are the low byte, so 02 goes to byte 16 and 03
  // to byte 17, replacing the 1 set above.
  ASSERT_EQ(Route(Header + u"&OFFSET=10&WIDTH=2&VALUE=0302"), EFI_SUCCESS);
  std::vector<uint8_t> After = Nvram(u"Setup", boardforms::kSetupVariableGuid);
  ASSERT_EQ(After.size(), 456u);
  EXPECT_EQ(After[16], 2);
  EXPECT_EQ(After[17], 3);
  // A block past the store's end changes nothing.
  EXPECT_NE(Route(Header + u"&OFFSET=1C7&WIDTH=2&VALUE=FFFF"), EFI_SUCCESS);
  // 0x1C7 is 455, the last byte of the 456-byte store, so a width of 2 reaches one byte too far.
  // Comparing the whole variable shows that the byte that would still fit was not written either.
  EXPECT_EQ(Nvram(u"Setup", boardforms::kSetupVariableGuid), After);
}

TEST_F(BoardDrivers, NameValueStoresKeepTheirValuesInNvram) {
  BoardDriver &Advanced = Driver("advanced");
  std::u16string Header = Advanced.Stores().ConfigHeader(kUsbStore, u"");
  ASSERT_EQ(Route(Header + u"&UsbTransferTimeout=000A"), EFI_SUCCESS);
  // The four digits 000A are a two-byte number, stored low byte first as 0A 00.
  EXPECT_EQ(Nvram(u"UsbTransferTimeout", kUsbStore), (std::vector<uint8_t>{0x0A, 0x00}));
  // The request did not name this value, yet NVRAM holds it too, as a single zero byte.
  EXPECT_EQ(Nvram(u"UsbPowerUpDelay", kUsbStore), (std::vector<uint8_t>{0x00}));

  // The next boot's drivers start from what NVRAM holds.
  ASSERT_EQ(boardforms::InstallBoardFormDrivers(), EFI_SUCCESS);
  // The driver is looked up again because the earlier reference belongs to the previous
  // installation. The expectation reuses the old Header, so the store's header must also come out
  // the same after a second installation.
  BoardDriver &Again = Driver("advanced");
  EXPECT_EQ(Extract(Again.Stores().ConfigHeader(kUsbStore, u"") + u"&UsbTransferTimeout"),
            Header + u"&UsbTransferTimeout=000A");

  // A value of the wrong width or a name the store does not have is refused
  // and leaves NVRAM as it was.
  EXPECT_NE(Route(Header + u"&UsbTransferTimeout=00000000000A"), EFI_SUCCESS);
  EXPECT_NE(Route(Header + u"&UsbSpeed=01"), EFI_SUCCESS);
  // The refused value had twelve digits, six bytes for a two-byte value. Its number was still 10,
  // so it is the width that counts, not the magnitude.
  EXPECT_EQ(Nvram(u"UsbTransferTimeout", kUsbStore), (std::vector<uint8_t>{0x0A, 0x00}));
  EXPECT_TRUE(Nvram(u"UsbSpeed", kUsbStore).empty());

  // A 32-byte name is held as text.
  BoardDriver &Tool = Driver("tool");
  std::u16string Profiles = Tool.Stores().ConfigHeader(kProfileStore, u"");
  // 64 digits make the 32 bytes of the name. Every four digits are one character in reading order,
  // so 0041 lands in bytes 0 and 1 and 0042 in bytes 2 and 3. Handled as one large number, the
  // bytes would be reversed and the letters would end up near the end.
  std::u16string Name(64, u'0');
  Name.replace(0, 8, u"00410042");  // "AB"
  ASSERT_EQ(Route(Profiles + u"&ProfileName=" + Name), EFI_SUCCESS);
  std::vector<uint8_t> Stored = Nvram(u"ProfileName", kProfileStore);
  ASSERT_EQ(Stored.size(), 32u);
  EXPECT_EQ(Stored[0], 'A');
  EXPECT_EQ(Stored[2], 'B');
}

TEST_F(BoardDrivers, CallbacksAreRecordedAndAnsweredByTheHook) {
  BoardDriver &Advanced = Driver("advanced");
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = Advanced.ConfigAccess();
  EFI_IFR_TYPE_VALUE Value{};
  Value.u8 = 1;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  // With no hook set, the driver answers EFI_UNSUPPORTED, but the call is still recorded and
  // counts among the two checked below.
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGING, 0x2101, EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request),
            EFI_UNSUPPORTED);
  Advanced.Stores().OnCallback = [](host::SimDriver &, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8,
                                    EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *Req) {
    // The request is written for this one action and question only, so the RESET seen afterwards
    // shows that the action, the id and the caller's request pointer all reached the hook.
    if (Action == EFI_BROWSER_ACTION_CHANGED && Id == 0x2202) *Req = EFI_BROWSER_ACTION_REQUEST_RESET;
    return EFI_SUCCESS;
  };
  Value.u8 = 0;
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 0x2202, EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request),
            EFI_SUCCESS);
  EXPECT_EQ(Request, (EFI_BROWSER_ACTION_REQUEST)EFI_BROWSER_ACTION_REQUEST_RESET);
  const auto &Calls = Advanced.Stores().Calls;
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Action, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(Calls[0].QuestionId, 0x2101);
  // Value was set to 0 for the second call, so the 1 found here shows that a record keeps its own
  // copy, not the caller's pointer.
  EXPECT_EQ(Calls[0].Value.u8, 1);
  EXPECT_EQ(Calls[1].QuestionId, 0x2202);
  // Another driver's protocol instance is not taken for this one's.
  EFI_HII_CONFIG_ACCESS_PROTOCOL Forged = *Access;
  // The copy has the same contents and function pointers but another address, so a protocol
  // instance is recognised by where it is, not by what it holds.
  EXPECT_EQ(Forged.Callback(&Forged, EFI_BROWSER_ACTION_CHANGING, 1, 0, &Value, &Request), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Driver("tool").Stores().Calls.empty());
}

TEST(BoardForms, VariantsChangeOnlyWhatTheyName) {
  struct Case {
    const char *Name;
    bool Ok, ChangedTool, AddIn;
  } Cases[] = {{"standard", true, false, false},    {"changed-tool", true, true, false},
               {"addin", true, false, true},        {"changed-tool+addin", true, true, true},
               {"none", false, false, false},       {"", false, false, false}};
  for (const Case &C : Cases) {
    boardforms::BoardVariant V;
    EXPECT_EQ(boardforms::ParseBoardVariant(C.Name, &V), C.Ok) << C.Name;
    // For a refused name only the return value matters; the variant's flags are not looked at.
    if (!C.Ok) continue;
    EXPECT_EQ(V.ChangedToolForms, C.ChangedTool) << C.Name;
    EXPECT_EQ(V.AddInCard, C.AddIn) << C.Name;
  }
  std::vector<boardforms::FormsetSpec> Built = boardforms::BuildTimeFormsets();
  boardforms::BoardVariant Both{true, true};
  std::vector<boardforms::FormsetSpec> Run = boardforms::BoardFormsets(Both);
  // The add-in card contributes one formset at the end. The others keep their positions, which
  // lets the loop compare Run[I] with Built[I].
  ASSERT_EQ(Run.size(), Built.size() + 1);
  for (size_t I = 0; I < Built.size(); I++) {
    SCOPED_TRACE(Built[I].Name);
    bool Same = boardforms::FormsetFormsPackage(Run[I]) == boardforms::FormsetFormsPackage(Built[I]);
    // Only the tool's forms may differ between the two sets; the package of every other formset
    // must be equal byte for byte.
    EXPECT_EQ(Same, Built[I].Name != "tool");
    EXPECT_TRUE(Built[I].KnownToBlob);
  }
  // Index 4 is the tool's formset. Its changed forms must differ in length too, not merely in
  // content.
  EXPECT_NE(boardforms::FormsetFormsPackage(Run[4]).size(), boardforms::FormsetFormsPackage(Built[4]).size());
  EXPECT_FALSE(Run.back().KnownToBlob);
  // The same formset built twice is the same bytes.
  EXPECT_EQ(boardforms::FormsetPackageList(boardforms::BuildTimeFormsets()[1]), boardforms::FormsetPackageList(Built[1]));
}

}  // namespace
