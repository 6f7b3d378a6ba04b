// Expression vectors: each expression is evaluated as a SUPPRESS_IF of
// question 0x10 on page 1 and gives a status and a typed result.
#include "ExprFixture.h"

namespace exprtest {
namespace {

// Runs a table of small expressions through the evaluator and checks status, result type and value
// for each. Vectors() holds the rows as postfix opcode bytes, operands first and operator last;
// the test wraps a row's bytes with Suppress, hands them to Eval and reads the result from an
// EXPR_VALUE. A row is addressed by its index, which is the test parameter and also yields the
// test's name. Failing rows are compared by status alone, and both kinds must leave the value
// stack, the scope stack and the current-condition global empty.
struct Vector {
  // Shown in failure traces as written, and turned into the test name with other characters
  // replaced by '_'. Two names that differ just in punctuation would therefore collide.
  const char *Name;
  // The bytes inside the scope, without the SUPPRESS_IF that the test adds. An empty list is valid
  // input: row "no value" evaluates a scope that pushes nothing.
  Bytes Expr;
  // EFI_ACCESS_DENIED is what PopValue returns on an empty stack, so it marks rows with too few
  // operands, such as one U8 before ADD. A wrong operand type gives another status:
  // EFI_INVALID_PARAMETER for arithmetic and logic, EFI_UNSUPPORTED for many string operators.
  EFI_STATUS Status;
  // Types 0 to 3 are numbers of 8, 16, 32 and 64 bits, 4 is a boolean, 7 a string and 9 undefined,
  // as the rows show. Arithmetic and bit operators give 3 whatever the operand widths: "divide"
  // takes two U8 values, 7 and 2, and ends as type 3, value 3.
  uint8_t Type = 0;
  // Holds a number, a boolean as 0 or 1, or the string id when Text is null. It is not looked at
  // when Text is set or the status is a failure.
  uint64_t Value = 0;
  // Null and u"" mean different things: null compares Value, while u"" demands a string result
  // with no characters, as in "token 2", where two separators stand side by side.
  const char16_t *Text = nullptr;  // for string results: the new string's text
};

// Sixty-four set bits, used in several roles: the ONES constant, the wrapped result of 1 - 2,
// FIND's "not found" and an oversized length or index. In "mid of huge length" a start of 1 plus
// this length would wrap to 0, yet the row expects the whole rest, "bcdef".
constexpr uint64_t kOnes = ~0ull;

// Format 0 prints decimal, 2 lower-case hex and 3 upper-case hex, so 255 gives "ff" or "FF"; 4 is
// refused. Booleans and strings ignore the format: false with format 3 is still "False".
Bytes ToString(uint8_t Format) { return Op8(EFI_IFR_TO_STRING_OP, Format); }
// Format 0 compares with case, 1 without, and 2 is refused. The operands are text, pattern and
// start index; a start equal to the text's length is no error but simply finds nothing.
Bytes Find(uint8_t Format) { return Op8(EFI_IFR_FIND_OP, Format); }
// Flags 0 stops at the first character inside one of the ranges, 1 at the first outside them, and
// 2 is refused. Finding none gives the text's length, 3 for kAbc, unlike FIND with its all-ones
// value; a start at the length is EFI_UNSUPPORTED.
Bytes Span(uint8_t Flags) { return Op8(EFI_IFR_SPAN_OP, Flags); }
// The ids refer to rules set up by the fixture: 5 and 8 give a value, 6 refers to itself, 7 pops
// more than it pushed, and 9 does not exist.
Bytes RuleRef(uint8_t Id) { return Op8(EFI_IFR_RULE_REF_OP, Id); }

// Operands are pushed left to right, so "subtract wraps" computes 1 - 2 and "conditional true"
// reads as condition, true value, false value. Shift counts use their low 6 bits: 65 & 63 = 1,
// hence 1 << 1 = 2. In "rule_ref keeps the caller's values" the stack holds true, 40 and 2; rule 8
// pushes its value, ADD consumes that and the 2, and CONDITIONAL picks the 40, still type 0. Had
// the rule disturbed the caller's entries, type or value would differ.
const std::vector<Vector> &Vectors() {
  // Built on the first call and kept for the whole run. Test registration needs the size and the
  // names before a test body runs, so the table sits behind a function instead of depending on the
  // initialization order of globals.
  static const std::vector<Vector> V = {
      // Constants; a field outside a short opcode reads as 0.
      {"uint8", U8(0xAB), EFI_SUCCESS, 0, 0xAB},
      {"uint16", U16(0xBEEF), EFI_SUCCESS, 1, 0xBEEF},
      {"uint32", U32(0xDEADBEEF), EFI_SUCCESS, 2, 0xDEADBEEF},
      {"uint64", U64(0x0123456789ABCDEFull), EFI_SUCCESS, 3, 0x0123456789ABCDEFull},
      {"short uint16", {EFI_IFR_UINT16_OP, 3, 0x55}, EFI_SUCCESS, 1, 0},
      {"true", True(), EFI_SUCCESS, 4, 1},
      {"false", False(), EFI_SUCCESS, 4, 0},
      {"zero", Op(EFI_IFR_ZERO_OP), EFI_SUCCESS, 0, 0},
      {"one", Op(EFI_IFR_ONE_OP), EFI_SUCCESS, 0, 1},
      {"ones", Op(EFI_IFR_ONES_OP), EFI_SUCCESS, 3, kOnes},
      {"undefined", Op(EFI_IFR_UNDEFINED_OP), EFI_SUCCESS, 9, 0},
      {"version", Op(EFI_IFR_VERSION_OP), EFI_SUCCESS, 1, 0x231},

      // Question values.
      {"eq_id_val equal", EqIdVal(0x10, 3), EFI_SUCCESS, 4, 1},
      {"eq_id_val other", EqIdVal(0x10, 4), EFI_SUCCESS, 4, 0},
      {"eq_id_val missing question", EqIdVal(0x99, 3), EFI_NOT_FOUND},
      {"eq_id_id same", EqIdId(0x10, 0x10), EFI_SUCCESS, 4, 1},
      {"eq_id_id different", EqIdId(0x10, 0x11), EFI_SUCCESS, 4, 0},
      {"eq_id_val_list hit", EqIdValList(0x11, {1, 0x1234}), EFI_SUCCESS, 4, 1},
      {"eq_id_val_list miss", EqIdValList(0x11, {1, 2}), EFI_SUCCESS, 4, 0},
      {"question_ref1", Ref1(0x11), EFI_SUCCESS, 3, 0x1234},
      {"question_ref1 eight bytes", Ref1(0x12), EFI_SUCCESS, 3, 0x8000000000000001ull},
      {"question_ref1 other page of the handle", Ref1(0x20), EFI_SUCCESS, 3, 9},
      {"question_ref2", Cat({U16(0x11), Op(EFI_IFR_QUESTION_REF2_OP)}), EFI_SUCCESS, 3, 0x1234},
      {"question_ref2 above 0xFFFF", Cat({U32(0x10000), Op(EFI_IFR_QUESTION_REF2_OP)}), EFI_NOT_FOUND},
      {"question_ref2 of a string", Cat({Str(kAbc), Op(EFI_IFR_QUESTION_REF2_OP)}), EFI_NOT_FOUND},
      {"question_ref3 current page", Cat({U8(0x10), Op(EFI_IFR_QUESTION_REF3_OP)}), EFI_SUCCESS, 3, 3},
      {"question_ref3 by formset", Cat({U8(0x10), Ref3Guid(kFormsetB)}), EFI_SUCCESS, 3, 77},
      {"question_ref3 unknown formset", Cat({U8(0x10), Ref3Guid({9, 9, 9, {9}})}), EFI_INVALID_PARAMETER},
      {"question_ref3 above 0xFFFF", Cat({U32(0x10010), Op(EFI_IFR_QUESTION_REF3_OP)}), EFI_NOT_FOUND},
      {"this", Op(EFI_IFR_THIS_OP), EFI_SUCCESS, 3, 3},

      // Logic.
      {"and", Cat({True(), False(), Op(EFI_IFR_AND_OP)}), EFI_SUCCESS, 4, 0},
      {"and true", Cat({True(), True(), Op(EFI_IFR_AND_OP)}), EFI_SUCCESS, 4, 1},
      {"or", Cat({False(), True(), Op(EFI_IFR_OR_OP)}), EFI_SUCCESS, 4, 1},
      {"or false", Cat({False(), False(), Op(EFI_IFR_OR_OP)}), EFI_SUCCESS, 4, 0},
      {"and of a number", Cat({U8(1), True(), Op(EFI_IFR_AND_OP)}), EFI_INVALID_PARAMETER},
      {"or of a number", Cat({True(), U8(1), Op(EFI_IFR_OR_OP)}), EFI_INVALID_PARAMETER},
      {"not", Cat({True(), Op(EFI_IFR_NOT_OP)}), EFI_SUCCESS, 4, 0},
      {"not of a number", Cat({U8(0), Op(EFI_IFR_NOT_OP)}), EFI_INVALID_PARAMETER},
      {"not of nothing", Op(EFI_IFR_NOT_OP), EFI_ACCESS_DENIED},

      // Comparisons: numbers unsigned, strings by their characters.
      {"equal", Cat({U8(3), U16(3), Op(EFI_IFR_EQUAL_OP)}), EFI_SUCCESS, 4, 1},
      {"not equal", Cat({U8(3), U16(3), Op(EFI_IFR_NOT_EQUAL_OP)}), EFI_SUCCESS, 4, 0},
      {"greater than", Cat({U8(2), U8(3), Op(EFI_IFR_GREATER_THAN_OP)}), EFI_SUCCESS, 4, 0},
      {"greater equal", Cat({U8(3), U8(3), Op(EFI_IFR_GREATER_EQUAL_OP)}), EFI_SUCCESS, 4, 1},
      {"less than", Cat({U8(2), U8(3), Op(EFI_IFR_LESS_THAN_OP)}), EFI_SUCCESS, 4, 1},
      {"less equal", Cat({U8(4), U8(3), Op(EFI_IFR_LESS_EQUAL_OP)}), EFI_SUCCESS, 4, 0},
      {"greater than past 2^63", Cat({Ref1(0x12), U8(1), Op(EFI_IFR_GREATER_THAN_OP)}), EFI_SUCCESS, 4, 1},
      {"ones above zero", Cat({Op(EFI_IFR_ONES_OP), Op(EFI_IFR_ZERO_OP), Op(EFI_IFR_GREATER_THAN_OP)}), EFI_SUCCESS, 4,
       1},
      {"number equals boolean", Cat({U8(1), True(), Op(EFI_IFR_EQUAL_OP)}), EFI_SUCCESS, 4, 1},
      {"strings less", Cat({Str(kAb), Str(kCd), Op(EFI_IFR_LESS_THAN_OP)}), EFI_SUCCESS, 4, 1},
      {"prefix is less", Cat({Str(kAbc), Str(kAbcdef), Op(EFI_IFR_LESS_THAN_OP)}), EFI_SUCCESS, 4, 1},
      {"same string", Cat({Str(kAbc), Str(kAbc), Op(EFI_IFR_EQUAL_OP)}), EFI_SUCCESS, 4, 1},
      {"string with number", Cat({Str(kAbc), U8(1), Op(EFI_IFR_EQUAL_OP)}), EFI_INVALID_PARAMETER},
      {"undefined right", Cat({U8(1), Op(EFI_IFR_UNDEFINED_OP), Op(EFI_IFR_EQUAL_OP)}), EFI_INVALID_PARAMETER},
      {"missing string", Cat({Str(999), Str(kAbc), Op(EFI_IFR_EQUAL_OP)}), EFI_INVALID_PARAMETER},

      // Bits and arithmetic, 64 bits wide.
      {"bitwise and", Cat({U8(0xC), U8(0xA), Op(EFI_IFR_BITWISE_AND_OP)}), EFI_SUCCESS, 3, 8},
      {"bitwise or", Cat({U8(0xC), U8(0xA), Op(EFI_IFR_BITWISE_OR_OP)}), EFI_SUCCESS, 3, 0xE},
      {"bitwise not", Cat({U8(0), Op(EFI_IFR_BITWISE_NOT_OP)}), EFI_SUCCESS, 3, kOnes},
      {"bitwise not of a string", Cat({Str(kAbc), Op(EFI_IFR_BITWISE_NOT_OP)}), EFI_INVALID_PARAMETER},
      {"bitwise and of undefined", Cat({U8(1), Op(EFI_IFR_UNDEFINED_OP), Op(EFI_IFR_BITWISE_AND_OP)}),
       EFI_INVALID_PARAMETER},
      {"shift left by low 6 bits", Cat({U8(1), U8(65), Op(EFI_IFR_SHIFT_LEFT_OP)}), EFI_SUCCESS, 3, 2},
      {"shift right", Cat({U16(0x100), U8(4), Op(EFI_IFR_SHIFT_RIGHT_OP)}), EFI_SUCCESS, 3, 0x10},
      {"add wraps", Cat({U64(kOnes), U8(2), Op(EFI_IFR_ADD_OP)}), EFI_SUCCESS, 3, 1},
      {"subtract wraps", Cat({U8(1), U8(2), Op(EFI_IFR_SUBTRACT_OP)}), EFI_SUCCESS, 3, kOnes},
      {"multiply by 64 bits", Cat({U32(0x10000), U64(0x100000001ull), Op(EFI_IFR_MULTIPLY_OP)}), EFI_SUCCESS, 3,
       0x1000000010000ull},
      {"divide by 64 bits", Cat({U64(0x300000000ull), U64(0x100000000ull), Op(EFI_IFR_DIVIDE_OP)}), EFI_SUCCESS, 3,
       3},
      {"divide", Cat({U8(7), U8(2), Op(EFI_IFR_DIVIDE_OP)}), EFI_SUCCESS, 3, 3},
      {"modulo", Cat({U8(7), U8(2), Op(EFI_IFR_MODULO_OP)}), EFI_SUCCESS, 3, 1},
      {"divide by zero", Cat({U8(7), U8(0), Op(EFI_IFR_DIVIDE_OP)}), EFI_INVALID_PARAMETER},
      {"modulo by zero", Cat({U8(7), Op(EFI_IFR_ZERO_OP), Op(EFI_IFR_MODULO_OP)}), EFI_INVALID_PARAMETER},
      {"add of a string", Cat({Str(kAbc), U8(1), Op(EFI_IFR_ADD_OP)}), EFI_INVALID_PARAMETER},
      {"add of one operand", Cat({U8(1), Op(EFI_IFR_ADD_OP)}), EFI_ACCESS_DENIED},

      // CONDITIONAL: condition, value for true, value for false.
      {"conditional true", Cat({True(), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_SUCCESS, 0, 1},
      {"conditional false", Cat({False(), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_SUCCESS, 0, 2},
      {"conditional of a number", Cat({U8(1), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_INVALID_PARAMETER},
      {"dup", Cat({U8(5), Op(EFI_IFR_DUP_OP), Op(EFI_IFR_ADD_OP)}), EFI_SUCCESS, 3, 10},

      // Strings.
      {"to_upper", Cat({Str(kAbc), Op(EFI_IFR_TO_UPPER_OP)}), EFI_SUCCESS, 7, 0, u"ABC"},
      {"to_lower", Cat({Str(kABC), Op(EFI_IFR_TO_LOWER_OP)}), EFI_SUCCESS, 7, 0, u"abc"},
      {"to_upper of a number", Cat({U8(1), Op(EFI_IFR_TO_UPPER_OP)}), EFI_UNSUPPORTED},
      {"to_lower of a missing string", Cat({Str(999), Op(EFI_IFR_TO_LOWER_OP)}), EFI_NOT_FOUND},
      {"match", Cat({Str(kPattern), Str(kHello), Op(EFI_IFR_MATCH_OP)}), EFI_SUCCESS, 4, 1},
      {"match fails", Cat({Str(kPattern), Str(kAbc), Op(EFI_IFR_MATCH_OP)}), EFI_SUCCESS, 4, 0},
      {"match of a number", Cat({U8(1), Str(kAbc), Op(EFI_IFR_MATCH_OP)}), EFI_UNSUPPORTED},
      {"to_uint of 0x1F", Cat({Str(kHex1F), Op(EFI_IFR_TO_UINT_OP)}), EFI_SUCCESS, 3, 31},
      {"to_uint of 31", Cat({Str(kText31), Op(EFI_IFR_TO_UINT_OP)}), EFI_SUCCESS, 3, 0},
      {"to_uint of a number", Cat({U8(5), Op(EFI_IFR_TO_UINT_OP)}), EFI_SUCCESS, 3, 5},
      {"to_uint of a boolean", Cat({True(), Op(EFI_IFR_TO_UINT_OP)}), EFI_SUCCESS, 3, 1},
      {"to_uint of 17 digits", Cat({Str(kTooLong), Op(EFI_IFR_TO_UINT_OP)}), EFI_BUFFER_TOO_SMALL},
      {"to_uint of undefined", Cat({Op(EFI_IFR_UNDEFINED_OP), Op(EFI_IFR_TO_UINT_OP)}), EFI_UNSUPPORTED},
      {"to_string upper hex", Cat({U8(255), ToString(3)}), EFI_SUCCESS, 7, 0, u"FF"},
      {"to_string lower hex", Cat({U8(255), ToString(2)}), EFI_SUCCESS, 7, 0, u"ff"},
      {"to_string decimal", Cat({U16(1234), ToString(0)}), EFI_SUCCESS, 7, 0, u"1234"},
      {"to_string true", Cat({True(), ToString(0)}), EFI_SUCCESS, 7, 0, u"True"},
      {"to_string false", Cat({False(), ToString(3)}), EFI_SUCCESS, 7, 0, u"False"},
      {"to_string of a string", Cat({Str(kAbc), ToString(0)}), EFI_SUCCESS, 7, kAbc},
      {"to_string format 4", Cat({U8(1), ToString(4)}), EFI_UNSUPPORTED},
      {"to_string of undefined", Cat({Op(EFI_IFR_UNDEFINED_OP), ToString(0)}), EFI_UNSUPPORTED},
      {"to_boolean of True", Cat({Str(kTrueCap), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 8, 0},
      {"to_boolean of true", Cat({Str(kTrueLow), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 4, 1},
      {"to_boolean of false", Cat({Str(kFalseLow), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 4, 0},
      {"to_boolean of 2", Cat({U8(2), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 4, 1},
      {"to_boolean of 0", Cat({U8(0), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 4, 0},
      {"to_boolean of undefined", Cat({Op(EFI_IFR_UNDEFINED_OP), Op(EFI_IFR_TO_BOOLEAN_OP)}), EFI_SUCCESS, 9, 0},
      {"mid", Cat({Str(kAbcdef), U8(2), U8(3), Op(EFI_IFR_MID_OP)}), EFI_SUCCESS, 7, 0, u"cde"},
      {"mid length 0", Cat({Str(kAbcdef), U8(2), U8(0), Op(EFI_IFR_MID_OP)}), EFI_SUCCESS, 7, 0, u""},
      {"mid past the end", Cat({Str(kAbcdef), U8(6), U8(1), Op(EFI_IFR_MID_OP)}), EFI_SUCCESS, 7, 0, u""},
      {"mid cut at the end", Cat({Str(kAbcdef), U8(4), U8(100), Op(EFI_IFR_MID_OP)}), EFI_SUCCESS, 7, 0, u"ef"},
      {"mid of huge length", Cat({Str(kAbcdef), U8(1), U64(kOnes), Op(EFI_IFR_MID_OP)}), EFI_SUCCESS, 7, 0,
       u"bcdef"},
      {"mid of a number", Cat({U8(1), U8(0), U8(1), Op(EFI_IFR_MID_OP)}), EFI_UNSUPPORTED},
      {"find", Cat({Str(kAbc), Str(kB), U8(0), Find(0)}), EFI_SUCCESS, 3, 1},
      {"find from 2", Cat({Str(kAbc), Str(kB), U8(2), Find(0)}), EFI_SUCCESS, 3, kOnes},
      {"find from 3", Cat({Str(kAbc), Str(kB), U8(3), Find(0)}), EFI_SUCCESS, 3, kOnes},
      {"find ignoring case", Cat({Str(kABC), Str(kB), U8(0), Find(1)}), EFI_SUCCESS, 3, 1},
      {"find with case", Cat({Str(kABC), Str(kB), U8(0), Find(0)}), EFI_SUCCESS, 3, kOnes},
      {"find format 2", Cat({Str(kAbc), Str(kB), U8(0), Find(2)}), EFI_UNSUPPORTED},
      {"token 0", Cat({Str(kMixed), Str(kDash), U8(0), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0, u"a"},
      {"token 1", Cat({Str(kMixed), Str(kDash), U8(1), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0, u"b"},
      {"token 2", Cat({Str(kMixed), Str(kDash), U8(2), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0, u""},
      {"token 3", Cat({Str(kMixed), Str(kDash), U8(3), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0, u"c"},
      {"token past the last", Cat({Str(kMixed), Str(kDash), U8(4), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0, u""},
      {"token of huge index", Cat({Str(kMixed), Str(kDash), U64(kOnes), Op(EFI_IFR_TOKEN_OP)}), EFI_SUCCESS, 7, 0,
       u""},
      {"string_ref1", Str(kAbc), EFI_SUCCESS, 7, kAbc},
      {"string_ref2", Cat({U16(kAbc), Op(EFI_IFR_STRING_REF2_OP)}), EFI_SUCCESS, 7, kAbc},
      {"string_ref2 missing", Cat({U16(999), Op(EFI_IFR_STRING_REF2_OP)}), EFI_SUCCESS, 7, 0, u""},
      {"string_ref2 above 0xFFFF", Cat({U32(0x10000), Op(EFI_IFR_STRING_REF2_OP)}), EFI_NOT_FOUND},
      {"length", Cat({Str(kAbcdef), Op(EFI_IFR_LENGTH_OP)}), EFI_SUCCESS, 3, 6},
      {"length of a number", Cat({U8(1), Op(EFI_IFR_LENGTH_OP)}), EFI_INVALID_PARAMETER},
      {"length of a missing string", Cat({Str(999), Op(EFI_IFR_LENGTH_OP)}), EFI_NOT_FOUND},
      {"span inside", Cat({Str(kHello), Str(kAz), U8(0), Span(0)}), EFI_SUCCESS, 3, 1},
      {"span outside", Cat({Str(kHello), Str(kAz), U8(1), Span(1)}), EFI_SUCCESS, 3, 5},
      {"span outside every range", Cat({Str(kHello), Str(kRanges), U8(0), Span(1)}), EFI_SUCCESS, 3, 5},
      {"span none found", Cat({Str(kAbc), Str(kDigits), U8(0), Span(0)}), EFI_SUCCESS, 3, 3},
      {"span at the end", Cat({Str(kHello), Str(kAz), U8(11), Span(0)}), EFI_UNSUPPORTED},
      {"span flags 2", Cat({Str(kHello), Str(kAz), U8(0), Span(2)}), EFI_UNSUPPORTED},
      {"catenate", Cat({Str(kAb), Str(kCd), Op(EFI_IFR_CATENATE_OP)}), EFI_SUCCESS, 7, 0, u"abcd"},
      {"catenate of a number", Cat({Str(kAb), U8(1), Op(EFI_IFR_CATENATE_OP)}), EFI_UNSUPPORTED},

      // Rules run above the caller's values.
      {"rule_ref", RuleRef(5), EFI_SUCCESS, 4, 1},
      {"rule_ref keeps the caller's values",
       Cat({True(), U8(40), U8(2), RuleRef(8), Op(EFI_IFR_ADD_OP), Op(EFI_IFR_CONDITIONAL_OP)}), EFI_SUCCESS, 0, 40},
      {"rule_ref cannot pop the caller's values", Cat({U8(1), U8(2), RuleRef(7)}), EFI_ACCESS_DENIED},
      {"rule_ref of a missing rule", RuleRef(9), EFI_NOT_FOUND},
      {"rule_ref of itself", RuleRef(6), EFI_INVALID_PARAMETER},

      // The result.
      {"two values left", Cat({U8(1), U8(2)}), EFI_INVALID_PARAMETER},
      {"no value", {}, EFI_ACCESS_DENIED},
  };
  // Handing out a reference keeps the rows at fixed addresses, so a test can hold on to one row
  // while it runs.
  return V;
}

// The parameter is a row index rather than the row itself. GoogleTest builds a new fixture object
// for every index, so set-up done by ExprTest is repeated per row.
class ExpressionVectors : public ExprTest, public ::testing::WithParamInterface<size_t> {};

// Evaluates one row. The checks use EXPECT instead of ASSERT, so a wrong status still lets the
// leftover checks at the end run and report.
TEST_P(ExpressionVectors, GiveTheirResult) {
  const Vector &V = Vectors()[GetParam()];
  // Adds the row's name with its original spaces and punctuation to each failure message below,
  // since the test name has lost them.
  SCOPED_TRACE(V.Name);
  // Starts as zeros, so bytes that the evaluator leaves unwritten read as 0 and not as stack
  // garbage.
  EXPR_VALUE R{};
  EXPECT_EQ(Eval(Suppress(V.Expr), &R), V.Status);
  // On a failure the contents of R are left open; the table states no expectation for them.
  if (V.Status == EFI_SUCCESS) {
    // The type tells apart results whose numbers agree: "conditional true" passes its U8 operand
    // through as type 0, while "to_boolean of 2" gives the same number 1 as type 4.
    EXPECT_EQ(R.Type, V.Type);
    // A new string gets an id the table cannot predict, so it is compared by its characters. Rows
    // that return an existing string, such as "string_ref1" and "to_string of a string", leave
    // Text null and compare the id, which also shows that the same string came back.
    if (V.Text != nullptr) {
      // The std::u16string makes this a comparison of characters; two bare char16_t pointers would
      // be compared by address.
      EXPECT_EQ(Text(StringId(R)), std::u16string(V.Text));
    } else {
      // Also covers booleans, string ids and undefined results, for which the table expects the
      // number 0.
      EXPECT_EQ(Number(R), V.Value);
    }
  }
  // Nothing is left behind, whatever the outcome.
  EXPECT_EQ(ValueDepth(), 0u);
  // A scope left open by one evaluation would be seen by the next one, as the stack is shared.
  // Rows that stop midway, such as "divide by zero" or "rule_ref of itself", are the ones that
  // test this clean-up.
  EXPECT_EQ(ScopeDepth(), 0u);
  // This global outlives the call, so it has to be null again after failures as well as after
  // successes.
  EXPECT_EQ(gCurrentCheckCondition, nullptr);
}

// The end of Range is exclusive, giving indexes 0 to size - 1. A row added to the table becomes a
// test without further changes here.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionVectors, ::testing::Range<size_t>(0, Vectors().size()),
                         [](const ::testing::TestParamInfo<size_t> &Info) {
                           // A copy, because the loop below edits it in place and the table's own
                           // name must stay as it is.
                           std::string Name = Vectors()[Info.param].Name;
                           // GoogleTest accepts letters, digits and '_' in these names: "mid
                           // length 0" becomes "mid_length_0". The cast to unsigned char matters
                           // because isalnum is undefined for negative char values.
                           for (char &C : Name)
                             if (!isalnum((unsigned char)C)) C = '_';
                           // Has to be unique within the suite; GoogleTest rejects duplicate
                           // parameter names at registration.
                           return Name;
                         });

}  // namespace
}  // namespace exprtest
