// Varstores merged into the variable build buffers, the varstore map of a
// formset, the variable of a question, and the IFR value types.
#include "ParserFixture.h"
#include "engine/blob/SetupData.h"

namespace parsertest {
namespace {

IfrQuestion Q(uint16_t Id, uint16_t VarStore, uint16_t Offset) {
  return {.Prompt = 10, .Help = 11, .Id = Id, .VarStore = VarStore, .VarOffset = Offset, .Flags = 0};
}

class VarStores : public ParserTest {
 protected:
  // A formset declaring one buffer varstore (id 1) with a checkbox on it.
  static Bytes StoreFormset(const EFI_GUID &Formset, const EFI_GUID &Store, const std::string &Name, uint16_t Size) {
    IfrBuilder B;
    B.FormSet(Formset, 1, 2);
    B.VarStore(Store, 1, Size, Name);
    B.Form(1, 3).Checkbox(Q(0x10, 1, 0)).End();
    B.End();
    return B.Package();
  }
};

TEST_F(VarStores, TwoFormsetsShareTheBlobSetupVariable) {
  AddBlobVariables();
  const uint32_t Count = BuildVariableCount();
  // Variable 0 is "Setup" of kStoreGuid: both formsets map their store to it.
  ASSERT_EQ(Parse(StoreFormset(kFormsetGuid, kStoreGuid, "Setup", 16), FakeHandle(0x10)), EFI_SUCCESS);
  ASSERT_EQ(Parse(StoreFormset(kOtherGuid, kStoreGuid, "Setup", 40), FakeHandle(0x20)), EFI_SUCCESS);
  // Each formset added only its own formset "Setup" variable.
  EXPECT_EQ(BuildVariableCount(), Count + 2);
  EXPECT_EQ(Control(1, 0)->VariableIndex, 0u);
  EXPECT_EQ(Control(2, 0)->VariableIndex, 0u);
  VARIABLE_INFO *Setup = BuildVariable(0);
  EXPECT_EQ(Setup->HiiHandle, 0x20u);
  EXPECT_EQ(Setup->Size, 40);
  EXPECT_EQ(Setup->VarStoreId, 1u);
  EXPECT_EQ(Setup->Flags, (UINT32)VARIABLE_STORAGE_BUFFER);
}

TEST_F(VarStores, AnotherDriversStoreOfTheSameNameGetsItsOwnRecord) {
  AddBlobVariables(30);
  // Slot 28 is neither variable 0 nor a direct NVRAM variable.
  VARIABLE_INFO *Slot = BuildVariable(28);
  std::u16string Name = NameOf(Slot);
  std::string Ascii(Name.begin(), Name.end());
  Slot->HiiHandle = 0x99;
  ASSERT_EQ(Parse(StoreFormset(kFormsetGuid, kStoreGuid, Ascii, 16), FakeHandle(0x10)), EFI_SUCCESS);
  uint32_t Index = Control(1, 0)->VariableIndex;
  EXPECT_GE(Index, 30u);
  EXPECT_EQ(NameOf(BuildVariable(Index)), Name);
  EXPECT_EQ(BuildVariable(Index)->HiiHandle, 0x10u);
  EXPECT_EQ(BuildVariable(28)->HiiHandle, 0x99u);  // the buffer may have moved

  // A record of no handle with the same size is taken over; another size is not.
  BuildVariable(29)->HiiHandle = 0;
  std::u16string Name29 = NameOf(BuildVariable(29));
  ASSERT_EQ(Parse(StoreFormset(kOtherGuid, kStoreGuid, std::string(Name29.begin(), Name29.end()), 16),
                  FakeHandle(0x30)),
            EFI_SUCCESS);
  EXPECT_EQ(Control(2, 0)->VariableIndex, 29u);
  EXPECT_EQ(BuildVariable(29)->HiiHandle, 0x30u);
  const uint32_t Before = BuildVariableCount();
  BuildVariable(27)->HiiHandle = 0;
  std::u16string Name27 = NameOf(BuildVariable(27));
  ASSERT_EQ(Parse(StoreFormset(kFormsetGuid, kStoreGuid, std::string(Name27.begin(), Name27.end()), 17),
                  FakeHandle(0x40)),
            EFI_SUCCESS);
  EXPECT_EQ(Control(3, 0)->VariableIndex, Before);
  EXPECT_EQ(BuildVariable(27)->HiiHandle, 0u);
}

TEST_F(VarStores, DirectNvramVariableIsTakenWhateverItsHandle) {
  AddBlobVariables();
  BuildVariable(5)->HiiHandle = 0x77;  // index 5 is read and written in NVRAM directly
  std::u16string Name = NameOf(BuildVariable(5));
  ASSERT_EQ(Parse(StoreFormset(kFormsetGuid, kStoreGuid, std::string(Name.begin(), Name.end()), 8), FakeHandle(0x10)),
            EFI_SUCCESS);
  EXPECT_EQ(Control(1, 0)->VariableIndex, 5u);
  EXPECT_EQ(BuildVariable(5)->HiiHandle, 0x10u);
}

TEST_F(VarStores, EfiVarstoreRecord) {
  AddBlobVariables(2);
  const std::string LongName(50, 'N');
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.VarStoreEfi(4, kOtherGuid, 3, 24, LongName);
  B.Form(1, 3).Checkbox(Q(0x10, 4, 6)).End();
  B.End();
  ASSERT_EQ(Parse(B.Package(), FakeHandle(0x10)), EFI_SUCCESS);
  uint32_t Index = Control(1, 0)->VariableIndex;
  VARIABLE_INFO *V = BuildVariable(Index);
  ASSERT_NE(V, nullptr);
  EXPECT_TRUE(SameGuid(&V->VendorGuid, &kOtherGuid));
  EXPECT_EQ(V->Attributes, 3u);
  EXPECT_EQ(V->Size, 24);
  EXPECT_EQ(V->VarStoreId, 4u);
  EXPECT_EQ(V->Flags, (UINT32)VARIABLE_STORAGE_EFI);
  EXPECT_EQ(V->HiiHandle, 0x10u);
  // The name is cut to 39 characters, so the record's name stays terminated.
  EXPECT_EQ(NameOf(V), std::u16string(39, u'N'));
  // The question's offset field becomes the record's name string id.
  EXPECT_EQ(V->NameStringId, 6);
}

TEST_F(VarStores, NameValueQuestionsGetARecordEach) {
  AddBlobVariables(2);
  EFI_HII_HANDLE Handle = AddStrings({{1, u"Formset"}, {2, u"Help"}, {3, u"Form"}, {10, u"Prompt"}, {11, u"H"},
                                      {40, u"Speed"}, {41, u"Mode"}, {42, u"Level"}});
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.VarStoreNameValue(7, kOtherGuid);
  B.Form(1, 3);
  B.Numeric(Q(0x10, 7, 40), EFI_IFR_NUMERIC_SIZE_2, 0, 100);
  B.Checkbox(Q(0x11, 7, 41));
  B.Numeric(Q(0x12, 7, 42), EFI_IFR_NUMERIC_SIZE_4, 0, 100);
  B.End();
  B.End();
  const uint32_t Before = BuildVariableCount();
  ASSERT_EQ(Parse(B.Package(), Handle), EFI_SUCCESS);
  // The formset's Setup variable, the store's own record and two copies.
  ASSERT_EQ(BuildVariableCount(), Before + 4);
  const std::u16string Names[] = {u"Speed", u"Mode", u"Level"};
  const uint16_t Sizes[] = {2, 1, 4};
  uint32_t Seen[3];
  for (uint32_t I = 0; I < 3; I++) {
    SCOPED_TRACE(I);
    Seen[I] = Control(1, I)->VariableIndex;
    VARIABLE_INFO *V = BuildVariable(Seen[I]);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(NameOf(V), Names[I]);
    EXPECT_EQ(V->Size, Sizes[I]);
    EXPECT_EQ(V->Flags, (UINT32)VARIABLE_STORAGE_NAME_VALUE);
    EXPECT_EQ(V->VarStoreId, 7u);
    EXPECT_TRUE(SameGuid(&V->VendorGuid, &kOtherGuid));
  }
  EXPECT_NE(Seen[0], Seen[1]);
  EXPECT_NE(Seen[1], Seen[2]);
  EXPECT_NE(Seen[0], Seen[2]);
}

TEST_F(VarStores, UnmappedVarstoreIdGivesVariableZero) {
  AddBlobVariables(2);
  const std::u16string Before = NameOf(BuildVariable(0));
  ASSERT_EQ(Parse(OneForm([](IfrBuilder &B) { B.Checkbox(Q(0x10, 9, 3)); })), EFI_SUCCESS);
  EXPECT_EQ(Control(1, 0)->VariableIndex, 0u);
  EXPECT_EQ(NameOf(BuildVariable(0)), Before);
  EXPECT_EQ(gFormParser.VarStoreMap, nullptr);  // freed with the formset
}

TEST_F(VarStores, FormsetSetupVariableByExactName) {
  const char16_t *Names[] = {u"SETUP", u"setup"};
  for (const char16_t *N : Names) {
    VARIABLE_INFO V{};
    V.VendorGuid = kFormsetGuid;
    memcpy(V.Name, N, 10);
    ASSERT_EQ(AppendVariableRecord(&V, nullptr), EFI_SUCCESS);
  }
  uint32_t Index = 0;
  EXPECT_TRUE(FindFormsetSetupVariable(&kFormsetGuid, &Index));
  EXPECT_EQ(Index, 1u);
  EXPECT_FALSE(FindFormsetSetupVariable(&kOtherGuid, &Index));
}

TEST_F(VarStores, FindVariableByVarStoreIdInTheCurrentList) {
  // A current variable list of three records.
  struct {
    uint32_t Count = 3;
    uint32_t Offsets[3] = {16, 16 + 128, 16 + 256};
    VARIABLE_INFO V[3] = {};
  } List;
  List.V[0].HiiHandle = 0x10, List.V[0].VarStoreId = 0x10001;
  List.V[1].HiiHandle = 0x20, List.V[1].VarStoreId = 1;
  List.V[2].HiiHandle = 0x10, List.V[2].VarStoreId = 2;
  static_assert(offsetof(decltype(List), V) == 16, "list layout");
  SetCurrentSetupTables(nullptr, nullptr, (SETUP_OFFSET_TABLE *)&List, nullptr, nullptr);
  CONTROL_INFO C{};
  C.HiiHandle = 0x10;
  UINT32 Index = 99;
  EXPECT_EQ(FindVariableByVarStoreId(1, &C, &Index), EFI_SUCCESS);  // compared as 16 bits
  EXPECT_EQ(Index, 0u);
  EXPECT_EQ(FindVariableByVarStoreId(2, &C, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 2u);
  C.HiiHandle = 0x30;
  EXPECT_EQ(FindVariableByVarStoreId(1, &C, &Index), EFI_NOT_FOUND);
  EXPECT_EQ(FindVariableByVarStoreId(1, nullptr, &Index), EFI_INVALID_PARAMETER);
  RestoreBlobSetupTables();
}

TEST_F(VarStores, IfrValueTypesAndWidths) {
  const uint8_t Value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    uint8_t Type;
    uint16_t WidthIn, Width;
  } Cases[] = {
      {EFI_IFR_TYPE_NUM_SIZE_8, 0, 1}, {EFI_IFR_TYPE_NUM_SIZE_16, 0, 2}, {EFI_IFR_TYPE_NUM_SIZE_32, 0, 4},
      {EFI_IFR_TYPE_NUM_SIZE_64, 0, 8}, {EFI_IFR_TYPE_BOOLEAN, 0, 1},    {EFI_IFR_TYPE_TIME, 0, 3},
      {EFI_IFR_TYPE_DATE, 0, 4},        {EFI_IFR_TYPE_STRING, 0, 2},     {EFI_IFR_TYPE_BUFFER, 5, 5},
      {EFI_IFR_TYPE_REF, 6, 6},         {EFI_IFR_TYPE_UNDEFINED, 4, 0},  {0x40, 4, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(int(C.Type));
    uint8_t Out[16];
    memset(Out, 0xEE, sizeof Out);
    UINT16 Width = C.WidthIn;
    IfrValueToBytes(C.Type, Value, &Width, Out, nullptr, nullptr);
    EXPECT_EQ(Width, C.Width);
    if (C.Width == 0) {
      EXPECT_EQ(Out[0], 0);
    }
    EXPECT_EQ(Bytes(Out, Out + C.Width), Bytes(Value, Value + C.Width));
    EXPECT_EQ(Out[C.Width == 0 ? 1 : C.Width], 0xEE);
    EXPECT_EQ(IfrTypeWidth(C.Type), C.Type <= EFI_IFR_TYPE_STRING ? C.Width : 0);
  }
}

TEST_F(VarStores, ValueBytesStopAtTheOpcodeEnd) {
  // A DEFAULT of type UINT64 that holds only two value bytes.
  const uint8_t Default[] = {EFI_IFR_DEFAULT_OP, 7, 0, 0, EFI_IFR_TYPE_NUM_SIZE_64, 0xAA, 0xBB};
  auto Exact = std::make_unique<uint8_t[]>(sizeof Default);
  memcpy(Exact.get(), Default, sizeof Default);
  uint8_t Out[8];
  memset(Out, 0xEE, sizeof Out);
  UINT16 Width = 0;
  IfrValueToBytes(EFI_IFR_TYPE_NUM_SIZE_64, Exact.get() + 5, &Width, Out, Exact.get(), Exact.get() + sizeof Default);
  EXPECT_EQ(Width, 8);
  EXPECT_EQ(Bytes(Out, Out + 8), Bytes({0xAA, 0xBB, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VarStores, OtherTypeTakesTheConstantOfItsValue) {
  struct Case {
    const char *Name;
    Bytes Inner;
    uint16_t Width;
    uint64_t Value;
  } Cases[] = {
      {"u8", {EFI_IFR_UINT8_OP, 3, 0x12}, 1, 0x12},
      {"u16", {EFI_IFR_UINT16_OP, 4, 0x34, 0x12}, 2, 0x1234},
      {"u32", {EFI_IFR_UINT32_OP, 6, 1, 2, 3, 4}, 4, 0x04030201},
      {"u64", {EFI_IFR_UINT64_OP, 10, 1, 2, 3, 4, 5, 6, 7, 8}, 8, 0x0807060504030201},
      {"true", {EFI_IFR_TRUE_OP, 2}, 0, 0},
      {"u8 then not", {EFI_IFR_UINT8_OP, 3, 1, EFI_IFR_NOT_OP, 2}, 0, 0},
      {"short u16", {EFI_IFR_UINT16_OP, 3, 1}, 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes Op = {EFI_IFR_DEFAULT_OP, 0x85, 0, 0, EFI_IFR_TYPE_OTHER, EFI_IFR_VALUE_OP, 0x82};
    Op.insert(Op.end(), C.Inner.begin(), C.Inner.end());
    Op.insert(Op.end(), {EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
    auto Exact = std::make_unique<uint8_t[]>(Op.size());
    memcpy(Exact.get(), Op.data(), Op.size());
    uint8_t Out[8] = {};
    UINT16 Width = 0;
    IfrValueToBytes(EFI_IFR_TYPE_OTHER, Exact.get() + 5, &Width, Out, Exact.get(), Exact.get() + Op.size());
    EXPECT_EQ(Width, C.Width);
    uint64_t Got = 0;
    memcpy(&Got, Out, 8);
    EXPECT_EQ(Got, C.Value);
  }
}

TEST_F(VarStores, ShortVarstoreOpcodeIsSkipped) {
  AddBlobVariables(2);
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Op(EFI_IFR_VARSTORE_OP, Bytes(10, 0x11));  // too short for GUID, id and size
  B.Form(1, 3).Checkbox(Q(0x10, 0x1111, 0)).End();
  B.End();
  const uint32_t Before = BuildVariableCount();
  ASSERT_EQ(Parse(B.Package()), EFI_SUCCESS);
  EXPECT_EQ(BuildVariableCount(), Before + 1);  // only the formset's Setup variable
  EXPECT_EQ(Control(1, 0)->VariableIndex, 0u);
}

}  // namespace
}  // namespace parsertest
