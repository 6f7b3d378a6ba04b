// Page value transfer, the visited-page list, the formset context, page
// controls by index and the built-in defaults copy.
#include "engine/config/PageValues.h"

#include "ConditionsFixture.h"
#include "core/Runtime.h"

namespace {

using namespace condtest;

class PageValuesTest : public ConditionsTest {
 protected:
  // Page 1: a link to page 2, a question at Setup offset 1. Page 2: a link
  // back to page 1, a question at offset 2, one on the never-written
  // variable 27. Page 3: a question at offset 3, reached by nothing.
  void SetUp() override {
    FormIfr F;
    F.Mark("link").B.Ref(Q(0x60, 0), 2);
    F.Mark("q1").B.Checkbox(Q(0x61, 1));
    F.Mark("q2").B.Checkbox(Q(0x62, 2));
    F.Mark("q3").B.Checkbox(Q(0x63, 3));
    F.Mark("never").B.Checkbox(Q(0x64, 0, 0, 2));
    I = &Keep(F.Finish());
    blobtool::VariableSpec Never{kSetupGuid, u"NeverStored", 7, 2, VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_PLAIN_NVRAM,
                                 4};
    LoadPages({{.Controls = {Ctl(CONTROL_TYPE_LINK, 0, 0x60, CONTROL_FLAG_VALID, 2), Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x61)}},
               {.Controls = {Ctl(CONTROL_TYPE_LINK, 0, 0x60, CONTROL_FLAG_VALID, 1), Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x62),
                             Ctl(CONTROL_TYPE_CHECKBOX, 27, 0x64)}},
               {.Controls = {Ctl(CONTROL_TYPE_CHECKBOX, 0, 0x63)}}},
              {Never});
    Bind(1, 0, I->At("link"));
    Bind(1, 1, I->At("q1"));
    Bind(2, 0, I->At("link"));
    Bind(2, 1, I->At("q2"));
    Bind(2, 2, I->At("never"));
    Bind(3, 0, I->At("q3"));
    Put(u"NeverStored", kSetupGuid, Bytes(4, 0));
    StartCache();
    for (uint8_t Offset = 1; Offset <= 3; Offset++) {
      uint8_t On = 1;
      ASSERT_EQ(SetVariableValue(0, Offset, 1, &On), EFI_SUCCESS);
    }
    uint8_t On = 1;
    ASSERT_EQ(SetVariableValue(27, 0, 1, &On), EFI_SUCCESS);
    // Count the variable writes.
    Self2() = this;
    OriginalSetVariable = M.RuntimeServices()->SetVariable;
    M.RuntimeServices()->SetVariable = [](CHAR16 *Name, EFI_GUID *Guid, UINT32 Attributes, UINTN Size,
                                          VOID *Data) EFIAPI -> EFI_STATUS {
      Self2()->Writes.push_back((const char16_t *)Name);
      return Self2()->OriginalSetVariable(Name, Guid, Attributes, Size, Data);
    };
  }
  void TearDown() override { M.RuntimeServices()->SetVariable = OriginalSetVariable; }
  static PageValuesTest *&Self2() {
    static PageValuesTest *P = nullptr;
    return P;
  }
  static Bytes StoredSetup() { return Get(u"Setup", kSetupGuid); }

  const Ifr *I = nullptr;
  EFI_SET_VARIABLE OriginalSetVariable = nullptr;
  std::vector<std::u16string> Writes;
};

TEST_F(PageValuesTest, PagesThatLinkToEachOtherAreSubmittedOnce) {
  EXPECT_EQ(SubmitPageValues(1), EFI_SUCCESS);
  EXPECT_EQ(Writes, (std::vector<std::u16string>{u"Setup", u"Setup"}));
  Bytes Stored = StoredSetup();
  ASSERT_GE(Stored.size(), 4u);
  EXPECT_EQ(Stored[1], 1);
  EXPECT_EQ(Stored[2], 1);
  EXPECT_EQ(Stored[3], 0);  // page 3 is not reached
  EXPECT_TRUE(IsPageVisited(1));
  EXPECT_TRUE(IsPageVisited(2));
  EXPECT_FALSE(IsPageVisited(3));
  // A never-written variable stays as it was stored.
  EXPECT_EQ(Get(u"NeverStored", kSetupGuid), Bytes(4, 0));
}

TEST_F(PageValuesTest, ALinkToAVisitedPageIsNotFollowed) {
  ASSERT_EQ(MarkPageVisited(2), EFI_SUCCESS);
  EXPECT_EQ(SubmitPageValues(1), EFI_SUCCESS);
  EXPECT_EQ(Writes.size(), 1u);
  EXPECT_EQ(StoredSetup()[2], 0);
}

TEST_F(PageValuesTest, DiscardReloadsTheReachablePagesFromTheirVariables) {
  EXPECT_EQ(DiscardPageValues(2), EFI_SUCCESS);
  EXPECT_TRUE(Writes.empty());
  Bytes Now = Cached(0);
  EXPECT_EQ(Now[1], 0);
  EXPECT_EQ(Now[2], 0);
  EXPECT_EQ(Now[3], 1);  // page 3 keeps its change
  EXPECT_EQ(Cached(27)[0], 0);
}

TEST_F(PageValuesTest, TheVisitedListGrowsByFiftyAndEmptiesInPlace) {
  for (UINT32 P = 0; P < 50; P++) ASSERT_EQ(MarkPageVisited(P), EFI_SUCCESS);
  EXPECT_EQ(gPageValues.VisitedPages.Capacity(), 50u);
  ASSERT_EQ(MarkPageVisited(7), EFI_SUCCESS);  // already there
  EXPECT_EQ(gPageValues.VisitedPages.Count(), 50u);
  ASSERT_EQ(MarkPageVisited(50), EFI_SUCCESS);
  EXPECT_EQ(gPageValues.VisitedPages.Capacity(), 100u);
  EXPECT_EQ(gPageValues.VisitedPages.Count(), 51u);
  for (UINT32 P = 0; P <= 50; P++) EXPECT_TRUE(IsPageVisited(P));
  UINT32 *Buffer = gPageValues.VisitedPages.Data();
  ClearVisitedPages();
  EXPECT_EQ(gPageValues.VisitedPages.Count(), 0u);
  EXPECT_EQ(gPageValues.VisitedPages.Data(), Buffer);
  EXPECT_FALSE(IsPageVisited(0));
  // A list that cannot grow refuses the page, and a submit then stops.
  ASSERT_EQ(SubmitPageValues(3), EFI_SUCCESS);
  for (UINT32 P = 100; P < 199; P++) ASSERT_EQ(MarkPageVisited(P), EFI_SUCCESS);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(SubmitPageValues(1), EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(IsPageVisited(1));
}

TEST_F(PageValuesTest, TheFormsetContextStacksTenEntries) {
  EFI_HII_HANDLE H[11];
  for (UINTN N = 0; N < 11; N++) H[N] = (EFI_HII_HANDLE)(UINTN)(0x1000 + N);
  PopFormsetContext();  // empty: stays empty
  EXPECT_EQ(gPageValues.FormsetContextDepth, 0u);
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, nullptr);
  EXPECT_EQ(gPageValues.CurrentVariableIndex, 0u);
  ASSERT_EQ(PushFormsetContext(H[0], 3), EFI_SUCCESS);
  ASSERT_EQ(PushFormsetContext(H[1], 4), EFI_SUCCESS);
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, H[1]);
  PopFormsetContext();
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, H[0]);
  EXPECT_EQ(gPageValues.CurrentVariableIndex, 3u);
  PopFormsetContext();
  PopFormsetContext();
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, nullptr);
  for (UINTN N = 0; N < 10; N++) ASSERT_EQ(PushFormsetContext(H[N], (UINT32)N), EFI_SUCCESS);
  EXPECT_EQ(PushFormsetContext(H[10], 10), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, H[9]);
  PopFormsetContext();
  EXPECT_EQ(gPageValues.CurrentFormsetHandle, H[8]);
}

TEST_F(PageValuesTest, PageControlsByIndexCheckTheTablesFirst) {
  CONTROL_INFO *Found = nullptr;
  UINT32 Count = 0;
  ASSERT_EQ(GetPageControlByIndex(2, 1, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Control(2, 1));
  EXPECT_EQ(GetPageControlByIndex(2, 3, &Found), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetPageControlByIndex(9, 0, &Found), EFI_INVALID_PARAMETER);
  ASSERT_EQ(GetPageControlCount(2, &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 3u);
  PAGE_INFO *Three = nullptr;
  ASSERT_EQ(GetPageInfo(3, &Three), EFI_SUCCESS);
  Three->HiiHandle = 0;
  EXPECT_EQ(GetPageControlByIndex(3, 0, &Found), EFI_NOT_FOUND);
  EXPECT_EQ(GetPageControlCount(3, &Count), EFI_SUCCESS);
  SETUP_OFFSET_TABLE *Pages = gSetupData.PageList;
  gSetupData.PageList = nullptr;
  EXPECT_EQ(GetPageControlByIndex(1, 0, &Found), EFI_NOT_READY);
  EXPECT_EQ(GetPageControlCount(1, &Count), EFI_NOT_READY);
  gSetupData.PageList = Pages;
}

class OverlayTest : public ConditionsTest {};

TEST_F(OverlayTest, TheSelectorPicksTheDefaultAndDirectVariablesKeepTheirValues) {
  FormIfr F;
  F.Mark("fan").B.Checkbox(Q(0x70, 3, 0, 2));
  F.Mark("setup").B.Checkbox(Q(0x71, 5));
  const Ifr &I = Keep(F.Finish());
  blobtool::ControlSpec Fan = Ctl(CONTROL_TYPE_CHECKBOX, kFanVar, 0x70);
  Fan.Width = 1;
  Fan.StandardDefault = {0x11};
  Fan.ManufacturingDefault = {0x22};
  blobtool::ControlSpec Direct = Fan;
  Direct.VariableIndex = 0;
  Direct.QuestionId = 0x71;
  LoadPages({{.Controls = {Fan, Direct}}});
  Bind(1, 0, I.At("fan"));
  Bind(1, 1, I.At("setup"));
  StartCache();
  SETUP_VARIABLE_ARRAY Copy{};
  ASSERT_EQ(OverlayControlDefaults(&Copy, OVERLAY_SELECT_MANUFACTURING), EFI_SUCCESS);
  EXPECT_EQ(CopyEntry(Copy, kFanVar).at(3), 0x22);
  EXPECT_EQ(CopyEntry(Copy, kFanVar).at(4), 0x10);
  EXPECT_EQ(CopyEntry(Copy, 0).at(5), 0);  // read and written in NVRAM: its stored value
  ASSERT_EQ(OverlayControlDefaults(&Copy, OVERLAY_SELECT_STANDARD), EFI_SUCCESS);
  EXPECT_EQ(CopyEntry(Copy, kFanVar).at(3), 0x11);
  FreeVariableArray(&Copy);
}

}  // namespace
