// The weekday of a Gregorian date: 0 Sunday to 6 Saturday. The text-mode
// date control and the graphical date widgets name the same day.
#pragma once
#include "efi/Base.h"

inline UINT32 DayOfWeek(UINT16 Year, UINT8 Month, UINT8 Day) {
  INT32 M = Month > 2 ? (INT32)Month - 2 : (INT32)Month + 10;
  INT32 Y = (INT32)Year - (Month < 3 ? 1 : 0);
  INT32 C = Y / 100, R = Y % 100;
  INT32 W = ((INT32)Day + (13 * M - 1) / 5 + R + R / 4 + C / 4 + 5 * C) % 7;
  return (UINT32)(W < 0 ? W + 7 : W);
}
