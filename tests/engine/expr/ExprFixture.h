// A machine with HII strings, the collation protocol and hand-built page,
// control and variable tables, for the expression evaluator's tests.
//
// Page 0 is an empty main page; page 1 holds the questions the expressions
// refer to, a check entry and two rules; page 2 (same handle) holds question
// 0x20; page 3 belongs to a second formset and holds its own question 0x10.
// Every question lives in variable 0; variable 4 is the GET/SET store.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "StringPackage.h"
#include "core/UnicodeCollation.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormParser.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace exprtest {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}
inline Bytes Op(uint8_t Code) { return {Code, 2}; }
inline Bytes Op8(uint8_t Code, uint8_t V) { return {Code, 3, V}; }
inline Bytes Op16(uint8_t Code, uint16_t V) { return {Code, 4, (uint8_t)V, (uint8_t)(V >> 8)}; }
inline Bytes U8(uint8_t V) { return Op8(EFI_IFR_UINT8_OP, V); }
inline Bytes U16(uint16_t V) { return Op16(EFI_IFR_UINT16_OP, V); }
inline Bytes U32(uint32_t V) {
  return {EFI_IFR_UINT32_OP, 6, (uint8_t)V, (uint8_t)(V >> 8), (uint8_t)(V >> 16), (uint8_t)(V >> 24)};
}
inline Bytes U64(uint64_t V) {
  Bytes B = {EFI_IFR_UINT64_OP, 10};
  for (int I = 0; I < 8; I++) B.push_back((uint8_t)(V >> (8 * I)));
  return B;
}
inline Bytes True() { return Op(EFI_IFR_TRUE_OP); }
inline Bytes False() { return Op(EFI_IFR_FALSE_OP); }
inline Bytes Str(uint16_t Id) { return Op16(EFI_IFR_STRING_REF1_OP, Id); }
inline Bytes Ref1(uint16_t Question) { return Op16(EFI_IFR_QUESTION_REF1_OP, Question); }
inline Bytes EqIdVal(uint16_t Q, uint16_t V) { return {EFI_IFR_EQ_ID_VAL_OP, 6, (uint8_t)Q, (uint8_t)(Q >> 8), (uint8_t)V, (uint8_t)(V >> 8)}; }
inline Bytes EqIdId(uint16_t A, uint16_t B) {
  return {EFI_IFR_EQ_ID_ID_OP, 6, (uint8_t)A, (uint8_t)(A >> 8), (uint8_t)B, (uint8_t)(B >> 8)};
}
inline Bytes EqIdValList(uint16_t Q, std::vector<uint16_t> Values, int CountOverride = -1) {
  uint16_t Count = CountOverride >= 0 ? (uint16_t)CountOverride : (uint16_t)Values.size();
  Bytes B = {EFI_IFR_EQ_ID_VAL_LIST_OP, 0, (uint8_t)Q, (uint8_t)(Q >> 8), (uint8_t)Count, (uint8_t)(Count >> 8)};
  for (uint16_t V : Values) B.insert(B.end(), {(uint8_t)V, (uint8_t)(V >> 8)});
  B[1] = (uint8_t)B.size();
  return B;
}
inline Bytes Ref3Guid(const EFI_GUID &G) {
  Bytes B = {EFI_IFR_QUESTION_REF3_OP, 20, 0, 0};
  const uint8_t *P = (const uint8_t *)&G;
  B.insert(B.end(), P, P + 16);
  return B;
}
inline Bytes End() { return Op(EFI_IFR_END_OP); }
// A scope opened by Code (2 bytes), the expression, its END.
inline Bytes Scope(uint8_t Code, const Bytes &Expr) { return Cat({{Code, 0x82}, Expr, End()}); }
inline Bytes Suppress(const Bytes &Expr) { return Scope(EFI_IFR_SUPPRESS_IF_OP, Expr); }

// A question opcode: prompt 1, help 2, the id, varstore 1, the offset, no flags, then Tail.
inline Bytes Question(uint8_t Code, uint16_t Id, uint16_t Offset, const Bytes &Tail) {
  Bytes B = {Code, 0, 1, 0, 2, 0, (uint8_t)Id, (uint8_t)(Id >> 8), 1, 0, (uint8_t)Offset, (uint8_t)(Offset >> 8), 0};
  B.insert(B.end(), Tail.begin(), Tail.end());
  B[1] = (uint8_t)B.size();
  return B;
}
// A NUMERIC of 1 << SizeBits bytes.
inline Bytes Numeric(uint16_t Id, uint16_t Offset, uint8_t SizeBits) {
  Bytes Tail = {SizeBits};
  Tail.resize(1 + 3 * (1u << SizeBits), 0);
  return Question(EFI_IFR_NUMERIC_OP, Id, Offset, Tail);
}
inline Bytes StringQuestion(uint16_t Id, uint16_t Offset, uint8_t MaxChars) {
  return Question(EFI_IFR_STRING_OP, Id, Offset, {0, MaxChars, 0});
}

inline const EFI_GUID kFormsetA = {0x6A3E1F20, 0x41C7, 0x4D2B, {0x9E, 0x11, 0x5C, 0x27, 0x80, 0x3B, 0xA4, 0x01}};
inline const EFI_GUID kFormsetB = {0x6A3E1F20, 0x41C7, 0x4D2B, {0x9E, 0x11, 0x5C, 0x27, 0x80, 0x3B, 0xA4, 0x02}};
inline const EFI_GUID kFormsetMain = {0x6A3E1F20, 0x41C7, 0x4D2B, {0x9E, 0x11, 0x5C, 0x27, 0x80, 0x3B, 0xA4, 0x03}};

// String ids of the test package.
enum : uint16_t {
  kAbc = 1, kAbcdef, kB, kAb, kCd, kHex1F, kText31, kTrueCap, kTrueLow, kFalseLow, kHello, kPattern, kDash, kABC,
  kDigits, kAz, kTooLong, kEmptyText, kMixed, kRanges, kLastString
};

class ExprTest : public EngineTest {
 protected:
  ExprTest() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    EXPECT_NE(host::InstallUnicodeCollationProtocol(), nullptr);
    SetPlatformLang("en-US");
    Handle = AddStrings();
    BuildIfr();
    BuildTables();
    BuildCache();
  }
  ~ExprTest() override {
    ResetValueStack();
    ResetScopeStack();
    SetCurrentSetupTables(nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void SetPlatformLang(const char *Code) {
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    EXPECT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 7, strlen(Code) + 1, (VOID *)Code),
              EFI_SUCCESS);
  }

  EFI_HII_HANDLE AddStrings() {
    static const EFI_GUID Guid = {0x1B5D9C40, 0x2E6F, 0x4A31, {0x8D, 0x7C, 0x6B, 0x5A, 0x49, 0x38, 0x27, 0x16}};
    hiitool::LanguageStrings En;
    En.Language = "en-US";
    En.Strings = {{kAbc, u"abc"},         {kAbcdef, u"abcdef"},   {kB, u"b"},
                  {kAb, u"ab"},           {kCd, u"cd"},           {kHex1F, u"0x1F"},
                  {kText31, u"31"},       {kTrueCap, u"True"},    {kTrueLow, u"true"},
                  {kFalseLow, u"false"},  {kHello, u"Hello World"}, {kPattern, u"h*w?rld"},
                  {kDash, u"-"},          {kABC, u"ABC"},         {kDigits, u"09"},
                  {kAz, u"az"},           {kTooLong, u"0x12345678901234567"}, {kEmptyText, u"x"},
                  {kMixed, u"a-b--c"},    {kRanges, u"AZaz"}};
    hiitool::Bytes List = hiitool::BuildStringPackageList(Guid, {En});
    EFI_HII_HANDLE H = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  nullptr, &H),
              EFI_SUCCESS);
    return H;
  }

  // The questions and the fixed scopes; the expressions under test are put
  // after them by Expr().
  void BuildIfr() {
    Package.reserve(1 << 16);
    Q10 = Add(Question(EFI_IFR_ONE_OF_OP, 0x10, 0, {0, 0, 0, 0}));
    Q11 = Add(Numeric(0x11, 2, 1));
    Q12 = Add(Numeric(0x12, 8, 3));
    Q13 = Add(StringQuestion(0x13, 16, 4));
    Q20 = Add(Numeric(0x20, 24, 0));
    Q10B = Add(Question(EFI_IFR_ONE_OF_OP, 0x10, 25, {0, 0, 0, 0}));
    // An inconsistent-if on the string question that uses THIS.
    Check = Add(Cat({{EFI_IFR_INCONSISTENT_IF_OP, 0x84, 9, 0}, Op(EFI_IFR_THIS_OP), Op(EFI_IFR_LENGTH_OP), U8(2),
                     Op(EFI_IFR_GREATER_THAN_OP), End()}));
    Rule5 = Add(Cat({{EFI_IFR_RULE_OP, 0x83, 5}, Ref1(0x11), U16(0x1234), Op(EFI_IFR_EQUAL_OP), End()})) + 3;
    Rule6 = Add(Cat({{EFI_IFR_RULE_OP, 0x83, 6}, Op8(EFI_IFR_RULE_REF_OP, 6), End()})) + 3;
    Rule7 = Add(Cat({{EFI_IFR_RULE_OP, 0x83, 7}, Op(EFI_IFR_ADD_OP), End()})) + 3;
    Rule8 = Add(Cat({{EFI_IFR_RULE_OP, 0x83, 8}, U8(100), End()})) + 3;
    ExprStart = Package.size();
  }
  size_t Add(const Bytes &B) {
    size_t At = Package.size();
    Package.insert(Package.end(), B.begin(), B.end());
    return At;
  }
  const uint8_t *At(size_t Offset) const { return Package.data() + Offset; }

  // Places an expression scope after the fixed IFR and registers the package
  // so that nothing past its end is read.
  const uint8_t *Expr(const Bytes &Scope) {
    Package.resize(ExprStart);
    Add(Scope);
    EXPECT_EQ(RegisterExpressionPackage(Package.data(), Package.size()), EFI_SUCCESS);
    return Package.data() + ExprStart;
  }

  CONTROL_INFO Head(uint16_t Type, uint16_t Question, uint16_t Page, size_t Opcode, size_t Condition) {
    CONTROL_INFO C{};
    C.HiiHandle = (UINT64)(UINTN)Handle;
    C.QuestionId = Question;
    C.ControlType = Type;
    C.PageIndex = Page;
    C.DestinationPage = 0xFFFF;
    C.Flags = CONTROL_FLAG_VALID;
    C.Opcode = Opcode == kNone ? 0 : (UINT64)(UINTN)At(Opcode);
    C.Condition = Condition == kNone ? 0 : (UINT64)(UINTN)At(Condition);
    return C;
  }
  static constexpr size_t kNone = ~(size_t)0;

  void BuildTables() {
    std::vector<std::vector<CONTROL_INFO>> Pages(4);
    Pages[1] = {Head(CONTROL_TYPE_ONE_OF, 0x10, 1, Q10, kNone),
                Head(CONTROL_TYPE_NUMERIC, 0x11, 1, Q11, kNone),
                Head(CONTROL_TYPE_NUMERIC, 0x12, 1, Q12, kNone),
                Head(CONTROL_TYPE_STRING, 0x13, 1, Q13, kNone),
                Head(CONTROL_TYPE_INCONSISTENT_IF, 0x13, 1, kNone, Check),
                Head(CONTROL_TYPE_RULE, 5, 1, kNone, Rule5),
                Head(CONTROL_TYPE_RULE, 6, 1, kNone, Rule6),
                Head(CONTROL_TYPE_RULE, 7, 1, kNone, Rule7),
                Head(CONTROL_TYPE_RULE, 8, 1, kNone, Rule8)};
    Pages[2] = {Head(CONTROL_TYPE_NUMERIC, 0x20, 2, Q20, kNone)};
    Pages[3] = {Head(CONTROL_TYPE_ONE_OF, 0x10, 3, Q10B, kNone)};
    const uint16_t FormsetOf[4] = {2, 0, 0, 1};

    Controls.assign(4096 / 8, 0);
    std::vector<std::vector<uint32_t>> Offsets(4);
    size_t Used = 0;
    for (size_t P = 0; P < Pages.size(); P++)
      for (const CONTROL_INFO &C : Pages[P]) {
        memcpy((uint8_t *)Controls.data() + Used, &C, sizeof C);
        Offsets[P].push_back((uint32_t)Used);
        Used += sizeof C;
      }

    PageBase.assign(4096 / 8, 0);
    PageList.assign(8, 0);
    PageList[0] = (uint32_t)Pages.size();
    size_t PageUsed = 0;
    for (size_t P = 0; P < Pages.size(); P++) {
      PAGE_INFO Info{};
      Info.HiiHandle = P == 0 ? 0 : (UINT64)(UINTN)Handle;
      Info.FormsetIndex = FormsetOf[P];
      Info.FormId = (uint16_t)P;
      Info.PageIndex = (uint16_t)P;
      Info.ControlCount = (uint32_t)Pages[P].size();
      uint8_t *Dest = (uint8_t *)PageBase.data() + PageUsed;
      memcpy(Dest, &Info, sizeof Info);
      if (!Offsets[P].empty()) memcpy(Dest + sizeof Info, Offsets[P].data(), Offsets[P].size() * 4);
      PageList[1 + P] = (uint32_t)PageUsed;
      PageUsed += (sizeof Info + Offsets[P].size() * 4 + 7) & ~(size_t)7;
    }

    // Five variables; 0 holds the questions, 4 is varstore 2.
    const uint32_t VariableCount = 5;
    Variables.assign((8 + 4 * VariableCount + VariableCount * sizeof(VARIABLE_INFO)) / 8 + 1, 0);
    uint8_t *VarTable = (uint8_t *)Variables.data();
    ((uint32_t *)VarTable)[0] = VariableCount;
    size_t VarFirst = (4 + 4 * VariableCount + 7) & ~(size_t)7;
    for (uint32_t I = 0; I < VariableCount; I++) {
      VARIABLE_INFO V{};
      V.VarStoreId = I == 0 ? 1 : (I == 4 ? 2 : 0x100 + I);
      V.HiiHandle = (UINT64)(UINTN)Handle;
      V.Size = I == 0 ? 32 : 16;
      V.Name[0] = (CHAR16)(u'A' + I);
      ((uint32_t *)VarTable)[1 + I] = (uint32_t)(VarFirst + I * sizeof V);
      memcpy(VarTable + VarFirst + I * sizeof V, &V, sizeof V);
    }

    Formsets.assign(32, 0);
    uint8_t *FsTable = (uint8_t *)Formsets.data();
    const EFI_GUID *Guids[3] = {&kFormsetA, &kFormsetB, &kFormsetMain};
    ((uint32_t *)FsTable)[0] = 3;
    for (uint32_t I = 0; I < 3; I++) {
      FORMSET_GUID_RECORD R{};
      R.FormsetGuid = *Guids[I];
      ((uint32_t *)FsTable)[1 + I] = 16 + I * (uint32_t)sizeof R;
      memcpy(FsTable + 16 + I * sizeof R, &R, sizeof R);
    }
    SetCurrentSetupTables((UINT8 *)PageBase.data(), (SETUP_OFFSET_TABLE *)PageList.data(),
                          (SETUP_OFFSET_TABLE *)Variables.data(), (SETUP_OFFSET_TABLE *)Formsets.data(),
                          (UINT8 *)Controls.data());
  }

  // The cache: Q10 = 3, Q11 = 0x1234, Q12 = 2^63 + 1, Q13 = "hi", Q20 = 9,
  // page 3's Q10 = 77; variable 4 holds 0x0102030405060708 at offset 4.
  void BuildCache() {
    SETUP_VARIABLE_ARRAY &C = gVariableStore.SetupVariableCache;
    C.Count = 5;
    C.Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool(sizeof(SETUP_VARIABLE_ENTRY) * C.Count);
    for (uint32_t I = 0; I < C.Count; I++) {
      C.Entries[I].Size = I == 0 ? 32 : 16;
      C.Entries[I].Buffer = AllocateZeroPool((UINTN)C.Entries[I].Size);
    }
    uint8_t *V = Var(0);
    V[0] = 3;
    V[2] = 0x34, V[3] = 0x12;
    uint64_t Big = 0x8000000000000001ull;
    memcpy(V + 8, &Big, 8);
    memcpy(V + 16, u"hi", 6);
    V[24] = 9;
    V[25] = 77;
    uint64_t Store = 0x0102030405060708ull;
    memcpy(Var(4) + 4, &Store, 8);
  }
  static uint8_t *Var(uint32_t Index) { return (uint8_t *)gVariableStore.SetupVariableCache.Entries[Index].Buffer; }

  CONTROL_INFO *Control(uint32_t Page, uint32_t Index) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(Page, &P), EFI_SUCCESS);
    return GetPageControl(P, Index);
  }

  // Evaluates Scope as the condition of a copy of question 0x10's control.
  EFI_STATUS Eval(const Bytes &ScopeBytes, EXPR_VALUE *Result, UINTN *Position = nullptr) {
    CONTROL_INFO Copy = *Control(1, 0);
    Copy.Condition = (UINT64)(UINTN)Expr(ScopeBytes);
    UINTN Ignored = 0;
    return EvaluateExpression(&Copy, Result, Position != nullptr ? Position : &Ignored);
  }

  std::u16string Text(uint16_t Id) {
    CHAR16 *S = GetStringInCurrentLanguage(Handle, Id, nullptr);
    if (S == nullptr) return u"<none>";
    std::u16string T((const char16_t *)S);
    FreePool(S);
    return T;
  }
  static uint64_t Number(const EXPR_VALUE &V) {
    uint64_t N;
    memcpy(&N, V.Value, 8);
    return N;
  }
  static uint16_t StringId(const EXPR_VALUE &V) { return (uint16_t)(V.Value[0] | (V.Value[1] << 8)); }

  EFI_HII_HANDLE Handle = nullptr;
  Bytes Package;
  size_t Q10 = 0, Q11 = 0, Q12 = 0, Q13 = 0, Q20 = 0, Q10B = 0, Check = 0, Rule5 = 0, Rule6 = 0, Rule7 = 0,
         Rule8 = 0, ExprStart = 0;
  std::vector<uint64_t> Controls, PageBase, Formsets, Variables;
  std::vector<uint32_t> PageList;
};

}  // namespace exprtest
