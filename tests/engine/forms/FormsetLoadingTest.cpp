// The full parse: blob pages matched with registered formsets, formsets
// parsed at run time, the main page, DynamicPageCount, the form browser's
// handle set, and package lists that do not hold together.
#include "FormsFixture.h"

namespace formstest {
namespace {

// Offset in a forms package of the first opcode Op (0 when none).
size_t FindOpcode(const Bytes &Package, uint8_t Op) {
  for (size_t At = 4; At + 2 <= Package.size() && (Package[At + 1] & 0x7F) >= 2; At += Package[At + 1] & 0x7F)
    if (Package[At] == Op) return At;
  return 0;
}

blobtool::ControlSpec BlobControl(uint16_t Type, uint16_t Question = 0, uint16_t Prompt = 0, uint16_t Help = 0,
                          uint16_t Width = 0) {
  blobtool::ControlSpec C;
  C.Type = Type;
  C.QuestionId = Question;
  C.PromptId = Prompt;
  C.HelpId = Help;
  C.Width = Width;
  return C;
}

class FormsetLoadingTest : public FormsTest {
 protected:
  FormsetLoadingTest() {
    gStoreExternals.DynamicParentPage = [](VOID) EFIAPI -> UINT16 { return 1; };
  }

  // A blob that knows formset A with its true length and formset B with a
  // stale one; the main page holds a link whose opcode is the first REF of
  // the main page's package and a type-0 control.
  void LoadTestBlob() {
    PackageA = SimpleFormset(kFormsetA, 1, 2, 0x10);
    PackageB = SimpleFormset(kFormsetB, 2, 1, 0x50, 0x200);
    blobtool::BlobSpec S;
    S.MainFormsetGuid = storetest::kMainFormset;
    S.Formsets = {{storetest::kMainFormset, 0, 0, 0},
                  {kFormsetA, 0, 0, (uint32_t)PackageA.size()},
                  {kFormsetB, 0, 0, (uint32_t)PackageB.size() + 1}};
    blobtool::PageSpec Main;
    Main.Controls.push_back(BlobControl(1, 0, 0x10, 0, 0));
    Main.Controls.push_back(BlobControl(0));
    blobtool::PageSpec PageA;
    PageA.FormsetIndex = 1;
    PageA.FormId = 1;
    PageA.Controls.push_back(BlobControl(6, 0x100, 0x40, 0x41, 1));
    blobtool::PageSpec PageB;
    PageB.FormsetIndex = 2;
    PageB.FormId = 1;
    PageB.Controls.push_back(BlobControl(6, 0x200, 0x40, 0x41, 1));
    S.Pages = {Main, PageA, PageB};
    S.Variables = storetest::FixedVariables();
    Bytes Blob = blobtool::BuildBlob(S);
    PatchBlobControl(Blob, 0, 0, MAIN_PAGE_REF_START);
    OneOfAt = FindOpcode(PackageA, EFI_IFR_ONE_OF_OP);
    PatchBlobControl(Blob, 1, 0, OneOfAt);
    PatchBlobControl(Blob, 2, 0, FindOpcode(PackageB, EFI_IFR_ONE_OF_OP));
    LoadBlobBytes(Blob);
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  }
  void RegisterThree() {
    HandleA = Register(PackageA);
    HandleB = Register(PackageB);
    HandleC = Register(SimpleFormset(kFormsetC, 1, 3, 0x60, 0x300));
  }

  Bytes PackageA, PackageB;
  size_t OneOfAt = 0;
  EFI_HII_HANDLE HandleA = nullptr, HandleB = nullptr, HandleC = nullptr;
};

TEST_F(FormsetLoadingTest, AParsedFormsetsTitleAndHelpAreFoundByItsHandle) {
  LoadTestBlob();
  RegisterThree();
  UINT16 Title = 0, Help = 0;
  EXPECT_EQ(GetFormsetTitleByHandle(HandleC, &Title, &Help), EFI_INVALID_PARAMETER);  // not parsed yet
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  ASSERT_EQ(GetFormsetTitleByHandle(HandleC, &Title, &Help), EFI_SUCCESS);
  EXPECT_EQ(Title, 0x60);
  EXPECT_EQ(Help, 0x61);
  EXPECT_EQ(GetFormsetTitleByHandle((EFI_HII_HANDLE)0x1234, &Title, &Help), EFI_INVALID_PARAMETER);
}

TEST_F(FormsetLoadingTest, MergesBlobPagesWithRegisteredFormsets) {
  LoadTestBlob();
  RegisterThree();
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  ASSERT_EQ(gFormsetLoading.FormsetCount, 4u);

  // A is the blob's: its page is used, with the handle and pointers into
  // the record's copy of the package.
  FORMSET_LIST_RECORD *A = FindFormsetRecord(HandleA);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Handled, 1);
  EXPECT_EQ(Page(1)->HiiHandle, (UINT64)(UINTN)HandleA);
  CONTROL_INFO *Question = PageControl(1, 0);
  EXPECT_EQ(Question->HiiHandle, (UINT64)(UINTN)HandleA);
  EXPECT_EQ(Question->Opcode, (UINT64)(UINTN)(A->FormPackage + OneOfAt));
  EXPECT_EQ(*(const uint8_t *)(UINTN)Question->Opcode, EFI_IFR_ONE_OF_OP);

  // B's length differs from the build's: parsed at run time, the blob page
  // skipped. C is unknown to the blob.
  std::vector<uint32_t> PagesB = PagesOf(HandleB);
  std::vector<uint32_t> PagesC = PagesOf(HandleC);
  ASSERT_EQ(PagesB.size(), 2u);
  ASSERT_EQ(PagesC.size(), 1u);
  EXPECT_EQ(PageCount(), 5u);
  EXPECT_EQ(PagesB, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Page(2)->Flags & (PAGE_FLAG_UNKNOWN_FORMSET | PAGE_FLAG_DYNAMIC_TOP), 0u);
  EXPECT_EQ(Page(3)->ParentPageIndex, 2);
  PAGE_INFO *TopC = Page(PagesC[0]);
  EXPECT_EQ(TopC->Flags & (PAGE_FLAG_UNKNOWN_FORMSET | PAGE_FLAG_DYNAMIC_TOP),
            (UINT32)(PAGE_FLAG_UNKNOWN_FORMSET | PAGE_FLAG_DYNAMIC_TOP));
  EXPECT_EQ(TopC->ParentPageIndex, 1);
  EXPECT_EQ(TopC->ControlCount, 3u);
  EXPECT_EQ(memcmp(PageFormset(PagesC[0]), &kFormsetC, sizeof(EFI_GUID)), 0);

  // The main page: the blob's link points at the first REF of the main
  // page's package, which carries A's title.
  const FORMSET_LIST_RECORD &Main = gFormsetLoading.Formsets[3];
  EXPECT_EQ(Main.HiiHandle, HandleA);
  EXPECT_EQ(memcmp(Main.FormPackage + 6, &storetest::kMainFormset, sizeof(EFI_GUID)), 0);
  CONTROL_INFO *Link = PageControl(0, 0);
  EXPECT_EQ(Link->Opcode, (UINT64)(UINTN)(Main.FormPackage + MAIN_PAGE_REF_START));
  EXPECT_EQ(Link->HiiHandle, (UINT64)(UINTN)HandleA);
  const uint8_t *Ref = Main.FormPackage + MAIN_PAGE_REF_START;
  EXPECT_EQ(Ref[0], EFI_IFR_REF_OP);
  EXPECT_EQ(Ref[1], MAIN_PAGE_REF_SIZE);
  EXPECT_EQ(Ref[2] | Ref[3] << 8, 0x10);
  EXPECT_EQ(Ref[4] | Ref[5] << 8, 0x11);
  EXPECT_EQ(Link->Flags & CONTROL_FLAG_VALID, 0u);
  EXPECT_NE(PageControl(0, 1)->HiiHandle, 0u);

  // Two formsets were parsed at run time.
  EXPECT_EQ(gFormTables.DynamicPageCount, 2u);
  bool Stored = false;
  uint32_t Attributes = 0;
  EXPECT_EQ(StoredPageCount(&Stored, &Attributes), 2u);
  EXPECT_TRUE(Stored);
  EXPECT_EQ(Attributes, (uint32_t)EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(Cached(VAR_INDEX_DYNAMIC_PAGE_COUNT), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FormsetLoadingTest, ASecondFullParseGivesTheSameTables) {
  LoadTestBlob();
  RegisterThree();
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  uint32_t Pages = PageCount();
  uint32_t Variables = GetVariableCount();
  UINT64 LinkType = PageControl(0, 0)->ControlType;
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  EXPECT_EQ(PageCount(), Pages);
  EXPECT_EQ(GetVariableCount(), Variables);
  EXPECT_EQ(PageControl(0, 0)->ControlType, LinkType);
  EXPECT_EQ(PageControl(0, 0)->Opcode,
            (UINT64)(UINTN)(gFormsetLoading.Formsets[3].FormPackage + MAIN_PAGE_REF_START));
  EXPECT_EQ(PageControl(1, 0)->Opcode, (UINT64)(UINTN)(FindFormsetRecord(HandleA)->FormPackage + OneOfAt));
  EXPECT_EQ(gFormTables.DynamicPageCount, 2u);
}

TEST_F(FormsetLoadingTest, WithAFormBrowserHandleSetOnlyThoseHandlesAreParsed) {
  LoadTestBlob();
  RegisterThree();
  EFI_HII_HANDLE Shown[] = {HandleC};
  gFormBrowser.Accepted = Shown;
  gFormBrowser.AcceptedCount = 1;
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  EXPECT_EQ(gFormsetLoading.FormsetCount, 2u);
  EXPECT_EQ(FindFormsetRecord(HandleA), nullptr);
  EXPECT_EQ(Page(1)->HiiHandle, 0u);  // A is not there
  // Offsets into packages that are not there point nowhere.
  EXPECT_EQ(PageControl(1, 0)->Opcode, 0u);
  EXPECT_EQ(PageControl(0, 0)->Opcode, 0u);
  EXPECT_TRUE(PagesOf(HandleA).empty());
  EXPECT_TRUE(PagesOf(HandleB).empty());
  ASSERT_EQ(PagesOf(HandleC).size(), 1u);
  EXPECT_EQ(Page(PagesOf(HandleC)[0])->Flags & PAGE_FLAG_UNKNOWN_FORMSET, 0u);
  EXPECT_EQ(gFormTables.DynamicPageCount, 1u);
}

TEST_F(FormsetLoadingTest, FormsetsWithoutASetupClassAreNotCounted) {
  LoadPlainBlob();
  hiitool::IfrBuilder B;
  const EFI_GUID Other = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 11}};
  B.FormSet(kFormsetD, 1, 2, {Other}).Form(1, 3).End().End();
  EFI_HII_HANDLE D = Register(B.Package());
  HandleC = Register(SimpleFormset(kFormsetC));
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  EXPECT_TRUE(PagesOf(D).empty());
  EXPECT_EQ(FindFormsetRecord(D)->Handled, 0);
  EXPECT_EQ(PagesOf(HandleC).size(), 1u);
  EXPECT_EQ(gFormTables.DynamicPageCount, 1u);
}

TEST_F(FormsetLoadingTest, ResetPutsTheBlobTablesBackAndStopsWatching) {
  LoadTestBlob();
  RegisterThree();
  uint64_t Before = LiveBlocks();
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  ASSERT_EQ(ResetFormTables(), EFI_SUCCESS);
  EXPECT_EQ(gSetupData.PageList, gSetupData.BlobPageList);
  EXPECT_EQ(gSetupData.ControlPool, gSetupData.BlobControlTable);
  EXPECT_EQ(gFormsetLoading.FormsetCount, 0u);
  Register(SimpleFormset(kFormsetD));
  EXPECT_FALSE(PackageChangesPending());
  // Everything but the new list's share of the database is freed.
  FreeVariableReadCopies();
  EXPECT_LE(LiveBlocks(), Before + 4);
}

TEST_F(FormsetLoadingTest, ClassAndSubclassComeFromTheGuidOpcodes) {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetD, 1, 2).Class(0x11).SubClass(0x22).Form(1, 3).End().End();
  Bytes Package = B.Package();
  FORMSET_LIST_RECORD R{};
  R.FormPackage = Package.data();
  GetFormsetClass(&R);
  EXPECT_EQ(R.Class, 0x11);
  EXPECT_EQ(R.SubClass, 0x22);
}

// Package lists from outside: every length is checked against the list.
struct ListCase {
  const char *Name;
  Bytes List;
  bool Accepted;
};

Bytes ListOf(const std::vector<Bytes> &Packages, bool WithEnd = true, int32_t LengthDelta = 0) {
  Bytes L(20, 0);
  for (const Bytes &P : Packages) L.insert(L.end(), P.begin(), P.end());
  if (WithEnd) L.insert(L.end(), {4, 0, 0, EFI_HII_PACKAGE_END});
  uint32_t Length = (uint32_t)((int32_t)L.size() + LengthDelta);
  memcpy(L.data() + 16, &Length, 4);
  return L;
}

std::vector<ListCase> ListCases() {
  Bytes Forms = SimpleFormset(kFormsetD);
  Bytes Overlong = Forms;
  Overlong[0] = (uint8_t)(Forms.size() + 40);
  Overlong[1] = (uint8_t)((Forms.size() + 40) >> 8);
  Bytes NoFormSet = hiitool::BuildPackage(EFI_HII_PACKAGE_FORMS, {EFI_IFR_FORM_OP, 0x86, 1, 0, 2, 0, 0x29, 0x02});
  Bytes ShortHeader = {2, 0, 0, EFI_HII_PACKAGE_STRINGS};
  Bytes Strings = hiitool::BuildStringPackage("en-US", {{1, u"x"}});
  Bytes CutFormSet = hiitool::BuildPackage(EFI_HII_PACKAGE_FORMS, {EFI_IFR_FORM_SET_OP, 0x7F, 0, 0});
  return {
      {"forms after strings", ListOf({Strings, Forms}), true},
      {"forms package runs past the list", ListOf({Overlong}, false), false},
      {"forms package runs past the end package", ListOf({Overlong}), false},
      {"no end package", ListOf({Forms}, false), false},
      {"forms package not starting with FORM_SET", ListOf({NoFormSet}), false},
      {"FORM_SET longer than its package", ListOf({CutFormSet}), false},
      {"package shorter than its header", ListOf({ShortHeader, Forms}), false},
      // Read on from its last byte, the forms package would follow.
      {"package of three bytes", ListOf({{3, 0, 0}, Forms}), false},
      {"list length past the buffer", ListOf({Forms}, true, 64), true},
      {"list length cuts the forms", ListOf({Forms}, true, -8), false},
      {"no forms at all", ListOf({Strings}), false},
  };
}

TEST_F(FormsetLoadingTest, PackageListsAreReadWithinTheirLength) {
  for (const ListCase &C : ListCases()) {
    SCOPED_TRACE(C.Name);
    // An exact-size heap copy, so that any read past it is caught.
    std::unique_ptr<uint8_t[]> Exact(new uint8_t[C.List.size()]);
    memcpy(Exact.get(), C.List.data(), C.List.size());
    UINT64 Size = 77;
    UINT8 *Copy = CopyFormPackageFromList(Exact.get(), C.List.size(), &Size);
    EXPECT_EQ(Copy != nullptr, C.Accepted);
    if (Copy != nullptr) {
      EXPECT_EQ(Copy[4], EFI_IFR_FORM_SET_OP);
    } else {
      EXPECT_EQ(Size, 0u);
    }
    FreePool(Copy);
  }
  EXPECT_EQ(CopyFormPackageFromList(nullptr, 100, nullptr), nullptr);
  Bytes Tiny(10, 0);
  EXPECT_EQ(CopyFormPackageFromList(Tiny.data(), Tiny.size(), nullptr), nullptr);
}

// The database's export swapped for one that hands out a bad list for one handle.
Bytes gBadList;
EFI_HII_HANDLE gBadHandle = nullptr;
EFI_HII_DATABASE_EXPORT_PACKS gRealExport = nullptr;

EFI_STATUS EFIAPI ExportWithBadList(const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE Handle, UINTN *Size,
                                    EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  if (Handle != gBadHandle) return gRealExport(This, Handle, Size, Buffer);
  if (*Size < gBadList.size()) {
    *Size = gBadList.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(Buffer, gBadList.data(), gBadList.size());
  *Size = gBadList.size();
  return EFI_SUCCESS;
}

TEST_F(FormsetLoadingTest, BadPackageListsOfADriverAreIgnoredByTheFullParse) {
  LoadPlainBlob();
  HandleC = Register(SimpleFormset(kFormsetC));
  gBadHandle = Register(SimpleFormset(kFormsetD));
  gRealExport = host::HiiDatabase()->ExportPackageLists;
  host::HiiDatabase()->ExportPackageLists = ExportWithBadList;
  for (const ListCase &C : ListCases()) {
    if (C.Accepted) continue;
    SCOPED_TRACE(C.Name);
    gBadList = C.List;
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    EXPECT_EQ(gFormsetLoading.FormsetCount, 2u);
    EXPECT_EQ(FindFormsetRecord(gBadHandle), nullptr);
    EXPECT_EQ(PagesOf(HandleC).size(), 1u);
  }
  host::HiiDatabase()->ExportPackageLists = gRealExport;
}

}  // namespace
}  // namespace formstest
