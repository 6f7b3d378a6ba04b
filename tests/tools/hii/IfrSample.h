// A formset that uses every method of the IFR builder, shared by the tests
// that check its structure and its round trip through the HII database.
#pragma once
#include "IfrBuilder.h"

namespace hiitool {

constexpr EFI_GUID kSampleFormSet = {0x5D2E8F10, 0x7A3B, 0x4C1D, {0x9E, 0x0F, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76}};
// One GUID serves several opcodes at once: the raw GUID block, the three stores, the refresh
// event, a form map method, Match2 and Security. A change here therefore alters many bytes of the
// package.
constexpr EFI_GUID kSampleStore = {0x6E3F9021, 0x8B4C, 0x4D2E, {0xAF, 0x10, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87}};

// Derives the prompt and help ids from the question id, so each question gets its own pair: Id
// 0x12 gives prompt 0x112 and help 0x212. The questions live in store 1, so BuildSampleFormSet has
// to declare that store.
inline IfrQuestion SampleQ(EFI_QUESTION_ID Id, uint16_t Offset, uint8_t Flags = 0) {
  return {.Prompt = (EFI_STRING_ID)(0x100 + Id), .Help = (EFI_STRING_ID)(0x200 + Id), .Id = Id, .VarStore = 1,
          .VarOffset = Offset, .Flags = Flags};
}

inline IfrBuilder BuildSampleFormSet() {
  IfrBuilder B;
  // This scope stays open until the last End of the function. Each scope opened below needs its
  // own End, or the later ones would close the wrong opcode.
  B.FormSet(kSampleFormSet, 2, 3, {EFI_HII_PLATFORM_SETUP_FORMSET_GUID, EFI_HII_DRIVER_HEALTH_FORMSET_GUID});
  B.Class(0x0D).SubClass(0x01);
  B.Guid(kSampleStore, {1, 2, 3});
  B.DefaultStore(4, EFI_HII_DEFAULT_CLASS_STANDARD).DefaultStore(5, EFI_HII_DEFAULT_CLASS_MANUFACTURING);
  B.VarStore(kSampleStore, 1, 64, "Setup");
  B.VarStoreEfi(2, kSampleStore, 7, 8, "Extra");
  B.VarStoreNameValue(3, kSampleStore);
  // Rule 9 holds "question 0x10 is greater than 3" in postfix order, operands first. The first End
  // closes the rule, the second the DisableIf. RuleRef(9) further down names this rule.
  B.DisableIf().False().Rule(9).QuestionRef1(0x10).Uint8(3).GreaterThan().End().End();

  B.Form(1, 6);
  B.Subtitle(7, 0, 0, Scope::Open).Text(8, 9, 10).End();
  B.Image(1).Animation(2).ModalTag();
  // OneOf opens a scope without being asked to. The inner SuppressIf hides only option 12, when
  // question 0x11 equals 1; its End comes before the Default, so the default is not suppressed.
  B.OneOf(SampleQ(0x10, 0, EFI_IFR_FLAG_CALLBACK), EFI_IFR_NUMERIC_SIZE_1)
      .Option(11, EFI_IFR_OPTION_DEFAULT, IfrValue::U8(0))
      .SuppressIf().EqIdVal(0x11, 1).Option(12, EFI_IFR_OPTION_DEFAULT_MFG, IfrValue::U8(1)).End()
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U8(0))
      .End();
  B.Checkbox(SampleQ(0x11, 1), EFI_IFR_CHECKBOX_DEFAULT, Scope::Open).SwitchCheckbox().Refresh(2).End();
  // The condition covers the whole numeric question that follows, up to the End marked
  // GRAY_OUT_IF.
  B.GrayOutIf().EqIdValList(0x10, {1, 2, 3});
  // Value sits inside the default's scope, hence two End calls after Uint16(0x20). The
  // InconsistentIf rejects entries above 0x800 although the range itself reaches 0x1000.
  B.Numeric(SampleQ(0x12, 2), EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_HEX, 1, 0x1000, 16, Scope::Open)
      .DefaultExpr(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER).Value().Uint16(0x20).End().End()
      .InconsistentIf(13).QuestionRef1(0x12).Uint16(0x800).GreaterThan().End()
      .RefreshId(kSampleStore)
      .End();
  B.End();  // GRAY_OUT_IF
  B.String(SampleQ(0x13, 4), 1, 20, EFI_IFR_STRING_MULTI_LINE, Scope::Open)
      .NoSubmitIf(14).This().Length().Zero().Equal().End()
      .End();
  B.Password(SampleQ(0x14, 24), 6, 20);
  // The list has four slots but only two options, so the default buffer puts option 2 first, then
  // option 1, and fills the unused slots with zero.
  B.OrderedList(SampleQ(0x15, 44), 4, EFI_IFR_UNIQUE_SET)
      .Option(15, 0, IfrValue::U8(1)).Option(16, 0, IfrValue::U8(2))
      .Default(0, IfrValue::Buffer({2, 1, 0, 0}))
      .End();
  B.Date(SampleQ(0x16, 0, EFI_IFR_FLAG_CALLBACK), QF_DATE_STORAGE_TIME);
  B.Time(SampleQ(0x17, 0), QF_TIME_STORAGE_TIME, Scope::Open).Locked().End();
  B.WarningIf(17, 5).EqIdId(0x10, 0x11).Action(SampleQ(0x18, 0), 18).End();
  B.Action(SampleQ(0x19, 0));
  B.ResetButton(19, 20, EFI_HII_DEFAULT_CLASS_STANDARD);
  // These jumps point forward: form 2 and question 0x20 are only created by the FormMap and
  // Numeric calls below.
  B.Ref(SampleQ(0x1A, 0), 2).Ref2(SampleQ(0x1B, 0), 2, 0x20).Ref3(SampleQ(0x1C, 0), 2, 0x20, kSampleFormSet);
  B.Ref4(SampleQ(0x1D, 0), 2, 0x20, kSampleFormSet, 21);
  B.Ref5(SampleQ(0x1E, 48), Scope::Open).Default(0, IfrValue::Ref(0x20, 2, kSampleFormSet, 0)).End();
  B.End();  // FORM

  B.FormMap(2, {{22, EFI_HII_STANDARD_FORM_GUID}, {23, kSampleStore}});
  // The Get and Set both use store 2 at offset 0 with a 64-bit type, which matches the 8-byte
  // question and the 8 bytes declared for that store.
  B.Numeric(SampleQ(0x20, 8), EFI_IFR_NUMERIC_SIZE_8, 0, ~0ull, 1, Scope::Open)
      .VarStoreDevice(24)
      .Read().Get(2, 0, EFI_IFR_TYPE_NUM_SIZE_64).End()
      .Write().This().Set(2, 0, EFI_IFR_TYPE_NUM_SIZE_64).End()
      .End();
  // Map has a scope of its own holding pairs, 1 gives 10 and 2 gives 20, so it needs an End before
  // the operators after it. The last End closes the SuppressIf around the Text statement.
  // QuestionRef3 appears in each of its three argument forms.
  B.SuppressIf()
      .Uint32(7).Uint64(1ull << 40).Ones().One().Add().Subtract().Multiply().Uint8(3).Divide().Uint8(2).Modulo()
      .BitwiseAnd().Uint8(1).BitwiseOr().BitwiseNot().Uint8(2).ShiftLeft().Uint8(1).ShiftRight().ToBoolean().Not()
      .True().And().False().Or()
      .StringRef1(25).ToLower().ToUpper().StringRef1(26).Catenate().Dup().Length().ToString(EFI_IFR_STRING_UNSIGNED_DEC)
      .Uint8(0).StringRef1(25).Find(EFI_IFR_FF_CASE_INSENSITIVE).Uint8(0).Uint8(2).Mid().StringRef1(27).Uint8(1)
      .Token().StringRef1(28).Uint8(0).Span(EFI_IFR_FLAGS_FIRST_MATCHING).ToUint().Uint16(0x20).QuestionRef2()
      .Uint16(0x20).QuestionRef3().Uint16(0x20).QuestionRef3(21).Uint16(0x20).QuestionRef3(21, kSampleFormSet)
      .Uint16(25).StringRef2().StringRef1(26).Match().StringRef1(26).StringRef1(27).Match2(kSampleStore)
      .Security(kSampleStore).Version().RuleRef(9).Undefined().Conditional()
      .Map().Uint8(1).Uint8(10).Uint8(2).Uint8(20).End()
      .NotEqual().LessThan().LessEqual().GreaterEqual()
      .Text(29, 30)
      .End();
  B.End();  // FORM_MAP
  B.End();  // FORM_SET
  return B;
}

}  // namespace hiitool
