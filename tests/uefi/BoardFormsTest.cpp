// The board's setup drivers that the loader installs on real firmware, run on
// the simulated firmware: the board-form table is the simulator's formsets,
// the drivers register the simulator's package lists and serve their stores
// as the simulator's board drivers do, seed missing or damaged variables with
// the forms' defaults, and refuse a table or a string that does not hold
// together without reading past it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BoardFormTable.h"
#include "BoardFormTableBuilder.h"
#include "BoardForms.h"
#include "board/forms/BoardDriver.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Variables.h"
#include "hii/ConfigString.h"
#include "hii/HiiServices.h"

namespace {

using boardforms::Bytes;

const EFI_GUID kSetupGuid = boardforms::kSetupVariableGuid;
const EFI_GUID kAssetStore = {0xC2F0B398, 0xE4A1, 0x4B80, {0x9D, 0x39, 0x08, 0xE7, 0x2A, 0xFE, 0x5F, 0xBC}};
const EFI_GUID kUsbStore = {0xD301C4A9, 0xF5B2, 0x4C91, {0xAE, 0x4A, 0x19, 0xF8, 0x3B, 0x0F, 0x60, 0xCD}};
const EFI_GUID kProfileStore = {0x0634F7DC, 0x28E5, 0x4FC4, {0x91, 0x7D, 0x4C, 0x2B, 0x6E, 0x32, 0x93, 0xF0}};

Bytes SampleTable() { return boardforms::BuildBoardFormTable(boardforms::BuildTimeFormsets()); }

BOARD_FORM_TABLE_HEADER HeaderOf(const Bytes &T) {
  BOARD_FORM_TABLE_HEADER H;
  std::memcpy(&H, T.data(), sizeof H);
  return H;
}
BOARD_FORM_DRIVER_RECORD DriverAt(const Bytes &T, size_t I) {
  BOARD_FORM_DRIVER_RECORD D;
  std::memcpy(&D, T.data() + sizeof(BOARD_FORM_TABLE_HEADER) + I * sizeof D, sizeof D);
  return D;
}
size_t StoreOffset(const Bytes &T, size_t I) {
  return sizeof(BOARD_FORM_TABLE_HEADER) + HeaderOf(T).DriverCount * sizeof(BOARD_FORM_DRIVER_RECORD) +
         I * sizeof(BOARD_FORM_STORE_RECORD);
}
BOARD_FORM_STORE_RECORD StoreAt(const Bytes &T, size_t I) {
  BOARD_FORM_STORE_RECORD S;
  std::memcpy(&S, T.data() + StoreOffset(T, I), sizeof S);
  return S;
}
Bytes DefaultsOf(const Bytes &T, const std::u16string &Name) {
  for (size_t I = 0; I < HeaderOf(T).StoreCount; I++) {
    BOARD_FORM_STORE_RECORD S = StoreAt(T, I);
    if (std::u16string((const char16_t *)S.Name) == Name)
      return Bytes(T.begin() + S.DefaultsOffset, T.begin() + S.DefaultsOffset + S.Size);
  }
  return {};
}

TEST(BoardFormTable, IsTheSimulatorsFormsetsWithTheirStores) {
  Bytes T = SampleTable();
#ifdef X900_BOARD_FORM_TABLE
  // The file the build embeds in the loader is this table.
  std::ifstream In(X900_BOARD_FORM_TABLE, std::ios::binary);
  ASSERT_TRUE(In) << X900_BOARD_FORM_TABLE;
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>()), T);
#endif
  std::vector<boardforms::FormsetSpec> Formsets = boardforms::BoardFormsets();
  BOARD_FORM_TABLE_HEADER H = HeaderOf(T);
  EXPECT_EQ(H.Signature, (UINT32)BOARD_FORM_TABLE_SIGNATURE);
  EXPECT_EQ(H.Size, T.size());
  ASSERT_EQ(H.DriverCount, Formsets.size());
  for (size_t I = 0; I < Formsets.size(); I++) {
    const boardforms::FormsetSpec &F = Formsets[I];
    SCOPED_TRACE(F.Name);
    BOARD_FORM_DRIVER_RECORD D = DriverAt(T, I);
    EXPECT_EQ(std::string(D.Name), F.Name);
    EXPECT_EQ(D.VendorGuid, F.VendorGuid);
    EXPECT_EQ(Bytes(T.begin() + D.PackageListOffset, T.begin() + D.PackageListOffset + D.PackageListSize),
              boardforms::FormsetPackageList(F));
    // The stores, a name/value store one record per value.
    std::vector<std::tuple<std::u16string, UINT32, UINT32, UINT32>> Want, Got;
    for (const boardforms::StoreSpec &S : F.Stores) {
      if (S.Kind == boardforms::StoreKind::NameValue)
        for (const auto &[Name, Width] : S.Values) Want.push_back({Name, BOARD_FORM_STORE_NAME_VALUE, (UINT32)Width, 3});
      else
        Want.push_back({S.Name, S.Kind == boardforms::StoreKind::Buffer ? 0u : 1u, S.Size, S.Attributes});
    }
    for (size_t K = 0; K < D.StoreCount; K++) {
      BOARD_FORM_STORE_RECORD S = StoreAt(T, D.FirstStore + K);
      Got.push_back({(const char16_t *)S.Name, S.Kind, S.Size, S.Attributes});
    }
    EXPECT_EQ(Got, Want);
  }
}

TEST(BoardFormTable, DefaultsAreThoseTheFormsGive) {
  Bytes T = SampleTable();
  Bytes Setup = DefaultsOf(T, u"Setup");
  ASSERT_EQ(Setup.size(), 456u);
  struct Case {
    size_t Offset;
    Bytes Value;
    const char *What;
  };
  for (const Case &C : std::vector<Case>{{0, {0}, "SVM Mode (one-of, Disabled)"},
                                         {3, {8}, "Active Cores (numeric default)"},
                                         {4, {1}, "Global C-state Control (checkbox default)"},
                                         {17, {1}, "Above 4G Decoding (one-of option default)"},
                                         {18, {0}, "Re-Size BAR (checkbox, no default)"},
                                         {19, {1}, "HD Audio"},
                                         {22, {0x00, 0x02}, "UMA Frame Buffer Size 512"},
                                         {33, {1}, "SATA Controller"},
                                         {40, {1}, "Aggressive Link Power Management"},
                                         {49, {1}, "XHCI Hand-off"}}) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(Bytes(Setup.begin() + C.Offset, Setup.begin() + C.Offset + C.Value.size()), C.Value);
  }
  Bytes Boot = DefaultsOf(T, u"BootSetup");
  ASSERT_EQ(Boot.size(), 16u);
  EXPECT_EQ(Bytes(Boot.begin(), Boot.begin() + 8), (Bytes{1, 1, 0, 0, 1, 2, 3, 4}));  // NumLock, Quiet, order
  EXPECT_EQ(DefaultsOf(T, u"Timeout"), (Bytes{5, 0}));
  EXPECT_EQ(DefaultsOf(T, u"UsbTransferTimeout"), (Bytes{20, 0}));
  EXPECT_EQ(DefaultsOf(T, u"AssetInfo"), Bytes(64, 0));  // strings without defaults
  EXPECT_EQ(DefaultsOf(T, u"SecuritySetup")[82], 1);      // Firmware TPM
}

std::vector<std::string> gLog;
VOID KeepLine(const CHAR8 *Line) { gLog.push_back(Line); }

class LoaderBoardForms : public ::testing::Test {
 protected:
  LoaderBoardForms() {
    gLog.clear();
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  }
  ~LoaderBoardForms() override { EXPECT_EQ(BoardFormsStop(), EFI_SUCCESS); }

  EFI_STATUS Start(const Bytes &T) {
    Table = T;
    BOARD_FORMS_SERVICES S = {M.BootServices(), M.RuntimeServices(), KeepLine};
    return BoardFormsStart(&S, Table.data(), Table.size());
  }

  static Bytes Nvram(const std::u16string &Name, const EFI_GUID &Guid) {
    Bytes Data;
    host::HostGetVariable(Name, Guid, &Data);
    return Data;
  }
  static bool Logged(const std::string &Part) {
    for (const std::string &L : gLog)
      if (L.find(Part) != std::string::npos) return true;
    return false;
  }
  // The loader's driver of a formset, by its place in the table.
  static EFI_HII_CONFIG_ACCESS_PROTOCOL *Access(size_t I) { return BoardFormsAccess(I); }

  struct Answer {
    EFI_STATUS Status;
    size_t Progress;  // characters into the request
    std::u16string Results;
    bool operator==(const Answer &O) const {
      return Status == O.Status && Progress == O.Progress && Results == O.Results;
    }
  };
  friend std::ostream &operator<<(std::ostream &Os, const Answer &A) {
    return Os << "status 0x" << std::hex << A.Status << std::dec << " progress " << A.Progress << " results \""
              << std::string(A.Results.begin(), A.Results.end()) << "\"";
  }
  static Answer ExtractWith(EFI_HII_CONFIG_ACCESS_PROTOCOL *A, const std::u16string *Request) {
    EFI_STRING Progress = nullptr, Results = nullptr;
    const CHAR16 *Text = Request != nullptr ? (const CHAR16 *)Request->c_str() : nullptr;
    Answer Out{A->ExtractConfig(A, Text, &Progress, &Results), 0, u""};
    if (Text != nullptr && Progress != nullptr) Out.Progress = Progress - Text;
    if (Results != nullptr) {
      Out.Results = (const char16_t *)Results;
      EXPECT_TRUE(host::IsLivePoolBlock(Results));
      host::Current().BootServices()->FreePool(Results);
    }
    return Out;
  }
  static Answer RouteWith(EFI_HII_CONFIG_ACCESS_PROTOCOL *A, const std::u16string &Config) {
    EFI_STRING Progress = nullptr;
    Answer Out{A->RouteConfig(A, (const CHAR16 *)Config.c_str(), &Progress), 0, u""};
    if (Progress != nullptr) Out.Progress = Progress - (const CHAR16 *)Config.c_str();
    return Out;
  }
  static std::u16string Header(size_t Driver, const EFI_GUID &Guid, const std::u16string &Name) {
    EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *Path = nullptr;
    host::Current().BootServices()->HandleProtocol(BoardFormsHandle(Driver), &PathGuid, &Path);
    return host::hii::BuildConfigHeader(Guid, Name, (const EFI_DEVICE_PATH_PROTOCOL *)Path);
  }

  host::Machine M{host::MachineConfig{}};
  Bytes Table;
};

// The packages of a list, without the end and the device path package the
// database adds for the driver's handle.
std::vector<Bytes> Packages(const Bytes &List) {
  std::vector<Bytes> Out;
  for (size_t At = sizeof(EFI_HII_PACKAGE_LIST_HEADER); At + 4 <= List.size();) {
    size_t Length = List[At] | List[At + 1] << 8 | List[At + 2] << 16;
    if (Length < 4 || Length > List.size() - At) break;
    uint8_t Type = List[At + 3];
    if (Type != EFI_HII_PACKAGE_END && Type != EFI_HII_PACKAGE_DEVICE_PATH)
      Out.emplace_back(List.begin() + At, List.begin() + At + Length);
    At += Length;
  }
  return Out;
}

TEST_F(LoaderBoardForms, EachDriverRegistersTheSimulatorsPackageListUnderItsVendorPath) {
  ASSERT_EQ(Start(SampleTable()), EFI_SUCCESS);
  std::vector<boardforms::FormsetSpec> Formsets = boardforms::BoardFormsets();
  ASSERT_EQ(BoardFormsCount(), Formsets.size());
  EFI_HII_DATABASE_PROTOCOL *Db = host::HiiDatabase();
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID, AccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
  for (size_t I = 0; I < Formsets.size(); I++) {
    SCOPED_TRACE(Formsets[I].Name);
    EFI_HANDLE Owner = nullptr;
    ASSERT_EQ(Db->GetPackageListHandle(Db, BoardFormsHiiHandle(I), &Owner), EFI_SUCCESS);
    EXPECT_EQ(Owner, BoardFormsHandle(I));
    VOID *Path = nullptr, *Access = nullptr;
    ASSERT_EQ(M.BootServices()->HandleProtocol(Owner, &PathGuid, &Path), EFI_SUCCESS);
    ASSERT_EQ(M.BootServices()->HandleProtocol(Owner, &AccessGuid, &Access), EFI_SUCCESS);
    EXPECT_EQ(Access, BoardFormsAccess(I));
    EXPECT_EQ(host::DevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)Path),
              "VenHw(" + host::GuidToText(Formsets[I].VendorGuid) + ")");
    // What the database holds is what the simulator's driver registers, and
    // the device path package the database adds for the handle.
    UINTN Size = 0;
    ASSERT_EQ(Db->ExportPackageLists(Db, BoardFormsHiiHandle(I), &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    Bytes Exported(Size);
    ASSERT_EQ(Db->ExportPackageLists(Db, BoardFormsHiiHandle(I), &Size, (EFI_HII_PACKAGE_LIST_HEADER *)Exported.data()),
              EFI_SUCCESS);
    EXPECT_EQ(Packages(Exported), Packages(boardforms::FormsetPackageList(Formsets[I])));
  }
  // Stop takes them all off the firmware again, and a new start works.
  ASSERT_EQ(BoardFormsStop(), EFI_SUCCESS);
  EXPECT_EQ(BoardFormsCount(), 0u);
  UINTN Size = 0;
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, nullptr, &Size, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Start(Table), EFI_SUCCESS);
  EXPECT_EQ(Start(Table), EFI_ALREADY_STARTED);
}

TEST_F(LoaderBoardForms, MissingStoresAreCreatedFromTheDefaultsAndPresentOnesKept) {
  Bytes Asset(64, 0);
  Asset[0] = 'K';
  ASSERT_EQ(host::HostSetVariable(u"AssetInfo", kAssetStore, 3, Asset), EFI_SUCCESS);
  Bytes T = SampleTable();
  ASSERT_EQ(Start(T), EFI_SUCCESS);
  EXPECT_EQ(Nvram(u"AssetInfo", kAssetStore), Asset);
  EXPECT_EQ(Nvram(u"Setup", kSetupGuid), DefaultsOf(T, u"Setup"));
  EXPECT_EQ(Nvram(u"UsbTransferTimeout", kUsbStore), (Bytes{20, 0}));
  EXPECT_EQ(Nvram(u"ProfileName", kProfileStore), Bytes(32, 0));
  EXPECT_TRUE(Logged("advanced: Setup created from the forms' defaults: Success"));
  EXPECT_FALSE(Logged("AssetInfo"));
}

// A store variable of another size keeps its bytes (the setup engine writes
// an EFI store only up to its last question): a shorter one is completed from
// the defaults, a longer one gives its first bytes, and the log says so; the
// next save writes the whole store.
TEST_F(LoaderBoardForms, AStoreOfAnotherSizeKeepsItsBytesOverTheDefaults) {
  Bytes T = SampleTable();
  Bytes Defaults = DefaultsOf(T, u"Setup");
  for (size_t Size : {1u, 455u, 456u, 457u, 2000u}) {
    SCOPED_TRACE(Size);
    gLog.clear();
    Bytes Stored(Size, 0xA5);
    ASSERT_EQ(host::HostSetVariable(u"Setup", kSetupGuid, 7, Stored), EFI_SUCCESS);
    ASSERT_EQ(Start(T), EFI_SUCCESS);
    EXPECT_EQ(Nvram(u"Setup", kSetupGuid), Stored);
    EXPECT_EQ(Logged("Setup has " + std::to_string(Size) + " bytes, not 456"), Size != 456);
    Bytes Served = Defaults;
    std::copy(Stored.begin(), Stored.begin() + std::min<size_t>(Size, 456), Served.begin());
    std::u16string S = Header(1, kSetupGuid, u"Setup");
    for (size_t Offset : {0u, 0x1c0u}) {
      std::u16string Request = S + (Offset == 0 ? u"&OFFSET=0&WIDTH=8" : u"&OFFSET=1c0&WIDTH=8");
      Answer A = ExtractWith(Access(1), &Request);
      ASSERT_EQ(A.Status, EFI_SUCCESS);
      EXPECT_EQ(A.Results, Request + u"&VALUE=" + host::hii::ValueToHex(Served.data() + Offset, 8));
    }
    // A save writes it at the store's size.
    ASSERT_EQ(RouteWith(Access(1), S + u"&OFFSET=3&WIDTH=1&VALUE=05").Status, EFI_SUCCESS);
    Served[3] = 5;
    EXPECT_EQ(Nvram(u"Setup", kSetupGuid), Served);
    ASSERT_EQ(BoardFormsStop(), EFI_SUCCESS);
  }
}

// The answers of the loader's drivers are those of the simulator's board
// drivers over the same variables: status, progress and results.
TEST_F(LoaderBoardForms, BufferStoresAnswerAsTheSimulatorsDrivers) {
  ASSERT_EQ(Start(SampleTable()), EFI_SUCCESS);
  Bytes Setup(456);
  for (size_t I = 0; I < Setup.size(); I++) Setup[I] = (uint8_t)(I * 7);
  ASSERT_EQ(host::HostSetVariable(u"Setup", kSetupGuid, 7, Setup), EFI_SUCCESS);
  std::vector<boardforms::FormsetSpec> Formsets = boardforms::BoardFormsets();
  boardforms::BoardDriver Main(Formsets[0]), Advanced(Formsets[1]);
  std::u16string S = Header(1, kSetupGuid, u"Setup"), A = Header(0, kAssetStore, u"AssetInfo");
  struct Case {
    size_t Driver;
    std::u16string Request;
  };
  for (const Case &C : std::vector<Case>{
           {1, S},
           {1, S + u"&OFFSET=3&WIDTH=1"},
           {1, S + u"&OFFSET=10&WIDTH=4&OFFSET=1c7&WIDTH=1"},
           {1, S + u"&OFFSET=1c7&WIDTH=2"},  // one past the store's end
           {1, S + u"&OFFSET=3&WIDTH=1&" + A},
           {1, S + u"&OFFSET=3&WIDTH="},
           {1, Header(1, kSetupGuid, u"Setup2")},
           {1, Header(1, kSetupGuid, std::u16string(60, u'S'))},
           {1, Header(1, kSetupGuid, u"Setup") + u"00"},  // a path longer than the driver's
           {1, S.substr(0, S.size() - 2)},                // and one shorter
           {1, S.substr(0, 35) + S.substr(37)},           // a GUID of 15 bytes
           {1, S.substr(0, 37) + u"00" + S.substr(37)},   // and one of 17
           {1, Header(1, kUsbStore, u"Setup").substr(0, 40)},
           {0, A},
           {0, A + u"&OFFSET=3f&WIDTH=1"},
           {0, Header(1, kAssetStore, u"AssetInfo")},  // another driver's path
       }) {
    SCOPED_TRACE(std::string(C.Request.begin(), C.Request.end()));
    boardforms::BoardDriver &Sim = C.Driver == 0 ? Main : Advanced;
    EXPECT_EQ(ExtractWith(Access(C.Driver), &C.Request), ExtractWith(Sim.ConfigAccess(), &C.Request));
  }
  // The simulator's driver, not published, holds its name/value store at
  // zeroes; so do the variables here.
  ASSERT_EQ(host::HostSetVariable(u"UsbTransferTimeout", kUsbStore, 3, {0, 0}), EFI_SUCCESS);
  EXPECT_EQ(ExtractWith(Access(1), nullptr), ExtractWith(Advanced.ConfigAccess(), nullptr));
  for (const std::u16string &Config : {S + u"&OFFSET=3&WIDTH=1&VALUE=05",
                                       S + u"&OFFSET=0&WIDTH=2&VALUE=1234&OFFSET=1c7&WIDTH=1&VALUE=ff",
                                       S + u"&OFFSET=1c7&WIDTH=2&VALUE=0101", S + u"&OFFSET=3&WIDTH=1&VALUE=zz"}) {
    SCOPED_TRACE(std::string(Config.begin(), Config.end()));
    ASSERT_EQ(host::HostSetVariable(u"Setup", kSetupGuid, 7, Setup), EFI_SUCCESS);
    Answer Ours = RouteWith(Access(1), Config);
    Bytes After = Nvram(u"Setup", kSetupGuid);
    ASSERT_EQ(host::HostSetVariable(u"Setup", kSetupGuid, 7, Setup), EFI_SUCCESS);
    EXPECT_EQ(Ours, RouteWith(Advanced.ConfigAccess(), Config));
    EXPECT_EQ(After, Nvram(u"Setup", kSetupGuid));
  }
}

TEST_F(LoaderBoardForms, NameValueStoresKeepEachValueInAVariableOfItsName) {
  ASSERT_EQ(Start(SampleTable()), EFI_SUCCESS);
  std::u16string U = Header(1, kUsbStore, u"UsbTransferTimeout");
  struct Case {
    std::u16string Request;
    EFI_STATUS Status;
    std::u16string Results;
  };
  for (const Case &C : std::vector<Case>{
           {U + u"&UsbTransferTimeout", EFI_SUCCESS, U + u"&UsbTransferTimeout=0014"},
           {U, EFI_SUCCESS, U + u"&UsbTransferTimeout=0014&UsbPowerUpDelay=00"},
           {U + u"&UsbPowerUpDelay&UsbTransferTimeout", EFI_SUCCESS,
            U + u"&UsbTransferTimeout=0014&UsbPowerUpDelay=00"},
           {U + u"&NoSuchValue", EFI_NOT_FOUND, u""},
           {U + u"&UsbPowerUpDelay=01", EFI_INVALID_PARAMETER, u""},
       }) {
    SCOPED_TRACE(std::string(C.Request.begin(), C.Request.end()));
    Answer A = ExtractWith(Access(1), &C.Request);
    EXPECT_EQ(A.Status, C.Status);
    EXPECT_EQ(A.Results, C.Results);
  }
  // A configuration is written only when all of it fits: names of the store,
  // digits no wider than the value.
  EXPECT_EQ(RouteWith(Access(1), U + u"&UsbPowerUpDelay=5&").Status, EFI_SUCCESS);
  EXPECT_EQ(Nvram(u"UsbPowerUpDelay", kUsbStore), (Bytes{5}));
  EXPECT_EQ(RouteWith(Access(1), U + u"&UsbTransferTimeout=0003&UsbPowerUpDelay=07").Status, EFI_SUCCESS);
  EXPECT_EQ(Nvram(u"UsbTransferTimeout", kUsbStore), (Bytes{3, 0}));
  for (const std::u16string &Bad : {U + u"&UsbPowerUpDelay=09&NoSuchValue=1", U + u"&UsbPowerUpDelay=123",
                                    U + u"&UsbPowerUpDelay", U + u"&UsbPowerUpDelay=x", U + u"&=1"}) {
    SCOPED_TRACE(std::string(Bad.begin(), Bad.end()));
    EXPECT_TRUE(EFI_ERROR(RouteWith(Access(1), Bad).Status));
    EXPECT_EQ(Nvram(u"UsbPowerUpDelay", kUsbStore), (Bytes{7}));
  }
  // A value wider than 8 bytes travels as characters.
  std::u16string P = Header(4, kProfileStore, u"ProfileName");
  EXPECT_EQ(RouteWith(Access(4), P + u"&ProfileName=00510045004D0055").Status, EFI_SUCCESS);
  Bytes Name = Nvram(u"ProfileName", kProfileStore);
  ASSERT_EQ(Name.size(), 32u);
  EXPECT_EQ(Bytes(Name.begin(), Name.begin() + 10), (Bytes{'Q', 0, 'E', 0, 'M', 0, 'U', 0, 0, 0}));
  std::u16string Request = P + u"&ProfileName";
  EXPECT_EQ(ExtractWith(Access(4), &Request).Results,
            P + u"&ProfileName=00510045004D0055" + std::u16string(12 * 4, u'0'));
}

TEST_F(LoaderBoardForms, CallbacksTakeChangesAndLeaveDefaultsToTheBrowser) {
  ASSERT_EQ(Start(SampleTable()), EFI_SUCCESS);
  EFI_HII_CONFIG_ACCESS_PROTOCOL *A = Access(1);
  EFI_IFR_TYPE_VALUE Value{};
  for (auto [Action, Want] : std::vector<std::pair<EFI_BROWSER_ACTION, EFI_STATUS>>{
           {EFI_BROWSER_ACTION_FORM_OPEN, EFI_SUCCESS},
           {EFI_BROWSER_ACTION_FORM_CLOSE, EFI_SUCCESS},
           {EFI_BROWSER_ACTION_CHANGING, EFI_SUCCESS},
           {EFI_BROWSER_ACTION_CHANGED, EFI_SUCCESS},
           {EFI_BROWSER_ACTION_RETRIEVE, EFI_UNSUPPORTED},
           {EFI_BROWSER_ACTION_DEFAULT_STANDARD, EFI_UNSUPPORTED}}) {
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_EXIT;
    EXPECT_EQ(A->Callback(A, Action, 0x2202, EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request), Want) << Action;
    if (Want == EFI_SUCCESS) {
      EXPECT_EQ(Request, (EFI_BROWSER_ACTION_REQUEST)EFI_BROWSER_ACTION_REQUEST_NONE);
    }
  }
  // An interface that is not one of the drivers' is refused.
  struct {
    EFI_HII_CONFIG_ACCESS_PROTOCOL Protocol;
    UINT64 Rest[16];
  } Foreign = {*A, {}};
  EFI_STRING Progress = nullptr, Results = nullptr;
  EXPECT_EQ(A->Callback(&Foreign.Protocol, EFI_BROWSER_ACTION_CHANGING, 1, 0, &Value, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A->ExtractConfig(&Foreign.Protocol, nullptr, &Progress, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A->RouteConfig(&Foreign.Protocol, u"GUID=", &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A->RouteConfig(A, nullptr, &Progress), EFI_INVALID_PARAMETER);
}

// A table that does not hold together is refused whole, at the exact fit
// accepted and one past it refused.
TEST_F(LoaderBoardForms, ATableThatDoesNotHoldTogetherInstallsNothing) {
  const Bytes Good = SampleTable();
  BOARD_FORM_TABLE_HEADER H = HeaderOf(Good);
  size_t Last = H.StoreCount - 1;
  BOARD_FORM_STORE_RECORD LastStore = StoreAt(Good, Last);
  BOARD_FORM_DRIVER_RECORD LastDriver = DriverAt(Good, H.DriverCount - 1);
  size_t DriverAtLast = sizeof H + (H.DriverCount - 1) * sizeof(BOARD_FORM_DRIVER_RECORD);
  auto Put32 = [](Bytes T, size_t At, uint32_t V) {
    std::memcpy(T.data() + At, &V, 4);
    return T;
  };
  struct Case {
    const char *What;
    Bytes Table;
    bool Accepted;
  };
  // The last store's defaults end the table: a table one byte longer fits
  // them exactly, the same defaults one byte further do not.
  Bytes Longer = Put32(Good, 12, (uint32_t)Good.size() + 1);
  Longer.push_back(0);
  const size_t StoreDefaults = StoreOffset(Good, Last) + offsetof(BOARD_FORM_STORE_RECORD, DefaultsOffset);
  ASSERT_EQ(LastStore.DefaultsOffset + LastStore.Size, Good.size());
  for (const Case &C : std::vector<Case>{
           {"the table as built", Good, true},
           {"a table one byte longer", Longer, true},
           {"the last defaults moved to the end of the longer table",
            Put32(Longer, StoreDefaults, LastStore.DefaultsOffset + 1), true},
           {"the last defaults one past the end", Put32(Good, StoreDefaults, LastStore.DefaultsOffset + 1), false},
           {"a size that is not the table's", Put32(Good, 12, (uint32_t)Good.size() - 1), false},
           {"another signature", Put32(Good, 0, 0x12345678), false},
           {"no header", Bytes(Good.begin(), Good.begin() + sizeof H - 1), false},
           {"more store records than the table holds", Put32(Good, 8, 0x10000000), false},
           {"a package list past the end",
            Put32(Good, DriverAtLast + offsetof(BOARD_FORM_DRIVER_RECORD, PackageListSize),
                  (uint32_t)Good.size() - LastDriver.PackageListOffset + 1),
            false},
           {"a package list whose length is not its record's",
            Put32(Good, DriverAtLast + offsetof(BOARD_FORM_DRIVER_RECORD, PackageListSize),
                  LastDriver.PackageListSize - 1),
            false},
           {"a driver's stores past the store records",
            Put32(Good, DriverAtLast + offsetof(BOARD_FORM_DRIVER_RECORD, StoreCount), LastDriver.StoreCount + 1), false},
           {"a store of no bytes", Put32(Good, StoreOffset(Good, 0) + offsetof(BOARD_FORM_STORE_RECORD, Size), 0), false},
           {"a store of another kind", Put32(Good, StoreOffset(Good, 0) + offsetof(BOARD_FORM_STORE_RECORD, Kind), 3),
            false},
       }) {
    SCOPED_TRACE(C.What);
    gLog.clear();
    EXPECT_EQ(Start(C.Table), C.Accepted ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED);
    EXPECT_EQ(BoardFormsCount(), C.Accepted ? H.DriverCount : 0u);
    EXPECT_EQ(Logged("the table does not hold together"), !C.Accepted);
    ASSERT_EQ(BoardFormsStop(), EFI_SUCCESS);
  }
  // A name without its terminator within its record.
  Bytes Unterminated = Good;
  for (size_t I = 0; I < BOARD_FORM_STORE_NAME_CHARS; I++)
    Unterminated[StoreOffset(Good, 0) + offsetof(BOARD_FORM_STORE_RECORD, Name) + 2 * I] = 'x';
  EXPECT_EQ(Start(Unterminated), EFI_VOLUME_CORRUPTED);
}

}  // namespace
