// Config-access callbacks of interactive controls: the value-change sequence,
// the value types, ActionRequests, the snapshots and what is stored after.
#include <algorithm>
#include <cstring>
#include <functional>

#include "ConditionsFixture.h"
#include "../WipeWatch.h"
#include "engine/hooks/Hooks.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/SaveActions.h"

namespace {

using namespace condtest;

// What the driver saw in one call.
struct Seen {
  // The first six fields come from the call itself or from reading at that moment; Record fills
  // them before the script can alter the value.
  EFI_BROWSER_ACTION Action;
  EFI_QUESTION_ID QuestionId;
  UINT8 Type;
  Bytes Value;          // the 22 bytes of the IFR value
  Bytes CachedAtCall;   // the question's bytes in the cache during the call
  std::u16string Text;  // a string value's text
  // This field and those below are copies of engine globals taken inside the call. The flags and
  // the formset handle are cleared again by the time control is back in the test, so they cannot
  // be checked afterwards.
  BOOLEAN CallbackActive;
  BOOLEAN LoadingDefaults;
  EFI_BROWSER_ACTION CurrentAction;
  EFI_HII_HANDLE ContextHandle;
  UINT32 ContextVariable;
};

// The values follow the order of the controls on page 1 and of the names in Marks: kNumeric is 2,
// so it picks the third control, the third name and C[2]. A new value needs an entry at the same
// place in both lists, and a larger C and loop bound.
enum Index : uint32_t {
  kOneOf,
  kCheckbox,
  kNumeric,
  kDate,
  kTime,
  kAction,
  kRef,
  kOrdered,
  kString,
  kPassword,
  kNoStorage
};

// Puts one interactive control of each question type on page 1 and records each call that reaches
// the simulated driver. A test sets Script to choose the driver's answer and Watched to choose
// which cache bytes are copied during the call, then triggers the engine and compares Calls with
// the cache.
class CallbacksTest : public ConditionsTest {
 protected:
  // Layout of the 64 Setup bytes: one-of at 0, checkbox at 1, numeric at 4 to 7, date at 8 to 11,
  // time at 12 to 14, ordered list at 16 to 45, string at 48 to 59. The tests address these
  // offsets directly, so moving a question means changing them too.
  void SetUp() override {
    FormIfr F;
    F.Mark("oneof").B.OneOf(Q(0x40, 0, EFI_IFR_FLAG_CALLBACK), EFI_IFR_NUMERIC_SIZE_1);
    F.B.Option(5, 0, hiitool::IfrValue::U8(0)).End();
    F.Mark("checkbox").B.Checkbox(Q(0x41, 1, EFI_IFR_FLAG_CALLBACK));
    F.Mark("numeric").B.Numeric(Q(0x42, 4, EFI_IFR_FLAG_CALLBACK), EFI_IFR_NUMERIC_SIZE_4, 0, 1000);
    F.Mark("date").B.Date(Q(0x43, 8, EFI_IFR_FLAG_CALLBACK));
    F.Mark("time").B.Time(Q(0x44, 12, EFI_IFR_FLAG_CALLBACK));
    F.Mark("action").B.Action(Q(0x45, 0, EFI_IFR_FLAG_CALLBACK), 9);
    F.Mark("ref").B.Ref(Q(0x46, 0, EFI_IFR_FLAG_CALLBACK), 2);
    // Thirty one-byte items are more than the 22 value bytes that Seen keeps, so the test of the
    // whole list looks at the last item from inside its script.
    F.Mark("ordered").B.OrderedList(Q(0x47, 16, EFI_IFR_FLAG_CALLBACK), 30);
    F.B.Option(5, 0, hiitool::IfrValue::U8(1)).End();
    // Six characters take 12 bytes, which leaves byte 60 as a zero that shows whether a longer
    // text ran over the field.
    F.Mark("string").B.String(Q(0x48, 48, EFI_IFR_FLAG_CALLBACK), 0, 6);
    // Offset 0 here lies in the password variable, to which the control record points, and not in
    // Setup. Twenty characters make a field of 40 bytes.
    F.Mark("password").B.Password(Q(0x49, 0, EFI_IFR_FLAG_CALLBACK), 0, 20);
    // Another driver's question of no varstore, as their forms have them.
    F.Mark("nostorage").B.Numeric(Q(0x4A, 0xFFFF, EFI_IFR_FLAG_CALLBACK, 0), EFI_IFR_NUMERIC_SIZE_8, 0, 1000);
    // Keep returns a reference into the fixture's deque, so the opcode addresses bound below stay
    // valid for the whole test.
    I = &Keep(F.Finish());
    const UINT32 Interactive = CONTROL_FLAG_VALID | CONTROL_FLAG_INTERACTIVE;
    // Page 1 carries the eleven interactive controls in the order of Index. The single control of
    // page 2 lacks the interactive flag until a test sets it.
    LoadPages({{.Controls = {Ctl(CONTROL_TYPE_ONE_OF, 0, 0x40, Interactive),
                             Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x41, Interactive),
                             Ctl(CONTROL_TYPE_NUMERIC, 0, 0x42, Interactive),
                             Ctl(CONTROL_TYPE_DATE, 0, 0x43, Interactive), Ctl(CONTROL_TYPE_TIME, 0, 0x44, Interactive),
                             Ctl(CONTROL_TYPE_ACTION, 0, 0x45, Interactive),
                             Ctl(CONTROL_TYPE_LINK, 0, 0x46, Interactive, 2),
                             Ctl(CONTROL_TYPE_ORDERED_LIST, 0, 0x47, Interactive),
                             Ctl(CONTROL_TYPE_STRING, 0, 0x48, Interactive),
                             Ctl(CONTROL_TYPE_PASSWORD, VAR_INDEX_PASSWORD, 0x49, Interactive),
                             Ctl(CONTROL_TYPE_NUMERIC, 0, 0x4A, Interactive)}},
               {.Controls = {Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x50, CONTROL_FLAG_VALID)}}});
    const char *Marks[] = {"oneof",   "checkbox", "numeric", "date",     "time",     "action",
                           "ref",     "ordered",  "string",  "password", "nostorage"};
    for (uint32_t N = 0; N < 11; N++) C[N] = Bind(1, N, I->At(Marks[N]));
    // Question id 0x50 has no opcode of its own, so this control borrows that of the checkbox.
    Bind(2, 0, I->At("checkbox"));
    // The one-of starts at 5, which the tests expect back after a refused change. The list items
    // are 1 to 30, so each byte tells its position: offset 16 holds 1 and offset 45 holds 30.
    Bytes Setup(64, 0);
    Setup[0] = 5;
    for (int B = 0; B < 30; B++) Setup[16 + B] = (uint8_t)(B + 1);
    // The password variable has to exist before StartCache, which builds the cache from the stored
    // variables.
    Put(u"ELBZOPSetup", kPasswordGuid, Bytes(81, 0));
    StartCache(Setup);
    // Cleared after the cache is built, so a TRUE seen later comes from the test's own steps.
    gVariableStore.SetupValueChanged = FALSE;
    // Record runs before Script, so Calls holds what the driver was given and not what the script
    // writes over it. With no script the driver accepts and leaves both value and request alone.
    Fan->OnCallback = [this](host::SimDriver &, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8 Type,
                             EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *Request) -> EFI_STATUS {
      Record(Action, Id, Type, Value);
      return Script ? Script(Action, Value, Request) : EFI_SUCCESS;
    };
  }

  void Record(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, UINT8 Type, EFI_IFR_TYPE_VALUE *Value) {
    // The two empty initializers are CachedAtCall and Text, filled below when they apply. The
    // value is copied byte by byte because the script may overwrite it right after this.
    Seen S{Action, Id, Type, Bytes((uint8_t *)Value, (uint8_t *)Value + 22), {}, {},
           gVariableStore.ConfigCallbackActive, gSaveActions.LoadingDefaults, gConfigCallbacks.CurrentCallbackAction,
           gPageValues.CurrentFormsetHandle, gPageValues.CurrentVariableIndex};
    if (Watched != nullptr) S.CachedAtCall = Watched();
    // The id has to be resolved during the call: the password test finds an empty string under the
    // same id once the engine has finished.
    if (Type == EFI_IFR_TYPE_STRING) S.Text = StringText(Value->string);
    Calls.push_back(S);
  }

  // A string of the fan driver, read without the pool.
  std::u16string StringText(EFI_STRING_ID Id) {
    CHAR16 Buffer[64] = {};
    UINTN Size = sizeof Buffer;
    // A failed lookup yields a marker text instead of an empty one, so a string that cannot be
    // read is not mistaken for one that was emptied.
    if (EFI_ERROR(host::HiiString()->GetString(host::HiiString(), "en-US", Fan->HiiHandle(), Id, Buffer, &Size,
                                               nullptr)))
      return u"<none>";
    return (const char16_t *)Buffer;
  }
  // Gives an empty result when the cached variable is too short, so a comparison fails cleanly
  // instead of reading past the end.
  static Bytes CacheBytes(uint32_t Var, size_t Offset, size_t Width) {
    Bytes All = Cached(Var);
    if (All.size() < Offset + Width) return {};
    return Bytes(All.begin() + Offset, All.begin() + Offset + Width);
  }
  // Plays a user's edit in the order the engine expects: snapshot, write to the cache, callback.
  // Change(kOneOf, 9) saves the 5, puts 9 at offset 0 and starts the sequence. It writes one byte
  // to variable 0, so it suits the one-of and the checkbox but not the password.
  EFI_STATUS Change(Index N, uint8_t NewValue) {
    // After the write this would save the new value, and a refused change would have nothing to go
    // back to.
    SaveCallbackOldValue(C[N]);
    EXPECT_EQ(SetVariableValue(0, IfrGetVarOffset(ControlOpcode(C[N])), 1, &NewValue), EFI_SUCCESS);
    return InvokeConfigAccessCallback(C[N], C[N]->QuestionId, 0, CALLBACK_KIND_VALUE_CHANGE);
  }

  const Ifr *I = nullptr;
  // Indexed by Index; the pointers lead into the loaded blob, so a test that changes a control's
  // flags or handle changes what the engine sees.
  CONTROL_INFO *C[11] = {};
  std::vector<Seen> Calls;
  // Value and Request go both ways: what the script writes there is the driver's answer, next to
  // the returned status.
  std::function<EFI_STATUS(EFI_BROWSER_ACTION, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *)> Script;
  // Left empty by most setups; without it CachedAtCall stays empty.
  std::function<Bytes()> Watched;
};

// The cached byte goes 5, 9 by the edit, back to 5 for CHANGING, then 9 for CHANGED, while the
// value passed to the driver is 9 in both calls.
TEST_F(CallbacksTest, AValueChangeRunsChangingOverTheOldValueThenChanged) {
  Watched = [] { return CacheBytes(0, 0, 1); };
  EXPECT_EQ(Change(kOneOf, 9), EFI_SUCCESS);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Action, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(Calls[0].QuestionId, 0x40);
  EXPECT_EQ(Calls[0].Type, EFI_IFR_TYPE_NUM_SIZE_8);
  EXPECT_EQ(Calls[0].Value[0], 9);
  EXPECT_EQ(Calls[0].CachedAtCall, Bytes{5});  // the old value while the driver decides
  EXPECT_EQ(Calls[1].Action, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_CHANGED);
  EXPECT_EQ(Calls[1].Value[0], 9);
  EXPECT_EQ(Calls[1].CachedAtCall, Bytes{9});
  EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{9});
  EXPECT_TRUE(gVariableStore.SetupValueChanged);
  // The snapshot is used up by the sequence, so a later callback cannot put back a value from this
  // one.
  EXPECT_EQ(gConfigCallbacks.OldValue, nullptr);
  // The engine's state while the driver ran, and after.
  for (const Seen &S : Calls) {
    EXPECT_TRUE(S.CallbackActive);
    EXPECT_TRUE(S.LoadingDefaults);
    EXPECT_EQ(S.CurrentAction, S.Action);
    EXPECT_EQ(S.ContextHandle, Fan->HiiHandle());
    EXPECT_EQ(S.ContextVariable, 0u);
  }
  EXPECT_FALSE(gVariableStore.ConfigCallbackActive);
  EXPECT_FALSE(gSaveActions.LoadingDefaults);
  // The page context set for the driver has been taken back, and the depth of 0 shows that no
  // saved context is left behind.
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, nullptr);
  EXPECT_EQ(gPageValues.FormsetContextDepth, 0u);
}

TEST_F(CallbacksTest, TheDriversAnswerToChangingDecidesTheValue) {
  struct Case {
    const char *Name;
    EFI_STATUS Answer;
    bool DriverChangesValue;
    EFI_STATUS Result;
    uint8_t Stored;
    size_t CallCount;
  };
  // Three outcomes differ here. A device error restores the 5 and ends the sequence. EFI_NOT_FOUND
  // ends it too and reaches the caller, yet the 9 stays. EFI_UNSUPPORTED counts as acceptance, so
  // CHANGED follows and the caller gets success.
  const Case Cases[] = {
      {"accepted", EFI_SUCCESS, false, EFI_SUCCESS, 9, 2},
      {"accepted and changed", EFI_SUCCESS, true, EFI_SUCCESS, 7, 2},
      {"failed", EFI_DEVICE_ERROR, false, EFI_DEVICE_ERROR, 5, 1},
      {"not the driver's question", EFI_NOT_FOUND, false, EFI_NOT_FOUND, 9, 1},
      {"action not supported", EFI_UNSUPPORTED, false, EFI_SUCCESS, 9, 2},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    Calls.clear();
    // The round before may have left 7 or 9, and each case needs 5 as its old value.
    uint8_t Old = 5;
    ASSERT_EQ(SetVariableValue(0, 0, 1, &Old), EFI_SUCCESS);
    Script = [&](EFI_BROWSER_ACTION Action, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
      // CHANGED is answered with success in each case, so the differences come from the answer to
      // CHANGING alone.
      if (Action != EFI_BROWSER_ACTION_CHANGING) return EFI_SUCCESS;
      if (K.DriverChangesValue) Value->u8 = 7;
      return K.Answer;
    };
    EXPECT_EQ(Change(kOneOf, 9), K.Result);
    EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{K.Stored});
    ASSERT_EQ(Calls.size(), K.CallCount);
    if (K.CallCount == 2) {
      EXPECT_EQ(Calls[1].Value[0], K.Stored);  // CHANGED carries what was stored
    }
  }
}

TEST_F(CallbacksTest, AnActionRequestIsHandledBeforeTheCallerGoesOn) {
  // Static because the handler below is a plain function pointer and its lambda cannot capture a
  // local. It outlives the test, so it is cleared first.
  static std::vector<std::string> Order;
  Order.clear();
  Script = [](EFI_BROWSER_ACTION Action, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *Request) {
    Order.push_back(Action == EFI_BROWSER_ACTION_CHANGING ? "changing" : "changed");
    if (Action == EFI_BROWSER_ACTION_CHANGING) *Request = EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD;
    return EFI_SUCCESS;
  };
  gStoreExternals.HandleBrowserActionRequest = [](UINT64 Request) EFIAPI -> EFI_STATUS {
    Order.push_back("request " + std::to_string(Request));
    // This flag tells the callback code that the request has been dealt with. CHANGED is still
    // sent afterwards, but the 9 is dropped and the cache stays at 5.
    gConfigCallbacks.ActionRequestHandled = TRUE;
    return EFI_SUCCESS;
  };
  EXPECT_EQ(Change(kOneOf, 9), EFI_SUCCESS);
  Order.push_back("returned");
  EXPECT_EQ(Order, (std::vector<std::string>{"changing", "request 7", "changed", "returned"}));
  // The handler took the request over: the new value is not stored.
  EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{5});
}

TEST_F(CallbacksTest, TheOwnRequestHandlerAppliesFormRequestsToTheCurrentPage) {
  // Form requests act on the current page, so it has to be the one whose questions are checked
  // below.
  gVariableStore.CurrentPageIndex = 1;
  // The script reads this by reference, so one script can raise a different request before each
  // change.
  EFI_BROWSER_ACTION_REQUEST Next = EFI_BROWSER_ACTION_REQUEST_NONE;
  Script = [&](EFI_BROWSER_ACTION Action, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *Request) {
    if (Action == EFI_BROWSER_ACTION_CHANGING) *Request = Next;
    return EFI_SUCCESS;
  };
  // FORM_APPLY writes the page's cached values (the old one of the question
  // that changes) and empties the visited list; the new value follows.
  uint8_t On = 1;
  // This goes to the cache alone. Finding it in the stored variable shows that FORM_APPLY writes
  // the page's other questions and not just the one that changes.
  ASSERT_EQ(SetVariableValue(0, 1, 1, &On), EFI_SUCCESS);
  Next = EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  EXPECT_EQ(Change(kOneOf, 9), EFI_SUCCESS);
  // Reads the stored variable, not the cache: at CHANGING the cache was back at 5, so 5 is stored
  // while the cache ends at 9.
  Bytes Stored = Get(u"Setup", kSetupGuid);
  ASSERT_GE(Stored.size(), 2u);
  EXPECT_EQ(Stored[0], 5);
  EXPECT_EQ(Stored[1], 1);
  EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{9});
  EXPECT_EQ(gPageValues.VisitedPages.Count(), 0u);
  // FORM_DISCARD reloads the page and keeps the new value out.
  uint8_t Off = 0;
  // An unsaved edit of the numeric that the discard has to undo.
  ASSERT_EQ(SetVariableValue(0, 4, 1, &On), EFI_SUCCESS);
  Next = EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD;
  // The stored bytes are 5 for the one-of, 1 for the checkbox and 0 for the numeric. The reload
  // brings all three back, so the cached 9 and the numeric's 1 are lost and the checkbox does not
  // take the 0.
  EXPECT_EQ(Change(kCheckbox, Off), EFI_SUCCESS);
  EXPECT_EQ(CacheBytes(0, 4, 1), Bytes{0});
  EXPECT_EQ(CacheBytes(0, 1, 1), Bytes{1});
  EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{5});
  // EXIT and RESET become the engine's flags.
  Next = EFI_BROWSER_ACTION_REQUEST_EXIT;
  EXPECT_EQ(Change(kOneOf, 3), EFI_SUCCESS);
  EXPECT_TRUE(gSaveActions.SetupExitRequested);
  // Leaving setup does not by itself ask for a reset.
  EXPECT_FALSE(gSaveActions.SetupResetRequired);
  Next = EFI_BROWSER_ACTION_REQUEST_RESET;
  EXPECT_EQ(Change(kOneOf, 4), EFI_SUCCESS);
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
}

TEST_F(CallbacksTest, EachQuestionIsPassedInItsIfrType) {
  struct Case {
    Index N;
    UINT8 Type;
    Bytes Value;  // the leading value bytes
  };
  // Little-endian bytes of 0x1234.
  ASSERT_EQ(SetVariableValue(0, 4, 4, "\x34\x12\x00\x00"), EFI_SUCCESS);
  // The year is 0x07E8, or 2024, low byte first, then month 5 and day 20.
  ASSERT_EQ(SetVariableValue(0, 8, 4, "\xE8\x07\x05\x14"), EFI_SUCCESS);
  ASSERT_EQ(SetVariableValue(0, 12, 3, "\x0C\x1E\x2D"), EFI_SUCCESS);
  const Case Cases[] = {
      {kOneOf, EFI_IFR_TYPE_NUM_SIZE_8, {5}},
      {kCheckbox, EFI_IFR_TYPE_BOOLEAN, {0}},
      {kNumeric, EFI_IFR_TYPE_NUM_SIZE_32, {0x34, 0x12, 0, 0}},
      {kDate, EFI_IFR_TYPE_DATE, {0xE8, 0x07, 5, 20}},
      {kTime, EFI_IFR_TYPE_TIME, {12, 30, 45}},
      {kAction, EFI_IFR_TYPE_OTHER, {9, 0}},  // the configuration string id
      {kRef, EFI_IFR_TYPE_REF, {0, 0}},
      {kOrdered, EFI_IFR_TYPE_BUFFER, {1, 2, 3}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(testing::Message() << "control " << K.N);
    Calls.clear();
    EXPECT_EQ(InvokeConfigAccessCallback(C[K.N], C[K.N]->QuestionId, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
    // A retrieve makes a single call, unlike a value change with its pair.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Action, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_RETRIEVE);
    EXPECT_EQ(Calls[0].Type, K.Type);
    // Compares as many leading bytes as the case lists; the rest of the 22 is not checked.
    EXPECT_EQ(Bytes(Calls[0].Value.begin(), Calls[0].Value.begin() + K.Value.size()), K.Value);
  }
  // A form opens without a value.
  Calls.clear();
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOneOf], 0x40, 0, CALLBACK_KIND_FORM_OPEN), EFI_SUCCESS);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Type, EFI_IFR_TYPE_UNDEFINED);
  EXPECT_EQ(Calls[0].Value, Bytes(22, 0));
  // The prompt id goes with a bare CHANGING.
  Calls.clear();
  EXPECT_EQ(InvokeChangingCallback(C[kNumeric], 0x42), EFI_SUCCESS);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Type, EFI_IFR_TYPE_OTHER);
  // The fixture's Ctl and Q helpers both set prompt id 1, which shows up here as the low byte of
  // the string id.
  EXPECT_EQ(Calls[0].Value[0], 1);
}

TEST_F(CallbacksTest, KindsMapToBrowserActionsAndOthersAreRefused) {
  const UINTN Passed[] = {CALLBACK_KIND_RETRIEVE, CALLBACK_KIND_FORM_OPEN, CALLBACK_KIND_FORM_CLOSE,
                          CALLBACK_KIND_DEFAULT_STANDARD, CALLBACK_KIND_DEFAULT_MANUFACTURING};
  for (UINTN Kind : Passed) {
    Calls.clear();
    EXPECT_EQ(InvokeConfigAccessCallback(C[kOneOf], 0x40, 0, Kind), EFI_SUCCESS);
    ASSERT_EQ(Calls.size(), 1u);
    // These kinds have the same numbers as the browser actions, so the driver sees the kind
    // unchanged.
    EXPECT_EQ(Calls[0].Action, Kind);
  }
  Calls.clear();
  // A raw CHANGING is not a kind of its own: it is sent through CALLBACK_KIND_VALUE_CHANGE or
  // InvokeChangingCallback.
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOneOf], 0x40, 0, EFI_BROWSER_ACTION_CHANGING), EFI_UNSUPPORTED);
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOneOf], 0x40, 0, EFI_BROWSER_ACTION_SUBMITTED), EFI_UNSUPPORTED);
  // The kind used next is one that passed above, so the refusal comes from the system handle. The
  // control keeps this handle, which is why the last check turns to the numeric.
  C[kOneOf]->HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOneOf], 0x40, 0, CALLBACK_KIND_RETRIEVE), EFI_UNSUPPORTED);
  EXPECT_TRUE(Calls.empty());
  // The variable store's slot passes the control's own question id.
  gStoreExternals.InvokeConfigAccessCallback(C[kNumeric], EFI_BROWSER_ACTION_RETRIEVE);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].QuestionId, 0x42);
}

TEST_F(CallbacksTest, ARetrieveThatChangesNothingLeavesSetupUnchanged) {
  EXPECT_EQ(InvokeConfigAccessCallback(C[kNumeric], 0x42, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  EXPECT_FALSE(gVariableStore.SetupValueChanged);
  Script = [](EFI_BROWSER_ACTION, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) {
    // A value the driver supplies on a retrieve is stored and counts as a change of setup, though
    // no user edited anything.
    Value->u32 = 0x99;
    return EFI_SUCCESS;
  };
  EXPECT_EQ(InvokeConfigAccessCallback(C[kNumeric], 0x42, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  EXPECT_EQ(CacheBytes(0, 4, 4), (Bytes{0x99, 0, 0, 0}));
  EXPECT_TRUE(gVariableStore.SetupValueChanged);
}

// Its control names variable 0, the Setup variable, which must not take the
// value the driver gives at its offset of 0xFFFF (and grow by 64 KiB).
TEST_F(CallbacksTest, AQuestionWithoutStorageStoresNothingInTheSetupVariable) {
  Bytes Before = CacheBytes(0, 0, 64);
  Script = [](EFI_BROWSER_ACTION, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) {
    Value->u64 = 0x1234;
    return EFI_SUCCESS;
  };
  // Both the single call and the CHANGING and CHANGED pair have a place where the driver's value
  // would be stored, so both are tried.
  for (UINTN Kind : {CALLBACK_KIND_RETRIEVE, CALLBACK_KIND_VALUE_CHANGE}) {
    SCOPED_TRACE(Kind);
    EXPECT_EQ(InvokeConfigAccessCallback(C[kNoStorage], 0x4A, 0, Kind), EFI_SUCCESS);
    EXPECT_EQ(gVariableStore.SetupVariableCache.Entries[0].Size, 64u);
    EXPECT_EQ(CacheBytes(0, 0, 64), Before);
  }
}

TEST_F(CallbacksTest, AnOrderedListWrittenBackNeverExceedsTheBytesRead) {
  // Three items being edited: the driver fills the whole value, three bytes
  // come back.
  gConfigCallbacks.OrderedListItemCount = 3;
  Script = [](EFI_BROWSER_ACTION, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) {
    memset(Value, 0xEE, sizeof *Value);
    return EFI_SUCCESS;
  };
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOrdered], 0x47, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  // Bytes 16 to 18 take the driver's values; byte 19 keeps the 4 from SetUp, although the driver
  // filled the whole value.
  EXPECT_EQ(CacheBytes(0, 16, 4), (Bytes{0xEE, 0xEE, 0xEE, 4}));
  // The whole list of 30 items: the driver gets and gives all of them, and
  // nothing past the list changes.
  gConfigCallbacks.OrderedListItemCount = 0;
  uint8_t Last = 0;
  Script = [&](EFI_BROWSER_ACTION, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) {
    Last = ((uint8_t *)Value)[29];
    // Thirty bytes are more than the 22 of the value type, so this relies on the engine passing a
    // buffer as long as the list.
    memset(Value, 0xAB, 30);
    return EFI_SUCCESS;
  };
  EXPECT_EQ(InvokeConfigAccessCallback(C[kOrdered], 0x47, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  EXPECT_EQ(Last, 30);
  EXPECT_EQ(CacheBytes(0, 16, 30), Bytes(30, 0xAB));
  // Offset 46 is 16 plus 30, the first byte after the list.
  EXPECT_EQ(CacheBytes(0, 46, 1), Bytes{0});
}

TEST_F(CallbacksTest, AllInteractiveControlsOfPagesWithAHandleAreCalled) {
  PAGE_INFO *Two = nullptr;
  ASSERT_EQ(GetPageInfo(2, &Two), EFI_SUCCESS);
  // Made interactive so that the missing handle is the one reason left for skipping this control.
  Control(2, 0)->Flags |= CONTROL_FLAG_INTERACTIVE;
  Two->HiiHandle = 0;  // its formset is missing
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_OPEN);
  // These are the controls of page 1; counting the one on page 2 would give 12.
  ASSERT_EQ(Calls.size(), 11u);
  for (const Seen &S : Calls) {
    EXPECT_EQ(S.Action, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_FORM_OPEN);
    EXPECT_TRUE(S.LoadingDefaults);
  }
  EXPECT_FALSE(gSaveActions.LoadingDefaults);
}

TEST_F(CallbacksTest, ADriverWithoutConfigAccessGetsNothingStored) {
  // A package list whose driver handle carries no Config Access.
  EFI_HANDLE Bare = nullptr;
  // Any protocol will do: installing one creates a real handle that has no Config Access.
  EFI_GUID Dummy = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  static int Interface;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Bare, &Dummy, EFI_NATIVE_INTERFACE, &Interface), EFI_SUCCESS);
  hiitool::Bytes List = Fan->PackageList();
  // The list header begins with its 16-byte GUID, so this gives the copy an identity of its own
  // and leaves the length behind it intact.
  memset(List.data(), 0x42, 16);  // another package list GUID
  EFI_HII_HANDLE Orphan = nullptr;
  ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(), Bare,
                                                &Orphan),
            EFI_SUCCESS);
  C[kOneOf]->HiiHandle = (UINT64)(UINTN)Orphan;
  // Change has already put 9 in the cache by the time the protocol is found missing, so the 5
  // below shows that the failure restores the old value.
  EXPECT_TRUE(EFI_ERROR(Change(kOneOf, 9)));
  EXPECT_EQ(CacheBytes(0, 0, 1), Bytes{5});
  EXPECT_TRUE(Calls.empty());
}

// An encoding that is visible: every byte of the password XOR 0x5A.
VOID EFIAPI XorEncode(VOID *Buffer, VOID *Size) {
  // Size points to the field's length in bytes. Zero padding is encoded too and turns into 0x5A.
  for (UINTN I = 0; I < *(UINTN *)Size; I++) ((UINT8 *)Buffer)[I] ^= 0x5A;
}
const HOOK_HANDLER kXorHandlers[] = {{.Args = XorEncode}};
const HOOK_GROUP kXorTable[] = {
    {HOOK_PASSWORD_ENCODE, HookShapeArgs, {.Args = XorEncode}, kXorHandlers, 1},
    {HOOK_ID_END, HookShapeVoid, {}, nullptr, 0},
};

TEST_F(CallbacksTest, AnEnteredPasswordIsEncodedStoredAndWipedFromThePool) {
  // The hook table has to be chosen before the callback, which encodes the password while it
  // stores it.
  SelectHookTable(kXorTable);
  // Typed password text reaches the callback through this string snapshot and not through the
  // cache.
  SaveCallbackOldString(C[kPassword], u"Secret7");
  int Leaks = 0;
  {
    // The watch covers the callback alone; its count is copied out before the scope ends.
    WipeWatch Watch(Bs, u"Secret7");
    EXPECT_EQ(InvokeConfigAccessCallback(C[kPassword], 0x49, 0, CALLBACK_KIND_VALUE_CHANGE), EFI_SUCCESS);
    Leaks = Watch.Leaks;
  }
  EXPECT_EQ(Leaks, 0);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Type, EFI_IFR_TYPE_STRING);
  EXPECT_EQ(Calls[0].Text, u"Secret7");
  // The temporary string no longer holds the text.
  EXPECT_EQ(StringText(Calls[0].Value[0] | (Calls[0].Value[1] << 8)), u"");
  Bytes Expected(40, 0);
  std::u16string Plain = u"Secret7";
  memcpy(Expected.data(), Plain.data(), Plain.size() * 2);
  // The seven characters fill 14 bytes, and the other 26 become 0x5A. The first byte is 0x53 for S
  // and is stored as 0x09.
  for (size_t B = 0; B < 40; B++) Expected[B] ^= 0x5A;
  EXPECT_EQ(CacheBytes(VAR_INDEX_PASSWORD, 0, 40), Expected);
  EXPECT_EQ(gConfigCallbacks.OldString, nullptr);
}

TEST_F(CallbacksTest, AnEnteredPasswordIsStoredInItsOneWayForm) {
  SaveCallbackOldString(C[kPassword], u"Secret7");
  EXPECT_EQ(InvokeConfigAccessCallback(C[kPassword], 0x49, 0, CALLBACK_KIND_VALUE_CHANGE), EFI_SUCCESS);
  Bytes Stored = CacheBytes(VAR_INDEX_PASSWORD, 0, 40);
  std::u16string Plain = u"Secret7";
  // Looks for the UTF-16 bytes of the password at any position in the field, not just at its
  // start.
  EXPECT_EQ(std::search(Stored.begin(), Stored.end(), (const uint8_t *)Plain.data(),
                        (const uint8_t *)(Plain.data() + Plain.size())),
            Stored.end());
  // The capitals match as well, so the default form does not keep the case of the letters.
  EXPECT_TRUE(PasswordMatchesStored((const CHAR16 *)u"SECRET7", Stored.data(), Stored.size()));
}

// The default encoding asked to fit its form into a field too small for it.
VOID EFIAPI EncodeIntoTooSmallAField(VOID *Buffer, VOID *) {
  // Two bytes short of a salt and the smallest digest, so the default encoding cannot fit. The
  // caller's own size is ignored.
  UINTN Small = PASSWORD_SALT_SIZE + PASSWORD_MIN_DIGEST_SIZE - 2;
  EncodePasswordDefault(Buffer, &Small);
}
const HOOK_HANDLER kFailingHandlers[] = {{.Args = EncodeIntoTooSmallAField}};
const HOOK_GROUP kFailingTable[] = {
    {HOOK_PASSWORD_ENCODE, HookShapeArgs, {.Args = EncodeIntoTooSmallAField}, kFailingHandlers, 1},
    {HOOK_ID_END, HookShapeVoid, {}, nullptr, 0},
};

TEST_F(CallbacksTest, APasswordThatCouldNotBeEncodedIsNotStoredAtAll) {
  Bytes Before(40, 0);
  // A marker that differs both from a zeroed field and from the typed text, so either of them
  // being stored would show.
  Before[0] = 0x77;
  ASSERT_EQ(SetVariableValue(VAR_INDEX_PASSWORD, 0, 40, Before.data()), EFI_SUCCESS);
  SelectHookTable(kFailingTable);
  SaveCallbackOldString(C[kPassword], u"Secret7");
  // The callback still reports success, so the status does not tell the caller that the old
  // password was kept.
  EXPECT_EQ(InvokeConfigAccessCallback(C[kPassword], 0x49, 0, CALLBACK_KIND_VALUE_CHANGE), EFI_SUCCESS);
  // Neither the text nor the zeros the failed encoding left replace the old one.
  EXPECT_EQ(CacheBytes(VAR_INDEX_PASSWORD, 0, 40), Before);
}

TEST_F(CallbacksTest, AStoredPasswordThatTheDriverLeavesIsNotEncodedAgain) {
  SelectHookTable(kXorTable);
  Bytes Encoded(40, 0);
  for (size_t B = 0; B < 10; B++) Encoded[B] = (uint8_t)(0x30 + B);
  ASSERT_EQ(SetVariableValue(VAR_INDEX_PASSWORD, 0, 40, Encoded.data()), EFI_SUCCESS);
  // Encoding the field a second time would turn its first byte from 0x30 into 0x6A.
  EXPECT_EQ(InvokeConfigAccessCallback(C[kPassword], 0x49, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(CacheBytes(VAR_INDEX_PASSWORD, 0, 40), Encoded);
}

TEST_F(CallbacksTest, AStringValueIsPassedAsATemporaryStringAndReadBackCutToItsWidth) {
  std::u16string Typed = u"Hello";
  // Ten bytes without a terminator; the zeros from SetUp end the text inside the 12-byte field.
  ASSERT_EQ(SetVariableValue(0, 48, Typed.size() * 2, Typed.data()), EFI_SUCCESS);
  Script = [&](EFI_BROWSER_ACTION Action, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    if (Action != EFI_BROWSER_ACTION_CHANGING) return EFI_SUCCESS;
    EFI_STRING_ID Id = 0;
    EFI_STATUS S = host::HiiString()->NewString(host::HiiString(), Fan->HiiHandle(), &Id, "en-US", nullptr,
                                                 (const CHAR16 *)u"Changed text", nullptr);
    // The driver answers with a new string id, so the engine has to read back the text under this
    // id and not under the one it passed in.
    Value->string = Id;
    return S;
  };
  int Leaks = 0;
  {
    WipeWatch Watch(Bs, u"Hello");
    EXPECT_EQ(InvokeConfigAccessCallback(C[kString], 0x48, 0, CALLBACK_KIND_VALUE_CHANGE), EFI_SUCCESS);
    Leaks = Watch.Leaks;
  }
  EXPECT_EQ(Leaks, 0);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Text, u"Hello");
  std::u16string Six = u"Change";
  // Of the twelve characters six fit, and they fill the field with no room for a terminator. A
  // reader has to stop at the field's width.
  EXPECT_EQ(CacheBytes(0, 48, 12), Bytes((const uint8_t *)Six.data(), (const uint8_t *)Six.data() + 12));
  EXPECT_EQ(CacheBytes(0, 60, 1), Bytes{0});
}

TEST_F(CallbacksTest, SnapshotsTakeOnlyInteractiveControlsAndShortStringsAreNotOverread) {
  C[kOneOf]->Flags &= ~CONTROL_FLAG_INTERACTIVE;
  SaveCallbackOldValue(C[kOneOf]);
  EXPECT_EQ(gConfigCallbacks.OldValue, nullptr);
  SaveCallbackOldValue(C[kNumeric]);
  ASSERT_NE(gConfigCallbacks.OldValue, nullptr);
  EXPECT_EQ(gConfigCallbacks.OldValueSize, 4u);
  // A two-character string in a 40-byte field is copied with its zeros.
  CHAR16 *Short = (CHAR16 *)AllocateCopyPool(6, u"ab");
  SaveCallbackOldString(C[kPassword], Short);
  // Freed before the snapshot is compared, which shows that the snapshot is a copy and not the
  // caller's pointer.
  FreePool(Short);
  ASSERT_NE(gConfigCallbacks.OldString, nullptr);
  EXPECT_EQ(std::u16string((const char16_t *)gConfigCallbacks.OldString), u"ab");
  FreeCallbackSnapshots();
  EXPECT_EQ(gConfigCallbacks.OldValue, nullptr);
  EXPECT_EQ(gConfigCallbacks.OldString, nullptr);
}

}  // namespace

namespace {

TEST_F(CallbacksTest, AStringTheUserChangedIsStoredWhenTheDriverLeavesIt) {
  std::u16string Old = u"Old", New = u"Newer";
  Bytes Field(12, 0);
  memcpy(Field.data(), Old.data(), Old.size() * 2);
  ASSERT_EQ(SetVariableValue(0, 48, 12, Field.data()), EFI_SUCCESS);
  // Taken while the cache still holds the old text, as the write below replaces it.
  SaveCallbackOldValue(C[kString]);
  Field.assign(12, 0);
  memcpy(Field.data(), New.data(), New.size() * 2);
  ASSERT_EQ(SetVariableValue(0, 48, 12, Field.data()), EFI_SUCCESS);
  Watched = [] { return CacheBytes(0, 48, 12); };
  // No script is set, so the driver returns the same string id untouched. The engine has put the
  // old text back for CHANGING and must store the new one itself, even though the driver changed
  // nothing.
  EXPECT_EQ(InvokeConfigAccessCallback(C[kString], 0x48, 0, CALLBACK_KIND_VALUE_CHANGE), EFI_SUCCESS);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Text, New);
  Bytes OldField(12, 0);
  memcpy(OldField.data(), Old.data(), Old.size() * 2);
  EXPECT_EQ(Calls[0].CachedAtCall, OldField);  // the old text while the driver decides
  EXPECT_EQ(Calls[1].CachedAtCall, Field);
  EXPECT_EQ(CacheBytes(0, 48, 12), Field);
}

}  // namespace
