// The string operators of the evaluation loop. Strings are fetched in the
// current language of the control's package; every string an operator makes
// is added to all languages of that package and pushed by its new id. Case
// conversion and pattern matching go through a Unicode collation protocol.
#include "efi/protocols/UnicodeCollation.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExpressionsInternal.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/core/TextUtil.h"

namespace {

constexpr UINTN kToStringChars = 30;
constexpr UINTN kMaxHexDigits = 16;

VOID AsciiUpper(CHAR16 *Text) {
  for (; *Text != 0; Text++)
    if (*Text >= 'a' && *Text <= 'z') *Text = (CHAR16)(*Text - 'a' + 'A');
}

// Upper case through the collation protocol, or of the ASCII letters alone
// when there is none.
VOID UpperCase(CHAR16 *Text) {
  EFI_UNICODE_COLLATION_PROTOCOL *Collation = NULL;
  if (!EFI_ERROR(LocateUnicodeCollation(&Collation))) Collation->StrUpr(Collation, Text);
  else AsciiUpper(Text);
}

// Pops a string operand and fetches its text: WrongType for another type,
// EFI_NOT_FOUND for a string that does not exist.
EFI_STATUS PopString(EXPR_CONTEXT *Context, PoolPtr<CHAR16> *Text, EFI_STATUS WrongType = EFI_UNSUPPORTED) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (Value.Type != EFI_IFR_TYPE_STRING) return WrongType;
  Text->Reset(ExprFetchString(Context->Handle, ExprStringId(&Value)));
  return *Text ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Pops an unsigned number operand.
EFI_STATUS PopNumber(EXPR_CONTEXT *Context, UINT64 *Number) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsNumber(&Value)) return EFI_UNSUPPORTED;
  *Number = ExprNumber(&Value);
  return EFI_SUCCESS;
}

// A new string of the first Count characters of Text.
EFI_STATUS NewSubString(EXPR_CONTEXT *Context, const CHAR16 *Text, UINTN Count, EXPR_VALUE *Result) {
  PoolPtr<CHAR16> Copy((CHAR16 *)AllocatePool((Count + 1) * sizeof(CHAR16)));
  if (!Copy) return EFI_OUT_OF_RESOURCES;
  CopyMem(Copy.Get(), Text, Count * sizeof(CHAR16));
  Copy.Get()[Count] = 0;
  return ExprNewString(Context->Handle, Copy, Result);
}

EFI_STATUS EvalChangeCase(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  PoolPtr<CHAR16> Text;
  EFI_STATUS Status = PopString(Context, &Text);
  if (EFI_ERROR(Status)) return Status;
  EFI_UNICODE_COLLATION_PROTOCOL *Collation = NULL;
  Status = LocateUnicodeCollation(&Collation);
  if (EFI_ERROR(Status)) return Status;
  if (Context->Opcode[0] == EFI_IFR_TO_LOWER_OP) Collation->StrLwr(Collation, Text);
  else Collation->StrUpr(Collation, Text);
  return ExprNewString(Context->Handle, Text, Result);
}

EFI_STATUS EvalMatch(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  PoolPtr<CHAR16> String, Pattern;
  EFI_STATUS Status = PopString(Context, &String);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Pattern);
  if (EFI_ERROR(Status)) return Status;
  EFI_UNICODE_COLLATION_PROTOCOL *Collation = NULL;
  Status = LocateUnicodeCollation(&Collation);
  if (EFI_ERROR(Status)) return Status;
  ExprSetBoolean(Result, Collation->MetaiMatch(Collation, String, Pattern));
  return EFI_SUCCESS;
}

INTN HexDigit(CHAR16 C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The hexadecimal digits after the first "0X" of an upper-cased text; 0
// without one.
EFI_STATUS HexAfterPrefix(CHAR16 *Text, UINT64 *Value) {
  *Value = 0;
  AsciiUpper(Text);
  const CHAR16 *At = FindSubString(Text, u"0X");
  if (At == NULL) return EFI_SUCCESS;
  At += 2;
  for (UINTN Digits = 0; HexDigit(*At) >= 0; At++, Digits++) {
    if (Digits == kMaxHexDigits) return EFI_BUFFER_TOO_SMALL;
    *Value = (*Value << 4) | (UINT64)HexDigit(*At);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EvalToUint(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (ExprIsScalar(&Value)) {
    ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, ExprNumber(&Value));
    return EFI_SUCCESS;
  }
  if (Value.Type != EFI_IFR_TYPE_STRING) return EFI_UNSUPPORTED;
  PoolPtr<CHAR16> Text(ExprFetchString(Context->Handle, ExprStringId(&Value)));
  if (!Text) return EFI_NOT_FOUND;
  UINT64 Number = 0;
  Status = HexAfterPrefix(Text, &Number);
  if (EFI_ERROR(Status)) return Status;
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, Number);
  return EFI_SUCCESS;
}

EFI_STATUS EvalToString(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (Value.Type == EFI_IFR_TYPE_STRING) {
    CopyMem(Result, &Value, sizeof Value);
    return EFI_SUCCESS;
  }
  if (Value.Type == EFI_IFR_TYPE_BOOLEAN)
    return ExprNewString(Context->Handle, ExprTrue(&Value) ? u"True" : u"False", Result);
  if (!ExprIsNumber(&Value)) return EFI_UNSUPPORTED;
  const CHAR16 *Format = NULL;
  switch (IFR_FIELD(Context->Opcode, EFI_IFR_TO_STRING, Format)) {
    case 0:
    case 1: Format = u"%ld"; break;
    case 2: Format = u"%lx"; break;
    case 3: Format = u"%lX"; break;
    default: return EFI_UNSUPPORTED;
  }
  CHAR16 Text[kToStringChars];
  PrintToBuffer(Text, kToStringChars, Format, ExprNumber(&Value));
  return ExprNewString(Context->Handle, Text, Result);
}

EFI_STATUS EvalToBoolean(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (ExprIsScalar(&Value)) {
    ExprSetBoolean(Result, ExprNumber(&Value) != 0);
  } else if (Value.Type == EFI_IFR_TYPE_STRING) {
    PoolPtr<CHAR16> Text(ExprFetchString(Context->Handle, ExprStringId(&Value)));
    if (!Text) return EFI_NOT_FOUND;
    if (CompareStringN(Text, u"true", 5) == 0) ExprSetBoolean(Result, TRUE);
    else if (CompareStringN(Text, u"false", 6) == 0) ExprSetBoolean(Result, FALSE);
    else ExprSetNumber(Result, EFI_IFR_TYPE_OTHER, 0);
  } else {
    CopyMem(Result, &Value, sizeof Value);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EvalLength(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  PoolPtr<CHAR16> Text;
  EFI_STATUS Status = PopString(Context, &Text, EFI_INVALID_PARAMETER);
  if (EFI_ERROR(Status)) return Status;
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, StrLen(Text));
  return EFI_SUCCESS;
}

EFI_STATUS EvalMid(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT64 Length = 0, Index = 0;
  PoolPtr<CHAR16> Text;
  EFI_STATUS Status = PopNumber(Context, &Length);
  if (!EFI_ERROR(Status)) Status = PopNumber(Context, &Index);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Text);
  if (EFI_ERROR(Status)) return Status;
  UINTN Size = StrLen(Text);
  if (Length == 0 || Index >= Size) return NewSubString(Context, u"", 0, Result);
  UINT64 Rest = Size - Index;
  return NewSubString(Context, Text.Get() + Index, (UINTN)(Length < Rest ? Length : Rest), Result);
}

EFI_STATUS EvalFind(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT8 Format = IFR_FIELD(Context->Opcode, EFI_IFR_FIND, Format);
  if (Format > 1) return EFI_UNSUPPORTED;
  UINT64 Index = 0;
  PoolPtr<CHAR16> Sought, Text;
  EFI_STATUS Status = PopNumber(Context, &Index);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Sought);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Text);
  if (EFI_ERROR(Status)) return Status;
  if (Format == 1) {
    UpperCase(Sought);
    UpperCase(Text);
  }
  UINT64 Found = ~(UINT64)0;
  if (Index < StrLen(Text)) {
    const CHAR16 *At = FindSubString(Text.Get() + Index, Sought);
    if (At != NULL) Found = (UINT64)(At - Text.Get());
  }
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, Found);
  return EFI_SUCCESS;
}

EFI_STATUS EvalToken(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT64 Index = 0;
  PoolPtr<CHAR16> Delimiter, Text;
  EFI_STATUS Status = PopNumber(Context, &Index);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Delimiter);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Text);
  if (EFI_ERROR(Status)) return Status;
  UINTN DelimiterLength = StrLen(Delimiter);
  // Every delimiter skipped takes at least one character, so an index past
  // the text's length (or any with an empty delimiter) finds no token.
  if (DelimiterLength == 0 || Index > StrLen(Text)) return NewSubString(Context, u"", 0, Result);
  const CHAR16 *At = Text;
  for (UINT64 I = 0; I < Index; I++) {
    const CHAR16 *Next = FindSubString(At, Delimiter);
    if (Next == NULL) return NewSubString(Context, u"", 0, Result);
    At = Next + DelimiterLength;
  }
  const CHAR16 *Stop = FindSubString(At, Delimiter);
  return NewSubString(Context, At, Stop != NULL ? (UINTN)(Stop - At) : StrLen(At), Result);
}

EFI_STATUS EvalStringRef1(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  ExprSetString(Result, IFR_FIELD(Context->Opcode, EFI_IFR_STRING_REF1, StringId));
  return EFI_SUCCESS;
}

EFI_STATUS EvalStringRef2(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  EXPR_VALUE Value;
  EFI_STATUS Status = ExprPop(Context, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (!ExprIsNumber(&Value) || ExprNumber(&Value) > 0xFFFF) return EFI_NOT_FOUND;
  UINT16 Id = (UINT16)ExprNumber(&Value);
  PoolPtr<CHAR16> Text(ExprFetchString(Context->Handle, Id));
  if (!Text) return ExprNewString(Context->Handle, u"", Result);
  ExprSetString(Result, Id);
  return EFI_SUCCESS;
}

BOOLEAN InRanges(CHAR16 C, const CHAR16 *Ranges, UINTN Pairs) {
  for (UINTN P = 0; P < Pairs; P++)
    if (C >= Ranges[2 * P] && C <= Ranges[2 * P + 1]) return TRUE;
  return FALSE;
}

// Flags 0: the first character inside one of the ranges; 1: the first
// character outside all of them. The text's length when there is none.
EFI_STATUS EvalSpan(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  UINT8 Flags = IFR_FIELD(Context->Opcode, EFI_IFR_SPAN, Flags);
  if (Flags > 1) return EFI_UNSUPPORTED;
  UINT64 Index = 0;
  PoolPtr<CHAR16> Ranges, Text;
  EFI_STATUS Status = PopNumber(Context, &Index);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Ranges);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &Text);
  if (EFI_ERROR(Status)) return Status;
  UINTN Size = StrLen(Text);
  if (Index >= Size) return EFI_UNSUPPORTED;
  UINTN Pairs = StrLen(Ranges) / 2;
  UINTN At = (UINTN)Index;
  for (; At < Size; At++)
    if (InRanges(Text.Get()[At], Ranges, Pairs) == (Flags == 0)) break;
  ExprSetNumber(Result, EFI_IFR_TYPE_NUM_SIZE_64, At);
  return EFI_SUCCESS;
}

EFI_STATUS EvalCatenate(EXPR_CONTEXT *Context, EXPR_VALUE *Result) {
  PoolPtr<CHAR16> Second, First;
  EFI_STATUS Status = PopString(Context, &Second);
  if (!EFI_ERROR(Status)) Status = PopString(Context, &First);
  if (EFI_ERROR(Status)) return Status;
  UINTN FirstLength = StrLen(First), SecondLength = StrLen(Second);
  PoolPtr<CHAR16> Joined((CHAR16 *)AllocatePool((FirstLength + SecondLength + 1) * sizeof(CHAR16)));
  if (!Joined) return EFI_OUT_OF_RESOURCES;
  CopyMem(Joined.Get(), First.Get(), FirstLength * sizeof(CHAR16));
  CopyMem(Joined.Get() + FirstLength, Second.Get(), (SecondLength + 1) * sizeof(CHAR16));
  return ExprNewString(Context->Handle, Joined, Result);
}

}  // namespace

CHAR16 *ExprFetchString(EFI_HII_HANDLE Handle, UINT16 Id) {
  if (Id == 0) return NULL;
  return GetStringInCurrentLanguage(Handle, Id, NULL);
}

EFI_STATUS ExprNewString(EFI_HII_HANDLE Handle, const CHAR16 *Text, EXPR_VALUE *Result) {
  UINT16 Id = AddStringAllLanguages(Handle, Text);
  if (Id == 0xFFFF || Id == 0) return EFI_OUT_OF_RESOURCES;
  ExprSetString(Result, Id);
  return EFI_SUCCESS;
}

const EXPR_HANDLER_ENTRY kExprStringHandlers[] = {
    {EFI_IFR_TO_LOWER_OP, EvalChangeCase},   {EFI_IFR_TO_UPPER_OP, EvalChangeCase},
    {EFI_IFR_MATCH_OP, EvalMatch},           {EFI_IFR_TO_UINT_OP, EvalToUint},
    {EFI_IFR_TO_STRING_OP, EvalToString},    {EFI_IFR_TO_BOOLEAN_OP, EvalToBoolean},
    {EFI_IFR_MID_OP, EvalMid},               {EFI_IFR_FIND_OP, EvalFind},
    {EFI_IFR_TOKEN_OP, EvalToken},           {EFI_IFR_STRING_REF1_OP, EvalStringRef1},
    {EFI_IFR_STRING_REF2_OP, EvalStringRef2}, {EFI_IFR_LENGTH_OP, EvalLength},
    {EFI_IFR_SPAN_OP, EvalSpan},             {EFI_IFR_CATENATE_OP, EvalCatenate},
};
const UINTN kExprStringHandlerCount = ARRAY_SIZE(kExprStringHandlers);
