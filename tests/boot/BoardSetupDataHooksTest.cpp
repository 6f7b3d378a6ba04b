// The board's handlers on setup data: the secure-boot pages made top-level
// pages, the CSM setting kept consistent with secure boot when setup saves,
// the count of saves, the load-defaults request, and the TPM's capabilities
// and PCR banks copied into Setup.
#include <array>
#include <optional>
#include <vector>

#include "../engine/StoreFixture.h"
#include "boot/BoardSetupData.h"
#include "core/BoardProtocols.h"
#include "core/Hardware.h"
#include "engine/core/Support.h"

namespace {

using namespace storetest;

const EFI_GUID kSecureBoot = SECURE_KEY_FORMSET_GUID;
const EFI_GUID kFlagFormset = {0x941BC855, 0xBF7E, 0x4FCB, {0x88, 0x2F, 0x7A, 0xEA, 0xD1, 0x5C, 0x9D, 0x47}};
const EFI_GUID kOtherFormset = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
const EFI_GUID kBeforeSave = BEFORE_SAVE_SIGNAL_GUID;
const EFI_GUID kDefaultBootOrderGuid = DEFAULT_BOOT_ORDER_GUID;
const EFI_GUID kDefaultLegacyOrderGuid = DEFAULT_LEGACY_DEV_ORDER_GUID;
constexpr uint32_t kSecureBootSetupIndex = 26;

class BoardSetupDataHooksTest : public StoreTest {
 protected:
  // The fixed variables with a Setup of 456 bytes and SecureBootSetup.
  void LoadBoardVariables(std::vector<blobtool::PageSpec> Pages = {{}}) {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}, {kSecureBoot, 1, 0, 0}, {kFlagFormset, 0, 0, 0}, {kOtherFormset, 0, 0, 0}};
    S.Pages = Pages;
    S.Variables = FixedVariables();
    S.Variables[0].Size = 456;
    S.Variables.push_back({kSecureBoot, u"SecureBootSetup", 7, 0, VARIABLE_FLAG_PLAIN_NVRAM, 1});
    LoadBlob(S);
  }
  static PAGE_INFO *Page(uint32_t I) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(I, &P), EFI_SUCCESS);
    return P;
  }
  static uint8_t CachedByte(uint32_t Index, uint64_t Offset) {
    uint8_t V = 0xEE;
    EXPECT_EQ(GetVariableValue(Index, Offset, 1, &V, FALSE), EFI_SUCCESS);
    return V;
  }
  static void SetCached(uint32_t Index, uint64_t Offset, uint8_t V) {
    ASSERT_EQ(SetVariableValueQuiet(Index, Offset, 1, &V), EFI_SUCCESS);
  }
};

TEST_F(BoardSetupDataHooksTest, TheSecureBootPagesBecomeTopLevelAndTheMarkedPagesDynamic) {
  LoadBoardVariables({
      {0, 0, 3, 0, 0, {}},                                               // 0: the main page
      {1, 0x2713, 0, 5, PAGE_FLAG_UNKNOWN_FORMSET, {}},                  // 1: top level
      {1, 0x2722, 0, 3, 0, {}},                                          // 2: top level
      {1, 0x2711, 0, 4, PAGE_FLAG_UNKNOWN_FORMSET, {}},                  // 3: marked
      {2, 0, 0, 6, PAGE_FLAG_UNKNOWN_FORMSET | PAGE_FLAG_NO_FOCUS, {}},  // 4: marked, by formset
      {3, 0x2713, 0, 2, 0, {}},                                          // 5: the form id of another formset
      {1, 0x2715, 0, 4, 0, {}},                                          // 6: a form of the formset on neither table
      {2, 0x2711, 0, 1, 0, {}},                                          // 7: the marked formset, another form
  });
  ApplyBoardItemTables();
  struct Want {
    uint16_t Parent;
    uint32_t Flags;
  } Wants[] = {{0, 0},
               {0, PAGE_FLAG_UNKNOWN_FORMSET},
               {0, 0},
               {4, PAGE_FLAG_DYNAMIC_TOP},
               {6, PAGE_FLAG_DYNAMIC_TOP | PAGE_FLAG_NO_FOCUS},
               {2, 0},
               {4, 0},
               {1, 0}};
  for (uint32_t I = 0; I < 8; I++) {
    EXPECT_EQ(Page(I)->ParentPageIndex, Wants[I].Parent) << I;
    EXPECT_EQ(Page(I)->Flags, Wants[I].Flags) << I;
  }
}

TEST_F(BoardSetupDataHooksTest, TheSaveKeepsCsmConsistentWithSecureBoot) {
  LoadBoardVariables();
  struct Case {
    const char *What;
    int CsmAtEntry;  // Setup byte 439 in NVRAM at entry; -1: no Setup
    uint8_t Override, SecureBoot;
    bool Force;
    uint8_t Csm;
    bool Rule, Deleted;
  } Cases[] = {
      {"CSM off at entry, auto, no secure boot: switched on", 2, 0, 0, false, 1, true, true},
      {"auto with secure boot: stays off", 2, 0, 1, false, 2, true, false},
      {"auto with secure boot, ForceCsmEnable", 2, 0, 1, true, 1, true, true},
      {"already on", 1, 0, 0, false, 1, true, false},
      {"the override switches it on", 2, 1, 1, false, 1, false, true},
      {"the override keeps it off, ForceCsmEnable ignored", 2, 2, 0, true, 2, false, false},
      {"no Setup at entry counts as on", -1, 0, 0, false, 1, true, false},
  };
  for (const Case &C : Cases) {
    host::HostDeleteVariable(u"Setup", kSetupGuid);
    if (C.CsmAtEntry >= 0) {
      Bytes Setup(456, 0xEE);
      Setup[439] = (uint8_t)C.CsmAtEntry;
      Put(u"Setup", kSetupGuid, Setup);
    }
    host::HostDeleteVariable(u"ForceCsmEnable", kSetupGuid);
    if (C.Force) Put(u"ForceCsmEnable", kSetupGuid, {1});
    Put(u"SecureBootSetup", kSecureBoot, {0});
    Put(u"DefaultBootOrder", kDefaultBootOrderGuid, Words({1, 2}));
    Put(u"DefaultLegacyDevOrder", kDefaultLegacyOrderGuid, {1, 2, 3});
    Put(u"VgaNotFoundFlag", kSetupGuid, {1});
    FreeVariableCache();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    if (C.CsmAtEntry < 0) {
      // The cache still holds a Setup (its default bytes) for the fixup.
      Bytes Setup(456, 0xEE);
      ASSERT_EQ(WriteSetupVariable(0, Setup.data(), Setup.size()), EFI_SUCCESS);
      host::HostDeleteVariable(u"Setup", kSetupGuid);
    }
    CsmPolicyHook();
    bool Vga = false;
    Get(u"VgaNotFoundFlag", kSetupGuid, &Vga);
    EXPECT_FALSE(Vga) << C.What;
    // The user's choices in setup.
    SetCached(0, 438, C.Override);
    SetCached(kSecureBootSetupIndex, 0, C.SecureBoot);
    SignalGuidEvent(&kBeforeSave);
    EXPECT_EQ(CachedByte(0, 439), C.Csm) << C.What;
    Bytes Rule = {CachedByte(0, 444), CachedByte(0, 445), CachedByte(0, 446), CachedByte(0, 447), CachedByte(0, 448)};
    EXPECT_EQ(Rule, C.Rule ? Bytes({0, 5, 5, 2, 5}) : Bytes(5, 0xEE)) << C.What;
    bool Order = false, Legacy = false;
    Get(u"DefaultBootOrder", kDefaultBootOrderGuid, &Order);
    Get(u"DefaultLegacyDevOrder", kDefaultLegacyOrderGuid, &Legacy);
    EXPECT_EQ(Order, !C.Deleted) << C.What;
    EXPECT_EQ(Legacy, !C.Deleted) << C.What;
    // It ran for this save only.
    SetCached(0, 439, 0x77);
    SignalGuidEvent(&kBeforeSave);
    EXPECT_EQ(CachedByte(0, 439), 0x77) << C.What;
  }
}

TEST_F(BoardSetupDataHooksTest, WithoutSecureBootSetupTheSaveLeavesCsmAlone) {
  LoadFixedVariables();  // Setup, but no SecureBootSetup
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Bytes Before = Cached(0);
  CsmPolicyHook();
  SignalGuidEvent(&kBeforeSave);
  EXPECT_EQ(Cached(0), Before);
}

TEST_F(BoardSetupDataHooksTest, EverySaveIsCounted) {
  const EFI_GUID Guid = SET_UPDATE_COUNT_VARIABLE_GUID;
  struct Case {
    std::optional<Bytes> Before;
    Bytes After;
  } Cases[] = {
      {std::nullopt, {1, 0, 0, 0}},
      {Bytes{0x10, 0, 0, 0}, {0x11, 0, 0, 0}},
      {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
      {Bytes{5, 0}, {1, 0, 0, 0}},  // not a count: starts again
  };
  for (const Case &C : Cases) {
    host::HostDeleteVariable(u"SetUpdateCountVar", Guid);
    if (C.Before) Put(u"SetUpdateCountVar", Guid, *C.Before);
    IncrementUpdateCount();
    UINT32 Attributes = 0;
    Bytes Data;
    ASSERT_TRUE(host::HostGetVariable(u"SetUpdateCountVar", Guid, &Data, &Attributes));
    EXPECT_EQ(Data, C.After);
    EXPECT_EQ(Attributes, 7u);
  }
}

TEST_F(BoardSetupDataHooksTest, TheLoadDefaultsRequestIsForwardedWithItsBox) {
  LoadFixedVariables();
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  LoadDefaultsHook(&gVariableStore.StdDefaults, nullptr);
  EXPECT_TRUE(Boxes.empty());
  BoxAnswer = 1;  // No
  LoadDefaultsHook(&gVariableStore.StdDefaults, (VOID *)&ConfirmLoadOptimizedDefaults);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], std::make_pair(ConfirmLoadOptimizedDefaults.TitleId, ConfirmLoadOptimizedDefaults.TextId));
}

TEST_F(BoardSetupDataHooksTest, TheTpmsCapabilitiesAndBanksAreCopiedIntoSetup) {
  LoadBoardVariables();
  Put(u"Setup", kSetupGuid, Bytes(456, 0xEE));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  ApplyPcrBitmap();  // no TPM information record: nothing
  EXPECT_EQ(Cached(0), Bytes(456, 0xEE));
  std::array<uint8_t, TPM_INFO_RECORD_SIZE> Record{};
  for (size_t I = 0; I < Record.size(); I++) Record[I] = uint8_t(0x80 + I);
  Record[24] = 0x1B;  // banks: bits 0, 1, 3, 4
  Record[25] = Record[26] = Record[27] = 0;
  host::InstallTpmInfo(Record);
  Put(u"PCRBitmap", PCR_BITMAP_VARIABLE_GUID, {0x16, 0xFF}, 3);  // banks 1, 2, 4
  struct Case {
    uint8_t TpmSupport;
    bool TpmThere;
    uint8_t Absent;
  } Cases[] = {{0, false, 0}, {1, true, 0}, {1, false, 1}};
  for (const Case &C : Cases) {
    host::SetTpmPresent(C.TpmThere);
    SetCached(0, 40, C.TpmSupport);
    ApplyPcrBitmap();
    const std::pair<uint64_t, uint8_t> Want[] = {
        {20, 0x80 + 19}, {17, 0x80 + 3}, {9, 0x80 + 4},   {16, 0x80 + 8},  {10, 0x80 + 9},  {11, 0x80 + 10},
        {12, 0x80 + 11}, {14, 0x80 + 12}, {15, 0x80 + 13}, {19, 0x80 + 14}, {18, C.Absent},  {28, 0},
        {29, 0x02},      {30, 0x04},      {31, 0},         {32, 0x10},      {25, 0x80 + 23}, {33, 0x01},
        {34, 0x02},      {35, 0},         {36, 0x08},      {37, 1},         {13, 0xEE},      {21, 0xEE},
    };
    for (auto [Offset, Value] : Want) EXPECT_EQ(CachedByte(0, Offset), Value) << Offset << " support " << int(C.TpmSupport);
  }
  // Without PCRBitmap the banks read 0.
  host::HostDeleteVariable(u"PCRBitmap", PCR_BITMAP_VARIABLE_GUID);
  ApplyPcrBitmap();
  for (uint64_t Offset = 28; Offset <= 32; Offset++) EXPECT_EQ(CachedByte(0, Offset), 0) << Offset;
}

}  // namespace
