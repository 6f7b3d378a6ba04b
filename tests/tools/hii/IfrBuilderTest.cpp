#include "IfrBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "IfrSample.h"
#include "hii/PackageReader.h"

namespace hiitool {
namespace {

constexpr EFI_GUID kFs = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr EFI_GUID kSetupClass = EFI_HII_PLATFORM_SETUP_FORMSET_GUID;

uint16_t U16(const Bytes &B, size_t At) { return (uint16_t)(B[At] | (B[At + 1] << 8)); }
uint32_t U32(const Bytes &B, size_t At) { return (uint32_t)U16(B, At) | ((uint32_t)U16(B, At + 2) << 16); }
bool GuidAt(const Bytes &B, size_t At, const EFI_GUID &G) {
  Bytes Raw;
  PutGuid(Raw, G);
  return At + 16 <= B.size() && std::memcmp(B.data() + At, Raw.data(), 16) == 0;
}
Bytes Op(const Bytes &B, size_t At) { return Bytes(B.begin() + (long)At, B.begin() + (long)(At + (B[At + 1] & 0x7F))); }

// Walks opcodes like a form parser: every length at least 2 and inside the
// data, scopes never closed below zero; returns the depth at the end.
int WalkDepth(const Bytes &Ifr, size_t *Opcodes) {
  int Depth = 0;
  size_t N = 0;
  for (size_t At = 0; At < Ifr.size();) {
    size_t Len = Ifr[At + 1] & 0x7F;
    EXPECT_GE(Len, 2u) << "at " << At;
    EXPECT_LE(At + Len, Ifr.size()) << "at " << At;
    if (Len < 2) return -1;
    if (Ifr[At] == EFI_IFR_END_OP) Depth--;
    if (Ifr[At + 1] & 0x80) Depth++;
    EXPECT_GE(Depth, 0) << "at " << At;
    At += Len;
    N++;
  }
  *Opcodes = N;
  return Depth;
}

TEST(IfrBuilderTest, SmallestFormsetIsExact) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 3).End().End();
  Bytes Expected = {EFI_IFR_FORM_SET_OP, 0x80 | 39};
  PutGuid(Expected, kFs);
  Expected.insert(Expected.end(), {1, 0, 2, 0, 1});
  PutGuid(Expected, kSetupClass);
  Expected.insert(Expected.end(), {EFI_IFR_FORM_OP, 0x80 | 6, 1, 0, 3, 0, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
  EXPECT_EQ(B.Ifr(), Expected);
  Bytes P = B.Package();
  EXPECT_EQ(P.size(), Expected.size() + 4);
  EXPECT_EQ(Bytes(P.begin(), P.begin() + 4), (Bytes{(uint8_t)(Expected.size() + 4), 0, 0, EFI_HII_PACKAGE_FORMS}));
}

TEST(IfrBuilderTest, OneOfWithOptionsHasScopeBitsAndOneEnd) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2, {}).Form(1, 3);
  size_t At = B.Offset();
  B.OneOf({.Prompt = 4, .Help = 5, .Id = 0x100, .VarStore = 1, .VarOffset = 6, .Flags = EFI_IFR_FLAG_CALLBACK},
          EFI_IFR_NUMERIC_SIZE_1, 0, 1, 0)
      .Option(7, EFI_IFR_OPTION_DEFAULT, IfrValue::U8(0))
      .Option(8, 0, IfrValue::U8(1))
      .End();
  Bytes Expected = {EFI_IFR_ONE_OF_OP, 0x80 | 17, 4, 0, 5, 0, 0x00, 0x01, 1, 0, 6, 0, EFI_IFR_FLAG_CALLBACK,
                    EFI_IFR_NUMERIC_SIZE_1, 0, 1, 0,
                    EFI_IFR_ONE_OF_OPTION_OP, 7, 7, 0, EFI_IFR_OPTION_DEFAULT, EFI_IFR_TYPE_NUM_SIZE_8, 0,
                    EFI_IFR_ONE_OF_OPTION_OP, 7, 8, 0, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1,
                    EFI_IFR_END_OP, 2};
  EXPECT_EQ(Bytes(B.Data().begin() + (long)At, B.Data().end()), Expected);
  EXPECT_EQ(B.Depth(), 2u);
}

enum class Ctx { FormSet, Form, OneOf, Checkbox, Question, Expr };

IfrBuilder Open(Ctx C) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2);
  if (C == Ctx::FormSet) return B;
  B.Form(1, 3);
  IfrQuestion Q{.Prompt = 4, .Help = 5, .Id = 1};
  if (C == Ctx::OneOf) B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_1);
  if (C == Ctx::Checkbox) B.Checkbox(Q, 0, Scope::Open);
  if (C == Ctx::Question) B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_4, 0, 10, 1, Scope::Open);
  if (C == Ctx::Expr) B.SuppressIf();
  return B;
}

TEST(IfrBuilderTest, EveryOpcodeHasItsLengthAndScopeBit) {
  const IfrQuestion Q{.Prompt = 4, .Help = 5, .Id = 2};
  struct Case {
    const char *Name;
    Ctx Where;
    std::function<void(IfrBuilder &)> Emit;
    uint8_t Op, Length;
    bool Scope;
  } Cases[] = {
      {"FORM", Ctx::FormSet, [](auto &B) { B.Form(2, 3); }, EFI_IFR_FORM_OP, 6, true},
      {"FORM_MAP 1", Ctx::FormSet, [](auto &B) { B.FormMap(2, {{3, kFs}}); }, EFI_IFR_FORM_MAP_OP, 22, true},
      {"FORM_MAP 2", Ctx::FormSet, [](auto &B) { B.FormMap(2, {{3, kFs}, {4, kFs}}); }, EFI_IFR_FORM_MAP_OP, 40, true},
      {"VARSTORE", Ctx::FormSet, [](auto &B) { B.VarStore(kFs, 1, 8, "Setup"); }, EFI_IFR_VARSTORE_OP, 28, false},
      {"VARSTORE_EFI", Ctx::FormSet, [](auto &B) { B.VarStoreEfi(1, kFs, 7, 8, "Setup"); }, EFI_IFR_VARSTORE_EFI_OP, 32, false},
      {"VARSTORE_NAME_VALUE", Ctx::FormSet, [](auto &B) { B.VarStoreNameValue(1, kFs); }, EFI_IFR_VARSTORE_NAME_VALUE_OP, 20, false},
      {"VARSTORE_DEVICE", Ctx::Question, [](auto &B) { B.VarStoreDevice(9); }, EFI_IFR_VARSTORE_DEVICE_OP, 4, false},
      {"DEFAULTSTORE", Ctx::FormSet, [](auto &B) { B.DefaultStore(9, 1); }, EFI_IFR_DEFAULTSTORE_OP, 6, false},
      {"GUID", Ctx::FormSet, [](auto &B) { B.Guid(kFs); }, EFI_IFR_GUID_OP, 18, false},
      {"GUID data", Ctx::Form, [](auto &B) { B.Guid(kFs, {1, 2, 3}, Scope::Open); }, EFI_IFR_GUID_OP, 21, true},
      {"class", Ctx::FormSet, [](auto &B) { B.Class(2); }, EFI_IFR_GUID_OP, 21, false},
      {"subclass", Ctx::FormSet, [](auto &B) { B.SubClass(2); }, EFI_IFR_GUID_OP, 21, false},
      {"switch", Ctx::Checkbox, [](auto &B) { B.SwitchCheckbox(); }, EFI_IFR_GUID_OP, 18, false},
      {"SUBTITLE", Ctx::Form, [](auto &B) { B.Subtitle(6, 7); }, EFI_IFR_SUBTITLE_OP, 7, false},
      {"SUBTITLE scope", Ctx::Form, [](auto &B) { B.Subtitle(6, 7, 0, Scope::Open); }, EFI_IFR_SUBTITLE_OP, 7, true},
      {"TEXT", Ctx::Form, [](auto &B) { B.Text(6, 7, 8); }, EFI_IFR_TEXT_OP, 8, false},
      {"RESET_BUTTON", Ctx::Form, [](auto &B) { B.ResetButton(6, 7, 1); }, EFI_IFR_RESET_BUTTON_OP, 8, false},
      {"IMAGE", Ctx::Form, [](auto &B) { B.Image(1); }, EFI_IFR_IMAGE_OP, 4, false},
      {"ANIMATION", Ctx::Form, [](auto &B) { B.Animation(1); }, EFI_IFR_ANIMATION_OP, 4, false},
      {"LOCKED", Ctx::Form, [](auto &B) { B.Locked(); }, EFI_IFR_LOCKED_OP, 2, false},
      {"MODAL_TAG", Ctx::Form, [](auto &B) { B.ModalTag(); }, EFI_IFR_MODAL_TAG_OP, 2, false},
      {"REFRESH", Ctx::Question, [](auto &B) { B.Refresh(1); }, EFI_IFR_REFRESH_OP, 3, false},
      {"REFRESH_ID", Ctx::Question, [](auto &B) { B.RefreshId(kFs); }, EFI_IFR_REFRESH_ID_OP, 18, false},
      {"ONE_OF 1", Ctx::Form, [&](auto &B) { B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_1); }, EFI_IFR_ONE_OF_OP, 17, true},
      {"ONE_OF 2", Ctx::Form, [&](auto &B) { B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_2); }, EFI_IFR_ONE_OF_OP, 20, true},
      {"ONE_OF 4", Ctx::Form, [&](auto &B) { B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_4); }, EFI_IFR_ONE_OF_OP, 26, true},
      {"ONE_OF 8", Ctx::Form, [&](auto &B) { B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_8); }, EFI_IFR_ONE_OF_OP, 38, true},
      {"NUMERIC 1", Ctx::Form, [&](auto &B) { B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_1, 0, 9); }, EFI_IFR_NUMERIC_OP, 17, false},
      {"NUMERIC 2", Ctx::Form, [&](auto &B) { B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_2, 0, 9); }, EFI_IFR_NUMERIC_OP, 20, false},
      {"NUMERIC 4", Ctx::Form, [&](auto &B) { B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_4, 0, 9); }, EFI_IFR_NUMERIC_OP, 26, false},
      {"NUMERIC 8", Ctx::Form, [&](auto &B) { B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_8, 0, 9, 1, Scope::Open); }, EFI_IFR_NUMERIC_OP, 38, true},
      {"OPTION u8", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::U8(1)); }, EFI_IFR_ONE_OF_OPTION_OP, 7, false},
      {"OPTION u16", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::U16(1)); }, EFI_IFR_ONE_OF_OPTION_OP, 8, false},
      {"OPTION u32", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::U32(1)); }, EFI_IFR_ONE_OF_OPTION_OP, 10, false},
      {"OPTION u64", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::U64(1)); }, EFI_IFR_ONE_OF_OPTION_OP, 14, false},
      {"OPTION bool", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Bool(true)); }, EFI_IFR_ONE_OF_OPTION_OP, 7, false},
      {"OPTION time", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Time(1, 2, 3)); }, EFI_IFR_ONE_OF_OPTION_OP, 9, false},
      {"OPTION date", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Date(2024, 2, 3)); }, EFI_IFR_ONE_OF_OPTION_OP, 10, false},
      {"OPTION string", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::String(9)); }, EFI_IFR_ONE_OF_OPTION_OP, 8, false},
      {"OPTION action", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Action(9)); }, EFI_IFR_ONE_OF_OPTION_OP, 8, false},
      {"OPTION ref", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Ref(1, 2, kFs, 3)); }, EFI_IFR_ONE_OF_OPTION_OP, 28, false},
      {"OPTION buffer", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Buffer({1, 2, 3, 4, 5})); }, EFI_IFR_ONE_OF_OPTION_OP, 11, false},
      {"OPTION other", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Other(), Scope::Open); }, EFI_IFR_ONE_OF_OPTION_OP, 6, true},
      {"OPTION undefined", Ctx::OneOf, [](auto &B) { B.Option(6, 0, IfrValue::Undefined()); }, EFI_IFR_ONE_OF_OPTION_OP, 6, false},
      {"ORDERED_LIST", Ctx::Form, [&](auto &B) { B.OrderedList(Q, 8); }, EFI_IFR_ORDERED_LIST_OP, 15, true},
      {"CHECKBOX", Ctx::Form, [&](auto &B) { B.Checkbox(Q); }, EFI_IFR_CHECKBOX_OP, 14, false},
      {"STRING", Ctx::Form, [&](auto &B) { B.String(Q, 1, 9); }, EFI_IFR_STRING_OP, 16, false},
      {"PASSWORD", Ctx::Form, [&](auto &B) { B.Password(Q, 1, 9, Scope::Open); }, EFI_IFR_PASSWORD_OP, 17, true},
      {"DATE", Ctx::Form, [&](auto &B) { B.Date(Q); }, EFI_IFR_DATE_OP, 14, false},
      {"TIME", Ctx::Form, [&](auto &B) { B.Time(Q); }, EFI_IFR_TIME_OP, 14, false},
      {"ACTION", Ctx::Form, [&](auto &B) { B.Action(Q); }, EFI_IFR_ACTION_OP, 13, false},
      {"ACTION config", Ctx::Form, [&](auto &B) { B.Action(Q, 9); }, EFI_IFR_ACTION_OP, 15, false},
      {"REF", Ctx::Form, [&](auto &B) { B.Ref(Q, 2); }, EFI_IFR_REF_OP, 15, false},
      {"REF2", Ctx::Form, [&](auto &B) { B.Ref2(Q, 2, 3); }, EFI_IFR_REF_OP, 17, false},
      {"REF3", Ctx::Form, [&](auto &B) { B.Ref3(Q, 2, 3, kFs); }, EFI_IFR_REF_OP, 33, false},
      {"REF4", Ctx::Form, [&](auto &B) { B.Ref4(Q, 2, 3, kFs, 4); }, EFI_IFR_REF_OP, 35, false},
      {"REF5", Ctx::Form, [&](auto &B) { B.Ref5(Q); }, EFI_IFR_REF_OP, 13, false},
      {"DEFAULT u8", Ctx::Question, [](auto &B) { B.Default(0, IfrValue::U8(1)); }, EFI_IFR_DEFAULT_OP, 6, false},
      {"DEFAULT u64", Ctx::Question, [](auto &B) { B.Default(0, IfrValue::U64(1)); }, EFI_IFR_DEFAULT_OP, 13, false},
      {"DEFAULT buffer", Ctx::Question, [](auto &B) { B.Default(0, IfrValue::Buffer(Bytes(30, 1))); }, EFI_IFR_DEFAULT_OP, 35, false},
      {"DEFAULT expr", Ctx::Question, [](auto &B) { B.DefaultExpr(1, EFI_IFR_TYPE_OTHER); }, EFI_IFR_DEFAULT_OP, 5, true},
      {"VALUE", Ctx::Question, [](auto &B) { B.Value(); }, EFI_IFR_VALUE_OP, 2, true},
      {"READ", Ctx::Question, [](auto &B) { B.Read(); }, EFI_IFR_READ_OP, 2, true},
      {"WRITE", Ctx::Question, [](auto &B) { B.Write(); }, EFI_IFR_WRITE_OP, 2, true},
      {"RULE", Ctx::Form, [](auto &B) { B.Rule(1); }, EFI_IFR_RULE_OP, 3, true},
      {"SUPPRESS_IF", Ctx::Form, [](auto &B) { B.SuppressIf(); }, EFI_IFR_SUPPRESS_IF_OP, 2, true},
      {"GRAY_OUT_IF", Ctx::Form, [](auto &B) { B.GrayOutIf(); }, EFI_IFR_GRAY_OUT_IF_OP, 2, true},
      {"DISABLE_IF", Ctx::FormSet, [](auto &B) { B.DisableIf(); }, EFI_IFR_DISABLE_IF_OP, 2, true},
      {"INCONSISTENT_IF", Ctx::Question, [](auto &B) { B.InconsistentIf(9); }, EFI_IFR_INCONSISTENT_IF_OP, 4, true},
      {"NO_SUBMIT_IF", Ctx::Question, [](auto &B) { B.NoSubmitIf(9); }, EFI_IFR_NO_SUBMIT_IF_OP, 4, true},
      {"WARNING_IF", Ctx::Question, [](auto &B) { B.WarningIf(9, 3); }, EFI_IFR_WARNING_IF_OP, 5, true},
      {"EQ_ID_VAL", Ctx::Expr, [](auto &B) { B.EqIdVal(1, 2); }, EFI_IFR_EQ_ID_VAL_OP, 6, false},
      {"EQ_ID_ID", Ctx::Expr, [](auto &B) { B.EqIdId(1, 2); }, EFI_IFR_EQ_ID_ID_OP, 6, false},
      {"EQ_ID_VAL_LIST", Ctx::Expr, [](auto &B) { B.EqIdValList(1, {2, 3, 4}); }, EFI_IFR_EQ_ID_VAL_LIST_OP, 12, false},
      {"QUESTION_REF1", Ctx::Expr, [](auto &B) { B.QuestionRef1(1); }, EFI_IFR_QUESTION_REF1_OP, 4, false},
      {"QUESTION_REF2", Ctx::Expr, [](auto &B) { B.QuestionRef2(); }, EFI_IFR_QUESTION_REF2_OP, 2, false},
      {"QUESTION_REF3", Ctx::Expr, [](auto &B) { B.QuestionRef3(); }, EFI_IFR_QUESTION_REF3_OP, 2, false},
      {"QUESTION_REF3_2", Ctx::Expr, [](auto &B) { B.QuestionRef3(5); }, EFI_IFR_QUESTION_REF3_OP, 4, false},
      {"QUESTION_REF3_3", Ctx::Expr, [](auto &B) { B.QuestionRef3(5, kFs); }, EFI_IFR_QUESTION_REF3_OP, 20, false},
      {"RULE_REF", Ctx::Expr, [](auto &B) { B.RuleRef(1); }, EFI_IFR_RULE_REF_OP, 3, false},
      {"STRING_REF1", Ctx::Expr, [](auto &B) { B.StringRef1(1); }, EFI_IFR_STRING_REF1_OP, 4, false},
      {"STRING_REF2", Ctx::Expr, [](auto &B) { B.StringRef2(); }, EFI_IFR_STRING_REF2_OP, 2, false},
      {"UINT8", Ctx::Expr, [](auto &B) { B.Uint8(1); }, EFI_IFR_UINT8_OP, 3, false},
      {"UINT16", Ctx::Expr, [](auto &B) { B.Uint16(1); }, EFI_IFR_UINT16_OP, 4, false},
      {"UINT32", Ctx::Expr, [](auto &B) { B.Uint32(1); }, EFI_IFR_UINT32_OP, 6, false},
      {"UINT64", Ctx::Expr, [](auto &B) { B.Uint64(1); }, EFI_IFR_UINT64_OP, 10, false},
      {"TO_STRING", Ctx::Expr, [](auto &B) { B.ToString(1); }, EFI_IFR_TO_STRING_OP, 3, false},
      {"FIND", Ctx::Expr, [](auto &B) { B.Find(1); }, EFI_IFR_FIND_OP, 3, false},
      {"SPAN", Ctx::Expr, [](auto &B) { B.Span(1); }, EFI_IFR_SPAN_OP, 3, false},
      {"MATCH2", Ctx::Expr, [](auto &B) { B.Match2(kFs); }, EFI_IFR_MATCH2_OP, 18, false},
      {"SECURITY", Ctx::Expr, [](auto &B) { B.Security(kFs); }, EFI_IFR_SECURITY_OP, 18, false},
      {"GET", Ctx::Expr, [](auto &B) { B.Get(1, 2, EFI_IFR_TYPE_NUM_SIZE_8); }, EFI_IFR_GET_OP, 7, false},
      {"SET", Ctx::Expr, [](auto &B) { B.Set(1, 2, EFI_IFR_TYPE_NUM_SIZE_8); }, EFI_IFR_SET_OP, 7, false},
      {"MAP", Ctx::Expr, [](auto &B) { B.Map(); }, EFI_IFR_MAP_OP, 2, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    IfrBuilder B = Open(C.Where);
    size_t At = B.Offset(), Depth = B.Depth();
    C.Emit(B);
    ASSERT_EQ(B.Offset() - At, C.Length);
    EXPECT_EQ(B.Data()[At], C.Op);
    EXPECT_EQ(B.Data()[At + 1], C.Length | (C.Scope ? 0x80 : 0));
    EXPECT_EQ(B.Depth(), Depth + (C.Scope ? 1 : 0));
  }
}

TEST(IfrBuilderTest, TwoByteExpressionOpcodes) {
  using Fn = IfrBuilder &(IfrBuilder::*)();
  const std::pair<Fn, uint8_t> Cases[] = {
      {&IfrBuilder::True, EFI_IFR_TRUE_OP}, {&IfrBuilder::False, EFI_IFR_FALSE_OP}, {&IfrBuilder::One, EFI_IFR_ONE_OP},
      {&IfrBuilder::Zero, EFI_IFR_ZERO_OP}, {&IfrBuilder::Ones, EFI_IFR_ONES_OP},
      {&IfrBuilder::Undefined, EFI_IFR_UNDEFINED_OP}, {&IfrBuilder::Version, EFI_IFR_VERSION_OP},
      {&IfrBuilder::This, EFI_IFR_THIS_OP}, {&IfrBuilder::Dup, EFI_IFR_DUP_OP}, {&IfrBuilder::Length, EFI_IFR_LENGTH_OP},
      {&IfrBuilder::Not, EFI_IFR_NOT_OP}, {&IfrBuilder::BitwiseNot, EFI_IFR_BITWISE_NOT_OP},
      {&IfrBuilder::ToBoolean, EFI_IFR_TO_BOOLEAN_OP}, {&IfrBuilder::ToUint, EFI_IFR_TO_UINT_OP},
      {&IfrBuilder::ToLower, EFI_IFR_TO_LOWER_OP}, {&IfrBuilder::ToUpper, EFI_IFR_TO_UPPER_OP},
      {&IfrBuilder::And, EFI_IFR_AND_OP}, {&IfrBuilder::Or, EFI_IFR_OR_OP}, {&IfrBuilder::Equal, EFI_IFR_EQUAL_OP},
      {&IfrBuilder::NotEqual, EFI_IFR_NOT_EQUAL_OP}, {&IfrBuilder::GreaterThan, EFI_IFR_GREATER_THAN_OP},
      {&IfrBuilder::GreaterEqual, EFI_IFR_GREATER_EQUAL_OP}, {&IfrBuilder::LessThan, EFI_IFR_LESS_THAN_OP},
      {&IfrBuilder::LessEqual, EFI_IFR_LESS_EQUAL_OP}, {&IfrBuilder::BitwiseAnd, EFI_IFR_BITWISE_AND_OP},
      {&IfrBuilder::BitwiseOr, EFI_IFR_BITWISE_OR_OP}, {&IfrBuilder::ShiftLeft, EFI_IFR_SHIFT_LEFT_OP},
      {&IfrBuilder::ShiftRight, EFI_IFR_SHIFT_RIGHT_OP}, {&IfrBuilder::Add, EFI_IFR_ADD_OP},
      {&IfrBuilder::Subtract, EFI_IFR_SUBTRACT_OP}, {&IfrBuilder::Multiply, EFI_IFR_MULTIPLY_OP},
      {&IfrBuilder::Divide, EFI_IFR_DIVIDE_OP}, {&IfrBuilder::Modulo, EFI_IFR_MODULO_OP},
      {&IfrBuilder::Catenate, EFI_IFR_CATENATE_OP}, {&IfrBuilder::Match, EFI_IFR_MATCH_OP},
      {&IfrBuilder::Conditional, EFI_IFR_CONDITIONAL_OP}, {&IfrBuilder::Mid, EFI_IFR_MID_OP},
      {&IfrBuilder::Token, EFI_IFR_TOKEN_OP}, {&IfrBuilder::QuestionRef2, EFI_IFR_QUESTION_REF2_OP},
      {&IfrBuilder::StringRef2, EFI_IFR_STRING_REF2_OP},
  };
  for (const auto &[Method, OpCode] : Cases) {
    IfrBuilder B = Open(Ctx::Expr);
    size_t At = B.Offset();
    (B.*Method)();
    EXPECT_EQ(Bytes(B.Data().begin() + (long)At, B.Data().end()), (Bytes{OpCode, 2})) << IfrOpName(OpCode);
  }
}

TEST(IfrBuilderTest, FormsetLevelFieldsSitWhereTheFormParserReadsThem) {
  IfrBuilder B;
  B.FormSet(kFs, 0x1234, 0x5678, {kSetupClass, kFs});
  Bytes Fs = Op(B.Data(), 0);
  EXPECT_EQ(U16(Fs, 18), 0x1234);
  EXPECT_EQ(U16(Fs, 20), 0x5678);
  EXPECT_EQ(Fs[22], 2);
  EXPECT_TRUE(GuidAt(Fs, 2, kFs));
  EXPECT_TRUE(GuidAt(Fs, 23, kSetupClass));
  EXPECT_TRUE(GuidAt(Fs, 39, kFs));

  size_t At = B.Offset();
  B.Class(0xA1B2);
  Bytes Class = Op(B.Data(), At);
  EXPECT_TRUE(GuidAt(Class, 2, X900_IFR_EXTENSION_GUID));
  EXPECT_EQ(Class[18], X900_IFR_EXT_CLASS);
  EXPECT_EQ(U16(Class, 19), 0xA1B2);
  At = B.Offset();
  B.SubClass(3);
  EXPECT_EQ(B.Data()[At + 18], X900_IFR_EXT_SUBCLASS);

  At = B.Offset();
  B.VarStore(kFs, 0x21, 0x300, "Setup");
  Bytes Vs = Op(B.Data(), At);
  EXPECT_TRUE(GuidAt(Vs, 2, kFs));
  EXPECT_EQ(U16(Vs, 18), 0x21);
  EXPECT_EQ(U16(Vs, 20), 0x300);
  EXPECT_EQ(std::string((const char *)Vs.data() + 22), "Setup");
  At = B.Offset();
  B.VarStoreEfi(0x22, kFs, 0x7, 0x40, "Lang");
  Bytes Ve = Op(B.Data(), At);
  EXPECT_EQ(U16(Ve, 2), 0x22);
  EXPECT_TRUE(GuidAt(Ve, 4, kFs));
  EXPECT_EQ(U32(Ve, 20), 7u);
  EXPECT_EQ(U16(Ve, 24), 0x40);
  EXPECT_EQ(std::string((const char *)Ve.data() + 26), "Lang");
  At = B.Offset();
  B.VarStoreNameValue(0x23, kFs);
  EXPECT_EQ(U16(B.Data(), At + 2), 0x23);
  EXPECT_TRUE(GuidAt(B.Data(), At + 4, kFs));

  At = B.Offset();
  B.FormMap(7, {{0x31, kFs}, {0x32, kSetupClass}});
  Bytes Fm = Op(B.Data(), At);
  EXPECT_EQ(U16(Fm, 2), 7);
  EXPECT_EQ(U16(Fm, 4), 0x31);
  EXPECT_TRUE(GuidAt(Fm, 6, kFs));
  EXPECT_EQ(U16(Fm, 22), 0x32);
  EXPECT_TRUE(GuidAt(Fm, 24, kSetupClass));
}

TEST(IfrBuilderTest, QuestionFieldsSitWhereTheFormParserReadsThem) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 2);
  IfrQuestion Q{.Prompt = 0x41, .Help = 0x42, .Id = 0x43, .VarStore = 0x44, .VarOffset = 0x45, .Flags = 0x46};
  size_t At = B.Offset();
  B.Numeric(Q, EFI_IFR_NUMERIC_SIZE_2, 0x0102, 0x0304, 0x0506);
  Bytes N = Op(B.Data(), At);
  for (size_t K = 0; K < 5; K++) EXPECT_EQ(U16(N, 2 + 2 * K), 0x41 + K);
  EXPECT_EQ(N[12], 0x46);
  EXPECT_EQ(N[13], EFI_IFR_NUMERIC_SIZE_2);
  EXPECT_EQ(U16(N, 14), 0x0102);
  EXPECT_EQ(U16(N, 16), 0x0304);
  EXPECT_EQ(U16(N, 18), 0x0506);

  At = B.Offset();
  B.Ref4(Q, 0x51, 0x52, kFs, 0x53);
  Bytes R = Op(B.Data(), At);
  EXPECT_EQ(U16(R, 13), 0x51);
  EXPECT_EQ(U16(R, 15), 0x52);
  EXPECT_TRUE(GuidAt(R, 17, kFs));
  EXPECT_EQ(U16(R, 33), 0x53);

  At = B.Offset();
  B.Action(Q, 0x61);
  EXPECT_EQ(U16(B.Data(), At + 13), 0x61);
  At = B.Offset();
  B.ResetButton(0x71, 0x72, 0x73);
  EXPECT_EQ(U16(B.Data(), At + 6), 0x73);
  At = B.Offset();
  B.String(Q, 3, 30, EFI_IFR_STRING_MULTI_LINE);
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_STRING_OP, 16, 0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0, 0x45, 0, 0x46, 3, 30,
                                     EFI_IFR_STRING_MULTI_LINE}));
  At = B.Offset();
  B.Password(Q, 0x0102, 0x0304);
  EXPECT_EQ(U16(B.Data(), At + 13), 0x0102);
  EXPECT_EQ(U16(B.Data(), At + 15), 0x0304);

  At = B.Offset();
  B.OrderedList(Q, 9, EFI_IFR_NO_EMPTY_SET);
  EXPECT_EQ(B.Data()[At + 13], 9);
  EXPECT_EQ(B.Data()[At + 14], EFI_IFR_NO_EMPTY_SET);
}

TEST(IfrBuilderTest, ValueAndExpressionFieldsSitWhereTheEvaluatorReadsThem) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 2).OrderedList({.Id = 1}, 4);
  size_t At = B.Offset();
  B.Option(0x81, EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG, IfrValue::U32(0xA0B0C0D0));
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_ONE_OF_OPTION_OP, 10, 0x81, 0, 0x30, EFI_IFR_TYPE_NUM_SIZE_32, 0xD0,
                                     0xC0, 0xB0, 0xA0}));
  At = B.Offset();
  B.Default(0x20, IfrValue::Date(2024, 12, 31));
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_DEFAULT_OP, 9, 0x20, 0, EFI_IFR_TYPE_DATE, 0xE8, 0x07, 12, 31}));
  At = B.Offset();
  B.Default(1, IfrValue::Ref(0x91, 0x92, kFs, 0x93));
  Bytes D = Op(B.Data(), At);
  EXPECT_EQ(D[4], EFI_IFR_TYPE_REF);
  EXPECT_EQ(U16(D, 5), 0x91);
  EXPECT_EQ(U16(D, 7), 0x92);
  EXPECT_TRUE(GuidAt(D, 9, kFs));
  EXPECT_EQ(U16(D, 25), 0x93);
  B.End();  // ORDERED_LIST

  B.SuppressIf();
  At = B.Offset();
  B.EqIdValList(0xA1, {0xB1, 0xB2});
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_EQ_ID_VAL_LIST_OP, 10, 0xA1, 0, 2, 0, 0xB1, 0, 0xB2, 0}));
  At = B.Offset();
  B.Get(0xC1, 0xC2, EFI_IFR_TYPE_NUM_SIZE_16);
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_GET_OP, 7, 0xC1, 0, 0xC2, 0, EFI_IFR_TYPE_NUM_SIZE_16}));
  At = B.Offset();
  B.Uint64(0x0102030405060708ull);
  EXPECT_EQ(Op(B.Data(), At), (Bytes{EFI_IFR_UINT64_OP, 10, 8, 7, 6, 5, 4, 3, 2, 1}));
  At = B.Offset();
  B.QuestionRef3(0xD1, kFs);
  EXPECT_EQ(U16(B.Data(), At + 2), 0xD1);
  EXPECT_TRUE(GuidAt(B.Data(), At + 4, kFs));
}

TEST(IfrBuilderTest, ScopeMistakesAreReportedAtOnce) {
  const IfrQuestion Q{.Id = 1};
  struct Case {
    const char *Message;
    std::function<void(IfrBuilder &)> Build;
  } Cases[] = {
      {"End() without an open scope", [](auto &B) { B.End(); }},
      {"End(FORM) would close the ONE_OF opened at offset",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).End(EFI_IFR_FORM_OP); }},
      {"FORM_SET must be at the top level, not inside FORM_SET", [](auto &B) { B.FormSet(kFs, 1, 2).FormSet(kFs, 1, 2); }},
      {"FORM belongs in a formset, outside its forms", [](auto &B) { B.Form(1, 2); }},
      {"FORM belongs in a formset, outside its forms", [](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).Form(2, 3); }},
      {"VARSTORE belongs in a formset", [](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).VarStore(kFs, 1, 1, "S"); }},
      {"CHECKBOX must be inside a FORM or FORM_MAP", [&](auto &B) { B.FormSet(kFs, 1, 2).Checkbox(Q); }},
      {"CHECKBOX cannot be inside the ONE_OF opened at offset",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).Checkbox(Q); }},
      {"ONE_OF_OPTION must be inside a ONE_OF or ORDERED_LIST",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).Checkbox(Q, 0, Scope::Open).Option(1, 0, IfrValue::U8(0)); }},
      {"GUID must be inside a CHECKBOX's scope", [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).SwitchCheckbox(); }},
      {"DEFAULT must be inside a question's scope", [](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).Default(0, IfrValue::U8(0)); }},
      {"REFRESH must be inside a question's scope", [](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).Refresh(1); }},
      {"EQ_ID_VAL is an expression", [](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).EqIdVal(1, 1); }},
      {"TRUE is an expression", [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).SuppressIf().OneOf(Q, 0).True(); }},
      {"SUPPRESS_IF must be inside a FORM_SET", [](auto &B) { B.SuppressIf(); }},
      {"a FORM_SET holds at most 3 class GUIDs", [](auto &B) { B.FormSet(kFs, 1, 2, {kFs, kFs, kFs, kFs}); }},
      {"a FORM_MAP needs at least one method", [](auto &B) { B.FormSet(kFs, 1, 2).FormMap(1, {}); }},
      {"FORM_MAP would be 130 bytes", [](auto &B) { B.FormSet(kFs, 1, 2).FormMap(1, std::vector<IfrFormMapMethod>(7)); }},
      {"EQ_ID_VAL_LIST would be 128 bytes",
       [](auto &B) { B.FormSet(kFs, 1, 2).SuppressIf().EqIdValList(1, std::vector<uint16_t>(61, 1)); }},
      {"EQ_ID_VAL_LIST needs at least one value", [](auto &B) { B.FormSet(kFs, 1, 2).SuppressIf().EqIdValList(1, {}); }},
      {"VARSTORE name 'caf\xC3\xA9' must be printable ASCII",
       [](auto &B) { B.FormSet(kFs, 1, 2).VarStore(kFs, 1, 1, "caf\xC3\xA9"); }},
      {"ONE_OF bounds do not fit its 1-byte size", [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0, 0, 256); }},
      {"NUMERIC bounds do not fit its 2-byte size",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).Numeric(Q, EFI_IFR_NUMERIC_SIZE_2, 0, 0x10000); }},
      {"STRING minimum size is above its maximum", [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).String(Q, 5, 4); }},
      {"an option value of type 0 carries 1 bytes, not 2",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).Option(1, 0, IfrValue{0, {1, 2}}); }},
      {"a default value of type 5 carries 3 bytes, not 0",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).Default(0, IfrValue{EFI_IFR_TYPE_TIME, {}}); }},
      {"DEFAULT would be 128 bytes",
       [&](auto &B) { B.FormSet(kFs, 1, 2).Form(1, 2).OneOf(Q, 0).Default(0, IfrValue::Buffer(Bytes(123))); }},
  };
  for (const Case &C : Cases) {
    IfrBuilder B;
    try {
      C.Build(B);
      ADD_FAILURE() << "no error for: " << C.Message;
    } catch (const Error &E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
      EXPECT_EQ(std::string(E.what()).rfind("IFR at offset ", 0), 0u) << E.what();
    }
  }
}

TEST(IfrBuilderTest, AFailedCallLeavesTheOpcodesAsTheyWere) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 2);
  Bytes Before = B.Data();
  EXPECT_THROW(B.FormMap(1, std::vector<IfrFormMapMethod>(7)), Error);
  EXPECT_THROW(B.Option(1, 0, IfrValue::U8(0)), Error);
  EXPECT_EQ(B.Data(), Before);
  EXPECT_EQ(B.Depth(), 2u);
}

TEST(IfrBuilderTest, OpenScopesKeepThePackageBack) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 2).SuppressIf().True();
  try {
    B.Package();
    ADD_FAILURE();
  } catch (const Error &E) {
    EXPECT_NE(std::string(E.what()).find("the SUPPRESS_IF opened at offset 45 is not closed (3 scopes open)"),
              std::string::npos)
        << E.what();
  }
  B.End().End();
  EXPECT_THROW(B.Ifr(), Error);
  B.End();
  EXPECT_NO_THROW(B.Ifr());
}

TEST(IfrBuilderTest, LongestOpcodesFitExactly) {
  IfrBuilder B;
  B.FormSet(kFs, 1, 2).Form(1, 2).OneOf({.Id = 1}, 0);
  size_t At = B.Offset();
  B.Default(0, IfrValue::Buffer(Bytes(122, 0xAB)));  // 5 + 122 = 127 bytes
  EXPECT_EQ(B.Data()[At + 1], 127);
  B.End().End().SuppressIf();
  At = B.Offset();
  B.EqIdValList(1, std::vector<uint16_t>(60, 7));  // 6 + 120 = 126 bytes
  EXPECT_EQ(B.Data()[At + 1], 126);
}

TEST(IfrBuilderTest, OpAndRawBypassThePlacementChecks) {
  IfrBuilder B;
  B.Op(EFI_IFR_FORM_OP, {1, 0, 2, 0}, Scope::Open).Op(0x7F, {9}).End().Raw({EFI_IFR_END_OP, 2});
  EXPECT_EQ(B.Data(), (Bytes{EFI_IFR_FORM_OP, 0x86, 1, 0, 2, 0, 0x7F, 3, 9, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2}));
  EXPECT_EQ(B.Depth(), 0u);
  EXPECT_THROW(B.Op(1, Bytes(126)), Error);
}

TEST(IfrBuilderTest, SampleFormsetIsBalancedAndValid) {
  Bytes Ifr = BuildSampleFormSet().Ifr();
  size_t Opcodes = 0;
  EXPECT_EQ(WalkDepth(Ifr, &Opcodes), 0);
  EXPECT_GT(Opcodes, 150u);
  Bytes P = BuildSampleFormSet().Package();
  EXPECT_EQ(host::hii::ValidateFormsPackage(P.data(), P.size()), EFI_SUCCESS);
  // Every opcode number from FORM to MATCH2 appears, except RULE's twin ends.
  std::vector<bool> Seen(0x65);
  for (size_t At = 0; At < Ifr.size(); At += Ifr[At + 1] & 0x7F)
    if (Ifr[At] < Seen.size()) Seen[Ifr[At]] = true;
  for (uint8_t Op = EFI_IFR_FORM_OP; Op <= EFI_IFR_MATCH2_OP; Op++)
    EXPECT_TRUE(Seen[Op]) << IfrOpName(Op) << " is not used by the sample";
}

TEST(IfrBuilderTest, OpNamesCoverEveryOpcode) {
  EXPECT_EQ(IfrOpName(EFI_IFR_FORM_SET_OP), "FORM_SET");
  EXPECT_EQ(IfrOpName(EFI_IFR_MATCH2_OP), "MATCH2");
  EXPECT_EQ(IfrOpName(EFI_IFR_END_OP), "END");
  EXPECT_EQ(IfrOpName(0), "0x00");
  EXPECT_EQ(IfrOpName(0xA5), "0xA5");
}

}  // namespace
}  // namespace hiitool
