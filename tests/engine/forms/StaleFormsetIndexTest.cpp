// A stale formset parsed again with another number of pages than the blob
// had for it: the blob pages after it land at other indices, and their page,
// parent, control and link indices follow them.
#include "FormsFixture.h"

namespace formstest {
namespace {

const EFI_GUID kSecureKeyFormset = SECURE_KEY_FORMSET_GUID;
const uint16_t kSecureKeyForm = 0x2713;

// Offset in a forms package of the first opcode Op (0 when none).
size_t FindOpcode(const Bytes &Package, uint8_t Op) {
  for (size_t At = 4; At + 2 <= Package.size() && (Package[At + 1] & 0x7F) >= 2; At += Package[At + 1] & 0x7F)
    if (Package[At] == Op) return At;
  return 0;
}

blobtool::ControlSpec Link(uint16_t Destination) {
  blobtool::ControlSpec C;
  C.Type = CONTROL_TYPE_LINK;
  C.PromptId = 0x30;
  C.DestinationPage = Destination;
  return C;
}

blobtool::ControlSpec Question(uint16_t Id) {
  blobtool::ControlSpec C;
  C.Type = 6;
  C.QuestionId = Id;
  C.PromptId = 0x40;
  C.Width = 1;
  return C;
}

blobtool::PageSpec BlobPageOf(uint16_t Formset, uint16_t FormId, uint16_t Parent,
                              std::vector<blobtool::ControlSpec> Controls) {
  blobtool::PageSpec P;
  P.FormsetIndex = Formset;
  P.FormId = FormId;
  P.ParentPage = Parent;
  P.Controls = std::move(Controls);
  return P;
}

Bytes SecureKeyFormset() {
  hiitool::IfrBuilder B;
  B.FormSet(kSecureKeyFormset, 0x70, 0x71).Form(kSecureKeyForm, 0x72).End().End();
  return B.Package();
}

struct StaleCase {
  const char *Name;
  uint16_t FormsOfB;   // B's forms as registered (the blob had 2)
  bool StaleC;         // C parsed again too (same shape)
  uint32_t FirstOfC;   // where C's pages land
};

class StaleFormsetIndexTest : public FormsTest {
 protected:
  StaleFormsetIndexTest() {
    gStoreExternals.DynamicParentPage = [](VOID) EFIAPI -> UINT16 { return 1; };
  }

  // Blob pages: 0 main (links to A, B, C, D), 1 A, 2-3 B, 4-5 C, 6 D (a
  // secure-key form). B's length is stale; C's when StaleC.
  void LoadAndRegister(const StaleCase &Case) {
    Bytes PackageA = SimpleFormset(kFormsetA, 1, 1, 0x10, 0x100);
    Bytes PackageB = SimpleFormset(kFormsetB, Case.FormsOfB, 1, 0x50, 0x200);
    PackageC = SimpleFormset(kFormsetC, 2, 1, 0x60, 0x300);
    Bytes PackageD = SecureKeyFormset();
    blobtool::BlobSpec S;
    S.MainFormsetGuid = storetest::kMainFormset;
    S.Formsets = {{storetest::kMainFormset, 0, 0, 0},
                  {kFormsetA, 0, 0, (uint32_t)PackageA.size()},
                  {kFormsetB, 0, 0, (uint32_t)PackageB.size() + 1},
                  {kFormsetC, 0, 0, (uint32_t)PackageC.size() + (Case.StaleC ? 1 : 0)},
                  {kSecureKeyFormset, 0, 0, (uint32_t)PackageD.size()}};
    blobtool::PageSpec Main;
    Main.Controls = {Link(1), Link(2), Link(4), Link(6)};
    S.Pages = {Main,
               BlobPageOf(1, 1, 0, {Question(0x100)}),
               BlobPageOf(2, 1, 0, {Link(3), Question(0x200)}),
               BlobPageOf(2, 2, 2, {Question(0x201)}),
               BlobPageOf(3, 1, 0, {Link(5), Question(0x300)}),
               BlobPageOf(3, 2, 4, {Question(0x301)}),
               BlobPageOf(4, kSecureKeyForm, 0, {})};
    S.Variables = storetest::FixedVariables();
    Bytes Blob = blobtool::BuildBlob(S);
    for (uint32_t I = 0; I < 4; I++) PatchBlobControl(Blob, 0, I, MAIN_PAGE_REF_START + I * MAIN_PAGE_REF_SIZE);
    PatchBlobControl(Blob, 4, 0, FindOpcode(PackageC, EFI_IFR_REF_OP));
    PatchBlobControl(Blob, 4, 1, FindOpcode(PackageC, EFI_IFR_ONE_OF_OP));
    LoadBlobBytes(Blob);
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    HandleA = Register(PackageA);
    HandleB = Register(PackageB);
    HandleC = Register(PackageC);
    HandleD = Register(PackageD);
  }

  // The main page's link with the handle (the secure-key link excluded).
  static CONTROL_INFO *MainLinkTo(EFI_HII_HANDLE Handle) {
    for (uint32_t I = 0; I < Page(0)->ControlCount; I++) {
      CONTROL_INFO *C = PageControl(0, I);
      if (C != nullptr && C->HiiHandle == (UINT64)(UINTN)Handle && C->ControlType == CONTROL_TYPE_LINK &&
          !IsSecureKeyLink(C))
        return C;
    }
    return nullptr;
  }
  static bool IsSecureKeyLink(const CONTROL_INFO *C) {
    const UINT8 *Refs = gFormsetLoading.SecureKeyRefs;
    return Refs != nullptr && C->Opcode >= (UINT64)(UINTN)Refs && C->Opcode < (UINT64)(UINTN)(Refs + SECURE_KEY_REF_ROOM);
  }
  static std::vector<uint16_t> SecureKeyLinkDestinations() {
    std::vector<uint16_t> Out;
    for (uint32_t I = 0; I < Page(0)->ControlCount; I++) {
      CONTROL_INFO *C = PageControl(0, I);
      if (C != nullptr && IsSecureKeyLink(C)) Out.push_back(C->DestinationPage);
    }
    return Out;
  }

  Bytes PackageC;
  EFI_HII_HANDLE HandleA = nullptr, HandleB = nullptr, HandleC = nullptr, HandleD = nullptr;
};

const StaleCase kCases[] = {
    {"B grows to three pages", 3, false, 5},
    {"B grows and C is parsed again too", 3, true, 5},
    {"B keeps its two pages", 2, false, 4},
    // B's second form is gone: its blob page stays, without a formset.
    {"B shrinks to one page", 1, false, 4},
};

TEST_F(StaleFormsetIndexTest, LaterBlobPagesAndLinksFollowTheirNewIndices) {
  for (const StaleCase &Case : kCases) {
    SCOPED_TRACE(Case.Name);
    LoadAndRegister(Case);
    ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    const uint32_t C1 = Case.FirstOfC, C2 = C1 + 1, D = C1 + 2;
    ASSERT_EQ(PageCount(), D + 1);

    EXPECT_EQ(PagesOf(HandleA), (std::vector<uint32_t>{1}));
    ASSERT_EQ(PagesOf(HandleB).size(), Case.FormsOfB);
    EXPECT_EQ(PagesOf(HandleB)[0], 2u);
    ASSERT_EQ(PagesOf(HandleC), (std::vector<uint32_t>{C1, C2}));
    for (uint32_t P = 1; P <= D; P++) {
      SCOPED_TRACE(P);
      EXPECT_EQ(Page(P)->PageIndex, P);
      for (uint32_t I = 0; I < Page(P)->ControlCount; I++) EXPECT_EQ(PageControl(P, I)->PageIndex, P);
    }

    // C's second page is a child of its first, which links to it.
    EXPECT_EQ(Page(C1)->FormId, 1);
    EXPECT_EQ(Page(C2)->FormId, 2);
    EXPECT_EQ(Page(C1)->ParentPageIndex, 0);
    EXPECT_EQ(Page(C2)->ParentPageIndex, C1);
    CONTROL_INFO *Ref = PageControl(C1, 0);
    ASSERT_EQ(Ref->ControlType, CONTROL_TYPE_LINK);
    EXPECT_EQ(Ref->DestinationPage, C2);
    if (!Case.StaleC) {
      EXPECT_EQ(Ref->Opcode,
                (UINT64)(UINTN)(FindFormsetRecord(HandleC)->FormPackage + FindOpcode(PackageC, EFI_IFR_REF_OP)));
    }

    // The main page's links, the one the parser pointed at B included.
    ASSERT_NE(MainLinkTo(HandleA), nullptr);
    ASSERT_NE(MainLinkTo(HandleB), nullptr);
    ASSERT_NE(MainLinkTo(HandleC), nullptr);
    ASSERT_NE(MainLinkTo(HandleD), nullptr);
    EXPECT_EQ(MainLinkTo(HandleA)->DestinationPage, 1);
    EXPECT_EQ(MainLinkTo(HandleB)->DestinationPage, 2);
    EXPECT_EQ(MainLinkTo(HandleC)->DestinationPage, C1);
    EXPECT_EQ(MainLinkTo(HandleD)->DestinationPage, D);
    EXPECT_EQ(SecureKeyLinkDestinations(), (std::vector<uint16_t>{(uint16_t)D}));
    EXPECT_EQ(Page(D)->HiiHandle, (UINT64)(UINTN)HandleD);

    if (Case.FormsOfB == 1) {  // the page of B's lost form
      EXPECT_EQ(Page(3)->HiiHandle, 0u);
      EXPECT_EQ(Page(3)->ParentPageIndex, 2);
    }
    ResetFormTables();
    for (EFI_HII_HANDLE H : {HandleA, HandleB, HandleC, HandleD}) Unregister(H);
  }
}

}  // namespace
}  // namespace formstest
