// Parsing the same formsets again, in full or after a driver replaced its
// forms, gives back every block the parse before it held: the pool stays
// where the first parse left it.
#include "FormsFixture.h"
#include "core/Pool.h"

namespace formstest {
namespace {

// One-of, numeric and checkbox questions with defaults, the checkbox under a
// suppress-if, on two forms of formset D.
Bytes MixedFormset() {
  hiitool::IfrBuilder B;
  B.FormSet(kFormsetD, 0x70, 0x71);
  B.VarStore(kSetupStore, 1, 64, "Setup");
  for (uint16_t F = 1; F <= 2; F++) {
    B.Form(F, (uint16_t)(0x20 + F));
    if (F == 1) B.Ref({.Prompt = 0x30, .Help = 0x31}, 2);
    for (uint16_t Q = 0; Q < 6; Q++) {
      uint16_t Id = (uint16_t)(0x400 + F * 16 + Q);
      hiitool::IfrQuestion Header{.Prompt = 0x40, .Help = 0x41, .Id = Id, .VarStore = 1, .VarOffset = (uint16_t)(Q * 4)};
      if (Q % 3 == 0) {
        B.OneOf(Header, EFI_IFR_NUMERIC_SIZE_1)
            .Option(0x42, EFI_IFR_OPTION_DEFAULT, hiitool::IfrValue::U8(0))
            .Option(0x43, 0, hiitool::IfrValue::U8(1))
            .End();
      } else if (Q % 3 == 1) {
        B.Numeric(Header, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1, hiitool::Scope::Open)
            .Default(EFI_HII_DEFAULT_CLASS_STANDARD, hiitool::IfrValue::U16(10))
            .End();
      } else {
        B.SuppressIf().EqIdVal(0x410, 1).Checkbox(Header, EFI_IFR_CHECKBOX_DEFAULT).End();
      }
    }
    B.End();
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
