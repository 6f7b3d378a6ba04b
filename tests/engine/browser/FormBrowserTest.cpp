#include "engine/browser/FormBrowser.h"
#include "engine/store/SaveActions.h"

#include <string>
#include <vector>

#include "IfrBuilder.h"
#include "PackageList.h"
#include "PostServicesProtocol.h"
#include "StringPackage.h"
#include "../StoreFixture.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "core/StatusCode.h"
#include "core/Trace.h"
#include "driver/StandIns.h"
#include "engine/forms/PackageChanges.h"
#include "engine/config/PageValues.h"
#include "hii/SimDriver.h"
#include "textui/ScreenBuffer.h"
#include "engine/core/TextUtil.h"

namespace {

using namespace storetest;

const EFI_GUID kFormset = {0x5D6E7F80, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};
const EFI_GUID kStoreGuid = {0x2B7C1E40, 0x6D3A, 0x4F21, {0x9E, 0x45, 0x0A, 0x7B, 0xC3, 0x18, 0x66, 0x2D}};

// Variables 26 and 27 are two stores of one GUID and name (the second of
// another formset), 28 a name/value store.
#define VAR_STORE 26
#define VAR_TWIN 27
#define VAR_NAME_VALUE 28

class FormBrowserTest : public StoreTest {
 protected:
  FormBrowserTest() {
    ResetFormBrowserState();
    gHandshake.SetupActive = 0;
    host::InstallStatusCodeProtocol();
    Put(u"PlatformLang", kGlobal, Ascii("en-US"));
    host::SimDriverConfig C;
    C.VendorGuid = kFormset;
    C.Strings = {{"en-US", {{1, u"Driver"}}}};
    Driver = std::make_unique<host::SimDriver>(C);
    Driver->AddBufferStore(kStoreGuid, u"DrvCfg", Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                                        0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F});
    EXPECT_EQ(Driver->Publish(), EFI_SUCCESS);
  }
  ~FormBrowserTest() override {
    if (St()->ConOut == &Out_) St()->ConOut = nullptr;
    ResetFormBrowserState();
    ResetFormBrowserLinks();
    FreePageValuesState();
    FreePackageChangeQueue();
    gHandshake.SetupActive = 0;
    gVariableStore.ConfigCallbackActive = FALSE;
  }

  EFI_HII_HANDLE WithForms() {
    hiitool::IfrBuilder Ifr;
    Ifr.FormSet(kFormset, 1, 1).Form(1, 1).End().End();
    hiitool::Bytes List = hiitool::BuildPackageList(kFormset, {hiitool::BuildFormsPackage(Ifr.Data())});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }
  EFI_HII_HANDLE StringsOnly() {
    hiitool::Bytes List = hiitool::BuildStringPackageList(kStoreGuid, {{"en-US", 0, {{1, u"x"}}}});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }

  // The fixed variables, the driver's store twice and a name/value store,
  // with the cache built from them.
  void LoadStores() {
    LoadFixedVariables({{kStoreGuid, u"DrvCfg", 0, 2, 0, 16},
                        {kStoreGuid, u"DrvCfg", 0, 3, 0, 16},
                        {kStoreGuid, u"Speed", 0, 4, VARIABLE_FLAG_NAME_VALUE, 2}});
    GetVariableInfo(VAR_STORE)->HiiHandle = (UINT64)(UINTN)Driver->HiiHandle();
    GetVariableInfo(VAR_TWIN)->HiiHandle = (UINT64)(UINTN)Driver->HiiHandle();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    gVariableStore.ConfigCallbackActive = TRUE;
  }

  // BrowserCallback for the store of the current formset context.
  EFI_STATUS Store(const std::u16string &Text, UINTN Size = 0) {
    std::u16string Copy = Text;
    UINTN Bytes = Size != 0 ? Size : (Copy.size() + 1) * sizeof(char16_t);
    return BrowserCallback(&gFormBrowser2Protocol, &Bytes, (EFI_STRING)Copy.data(), FALSE, nullptr, nullptr);
  }
  static bool BoxShown() {
    bool Shown = false;
    for (const std::string &L : host::TraceLinesOfKind("status"))
      Shown |= L.find("[SendForm Unsupported] SendForm Not suppored Nestedly or from Valid Setup Context!") !=
               std::string::npos;
    return Shown;
  }

  std::unique_ptr<host::SimDriver> Driver;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Out_{};
};

TEST_F(FormBrowserTest, SendFormIsRefusedWhileSetupRunsAndSaysSo) {
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gPostServicesProtocol), EFI_SUCCESS);
  St()->ConOut = &Out_;
  EFI_HII_HANDLE Forms = WithForms();
  gHandshake.SetupActive = 1;
  EXPECT_EQ(gFormBrowser2Protocol.SendForm(&gFormBrowser2Protocol, &Forms, 1, nullptr, 0, nullptr, nullptr),
            EFI_UNSUPPORTED);
  EXPECT_TRUE(BoxShown());
  ASSERT_EQ(Bs->UninstallProtocolInterface(Handle, &Guid, &gPostServicesProtocol), EFI_SUCCESS);
}

struct SeenRun {
  int Runs = 0;
  std::vector<EFI_HII_HANDLE> Accepted;
  const EFI_GUID *Guid = nullptr;
  bool TimerOpen = false;
};
SeenRun gSeen;

EFI_STATUS EFIAPI RecordingSetup(VOID) {
  gSeen.Runs++;
  gSeen.Accepted.assign(gFormBrowser.Accepted, gFormBrowser.Accepted + gFormBrowser.AcceptedCount);
  gSeen.Guid = gFormBrowser.FormSetGuid;
  gSeen.TimerOpen = gTextScreen.PostTimerEvent != nullptr;
  gHandshake.EnterSetupRequest = 1;  // what the user's keys might do in setup
  return EFI_WARN_RESET_REQUIRED;
}

TEST_F(FormBrowserTest, SendFormRunsSetupOnTheHandlesWithFormsOnly) {
  gSeen = SeenRun{};
  gFormBrowserLinks.RunSetup = RecordingSetup;
  EFI_HII_HANDLE Strings = StringsOnly();
  EFI_HII_HANDLE Forms = WithForms();
  EFI_HII_HANDLE Handles[] = {Strings, Forms};
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, nullptr, 1, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 0, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 1, nullptr, 0, nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(gSeen.Runs, 0);

  // What setup leaves behind for the next run is dropped: queued package
  // changes and the NVRAM read copies.
  gPackageChanges.Queue = (PACKAGE_NOTIFY_QUEUE *)AllocateZeroPool(sizeof(PACKAGE_NOTIFY_QUEUE));
  PACKAGE_NOTIFY_NODE *Node = (PACKAGE_NOTIFY_NODE *)AllocateZeroPool(sizeof(PACKAGE_NOTIFY_NODE));
  Node->HiiHandle = Forms;
  gPackageChanges.Queue->Oldest = gPackageChanges.Queue->Newest = Node;
  gPackageChanges.Queue->Count = 1;
  gPackageChanges.PackageChangesPending = TRUE;
  ASSERT_EQ(CreateTimerEvent(&gTextScreen.PostTimerEvent, nullptr, nullptr, TimerPeriodic, 5000000, TPL_CALLBACK),
            EFI_SUCCESS);
  gHandshake.EnterSetupRequest = 0;
  EFI_GUID Requested = kFormset;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 2, &Requested, 0, nullptr, nullptr), EFI_WARN_RESET_REQUIRED);
  EXPECT_EQ(gSeen.Runs, 1);
  EXPECT_EQ(gSeen.Accepted, std::vector<EFI_HII_HANDLE>{Forms});
  EXPECT_EQ(gSeen.Guid, &Requested);
  EXPECT_FALSE(gSeen.TimerOpen);  // the POST key poll stops before setup
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
  EXPECT_TRUE(gPostServices.ConsoleStarted);
  EXPECT_FALSE(gPackageChanges.PackageChangesPending);
  EXPECT_EQ(gPackageChanges.Queue, nullptr);
  EXPECT_EQ(gVariableStore.ReadCopies.Entries, nullptr);
  EXPECT_EQ(gFormBrowser.Accepted, nullptr);
  EXPECT_EQ(gFormBrowser.AcceptedCount, 0u);
  EXPECT_EQ(gFormBrowser.FormSetGuid, nullptr);
}

// The session script of the test below: a nested SendForm, then a change.
struct Session {
  std::vector<std::string> Steps;
  EFI_HII_HANDLE Forms = nullptr;
  EFI_STATUS Nested = EFI_SUCCESS;
  UINT8 ActiveInside = 0;
};
Session gSession;

TEST_F(FormBrowserTest, TheSetupSessionOpensRetrievesPlaysAndCloses) {
  EFI_HANDLE Post = nullptr;
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Post, &PostGuid, EFI_NATIVE_INTERFACE, &gPostServicesProtocol),
            EFI_SUCCESS);
  LoadStores();
  gVariableStore.ConfigCallbackActive = FALSE;
  gSession = Session{};
  gSession.Forms = WithForms();
  gStoreExternals.ParseAllFormsets = [](VOID) EFIAPI -> EFI_STATUS {
    gSession.Steps.push_back("parse " + std::to_string(gFormBrowser.AcceptedCount));
    return EFI_SUCCESS;
  };
  gStoreExternals.InvokeCallbacksForAllControls = [](EFI_BROWSER_ACTION Action) EFIAPI {
    gSession.Steps.push_back("callbacks " + std::to_string(Action));
  };
  static CONTROL_INFO Changed;
  static Bytes ChangedOp;
  ChangedOp = OneOfOp(0x31, 3);
  Changed = CONTROL_INFO{};
  Changed.VariableIndex = VAR_STORE;
  Changed.Opcode = (UINT64)(UINTN)ChangedOp.data();
  gStoreExternals.InvokeConfigAccessCallback = [](CONTROL_INFO *Control, EFI_BROWSER_ACTION Action) EFIAPI -> EFI_STATUS {
    UINT8 Value = 0;
    GetVariableValue(Control->VariableIndex, 3, 1, &Value, FALSE);
    gSession.Steps.push_back("change " + std::to_string(Action) + " " + std::to_string(Value));
    return EFI_SUCCESS;
  };
  gSetupSession.Script = [](VOID *Context) EFIAPI -> EFI_STATUS {
    EXPECT_EQ(Context, &gSession);
    gSession.ActiveInside = gHandshake.SetupActive;
    // A driver's SendForm from inside setup is refused (the box needs a console).
    static EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Out{};
    St()->ConOut = &Out;
    gSession.Nested =
        gFormBrowser2Protocol.SendForm(&gFormBrowser2Protocol, &gSession.Forms, 1, nullptr, 0, nullptr, nullptr);
    St()->ConOut = nullptr;
    UINT8 New = 0x5A;
    EXPECT_EQ(ScriptedValueChange(&Changed, &New, 1), EFI_SUCCESS);
    gSession.Steps.push_back("script");
    return EFI_SUCCESS;
  };
  gSetupSession.Context = &gSession;
  EFI_HII_HANDLE Handles[] = {gSession.Forms};
  gPostServices.ConsoleStarted = TRUE;  // the console is there already
  ASSERT_EQ(SendForm(&gFormBrowser2Protocol, Handles, 1, nullptr, 0, nullptr, nullptr), EFI_SUCCESS);
  std::vector<std::string> Expected = {"parse 1",  "callbacks 3", "callbacks 2", "change 0 90",
                                       "script",   "callbacks 4"};
  EXPECT_EQ(gSession.Steps, Expected);
  EXPECT_EQ(gSession.ActiveInside, 1);
  EXPECT_EQ(gSession.Nested, EFI_UNSUPPORTED);
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(gHandshake.SetupActive, 0);
  EXPECT_EQ(gVariableStore.SetupVariableCache.Entries, nullptr);  // released as setup ends
  ASSERT_EQ(Bs->UninstallProtocolInterface(Post, &PostGuid, &gPostServicesProtocol), EFI_SUCCESS);
}

TEST_F(FormBrowserTest, BrowserCallbackOnlyFromInsideAFormCallback) {
  UINTN Size = 0;
  CHAR16 Results[4];
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
  gFormBrowser.FormCallbackActive = TRUE;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, nullptr, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  Size = sizeof Results;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  gFormBrowser.FormCallbackActive = FALSE;
  // The engine raises LoadingDefaults around every callback it makes.
  gSaveActions.LoadingDefaults = TRUE;
  EXPECT_NE(BrowserCallback(&gFormBrowser2Protocol, &Size, Results, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
  gSaveActions.LoadingDefaults = FALSE;
  gVariableStore.ConfigCallbackActive = TRUE;
  EXPECT_NE(BrowserCallback(&gFormBrowser2Protocol, &Size, Results, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
}

TEST_F(FormBrowserTest, RetrieveAsksForTheSizeThenGivesTheStoreAsAConfiguration) {
  LoadStores();
  UINTN Size = 0;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, &kStoreGuid, u"DrvCfg"),
            EFI_BUFFER_TOO_SMALL);
  ASSERT_GT(Size, 0u);
  std::u16string Text(Size / 2, u'#');
  UINTN Short = Size - 2;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Short, (EFI_STRING)Text.data(), TRUE, &kStoreGuid, u"DrvCfg"),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Short, Size);
  EXPECT_EQ(Text[0], u'#');  // nothing written into a buffer too small
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, (EFI_STRING)Text.data(), TRUE, &kStoreGuid, u"DrvCfg"),
            EFI_SUCCESS);
  Text.resize(Size / 2 - 1);
  EXPECT_EQ(Text.rfind(u"OFFSET=0&WIDTH=", 0), 0u) << std::string(Text.begin(), Text.end());
  EXPECT_EQ(Text.substr(Text.find(u"&VALUE=")), u"&VALUE=1F1E1D1C1B1A19181716151413121110");

  // Written back unchanged, the store keeps its bytes; a new value lands in the cache.
  PushFormsetContext(Driver->HiiHandle(), VAR_STORE);
  ASSERT_EQ(Store(Text), EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_STORE), Driver->Stores()[0].Data);
  ASSERT_EQ(Store(u"OFFSET=0&WIDTH=10&VALUE=000000000000000000000000000000AB"), EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_STORE), (Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FormBrowserTest, TheStoreIsChosenByGuidNameAndFormsetContext) {
  LoadStores();
  std::u16string Out(200, 0);
  UINTN Size = 400;
  // Two stores answer to the name: the last one, unless the current formset owns one.
  GetVariableInfo(VAR_TWIN)->HiiHandle = 0x1234;
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, (EFI_STRING)Out.data(), FALSE, &kStoreGuid, u"DrvCfg"),
            EFI_INVALID_PARAMETER);  // an empty configuration stores nothing
  std::u16string Value = u"OFFSET=0&WIDTH=1&VALUE=77";
  UINTN ValueSize = (Value.size() + 1) * 2;
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &ValueSize, (EFI_STRING)Value.data(), FALSE, &kStoreGuid,
                            u"DrvCfg"),
            EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_TWIN)[0], 0x77);
  EXPECT_EQ(Cached(VAR_STORE)[0], 0x10);
  PushFormsetContext(Driver->HiiHandle(), VAR_NAME_VALUE);
  Value = u"OFFSET=0&WIDTH=1&VALUE=66";
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &ValueSize, (EFI_STRING)Value.data(), FALSE, &kStoreGuid,
                            u"DrvCfg"),
            EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_STORE)[0], 0x66);
  EXPECT_EQ(Cached(VAR_TWIN)[0], 0x77);
  // Unknown names and GUIDs, and a GUID without a name, are not found.
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &ValueSize, (EFI_STRING)Value.data(), FALSE, &kStoreGuid,
                            u"DrvCf"),
            EFI_NOT_FOUND);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &ValueSize, (EFI_STRING)Value.data(), FALSE, &kStoreGuid, nullptr),
            EFI_NOT_FOUND);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &ValueSize, (EFI_STRING)Value.data(), FALSE, &kSetupGuid,
                            u"Setup"),
            EFI_NOT_FOUND);  // plain NVRAM variables are never chosen by name

  // Without a GUID the context's variable: a name/value store is refused, a
  // plain NVRAM variable is invalid, a variable that does not exist is fine.
  EXPECT_EQ(Store(Value), EFI_UNSUPPORTED);
  PopFormsetContext();
  PushFormsetContext(Driver->HiiHandle(), 0);
  EXPECT_EQ(Store(Value), EFI_INVALID_PARAMETER);
  Size = 0;
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &Size, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  PopFormsetContext();
  PushFormsetContext(Driver->HiiHandle(), 500);
  EXPECT_EQ(Store(Value), EFI_SUCCESS);
}

TEST_F(FormBrowserTest, StoredBlocksStayInsideTheCopy) {
  LoadStores();
  PushFormsetContext(Driver->HiiHandle(), VAR_STORE);
  const Bytes Before = Cached(VAR_STORE);
  struct Case {
    const char *Name;
    std::u16string Text;
    EFI_STATUS Status;
    Bytes Expect;
  } Cases[] = {
      {"a value longer than the store", u"OFFSET=0&WIDTH=20&VALUE=" + std::u16string(40, u'F') + u"0102030405060708090A0B0C0D0E0F10",
       EFI_SUCCESS, {0x10, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"a block at the end, cut to the store",
       u"OFFSET=e&WIDTH=8&VALUE=8877665544332211",
       EFI_SUCCESS,
       {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x11, 0x22}},
      {"two blocks", u"OFFSET=1&WIDTH=1&VALUE=AA&OFFSET=3&WIDTH=2&VALUE=CCBB", EFI_SUCCESS,
       {0x10, 0xAA, 0x12, 0xBB, 0xCC, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}},
      {"a block past the end", u"OFFSET=10&WIDTH=1&VALUE=AA", EFI_INVALID_PARAMETER, Before},
      {"a later block past the end", u"OFFSET=0&WIDTH=1&VALUE=AA&OFFSET=FFFFFFFFFFFFFFFF&WIDTH=1&VALUE=1",
       EFI_INVALID_PARAMETER, Before},
      {"no value", u"OFFSET=0&WIDTH=1", EFI_INVALID_PARAMETER, Before},
      {"an offset of more than 64 bits", u"OFFSET=10000000000000000&WIDTH=1&VALUE=AA", EFI_INVALID_PARAMETER, Before},
  };
  for (const Case &C : Cases) {
    ASSERT_EQ(SetVariableValue(VAR_STORE, 0, 16, Before.data()), EFI_SUCCESS);
    EXPECT_EQ(Store(C.Text), C.Status) << C.Name;
    EXPECT_EQ(Cached(VAR_STORE), C.Expect) << C.Name;
  }
  // A text not terminated within the size given is read only that far.
  ASSERT_EQ(SetVariableValue(VAR_STORE, 0, 16, Before.data()), EFI_SUCCESS);
  std::u16string Unterminated = u"OFFSET=0&WIDTH=2&VALUE=BEEF" + std::u16string(8, u'9');
  EXPECT_EQ(Store(Unterminated, (Unterminated.size() - 8) * 2), EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_STORE)[0], 0xEF);
  EXPECT_EQ(Cached(VAR_STORE)[1], 0xBE);
}

TEST_F(FormBrowserTest, TheLegacyOrderChangesOnlyWhileItsGroupsOptionExists) {
  LoadStores();
  Bytes Order = {1, 0, 8, 0, 3, 0, 4, 0};  // type 1, length 8, devices 3 and 4
  Put(u"LegacyDevOrder", kLegacyGuid, Order);
  ReloadCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER);
  ASSERT_FALSE(Cached(VAR_INDEX_LEGACY_DEV_ORDER).empty());
  static BOOT_OPTION_RECORD Group;
  Group = BOOT_OPTION_RECORD{};
  Group.OptionNumber = 7;
  gStoreExternals.CurrentLegacyGroup = [](VOID) EFIAPI -> BOOT_OPTION_RECORD * { return &Group; };
  static int Writes;
  Writes = 0;
  gStoreExternals.SetBbsOrderEntry = [](const VOID *, UINT64, UINT64 *, VOID **) EFIAPI -> EFI_STATUS {
    Writes++;
    return EFI_UNSUPPORTED;
  };
  MakeBootList({{3, BOOT_OPTION_ACTIVE}});
  PushFormsetContext(Driver->HiiHandle(), VAR_INDEX_LEGACY_DEV_ORDER);
  EXPECT_EQ(Store(u"OFFSET=0&WIDTH=2&VALUE=0101"), EFI_NOT_FOUND);
  EXPECT_EQ(Writes, 0);
  MakeBootList({{3, BOOT_OPTION_ACTIVE}, {7, BOOT_OPTION_ACTIVE}});
  Store(u"OFFSET=0&WIDTH=2&VALUE=0101");
  EXPECT_EQ(Writes, 1);
}

}  // namespace
