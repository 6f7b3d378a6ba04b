#include "engine/core/TextUtil.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"

UINT64 EFIAPI StrToNumber(const CHAR16 *Text, UINTN Base) {
  if (Text == NULL) return 0;
  UINT64 Value = 0;
  if (Base == 16) {
    for (;; Text++) {
      CHAR16 C = *Text;
      UINT64 Digit;
      if (C >= u'0' && C <= u'9') Digit = (UINT64)(C - u'0');
      else if (C >= u'a' && C <= u'f') Digit = (UINT64)(C - u'a' + 10);
      else if (C >= u'A' && C <= u'F') Digit = (UINT64)(C - u'A' + 10);
      else break;
      Value = Value * 16 + Digit;
    }
    return Value;
  }
  if (Base != 10 && Base != STR_TO_NUMBER_SIGNED_DECIMAL) return 0;
  BOOLEAN Negative = Base == STR_TO_NUMBER_SIGNED_DECIMAL && *Text == u'-';
  if (Negative) Text++;
  for (; *Text >= u'0' && *Text <= u'9'; Text++) Value = Value * 10 + (UINT64)(*Text - u'0');
  return Negative ? (UINT64)0 - Value : Value;
}

CHAR16 *EFIAPI FormatTwoDigits(UINTN Value, CHAR16 *Buffer) {
  if (Buffer == NULL) return NULL;
  PrintToBuffer(Buffer, TWO_DIGITS_BUFFER_CHARS, Value < 10 ? u"0%lu" : u"%lu", (UINT64)Value);
  return Buffer;
}

CHAR16 *EFIAPI StrDuplicate(const CHAR16 *Text) {
  if (Text == NULL) return NULL;
  return (CHAR16 *)AllocateCopyPool(StrSize(Text), Text);
}

CHAR8 *EFIAPI AsciiStrDuplicate(const CHAR8 *Text) {
  if (Text == NULL) return NULL;
  return (CHAR8 *)AllocateCopyPool(AsciiStrLen(Text) + 1, Text);
}

CHAR16 *EFIAPI AsciiToUnicodeDup(const CHAR8 *Text) {
  if (Text == NULL) return NULL;
  UINTN Length = AsciiStrLen(Text);
  CHAR16 *Copy = (CHAR16 *)AllocatePool((Length + 1) * sizeof(CHAR16));
  if (Copy == NULL) return NULL;
  for (UINTN I = 0; I <= Length; I++) Copy[I] = (CHAR16)(UINT8)Text[I];
  return Copy;
}

CHAR8 *EFIAPI UnicodeToAsciiDup(const CHAR16 *Text) {
  if (Text == NULL) return NULL;
  UINTN Length = StrLen(Text);
  CHAR8 *Copy = (CHAR8 *)AllocateZeroPool(Length + 1);
  if (Copy == NULL) return NULL;
  for (UINTN I = 0; I < Length; I++) Copy[I] = (CHAR8)(Text[I] & 0xFF);
  return Copy;
}

EFI_STATUS EFIAPI CreateTimerEvent(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_TIMER_DELAY Type,
                                   UINT64 TriggerTime, EFI_TPL Tpl) {
  if (Event == NULL) return EFI_INVALID_PARAMETER;
  if (Bs() == NULL) return EFI_NOT_READY;
  UINT32 Kind = Notify != NULL ? (EVT_TIMER | EVT_NOTIFY_SIGNAL) : EVT_TIMER;
  EFI_STATUS Status = Bs()->CreateEvent(Kind, Tpl, Notify, Context, Event);
  if (EFI_ERROR(Status)) return Status;
  Status = Bs()->SetTimer(*Event, Type, TriggerTime);
  if (EFI_ERROR(Status)) CloseEventAndClear(Event);
  return Status;
}

VOID EFIAPI CloseEventAndClear(EFI_EVENT *Event) {
  if (Event == NULL || *Event == NULL) return;
  if (Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(*Event));
  *Event = NULL;
}
