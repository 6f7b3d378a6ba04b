#include "engine/core/Print.h"

namespace {

const CHAR8 *const kErrorNames[] = {
    NULL,  // 0 is success
    "Load Error",
    "Invalid Parameter",
    "Unsupported",
    "Bad Buffer Size",
    "Buffer Too Small",
    "Not Ready",
    "Device Error",
    "Write Protected",
    "Out of Resources",
    "Volume Corrupt",
    "Volume Full",
    "No Media",
    "Media Changed",
    "Not Found",
    "Access Denied",
    "No Response",
    "No Mapping",
    "Time Out",
    "Not Started",
    "Already Started",
    "Aborted",
    "ICMP Error",
    "TFTP Error",
    "Protocol Error",
    "Incompatible Version",
    "Security Violation",
    "CRC Error",
    "End of Media",
    NULL,
    NULL,
    "End of File",
    "Invalid Language",
    "Compromised Data",
    "IP Address Conflict",
    "HTTP Error",
};

const CHAR8 *const kWarningNames[] = {
    "Success",
    "Warning Unknown Glyph",
    "Warning Delete Failure",
    "Warning Write Failure",
    "Warning Buffer Too Small",
    "Warning Stale Data",
    "Warning File System",
    "Warning Reset Required",
};

constexpr UINTN kNoLimit = ~(UINTN)0;

// Where formatted characters go: stored while there is room, always counted.
template <class C>
struct Sink {
  C *Buffer;
  UINTN Room;  // characters that may be stored, the terminator excluded
  UINTN Written;
  UINTN Total;

  VOID Put(CHAR16 Ch) {
    Total++;
    if (Buffer != NULL && Written < Room) Buffer[Written++] = Narrow(Ch);
  }
  static C Narrow(CHAR16 Ch) {
    if (sizeof(C) == 1) return (C)(Ch > 0x7F ? '?' : Ch);
    return (C)Ch;
  }
};

struct FieldFormat {
  BOOLEAN Left;
  BOOLEAN Zero;
  BOOLEAN Long;
  UINTN Width;
  UINTN Precision;  // kNoLimit when none was given
};

template <class C>
VOID PutPadding(Sink<C> &Out, UINTN Count, CHAR16 Fill) {
  for (UINTN I = 0; I < Count; I++) Out.Put(Fill);
}

// A text field: cut to the precision, padded with spaces to the width.
template <class C, class T>
VOID PutText(Sink<C> &Out, const T *Text, const FieldFormat &S) {
  static const CHAR8 kNull[] = "(null)";
  if (Text == NULL) {
    PutText(Out, kNull, S);
    return;
  }
  UINTN Length = 0;
  while (Length < S.Precision && Text[Length] != 0) Length++;
  UINTN Pad = S.Width > Length ? S.Width - Length : 0;
  if (!S.Left) PutPadding(Out, Pad, u' ');
  for (UINTN I = 0; I < Length; I++) Out.Put(sizeof(T) == 1 ? (CHAR16)(UINT8)Text[I] : (CHAR16)Text[I]);
  if (S.Left) PutPadding(Out, Pad, u' ');
}

template <class C>
VOID PutNumber(Sink<C> &Out, UINT64 Value, BOOLEAN Negative, unsigned Base, BOOLEAN Upper, const FieldFormat &S) {
  const CHAR8 *Digits = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  CHAR16 Text[24];
  UINTN Length = 0;
  do {
    Text[Length++] = (CHAR16)Digits[Value % Base];
    Value /= Base;
  } while (Value != 0);
  UINTN Used = Length + (Negative ? 1 : 0);
  UINTN Pad = S.Width > Used ? S.Width - Used : 0;
  if (!S.Left && !S.Zero) PutPadding(Out, Pad, u' ');
  if (Negative) Out.Put(u'-');
  if (!S.Left && S.Zero) PutPadding(Out, Pad, u'0');
  while (Length > 0) Out.Put(Text[--Length]);
  if (S.Left) PutPadding(Out, Pad, u' ');
}

VOID PutHexDigits(CHAR16 *Text, UINTN *At, UINT64 Value, unsigned Digits) {
  static const CHAR8 kHex[] = "0123456789ABCDEF";
  for (unsigned I = Digits; I > 0; I--) Text[(*At)++] = (CHAR16)kHex[(Value >> ((I - 1) * 4)) & 0xF];
}

template <class C>
VOID PutGuid(Sink<C> &Out, const EFI_GUID *Guid, const FieldFormat &S) {
  if (Guid == NULL) {
    PutText(Out, (const CHAR8 *)NULL, S);
    return;
  }
  CHAR16 Text[37];
  UINTN At = 0;
  PutHexDigits(Text, &At, Guid->Data1, 8);
  Text[At++] = u'-';
  PutHexDigits(Text, &At, Guid->Data2, 4);
  Text[At++] = u'-';
  PutHexDigits(Text, &At, Guid->Data3, 4);
  Text[At++] = u'-';
  for (unsigned I = 0; I < 8; I++) {
    if (I == 2) Text[At++] = u'-';
    PutHexDigits(Text, &At, Guid->Data4[I], 2);
  }
  Text[At] = 0;
  PutText(Out, Text, S);
}

template <class C>
VOID PutStatus(Sink<C> &Out, EFI_STATUS Status, const FieldFormat &S) {
  const CHAR8 *Name = StatusName(Status);
  if (Name != NULL) {
    PutText(Out, Name, S);
    return;
  }
  CHAR16 Text[20];
  UINTN At = 0;
  Text[At++] = u'0';
  Text[At++] = u'x';
  PutHexDigits(Text, &At, Status, 16);
  Text[At] = 0;
  PutText(Out, Text, S);
}

// Reads flags, width, precision and the size prefix; returns the type character.
template <class F>
F ParseFieldFormat(const F **Cursor, VA_LIST *Marker, FieldFormat *S) {
  const F *P = *Cursor;
  *S = FieldFormat{FALSE, FALSE, FALSE, 0, kNoLimit};
  for (;; P++) {
    if (*P == '-')
      S->Left = TRUE;
    else if (*P == '0')
      S->Zero = TRUE;
    else if (*P != '+' && *P != ' ' && *P != ',')
      break;
  }
  if (*P == '*') {
    int W = VA_ARG(*Marker, int);
    S->Width = W < 0 ? 0 : (UINTN)W;
    P++;
  }
  while (*P >= '0' && *P <= '9') S->Width = S->Width * 10 + (UINTN)(*P++ - '0');
  if (*P == '.') {
    S->Precision = 0;
    for (P++; *P >= '0' && *P <= '9'; P++) S->Precision = S->Precision * 10 + (UINTN)(*P - '0');
  }
  while (*P == 'l' || *P == 'L') {
    S->Long = TRUE;
    P++;
  }
  *Cursor = P;
  return *P;
}

template <class C, class F>
BOOLEAN PutDirective(Sink<C> &Out, F Type, VA_LIST *Marker, const FieldFormat &S) {
  switch (Type) {
    case 'd':
    case 'i': {
      INT64 V = S.Long ? VA_ARG(*Marker, INT64) : (INT64)VA_ARG(*Marker, int);
      UINT64 Magnitude = V < 0 ? (UINT64)0 - (UINT64)V : (UINT64)V;
      PutNumber(Out, Magnitude, V < 0, 10, FALSE, S);
      return TRUE;
    }
    case 'u':
    case 'x':
    case 'X': {
      UINT64 V = S.Long ? VA_ARG(*Marker, UINT64) : (UINT64)VA_ARG(*Marker, unsigned);
      PutNumber(Out, V, FALSE, Type == 'u' ? 10 : 16, Type == 'X', S);
      return TRUE;
    }
    case 'p':
      PutNumber(Out, (UINT64)(UINTN)VA_ARG(*Marker, VOID *), FALSE, 16, TRUE, FieldFormat{FALSE, TRUE, FALSE, 16, kNoLimit});
      return TRUE;
    case 'c': {
      CHAR16 Text[2] = {(CHAR16)VA_ARG(*Marker, int), 0};
      PutText(Out, Text, S);
      return TRUE;
    }
    case 's':
      PutText(Out, VA_ARG(*Marker, const F *), S);
      return TRUE;
    case 'S':
      PutText(Out, VA_ARG(*Marker, const CHAR16 *), S);
      return TRUE;
    case 'a':
      PutText(Out, VA_ARG(*Marker, const CHAR8 *), S);
      return TRUE;
    case 'g':
      PutGuid(Out, VA_ARG(*Marker, const EFI_GUID *), S);
      return TRUE;
    case 'r':
      PutStatus(Out, (EFI_STATUS)VA_ARG(*Marker, UINTN), S);
      return TRUE;
    case '%':
      Out.Put(u'%');
      return TRUE;
    default:
      return FALSE;
  }
}

template <class C, class F>
UINTN Format(C *Buffer, UINTN Size, const F *Format, VA_LIST *Marker, UINTN *Total) {
  Sink<C> Out{Buffer, Size == 0 ? kNoLimit : Size - 1, 0, 0};
  for (const F *P = Format; P != NULL && *P != 0; P++) {
    if (*P != '%') {
      Out.Put(sizeof(F) == 1 ? (CHAR16)(UINT8)*P : (CHAR16)*P);
      continue;
    }
    const F *Start = P;
    P++;
    FieldFormat S;
    F Type = ParseFieldFormat(&P, Marker, &S);
    if (Type == 0) {  // a lone '%' at the end
      for (const F *Q = Start; Q < P; Q++) Out.Put((CHAR16)(UINT8)*Q);
      break;
    }
    if (!PutDirective(Out, Type, Marker, S))
      for (const F *Q = Start; Q <= P; Q++) Out.Put(sizeof(F) == 1 ? (CHAR16)(UINT8)*Q : (CHAR16)*Q);
  }
  if (Buffer != NULL) Buffer[Out.Written] = 0;
  if (Total != NULL) *Total = Out.Total;
  return Out.Written;
}

}  // namespace

const CHAR8 *EFIAPI StatusName(EFI_STATUS Status) {
  if (EFI_ERROR(Status)) {
    UINTN Code = Status & ~MAX_BIT;
    return Code < ARRAY_SIZE(kErrorNames) ? kErrorNames[Code] : NULL;
  }
  return Status < ARRAY_SIZE(kWarningNames) ? kWarningNames[Status] : NULL;
}

UINTN EFIAPI VPrintToBuffer(CHAR16 *Buffer, UINTN Size, const CHAR16 *Fmt, VA_LIST Marker) {
  VA_LIST Copy;
  VA_COPY(Copy, Marker);
  UINTN Written = Format(Buffer, Size, Fmt, &Copy, (UINTN *)NULL);
  VA_END(Copy);
  return Written;
}

UINTN EFIAPI PrintToBuffer(CHAR16 *Buffer, UINTN Size, const CHAR16 *Fmt, ...) {
  VA_LIST Marker;
  VA_START(Marker, Fmt);
  UINTN Written = Format(Buffer, Size, Fmt, &Marker, (UINTN *)NULL);
  VA_END(Marker);
  return Written;
}

UINTN EFIAPI AsciiVPrintToBufferEx(CHAR8 *Buffer, UINTN Size, const CHAR8 *Fmt, VA_LIST Marker, UINTN *FullLength) {
  VA_LIST Copy;
  VA_COPY(Copy, Marker);
  UINTN Written = Format(Buffer, Size, Fmt, &Copy, FullLength);
  VA_END(Copy);
  return Written;
}

UINTN EFIAPI AsciiVPrintToBuffer(CHAR8 *Buffer, UINTN Size, const CHAR8 *Fmt, VA_LIST Marker) {
  return AsciiVPrintToBufferEx(Buffer, Size, Fmt, Marker, NULL);
}

UINTN EFIAPI AsciiPrintToBuffer(CHAR8 *Buffer, UINTN Size, const CHAR8 *Fmt, ...) {
  VA_LIST Marker;
  VA_START(Marker, Fmt);
  UINTN Written = Format(Buffer, Size, Fmt, &Marker, (UINTN *)NULL);
  VA_END(Marker);
  return Written;
}

UINTN EFIAPI PrintLength(const CHAR16 *Fmt, ...) {
  VA_LIST Marker;
  VA_START(Marker, Fmt);
  UINTN Total = 0;
  Format((CHAR16 *)NULL, 0, Fmt, &Marker, &Total);
  VA_END(Marker);
  return Total;
}

UINTN EFIAPI AsciiPrintLength(const CHAR8 *Fmt, ...) {
  VA_LIST Marker;
  VA_START(Marker, Fmt);
  UINTN Total = 0;
  Format((CHAR8 *)NULL, 0, Fmt, &Marker, &Total);
  VA_END(Marker);
  return Total;
}
