/*
 * Runs the HII config routing protocol against a simulated driver that owns three stores: a plain
 * byte buffer, a set of named values and a UEFI variable. The fixture publishes a fresh driver
 * before each test and takes it down afterwards. The string tests build requests or responses on a
 * config header, send them through the protocol, and compare the returned text, the position where
 * parsing stopped and the bytes in the store. Other tests call the driver's callback, set its
 * hooks and watch the database notifications that its package changes raise.
 */
#include <cstring>

#include "HiiTestSupport.h"
#include "hii/ConfigString.h"
#include "hii/SimDriver.h"

namespace hiitest {
namespace {

// The three store GUIDs differ in just the last byte of their first field, so a lookup has to
// compare that field completely to tell the stores apart.
constexpr EFI_GUID kStore = {0x5E7B0C11, 0x1D2E, 0x4A3B, {0x8C, 0x9D, 0xAE, 0xBF, 0xC0, 0xD1, 0xE2, 0xF3}};
constexpr EFI_GUID kNvStore = {0x5E7B0C12, 0x1D2E, 0x4A3B, {0x8C, 0x9D, 0xAE, 0xBF, 0xC0, 0xD1, 0xE2, 0xF3}};
constexpr EFI_GUID kEfiStore = {0x5E7B0C13, 0x1D2E, 0x4A3B, {0x8C, 0x9D, 0xAE, 0xBF, 0xC0, 0xD1, 0xE2, 0xF3}};
constexpr EFI_GUID kDriverGuid = {0x0D0D0D0D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};

class ConfigRouting : public HiiMachine {
 protected:
  void SetUp() override {
    // The base class comes first because the driver is published on the machine it sets up.
    // TearDown undoes the two in the opposite order.
    HiiMachine::SetUp();
    host::SimDriverConfig C;
    C.VendorGuid = kDriverGuid;
    C.Strings = {{"en-US", {{1, u"Board"}}}};
    C.Forms = SmallFormset(kDriverGuid);
    Driver = std::make_unique<host::SimDriver>(C);
    // Each byte is 0x10 plus its offset, so a value also tells where it was read: 1514 comes from
    // offsets 5 and 4.
    Driver->AddBufferStore(kStore, u"Setup", {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
    Driver->AddNameValueStore(kNvStore, {{u"Speed", 2}, {u"Label", 12}});
    Driver->AddEfiStore(kEfiStore, u"Tuning", 4);
    ASSERT_EQ(Driver->Publish(), EFI_SUCCESS);
  }
  void TearDown() override {
    Driver.reset();
    HiiMachine::TearDown();
  }

  EFI_STATUS Extract(const std::u16string &Request, std::u16string *Out, size_t *Stop = nullptr) {
    // Results starts as a non-null junk pointer, so the null check after a failure shows that
    // ExtractConfig cleared it itself. It must not be dereferenced before the call has replaced
    // it.
    EFI_STRING Results = (EFI_STRING)this, Progress = nullptr;
    EFI_STATUS Status = Routing->ExtractConfig(Routing, Request.c_str(), &Progress, &Results);
    // Progress points into the request's own characters, so the difference counts CHAR16 units,
    // not bytes. A stop equal to the string's length means that everything was consumed.
    if (Stop != nullptr) *Stop = (size_t)(Progress - Request.c_str());
    if (EFI_ERROR(Status)) {
      EXPECT_EQ(Results, nullptr);
    } else {
      *Out = Results;
      // The result is pool memory that the caller has to free, which is done once the text is
      // copied. After a failure Out keeps its earlier contents.
      M->BootServices()->FreePool(Results);
    }
    return Status;
  }

  // Stop is measured as in Extract. There is no result text, so the tests check the effect by
  // reading the store with Bytes.
  EFI_STATUS Route(const std::u16string &Config, size_t *Stop = nullptr) {
    EFI_STRING Progress = nullptr;
    EFI_STATUS Status = Routing->RouteConfig(Routing, Config.c_str(), &Progress);
    if (Stop != nullptr) *Stop = (size_t)(Progress - Config.c_str());
    return Status;
  }

  // Asks the driver object and not the protocol, so a mistake made alike in encoding and decoding
  // the strings would still show up here.
  std::vector<uint8_t> Bytes(const EFI_GUID &Guid, const std::u16string &Name) {
    std::vector<uint8_t> Out;
    EXPECT_EQ(Driver->Read(Guid, Name, &Out), EFI_SUCCESS);
    return Out;
  }

  std::unique_ptr<host::SimDriver> Driver;
};

TEST_F(ConfigRouting, BufferStoreRoundTrip) {
  std::u16string Header = Driver->ConfigHeader(kStore, u"Setup");
  std::u16string Out;
  size_t Stop;
  ASSERT_EQ(Extract(Header + u"&OFFSET=4&WIDTH=2", &Out, &Stop), EFI_SUCCESS);
  EXPECT_EQ(Out, Header + u"&OFFSET=4&WIDTH=2&VALUE=1514");
  // VALUE is one hexadecimal number with its highest byte first, and the store is little-endian:
  // BEEF puts EF at offset 4 and BE at offset 5.
  std::u16string Config = Header + u"&OFFSET=4&WIDTH=2&VALUE=BEEF";
  ASSERT_EQ(Route(Config, &Stop), EFI_SUCCESS);
  EXPECT_EQ(Stop, Config.size());
  EXPECT_EQ(Bytes(kStore, u"Setup"), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0xEF, 0xBE, 0x16, 0x17}));
  ASSERT_EQ(Extract(Header, &Out), EFI_SUCCESS);  // a header alone asks for the whole store
  // Read from offset 7 down to 0: 17 16, then the routed BE EF, then 13 12 11 10.
  EXPECT_EQ(Out, Header + u"&OFFSET=0&WIDTH=8&VALUE=1716BEEF13121110");
  // Two extracts and one route have run by now, so the count of one shows that extracts are not
  // recorded in Routes.
  EXPECT_EQ(Driver->Routes.size(), 1u);
}

TEST_F(ConfigRouting, NameValueStoreRoundTrip) {
  std::u16string Header = Driver->ConfigHeader(kNvStore, u"Speed");
  // Speed is two bytes wide and is coded as a number, so 1234 is stored as 34 12. The trailing &
  // is accepted.
  ASSERT_EQ(Route(Header + u"&Speed=1234&"), EFI_SUCCESS);
  EXPECT_EQ(Bytes(kNvStore, u"Speed"), (std::vector<uint8_t>{0x34, 0x12}));
  // Label is twelve bytes wide and is coded as text: each group of four digits is one character,
  // 004F giving the bytes 4F 00. Three groups fill six bytes, and the other six are zero.
  ASSERT_EQ(Route(Driver->ConfigHeader(kNvStore, u"Label") + u"&Label=004F004B0000&"), EFI_SUCCESS);
  EXPECT_EQ(Bytes(kNvStore, u"Label"), (std::vector<uint8_t>{'O', 0, 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  std::u16string Out;
  ASSERT_EQ(Extract(Header + u"&Speed", &Out), EFI_SUCCESS);
  EXPECT_EQ(Out, Header + u"&Speed=1234");
  // Label is asked for first, yet the answer follows the order in which the store declares its
  // names. The header carries the name Speed, so NAME does not limit which names may follow. Label
  // comes back at its full width, 24 digits for twelve bytes.
  ASSERT_EQ(Extract(Header + u"&Label&Speed", &Out), EFI_SUCCESS);
  EXPECT_EQ(Out, Header + u"&Speed=1234&Label=004F004B0000" u"000000000000");
  size_t Stop;
  std::u16string Unknown = Header + u"&Speed&Volume";
  EXPECT_EQ(Extract(Unknown, &Out, &Stop), EFI_NOT_FOUND);
  // Speed is known, so Progress moves past it and stops at the & in front of the first name that
  // the store lacks.
  EXPECT_EQ(Stop, Unknown.find(u"&Volume"));
  std::u16string Bad = Header + u"&Speed=12345";  // five digits for two bytes
  EXPECT_EQ(Route(Bad, &Stop), EFI_INVALID_PARAMETER);
  // Two bytes hold at most four digits. Progress is at the & that starts the failing pair, and the
  // value routed earlier is still there.
  EXPECT_EQ(Stop, Header.size());
  EXPECT_EQ(Bytes(kNvStore, u"Speed"), (std::vector<uint8_t>{0x34, 0x12}));
}

TEST_F(ConfigRouting, EfiStoreIsTheUefiVariable) {
  std::u16string Header = Driver->ConfigHeader(kEfiStore, u"Tuning");
  std::u16string Out;
  ASSERT_EQ(Extract(Header + u"&OFFSET=0&WIDTH=4", &Out), EFI_SUCCESS);
  EXPECT_EQ(Out, Header + u"&OFFSET=0&WIDTH=4&VALUE=00000000");  // not written yet
  // Offset 1 and width 2 cover the middle of the store: a1b2 puts B2 at offset 1 and A1 at offset
  // 2, while bytes 0 and 3 stay zero.
  ASSERT_EQ(Route(Header + u"&OFFSET=1&WIDTH=2&VALUE=a1b2"), EFI_SUCCESS);
  uint8_t Data[8] = {};
  // The buffer is twice as large as the store, so a returned size of 4 is the variable's real
  // length. The whole store is written although two bytes were routed.
  UINTN Size = sizeof Data;
  UINT32 Attributes = 0;
  EFI_GUID Guid = kEfiStore;
  ASSERT_EQ(M->RuntimeServices()->GetVariable((CHAR16 *)u"Tuning", &Guid, &Attributes, &Size, Data), EFI_SUCCESS);
  EXPECT_EQ(Size, 4u);
  EXPECT_EQ(Attributes, (UINT32)(EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS));
  EXPECT_EQ(std::vector<uint8_t>(Data, Data + 4), (std::vector<uint8_t>{0, 0xB2, 0xA1, 0}));
}

TEST_F(ConfigRouting, RequestsNoDriverAnswersFailCleanly) {
  std::u16string Out;
  size_t Stop;
  // Each case spoils a different part of the header: the GUID, the name or the path. Since no
  // driver is matched, Progress stays at index 0, where the request begins.
  struct Case {
    const char *Why;
    std::u16string Request;
    size_t Stop;
  } Cases[] = {
      {"unknown GUID", Driver->ConfigHeader(kListGuid, u"Setup") + u"&OFFSET=0&WIDTH=1", 0},
      {"unknown name", Driver->ConfigHeader(kStore, u"Other") + u"&OFFSET=0&WIDTH=1", 0},
      {"no driver at the path", host::hii::BuildConfigHeader(kStore, u"Setup", nullptr) + u"&OFFSET=0&WIDTH=1", 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Why);
    EXPECT_EQ(Extract(C.Request, &Out, &Stop), EFI_NOT_FOUND);
    EXPECT_EQ(Stop, C.Stop);
    EXPECT_EQ(Route(C.Request + u"&VALUE=00", &Stop), EFI_NOT_FOUND);
  }
  // The second of two requests fails: Progress is at its start.
  std::u16string Good = Driver->ConfigHeader(kStore, u"Setup") + u"&OFFSET=0&WIDTH=1";
  // The failing request starts behind the good one and the joining &, hence the + 1 below. Extract
  // also checks that the good half does not come back as a partial result.
  std::u16string Two = Good + u"&" + Cases[0].Request;
  EXPECT_EQ(Extract(Two, &Out, &Stop), EFI_NOT_FOUND);
  EXPECT_EQ(Stop, Good.size() + 1);
  // A block outside the store is refused by the driver at the block.
  EXPECT_EQ(Extract(Driver->ConfigHeader(kStore, u"Setup") + u"&OFFSET=7&WIDTH=2", &Out, &Stop), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigRouting, MalformedRequestsAreRefusedAtTheFault) {
  std::u16string Header = Driver->ConfigHeader(kStore, u"Setup");
  std::u16string Out;
  size_t Stop;
  // The substring is the 32 GUID digits behind the five characters of GUID=. NAME=53 has two
  // digits where a character takes four, so the stop is the & before NAME, at 5 + 32 = 37.
  std::u16string BadName = u"GUID=" + Header.substr(5, 32) + u"&NAME=53&PATH=00";
  EXPECT_EQ(Extract(BadName, &Out, &Stop), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Stop, 37u);
  EXPECT_EQ(Extract(u"", &Out, &Stop), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Route(Header + u"&OFFSET=0&WIDTH=1&VALUE=", &Stop), EFI_INVALID_PARAMETER);
  // &OFFSET=0 is 9 characters and &WIDTH=1 is 8, so 17 characters past the header is the & before
  // the empty VALUE.
  EXPECT_EQ(Stop, Header.size() + 17);
  EFI_STRING Progress, Results;
  // The helpers take a std::u16string and cannot pass a null string, so the protocol is called
  // directly.
  EXPECT_EQ(Routing->ExtractConfig(Routing, nullptr, &Progress, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Routing->RouteConfig(Routing, nullptr, &Progress), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigRouting, SeveralRequestsAreAnsweredTogether) {
  std::u16string A = Driver->ConfigHeader(kStore, u"Setup") + u"&OFFSET=0&WIDTH=1";
  std::u16string B = Driver->ConfigHeader(kNvStore, u"Speed") + u"&Speed";
  std::u16string Out;
  ASSERT_EQ(Extract(A + u"&" + B, &Out), EFI_SUCCESS);
  // Each answer keeps its own header and follows the order of the requests. Nothing was routed to
  // Speed in this test, so it reads 0000.
  EXPECT_EQ(Out, A + u"&VALUE=10&" + B + u"=0000");
}

TEST_F(ConfigRouting, ExportConfigHasEveryStoreOfEveryDriver) {
  EFI_STRING Results = nullptr;
  ASSERT_EQ(Routing->ExportConfig(Routing, &Results), EFI_SUCCESS);
  std::u16string All(Results);
  M->BootServices()->FreePool(Results);
  // The export is searched for each expected piece, so the test does not depend on the order of
  // the stores or on what else is exported.
  EXPECT_NE(All.find(Driver->ConfigHeader(kStore, u"Setup") + u"&OFFSET=0&WIDTH=8&VALUE=1716151413121110"),
            std::u16string::npos);
  EXPECT_NE(All.find(Driver->ConfigHeader(kNvStore, u"Label") + u"&Label="), std::u16string::npos);
  EXPECT_NE(All.find(Driver->ConfigHeader(kEfiStore, u"Tuning") + u"&OFFSET=0&WIDTH=4&VALUE=00000000"),
            std::u16string::npos);
}

TEST_F(ConfigRouting, ScriptedCallbacksChangeValuesAndAskForActions) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = Driver->ConfigAccess();
  Driver->OnCallback = [](host::SimDriver &D, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8, EFI_IFR_TYPE_VALUE *Value,
                          EFI_BROWSER_ACTION_REQUEST *Request) -> EFI_STATUS {
    // This turns away the FORM_OPEN call made further down, before the question id is looked at.
    if (Action != EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;
    if (Id == 7) return EFI_DEVICE_ERROR;
    // The incoming value has to be stored before the next statement overwrites it. The last
    // argument is the byte offset, so 0x99 lands in byte 2 of the store.
    D.Write(kStore, u"Setup", {Value->u8}, 2);
    Value->u8 = 0x42;
    *Request = EFI_BROWSER_ACTION_REQUEST_SUBMIT;
    return EFI_SUCCESS;
  };
  EFI_IFR_TYPE_VALUE Value{};
  Value.u8 = 0x99;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  ASSERT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 5, EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request),
            EFI_SUCCESS);
  EXPECT_EQ(Request, (UINTN)EFI_BROWSER_ACTION_REQUEST_SUBMIT);
  EXPECT_EQ(Value.u8, 0x42);
  EXPECT_EQ(Bytes(kStore, u"Setup")[2], 0x99);
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 7, 0, &Value, &Request), EFI_DEVICE_ERROR);
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_FORM_OPEN, 5, 0, &Value, &Request), EFI_UNSUPPORTED);
  // The call that failed and the one that was refused are recorded as well.
  ASSERT_EQ(Driver->Calls.size(), 3u);
  EXPECT_EQ(Driver->Calls[0].Value.u8, 0x99);  // as the driver received it
  EXPECT_EQ(Driver->Calls[2].Action, (UINTN)EFI_BROWSER_ACTION_FORM_OPEN);
}

// A notify function is given no context pointer, so it reports through these globals. Kinds beyond
// the eighth are dropped to stay inside the array, and the test sets the count back to zero before
// it registers.
EFI_HII_DATABASE_NOTIFY_TYPE gSeen[8];
int gSeenCount;
EFI_STATUS EFIAPI Seen(UINT8, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *, EFI_HII_HANDLE,
                       EFI_HII_DATABASE_NOTIFY_TYPE Kind) {
  if (gSeenCount < 8) gSeen[gSeenCount++] = Kind;
  return EFI_SUCCESS;
}

TEST_F(ConfigRouting, ACallbackMayReplaceOrRemoveItsDriversForms) {
  gSeenCount = 0;
  EFI_HANDLE Notify;
  // The fixture has already published the driver, so the NEW_PACK of its first list is not among
  // the events counted here.
  ASSERT_EQ(Db->RegisterPackageNotify(Db, EFI_HII_PACKAGE_FORMS, nullptr, Seen,
                                      EFI_HII_DATABASE_NOTIFY_ADD_PACK | EFI_HII_DATABASE_NOTIFY_REMOVE_PACK |
                                          EFI_HII_DATABASE_NOTIFY_NEW_PACK,
                                      &Notify),
            EFI_SUCCESS);
  Driver->OnCallback = [](host::SimDriver &D, EFI_BROWSER_ACTION, EFI_QUESTION_ID Id, UINT8, EFI_IFR_TYPE_VALUE *,
                          EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    // The question id selects the step: 1 swaps the forms, 2 withdraws the whole list, and any
    // other id adds the list again.
    if (Id == 1) return D.UpdatePackages({host::hii::BuildFormsPackage(SmallFormset(kOtherGuid))});
    if (Id == 2) return D.RemovePackages();
    return D.AddPackageList();
  };
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = Driver->ConfigAccess();
  EFI_BROWSER_ACTION_REQUEST Request = 0;
  EFI_IFR_TYPE_VALUE Value{};
  ASSERT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 1, 0, &Value, &Request), EFI_SUCCESS);
  ASSERT_EQ(gSeenCount, 2);
  EXPECT_EQ(gSeen[0], (UINTN)EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EXPECT_EQ(gSeen[1], (UINTN)EFI_HII_DATABASE_NOTIFY_ADD_PACK);
  ASSERT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 2, 0, &Value, &Request), EFI_SUCCESS);
  EXPECT_EQ(Driver->HiiHandle(), nullptr);
  ASSERT_EQ(gSeenCount, 3);
  ASSERT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 3, 0, &Value, &Request), EFI_SUCCESS);
  ASSERT_EQ(gSeenCount, 4);
  // The list was gone altogether, so its return is reported as NEW_PACK, unlike the ADD_PACK that
  // followed the swap.
  EXPECT_EQ(gSeen[3], (UINTN)EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  EXPECT_NE(Driver->HiiHandle(), nullptr);
}

TEST_F(ConfigRouting, ADriverGoneTakesItsHandleAndListAlong) {
  EFI_HII_HANDLE List = Driver->HiiHandle();
  // The list handle and the request both come from the driver, so they are taken before it is
  // destroyed.
  std::u16string Request = Driver->ConfigHeader(kStore, u"Setup") + u"&OFFSET=0&WIDTH=1";
  Driver.reset();
  EFI_HANDLE Owner;
  EXPECT_EQ(Db->GetPackageListHandle(Db, List, &Owner), EFI_NOT_FOUND);
  std::u16string Out;
  EXPECT_EQ(Extract(Request, &Out), EFI_NOT_FOUND);
}

TEST_F(ConfigRouting, HooksSeeTheStringsAndMayRefuseThem) {
  // The hook sees the configuration text, and the status it returns becomes the result of
  // RouteConfig.
  Driver->OnRoute = [](host::SimDriver &, const std::u16string &Text) {
    return Text.find(u"VALUE=FF") != std::u16string::npos ? EFI_ACCESS_DENIED : EFI_SUCCESS;
  };
  std::u16string Header = Driver->ConfigHeader(kStore, u"Setup");
  EXPECT_EQ(Route(Header + u"&OFFSET=0&WIDTH=1&VALUE=FF"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Route(Header + u"&OFFSET=0&WIDTH=1&VALUE=01"), EFI_SUCCESS);
  EXPECT_EQ(Bytes(kStore, u"Setup")[0], 0x01);
}

}  // namespace
}  // namespace hiitest
