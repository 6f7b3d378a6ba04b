#include "engine/store/VariableStore.h"

#include "../StoreFixture.h"
#include "SetupGuids.h"
#include "engine/hooks/Hooks.h"
#include "hii/SimDriver.h"

namespace {

using namespace storetest;

const EFI_GUID kUndiGuid = UNDI_STORE_GUID;

using VariableStoreTest = StoreTest;

TEST_F(VariableStoreTest, CacheIsBuiltFromDirectNvram) {
  LoadFixedVariables();
  Bytes Setup(32);
  for (size_t I = 0; I < Setup.size(); I++) Setup[I] = (uint8_t)(I * 3);
  Put(u"Setup", kSetupGuid, Setup);
  Put(u"PlatformLang", kGlobal, Ascii("fr-FR"));
  Put(u"DynamicPageCount", kPageCountGuid, Bytes(8, 2), 3);
  ASSERT_EQ(GetVariableInfo(2)->Attributes, 7u);
  GetVariableInfo(1)->Attributes = 0;

  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), Setup);
  EXPECT_EQ(Cached(1), Ascii("fr-FR"));
  EXPECT_EQ(Cached(18), Bytes(8, 2));
  EXPECT_TRUE(Cached(2).empty());   // not in NVRAM
  EXPECT_TRUE(Cached(9).empty());   // cache-only: never read from NVRAM
  EXPECT_EQ(GetVariableInfo(1)->Attributes, 7u);  // 0 stands for 7
  EXPECT_EQ(GetVariableInfo(18)->Attributes, 3u);  // what GetVariable reported
  EXPECT_EQ(gVariableStore.SetupVariableCache.Count, GetVariableCount());
}

TEST_F(VariableStoreTest, NoVariablesGiveNoCache) {
  blobtool::BlobSpec S;
  S.MainFormsetGuid = kMainFormset;
  S.Formsets = {{kMainFormset, 0, 0, 0}};
  S.Pages.push_back({});
  LoadBlob(S);
  EXPECT_EQ(InitVariableCache(nullptr), EFI_NOT_READY);
  EXPECT_EQ(gVariableStore.SetupVariableCache.Entries, nullptr);
}

TEST_F(VariableStoreTest, RoutedBufferAndNameValueStoresAreRead) {
  host::SimDriverConfig C;
  C.VendorGuid = kFanGuid;
  C.Strings = {{"en-US", {{1, u"Fan"}}}};
  host::SimDriver Fan(C);
  Bytes Initial(16);
  for (size_t I = 0; I < Initial.size(); I++) Initial[I] = (uint8_t)(0xA0 + I);
  Fan.AddBufferStore(kFanStoreGuid, u"FanSetup", Initial);
  Fan.AddNameValueStore(kFanStoreGuid, {{u"Speed", 2}, {u"Label", 12}});
  ASSERT_EQ(Fan.Publish(), EFI_SUCCESS);
  ASSERT_EQ(Fan.Write(kFanStoreGuid, u"Speed", {0x34, 0x12}), EFI_SUCCESS);
  Bytes Label = {'A', 0, 'b', 0, 'c', 0, 'D', 0, '1', 0, '2', 0};
  ASSERT_EQ(Fan.Write(kFanStoreGuid, u"Label", Label), EFI_SUCCESS);

  LoadFixedVariables({{kFanStoreGuid, u"FanSetup", 0, 2, 0, 16},
                      {kFanStoreGuid, u"Speed", 0, 3, VARIABLE_FLAG_NAME_VALUE, 2},
                      {kFanStoreGuid, u"Label", 0, 3, VARIABLE_FLAG_NAME_VALUE, 12}});
  for (uint32_t I = 26; I <= 28; I++) GetVariableInfo(I)->HiiHandle = (UINT64)(UINTN)Fan.HiiHandle();

  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(26), Initial);
  EXPECT_EQ(Cached(27), Bytes({0x34, 0x12}));
  EXPECT_EQ(Cached(28), Label);
  ASSERT_FALSE(Fan.Extracts.empty());
  // The buffer store is asked for its declared size from offset 0.
  bool SawBlock = false;
  for (const std::u16string &R : Fan.Extracts) SawBlock |= R.find(u"&OFFSET=0&WIDTH=10") != std::u16string::npos;
  EXPECT_TRUE(SawBlock);
  EXPECT_FALSE(gVariableStore.ConfigCallbackActive);

  // A write goes back through routing and the cache reloads what was stored.
  uint8_t Value[2] = {0x55, 0x66};
  ASSERT_EQ(SetVariableValue(26, 4, 2, Value), EFI_SUCCESS);
  ASSERT_EQ(WriteSetupVariable(26, Cached(26).data(), 16), EFI_SUCCESS);
  Bytes Stored;
  ASSERT_EQ(Fan.Read(kFanStoreGuid, u"FanSetup", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored[4], 0x55);
  EXPECT_EQ(Stored[5], 0x66);
  EXPECT_EQ(Cached(26), Stored);
}

TEST_F(VariableStoreTest, UndiStoreIsNeverWritten) {
  host::SimDriverConfig C;
  C.VendorGuid = kFanGuid;
  C.Strings = {{"en-US", {{1, u"Net"}}}};
  host::SimDriver Net(C);
  Net.AddBufferStore(kUndiGuid, u"UndiNVData", Bytes(8, 0x11));
  ASSERT_EQ(Net.Publish(), EFI_SUCCESS);
  LoadFixedVariables({{kUndiGuid, u"UndiNVData", 0, 2, 0, 8}});
  GetVariableInfo(26)->HiiHandle = (UINT64)(UINTN)Net.HiiHandle();
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(26), Bytes(8, 0x11));
  Bytes New(8, 0x99);
  EXPECT_EQ(WriteSetupVariable(26, New.data(), New.size()), EFI_SUCCESS);
  EXPECT_TRUE(Net.Routes.empty());
  Bytes Stored;
  ASSERT_EQ(Net.Read(kUndiGuid, u"UndiNVData", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored, Bytes(8, 0x11));
}

TEST_F(VariableStoreTest, ByteCopiesStayInsideTheirEntries) {
  LoadFixedVariables();
  Put(u"Setup", kSetupGuid, Bytes(4, 0xAB));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  SETUP_VARIABLE_ARRAY *Cache = &gVariableStore.SetupVariableCache;

  // A read past the end gives zeros beyond the last byte.
  uint8_t Out[6];
  memset(Out, 0xEE, sizeof Out);
  ASSERT_EQ(CopyVariableBytes(VARIABLE_COPY_READ, Cache, 0, 2, 6, Out), EFI_SUCCESS);
  EXPECT_EQ(Bytes(Out, Out + 6), Bytes({0xAB, 0xAB, 0, 0, 0, 0}));
  ASSERT_EQ(CopyVariableBytes(VARIABLE_COPY_READ, Cache, 0, 100, 2, Out), EFI_SUCCESS);
  EXPECT_EQ(Out[0], 0);

  // A write past the end grows the entry; the gap is zero.
  uint8_t In[2] = {1, 2};
  ASSERT_EQ(CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, 0, 8, 2, In), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), Bytes({0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 1, 2}));

  struct Bad {
    const char *What;
    uint32_t Index;
    uint64_t Offset, Width;
  } Cases[] = {
      {"index past the list", 40, 0, 1},
      {"zero width", 0, 0, 0},
      {"offset that wraps", 0, ~0ULL - 1, 4},
      {"huge width", 0, 0, 1ULL << 40},
  };
  for (const Bad &B : Cases) {
    EXPECT_EQ(CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, B.Index, B.Offset, B.Width, In), EFI_INVALID_PARAMETER)
        << B.What;
    EXPECT_EQ(CopyVariableBytes(VARIABLE_COPY_READ, Cache, B.Index, B.Offset, B.Width, Out), EFI_INVALID_PARAMETER)
        << B.What;
  }

  // A variable that cannot be read fails reads after a fresh attempt; a write creates it.
  EXPECT_EQ(CopyVariableBytes(VARIABLE_COPY_READ, Cache, 2, 0, 2, Out), EFI_INVALID_PARAMETER);
  Put(u"Timeout", kGlobal, Words({7}));
  ASSERT_EQ(CopyVariableBytes(VARIABLE_COPY_READ, Cache, 2, 0, 2, Out), EFI_SUCCESS);
  EXPECT_EQ(Out[0], 7);
  ASSERT_EQ(CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, 16, 3, 1, In), EFI_SUCCESS);
  EXPECT_EQ(Cached(16), Bytes({0, 0, 0, 1}));
}

TEST_F(VariableStoreTest, LanguageIsReadAsAnIndexAndWrittenThroughAsACode) {
  LoadFixedVariables();
  Put(u"PlatformLang", kGlobal, Ascii("en-US"));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  uint16_t Index = 0xEEEE;
  ASSERT_EQ(GetVariableValue(1, 0, 2, &Index, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Index, 0);

  uint16_t German = 2;
  ASSERT_EQ(SetVariableValue(1, 0, 2, &German), EFI_SUCCESS);
  EXPECT_EQ(Get(u"PlatformLang", kGlobal), Ascii("de-DE"));
  ASSERT_EQ(GetVariableValue(1, 0, 2, &Index, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Index, 2);

  // An index past the table is refused and never stored as a code.
  for (uint16_t Bad : {uint16_t(3), uint16_t(0xFFFF)}) {
    EXPECT_EQ(SetVariableValue(1, 0, 2, &Bad), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Get(u"PlatformLang", kGlobal), Ascii("de-DE"));
    EXPECT_EQ(Cached(1), Ascii("de-DE"));
  }
  // A value that matches no code reads back as it is.
  Put(u"PlatformLang", kGlobal, Ascii("xx"));
  ReloadCachedVariable(1);
  char Raw[3] = {};
  ASSERT_EQ(GetVariableValue(1, 0, 3, Raw, FALSE), EFI_SUCCESS);
  EXPECT_STREQ(Raw, "xx");
}

struct OrderCase {
  const char *What;
  std::vector<uint16_t> Order;
  uint64_t Offset;
  uint16_t Value;
  std::vector<uint16_t> Want;
  EFI_STATUS Status;
};

class PlaceOrderEntryTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PlaceOrderEntryTest, PlacesOneEntry) {
  host::Machine M{host::MachineConfig{}};
  ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  const OrderCase &C = GetParam();
  const uint16_t D = 0xFFFF;
  UINT16 *New = nullptr;
  EXPECT_EQ(PlaceOrderEntry(C.Order.data(), (UINT32)C.Order.size(), D, C.Offset, 2, &C.Value, &New), C.Status);
  if (C.Status == EFI_SUCCESS) {
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(New, New + C.Order.size()), C.Want);
  }
  FreePool(New);
  DriverLibDestructor();
}

const uint16_t A = 0xA, B = 0xB, C_ = 0xC, D = 0xFFFF;
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOrderEntryTest,
    ::testing::Values(
        OrderCase{"same value", {A, B, C_}, 2, B, {A, B, C_}, EFI_SUCCESS},
        OrderCase{"disable the first", {A, B, C_}, 0, D, {B, C_, D}, EFI_SUCCESS},
        OrderCase{"enable a new one in a disabled slot", {B, C_, D}, 4, A, {B, C_, A}, EFI_SUCCESS},
        OrderCase{"enable one listed: it becomes the last enabled", {A, B, D, D}, 6, A, {B, A, D, D}, EFI_SUCCESS},
        OrderCase{"swap two options", {A, B, C_}, 0, C_, {C_, B, A}, EFI_SUCCESS},
        OrderCase{"a new number replaces", {A, B, C_}, 2, 0x7, {A, 0x7, C_}, EFI_SUCCESS},
        OrderCase{"position past the order", {A, B, C_}, 6, A, {}, EFI_INVALID_PARAMETER},
        OrderCase{"far position", {A, B}, 0x10000, A, {}, EFI_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<OrderCase> &I) { return "case" + std::to_string(I.index); });

TEST_F(VariableStoreTest, BootOrderIsFilteredAndEditedThroughTheBootList) {
  LoadFixedVariables();
  MakeBootList({{1, BOOT_OPTION_ACTIVE}, {2, 0}, {3, BOOT_OPTION_HIDDEN}}, 0xFFFE);
  Put(u"BootOrder", kGlobal, Words({1, 2, 3}));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(7), Words({1, 0xFFFE, 3}));  // inactive becomes the marker; hidden stays

  uint16_t Two = 2;
  ASSERT_EQ(SetVariableValue(7, 2, 2, &Two), EFI_SUCCESS);  // enable 2 in the disabled slot
  EXPECT_EQ(Cached(7), Words({1, 2, 3}));
  uint16_t Marker = 0xFFFE;
  ASSERT_EQ(SetVariableValue(7, 0, 2, &Marker), EFI_SUCCESS);  // disable the first
  EXPECT_EQ(Cached(7), Words({2, 3, 0xFFFE}));
  // A position past the option count changes nothing.
  EXPECT_EQ(SetVariableValue(7, 6, 2, &Two), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Cached(7), Words({2, 3, 0xFFFE}));
  EXPECT_EQ(Get(u"BootOrder", kGlobal), Words({1, 2, 3}));  // only a save writes it
}

TEST_F(VariableStoreTest, LegacyOrderWalkStopsAtAGroupThatDoesNotFit) {
  LoadFixedVariables();
  MakeBootList({{1, BOOT_OPTION_ACTIVE}}, 0xFFFD);
  // Group HDD with devices 3, 4 (disabled) and a group whose length runs past the end.
  Bytes Order = {2, 0, 0, 0, 6, 0, 3, 0, 4, 0xFF, 3, 0, 0, 0, 0x20, 0, 5, 0xFF};
  Put(u"LegacyDevOrder", kLegacyGuid, Order);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  Bytes Want = Order;
  Want[8] = 0xFD, Want[9] = 0xFF;  // the disabled device is the marker now
  EXPECT_EQ(Cached(8), Want);      // the broken group is left as it was
}

TEST_F(VariableStoreTest, OnlySomeVariablesRunTheValueChangedHook) {
  static int Changes;
  Changes = 0;
  static const HOOK_HANDLER kCount[] = {{.Void = [](VOID) EFIAPI -> VOID { Changes++; }}};
  static const HOOK_GROUP kTable[] = {
      {HOOK_VALUE_CHANGED, HookShapeVoid, {.Void = HookNoOperation}, kCount, 1},
      {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
  };
  SelectHookTable(kTable);
  LoadFixedVariables();
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  std::vector<uint32_t> Silent = {4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 22, 24, 25};
  std::vector<uint32_t> Heard = {0, 16, 21};
  uint8_t V = 1;
  for (uint32_t I : Silent) {
    Changes = 0;
    gVariableStore.SetupValueChanged = FALSE;
    EXPECT_EQ(SetVariableValue(I, 0, 1, &V), EFI_SUCCESS) << I;
    EXPECT_EQ(Changes, 0) << I;
    EXPECT_FALSE(gVariableStore.SetupValueChanged) << I;
  }
  for (uint32_t I : Heard) {
    Changes = 0;
    gVariableStore.SetupValueChanged = FALSE;
    EXPECT_EQ(SetVariableValue(I, 0, 1, &V), EFI_SUCCESS) << I;
    EXPECT_EQ(Changes, 1) << I;
    EXPECT_TRUE(gVariableStore.SetupValueChanged) << I;
  }
  // Index 23 runs the hook through its order path.
  MakeBootList({{1, BOOT_OPTION_ACTIVE}});
  DriverList = {BootRecords.data(), (UINT32)BootRecords.size(), 0xFFFF};
  HaveDriverList = true;
  uint16_t One = 1;
  Changes = 0;
  EXPECT_EQ(SetVariableValue(23, 0, 2, &One), EFI_SUCCESS);
  EXPECT_EQ(Changes, 1);
  // The quiet write runs nothing.
  Changes = 0;
  gVariableStore.SetupValueChanged = FALSE;
  EXPECT_EQ(SetVariableValueQuiet(0, 0, 1, &V), EFI_SUCCESS);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(gVariableStore.SetupValueChanged);
}

TEST_F(VariableStoreTest, FallbackFillsEntriesNvramDoesNotHave) {
  LoadFixedVariables();
  Put(u"Setup", kSetupGuid, Bytes(4, 1));
  SETUP_VARIABLE_ENTRY Entries[26] = {};
  uint8_t Zero[4] = {9, 9, 9, 9}, Two[2] = {5, 0};
  Entries[0] = {Zero, 4};
  Entries[2] = {Two, 2};
  SETUP_VARIABLE_ARRAY Fallback = {Entries, 26};
  ASSERT_EQ(InitVariableCache(&Fallback), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), Bytes(4, 1));  // NVRAM wins
  EXPECT_EQ(Cached(2), Bytes({5, 0}));
  EXPECT_NE(gVariableStore.SetupVariableCache.Entries[2].Buffer, (VOID *)Two);  // a copy
}

TEST_F(VariableStoreTest, ReadCopiesAreKeptWhileSetupRunsButThePageCountIsRereadFirst) {
  LoadFixedVariables();
  gStoreExternals.PostState = [](VOID) EFIAPI -> UINT32 { return 5; };
  Put(u"Setup", kSetupGuid, Bytes(4, 1));
  Put(u"DynamicPageCount", kPageCountGuid, Bytes(8, 0), 3);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  // Setup data released: the cache goes, the read copies stay.
  FreeVariableCache();
  Put(u"Setup", kSetupGuid, Bytes(4, 2));
  Put(u"DynamicPageCount", kPageCountGuid, Bytes(8, 7), 3);
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), Bytes(4, 1));                          // from the read copy
  EXPECT_EQ(Cached(18), Bytes({7, 7, 0, 0, 0, 0, 0, 0}));     // first two bytes afresh
  // A rebuild while a cache exists reads everything again.
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), Bytes(4, 2));
}

TEST_F(VariableStoreTest, CachedCopiesAndTheResetFlag) {
  LoadFixedVariables({{kSetupGuid, u"ResetFlag", 7, VARSTORE_ID_RESET_FLAG, VARIABLE_FLAG_CACHE_ONLY, 2}});
  Put(u"Setup", kSetupGuid, Bytes({1, 2, 3, 4}));
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  UINT64 Size = 2;
  PoolPtr<UINT8> Part((UINT8 *)GetCachedVariableCopy(0, &Size));
  ASSERT_TRUE(Part);
  EXPECT_EQ(Size, 2u);
  EXPECT_EQ(Part.Get()[1], 2);
  Size = 100;
  Part.Reset((UINT8 *)GetCachedVariableCopy(0, &Size));
  EXPECT_EQ(Size, 4u);
  Size = 0;
  EXPECT_EQ(GetCachedVariableCopy(2, &Size), nullptr);  // no value
  // A cached value wins over NVRAM; without one NVRAM is read.
  Put(u"Setup", kSetupGuid, Bytes({9, 9, 9, 9}));
  Part.Reset((UINT8 *)ReadSetupVariableCached(0, &Size));
  EXPECT_EQ(Part.Get()[0], 1);
  Put(u"Timeout", kGlobal, Words({3}));
  Part.Reset((UINT8 *)ReadSetupVariableCached(2, &Size));
  ASSERT_TRUE(Part);
  EXPECT_EQ(Size, 2u);
  ReloadCachedVariable(0);
  EXPECT_EQ(Cached(0), Bytes({9, 9, 9, 9}));

  UINT32 Index = 0;
  VARIABLE_INFO *Flag = FindResetFlagVariable(&Index);
  ASSERT_NE(Flag, nullptr);
  EXPECT_EQ(Index, 26u);
}

TEST_F(VariableStoreTest, GrowingTheListReadsNewVariablesAndStoresTheirDefaults) {
  blobtool::BlobSpec S;
  S.MainFormsetGuid = kMainFormset;
  S.Formsets = {{kMainFormset, 0, 0, 0}};
  S.Pages.push_back({});
  blobtool::PageSpec Page;
  Page.Flags = PAGE_FLAG_UNKNOWN_FORMSET;
  Page.Controls.push_back({10, 26, 0x100, 1, 2, 0xFFFF, 0x01, 1, {1}, {0}});
  Page.Controls.push_back({6, 0, 0x101, 1, 2, 0xFFFF, 0x01, 1, {4}, {5}});
  Page.Controls.push_back({6, 0, 0x102, 1, 2, 0xFFFF, 0x01, 1, {6}, {7}});
  S.Pages.push_back(Page);
  S.Variables = FixedVariables();
  S.Variables.push_back({kSetupGuid, u"Added", 7, 0, VARIABLE_FLAG_PLAIN_NVRAM, 4});
  LoadBlob(S);
  const uint8_t Checkbox[] = {EFI_IFR_CHECKBOX_OP, 14, 1, 0, 2, 0, 0, 1, 5, 0, 2, 0, 0, 0};
  const uint8_t OneOf[] = {EFI_IFR_ONE_OF_OP, 16, 1, 0, 2, 0, 1, 1, 1, 0, 3, 0, 0, 0, 0, 0};
  Control(1, 0, Checkbox);
  Control(1, 1, OneOf);
  // A question of no varstore (its offset 0xFFFF), as other drivers' forms have them.
  const uint8_t NoStorage[] = {EFI_IFR_ONE_OF_OP, 16, 1, 0, 2, 0, 2, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  Control(1, 2, NoStorage);
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)0x1234;
  SetPageHandle(1, Handle);
  static std::vector<UINT32> Built;
  Built.clear();
  gStoreExternals.BuildAdvancedFormNodes = [](UINT32 P) EFIAPI -> VOID { Built.push_back(P); };
  gStoreExternals.DynamicParentPage = [](VOID) EFIAPI -> UINT16 { return 9; };

  Put(u"Setup", kSetupGuid, Bytes(8, 0xEE));
  Put(u"Added", kSetupGuid, Bytes({0x10, 0x20, 0x30, 0x40}));
  gSetupData.VariableList->Count = 26;
  ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  ASSERT_EQ(InitSetupDefaults(), EFI_SUCCESS);
  gSetupData.VariableList->Count = 27;

  GrowVariableCache(Handle, 26);
  EXPECT_EQ(gVariableStore.SetupVariableCache.Count, 27u);
  EXPECT_EQ(gVariableStore.StdDefaults.Count, 27u);
  // The new variable: its NVRAM value, with the checkbox's standard default at offset 2.
  EXPECT_EQ(Cached(26), Bytes({0x10, 0x20, 1, 0x40}));
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 26), Bytes({0x10, 0x20, 1, 0x40}));
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 26), Bytes({0x10, 0x20, 0, 0x40}));
  // An old variable gets the defaults in its copies, not in the cache.
  EXPECT_EQ(Cached(0)[3], 0xEE);
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 0)[3], 4);
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 0)[3], 5);
  // The question without storage puts no default into variable 0.
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 0).size(), 8u);
  EXPECT_EQ(CopyEntry(gVariableStore.MfgDefaults, 0).size(), 8u);
  EXPECT_EQ(Cached(0).size(), 8u);
  EXPECT_EQ(Built, std::vector<UINT32>({1}));
  PAGE_INFO *P = nullptr;
  ASSERT_EQ(GetPageInfo(1, &P), EFI_SUCCESS);
  EXPECT_EQ(P->ParentPageIndex, 9);
}

}  // namespace
