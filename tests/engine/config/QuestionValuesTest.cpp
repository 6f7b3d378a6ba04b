#include "engine/config/QuestionValues.h"

#include "../StoreFixture.h"
#include "core/Runtime.h"
#include "efi/protocols/FormBrowser2.h"
#include "hii/SimDriver.h"

namespace {

using namespace storetest;

class QuestionValuesTest : public StoreTest {
 protected:
  QuestionValuesTest() {
    host::SimDriverConfig C;
    C.VendorGuid = kFanGuid;
    C.Strings = {{"en-US", {{1, u"Fan"}}}};
    Fan = std::make_unique<host::SimDriver>(C);
    Fan->AddBufferStore(kFanStoreGuid, u"FanSetup", Bytes(16, 0x10));
    EXPECT_EQ(Fan->Publish(), EFI_SUCCESS);
    Put(u"PlatformLang", kGlobal, Ascii("en-US"));
  }

  // Page 1 holds the controls given, page 2 one checkbox on the fan store;
  // both pages belong to the fan driver's formset.
  void LoadPages(const std::vector<blobtool::ControlSpec> &Controls) {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    blobtool::PageSpec One;
    One.Controls = Controls;
    S.Pages.push_back(One);
    blobtool::PageSpec Two;
    Two.Controls.push_back({10, 26, 0x20, 1, 2, 0xFFFF, 0x01, 0, {}, {}});
    S.Pages.push_back(Two);
    S.Variables = FixedVariables();
    S.Variables.push_back({kFanStoreGuid, u"FanSetup", 0, 2, 0, 16});
    S.SpecialControls = {{kFanStoreGuid, {0xAA, 0xBB}}};
    LoadBlob(S);
    GetVariableInfo(26)->HiiHandle = (UINT64)(UINTN)Fan->HiiHandle();
    SetPageHandle(1, Fan->HiiHandle());
    SetPageHandle(2, Fan->HiiHandle());
    CheckboxOp = QuestionOp(EFI_IFR_CHECKBOX_OP, 0x20, 0, 0, {0});
    Control(2, 0, CheckboxOp.data());
  }

  std::unique_ptr<host::SimDriver> Fan;
  Bytes CheckboxOp;
};

Bytes DateOp(uint16_t Id, uint16_t Offset, uint8_t Storage) {
  return QuestionOp(EFI_IFR_DATE_OP, Id, Offset, 0, {Storage});
}
Bytes TimeOp(uint16_t Id, uint16_t Offset, uint8_t Storage) {
  return QuestionOp(EFI_IFR_TIME_OP, Id, Offset, 0, {Storage});
}

TEST_F(QuestionValuesTest, DatesAndTimesLiveWhereTheirFlagsSay) {
  LoadPages({{4, 0, 1, 1, 2, 0xFFFF, 1, 0, {}, {}},
             {5, 0, 2, 1, 2, 0xFFFF, 1, 0, {}, {}},
             {4, 0, 3, 1, 2, 0xFFFF, 1, 0, {}, {}},
             {5, 0, 4, 1, 2, 0xFFFF, 1, 0, {}, {}},
             {4, 0, 5, 1, 2, 0xFFFF, 1, 0, {}, {}}});
  std::vector<Bytes> Ops = {DateOp(1, 8, 0x00), TimeOp(2, 12, 0x00), DateOp(3, 0, 0x10), TimeOp(4, 0, 0x20),
                            DateOp(5, 0, 0x30)};
  std::vector<CONTROL_INFO *> C;
  for (uint32_t I = 0; I < Ops.size(); I++) C.push_back(Control(1, I, Ops[I].data()));
  Put(u"Setup", kSetupGuid, Bytes(32, 0));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);

  // In the variable: an out-of-range field keeps what was stored.
  EFI_TIME T{};
  T.Year = 2023, T.Month = 5, T.Day = 20;
  ASSERT_EQ(SetDateTimeValue(C[0], &T), EFI_SUCCESS);
  T.Year = 2024, T.Month = 13, T.Day = 40;
  ASSERT_EQ(SetDateTimeValue(C[0], &T), EFI_SUCCESS);
  EFI_TIME Read{};
  ASSERT_EQ(GetDateTimeValue(C[0], &Read), EFI_SUCCESS);
  EXPECT_EQ(Read.Year, 2024);
  EXPECT_EQ(Read.Month, 5);
  EXPECT_EQ(Read.Day, 20);
  uint8_t BadMonth = 14;
  ASSERT_EQ(SetVariableValueQuiet(0, 10, 1, &BadMonth), EFI_SUCCESS);
  ASSERT_EQ(SetDateTimeValue(C[0], &T), EFI_SUCCESS);
  ASSERT_EQ(GetDateTimeValue(C[0], &Read), EFI_SUCCESS);
  EXPECT_EQ(Read.Month, 1);  // both out of range
  EXPECT_EQ(Cached(0)[8] | (Cached(0)[9] << 8), 2024);

  T.Hour = 25, T.Minute = 30, T.Second = 61;
  ASSERT_EQ(SetDateTimeValue(C[1], &T), EFI_SUCCESS);
  ASSERT_EQ(GetDateTimeValue(C[1], &Read), EFI_SUCCESS);
  EXPECT_EQ(Read.Hour, 0);
  EXPECT_EQ(Read.Minute, 30);
  EXPECT_EQ(Read.Second, 0);

  // In the clock and the wake-up timer.
  EFI_TIME Clock{};
  Clock.Year = 2025, Clock.Month = 2, Clock.Day = 3, Clock.Hour = 4, Clock.Minute = 5, Clock.Second = 6;
  Clock.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  ASSERT_EQ(SetDateTimeValue(C[2], &Clock), EFI_SUCCESS);
  EFI_TIME Now = host::RtcNow();
  EXPECT_EQ(Now.Year, 2025);
  EXPECT_EQ(Now.Day, 3);
  ASSERT_EQ(GetDateTimeValue(C[2], &Read), EFI_SUCCESS);
  EXPECT_EQ(Read.Month, 2);
  Clock.Hour = 22;
  ASSERT_EQ(SetDateTimeValue(C[3], &Clock), EFI_SUCCESS);
  BOOLEAN Enabled = FALSE, Pending = FALSE;
  EFI_TIME Wake{};
  ASSERT_EQ(M.RuntimeServices()->GetWakeupTime(&Enabled, &Pending, &Wake), EFI_SUCCESS);
  EXPECT_TRUE(Enabled);
  EXPECT_EQ(Wake.Hour, 22);
  ASSERT_EQ(GetDateTimeValue(C[3], &Read), EFI_SUCCESS);
  EXPECT_EQ(Read.Hour, 22);
  EXPECT_EQ(SetDateTimeValue(C[4], &Clock), EFI_UNSUPPORTED);
  EXPECT_EQ(GetDateTimeValue(C[4], &Read), EFI_UNSUPPORTED);
}

TEST_F(QuestionValuesTest, AControlIsRefreshedFromItsStorage) {
  LoadPages({{6, 0, 1, 1, 2, 0xFFFF, 0x01, 0, {}, {}},
             {6, 0, 2, 1, 2, 0xFFFF, 0x21, 0, {}, {}},
             {3, 0, 3, 1, 2, 0xFFFF, 0x01, 0, {}, {}},
             {6, 26, 4, 1, 2, 0xFFFF, 0x01, 0, {}, {}},
             {6, 0, 5, 1, 2, 0xFFFF, 0x01, 0, {}, {}}});
  std::vector<Bytes> Ops = {OneOfOp(1, 6), OneOfOp(2, 7), QuestionOp(EFI_IFR_TEXT_OP, 0, 0, 0, {0, 0}),
                            OneOfOp(4, 3), OneOfOp(5, 40)};
  std::vector<CONTROL_INFO *> C;
  for (uint32_t I = 0; I < Ops.size(); I++) C.push_back(Control(1, I, Ops[I].data()));
  static std::vector<EFI_BROWSER_ACTION> Actions;
  Actions.clear();
  gStoreExternals.InvokeConfigAccessCallback = [](CONTROL_INFO *, EFI_BROWSER_ACTION A) EFIAPI -> EFI_STATUS {
    Actions.push_back(A);
    return EFI_SUCCESS;
  };
  Put(u"Setup", kSetupGuid, Bytes(32, 0));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);

  Bytes Setup(32, 0);
  Setup[6] = 9;
  Put(u"Setup", kSetupGuid, Setup);
  ASSERT_EQ(ReadControlValue(C[0]), EFI_SUCCESS);
  EXPECT_EQ(Cached(0)[6], 9);
  EXPECT_TRUE(Actions.empty());
  ASSERT_EQ(ReadControlValue(C[1]), EFI_SUCCESS);  // equal and interactive: the driver is asked
  EXPECT_EQ(Actions, std::vector<EFI_BROWSER_ACTION>({EFI_BROWSER_ACTION_RETRIEVE}));
  EXPECT_EQ(ReadControlValue(C[2]), EFI_UNSUPPORTED);
  // Past the stored variable's end there is nothing to refresh.
  ASSERT_EQ(ReadControlValue(C[4]), EFI_SUCCESS);
  EXPECT_EQ(Cached(0).size(), 32u);

  ASSERT_EQ(Fan->Write(kFanStoreGuid, u"FanSetup", {0x42}, 3), EFI_SUCCESS);
  ASSERT_EQ(ReadControlValue(C[3]), EFI_SUCCESS);
  EXPECT_EQ(Cached(26)[3], 0x42);
}

TEST_F(QuestionValuesTest, ConditionsLeadToTheirVariableAndSpecialRecord) {
  // SUPPRESS_IF NOT (q20 == 3) { ONE_OF q30 }, then GRAY_OUT_IF (q10 == 1),
  // SUPPRESS_IF (q20 in {7, 8}) { ONE_OF q31 }.
  const Bytes SuppressIf = {EFI_IFR_SUPPRESS_IF_OP, 0x82}, GrayOutIf = {EFI_IFR_GRAY_OUT_IF_OP, 0x82},
              Not = {EFI_IFR_NOT_OP, 2}, End = {EFI_IFR_END_OP, 2};
  Bytes Ifr;
  auto Add = [&](const Bytes &B) {
    size_t At = Ifr.size();
    Ifr.insert(Ifr.end(), B.begin(), B.end());
    return At;
  };
  size_t Special = Add(SuppressIf);
  Add(Not);
  Add({EFI_IFR_EQ_ID_VAL_OP, 6, 0x20, 0, 3, 0});
  size_t First = Add(OneOfOp(0x30, 1));
  Add(End);
  size_t Plain = Add(GrayOutIf);
  Add({EFI_IFR_EQ_ID_VAL_OP, 6, 0x10, 0, 1, 0});
  Add(End);
  Add(SuppressIf);
  Add({EFI_IFR_EQ_ID_VAL_LIST_OP, 10, 0x20, 0, 2, 0, 7, 0, 8, 0});
  size_t Last = Add(OneOfOp(0x31, 2));
  Add(End);

  LoadPages({{6, 0, 0x10, 1, 2, 0xFFFF, 0x01, 0, {}, {}},
             {6, 0, 0x30, 1, 2, 0xFFFF, 0x01, 0, {}, {}},
             {6, 0, 0x31, 1, 2, 0xFFFF, 0x01, 0, {}, {}}});
  Bytes Q10 = OneOfOp(0x10, 0);
  Control(1, 0, Q10.data());
  CONTROL_INFO *Guarded = Control(1, 1, Ifr.data() + First);
  Guarded->Condition = (UINT64)(UINTN)(Ifr.data() + Special);
  CONTROL_INFO *Chained = Control(1, 2, Ifr.data() + Last);
  Chained->Condition = (UINT64)(UINTN)(Ifr.data() + Plain);

  UINT32 Index = 99;
  ASSERT_EQ(FindControlIndexByQuestionId(1, 0x30, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  EXPECT_EQ(FindControlIndexByQuestionId(1, 0x77, &Index), EFI_NOT_FOUND);

  // The tested question 0x20 sits on the other page of the same formset.
  EXPECT_EQ(GetConditionVarIndex(Guarded), 26u);
  EXPECT_EQ(GetConditionVarIndex(Chained), 0u);  // question 0x10 stores in variable 0
  const UINT8 *Record = nullptr;
  EXPECT_EQ(GetConditionCompareValue(Guarded, &Record), 3);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(memcmp(Record, &kFanStoreGuid, 16), 0);
  EXPECT_EQ(Record[16], 0xAA);
  // The first condition names no special control; the one that follows before
  // the control's opcode does, through the first value of its list.
  Record = nullptr;
  EXPECT_EQ(GetConditionCompareValue(Chained, &Record), 7);
  EXPECT_NE(Record, nullptr);
  EXPECT_EQ(GetConditionCompareValue(Control(1, 0), &Record), 0xFFFE);  // no condition at all
}

TEST_F(QuestionValuesTest, ChangedCallbacksAndActionStringsReachTheDriver) {
  static bool Inside;
  static EFI_IFR_TYPE_VALUE Seen;
  Inside = false;
  Fan->OnCallback = [](host::SimDriver &, EFI_BROWSER_ACTION A, EFI_QUESTION_ID Q, UINT8 Type,
                       EFI_IFR_TYPE_VALUE *V, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    Inside = gVariableStore.ConfigCallbackActive;
    EXPECT_EQ(A, EFI_BROWSER_ACTION_CHANGED);
    EXPECT_EQ(Q, 0x55);
    EXPECT_EQ(Type, EFI_IFR_TYPE_NUM_SIZE_64);
    Seen = *V;
    return EFI_SUCCESS;
  };
  static int Updates;
  Updates = 0;
  gStoreExternals.ApplyPendingFormUpdates = [](VOID) EFIAPI -> EFI_STATUS { return Updates++, EFI_SUCCESS; };
  ASSERT_EQ(SendChangedCallback(Fan->HiiHandle(), 0x55, 0x1122334455667788ULL), EFI_SUCCESS);
  EXPECT_TRUE(Inside);
  EXPECT_FALSE(gVariableStore.ConfigCallbackActive);
  EXPECT_EQ(Seen.u64, 0x1122334455667788ULL);
  EXPECT_EQ(Updates, 1);

  // An ACTION question with a configuration string routes it.
  std::u16string Config = Fan->ConfigHeader(kFanStoreGuid, u"FanSetup") + u"&OFFSET=1&WIDTH=1&VALUE=77";
  host::SimDriverConfig C;
  C.VendorGuid = kMainFormset;
  C.Strings = {{"en-US", {{1, u"Actions"}, {5, Config}}}};
  host::SimDriver Strings(C);
  ASSERT_EQ(Strings.Publish(), EFI_SUCCESS);
  Bytes Action = QuestionOp(EFI_IFR_ACTION_OP, 0x60, 0, 0, {5, 0});
  ASSERT_EQ(Action.size(), 15u);
  CONTROL_INFO Control{};
  Control.HiiHandle = (UINT64)(UINTN)Strings.HiiHandle();
  Control.Opcode = (UINT64)(UINTN)Action.data();
  ASSERT_EQ(ProcessActionConfigString(&Control), EFI_SUCCESS);
  Bytes Stored;
  ASSERT_EQ(Fan->Read(kFanStoreGuid, u"FanSetup", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored[1], 0x77);
  size_t Routes = Fan->Routes.size();
  Action[13] = 0;  // string id 0: nothing to route
  ASSERT_EQ(ProcessActionConfigString(&Control), EFI_SUCCESS);
  Action = QuestionOp(EFI_IFR_ACTION_OP, 0x60, 0, 0, {});  // the 13-byte form carries none
  Control.Opcode = (UINT64)(UINTN)Action.data();
  ASSERT_EQ(ProcessActionConfigString(&Control), EFI_SUCCESS);
  EXPECT_EQ(Fan->Routes.size(), Routes);
}

// A form browser that holds one 4-byte store and records what it is given.
struct FakeBrowser {
  EFI_FORM_BROWSER2_PROTOCOL Protocol;
  static std::u16string Stored;
  static std::u16string Given;
  static EFI_STATUS EFIAPI Callback(const EFI_FORM_BROWSER2_PROTOCOL *, UINTN *Size, EFI_STRING Data, BOOLEAN Retrieve,
                                    const EFI_GUID *, const CHAR16 *) {
    if (!Retrieve) {
      Given = std::u16string((const char16_t *)Data);
      return EFI_SUCCESS;
    }
    UINTN Need = (Stored.size() + 1) * 2;
    if (*Size < Need) {
      *Size = Need;
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(Data, Stored.c_str(), Need);
    return EFI_SUCCESS;
  }
};
std::u16string FakeBrowser::Stored;
std::u16string FakeBrowser::Given;

TEST_F(QuestionValuesTest, BrowserDataIsWrittenAsAResponse) {
  FakeBrowser::Stored = u"OFFSET=0&WIDTH=4&VALUE=00000000";
  FakeBrowser::Given.clear();
  static FakeBrowser Browser{{nullptr, FakeBrowser::Callback}};
  EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Browser.Protocol), EFI_SUCCESS);
  const uint8_t Block[4] = {0x01, 0x02, 0x03, 0x04};
  ASSERT_EQ(SetBrowserData(4, Block, &kFanStoreGuid, (const CHAR16 *)u"FanSetup"), EFI_SUCCESS);
  EXPECT_EQ(FakeBrowser::Given, u"OFFSET=0&WIDTH=4&VALUE=04030201");
}

}  // namespace
