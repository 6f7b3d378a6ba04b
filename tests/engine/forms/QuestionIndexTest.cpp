// The question-id index through everything that changes the tables: the
// full parse, a formset added and removed while setup runs, a package change
// that replaces a formset's forms, a second full parse and a pool that has
// no room for the index. After each, every question reference from every
// page reads the control that walking the pages finds (the page first, then
// the other pages of its handle in order), and the index lists exactly the
// controls of each handle and question id.
#include "FormsFixture.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/Questions.h"

namespace formstest {
namespace {

inline const EFI_GUID kStoreA = {0x5A1E0101, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kStoreB = {0x5A1E0102, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kStoreC = {0x5A1E0103, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

// The question ids of each form, a checkbox each at the next offset of the
// formset's own store; a form whose list holds kCheck gets a numeric with an
// inconsistent-if (a check entry) there instead.
constexpr uint16_t kCheck = 0xC0;
Bytes Formset(const EFI_GUID &Guid, const EFI_GUID &Store, const std::vector<std::vector<uint16_t>> &Forms) {
  hiitool::IfrBuilder B;
  B.FormSet(Guid, 0x10, 0x11);
  B.VarStore(Store, 1, 64, "Setup");
  uint16_t Offset = 0;
  for (size_t F = 0; F < Forms.size(); F++) {
    B.Form((uint16_t)(F + 1), 0x20);
    for (uint16_t Id : Forms[F]) {
      hiitool::IfrQuestion Q{.Prompt = 0x30, .Help = 0x31, .Id = Id, .VarStore = 1, .VarOffset = Offset++};
      if (Id == kCheck)
        B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, hiitool::Scope::Open).InconsistentIf(0x32).This().Uint8(3)
            .Equal().End().End();
      else
        B.Checkbox(Q);
    }
    B.End();
  }
  B.End();
  return B.Package();
}

// Question 0x10 twice on the pages of A and once on B's; 0x20 twice on one
// page; every store byte a value of its own.
Bytes FormsA() { return Formset(kFormsetA, kStoreA, {{0x10, 0x11, 0x12}, {0x10, 0x20, 0x20}, {kCheck, 0x13}}); }
Bytes FormsB() { return Formset(kFormsetB, kStoreB, {{0x10, 0x40}}); }

const std::vector<uint16_t> kQuestions = {0x10, 0x11, 0x12, 0x13, 0x20, 0x30, 0x40, kCheck, 0x99, 0};

bool IsCheck(const CONTROL_INFO *C) {
  return C->ControlType == CONTROL_TYPE_INCONSISTENT_IF || C->ControlType == CONTROL_TYPE_NO_SUBMIT_IF;
}

class QuestionIndexTest : public FormsTest {
 protected:
  void SetUp() override {
    LoadPlainBlob();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    HandleA = Register(FormsA());
    HandleB = Register(FormsB());
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    GiveValues();
  }

  // Each control's stored byte becomes a value no other store byte has.
  void GiveValues() {
    for (uint32_t P = 0; P < PageCount(); P++)
      for (uint32_t I = 0; I < Page(P)->ControlCount; I++) {
        CONTROL_INFO *C = PageControl(P, I);
        const UINT8 *Op = ControlOpcode(C);
        if (Op == nullptr || IfrGetQuestionWidth(Op) == 0) continue;
        UINT8 Value = (UINT8)(C->VariableIndex * 16 + IfrGetVarOffset(Op) + 1);
        SetVariableValue(C->VariableIndex, IfrGetVarOffset(Op), 1, &Value);
      }
  }

  // The control a reference to Id from PageIndex reads, found by walking the pages.
  static const CONTROL_INFO *Walk(uint16_t Id, uint32_t PageIndex) {
    PAGE_INFO *Start = nullptr;
    if (EFI_ERROR(GetPageInfo(PageIndex, &Start)) || Start->HiiHandle == 0) return nullptr;
    auto OnPage = [Id](const PAGE_INFO *P) -> const CONTROL_INFO * {
      for (uint32_t I = 0; I < P->ControlCount; I++) {
        const CONTROL_INFO *C = GetPageControl(P, I);
        if (C->QuestionId == Id && !IsCheck(C)) return C;
      }
      return nullptr;
    };
    if (const CONTROL_INFO *C = OnPage(Start)) return C;
    for (uint32_t P = 0; P < PageCount(); P++)
      if (P != PageIndex && Page(P)->HiiHandle == Start->HiiHandle)
        if (const CONTROL_INFO *C = OnPage(Page(P))) return C;
    return nullptr;
  }

  // Every reference from every page reads what the walk finds (but from
  // pages of a removed formset, whose IFR went with it).
  void ExpectReferencesReadWhatTheWalkFinds() {
    for (uint32_t P = 0; P < PageCount(); P++)
      for (uint16_t Id : kQuestions) {
        if (Page(P)->HiiHandle == 0xFFFF) continue;
        SCOPED_TRACE(testing::Message() << "page " << P << " question 0x" << std::hex << Id);
        EXPR_VALUE Value{};
        EFI_STATUS Status = GetQuestionExprValue(Id, P, &Value);
        const CONTROL_INFO *Found = Walk(Id, P);
        if (Found == nullptr || ControlOpcode(Found) == nullptr) {
          EXPECT_EQ(Status, EFI_NOT_FOUND);
          continue;
        }
        ASSERT_EQ(Status, EFI_SUCCESS);
        UINT8 Expected = 0;
        ASSERT_EQ(GetVariableValue(Found->VariableIndex, IfrGetVarOffset(ControlOpcode(Found)), 1, &Expected, FALSE),
                  EFI_SUCCESS);
        EXPECT_EQ(Value.Value[0], Expected);
        EXPECT_NE(Expected, 0);
      }
  }

  // The index lists, for every handle a page has (and the pending one), the
  // controls of each question in the tables' order, and nothing else.
  void ExpectTheIndexListsTheTables() {
    std::vector<UINT64> Handles = {0xFFFF};
    for (uint32_t P = 0; P < PageCount(); P++) Handles.push_back(Page(P)->HiiHandle);
    for (UINT64 Handle : Handles)
      for (uint16_t Id : kQuestions) {
        SCOPED_TRACE(testing::Message() << "handle " << Handle << " question 0x" << std::hex << Id);
        std::vector<std::pair<uint32_t, uint32_t>> Expected, Listed;
        for (uint32_t P = 0; Handle != 0 && P < PageCount(); P++)
          for (uint32_t I = 0; Page(P)->HiiHandle == Handle && I < Page(P)->ControlCount; I++)
            if (PageControl(P, I)->QuestionId == Id) Expected.push_back({P, I});
        Span<const QUESTION_INDEX_ENTRY> Entries;
        ASSERT_EQ(LookupQuestionIndex(Handle, Id, &Entries), EFI_SUCCESS);
        for (const QUESTION_INDEX_ENTRY &E : Entries) Listed.push_back({E.PageIndex, E.Slot});
        EXPECT_EQ(Listed, Expected);
      }
  }

  void ExpectIndexAgrees() {
    ExpectReferencesReadWhatTheWalkFinds();
    ExpectTheIndexListsTheTables();
  }

  EFI_HII_HANDLE HandleA = nullptr, HandleB = nullptr;
};

TEST_F(QuestionIndexTest, TheFirstReferenceBuildsItAndReferencesFindTheirControls) {
  EXPECT_FALSE(gQuestionIndex.Built);
  ExpectIndexAgrees();
  EXPECT_TRUE(gQuestionIndex.Built);
  // The cases the walk's order decides: the reference's own page first, the
  // first other page of its handle next, the first of two on one page.
  uint32_t A1 = PagesOf(HandleA)[0], A2 = PagesOf(HandleA)[1], A3 = PagesOf(HandleA)[2], B1 = PagesOf(HandleB)[0];
  EXPECT_EQ(Walk(0x10, A2), PageControl(A2, 0));
  EXPECT_EQ(Walk(0x10, A3), PageControl(A1, 0));
  EXPECT_EQ(Walk(0x10, B1), PageControl(B1, 0));
  EXPECT_EQ(Walk(0x20, A1), PageControl(A2, 1));
  EXPECT_EQ(Walk(0x40, A1), nullptr);
}

TEST_F(QuestionIndexTest, AFormsetAddedAndRemovedWhileSetupRuns) {
  ExpectIndexAgrees();
  uint64_t Serial = CurrentQuestionIndexSerial();
  // Two formsets in one drain: two commits, one index for the lookups after.
  EFI_HII_HANDLE C = Register(Formset(kFormsetC, kStoreC, {{0x40, 0x10}, {0x11}}));
  EFI_HII_HANDLE D = Register(Formset(kFormsetD, kStoreC, {{0x41}}));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_EQ(PagesOf(C).size(), 2u);
  ASSERT_EQ(PagesOf(D).size(), 1u);
  GiveValues();
  ExpectIndexAgrees();
  EXPECT_EQ(CurrentQuestionIndexSerial(), Serial + 1);

  // Removed: its pages wait for a return that could reuse them, under the
  // pending handle, and are then forgotten.
  Unregister(HandleB);
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_TRUE(PagesOf(HandleB).empty());
  ExpectIndexAgrees();
  Span<const QUESTION_INDEX_ENTRY> Pending;
  ASSERT_EQ(LookupQuestionIndex(0xFFFF, 0x40, &Pending), EFI_SUCCESS);
  EXPECT_EQ(Pending.Count(), 1u);
  ASSERT_EQ(ApplyPendingFormUpdates(), EFI_SUCCESS);
  ASSERT_EQ(LookupQuestionIndex(0xFFFF, 0x40, &Pending), EFI_SUCCESS);
  EXPECT_EQ(Pending.Count(), 0u);
  ExpectIndexAgrees();
}

TEST_F(QuestionIndexTest, APackageChangeThatReplacesTheForms) {
  // The same forms with the questions moved: 0x10 now on the last page
  // only, 0x30 new, 0x12 gone.
  Update(HandleA, Formset(kFormsetA, kStoreA, {{0x30, 0x11, 0x20}, {0x13, 0x20, 0x30}, {kCheck, 0x10}}));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_EQ(PagesOf(HandleA).size(), 3u);
  GiveValues();
  ExpectIndexAgrees();
  uint32_t A1 = PagesOf(HandleA)[0], A3 = PagesOf(HandleA)[2];
  EXPECT_EQ(Walk(0x10, A1), PageControl(A3, 2));
  EXPECT_EQ(Walk(0x12, A1), nullptr);
}

TEST_F(QuestionIndexTest, ASecondFullParseAndTheTablesReset) {
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  GiveValues();
  ExpectIndexAgrees();
  // Back to the blob's tables: no page has a handle, nothing is found.
  ASSERT_EQ(ResetFormTables(), EFI_SUCCESS);
  EXPR_VALUE Value{};
  for (uint32_t P = 0; P < PageCount(); P++) EXPECT_EQ(GetQuestionExprValue(0x10, P, &Value), EFI_NOT_FOUND);
}

// Without pool for the index the references walk the pages themselves, and
// the index comes back once there is room again.
TEST_F(QuestionIndexTest, WithoutRoomForTheIndexReferencesStillFindTheirControls) {
  InvalidateQuestionIndex();
  host::PoolFailAllocationsAbove(sizeof(QUESTION_INDEX_ENTRY));
  Span<const QUESTION_INDEX_ENTRY> Entries;
  EXPECT_EQ(LookupQuestionIndex(Page(1)->HiiHandle, 0x10, &Entries), EFI_OUT_OF_RESOURCES);
  ExpectReferencesReadWhatTheWalkFinds();
  EXPECT_FALSE(gQuestionIndex.Built);
  host::PoolClearFailures();
  ExpectIndexAgrees();
  EXPECT_TRUE(gQuestionIndex.Built);
}

// Tables put in place as a whole, or pages whose handle a caller changed in
// place and then said so, are indexed as they are now.
TEST_F(QuestionIndexTest, TablesChangedInPlaceAreIndexedAgainWhenSaid) {
  ExpectIndexAgrees();
  uint64_t Serial = CurrentQuestionIndexSerial();
  PAGE_INFO *B1 = Page(PagesOf(HandleB)[0]);
  B1->HiiHandle = (UINT64)(UINTN)HandleA;
  InvalidateQuestionIndex();
  ExpectIndexAgrees();
  EXPECT_GT(CurrentQuestionIndexSerial(), Serial);
  SetCurrentSetupTables(gSetupData.Base, gSetupData.PageList, gSetupData.VariableList, gSetupData.FormsetGuidList,
                        gSetupData.ControlPool);
  EXPECT_FALSE(gQuestionIndex.Built);
  ExpectIndexAgrees();
  // Assigned straight over, as a test of another module may do: the blob's
  // pages have no handle of a formset.
  ASSERT_TRUE(gQuestionIndex.Built);
  SETUP_OFFSET_TABLE *Parsed = gSetupData.PageList;
  UINT8 *ParsedBase = gSetupData.Base;
  gSetupData.PageList = gSetupData.BlobPageList;
  gSetupData.Base = gSetupData.BlobBase;
  Span<const QUESTION_INDEX_ENTRY> Entries;
  ASSERT_EQ(LookupQuestionIndex((UINT64)(UINTN)HandleA, 0x10, &Entries), EFI_SUCCESS);
  EXPECT_EQ(Entries.Count(), 0u);
  gSetupData.PageList = Parsed;
  gSetupData.Base = ParsedBase;
}

}  // namespace
}  // namespace formstest
