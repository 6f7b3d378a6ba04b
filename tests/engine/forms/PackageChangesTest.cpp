// The package-change queue: notifications of the HII database queued,
// coalesced and drained into added, removed and re-parsed formsets.
#include "FormsFixture.h"

namespace formstest {
namespace {

class PackageChangesTest : public FormsTest {
 protected:
  void SetUp() override {
    LoadPlainBlob();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    HandleC = Register(FormsC());
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    ASSERT_EQ(PagesOf(HandleC), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(gFormTables.DynamicPageCount, 1u);
  }
  static Bytes FormsC() { return SimpleFormset(kFormsetC, 2, 2, 0x60, 0x300); }
  static UINT64 QueueCount() { return gPackageChanges.Queue != nullptr ? gPackageChanges.Queue->Count : 0; }
  static std::vector<std::pair<EFI_HII_HANDLE, UINT64>> Queue() {
    std::vector<std::pair<EFI_HII_HANDLE, UINT64>> Out;  // oldest first
    for (PACKAGE_NOTIFY_NODE *N = gPackageChanges.Queue != nullptr ? gPackageChanges.Queue->Oldest : nullptr;
         N != nullptr; N = N->Previous)
      Out.push_back({N->HiiHandle, N->NotifyType});
    return Out;
  }
  EFI_HII_HANDLE HandleC = nullptr;
};

constexpr UINT64 kNew = EFI_HII_DATABASE_NOTIFY_NEW_PACK;
constexpr UINT64 kRemove = EFI_HII_DATABASE_NOTIFY_REMOVE_PACK;
constexpr UINT64 kAdd = EFI_HII_DATABASE_NOTIFY_ADD_PACK;

TEST_F(PackageChangesTest, NewFormsetIsParsedIntoTheTablesByTheDrain) {
  uint32_t Pages = PageCount();
  EFI_HII_HANDLE D = Register(SimpleFormset(kFormsetD, 1, 1, 0x70, 0x400));
  EXPECT_TRUE(PackageChangesPending());
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{{D, kNew}}));
  // Nothing changes before the drain.
  EXPECT_EQ(PageCount(), Pages);

  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  EXPECT_FALSE(PackageChangesPending());
  EXPECT_EQ(QueueCount(), 0u);
  EXPECT_EQ(PagesOf(D), (std::vector<uint32_t>{Pages}));
  EXPECT_EQ(PagesOf(HandleC), (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(gFormsetLoading.FormsetCount, 3u);
  EXPECT_EQ(gFormsetLoading.Formsets[1].HiiHandle, D);  // the main page's record moved last
  EXPECT_EQ(gFormsetLoading.Formsets[2].PackageSize, 0u);
  EXPECT_NE(gFormsetLoading.Formsets[2].FormPackage, nullptr);
  EXPECT_EQ(gFormTables.DynamicPageCount, 2u);
  EXPECT_EQ(StoredPageCount(), 2u);
  EXPECT_EQ(Cached(VAR_INDEX_DYNAMIC_PAGE_COUNT), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gVariableStore.SetupVariableCache.Count, GetVariableCount());
  // The old pages still read the same through the new tables.
  EXPECT_EQ(PageControl(1, 0)->ControlType, 1);
  EXPECT_EQ(PageControl(1, 0)->DestinationPage, 2);
}

TEST_F(PackageChangesTest, FormsetRegisteredAndRemovedBeforeTheDrainLeavesNoTrace) {
  uint32_t Pages = PageCount();
  UINTN Pool = gFormTables.Controls.Count();
  EFI_HII_HANDLE D = Register(SimpleFormset(kFormsetD));
  Unregister(D);
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{{D, kNew}, {D, kRemove}}));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  EXPECT_EQ(PageCount(), Pages);
  EXPECT_EQ(gFormTables.Controls.Count(), Pool);
  EXPECT_EQ(FindFormsetRecord(D), nullptr);
  EXPECT_EQ(gFormsetLoading.FormsetCount, 2u);
  EXPECT_EQ(gFormTables.DynamicPageCount, 1u);
  EXPECT_EQ(StoredPageCount(), 1u);
  EXPECT_FALSE(PackageChangesPending());
}

TEST_F(PackageChangesTest, RepeatedChangesOfOneHandleAreCoalesced) {
  Update(HandleC, FormsC());
  Update(HandleC, FormsC());
  EXPECT_EQ(QueueCount(), 4u);
  ProcessPendingPackageUpdates();
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{{HandleC, kRemove}, {HandleC, kAdd}}));
}

TEST_F(PackageChangesTest, RemovingAndAddingTheSameFormsReusesThePageIndices) {
  uint32_t Pages = PageCount();
  PAGE_INFO Before = *Page(2);
  Update(HandleC, FormsC());
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  EXPECT_EQ(PageCount(), Pages);
  EXPECT_EQ(PagesOf(HandleC), (std::vector<uint32_t>{1, 2}));
  PAGE_INFO *After = Page(2);
  EXPECT_EQ(After->FormId, Before.FormId);
  EXPECT_EQ(After->ParentPageIndex, 1);
  EXPECT_EQ(After->PageIndex, 2);
  for (uint32_t P : {1u, 2u})
    for (uint32_t I = 0; I < Page(P)->ControlCount; I++) {
      EXPECT_EQ(PageControl(P, I)->PageIndex, P);
      EXPECT_EQ(PageControl(P, I)->HiiHandle, (UINT64)(UINTN)HandleC);
    }
  EXPECT_EQ(PageControl(1, 0)->DestinationPage, 2);  // the link to form 2
  // The controls point into the record's new package.
  const UINT8 *Package = FindFormsetRecord(HandleC)->FormPackage;
  const UINT8 *Op = (const UINT8 *)(UINTN)PageControl(2, 0)->Opcode;
  EXPECT_GT(Op, Package);
  EXPECT_LT(Op, Package + (ReadUint32(Package) & 0xFFFFFF));
  EXPECT_EQ(gFormTables.DynamicPageCount, 1u);
  EXPECT_FALSE(gFormTables.ReparsePending);
}

// Four forms: form 1 links to the other three, the others hold Texts[F - 2]
// text lines. Every control is a 64-byte record, so a re-parse may place any
// of them in any freed slot.
Bytes LinkedForms(std::vector<uint16_t> Texts) {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetD, 0x70, 0x71);
  B.Form(1, 0x21);
  for (uint16_t G = 2; G <= 4; G++) B.Ref({.Prompt = 0x30, .Help = 0x31, .Id = 0}, G);
  B.End();
  for (uint16_t F = 2; F <= 4; F++) {
    B.Form(F, (uint16_t)(0x20 + F));
    for (uint16_t T = 0; T < Texts[F - 2]; T++) B.Text(0x40, 0x41);
    B.End();
  }
  B.End();
  return B.Package();
}

TEST_F(PackageChangesTest, ReusedSlotsOfDroppedPagesDoNotMoveALinkTwice) {
  EFI_HII_HANDLE D = Register(LinkedForms({2, 1, 1}));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  std::vector<uint32_t> Before = PagesOf(D);
  ASSERT_EQ(Before.size(), 4u);
  // Form 2 gains a line: its old page cannot be reused, the others can. The
  // links of form 1 land in slots that dropped pages still list.
  Update(D, LinkedForms({3, 1, 1}));
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  std::vector<uint32_t> After = PagesOf(D);
  ASSERT_EQ(After.size(), 4u);
  uint32_t PageOfForm[5] = {};
  for (uint32_t P : After) PageOfForm[Page(P)->FormId] = P;
  EXPECT_EQ(PageOfForm[1], Before[0]);
  EXPECT_EQ(PageOfForm[3], Before[2]);
  EXPECT_EQ(PageOfForm[4], Before[3]);
  ASSERT_EQ(Page(PageOfForm[1])->ControlCount, 3u);
  for (uint16_t G = 2; G <= 4; G++) {
    EXPECT_EQ(PageControl(PageOfForm[1], G - 2)->DestinationPage, PageOfForm[G]) << "link to form " << G;
    EXPECT_EQ(Page(PageOfForm[G])->ParentPageIndex, PageOfForm[1]) << "form " << G;
  }
}

TEST_F(PackageChangesTest, LinksInSlotsOfDroppedPagesAreResolvedByTheirOwnPage) {
  // Two drivers show formset D (forms 1 and 9); the first goes away and its
  // pages are forgotten, though they still list their freed slots.
  auto FormsD = [] {
    hiitool::IfrBuilder B;
    B.FormSet(kFormsetD, 0x70, 0x71);
    B.Form(1, 0x21).Text(0x40, 0x41).Text(0x40, 0x41).End();
    B.Form(9, 0x29).Text(0x40, 0x41).End();
    B.End();
    return B.Package();
  };
  EFI_HII_HANDLE D1 = Register(FormsD());
  EFI_HII_HANDLE D2 = Register(FormsD());
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  uint32_t NineOfD2 = 0;
  for (uint32_t P : PagesOf(D2))
    if (Page(P)->FormId == 9) NineOfD2 = P;
  ASSERT_NE(NineOfD2, 0u);
  Unregister(D1);
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  ASSERT_EQ(gStoreExternals.ApplyPendingFormUpdates(), EFI_SUCCESS);

  // Formset A links to a form 9 it does not have; its controls take D1's slots.
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetA, 0x72, 0x73);
  B.Form(1, 0x21).Ref2({.Prompt = 0x30, .Help = 0x31, .Id = 0x900}, 9, 0x901).End();
  B.End();
  EFI_HII_HANDLE A = Register(B.Package());
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  std::vector<uint32_t> PagesOfA = PagesOf(A);
  ASSERT_EQ(PagesOfA.size(), 1u);
  CONTROL_INFO *Link = PageControl(PagesOfA[0], 0);
  ASSERT_EQ(Link->ControlType, CONTROL_TYPE_LINK);
  EXPECT_EQ(Link->DestinationPage, 0);  // not D2's form 9
  EXPECT_EQ(Link->LinkQuestionId, 0x901);
}

TEST_F(PackageChangesTest, RemovedFormsetLeavesPendingPagesUntilTheUpdatesAreApplied) {
  SetShownPageIndex(2);
  Unregister(HandleC);
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  EXPECT_EQ(Page(1)->HiiHandle, 0xFFFFu);
  EXPECT_EQ(Page(2)->HiiHandle, 0xFFFFu);
  EXPECT_EQ(PageControl(2, 0)->HiiHandle, 0u);
  EXPECT_TRUE(gFormTables.ReparsePending);
  EXPECT_EQ(gFormTables.RemovedFormsetHandle, HandleC);
  FORMSET_LIST_RECORD *C = FindFormsetRecord(HandleC);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->FormPackage, nullptr);
  EXPECT_EQ(C->Handled, 0);
  EXPECT_EQ(gFormTables.DynamicPageCount, 0u);
  EXPECT_EQ(StoredPageCount(), 0u);
  EXPECT_EQ(gFormsetLoading.DroppedTabCount, 2u);

  // The front end is asked to select the shown form again.
  EFI_HII_HANDLE Handle = nullptr;
  UINT16 FormId = 0;
  EXPECT_TRUE(gStoreExternals.TakeReopenRequest(&Handle, &FormId));
  EXPECT_EQ(Handle, HandleC);
  EXPECT_EQ(FormId, 2);
  EXPECT_FALSE(gStoreExternals.TakeReopenRequest(&Handle, &FormId));

  EXPECT_EQ(gStoreExternals.ApplyPendingFormUpdates(), EFI_SUCCESS);
  EXPECT_EQ(Page(1)->HiiHandle, 0u);
  EXPECT_EQ(Page(2)->HiiHandle, 0u);
  EXPECT_FALSE(gFormTables.ReparsePending);
}

TEST_F(PackageChangesTest, DynamicPageCountNeverGoesBelowZero) {
  gFormTables.DynamicPageCount = 0;
  ASSERT_EQ(RemoveDynamicFormset(HandleC), EFI_SUCCESS);
  EXPECT_EQ(gFormTables.DynamicPageCount, 0u);
  bool Stored = false;
  EXPECT_EQ(StoredPageCount(&Stored), 0u);
  EXPECT_TRUE(Stored);
  EXPECT_EQ(RemoveDynamicFormset(HandleC), EFI_SUCCESS);
  EXPECT_EQ(gFormTables.DynamicPageCount, 0u);
  EXPECT_EQ(RemoveDynamicFormset((EFI_HII_HANDLE)(UINTN)0x1234), EFI_NOT_FOUND);
}

TEST_F(PackageChangesTest, ChangesOfHandlesNeverParsedAreDropped) {
  // Only C is in the form browser's set; D stays outside the tables.
  EFI_HII_HANDLE D = Register(SimpleFormset(kFormsetD));
  EFI_HII_HANDLE Shown[] = {HandleC};
  gFormBrowser.Accepted = Shown;
  gFormBrowser.AcceptedCount = 1;
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  FreePackageChangeQueue();
  Update(D, SimpleFormset(kFormsetD, 2));
  Unregister(D);
  EXPECT_EQ(QueueCount(), 3u);
  EXPECT_EQ(ProcessPendingPackageUpdates(), EFI_SUCCESS);
  EXPECT_EQ(QueueCount(), 0u);
  uint32_t Pages = PageCount();
  ASSERT_EQ(DrainPackageChanges(), EFI_SUCCESS);
  EXPECT_EQ(PageCount(), Pages);
}

TEST_F(PackageChangesTest, NodeRemovalModes) {
  FreePackageChangeQueue();
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE, HandleC, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EFI_HII_HANDLE H1 = (EFI_HII_HANDLE)(UINTN)0x1001, H2 = (EFI_HII_HANDLE)(UINTN)0x1002;
  for (auto [H, Type] : std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{
           {H1, kRemove}, {H2, kRemove}, {H1, kRemove}, {H1, kNew}, {H2, kNew}})
    ASSERT_EQ(OnHiiPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, nullptr, H, Type), EFI_SUCCESS);
  // Other package types and notify types are not queued.
  OnHiiPackageNotify(EFI_HII_PACKAGE_STRINGS, nullptr, nullptr, H1, kNew);
  OnHiiPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, nullptr, H1, EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);
  ASSERT_EQ(QueueCount(), 5u);

  PACKAGE_NOTIFY_NODE *NewestRemoveOfH1 = gPackageChanges.Queue->Newest->Next->Next;
  ASSERT_EQ(NewestRemoveOfH1->HiiHandle, H1);
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE_AND_TYPE, nullptr, nullptr, NewestRemoveOfH1), EFI_SUCCESS);
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{
                         {H2, kRemove}, {H1, kRemove}, {H1, kNew}, {H2, kNew}}));
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE_AND_TYPE, nullptr, nullptr, NewestRemoveOfH1),
            EFI_NOT_FOUND);
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE, H2, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{{H1, kRemove}, {H1, kNew}}));
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODE_ITSELF, nullptr, nullptr, gPackageChanges.Queue->Oldest), EFI_SUCCESS);
  EXPECT_EQ(Queue(), (std::vector<std::pair<EFI_HII_HANDLE, UINT64>>{{H1, kNew}}));
  EXPECT_EQ(RemovePackageNotifyNodes(REMOVE_NODES_OF_HANDLE, nullptr, nullptr, gPackageChanges.Queue->Oldest),
            EFI_NOT_FOUND);
}

}  // namespace
}  // namespace formstest
