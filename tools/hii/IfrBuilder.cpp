#include "IfrBuilder.h"

#include "PackageList.h"

namespace hiitool {
namespace {

bool IsQuestionOp(uint8_t Op) {
  switch (Op) {
    case EFI_IFR_ONE_OF_OP: case EFI_IFR_CHECKBOX_OP: case EFI_IFR_NUMERIC_OP: case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP: case EFI_IFR_REF_OP: case EFI_IFR_DATE_OP: case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP: case EFI_IFR_ORDERED_LIST_OP:
      return true;
    default:
      return false;
  }
}

// Scopes whose content starts with (or is) an expression.
bool HoldsExpression(uint8_t Op) {
  switch (Op) {
    case EFI_IFR_SUPPRESS_IF_OP: case EFI_IFR_GRAY_OUT_IF_OP: case EFI_IFR_DISABLE_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP: case EFI_IFR_NO_SUBMIT_IF_OP: case EFI_IFR_WARNING_IF_OP:
    case EFI_IFR_VALUE_OP: case EFI_IFR_RULE_OP: case EFI_IFR_READ_OP: case EFI_IFR_WRITE_OP: case EFI_IFR_MAP_OP:
      return true;
    default:
      return false;
  }
}

Bytes Guid16(const EFI_GUID &G) {
  Bytes B;
  PutGuid(B, G);
  return B;
}

// A varstore name: printable ASCII, then NUL. False for any other character.
bool AppendAscii(Bytes &B, const std::string &Name) {
  for (char C : Name) {
    if ((unsigned char)C < 0x20 || (unsigned char)C > 0x7E) return false;
    B.push_back((uint8_t)C);
  }
  B.push_back(0);
  return true;
}

}  // namespace

IfrValue IfrValue::U8(uint8_t V) { return {EFI_IFR_TYPE_NUM_SIZE_8, {V}}; }
IfrValue IfrValue::U16(uint16_t V) {
  IfrValue R{EFI_IFR_TYPE_NUM_SIZE_16, {}};
  Put16(R.Data, V);
  return R;
}
IfrValue IfrValue::U32(uint32_t V) {
  IfrValue R{EFI_IFR_TYPE_NUM_SIZE_32, {}};
  Put32(R.Data, V);
  return R;
}
IfrValue IfrValue::U64(uint64_t V) {
  IfrValue R{EFI_IFR_TYPE_NUM_SIZE_64, {}};
  Put64(R.Data, V);
  return R;
}
IfrValue IfrValue::Bool(bool V) { return {EFI_IFR_TYPE_BOOLEAN, {(uint8_t)(V ? 1 : 0)}}; }
IfrValue IfrValue::Time(uint8_t Hour, uint8_t Minute, uint8_t Second) {
  return {EFI_IFR_TYPE_TIME, {Hour, Minute, Second}};
}
IfrValue IfrValue::Date(uint16_t Year, uint8_t Month, uint8_t Day) {
  IfrValue R{EFI_IFR_TYPE_DATE, {}};
  Put16(R.Data, Year);
  R.Data.push_back(Month);
  R.Data.push_back(Day);
  return R;
}
IfrValue IfrValue::String(EFI_STRING_ID Id) {
  IfrValue R{EFI_IFR_TYPE_STRING, {}};
  Put16(R.Data, Id);
  return R;
}
IfrValue IfrValue::Action(EFI_STRING_ID Id) {
  IfrValue R{EFI_IFR_TYPE_ACTION, {}};
  Put16(R.Data, Id);
  return R;
}
IfrValue IfrValue::Ref(EFI_QUESTION_ID Question, EFI_FORM_ID Form, const EFI_GUID &FormSet,
                       EFI_STRING_ID DevicePath) {
  IfrValue R{EFI_IFR_TYPE_REF, {}};
  Put16(R.Data, Question);
  Put16(R.Data, Form);
  PutGuid(R.Data, FormSet);
  Put16(R.Data, DevicePath);
  return R;
}
IfrValue IfrValue::Buffer(const Bytes &Data) { return {EFI_IFR_TYPE_BUFFER, Data}; }
IfrValue IfrValue::Other() { return {EFI_IFR_TYPE_OTHER, {}}; }
IfrValue IfrValue::Undefined() { return {EFI_IFR_TYPE_UNDEFINED, {}}; }

void IfrBuilder::Fail(const std::string &Message) const {
  throw Error("IFR at offset " + std::to_string(Data_.size()) + ": " + Message);
}

bool IfrBuilder::Inside(uint8_t OpCode) const {
  for (const OpenScope &S : Scopes_)
    if (S.OpCode == OpCode) return true;
  return false;
}

const IfrBuilder::OpenScope *IfrBuilder::NearestQuestion() const {
  for (auto It = Scopes_.rbegin(); It != Scopes_.rend(); ++It)
    if (IsQuestionOp(It->OpCode)) return &*It;
  return nullptr;
}

void IfrBuilder::Check(uint8_t OpCode, Place Where) const {
  std::string Name = IfrOpName(OpCode);
  bool InForm = Inside(EFI_IFR_FORM_OP) || Inside(EFI_IFR_FORM_MAP_OP);
  const OpenScope *Q = NearestQuestion();
  switch (Where) {
    case Place::Free:
      return;
    case Place::TopLevel:
      if (!Scopes_.empty()) Fail(Name + " must be at the top level, not inside " + IfrOpName(Scopes_.back().OpCode));
      return;
    case Place::FormSetLevel:
      if (!Inside(EFI_IFR_FORM_SET_OP) || InForm) Fail(Name + " belongs in a formset, outside its forms");
      return;
    case Place::InFormSet:
      if (!Inside(EFI_IFR_FORM_SET_OP)) Fail(Name + " must be inside a FORM_SET");
      return;
    case Place::Form:
      if (!InForm) Fail(Name + " must be inside a FORM or FORM_MAP");
      if (IsQuestionOp(OpCode) && Q != nullptr)
        Fail(Name + " cannot be inside the " + IfrOpName(Q->OpCode) + " opened at offset " + std::to_string(Q->Offset));
      return;
    case Place::Question:
      if (Q == nullptr) Fail(Name + " must be inside a question's scope");
      return;
    case Place::OptionHolder:
      if (Q == nullptr || (Q->OpCode != EFI_IFR_ONE_OF_OP && Q->OpCode != EFI_IFR_ORDERED_LIST_OP))
        Fail(Name + " must be inside a ONE_OF or ORDERED_LIST");
      return;
    case Place::Checkbox:
      if (Q == nullptr || Q->OpCode != EFI_IFR_CHECKBOX_OP) Fail(Name + " must be inside a CHECKBOX's scope");
      return;
    case Place::Expression:
      if (Scopes_.empty() || !HoldsExpression(Scopes_.back().OpCode))
        Fail(Name + " is an expression and must be directly inside a condition, VALUE, RULE, READ, WRITE or MAP");
      return;
  }
}

IfrBuilder &IfrBuilder::Emit(uint8_t OpCode, const Bytes &Payload, Scope S, Place Where) {
  Check(OpCode, Where);
  if (Payload.size() + 2 > kMaxOpcodeLength)
    Fail(IfrOpName(OpCode) + " would be " + std::to_string(Payload.size() + 2) + " bytes; an opcode holds at most " +
         std::to_string(kMaxOpcodeLength));
  if (S == Scope::Open) Scopes_.push_back({OpCode, Data_.size()});
  Data_.push_back(OpCode);
  Data_.push_back((uint8_t)((Payload.size() + 2) | (S == Scope::Open ? 0x80 : 0)));
  PutBytes(Data_, Payload);
  return *this;
}

IfrBuilder &IfrBuilder::End() {
  if (Scopes_.empty()) Fail("End() without an open scope");
  Scopes_.pop_back();
  Data_.push_back(EFI_IFR_END_OP);
  Data_.push_back(2);
  return *this;
}

IfrBuilder &IfrBuilder::End(uint8_t OpenedBy) {
  if (Scopes_.empty()) Fail("End(" + IfrOpName(OpenedBy) + ") without an open scope");
  if (Scopes_.back().OpCode != OpenedBy)
    Fail("End(" + IfrOpName(OpenedBy) + ") would close the " + IfrOpName(Scopes_.back().OpCode) +
         " opened at offset " + std::to_string(Scopes_.back().Offset));
  return End();
}

Bytes IfrBuilder::Ifr() const {
  if (!Scopes_.empty())
    Fail("the " + IfrOpName(Scopes_.back().OpCode) + " opened at offset " + std::to_string(Scopes_.back().Offset) +
         " is not closed (" + std::to_string(Scopes_.size()) + " scopes open)");
  return Data_;
}

Bytes IfrBuilder::Package() const { return BuildFormsPackage(Ifr()); }

IfrBuilder &IfrBuilder::Op(uint8_t OpCode, const Bytes &Payload, Scope S) {
  return Emit(OpCode, Payload, S, Place::Free);
}

IfrBuilder &IfrBuilder::Raw(const Bytes &Data) {
  PutBytes(Data_, Data);
  return *this;
}

IfrBuilder &IfrBuilder::FormSet(const EFI_GUID &Guid, EFI_STRING_ID Title, EFI_STRING_ID Help,
                                const std::vector<EFI_GUID> &ClassGuids) {
  if (ClassGuids.size() > EFI_IFR_FORM_SET_CLASS_GUID_COUNT_MASK)
    Fail("a FORM_SET holds at most 3 class GUIDs, not " + std::to_string(ClassGuids.size()));
  Bytes P = Guid16(Guid);
  Put16(P, Title);
  Put16(P, Help);
  Put8(P, (uint8_t)ClassGuids.size());
  for (const EFI_GUID &G : ClassGuids) PutGuid(P, G);
  return Emit(EFI_IFR_FORM_SET_OP, P, Scope::Open, Place::TopLevel);
}

IfrBuilder &IfrBuilder::Form(EFI_FORM_ID Id, EFI_STRING_ID Title) {
  Bytes P;
  Put16(P, Id);
  Put16(P, Title);
  return Emit(EFI_IFR_FORM_OP, P, Scope::Open, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::FormMap(EFI_FORM_ID Id, const std::vector<IfrFormMapMethod> &Methods) {
  if (Methods.empty()) Fail("a FORM_MAP needs at least one method");
  Bytes P;
  Put16(P, Id);
  for (const IfrFormMapMethod &M : Methods) {
    Put16(P, M.Title);
    PutGuid(P, M.Method);
  }
  return Emit(EFI_IFR_FORM_MAP_OP, P, Scope::Open, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::VarStore(const EFI_GUID &Guid, EFI_VARSTORE_ID Id, uint16_t Size, const std::string &Name) {
  Bytes P = Guid16(Guid);
  Put16(P, Id);
  Put16(P, Size);
  if (!AppendAscii(P, Name)) Fail("VARSTORE name '" + Name + "' must be printable ASCII");
  return Emit(EFI_IFR_VARSTORE_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::VarStoreEfi(EFI_VARSTORE_ID Id, const EFI_GUID &Guid, uint32_t Attributes, uint16_t Size,
                                    const std::string &Name) {
  Bytes P;
  Put16(P, Id);
  PutGuid(P, Guid);
  Put32(P, Attributes);
  Put16(P, Size);
  if (!AppendAscii(P, Name)) Fail("VARSTORE_EFI name '" + Name + "' must be printable ASCII");
  return Emit(EFI_IFR_VARSTORE_EFI_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::VarStoreNameValue(EFI_VARSTORE_ID Id, const EFI_GUID &Guid) {
  Bytes P;
  Put16(P, Id);
  PutGuid(P, Guid);
  return Emit(EFI_IFR_VARSTORE_NAME_VALUE_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::VarStoreDevice(EFI_STRING_ID DevicePath) {
  Bytes P;
  Put16(P, DevicePath);
  return Emit(EFI_IFR_VARSTORE_DEVICE_OP, P, Scope::None, Place::InFormSet);
}

IfrBuilder &IfrBuilder::DefaultStore(EFI_STRING_ID Name, EFI_DEFAULT_ID Id) {
  Bytes P;
  Put16(P, Name);
  Put16(P, Id);
  return Emit(EFI_IFR_DEFAULTSTORE_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::Guid(const EFI_GUID &Guid, const Bytes &Data, Scope S) {
  Bytes P = Guid16(Guid);
  PutBytes(P, Data);
  return Emit(EFI_IFR_GUID_OP, P, S, Place::InFormSet);
}

IfrBuilder &IfrBuilder::Class(uint16_t Class) {
  Bytes P = Guid16(X900_IFR_EXTENSION_GUID);
  Put8(P, X900_IFR_EXT_CLASS);
  Put16(P, Class);
  return Emit(EFI_IFR_GUID_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::SubClass(uint16_t SubClass) {
  Bytes P = Guid16(X900_IFR_EXTENSION_GUID);
  Put8(P, X900_IFR_EXT_SUBCLASS);
  Put16(P, SubClass);
  return Emit(EFI_IFR_GUID_OP, P, Scope::None, Place::FormSetLevel);
}

IfrBuilder &IfrBuilder::SwitchCheckbox() {
  return Emit(EFI_IFR_GUID_OP, Guid16(SWITCH_CHECKBOX_GUID), Scope::None, Place::Checkbox);
}

IfrBuilder &IfrBuilder::Subtitle(EFI_STRING_ID Prompt, EFI_STRING_ID Help, uint8_t Flags, Scope S) {
  Bytes P;
  Put16(P, Prompt);
  Put16(P, Help);
  Put8(P, Flags);
  return Emit(EFI_IFR_SUBTITLE_OP, P, S, Place::Form);
}

IfrBuilder &IfrBuilder::Text(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_STRING_ID TextTwo, Scope S) {
  Bytes P;
  Put16(P, Prompt);
  Put16(P, Help);
  Put16(P, TextTwo);
  return Emit(EFI_IFR_TEXT_OP, P, S, Place::Form);
}

IfrBuilder &IfrBuilder::ResetButton(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_DEFAULT_ID DefaultId, Scope S) {
  Bytes P;
  Put16(P, Prompt);
  Put16(P, Help);
  Put16(P, DefaultId);
  return Emit(EFI_IFR_RESET_BUTTON_OP, P, S, Place::Form);
}

IfrBuilder &IfrBuilder::Image(EFI_IMAGE_ID Id) {
  Bytes P;
  Put16(P, Id);
  return Emit(EFI_IFR_IMAGE_OP, P, Scope::None, Place::InFormSet);
}

IfrBuilder &IfrBuilder::Animation(EFI_ANIMATION_ID Id) {
  Bytes P;
  Put16(P, Id);
  return Emit(EFI_IFR_ANIMATION_OP, P, Scope::None, Place::InFormSet);
}

IfrBuilder &IfrBuilder::Locked() { return Emit(EFI_IFR_LOCKED_OP, {}, Scope::None, Place::Form); }
IfrBuilder &IfrBuilder::ModalTag() { return Emit(EFI_IFR_MODAL_TAG_OP, {}, Scope::None, Place::Form); }

IfrBuilder &IfrBuilder::Refresh(uint8_t Interval) {
  return Emit(EFI_IFR_REFRESH_OP, {Interval}, Scope::None, Place::Question);
}

IfrBuilder &IfrBuilder::RefreshId(const EFI_GUID &EventGroup) {
  return Emit(EFI_IFR_REFRESH_ID_OP, Guid16(EventGroup), Scope::None, Place::Question);
}

}  // namespace hiitool
