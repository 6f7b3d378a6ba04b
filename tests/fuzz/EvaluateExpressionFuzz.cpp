// Arbitrary bytes as an expression: after a SUPPRESS_IF, an INCONSISTENT_IF
// and a VALUE opener, as the expression of rule 1 and as a scope of their own.
// Every evaluation must end without reading past the input, leave both stacks
// as it found them and clear the check condition.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "StringPackage.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/UnicodeCollation.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormParser.h"
#include "engine/strings/HiiStrings.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ONE_OF 0x10 (1 byte at 0), NUMERIC 0x11 (2 bytes at 2), STRING 0x13 (4
// characters at 8).
const uint8_t kQuestions[] = {
    0x05, 17, 1, 0, 2, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    0x07, 20, 1, 0, 2, 0, 0x11, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0,
    0x1C, 16, 1, 0, 2, 0, 0x13, 0, 1, 0, 8, 0, 0, 0, 4, 0,
};

// Holds the simulated machine and the setup tables that the expression code reads. The tables are
// raw memory in 64-bit vectors, which keeps the structures copied into them aligned. One World
// serves all inputs, and Build rewrites its tables for each.
struct World {
  host::Machine M{host::MachineConfig{}};
  std::vector<uint64_t> Controls = std::vector<uint64_t>(64), Pages = std::vector<uint64_t>(64),
                        Variables = std::vector<uint64_t>(40), Formsets = std::vector<uint64_t>(8);
  std::vector<uint32_t> PageList = std::vector<uint32_t>(4);

  World() {
    DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable());
    host::InstallHiiServices();
    host::InstallUnicodeCollationProtocol();
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    // Size 6 counts the five letters and the ending zero.
    M.RuntimeServices()->SetVariable((CHAR16 *)u"PlatformLang", &Global, 7, 6, (VOID *)"en-US");
    // Registered once for the whole run, as kQuestions is static; the packages made from an input
    // come and go with it.
    RegisterExpressionPackage(kQuestions, sizeof kQuestions);
  }

  // Adds a new package list at each call, so the caller must remove the returned handle. The texts
  // vary in form: a word, a hex number, a truth value, and two with punctuation.
  EFI_HII_HANDLE AddStrings() {
    static const EFI_GUID Guid = {0x2C6E0D51, 0x3F70, 0x4B42, {0x9E, 0x8D, 0x7C, 0x6B, 0x5A, 0x49, 0x38, 0x27}};
    hiitool::LanguageStrings En;
    En.Language = "en-US";
    En.Strings = {{1, u"abc"}, {2, u"0x1F"}, {3, u"true"}, {4, u"a-b"}, {5, u"h*c"}};
    hiitool::Bytes List = hiitool::BuildStringPackageList(Guid, {En});
    EFI_HII_HANDLE H = nullptr;
    host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr, &H);
    return H;
  }

  CONTROL_INFO Head(EFI_HII_HANDLE H, uint16_t Type, uint16_t Id, const uint8_t *Op, const uint8_t *Cond) {
    CONTROL_INFO C{};
    C.HiiHandle = (UINT64)(UINTN)H;
    C.QuestionId = Id;
    C.ControlType = Type;
    C.PageIndex = 1;
    C.Opcode = (UINT64)(UINTN)Op;
    C.Condition = (UINT64)(UINTN)Cond;
    return C;
  }

  // Page 0 empty, page 1 with the three questions, a check entry on the
  // string question and rule 1; variable 0 holds the values.
  void Build(EFI_HII_HANDLE H, const uint8_t *Check, const uint8_t *Rule) {
    // The order matters: the fuzz entry fetches the check entry as control 3. The opcode pointers
    // step through kQuestions by opcode length, 17 and then 17 + 20 = 37.
    CONTROL_INFO List[] = {Head(H, CONTROL_TYPE_ONE_OF, 0x10, kQuestions, nullptr),
                           Head(H, CONTROL_TYPE_NUMERIC, 0x11, kQuestions + 17, nullptr),
                           Head(H, CONTROL_TYPE_STRING, 0x13, kQuestions + 37, nullptr),
                           Head(H, CONTROL_TYPE_INCONSISTENT_IF, 0x13, nullptr, Check),
                           Head(H, CONTROL_TYPE_RULE, 1, nullptr, Rule)};
    memcpy(Controls.data(), List, sizeof List);
    PAGE_INFO Empty{}, Page{};
    Page.HiiHandle = (UINT64)(UINTN)H;
    Page.PageIndex = 1;
    Page.ControlCount = 5;
    memcpy(Pages.data(), &Empty, sizeof Empty);
    // Page 1 starts at byte 40, the second offset in PageList. Its control offsets follow at byte
    // 72 and count bytes into Controls: 0, 64, 128, 192, 256.
    memcpy((uint8_t *)Pages.data() + 40, &Page, sizeof Page);
    for (uint32_t I = 0; I < 5; I++) ((uint32_t *)((uint8_t *)Pages.data() + 72))[I] = I * 64;
    PageList = {2, 0, 40, 0};
    VARIABLE_INFO V{};
    V.VarStoreId = 1;
    V.HiiHandle = (UINT64)(UINTN)H;
    // Must agree with the 16 bytes of the cache entry below, and covers the last question, which
    // ends at 8 + 4 * 2 = 16.
    V.Size = 16;
    ((uint32_t *)Variables.data())[0] = 1;
    ((uint32_t *)Variables.data())[1] = 8;
    memcpy((uint8_t *)Variables.data() + 8, &V, sizeof V);
    ((uint32_t *)Formsets.data())[0] = 1;
    ((uint32_t *)Formsets.data())[1] = 8;
    SetCurrentSetupTables((UINT8 *)Pages.data(), (SETUP_OFFSET_TABLE *)PageList.data(),
                          (SETUP_OFFSET_TABLE *)Variables.data(), (SETUP_OFFSET_TABLE *)Formsets.data(),
                          (UINT8 *)Controls.data());
    SETUP_VARIABLE_ARRAY &C = gVariableStore.SetupVariableCache;
    C.Count = 1;
    // Taken from the pool because FreeVariableCache releases it after each input.
    C.Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool(sizeof(SETUP_VARIABLE_ENTRY));
    C.Entries[0].Size = 16;
    C.Entries[0].Buffer = AllocateZeroPool(16);
    // Matches the question offsets: 3 at byte 0, 0x1234 at byte 2 with the low byte first, "hi" at
    // byte 8. The remaining bytes are zero and end the string.
    uint8_t Values[16] = {3, 0, 0x34, 0x12, 0, 0, 0, 0, 'h', 0, 'i', 0};
    memcpy(C.Entries[0].Buffer, Values, sizeof Values);
  }
};

World &TheWorld() {
  static World *W = new World();
  return *W;
}

// The opener and the input in an exact-size heap buffer, registered as a package.
Bytes Wrap(std::initializer_list<uint8_t> Opener, const uint8_t *Data, size_t Size) {
  Bytes B(Opener);
  B.insert(B.end(), Data, Data + Size);
  return B;
}

void Check(bool Good) {
  if (!Good) std::abort();
}

// Evaluates Scope as the condition of a copy of Base, so the control in the shared table keeps its
// own condition. The result is ignored, since a refused expression is as good as an evaluated one;
// only the state left behind counts.
void EvaluateAt(const CONTROL_INFO &Base, const uint8_t *Scope) {
  CONTROL_INFO Copy = Base;
  Copy.Condition = (UINT64)(UINTN)Scope;
  EXPR_VALUE Result;
  UINTN Position = 0;
  EvaluateExpression(&Copy, &Result, &Position);
  Check(ValueDepth() == 0 && ScopeDepth() == 0 && gCurrentCheckCondition == nullptr);
}

}  // namespace

// Sets up strings, packages and tables, evaluates, then undoes it all, so that no input depends on
// an earlier one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  World &W = TheWorld();
  EFI_HII_HANDLE H = W.AddStrings();
  // The second byte of an opener is its length with the scope bit 0x80: 0x82 is a 2-byte header,
  // 0x84 a 4-byte one whose last two bytes are a zero string id.
  Bytes Suppress = Wrap({EFI_IFR_SUPPRESS_IF_OP, 0x82}, Data, Size);
  Bytes Inconsistent = Wrap({EFI_IFR_INCONSISTENT_IF_OP, 0x84, 0, 0}, Data, Size);
  Bytes Value = Wrap({EFI_IFR_VALUE_OP, 0x82}, Data, Size);
  Bytes Alone(Data, Data + Size);
  // Loops over pointers, since the address registered must be the one evaluated later. Only Alone
  // can be empty, when Size is 0.
  for (Bytes *B : {&Suppress, &Inconsistent, &Value, &Alone})
    if (!B->empty()) RegisterExpressionPackage(B->data(), B->size());
  // Rule 1 holds the bare input, so an input that refers to rule 1 can lead back to itself and
  // must still end.
  W.Build(H, Inconsistent.data(), Size != 0 ? Alone.data() : nullptr);

  PAGE_INFO *Page = nullptr;
  GetPageInfo(1, &Page);
  const CONTROL_INFO &Control = *GetPageControl(Page, 0);
  EvaluateAt(Control, Suppress.data());
  EvaluateAt(*GetPageControl(Page, 3), Inconsistent.data());
  EvaluateAt(Control, Value.data());
  if (Size != 0) EvaluateAt(Control, Alone.data());
  ConditionHeaderLength(Suppress.data());
  if (Size != 0) ConditionHeaderLength(Alone.data());
  EXPR_VALUE Result;
  EvaluateValueExpression(Value.data(), &Control, &Result);
  if (Size != 0) EvaluateValueExpression(Alone.data(), &Control, &Result);
  Check(ValueDepth() == 0);

  // The buffers die on return, so their addresses must leave the registry first.
  for (Bytes *B : {&Suppress, &Inconsistent, &Value, &Alone})
    if (!B->empty()) UnregisterExpressionPackage(B->data());
  FreeVariableCache();
  // The tables still point at this input's buffers and string handle, so they are withdrawn before
  // either goes away.
  SetCurrentSetupTables(nullptr, nullptr, nullptr, nullptr, nullptr);
  host::HiiDatabase()->RemovePackageList(host::HiiDatabase(), H);
  return 0;
}
