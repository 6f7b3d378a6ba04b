// Questions, their options and defaults, and the condition scopes.
#include "IfrBuilder.h"

namespace hiitool {
namespace {

unsigned SizeBytes(uint8_t Flags) { return 1u << (Flags & EFI_IFR_NUMERIC_SIZE); }

void PutSized(Bytes &B, unsigned Width, uint64_t V) {
  for (unsigned I = 0; I < Width; I++) B.push_back((uint8_t)(V >> (8 * I)));
}

bool Fits(unsigned Width, uint64_t V) { return Width >= 8 || V < (1ull << (8 * Width)); }

// Bytes a value of the type carries; -1 for a buffer, whose size is its own.
int TypeWidth(uint8_t Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8: case EFI_IFR_TYPE_BOOLEAN: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16: case EFI_IFR_TYPE_STRING: case EFI_IFR_TYPE_ACTION: return 2;
    case EFI_IFR_TYPE_TIME: return 3;
    case EFI_IFR_TYPE_NUM_SIZE_32: case EFI_IFR_TYPE_DATE: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_REF: return 22;
    case EFI_IFR_TYPE_BUFFER: return -1;
    default: return 0;  // other, undefined, and types this IFR does not define
  }
}

}  // namespace

IfrBuilder &IfrBuilder::Question(uint8_t OpCode, const IfrQuestion &Q, const Bytes &Rest, Scope S) {
  Bytes P;
  Put16(P, Q.Prompt);
  Put16(P, Q.Help);
  Put16(P, Q.Id);
  Put16(P, Q.VarStore);
  Put16(P, Q.VarOffset);
  Put8(P, Q.Flags);
  PutBytes(P, Rest);
  return Emit(OpCode, P, S, Place::Form);
}

IfrBuilder &IfrBuilder::OneOf(const IfrQuestion &Q, uint8_t Flags, uint64_t Min, uint64_t Max, uint64_t Step) {
  unsigned W = SizeBytes(Flags);
  if (!Fits(W, Min) || !Fits(W, Max) || !Fits(W, Step))
    Fail("ONE_OF bounds do not fit its " + std::to_string(W) + "-byte size");
  Bytes R{Flags};
  PutSized(R, W, Min);
  PutSized(R, W, Max);
  PutSized(R, W, Step);
  return Question(EFI_IFR_ONE_OF_OP, Q, R, Scope::Open);
}

IfrBuilder &IfrBuilder::Numeric(const IfrQuestion &Q, uint8_t Flags, uint64_t Min, uint64_t Max, uint64_t Step,
                                Scope S) {
  unsigned W = SizeBytes(Flags);
  if (!Fits(W, Min) || !Fits(W, Max) || !Fits(W, Step))
    Fail("NUMERIC bounds do not fit its " + std::to_string(W) + "-byte size");
  Bytes R{Flags};
  PutSized(R, W, Min);
  PutSized(R, W, Max);
  PutSized(R, W, Step);
  return Question(EFI_IFR_NUMERIC_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Option(EFI_STRING_ID Text, uint8_t Flags, const IfrValue &Value, Scope S) {
  int W = TypeWidth(Value.Type);
  if (W >= 0 && (size_t)W != Value.Data.size())
    Fail("an option value of type " + std::to_string(Value.Type) + " carries " + std::to_string(W) + " bytes, not " +
         std::to_string(Value.Data.size()));
  Bytes P;
  Put16(P, Text);
  Put8(P, Flags);
  Put8(P, Value.Type);
  PutBytes(P, Value.Data);
  return Emit(EFI_IFR_ONE_OF_OPTION_OP, P, S, Place::OptionHolder);
}

IfrBuilder &IfrBuilder::OrderedList(const IfrQuestion &Q, uint8_t MaxContainers, uint8_t Flags) {
  return Question(EFI_IFR_ORDERED_LIST_OP, Q, {MaxContainers, Flags}, Scope::Open);
}

IfrBuilder &IfrBuilder::Checkbox(const IfrQuestion &Q, uint8_t Flags, Scope S) {
  return Question(EFI_IFR_CHECKBOX_OP, Q, {Flags}, S);
}

IfrBuilder &IfrBuilder::String(const IfrQuestion &Q, uint8_t MinSize, uint8_t MaxSize, uint8_t Flags, Scope S) {
  if (MinSize > MaxSize) Fail("STRING minimum size is above its maximum");
  return Question(EFI_IFR_STRING_OP, Q, {MinSize, MaxSize, Flags}, S);
}

IfrBuilder &IfrBuilder::Password(const IfrQuestion &Q, uint16_t MinSize, uint16_t MaxSize, Scope S) {
  if (MinSize > MaxSize) Fail("PASSWORD minimum size is above its maximum");
  Bytes R;
  Put16(R, MinSize);
  Put16(R, MaxSize);
  return Question(EFI_IFR_PASSWORD_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Date(const IfrQuestion &Q, uint8_t Flags, Scope S) {
  return Question(EFI_IFR_DATE_OP, Q, {Flags}, S);
}

IfrBuilder &IfrBuilder::Time(const IfrQuestion &Q, uint8_t Flags, Scope S) {
  return Question(EFI_IFR_TIME_OP, Q, {Flags}, S);
}

IfrBuilder &IfrBuilder::Action(const IfrQuestion &Q, Scope S) { return Question(EFI_IFR_ACTION_OP, Q, {}, S); }

IfrBuilder &IfrBuilder::Action(const IfrQuestion &Q, EFI_STRING_ID Config, Scope S) {
  Bytes R;
  Put16(R, Config);
  return Question(EFI_IFR_ACTION_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Ref(const IfrQuestion &Q, EFI_FORM_ID Form, Scope S) {
  Bytes R;
  Put16(R, Form);
  return Question(EFI_IFR_REF_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Ref2(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Target, Scope S) {
  Bytes R;
  Put16(R, Form);
  Put16(R, Target);
  return Question(EFI_IFR_REF_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Ref3(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Target, const EFI_GUID &FormSet,
                             Scope S) {
  Bytes R;
  Put16(R, Form);
  Put16(R, Target);
  PutGuid(R, FormSet);
  return Question(EFI_IFR_REF_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Ref4(const IfrQuestion &Q, EFI_FORM_ID Form, EFI_QUESTION_ID Target, const EFI_GUID &FormSet,
                             EFI_STRING_ID DevicePath, Scope S) {
  Bytes R;
  Put16(R, Form);
  Put16(R, Target);
  PutGuid(R, FormSet);
  Put16(R, DevicePath);
  return Question(EFI_IFR_REF_OP, Q, R, S);
}

IfrBuilder &IfrBuilder::Ref5(const IfrQuestion &Q, Scope S) { return Question(EFI_IFR_REF_OP, Q, {}, S); }

IfrBuilder &IfrBuilder::Default(EFI_DEFAULT_ID Id, const IfrValue &Value) {
  int W = TypeWidth(Value.Type);
  if (W >= 0 && (size_t)W != Value.Data.size())
    Fail("a default value of type " + std::to_string(Value.Type) + " carries " + std::to_string(W) + " bytes, not " +
         std::to_string(Value.Data.size()));
  Bytes P;
  Put16(P, Id);
  Put8(P, Value.Type);
  PutBytes(P, Value.Data);
  return Emit(EFI_IFR_DEFAULT_OP, P, Scope::None, Place::Question);
}

IfrBuilder &IfrBuilder::DefaultExpr(EFI_DEFAULT_ID Id, uint8_t Type) {
  Bytes P;
  Put16(P, Id);
  Put8(P, Type);
  return Emit(EFI_IFR_DEFAULT_OP, P, Scope::Open, Place::Question);
}

IfrBuilder &IfrBuilder::Value() { return Emit(EFI_IFR_VALUE_OP, {}, Scope::Open, Place::Question); }
IfrBuilder &IfrBuilder::Read() { return Emit(EFI_IFR_READ_OP, {}, Scope::Open, Place::Question); }
IfrBuilder &IfrBuilder::Write() { return Emit(EFI_IFR_WRITE_OP, {}, Scope::Open, Place::Question); }
IfrBuilder &IfrBuilder::Rule(uint8_t RuleId) { return Emit(EFI_IFR_RULE_OP, {RuleId}, Scope::Open, Place::InFormSet); }

IfrBuilder &IfrBuilder::SuppressIf() { return Emit(EFI_IFR_SUPPRESS_IF_OP, {}, Scope::Open, Place::InFormSet); }
IfrBuilder &IfrBuilder::GrayOutIf() { return Emit(EFI_IFR_GRAY_OUT_IF_OP, {}, Scope::Open, Place::InFormSet); }
IfrBuilder &IfrBuilder::DisableIf() { return Emit(EFI_IFR_DISABLE_IF_OP, {}, Scope::Open, Place::InFormSet); }

IfrBuilder &IfrBuilder::InconsistentIf(EFI_STRING_ID Error) {
  Bytes P;
  Put16(P, Error);
  return Emit(EFI_IFR_INCONSISTENT_IF_OP, P, Scope::Open, Place::InFormSet);
}

IfrBuilder &IfrBuilder::NoSubmitIf(EFI_STRING_ID Error) {
  Bytes P;
  Put16(P, Error);
  return Emit(EFI_IFR_NO_SUBMIT_IF_OP, P, Scope::Open, Place::InFormSet);
}

IfrBuilder &IfrBuilder::WarningIf(EFI_STRING_ID Warning, uint8_t TimeOut) {
  Bytes P;
  Put16(P, Warning);
  Put8(P, TimeOut);
  return Emit(EFI_IFR_WARNING_IF_OP, P, Scope::Open, Place::InFormSet);
}

}  // namespace hiitool
