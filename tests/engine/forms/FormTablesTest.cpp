// The form tables: growth of the build buffers, free-slot reuse while a
// formset is parsed into finished tables, the commit and its inverse, the
// limits that show the unrecoverable-error box, the main page's links and
// the refresh event groups.
#include "FormsFixture.h"

namespace formstest {
namespace {

// Builds form tables by hand and checks the buffers, offsets and links that result. The helpers
// make zeroed control, page and variable records; controls go into a pool first, because pages
// refer to them by the byte offset that the append returns. The commit calls then turn the build
// buffers into finished tables, and reopening turns those back into build buffers. Nearly all of
// this state lives in the global gFormTables, which the tests read directly.
class FormTablesTest : public FormsTest {
 protected:
  // A control record of value width W (defaults zero) and handle Handle.
  static Bytes Control(uint16_t W, uint64_t Handle = 1, uint16_t Question = 0) {
    // The size is 64 bytes plus W each for value and default, so width 0 takes 64 bytes, 3 takes
    // 70 and 4000 takes 8064.
    Bytes B(ControlInfoSize(W, 0), 0);
    CONTROL_INFO *C = (CONTROL_INFO *)B.data();
    C->HiiHandle = Handle;
    C->ValueWidth = C->DefaultWidth = W;
    C->QuestionId = Question;
    C->Flags = CONTROL_FLAG_VALID;
    return B;
  }
  static uint32_t Append(const Bytes &Record) {
    // An odd start value cannot pass for a real offset, since records sit at multiples of 8.
    uint32_t Offset = 0xDEAD;
    EXPECT_EQ(AppendControlRecord((const CONTROL_INFO *)Record.data(), Record.size(), &Offset), EFI_SUCCESS);
    return Offset;
  }
  // A page head of form FormId with Controls offsets 0.. appended.
  static Bytes PageBytes(uint16_t FormId, uint32_t Controls, uint64_t Handle = 1) {
    // Offsets follow the 32-byte head, four bytes each, and stay 0 until the caller fills them in.
    Bytes B(sizeof(PAGE_INFO) + 4 * Controls, 0);
    PAGE_INFO *P = (PAGE_INFO *)B.data();
    P->HiiHandle = Handle;
    P->FormId = FormId;
    // Read from the build buffers at this moment, so the index fits when the page is appended
    // before another one is.
    P->PageIndex = (uint16_t)NextPageIndex();
    P->ControlCount = Controls;
    return B;
  }
  static void MakeMainPage() {
    // Two elements because the head size includes the first offset's four bytes and so reaches
    // past a single 32-byte PAGE_INFO.
    PAGE_INFO Head[2] = {};
    ASSERT_EQ(AppendToPageBuffer(&gFormTables.MainPage, Head, PAGE_INFO_HEAD_SIZE), EFI_SUCCESS);
  }
  static VARIABLE_INFO Variable(uint32_t Id) {
    VARIABLE_INFO V{};
    V.VendorGuid = kSetupStore;
    V.VarStoreId = Id;
    V.Name[0] = u'V';
    V.Size = 4;
    return V;
  }
  // Builds three variables, two formset records, a main page with one link
  // and two pages, and commits them.
  void BuildAndCommit() {
    // The main page has to exist before a link is appended to it, and a page's controls before the
    // page that stores their offsets. Formset indexes follow the order of first use, 0 for
    // kFormsetA and 1 for kFormsetB.
    LoadPlainBlob();
    for (uint32_t I = 0; I < 3; I++) {
      VARIABLE_INFO V = Variable(I + 1);
      ASSERT_EQ(AppendVariableRecord(&V, nullptr), EFI_SUCCESS);
    }
    ASSERT_EQ(FindOrAddFormsetGuid(&kFormsetA, 1, 2), 0);
    ASSERT_EQ(FindOrAddFormsetGuid(&kFormsetB, 0, 0), 1);
    MakeMainPage();
    CONTROL_INFO Link{};
    Link.HiiHandle = 7;
    Link.ControlType = 1;
    Link.DestinationPage = 1;
    // Adds two entries to the main page, a zero entry and then the link, which is why its control
    // count is 2 after the commit.
    ASSERT_EQ(AppendMainPageLink(&Link), EFI_SUCCESS);
    for (uint16_t F = 1; F <= 2; F++) {
      Bytes P = PageBytes(F, 2);
      ((uint32_t *)(P.data() + sizeof(PAGE_INFO)))[0] = Append(Control(1));
      ((uint32_t *)(P.data() + sizeof(PAGE_INFO)))[1] = Append(Control(2));
      ASSERT_EQ(AppendPageRecord((const PAGE_INFO *)P.data(), P.size()), EFI_SUCCESS);
    }
    ASSERT_EQ(CommitFormsetGuidList(), EFI_SUCCESS);
    ASSERT_EQ(CommitVariableList(), EFI_SUCCESS);
    ASSERT_EQ(CommitPageList(), EFI_SUCCESS);
  }
  // Copies the bytes, so a snapshot stays valid whatever later happens to the table.
  static Bytes TableBytes(const SETUP_OFFSET_TABLE *T, size_t Size) {
    return Bytes((const uint8_t *)T, (const uint8_t *)T + Size);
  }
};

TEST_F(FormTablesTest, ControlPoolPlacesRecordsAtEightByteOffsetsAndGrowsIn4096Steps) {
  EXPECT_EQ(Append(Control(0)), 0u);
  EXPECT_EQ(Append(Control(3)), 64u);   // 70 bytes, the next at 136
  EXPECT_EQ(Append(Control(1)), 136u);  // 66 bytes
  // The count includes padding: the last record ends at 136 + 66 = 202, rounded up to 208.
  EXPECT_EQ(gFormTables.Controls.Count(), 208u);
  EXPECT_EQ(gFormTables.Controls.Capacity(), 4096u);
  while (gFormTables.Controls.Count() + 64 <= 4096) Append(Control(0));
  // Sixty more records of 64 bytes bring the count to 4048; the 48 bytes left cannot hold another,
  // so the next append has to grow the pool.
  EXPECT_EQ(gFormTables.Controls.Capacity(), 4096u);
  Append(Control(0));
  EXPECT_EQ(gFormTables.Controls.Capacity(), 8192u);
  // A record larger than one step takes as many steps as it needs.
  Bytes Large = Control(4000);
  // 8064 bytes on top of 4112 in use need 12176, more than the 8192 available.
  Append(Large);
  EXPECT_EQ(gFormTables.Controls.Capacity() % 4096, 0u);
  EXPECT_GE(gFormTables.Controls.Capacity(), gFormTables.Controls.Count());
  EXPECT_EQ(gFormTables.Controls.Count() % 8, 0u);
}

TEST_F(FormTablesTest, PageBuffersGrowInTheirSteps) {
  EXPECT_EQ(NextPageIndex(), 1u);
  Bytes P = PageBytes(1, 1);
  ASSERT_EQ(AppendPageRecord((const PAGE_INFO *)P.data(), P.size()), EFI_SUCCESS);
  // Entry 0 is kept for the main page.
  EXPECT_EQ(NextPageIndex(), 2u);
  EXPECT_EQ(gFormTables.PageOffsets.Capacity(), 512u);
  EXPECT_EQ(gFormTables.PageRecords.Capacity(), 4096u);
  // 512 bytes hold the count and 127 entries; the 128th takes one step.
  for (uint32_t I = 2; I < 127; I++) AppendPageRecord((const PAGE_INFO *)P.data(), P.size());
  // With 126 pages and the reserved entry 0 the table is full: 4 + 127 x 4 = 512 bytes. One more
  // entry needs 516, which takes the capacity to 512 + 128 = 640.
  EXPECT_EQ(NextPageIndex(), 127u);
  EXPECT_EQ(gFormTables.PageOffsets.Capacity(), 512u);
  AppendPageRecord((const PAGE_INFO *)P.data(), P.size());
  EXPECT_EQ(gFormTables.PageOffsets.Capacity(), 640u);
  // A page past 4096 bytes grows the records by its size rounded down to
  // 4 KiB plus 4 KiB.
  FreeFormBuildBuffers();
  Bytes Big = PageBytes(2, 1100);  // 4432 bytes
  ASSERT_EQ(AppendPageRecord((const PAGE_INFO *)Big.data(), Big.size()), EFI_SUCCESS);
  // 4432 rounded down to 4 KiB is 4096, and another 4096 gives 8192.
  EXPECT_EQ(gFormTables.PageRecords.Capacity(), 8192u);
  EXPECT_EQ(BuildPage(1)->ControlCount, 1100u);
}

TEST_F(FormTablesTest, PageBeingBuiltStartsWithItsHeadAndGrowsBy128) {
  PAGE_INFO *Page = nullptr;
  // These three travel together between calls; a null page makes the call allocate one and start
  // the sizes afresh.
  UINTN Capacity = 0, Used = 0;
  Bytes Head(PAGE_INFO_HEAD_SIZE, 0);
  ASSERT_EQ(AppendToPageRecord(&Page, &Capacity, &Used, Head.data(), Head.size()), EFI_SUCCESS);
  EXPECT_EQ(Capacity, 40u);
  EXPECT_EQ(Used, 32u);  // the first offset goes into the head's last four bytes
  for (uint32_t I = 0; I < 3; I++) {
    uint32_t Offset = 100 + I;
    ASSERT_EQ(AppendToPageRecord(&Page, &Capacity, &Used, &Offset, 4), EFI_SUCCESS);
  }
  // Two offsets fill the first 40 bytes; the third needs 44 and brings the step of 128.
  EXPECT_EQ(Capacity, 168u);
  EXPECT_EQ(Used, 44u);
  EXPECT_EQ(Page->ControlCount, 3u);
  EXPECT_EQ(PageControlOffset(Page, 2), 102u);
  FreePool(Page);

  // A head that already counts controls keeps them.
  Bytes Counted = PageBytes(1, 2);
  Page = nullptr;
  // Capacity and Used still hold the freed page's values here; the null page makes the call
  // replace them. The head is 32 + 2 x 4 = 40 bytes, counted in full.
  ASSERT_EQ(AppendToPageRecord(&Page, &Capacity, &Used, Counted.data(), Counted.size()), EFI_SUCCESS);
  EXPECT_EQ(Used, 40u);
  FreePool(Page);
}

TEST_F(FormTablesTest, FreedSlotsAreReusedOnlyWhileParsingIntoFinishedTables) {
  // Width 4 takes 72 bytes, width 1 takes 66 padded to 72, so the three records start at 0, 72 and
  // 144.
  uint32_t First = Append(Control(4));
  uint32_t Second = Append(Control(4));
  uint32_t Third = Append(Control(1));
  Append(Control(4, 0));  // handle 0 but never freed: a blob record of a missing formset
  FreeControlSlot(First);
  FreeControlSlot(Second);
  FreeControlSlot(Third);
  UINTN Used = gFormTables.Controls.Count();

  // Outside a re-parse every record goes to the end.
  EXPECT_EQ(Append(Control(4)), Used);
  Used = gFormTables.Controls.Count();

  // This global switches slot reuse on; it is cleared at the end of the test so that later appends
  // go to the end again.
  gFormTables.ReparsingIntoTables = TRUE;
  EXPECT_EQ(Append(Control(4, 9, 0x77)), Second);  // offset 0 is never taken
  EXPECT_EQ(((CONTROL_INFO *)(gFormTables.Controls.Data() + Second))->QuestionId, 0x77);
  EXPECT_EQ(Append(Control(1)), Third);             // exactly its size
  // Reuse requires the exact record size: the free slot at 0 has 72 bytes, and a larger slot would
  // not do in any case.
  EXPECT_EQ(Append(Control(2)), Used);              // no slot of 68 bytes
  Used = gFormTables.Controls.Count();
  EXPECT_EQ(Append(Control(4)), Used);               // the slot at 0 stays free
  gFormTables.ReparsingIntoTables = FALSE;
}

TEST_F(FormTablesTest, CommitRaisesOffsetsByTheTableSize) {
  BuildAndCommit();
  ASSERT_NE(gFormTables.VariableList, nullptr);
  EXPECT_EQ(gSetupData.VariableList, gFormTables.VariableList);
  EXPECT_EQ(GetVariableCount(), 3u);
  // 4 + 3 x 4 bytes of table, padded to 8.
  EXPECT_EQ(OffsetTableEntry(gFormTables.VariableList, 0), 16u);
  // Variable records are 128 bytes, so entry 2 lies two records after the table.
  EXPECT_EQ(OffsetTableEntry(gFormTables.VariableList, 2), 16u + 256u);
  EXPECT_EQ(GetVariableInfo(2)->VarStoreId, 3u);

  EXPECT_EQ(GetFormsetCount(), 2u);
  // 4 + 2 x 4 = 12: unlike the variable table, this one has no padding to 8. The next record
  // follows 20 bytes later.
  EXPECT_EQ(OffsetTableEntry(gFormTables.FormsetGuidList, 0), 12u);
  EXPECT_EQ(OffsetTableEntry(gFormTables.FormsetGuidList, 1), 32u);
  EXPECT_EQ(GetFormsetRecord(0)->SubClass, 2);

  // Pages: the table (16 bytes), the main page (32 + 2 x 4 = 40), the records.
  ASSERT_EQ(PageCount(), 3u);
  EXPECT_EQ(gSetupData.Base, (UINT8 *)gFormTables.PageList);
  EXPECT_EQ(OffsetTableEntry(gFormTables.PageList, 0), 16u);
  EXPECT_EQ(OffsetTableEntry(gFormTables.PageList, 1), 56u);
  // Page 1 has two controls, 32 + 2 x 4 = 40 bytes, so page 2 starts at 96.
  EXPECT_EQ(OffsetTableEntry(gFormTables.PageList, 2), 56u + 40u);
  EXPECT_EQ(Page(0)->ControlCount, 2u);
  EXPECT_EQ(Page(2)->FormId, 2);
  EXPECT_EQ(PageControl(2, 1)->ValueWidth, 2);
  // The control pool is published in place and not copied, so its buffer must survive when the
  // other build buffers are released.
  EXPECT_EQ(gSetupData.ControlPool, gFormTables.Controls.Data());
  // The build buffers are gone.
  EXPECT_EQ(gFormTables.PageOffsets.Data(), nullptr);
  EXPECT_EQ(gFormTables.VariableRecords.Data(), nullptr);
  EXPECT_EQ(gFormTables.FormsetRecords.Data(), nullptr);
}

TEST_F(FormTablesTest, ReopenThenCommitGivesTheSameTables) {
  BuildAndCommit();
  Bytes Pages = TableBytes(gFormTables.PageList, gFormTables.PageListSize);
  Bytes Vars = TableBytes(gFormTables.VariableList, gFormTables.VariableListSize);
  Bytes Sets = TableBytes(gFormTables.FormsetGuidList, gFormTables.FormsetGuidListSize);
  // The second commit allocates new tables and leaves these alone, so the test keeps the pointers
  // and frees them at the end.
  SETUP_OFFSET_TABLE *Old[] = {gFormTables.PageList, gFormTables.VariableList, gFormTables.FormsetGuidList};

  ASSERT_EQ(ReopenFormTables(), EFI_SUCCESS);
  EXPECT_TRUE(gFormTables.ReparsingIntoTables);
  EXPECT_EQ(NextPageIndex(), 3u);
  EXPECT_EQ(BuildVariableCount(), 3u);
  EXPECT_EQ(BuildFormsetCount(), 2u);
  EXPECT_EQ(BuildPage(2)->FormId, 2);
  EXPECT_EQ(BuildPage(0)->ControlCount, 2u);
  EXPECT_EQ(BuildVariable(1)->VarStoreId, 2u);
  // The reopened list is searched as well: a known GUID gives its old index instead of a second
  // record.
  EXPECT_EQ(FindOrAddFormsetGuid(&kFormsetB, 0, 0), 1);

  ASSERT_EQ(CommitFormsetGuidList(), EFI_SUCCESS);
  ASSERT_EQ(CommitVariableList(), EFI_SUCCESS);
  ASSERT_EQ(CommitPageList(), EFI_SUCCESS);
  // Comparing whole tables byte for byte also covers offsets and padding: reopening must undo
  // exactly what the commit added to the offsets.
  EXPECT_EQ(TableBytes(gFormTables.PageList, gFormTables.PageListSize), Pages);
  EXPECT_EQ(TableBytes(gFormTables.VariableList, gFormTables.VariableListSize), Vars);
  EXPECT_EQ(TableBytes(gFormTables.FormsetGuidList, gFormTables.FormsetGuidListSize), Sets);
  EXPECT_FALSE(gFormTables.ReparsingIntoTables);
  for (SETUP_OFFSET_TABLE *T : Old) FreePool(T);
}

TEST_F(FormTablesTest, ReopenWithoutCommittedTablesIsRefused) {
  EXPECT_EQ(ReopenFormTables(), EFI_NOT_READY);
}

TEST_F(FormTablesTest, CommitVariableListResizesTheCacheWhenTheCountChanges) {
  LoadPlainBlob();
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  uint32_t Blob = GetVariableCount();
  ASSERT_EQ(gVariableStore.SetupVariableCache.Count, Blob);
  // Re-appends the blob's own variables, so that the one added next makes the count differ by
  // exactly 1.
  for (uint32_t I = 0; I < Blob; I++) AppendVariableRecord(GetVariableInfo(I), nullptr);
  VARIABLE_INFO V = Variable(0x55);
  AppendVariableRecord(&V, nullptr);
  ASSERT_EQ(CommitVariableList(), EFI_SUCCESS);
  EXPECT_EQ(gVariableStore.SetupVariableCache.Count, Blob + 1);
}

TEST_F(FormTablesTest, The300thVariableShowsTheBoxAndParsingGoesOn) {
  InstallPostServices();
  VARIABLE_INFO V = Variable(1);
  // The limit is reached by the 300th append, index 299; up to index 298 no box may appear. The
  // box is a warning alone, as the append still succeeds and stores the record.
  for (uint32_t I = 0; I < 299; I++) ASSERT_EQ(AppendVariableRecord(&V, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(InfoBoxes.empty());
  uint32_t Index = 0;
  ASSERT_EQ(AppendVariableRecord(&V, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 299u);
  ASSERT_EQ(InfoBoxes.size(), 1u);
  EXPECT_EQ(InfoBoxes[0].Title, u" Unrecoverable Error");
  EXPECT_EQ(InfoBoxes[0].Message, u"Reached ZOP Maximum supported variables");
  EXPECT_EQ(InfoBoxes[0].Seconds, 20u);
  ASSERT_EQ(AppendVariableRecord(&V, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 300u);
  EXPECT_EQ(BuildVariableCount(), 301u);
}

TEST_F(FormTablesTest, UnrecoverableErrorFallsBackToTheConsole) {
  InstallConsole();
  ShowUnrecoverableError(u"no box at all");
  EXPECT_EQ(ConsoleText, u"no box at all");
  InstallPostServices();
  // The box is still attempted and recorded, but reports failure, so the text goes to the console,
  // after the text of the first call.
  FailBoxes = true;
  ShowUnrecoverableError(u"box failed");
  EXPECT_EQ(InfoBoxes.size(), 1u);
  EXPECT_EQ(ConsoleText, u"no box at allbox failed");
}

TEST_F(FormTablesTest, TheEighthMainPageLinkIsPrecededByTwoZeroEntries) {
  // Without it the first link would get pool offset 0 and be counted below as a zero entry.
  Append(Control(0));  // the pool's first record, which the zero entries name
  MakeMainPage();
  for (uint16_t I = 0; I < 9; I++) {
    CONTROL_INFO Link{};
    Link.HiiHandle = 1;
    Link.ControlType = 1;
    Link.DestinationPage = I;
    ASSERT_EQ(AppendMainPageLink(&Link), EFI_SUCCESS);
  }
  const PAGE_INFO *Main = BuildPage(0);
  // Nine links, one zero entry before each and one extra before the eighth: 9 + 9 + 1 = 19.
  ASSERT_EQ(Main->ControlCount, 19u);
  std::vector<uint16_t> Zeros;  // zero entries before each link
  uint16_t Run = 0;
  for (uint32_t I = 0; I < Main->ControlCount; I++) {
    uint32_t Offset = PageControlOffset(Main, I);
    if (Offset == 0) {
      Run++;
      continue;
    }
    const CONTROL_INFO *C = (const CONTROL_INFO *)(gFormTables.Controls.Data() + Offset);
    // Zeros has one element per link seen so far, so its size is the destination expected next.
    EXPECT_EQ(C->DestinationPage, Zeros.size());
    Zeros.push_back(Run);
    Run = 0;
  }
  EXPECT_EQ(Zeros, (std::vector<uint16_t>{1, 1, 1, 1, 1, 1, 1, 2, 1}));
  EXPECT_EQ(gFormTables.MainPageLinks, 9u);
}

class RefreshGroupTest : public FormTablesTest {
 protected:
  static constexpr EFI_GUID kGroup = {0x5A1E0200, 0x7777, 0x4A4A, {0x9A, 1, 2, 3, 4, 5, 6, 7}};
  // Signalling one event of a group notifies every event in it, so a temporary member with an
  // empty handler is enough to trigger the registered ones.
  void Signal() {
    EFI_EVENT Event = nullptr;
    ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [](EFI_EVENT, VOID *) EFIAPI {}, nullptr, &kGroup,
                                &Event),
              EFI_SUCCESS);
    ASSERT_EQ(Bs->SignalEvent(Event), EFI_SUCCESS);
    Bs->CloseEvent(Event);
  }
  // A function-local static, because the callback is a lambda without captures, as a plain
  // function pointer requires. It keeps its contents between tests, hence the clear before use.
  static std::vector<std::pair<UINT16, EFI_BROWSER_ACTION>> &Calls() {
    static std::vector<std::pair<UINT16, EFI_BROWSER_ACTION>> C;
    return C;
  }
};

TEST_F(RefreshGroupTest, SignalledGroupRunsTheCallbackOfInteractiveControlsUntilClosed) {
  Calls().clear();
  gStoreExternals.InvokeConfigAccessCallback = [](CONTROL_INFO *C, EFI_BROWSER_ACTION Action) EFIAPI -> EFI_STATUS {
    Calls().push_back({C->QuestionId, Action});
    return EFI_SUCCESS;
  };
  Bytes Interactive = Control(0, 5, 0x31);
  ((CONTROL_INFO *)Interactive.data())->Flags |= CONTROL_FLAG_INTERACTIVE | CONTROL_FLAG_REFRESH_GROUP;
  Bytes Plain = Control(0, 5, 0x32);
  // Static storage, as the control record keeps this address as a number and the copy held by the
  // group refers to it later.
  static const uint8_t Subtitle[] = {EFI_IFR_SUBTITLE_OP, 7, 1, 0, 2, 0, 0};
  ((CONTROL_INFO *)Plain.data())->Opcode = (UINT64)(UINTN)Subtitle;  // told apart from the first by its opcode
  ASSERT_EQ(RegisterRefreshEventGroup((const CONTROL_INFO *)Interactive.data(), &kGroup), EFI_SUCCESS);
  ASSERT_EQ(RegisterRefreshEventGroup((const CONTROL_INFO *)Plain.data(), &kGroup), EFI_SUCCESS);
  EXPECT_EQ(gFormTables.RefreshGroupCount, 2u);
  // The copies are the group's own: changing the record changes nothing.
  ((CONTROL_INFO *)Interactive.data())->QuestionId = 0x99;

  Signal();
  // Both controls are in the signalled group, but just the one flagged interactive reaches the
  // callback, with the question id it had at registration.
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].first, 0x31);
  EXPECT_EQ(Calls()[0].second, (EFI_BROWSER_ACTION)EFI_BROWSER_ACTION_CHANGING);

  // Still finds its entry although the question id was changed to 0x99, and leaves the other
  // control's event open.
  CloseRefreshEventGroup((const CONTROL_INFO *)Interactive.data());
  EXPECT_EQ(gFormTables.RefreshGroups[0].Event, nullptr);
  EXPECT_NE(gFormTables.RefreshGroups[1].Event, nullptr);
  Signal();
  // The count stays at 1: the closed entry no longer fires, and the remaining one is not
  // interactive.
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(RefreshGroupTest, RegistrationWithoutAGroupFails) {
  Bytes C = Control(0);
  // A null group is refused before an entry is counted.
  EXPECT_EQ(RegisterRefreshEventGroup((const CONTROL_INFO *)C.data(), nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(gFormTables.RefreshGroupCount, 0u);
}

}  // namespace
}  // namespace formstest
