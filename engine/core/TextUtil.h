// Small routines that the engine, the text screens and the boot code share:
// number parsing and two-digit formatting for the date, time and numeric
// controls, string copies and ASCII/UCS-2 conversions, and timer events.
// Every allocating routine returns pool that the caller frees.
#pragma once
#include "efi/Efi.h"

// Bases of StrToNumber besides 10 and 16: signed decimal.
#define STR_TO_NUMBER_SIGNED_DECIMAL 32

// Base 10: the decimal digits up to the first other character; base 16: the
// hexadecimal digits (either case); base 32: decimal with an optional leading
// "-". Any other base, an empty or a non-numeric text gives 0. No overflow check.
UINT64 EFIAPI StrToNumber(const CHAR16 *Text, UINTN Base);

// Writes Value as at least two digits ("07", "12") into a buffer of 10
// characters and returns the buffer.
#define TWO_DIGITS_BUFFER_CHARS 10
CHAR16 *EFIAPI FormatTwoDigits(UINTN Value, CHAR16 *Buffer);

// New copies; NULL for NULL or when out of memory.
CHAR16 *EFIAPI StrDuplicate(const CHAR16 *Text);
CHAR8 *EFIAPI AsciiStrDuplicate(const CHAR8 *Text);
// Each byte widened to one character.
CHAR16 *EFIAPI AsciiToUnicodeDup(const CHAR8 *Text);
// The low byte of each character.
CHAR8 *EFIAPI UnicodeToAsciiDup(const CHAR16 *Text);

// A timer event (with EVT_NOTIFY_SIGNAL when Notify is given) at Tpl, set to
// Type and TriggerTime (100 ns units). CreateEvent's or SetTimer's failure;
// after a failed SetTimer the event is closed and *Event is NULL.
EFI_STATUS EFIAPI CreateTimerEvent(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_TIMER_DELAY Type,
                                   UINT64 TriggerTime, EFI_TPL Tpl);
// Closes *Event when there is one and clears it; NULL-safe.
VOID EFIAPI CloseEventAndClear(EFI_EVENT *Event);
