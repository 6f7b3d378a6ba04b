// The HID report reader of the board's pointer: which bits of an input report
// carry an absolute or relative X and Y, the wheel and the first three
// buttons, read from the device's report descriptor, and their values read
// out of a report. Descriptors and reports come from the device: every read
// stays inside the bytes given.
#pragma once
#include "efi/Base.h"

struct HID_FIELD {
  BOOLEAN Present;
  BOOLEAN Relative;
  UINT32 BitOffset;  // from the start of the report's data (after its id)
  UINT8 BitSize;     // 1 to 32
  INT32 LogicalMinimum;
  INT32 LogicalMaximum;
};

#define HID_POINTER_BUTTONS 3

struct HID_POINTER_LAYOUT {
  UINT8 ReportId;  // 0: the device sends no report ids
  HID_FIELD X, Y, Wheel;
  HID_FIELD Buttons[HID_POINTER_BUTTONS];  // primary, secondary, middle
};

// Finds the pointer fields of the first input report that has both an X and
// a Y. EFI_UNSUPPORTED when the descriptor describes no such report,
// EFI_VOLUME_CORRUPTED when an item runs past its end or the collections and
// the item state stack do not nest.
EFI_STATUS HidParsePointerLayout(const UINT8 *Descriptor, UINTN Size, HID_POINTER_LAYOUT *Layout);

// The layout of the common absolute tablet report, for a tablet whose own
// descriptor cannot be read: three buttons and five bits of padding,
// absolute 16-bit X and Y in 0..32767, a relative signed 8-bit wheel; no
// report id.
VOID HidStandardTabletLayout(HID_POINTER_LAYOUT *Layout);
// The bytes of that report.
#define HID_STANDARD_TABLET_REPORT_SIZE 6

// One report read out: FALSE when it is another report (its id) or too short
// for the layout's fields.
struct HID_POINTER_REPORT {
  INT32 X, Y;  // logical units
  INT32 Wheel;
  BOOLEAN Buttons[HID_POINTER_BUTTONS];
};
BOOLEAN HidReadPointerReport(const HID_POINTER_LAYOUT *Layout, const UINT8 *Report, UINTN Size,
                             HID_POINTER_REPORT *Out);

// A logical absolute value placed in [Minimum, Maximum) of the screen.
INT32 HidScaleAbsolute(const HID_FIELD *Field, INT32 Value, INT32 Minimum, INT32 Maximum);
