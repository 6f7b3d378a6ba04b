// The rows of the engine's dynamic lists: a page whose template links each
// test one special variable, built into rows by the setup pages' list builder
// and named by the list's kind (other formsets, legacy groups, drives, other
// drivers' pages, driver health).
#include <cstring>
#include <string>
#include <vector>

#include "conditions/ConditionsFixture.h"
#include "boot/BootOptions.h"
#include "boot/ControlActions.h"
#include "boot/DriveSecurity.h"
#include "boot/LegacyOrder.h"
#include "core/DriverHealthProvider.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/health/DriverHealth.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "StringPackage.h"

namespace {

using namespace condtest;

// The lists of the page, in the order of their templates; then a list of
// one-ofs on a page of its own.
enum List : uint32_t { kFormsets, kLegacy, kDrives, kDriverPages, kHealth, kHealthNodes, kOneOfs, kListCount };
constexpr uint32_t kLinkLists = kOneOfs;
const uint32_t kKinds[kListCount] = {SPECIAL_KIND_CHANGED_CALLBACK, SPECIAL_KIND_LEGACY_GROUP,
                                     SPECIAL_KIND_DRIVE_SECURITY,   SPECIAL_KIND_OTHER_DRIVER_PAGES,
                                     SPECIAL_KIND_DRIVER_HEALTH,    SPECIAL_KIND_HEALTH_NODE,
                                     SPECIAL_KIND_CHANGED_CALLBACK};
// Each list's count lives in a variable of its own, from 27 on.
constexpr uint32_t kFirstCountVar = kFanVar + 1;
EFI_GUID CountGuid(uint32_t L) {
  return {0x6A7B8C90u + L, 0x1D2E, 0x4F30, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, (uint8_t)L}};
}
// Pages: 1 the lists, 2 and 4 the top pages of other drivers' formsets, 3 a
// sub-page of the first of them, 5 the list of one-ofs.
constexpr uint32_t kListPage = 1, kNetworkTop = 2, kNetworkSub = 3, kDiskTop = 4, kOneOfPage = 5;
// The one-ofs' condition also tests this question (Setup, offset 4): 1 hides them.
constexpr EFI_QUESTION_ID kHideOneOfs = 0x1F0;
constexpr uint16_t kHideOffset = 4;
constexpr EFI_STRING_ID kTemplateHelp = 2;

const EFI_GUID kNetworkFormset = {0x0E1F2A3B, 0x4C5D, 0x4E6F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
const EFI_GUID kDiskFormset = {0x1F2A3B4C, 0x5D6E, 0x4F70, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};

EFI_STATUS EFIAPI DriveStatus(HDD_SECURITY_PROTOCOL *, UINT16 *Status) {
  *Status = HDD_SECURITY_SUPPORTED | HDD_SECURITY_ENABLED | HDD_SECURITY_LOCKED;
  return EFI_SUCCESS;
}

class DynamicListsTest : public ConditionsTest {
 protected:
  void SetUp() override {
    Network = AddStrings(kNetworkFormset, {{1, u"Network Stack"}, {2, u"Network settings."}, {3, u"IPv4"}});
    Disk = AddStrings(kDiskFormset, {{1, u"Disk Tool"}, {2, u"Disk help."}});

    FormIfr F;
    for (uint32_t L = 0; L < kListCount; L++) {
      std::string N = std::to_string(L);
      F.Mark("count" + N).B.Numeric(Q((EFI_QUESTION_ID)(0x100 + L), 0), EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF);
      if (L == kOneOfs) F.Mark("hide").B.Numeric(Q(kHideOneOfs, kHideOffset), EFI_IFR_NUMERIC_SIZE_1, 0, 1);
      F.Mark("cond" + N).B.SuppressIf();
      F.B.EqIdVal((EFI_QUESTION_ID)(0x100 + L), 0xFFFF);
      if (L == kOneOfs) {
        F.B.EqIdVal(kHideOneOfs, 1).Or();
        F.Mark("link" + N).B.OneOf(Q((EFI_QUESTION_ID)(0x200 + L), 6), EFI_IFR_NUMERIC_SIZE_1);
        F.B.Option(1, EFI_IFR_OPTION_DEFAULT, hiitool::IfrValue::U8(0)).Option(2, 0, hiitool::IfrValue::U8(1));
        F.B.End();
      } else {
        F.Mark("link" + N).B.Ref(Q((EFI_QUESTION_ID)(0x200 + L), 0), 1);
      }
      F.B.End();
    }
    I = &Keep(F.Finish());

    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}, {kFanFormset, 0, 0, 0}, {kNetworkFormset, 0, 0, 0}, {kDiskFormset, 0, 0, 0}};
    S.Pages.push_back({});
    blobtool::PageSpec Lists{.FormsetIndex = 1, .FormId = 1};
    for (uint32_t L = 0; L < kLinkLists; L++) {
      Lists.Controls.push_back(Ctl(CONTROL_TYPE_NUMERIC, kFirstCountVar + L, (uint16_t)(0x100 + L)));
      Lists.Controls.push_back(Ctl(CONTROL_TYPE_LINK, 0, (uint16_t)(0x200 + L), CONTROL_FLAG_VALID, kListPage));
    }
    blobtool::PageSpec OneOfs{.FormsetIndex = 1, .FormId = 2};
    OneOfs.Controls = {Ctl(CONTROL_TYPE_NUMERIC, kFirstCountVar + kOneOfs, (uint16_t)(0x100 + kOneOfs)),
                       Ctl(CONTROL_TYPE_NUMERIC, 0, kHideOneOfs),
                       Ctl(CONTROL_TYPE_ONE_OF, 0, (uint16_t)(0x200 + kOneOfs))};
    const uint32_t Top = PAGE_FLAG_UNKNOWN_FORMSET | PAGE_FLAG_DYNAMIC_TOP;
    S.Pages.push_back(Lists);
    S.Pages.push_back({.FormsetIndex = 2, .FormId = 0x10, .TitleId = 3, .Flags = Top});
    S.Pages.push_back({.FormsetIndex = 2, .FormId = 0x11, .TitleId = 3, .ParentPage = kNetworkTop});
    S.Pages.push_back({.FormsetIndex = 3, .FormId = 0x20, .TitleId = 1, .Flags = Top});
    S.Pages.push_back(OneOfs);
    S.Variables = FixedVariables();
    S.Variables.push_back({kFanStoreGuid, u"FanSetup", 0, 2, 0, 16});
    for (uint32_t L = 0; L < kListCount; L++) {
      S.Variables.push_back(
          {CountGuid(L), u"Count" + std::u16string(1, char16_t(u'A' + L)), 0, 0,
           VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_CACHE_ONLY, 2});
      blobtool::SpecialControlSpec R;
      R.VariableGuid = CountGuid(L);
      R.Rest.assign(SPECIAL_RECORD_MIN_SIZE - 16, 0);
      R.Rest[SPECIAL_RECORD_FLAGS_OFFSET - 16] = SPECIAL_FLAG_BY_KIND;
      memcpy(&R.Rest[SPECIAL_RECORD_KIND_OFFSET - 16], &kKinds[L], 4);
      S.SpecialControls.push_back(R);
    }
    LoadBlob(S);
    SetPageHandle(kListPage, Fan->HiiHandle());
    SetPageHandle(kNetworkTop, Network);
    SetPageHandle(kNetworkSub, Network);
    SetPageHandle(kDiskTop, Disk);
    SetPageHandle(kOneOfPage, Fan->HiiHandle());
    for (uint32_t L = 0; L < kLinkLists; L++) {
      std::string N = std::to_string(L);
      Bind(kListPage, 2 * L, I->At("count" + N));
      Templates[L] = Bind(kListPage, 2 * L + 1, I->At("link" + N), I->At("cond" + N));
    }
    std::string N = std::to_string(kOneOfs);
    Bind(kOneOfPage, 0, I->At("count" + N));
    Bind(kOneOfPage, 1, I->At("hide"));
    Templates[kOneOfs] = Bind(kOneOfPage, 2, I->At("link" + N), I->At("cond" + N));
    StartCache(Bytes(32, 0));
    // The engine's formset table knows the network formset only.
    FormsetPackage = hiitool::IfrBuilder().FormSet(kNetworkFormset, 1, 2).End().Package();
    gFormsetLoading.Formsets = (FORMSET_LIST_RECORD *)AllocateZeroPool(2 * sizeof(FORMSET_LIST_RECORD));
    gFormsetLoading.Formsets[0].FormPackage = FormsetPackage.data();
    gFormsetLoading.Formsets[0].HiiHandle = Network;
    gFormsetLoading.FormsetCount = 2;
  }
  void TearDown() override {
    for (GuiNode *N : Trees) DestroyNodeTree(N);
    FreePool(gFormsetLoading.Formsets);
    gFormsetLoading.Formsets = nullptr;
    gFormsetLoading.FormsetCount = 0;
    gBootOptions.Boot = {};
    gBootOptions.Built = FALSE;
    gBootOptions.HideHiddenBootOptions = HIDE_HIDDEN_BOOT_OPTIONS;
    FreePool(gDriveSecurity.Devices);
    gDriveSecurity.Devices = nullptr;
    gDriveSecurity.DeviceCount = 0;
    ResetDriverHealthState();
    Health.clear();
    ResetNavigationState();
  }

  EFI_HII_HANDLE AddStrings(const EFI_GUID &Guid, const hiitool::StringMap &Strings) {
    hiitool::Bytes List = hiitool::BuildStringPackageList(Guid, {{"en-US", 0, Strings}});
    EFI_HII_HANDLE Handle = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &Handle),
              EFI_SUCCESS);
    return Handle;
  }
  static void SetCount(List L, uint16_t Count) {
    ASSERT_EQ(SetVariableValueQuiet(kFirstCountVar + L, 0, sizeof Count, &Count), EFI_SUCCESS);
  }
  // The rows of list L, built under a list node of their own.
  std::vector<GuiNode *> Rows(List L, GuiNode **Parent = nullptr) {
    GuiNode *P = NewGuiNode(WIDGET_VERTICAL_LIST, 1);
    Trees.push_back(P);
    GuiNode *At = P;
    BuildOptionList(&At, Templates[L], 0, OPTION_LIST_APPEND);
    std::vector<GuiNode *> Out;
    for (GuiNode *R = P->FirstChild; R != nullptr; R = R->NextSibling) Out.push_back(R);
    if (Parent != nullptr) *Parent = P;
    return Out;
  }
  // A row of no control put before the rows, where rebinding starts.
  static GuiNode *PutAnchor(GuiNode *Parent) {
    GuiNode *Anchor = NewGuiNode(WIDGET_LIST_BOX, 9);
    Anchor->Item = NewGuiItem(GUI_ITEM_GUI, 0, NULL, FALSE);
    Anchor->NextSibling = Parent->FirstChild;
    if (Parent->FirstChild != nullptr) Parent->FirstChild->PrevSibling = Anchor;
    Anchor->Parent = Parent;
    Parent->FirstChild = Anchor;
    return Anchor;
  }
  static CONTROL_INFO *ControlOf(GuiNode *Row) { return ItemControl(ItemOf(Row)); }
  static std::u16string Text(GuiNode *Row, UINT32 SubKind) {
    for (GuiNode *C = Row->FirstChild; C != nullptr; C = C->NextSibling) {
      if (ItemOf(C) == nullptr || ItemOf(C)->SubKind != SubKind) continue;
      VOID *T = nullptr;
      UINT32 Length = 0;
      GetNodeText(ItemOf(C), &T, &Length);
      std::u16string S = T != nullptr ? std::u16string((const char16_t *)T) : u"";
      FreePool(T);
      return S;
    }
    return u"<no node>";
  }
  static std::u16string Label(GuiNode *Row) { return Text(Row, SUB_LABEL); }
  static std::u16string Help(GuiNode *Row) {
    CONTROL_INFO *C = ControlOf(Row);
    CHAR16 *T = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)C->HiiHandle, C->HelpStringId, NULL);
    std::u16string S = T != nullptr ? std::u16string((const char16_t *)T) : u"<none>";
    FreePool(T);
    return S;
  }
  static PAGE_INFO *Page(uint32_t Index) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(Index, &P), EFI_SUCCESS);
    return P;
  }

  const Ifr *I = nullptr;
  CONTROL_INFO *Templates[kListCount] = {};
  EFI_HII_HANDLE Network = nullptr, Disk = nullptr;
  hiitool::Bytes FormsetPackage;
  std::vector<GuiNode *> Trees;
  std::vector<std::unique_ptr<host::DriverHealthProvider>> Health;
};

TEST_F(DynamicListsTest, OtherFormsetsTakeTheFormsetsHandleTitleAndHelp) {
  SetCount(kFormsets, 2);
  std::vector<GuiNode *> R = Rows(kFormsets);
  ASSERT_EQ(R.size(), 2u);
  // Entry 0 is the network formset: its handle, so that its driver is called
  // back, and its own title and help.
  EXPECT_EQ(ControlOf(R[0])->HiiHandle, (UINT64)(UINTN)Network);
  EXPECT_EQ(Label(R[0]), u"Network Stack");
  EXPECT_EQ(Help(R[0]), u"Network settings.");
  // The table has no entry 1: the row stays the template's.
  EXPECT_EQ(ControlOf(R[1])->HiiHandle, (UINT64)(UINTN)Fan->HiiHandle());
  EXPECT_EQ(Label(R[1]), u"Fan");
}

TEST_F(DynamicListsTest, ShowingAFormAgainReplacesTheRowsOfItsListsEvenWithAnotherHandle) {
  SetCount(kFormsets, 2);
  SetCount(kDriverPages, 2);
  GuiNode *Form = NewGuiNode(WIDGET_PAGE, 2);
  GuiNode *List = NewGuiNode(WIDGET_VERTICAL_LIST, 3);
  Form->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, Page(kListPage), FALSE);
  List->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_QUESTION_LIST, Page(kListPage), FALSE);
  AppendChildNode(Form, List);
  Trees.push_back(Form);
  auto Count = [&] {
    size_t N = 0;
    for (GuiNode *R = List->FirstChild; R != nullptr; R = R->NextSibling) N++;
    return N;
  };
  RebuildPageControls(Form, Page(kListPage));
  size_t First = Count();
  RebuildPageControls(Form, Page(kListPage));
  RebuildPageControls(Form, Page(kListPage));
  EXPECT_EQ(First, 4u);
  EXPECT_EQ(Count(), First);
}

TEST_F(DynamicListsTest, AListThatHadNoRowsGetsThemAtItsTemplatesPlace) {
  GuiNode *Form = NewGuiNode(WIDGET_PAGE, 2);
  GuiNode *List = NewGuiNode(WIDGET_VERTICAL_LIST, 3);
  Form->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, Page(kListPage), FALSE);
  List->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_QUESTION_LIST, Page(kListPage), FALSE);
  AppendChildNode(Form, List);
  Trees.push_back(Form);
  // Every list empty: the page's rows are those of the count questions.
  for (uint32_t K = 0; K < Page(kListPage)->ControlCount; K++) AppendControlRow(List, Control(kListPage, K));
  SetCount(kDriverPages, 2);
  RebuildPageControls(Form, Page(kListPage));
  std::vector<uint16_t> Questions;
  for (GuiNode *R = List->FirstChild; R != nullptr; R = R->NextSibling) Questions.push_back(ControlOf(R)->QuestionId);
  EXPECT_EQ(Questions, (std::vector<uint16_t>{0x100, 0x101, 0x102, 0x103, 0x203, 0x203, 0x104, 0x105}));
}

TEST_F(DynamicListsTest, LegacyGroupsAreNamedByTheirDeviceType) {
  struct Case {
    uint16_t Type;
    const char16_t *Description;
    bool Hidden;
    const char16_t *Expected;  // nullptr: not a row of its own
  };
  const Case Cases[] = {
      {BBS_FLOPPY, u"Floppy", false, u"Floppy Drive BBS Priorities"},
      {BBS_HARDDISK, u"Disk", false, u"Hard Drive BBS Priorities"},
      {BBS_HARDDISK, u"USB", false, u"USB Device BBS Priorities"},
      {BBS_HARDDISK, u"USB Disk", false, u"Hard Drive BBS Priorities"},
      {BBS_CDROM, u"CD", true, nullptr},  // hidden while hidden options are hidden
      {BBS_CDROM, u"CD", false, u"CD/DVD ROM Drive BBS Priorities"},
      {BBS_PCMCIA, u"Card", false, u"PCMCIA Device BBS Priorities"},
      {BBS_USB, u"Stick", false, u"USB Device BBS Priorities"},
      {BBS_EMBED_NETWORK, u"LAN", false, u"Network Device BBS Priorities"},
      {BBS_BEV_DEVICE, u"ROM", false, u"BEV Device BBS Priorities"},
      {0x81, u"Odd", false, u"Unknown Device BBS Priorities"},
  };
  std::vector<std::vector<uint8_t>> Paths;
  std::vector<std::u16string> Names;
  std::vector<BOOT_OPTION_RECORD> Records;
  Paths.reserve(std::size(Cases) + 1);
  Names.reserve(std::size(Cases) + 1);
  // A UEFI option first: it is no legacy group.
  Paths.push_back({0x04, 0x04, 0x08, 0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0x04, 0x00});
  Names.push_back(u"UEFI");
  Records.push_back({.OptionNumber = 0, .Attributes = BOOT_OPTION_ACTIVE});
  for (const Case &C : Cases) {
    Paths.push_back({BBS_DEVICE_PATH, BBS_BBS_DP, 0x0A, 0x00, (uint8_t)C.Type, (uint8_t)(C.Type >> 8), 0, 0, 'x', 0,
                     0x7F, 0xFF, 0x04, 0x00});
    Names.push_back(C.Description);
    Records.push_back({.OptionNumber = (UINT16)Records.size(),
                       .Attributes = BOOT_OPTION_ACTIVE | (C.Hidden ? BOOT_OPTION_HIDDEN : 0u)});
  }
  for (size_t K = 0; K < Records.size(); K++) {
    Records[K].Description = (CHAR16 *)Names[K].c_str();
    Records[K].FilePathList = (EFI_DEVICE_PATH_PROTOCOL *)Paths[K].data();
    Records[K].FilePathListLength = (UINT16)Paths[K].size();
  }
  gBootOptions.Boot = {Records.data(), (UINT32)Records.size(), 0xFFFF};
  gBootOptions.Built = TRUE;
  gBootOptions.HideHiddenBootOptions = 1;
  std::vector<const char16_t *> Expected;
  for (const Case &C : Cases)
    if (C.Expected != nullptr) Expected.push_back(C.Expected);
  SetCount(kLegacy, (uint16_t)Expected.size());
  std::vector<GuiNode *> R = Rows(kLegacy);
  ASSERT_EQ(R.size(), Expected.size());
  for (size_t K = 0; K < R.size(); K++) EXPECT_EQ(Label(R[K]), Expected[K]) << K;
}

TEST_F(DynamicListsTest, DriveRowsRefreshTheDrivesStateAndShowItsName) {
  static HDD_SECURITY_PROTOCOL Locked = {};
  Locked.ReturnSecurityStatus = DriveStatus;
  gDriveSecurity.Devices = (HDD_SECURITY_DEVICE *)AllocateZeroPool(2 * sizeof(HDD_SECURITY_DEVICE));
  gDriveSecurity.DeviceCount = 2;
  const char16_t *Names[] = {u"P0:KVT SATA SSD", u"P1:Spare Disk"};
  for (int K = 0; K < 2; K++) {
    gDriveSecurity.Devices[K].Protocol = &Locked;
    gDriveSecurity.Devices[K].HiiHandle = gHiiStrings.SystemHiiHandle;
    gDriveSecurity.Devices[K].DisplayNameId = AddDriveString((const CHAR16 *)Names[K]);
  }
  // IDESecDev: the drive count at offset 0, which the refresh keeps.
  Bytes Stored(IDE_SECURITY_DEVICE_SIZE, 0);
  Stored[0] = 2;
  Put(u"IDESecDev", kDriveGuid, Stored, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  ReloadCachedVariable(VAR_INDEX_DRIVE_SECURITY);
  SetCount(kDrives, 2);
  std::vector<GuiNode *> R = Rows(kDrives);
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(Label(R[0]), Names[0]);
  EXPECT_EQ(Label(R[1]), Names[1]);
  // The engine's copy (variable 6) and IDESecDev hold the last drive's state.
  UINT16 Field = 0;
  ASSERT_EQ(GetVariableValue(VAR_INDEX_DRIVE_SECURITY, HDD_CONFIG_LOCKED, 2, &Field, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Field, 1);
  Bytes After = Get(u"IDESecDev", kDriveGuid);
  ASSERT_EQ(After.size(), Stored.size());
  EXPECT_EQ(After[0], 2);
  EXPECT_EQ(After[HDD_CONFIG_LOCKED], 1);
  EXPECT_EQ(After[HDD_CONFIG_SUPPORTED], 1);
  EXPECT_EQ(gDriveSecurity.DriveSecurityIndex, 1);
}

TEST_F(DynamicListsTest, OtherDriversPagesLeadToTheirPagesWhichComeBackToTheList) {
  // The engine counts a third formset parsed at run time whose top page heads
  // no entry (a user-credential formset): it gets no row.
  SetCount(kDriverPages, 3);
  GuiNode *Parent = nullptr;
  std::vector<GuiNode *> R = Rows(kDriverPages, &Parent);
  ASSERT_EQ(R.size(), 2u);
  // The network formset's top page: the formset's title and help; the disk
  // tool has no formset record, so its page title names it.
  EXPECT_EQ(Label(R[0]), u"Network Stack");
  EXPECT_EQ(Help(R[0]), u"Network settings.");
  EXPECT_EQ(ControlOf(R[0])->DestinationPage, kNetworkTop);
  EXPECT_EQ(Label(R[1]), u"Disk Tool");
  EXPECT_EQ(ControlOf(R[1])->HelpStringId, kTemplateHelp);
  EXPECT_EQ(ControlOf(R[1])->DestinationPage, kDiskTop);
  // Both pages come back to the page that lists them; the sub-page keeps its parent.
  EXPECT_EQ(Page(kNetworkTop)->ParentPageIndex, kListPage);
  EXPECT_EQ(Page(kDiskTop)->ParentPageIndex, kListPage);
  EXPECT_EQ(Page(kNetworkSub)->ParentPageIndex, kNetworkTop);
  // A re-parse gives the pages another parent; rebinding the rows takes the
  // list's page back from them.
  Page(kNetworkTop)->ParentPageIndex = 0;
  Page(kDiskTop)->ParentPageIndex = 0;
  GuiNode *At = PutAnchor(Parent);
  BuildOptionList(&At, Templates[kDriverPages], 0, OPTION_LIST_REBIND);
  EXPECT_EQ(At, nullptr);
  EXPECT_EQ(Page(kNetworkTop)->ParentPageIndex, kListPage);
  EXPECT_EQ(Page(kDiskTop)->ParentPageIndex, kListPage);
  EXPECT_EQ(Label(Parent->FirstChild->NextSibling), u"Network Stack");
}

TEST_F(DynamicListsTest, RebindingAOneOfListShowsTheConditionsOfItsLaterEntriesAtOnce) {
  SetCount(kOneOfs, 3);
  GuiNode *Parent = nullptr;
  std::vector<GuiNode *> R = Rows(kOneOfs, &Parent);
  ASSERT_EQ(R.size(), 3u);
  // Each entry is numbered from 1 after the template's prompt.
  EXPECT_EQ(Label(R[0]), u"Fan1");
  EXPECT_EQ(Label(R[2]), u"Fan3");
  for (GuiNode *Row : R) {
    EXPECT_EQ(ItemOf(Row)->DisplayState, DISPLAY_NORMAL);
    for (GuiNode *N = Row; N != nullptr; N = N == Row ? Row->FirstChild : N->NextSibling) N->DirtyLevel = 0;
  }
  // The other question of the condition now hides the one-ofs: a re-parse
  // rebinds the rows, and the entries after the first are hidden and marked
  // for redrawing there and then, their label and value with them.
  uint8_t Hide = 1;
  ASSERT_EQ(SetVariableValueQuiet(0, kHideOffset, 1, &Hide), EFI_SUCCESS);
  GuiNode *At = PutAnchor(Parent);
  BuildOptionList(&At, Templates[kOneOfs], 0, OPTION_LIST_REBIND);
  EXPECT_EQ(At, nullptr);
  for (size_t K = 1; K < R.size(); K++) {
    size_t Nodes = 0;
    for (GuiNode *N = R[K]; N != nullptr; N = N == R[K] ? R[K]->FirstChild : N->NextSibling) {
      if (!IsEngineItem(ItemOf(N))) continue;
      Nodes++;
      EXPECT_EQ(ItemOf(N)->DisplayState, DISPLAY_HIDDEN) << K << " node " << N->NodeId;
      EXPECT_GE(N->DirtyLevel, DIRTY_STATE) << K << " node " << N->NodeId;
    }
    EXPECT_EQ(Nodes, 3u) << K;
  }
}

TEST_F(DynamicListsTest, DriverHealthRowsCopyTheEnginesTextsOfDriversAndControllers) {
  for (int K = 0; K < 2; K++) {
    Health.push_back(std::make_unique<host::DriverHealthProvider>());
    ASSERT_EQ(Health.back()->Install(), EFI_SUCCESS);
  }
  Health[0]->Entry(host::NewHealthDeviceHandle(0x71)).State = EfiDriverHealthStatusRepairRequired;
  Health[0]->Entry(host::NewHealthDeviceHandle(0x72)).State = EfiDriverHealthStatusHealthy;
  std::vector<std::u16string> Menus, Nodes;
  for (uint16_t N = 0; N < 2; N++) Menus.push_back((const char16_t *)BuildDriverHealthMenu(N));
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  for (uint16_t N = 0; N < 2; N++) Nodes.push_back((const char16_t *)GetDriverHealthNodeText(GetDriverHealthNode(N)));
  // The engine keeps each text until its next call: the rows take copies,
  // and building one row after another frees nothing twice.
  SetCount(kHealth, 2);
  SetCount(kHealthNodes, 2);
  std::vector<GuiNode *> Drivers = Rows(kHealth), Controllers = Rows(kHealthNodes);
  ASSERT_EQ(Drivers.size(), 2u);
  ASSERT_EQ(Controllers.size(), 2u);
  for (size_t K = 0; K < 2; K++) {
    EXPECT_EQ(Label(Drivers[K]), Menus[K]) << K;
    EXPECT_EQ(Label(Controllers[K]), Nodes[K]) << K;
  }
  EXPECT_NE(Nodes[0], Nodes[1]);
  EXPECT_NE(BuildDriverHealthMenu(0), nullptr);
}

}  // namespace
