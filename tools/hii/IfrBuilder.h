// Builds IFR opcodes and forms packages for simulated drivers, tests and the
// board's formsets. Every method appends one opcode with its correct length;
// opcodes that open a scope are closed by End(), and a scope left open, an End
// without a scope or an opcode in a place the IFR does not allow is an Error
// thrown at once, so a builder never hands out a malformed package.
//
//   IfrBuilder B;
//   B.FormSet(kFormSetGuid, STR_TITLE, STR_HELP);
//   B.VarStore(kSetupGuid, 1, sizeof(SetupData), "Setup");
//   B.Form(1, STR_MAIN);
//   B.OneOf({.Prompt = STR_MODE, .Help = STR_MODE_HELP, .Id = 0x100, .VarStore = 1, .VarOffset = 4},
//           EFI_IFR_NUMERIC_SIZE_1)
//       .Option(STR_OFF, EFI_IFR_OPTION_DEFAULT, IfrValue::U8(0))
//       .Option(STR_ON, 0, IfrValue::U8(1))
//       .End();
//   B.SuppressIf().EqIdVal(0x100, 0).Checkbox(Q, 0).End();
//   B.End();  // FORM
//   B.End();  // FORM_SET
//   Bytes Package = B.Package();
#pragma once
#include <string>
#include <vector>

#include "HiiBytes.h"
#include "IfrExtensions.h"

namespace hiitool {

// Whether an opcode that may have a scope opens one (closed by End()).
enum class Scope : bool { None, Open };

// A typed value of ONE_OF_OPTION and DEFAULT: the type byte and the bytes that
// type carries (1 for 8-bit numbers and booleans, 3 time, 4 date, 22 a
// reference, any number for a buffer, none for "other" and undefined).
struct IfrValue {
  uint8_t Type = EFI_IFR_TYPE_NUM_SIZE_8;
  Bytes Data;

  static IfrValue U8(uint8_t V);
  static IfrValue U16(uint16_t V);
  static IfrValue U32(uint32_t V);
  static IfrValue U64(uint64_t V);
  static IfrValue Bool(bool V);
  static IfrValue Time(uint8_t Hour, uint8_t Minute, uint8_t Second);
  static IfrValue Date(uint16_t Year, uint8_t Month, uint8_t Day);
  static IfrValue String(EFI_STRING_ID Id);
  static IfrValue Action(EFI_STRING_ID Id);
  static IfrValue Ref(EFI_QUESTION_ID Question, EFI_FORM_ID Form, const EFI_GUID &FormSet, EFI_STRING_ID DevicePath);
  static IfrValue Buffer(const Bytes &Data);
  static IfrValue Other();  // given by an expression in the opcode's scope
  static IfrValue Undefined();
};

// The question header every question opcode starts with.
struct IfrQuestion {
  EFI_STRING_ID Prompt = 0;
  EFI_STRING_ID Help = 0;
  EFI_QUESTION_ID Id = 0;
  EFI_VARSTORE_ID VarStore = 0;
  uint16_t VarOffset = 0;  // byte offset in a buffer store; the value's name string id in a name/value store
  uint8_t Flags = 0;       // EFI_IFR_FLAG_*
};

struct IfrFormMapMethod {
  EFI_STRING_ID Title = 0;
  EFI_GUID Method{};
};

class IfrBuilder {
 public:
  static constexpr size_t kMaxOpcodeLength = 0x7F;

  // Formsets and forms (all open a scope).
  IfrBuilder &FormSet(const EFI_GUID &Guid, EFI_STRING_ID Title, EFI_STRING_ID Help,
                      const std::vector<EFI_GUID> &ClassGuids = {EFI_HII_PLATFORM_SETUP_FORMSET_GUID});
  IfrBuilder &Form(EFI_FORM_ID Id, EFI_STRING_ID Title);
  IfrBuilder &FormMap(EFI_FORM_ID Id, const std::vector<IfrFormMapMethod> &Methods);

  // Closes the innermost scope; the second form first checks which opcode
  // opened it.
  IfrBuilder &End();
  IfrBuilder &End(uint8_t OpenedBy);

  // Variable and default stores (formset level; VARSTORE_DEVICE anywhere).
  IfrBuilder &VarStore(const EFI_GUID &Guid, EFI_VARSTORE_ID Id, uint16_t Size, const std::string &Name);
  IfrBuilder &VarStoreEfi(EFI_VARSTORE_ID Id, const EFI_GUID &Guid, uint32_t Attributes, uint16_t Size,
                          const std::string &Name);
  IfrBuilder &VarStoreNameValue(EFI_VARSTORE_ID Id, const EFI_GUID &Guid);
  IfrBuilder &VarStoreDevice(EFI_STRING_ID DevicePath);
  IfrBuilder &DefaultStore(EFI_STRING_ID Name, EFI_DEFAULT_ID Id);

  // GUID opcodes: any GUID with its data; the formset's class and subclass;
  // the switch look of the checkbox whose scope it is in.
  IfrBuilder &Guid(const EFI_GUID &Guid, const Bytes &Data = {}, Scope S = Scope::None);
  IfrBuilder &Class(uint16_t Class);
  IfrBuilder &SubClass(uint16_t SubClass);
  IfrBuilder &SwitchCheckbox();

  // Statements (inside a form).
  IfrBuilder &Subtitle(EFI_STRING_ID Prompt, EFI_STRING_ID Help, uint8_t Flags = 0, Scope S = Scope::None);
  IfrBuilder &Text(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_STRING_ID TextTwo = 0, Scope S = Scope::None);
  IfrBuilder &ResetButton(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_DEFAULT_ID DefaultId, Scope S = Scope::None);
  IfrBuilder &Image(EFI_IMAGE_ID Id);
  IfrBuilder &Animation(EFI_ANIMATION_ID Id);
  IfrBuilder &Locked();
  IfrBuilder &ModalTag();
  IfrBuilder &Refresh(uint8_t Interval);
  IfrBuilder &RefreshId(const EFI_GUID &EventGroup);

  // Questions (inside a form). ONE_OF and ORDERED_LIST always open a scope,
  // which holds their options. Min, Max and Step of ONE_OF and NUMERIC are
  // written as wide as the size bits of Flags say and must fit that width.
  IfrBuilder &OneOf(const IfrQuestion &Q, uint8_t Flags, uint64_t Min = 0, uint64_t Max = 0, uint64_t Step = 0);
  IfrBuilder &Option(EFI_STRING_ID Text, uint8_t Flags, const IfrValue &Value, Scope S = Scope::None);
  IfrBuilder &OrderedList(const IfrQuestion &Q, uint8_t MaxContainers, uint8_t Flags = 0);
  IfrBuilder &Checkbox(const IfrQuestion &Q, uint8_t Flags = 0, Scope S = Scope::None);
  IfrBuilder &Numeric(const IfrQuestion &Q, uint8_t Flags, uint64_t Min, uint64_t Max, uint64_t Step = 0,
                      Scope S = Scope::None);
  IfrBuilder &String(const IfrQuestion &Q, uint8_t MinSize, uint8_t MaxSize, uint8_t Flags = 0, Scope S = Scope::None);
  IfrBuilder &Password(const IfrQuestion &Q, uint16_t MinSize, uint16_t MaxSize, Scope S = Scope::None);
  IfrBuilder &Date(const IfrQuestion &Q, uint8_t Flags = 0, Scope S = Scope::None);
  IfrBuilder &Time(const IfrQuestion &Q, uint8_t Flags = 0, Scope S = Scope::None);
  IfrBuilder &Action(const IfrQuestion &Q, Scope S = Scope::None);  // 13 bytes, no configuration string
  IfrBuilder &Action(const IfrQuestion &Q, EFI_STRING_ID Config, Scope S = Scope::None);
  IfrBuilder &Ref(const IfrQuestion &Q, EFI_FORM_ID Form, Scope S = Scope::None);
  IfrBuilder &Ref2(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Question, Scope S = Scope::None);
  IfrBuilder &Ref3(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Question, const EFI_GUID &FormSet,
                   Scope S = Scope::None);
  IfrBuilder &Ref4(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Question, const EFI_GUID &FormSet,
                   EFI_STRING_ID DevicePath, Scope S = Scope::None);
  IfrBuilder &Ref5(const IfrQuestion &Q, Scope S = Scope::None);  // the target is the question's value

  // Defaults and values inside a question's scope. DefaultExpr, Value, Read
  // and Write open a scope: DefaultExpr holds a Value, the others an
  // expression.
  IfrBuilder &Default(EFI_DEFAULT_ID Id, const IfrValue &Value);
  IfrBuilder &DefaultExpr(EFI_DEFAULT_ID Id, uint8_t Type);
  IfrBuilder &Value();
  IfrBuilder &Read();
  IfrBuilder &Write();
  IfrBuilder &Rule(uint8_t RuleId);  // opens a scope holding an expression

  // Conditions: each opens a scope whose first content is its expression.
  IfrBuilder &SuppressIf();
  IfrBuilder &GrayOutIf();
  IfrBuilder &DisableIf();
  IfrBuilder &InconsistentIf(EFI_STRING_ID Error);
  IfrBuilder &NoSubmitIf(EFI_STRING_ID Error);
  IfrBuilder &WarningIf(EFI_STRING_ID Warning, uint8_t TimeOut = 0);

  // Expression opcodes (inside a condition, VALUE, RULE, READ, WRITE or MAP).
  IfrBuilder &EqIdVal(EFI_QUESTION_ID Question, uint16_t Value);
  IfrBuilder &EqIdId(EFI_QUESTION_ID Question1, EFI_QUESTION_ID Question2);
  IfrBuilder &EqIdValList(EFI_QUESTION_ID Question, const std::vector<uint16_t> &Values);
  IfrBuilder &QuestionRef1(EFI_QUESTION_ID Question);
  IfrBuilder &QuestionRef2();
  IfrBuilder &QuestionRef3();
  IfrBuilder &QuestionRef3(EFI_STRING_ID DevicePath);
  IfrBuilder &QuestionRef3(EFI_STRING_ID DevicePath, const EFI_GUID &FormSet);
  IfrBuilder &RuleRef(uint8_t RuleId);
  IfrBuilder &StringRef1(EFI_STRING_ID Id);
  IfrBuilder &StringRef2();
  IfrBuilder &Uint8(uint8_t V);
  IfrBuilder &Uint16(uint16_t V);
  IfrBuilder &Uint32(uint32_t V);
  IfrBuilder &Uint64(uint64_t V);
  IfrBuilder &True();
  IfrBuilder &False();
  IfrBuilder &One();
  IfrBuilder &Zero();
  IfrBuilder &Ones();
  IfrBuilder &Undefined();
  IfrBuilder &Version();
  IfrBuilder &This();
  IfrBuilder &Dup();
  IfrBuilder &Length();
  IfrBuilder &Not();
  IfrBuilder &BitwiseNot();
  IfrBuilder &ToBoolean();
  IfrBuilder &ToUint();
  IfrBuilder &ToLower();
  IfrBuilder &ToUpper();
  IfrBuilder &ToString(uint8_t Format);
  IfrBuilder &And();
  IfrBuilder &Or();
  IfrBuilder &Equal();
  IfrBuilder &NotEqual();
  IfrBuilder &GreaterThan();
  IfrBuilder &GreaterEqual();
  IfrBuilder &LessThan();
  IfrBuilder &LessEqual();
  IfrBuilder &BitwiseAnd();
  IfrBuilder &BitwiseOr();
  IfrBuilder &ShiftLeft();
  IfrBuilder &ShiftRight();
  IfrBuilder &Add();
  IfrBuilder &Subtract();
  IfrBuilder &Multiply();
  IfrBuilder &Divide();
  IfrBuilder &Modulo();
  IfrBuilder &Catenate();
  IfrBuilder &Match();
  IfrBuilder &Match2(const EFI_GUID &SyntaxType);
  IfrBuilder &Conditional();
  IfrBuilder &Find(uint8_t Format);
  IfrBuilder &Mid();
  IfrBuilder &Token();
  IfrBuilder &Span(uint8_t Flags);
  IfrBuilder &Security(const EFI_GUID &Permissions);
  IfrBuilder &Get(EFI_VARSTORE_ID VarStore, uint16_t VarOffsetOrName, uint8_t VarStoreType);
  IfrBuilder &Set(EFI_VARSTORE_ID VarStore, uint16_t VarOffsetOrName, uint8_t VarStoreType);
  IfrBuilder &Map();  // opens a scope of (match, result) expression pairs

  // Any opcode with the given payload, without checking where it goes; its
  // scope is still tracked. For opcodes this builder has no method for.
  IfrBuilder &Op(uint8_t OpCode, const Bytes &Payload = {}, Scope S = Scope::None);
  // Bytes appended as they are, with no checks at all: for malformed input in
  // tests of the parsers.
  IfrBuilder &Raw(const Bytes &Data);

  // Offset the next opcode will have, from the first opcode.
  size_t Offset() const { return Data_.size(); }
  // Number of scopes open now.
  size_t Depth() const { return Scopes_.size(); }
  // The opcodes so far, open scopes or not.
  const Bytes &Data() const { return Data_; }

  // The finished opcodes, and the forms package around them. Both throw Error
  // while a scope is open.
  Bytes Ifr() const;
  Bytes Package() const;

 private:
  struct OpenScope {
    uint8_t OpCode;
    size_t Offset;
  };
  // Where an opcode may go: at the top level; directly in the formset (not
  // in a form); anywhere in the formset; in a form; in a question's scope;
  // in a ONE_OF or ORDERED_LIST; in a CHECKBOX; where an expression goes.
  enum class Place { TopLevel, FormSetLevel, InFormSet, Form, Question, OptionHolder, Checkbox, Expression, Free };

  IfrBuilder &Emit(uint8_t OpCode, const Bytes &Payload, Scope S, Place Where);
  IfrBuilder &Expr(uint8_t OpCode, const Bytes &Payload = {});
  IfrBuilder &Question(uint8_t OpCode, const IfrQuestion &Q, const Bytes &Rest, Scope S);
  void Check(uint8_t OpCode, Place Where) const;
  bool Inside(uint8_t OpCode) const;
  const OpenScope *NearestQuestion() const;
  [[noreturn]] void Fail(const std::string &Message) const;

  Bytes Data_;
  std::vector<OpenScope> Scopes_;
};

// The name of an IFR opcode ("ONE_OF"), or "0x.." for one this file does not know.
std::string IfrOpName(uint8_t OpCode);

}  // namespace hiitool
