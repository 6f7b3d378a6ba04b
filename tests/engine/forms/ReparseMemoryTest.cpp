// Parsing the same formsets again, in full or after a driver replaced its
// forms, gives back every block the parse before it held: the pool stays
// where the first parse left it.
#include "FormsFixture.h"
#include "core/Pool.h"

namespace formstest {
namespace {

// Formset D, two forms of questions that keep defaults, options and
// conditions: a numeric with two defaults, a checkbox greyed out by an
// id-to-id compare, a string, and a one-of suppressed by a value list.
Bytes MixedFormset() {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetD, 0x70, 0x71);
  B.VarStore(kSetupStore, 1, 64, "Setup");
  for (uint16_t F = 1; F <= 2; F++) {
    uint16_t Id = (uint16_t)(0x400 + F * 16);
    auto At = [&](uint16_t Offset) {
      return hiitool::IfrQuestion{.Prompt = 0x40, .Help = 0x41, .Id = Id++, .VarStore = 1, .VarOffset = Offset};
    };
    B.Form(F, (uint16_t)(0x20 + F)).Subtitle(0x44, 0x45);
    if (F == 1) B.Ref({.Prompt = 0x30, .Help = 0x31}, 2);
    B.Numeric(At(0), EFI_IFR_NUMERIC_SIZE_4, 0, 100000, 10, hiitool::Scope::Open)
        .Default(EFI_HII_DEFAULT_CLASS_STANDARD, hiitool::IfrValue::U32(500))
        .Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, hiitool::IfrValue::U32(700))
        .End();
    B.GrayOutIf().EqIdId(Id - 1, 0x411).Checkbox(At(4), EFI_IFR_CHECKBOX_DEFAULT).End();
    B.String(At(8), 1, 8);
    B.SuppressIf().EqIdValList(0x410, {1, 2, 3});
    B.OneOf(At(24), EFI_IFR_NUMERIC_SIZE_1);
    for (uint8_t V = 0; V < 3; V++) B.Option((uint16_t)(0x46 + V), V == 1 ? EFI_IFR_OPTION_DEFAULT : 0, hiitool::IfrValue::U8(V));
    B.End().End();
    B.Text(0x49, 0x4A);
    B.End();  // the form
  }
  B.End();
  return B.Package();
}

class ReparseMemoryTest : public FormsTest {
 protected:
  void SetUp() override {
    LoadPlainBlob();
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    HandleC = Register(SimpleFormset(kFormsetC, 3, 4, 0x60, 0x300), {{0x60, u"C"}, {0x40, u"Question"}});
    HandleD = Register(MixedFormset());
  }
  EFI_HII_HANDLE HandleC = nullptr, HandleD = nullptr;
};

TEST_F(ReparseMemoryTest, RepeatedParsesHoldThePoolFlat) {
  struct Case {
    const char *What;
    bool Replace;  // else the full parse
  } Cases[] = {
      {"the full parse", false},
      {"a driver's forms replaced and the change drained", true},
  };
  auto Run = [this](const Case &C) {
    if (C.Replace) Update(HandleD, MixedFormset());
    ASSERT_EQ(C.Replace ? DrainPackageChanges() : ParseAllFormsets(), EFI_SUCCESS) << C.What;
    // The front end takes the tabs of dropped pages off this list; until it
    // exists, the test does.
    FreePoolAndClear(&gFormsetLoading.DroppedTabPages);
    gFormsetLoading.DroppedTabCount = 0;
  };
  ASSERT_EQ(ParseAllFormsets(), EFI_SUCCESS);
  uint32_t Pages = PageCount();
  ASSERT_EQ(PagesOf(HandleD).size(), 2u);
  for (const Case &C : Cases) {
    Run(C);  // the first may grow what is kept between parses
    host::PoolStats First = host::GetPoolStats();
    for (int I = 0; I < 5; I++) Run(C);
    host::PoolStats After = host::GetPoolStats();
    EXPECT_EQ(After.BytesInUse, First.BytesInUse) << C.What;
    EXPECT_EQ(After.LiveBlocks, First.LiveBlocks) << C.What;
    EXPECT_EQ(PageCount(), Pages) << C.What;
    EXPECT_EQ(PagesOf(HandleD).size(), 2u) << C.What;
  }
}

}  // namespace
}  // namespace formstest
