// Expression opcodes, and the names of every opcode for messages.
#include "IfrBuilder.h"

namespace hiitool {

IfrBuilder &IfrBuilder::Expr(uint8_t OpCode, const Bytes &Payload) {
  return Emit(OpCode, Payload, Scope::None, Place::Expression);
}

IfrBuilder &IfrBuilder::EqIdVal(EFI_QUESTION_ID Question, uint16_t Value) {
  Bytes P;
  Put16(P, Question);
  Put16(P, Value);
  return Expr(EFI_IFR_EQ_ID_VAL_OP, P);
}

IfrBuilder &IfrBuilder::EqIdId(EFI_QUESTION_ID Question1, EFI_QUESTION_ID Question2) {
  Bytes P;
  Put16(P, Question1);
  Put16(P, Question2);
  return Expr(EFI_IFR_EQ_ID_ID_OP, P);
}

IfrBuilder &IfrBuilder::EqIdValList(EFI_QUESTION_ID Question, const std::vector<uint16_t> &Values) {
  if (Values.empty()) Fail("EQ_ID_VAL_LIST needs at least one value");
  Bytes P;
  Put16(P, Question);
  Put16(P, (uint16_t)Values.size());
  for (uint16_t V : Values) Put16(P, V);
  return Expr(EFI_IFR_EQ_ID_VAL_LIST_OP, P);
}

IfrBuilder &IfrBuilder::QuestionRef1(EFI_QUESTION_ID Question) {
  Bytes P;
  Put16(P, Question);
  return Expr(EFI_IFR_QUESTION_REF1_OP, P);
}

IfrBuilder &IfrBuilder::QuestionRef2() { return Expr(EFI_IFR_QUESTION_REF2_OP); }
IfrBuilder &IfrBuilder::QuestionRef3() { return Expr(EFI_IFR_QUESTION_REF3_OP); }

IfrBuilder &IfrBuilder::QuestionRef3(EFI_STRING_ID DevicePath) {
  Bytes P;
  Put16(P, DevicePath);
  return Expr(EFI_IFR_QUESTION_REF3_OP, P);
}

IfrBuilder &IfrBuilder::QuestionRef3(EFI_STRING_ID DevicePath, const EFI_GUID &FormSet) {
  Bytes P;
  Put16(P, DevicePath);
  PutGuid(P, FormSet);
  return Expr(EFI_IFR_QUESTION_REF3_OP, P);
}

IfrBuilder &IfrBuilder::RuleRef(uint8_t RuleId) { return Expr(EFI_IFR_RULE_REF_OP, {RuleId}); }

IfrBuilder &IfrBuilder::StringRef1(EFI_STRING_ID Id) {
  Bytes P;
  Put16(P, Id);
  return Expr(EFI_IFR_STRING_REF1_OP, P);
}

IfrBuilder &IfrBuilder::StringRef2() { return Expr(EFI_IFR_STRING_REF2_OP); }

IfrBuilder &IfrBuilder::Uint8(uint8_t V) { return Expr(EFI_IFR_UINT8_OP, {V}); }

IfrBuilder &IfrBuilder::Uint16(uint16_t V) {
  Bytes P;
  Put16(P, V);
  return Expr(EFI_IFR_UINT16_OP, P);
}

IfrBuilder &IfrBuilder::Uint32(uint32_t V) {
  Bytes P;
  Put32(P, V);
  return Expr(EFI_IFR_UINT32_OP, P);
}

IfrBuilder &IfrBuilder::Uint64(uint64_t V) {
  Bytes P;
  Put64(P, V);
  return Expr(EFI_IFR_UINT64_OP, P);
}

IfrBuilder &IfrBuilder::True() { return Expr(EFI_IFR_TRUE_OP); }
IfrBuilder &IfrBuilder::False() { return Expr(EFI_IFR_FALSE_OP); }
IfrBuilder &IfrBuilder::One() { return Expr(EFI_IFR_ONE_OP); }
IfrBuilder &IfrBuilder::Zero() { return Expr(EFI_IFR_ZERO_OP); }
IfrBuilder &IfrBuilder::Ones() { return Expr(EFI_IFR_ONES_OP); }
IfrBuilder &IfrBuilder::Undefined() { return Expr(EFI_IFR_UNDEFINED_OP); }
IfrBuilder &IfrBuilder::Version() { return Expr(EFI_IFR_VERSION_OP); }
IfrBuilder &IfrBuilder::This() { return Expr(EFI_IFR_THIS_OP); }
IfrBuilder &IfrBuilder::Dup() { return Expr(EFI_IFR_DUP_OP); }
IfrBuilder &IfrBuilder::Length() { return Expr(EFI_IFR_LENGTH_OP); }
IfrBuilder &IfrBuilder::Not() { return Expr(EFI_IFR_NOT_OP); }
IfrBuilder &IfrBuilder::BitwiseNot() { return Expr(EFI_IFR_BITWISE_NOT_OP); }
IfrBuilder &IfrBuilder::ToBoolean() { return Expr(EFI_IFR_TO_BOOLEAN_OP); }
IfrBuilder &IfrBuilder::ToUint() { return Expr(EFI_IFR_TO_UINT_OP); }
IfrBuilder &IfrBuilder::ToLower() { return Expr(EFI_IFR_TO_LOWER_OP); }
IfrBuilder &IfrBuilder::ToUpper() { return Expr(EFI_IFR_TO_UPPER_OP); }
IfrBuilder &IfrBuilder::ToString(uint8_t Format) { return Expr(EFI_IFR_TO_STRING_OP, {Format}); }
IfrBuilder &IfrBuilder::And() { return Expr(EFI_IFR_AND_OP); }
IfrBuilder &IfrBuilder::Or() { return Expr(EFI_IFR_OR_OP); }
IfrBuilder &IfrBuilder::Equal() { return Expr(EFI_IFR_EQUAL_OP); }
IfrBuilder &IfrBuilder::NotEqual() { return Expr(EFI_IFR_NOT_EQUAL_OP); }
IfrBuilder &IfrBuilder::GreaterThan() { return Expr(EFI_IFR_GREATER_THAN_OP); }
IfrBuilder &IfrBuilder::GreaterEqual() { return Expr(EFI_IFR_GREATER_EQUAL_OP); }
IfrBuilder &IfrBuilder::LessThan() { return Expr(EFI_IFR_LESS_THAN_OP); }
IfrBuilder &IfrBuilder::LessEqual() { return Expr(EFI_IFR_LESS_EQUAL_OP); }
IfrBuilder &IfrBuilder::BitwiseAnd() { return Expr(EFI_IFR_BITWISE_AND_OP); }
IfrBuilder &IfrBuilder::BitwiseOr() { return Expr(EFI_IFR_BITWISE_OR_OP); }
IfrBuilder &IfrBuilder::ShiftLeft() { return Expr(EFI_IFR_SHIFT_LEFT_OP); }
IfrBuilder &IfrBuilder::ShiftRight() { return Expr(EFI_IFR_SHIFT_RIGHT_OP); }
IfrBuilder &IfrBuilder::Add() { return Expr(EFI_IFR_ADD_OP); }
IfrBuilder &IfrBuilder::Subtract() { return Expr(EFI_IFR_SUBTRACT_OP); }
IfrBuilder &IfrBuilder::Multiply() { return Expr(EFI_IFR_MULTIPLY_OP); }
IfrBuilder &IfrBuilder::Divide() { return Expr(EFI_IFR_DIVIDE_OP); }
IfrBuilder &IfrBuilder::Modulo() { return Expr(EFI_IFR_MODULO_OP); }
IfrBuilder &IfrBuilder::Catenate() { return Expr(EFI_IFR_CATENATE_OP); }
IfrBuilder &IfrBuilder::Match() { return Expr(EFI_IFR_MATCH_OP); }

IfrBuilder &IfrBuilder::Match2(const EFI_GUID &SyntaxType) {
  Bytes P;
  PutGuid(P, SyntaxType);
  return Expr(EFI_IFR_MATCH2_OP, P);
}

IfrBuilder &IfrBuilder::Conditional() { return Expr(EFI_IFR_CONDITIONAL_OP); }
IfrBuilder &IfrBuilder::Find(uint8_t Format) { return Expr(EFI_IFR_FIND_OP, {Format}); }
IfrBuilder &IfrBuilder::Mid() { return Expr(EFI_IFR_MID_OP); }
IfrBuilder &IfrBuilder::Token() { return Expr(EFI_IFR_TOKEN_OP); }
IfrBuilder &IfrBuilder::Span(uint8_t Flags) { return Expr(EFI_IFR_SPAN_OP, {Flags}); }

IfrBuilder &IfrBuilder::Security(const EFI_GUID &Permissions) {
  Bytes P;
  PutGuid(P, Permissions);
  return Expr(EFI_IFR_SECURITY_OP, P);
}

IfrBuilder &IfrBuilder::Get(EFI_VARSTORE_ID VarStore, uint16_t VarOffsetOrName, uint8_t VarStoreType) {
  Bytes P;
  Put16(P, VarStore);
  Put16(P, VarOffsetOrName);
  Put8(P, VarStoreType);
  return Expr(EFI_IFR_GET_OP, P);
}

IfrBuilder &IfrBuilder::Set(EFI_VARSTORE_ID VarStore, uint16_t VarOffsetOrName, uint8_t VarStoreType) {
  Bytes P;
  Put16(P, VarStore);
  Put16(P, VarOffsetOrName);
  Put8(P, VarStoreType);
  return Expr(EFI_IFR_SET_OP, P);
}

IfrBuilder &IfrBuilder::Map() { return Emit(EFI_IFR_MAP_OP, {}, Scope::Open, Place::Expression); }

std::string IfrOpName(uint8_t OpCode) {
  static const char *const kNames[] = {
      nullptr, "FORM", "SUBTITLE", "TEXT", "IMAGE", "ONE_OF", "CHECKBOX", "NUMERIC",
      "PASSWORD", "ONE_OF_OPTION", "SUPPRESS_IF", "LOCKED", "ACTION", "RESET_BUTTON", "FORM_SET", "REF",
      "NO_SUBMIT_IF", "INCONSISTENT_IF", "EQ_ID_VAL", "EQ_ID_ID", "EQ_ID_VAL_LIST", "AND", "OR", "NOT",
      "RULE", "GRAY_OUT_IF", "DATE", "TIME", "STRING", "REFRESH", "DISABLE_IF", "ANIMATION",
      "TO_LOWER", "TO_UPPER", "MAP", "ORDERED_LIST", "VARSTORE", "VARSTORE_NAME_VALUE", "VARSTORE_EFI",
      "VARSTORE_DEVICE", "VERSION", "END", "MATCH", "GET", "SET", "READ", "WRITE", "EQUAL",
      "NOT_EQUAL", "GREATER_THAN", "GREATER_EQUAL", "LESS_THAN", "LESS_EQUAL", "BITWISE_AND", "BITWISE_OR",
      "BITWISE_NOT", "SHIFT_LEFT", "SHIFT_RIGHT", "ADD", "SUBTRACT", "MULTIPLY", "DIVIDE", "MODULO",
      "RULE_REF", "QUESTION_REF1", "QUESTION_REF2", "UINT8", "UINT16", "UINT32", "UINT64", "TRUE", "FALSE",
      "TO_UINT", "TO_STRING", "TO_BOOLEAN", "MID", "FIND", "TOKEN", "STRING_REF1", "STRING_REF2",
      "CONDITIONAL", "QUESTION_REF3", "ZERO", "ONE", "ONES", "UNDEFINED", "LENGTH", "DUP", "THIS", "SPAN",
      "VALUE", "DEFAULT", "DEFAULTSTORE", "FORM_MAP", "CATENATE", "GUID", "SECURITY", "MODAL_TAG",
      "REFRESH_ID", "WARNING_IF", "MATCH2"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == EFI_IFR_MATCH2_OP + 1, "one name per opcode");
  if (OpCode < sizeof(kNames) / sizeof(kNames[0]) && kNames[OpCode] != nullptr) return kNames[OpCode];
  char B[8];
  std::snprintf(B, sizeof B, "0x%02X", OpCode);
  return B;
}

}  // namespace hiitool
