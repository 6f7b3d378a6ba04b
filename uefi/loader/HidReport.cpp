// The HID report descriptor of a pointer, and its reports.
#include "HidReport.h"

namespace {

// Item types and tags of the short items.
#define HID_TYPE_MAIN 0
#define HID_TYPE_GLOBAL 1
#define HID_TYPE_LOCAL 2
#define HID_MAIN_INPUT 0x8
#define HID_MAIN_COLLECTION 0xA
#define HID_MAIN_END_COLLECTION 0xC
#define HID_GLOBAL_USAGE_PAGE 0x0
#define HID_GLOBAL_LOGICAL_MIN 0x1
#define HID_GLOBAL_LOGICAL_MAX 0x2
#define HID_GLOBAL_REPORT_SIZE 0x7
#define HID_GLOBAL_REPORT_ID 0x8
#define HID_GLOBAL_REPORT_COUNT 0x9
#define HID_GLOBAL_PUSH 0xA
#define HID_GLOBAL_POP 0xB
#define HID_LOCAL_USAGE 0x0
#define HID_LOCAL_USAGE_MIN 0x1
#define HID_LOCAL_USAGE_MAX 0x2
#define HID_LONG_ITEM 0xFE
// Input flags.
#define HID_INPUT_CONSTANT 0x01
#define HID_INPUT_RELATIVE 0x04

#define USAGE_PAGE_DESKTOP 0x01
#define USAGE_PAGE_BUTTON 0x09
#define USAGE_X 0x30
#define USAGE_Y 0x31
#define USAGE_WHEEL 0x38

#define MAX_LOCAL_USAGES 16
#define MAX_STACK 4
#define MAX_REPORTS 8
#define MAX_COLLECTION_DEPTH 16

struct GLOBALS {
  UINT32 UsagePage;
  INT32 LogicalMinimum, LogicalMaximum;
  UINT32 ReportSize, ReportCount;
  UINT8 ReportId;
};

struct LOCALS {
  UINT32 Usages[MAX_LOCAL_USAGES];  // a usage with a page in its high half keeps it
  UINT32 UsageCount;
  UINT32 Minimum, Maximum;
  BOOLEAN HasRange;
};

// The fields found so far of one report id.
struct REPORT {
  UINT8 Id;
  UINT32 Bits;
  HID_POINTER_LAYOUT Layout;
};

UINT32 Unsigned(const UINT8 *Data, UINT8 Size) {
  UINT32 V = 0;
  for (UINT8 I = 0; I < Size; I++) V |= (UINT32)Data[I] << (8 * I);
  return V;
}

INT32 Signed(const UINT8 *Data, UINT8 Size) {
  UINT32 V = Unsigned(Data, Size);
  if (Size == 1) return (INT8)V;
  if (Size == 2) return (INT16)V;
  return (INT32)V;
}

REPORT *ReportOf(REPORT *Reports, UINT32 *Count, UINT8 Id) {
  for (UINT32 I = 0; I < *Count; I++)
    if (Reports[I].Id == Id) return &Reports[I];
  if (*Count == MAX_REPORTS) return NULL;
  REPORT *R = &Reports[(*Count)++];
  *R = REPORT{};
  R->Id = Id;
  R->Layout.ReportId = Id;
  return R;
}

// The usage of element I of an input item, with its page.
UINT32 UsageOf(const LOCALS &L, const GLOBALS &G, UINT32 I) {
  UINT32 Usage = 0;
  if (L.UsageCount > 0) Usage = L.Usages[I < L.UsageCount ? I : L.UsageCount - 1];
  else if (L.HasRange && L.Minimum + I <= L.Maximum) Usage = L.Minimum + I;
  else return 0;
  return (Usage >> 16) != 0 ? Usage : (G.UsagePage << 16) | Usage;
}

VOID NoteInput(REPORT *R, const GLOBALS &G, const LOCALS &L, UINT32 Flags) {
  for (UINT32 I = 0; I < G.ReportCount; I++) {
    UINT32 Offset = R->Bits + I * G.ReportSize;
    if ((Flags & HID_INPUT_CONSTANT) != 0 || G.ReportSize == 0 || G.ReportSize > 32) continue;
    HID_FIELD Field = {TRUE, (Flags & HID_INPUT_RELATIVE) != 0, Offset, (UINT8)G.ReportSize, G.LogicalMinimum,
                       G.LogicalMaximum};
    UINT32 Usage = UsageOf(L, G, I);
    HID_POINTER_LAYOUT &P = R->Layout;
    if (Usage == (USAGE_PAGE_DESKTOP << 16 | USAGE_X) && !P.X.Present) P.X = Field;
    else if (Usage == (USAGE_PAGE_DESKTOP << 16 | USAGE_Y) && !P.Y.Present) P.Y = Field;
    else if (Usage == (USAGE_PAGE_DESKTOP << 16 | USAGE_WHEEL) && !P.Wheel.Present) P.Wheel = Field;
    else if ((Usage >> 16) == USAGE_PAGE_BUTTON && (Usage & 0xFFFF) >= 1 && (Usage & 0xFFFF) <= HID_POINTER_BUTTONS &&
             !P.Buttons[(Usage & 0xFFFF) - 1].Present)
      P.Buttons[(Usage & 0xFFFF) - 1] = Field;
  }
  R->Bits += G.ReportCount * G.ReportSize;
}

UINT32 ReadBits(const UINT8 *Data, UINTN Size, UINT32 Offset, UINT8 Bits) {
  UINT32 V = 0;
  for (UINT8 B = 0; B < Bits; B++) {
    UINT32 At = Offset + B;
    if (At / 8 >= Size) break;
    V |= (UINT32)((Data[At / 8] >> (At % 8)) & 1) << B;
  }
  return V;
}

INT32 FieldValue(const HID_FIELD &F, const UINT8 *Data, UINTN Size) {
  UINT32 V = ReadBits(Data, Size, F.BitOffset, F.BitSize);
  // Signed when the logical range goes below zero.
  if (F.LogicalMinimum < 0 && F.BitSize < 32 && (V & (1U << (F.BitSize - 1))) != 0) V |= ~0U << F.BitSize;
  return (INT32)V;
}

BOOLEAN Fits(const HID_FIELD &F, UINTN Size) {
  return !F.Present || (UINT64)F.BitOffset + F.BitSize <= (UINT64)Size * 8;
}

}  // namespace

EFI_STATUS HidParsePointerLayout(const UINT8 *Descriptor, UINTN Size, HID_POINTER_LAYOUT *Layout) {
  if (Descriptor == NULL || Layout == NULL) return EFI_INVALID_PARAMETER;
  GLOBALS G = {}, Stack[MAX_STACK];
  UINT32 StackDepth = 0, Collections = 0;
  LOCALS L = {};
  REPORT Reports[MAX_REPORTS];
  UINT32 ReportCount = 0;
  for (UINTN At = 0; At < Size;) {
    UINT8 Prefix = Descriptor[At];
    if (Prefix == HID_LONG_ITEM) {
      if (At + 2 >= Size || At + 3 + Descriptor[At + 1] > Size) return EFI_VOLUME_CORRUPTED;
      At += 3 + Descriptor[At + 1];
      continue;
    }
    UINT8 DataSize = (Prefix & 3) == 3 ? 4 : (Prefix & 3);
    if (At + 1 + DataSize > Size) return EFI_VOLUME_CORRUPTED;
    const UINT8 *Data = Descriptor + At + 1;
    At += 1 + DataSize;
    UINT8 Type = (Prefix >> 2) & 3, Tag = Prefix >> 4;
    UINT32 U = Unsigned(Data, DataSize);
    if (Type == HID_TYPE_GLOBAL) {
      switch (Tag) {
        case HID_GLOBAL_USAGE_PAGE: G.UsagePage = U & 0xFFFF; break;
        case HID_GLOBAL_LOGICAL_MIN: G.LogicalMinimum = Signed(Data, DataSize); break;
        case HID_GLOBAL_LOGICAL_MAX:
          // A maximum that is only positive as an unsigned number is read so.
          G.LogicalMaximum = G.LogicalMinimum >= 0 ? (INT32)U : Signed(Data, DataSize);
          break;
        case HID_GLOBAL_REPORT_SIZE: G.ReportSize = U; break;
        case HID_GLOBAL_REPORT_COUNT: G.ReportCount = U; break;
        case HID_GLOBAL_REPORT_ID: G.ReportId = (UINT8)U; break;
        case HID_GLOBAL_PUSH:
          if (StackDepth == MAX_STACK) return EFI_VOLUME_CORRUPTED;
          Stack[StackDepth++] = G;
          break;
        case HID_GLOBAL_POP:
          if (StackDepth == 0) return EFI_VOLUME_CORRUPTED;
          G = Stack[--StackDepth];
          break;
        default: break;
      }
    } else if (Type == HID_TYPE_LOCAL) {
      UINT32 Usage = DataSize == 4 ? U : (U & 0xFFFF);
      if (Tag == HID_LOCAL_USAGE && L.UsageCount < MAX_LOCAL_USAGES) L.Usages[L.UsageCount++] = Usage;
      else if (Tag == HID_LOCAL_USAGE_MIN) L.Minimum = Usage, L.HasRange = TRUE;
      else if (Tag == HID_LOCAL_USAGE_MAX) L.Maximum = Usage, L.HasRange = TRUE;
    } else if (Type == HID_TYPE_MAIN) {
      if (Tag == HID_MAIN_COLLECTION) {
        if (++Collections > MAX_COLLECTION_DEPTH) return EFI_VOLUME_CORRUPTED;
      } else if (Tag == HID_MAIN_END_COLLECTION) {
        if (Collections == 0) return EFI_VOLUME_CORRUPTED;
        Collections--;
      } else if (Tag == HID_MAIN_INPUT) {
        REPORT *R = ReportOf(Reports, &ReportCount, G.ReportId);
        if (R == NULL) return EFI_VOLUME_CORRUPTED;
        NoteInput(R, G, L, U);
      }
      // Local items last until the next main item.
      L = LOCALS{};
    }
  }
  if (Collections != 0) return EFI_VOLUME_CORRUPTED;
  for (UINT32 I = 0; I < ReportCount; I++)
    if (Reports[I].Layout.X.Present && Reports[I].Layout.Y.Present) {
      *Layout = Reports[I].Layout;
      return EFI_SUCCESS;
    }
  return EFI_UNSUPPORTED;
}

BOOLEAN HidReadPointerReport(const HID_POINTER_LAYOUT *Layout, const UINT8 *Report, UINTN Size,
                             HID_POINTER_REPORT *Out) {
  if (Layout == NULL || Report == NULL || Out == NULL) return FALSE;
  if (Layout->ReportId != 0) {
    if (Size < 1 || Report[0] != Layout->ReportId) return FALSE;
    Report++;
    Size--;
  }
  const HID_FIELD *Fields[] = {&Layout->X, &Layout->Y, &Layout->Wheel, &Layout->Buttons[0], &Layout->Buttons[1],
                               &Layout->Buttons[2]};
  for (const HID_FIELD *F : Fields)
    if (!Fits(*F, Size)) return FALSE;
  *Out = HID_POINTER_REPORT{};
  Out->X = FieldValue(Layout->X, Report, Size);
  Out->Y = FieldValue(Layout->Y, Report, Size);
  if (Layout->Wheel.Present) Out->Wheel = FieldValue(Layout->Wheel, Report, Size);
  for (UINT32 B = 0; B < HID_POINTER_BUTTONS; B++)
    if (Layout->Buttons[B].Present) Out->Buttons[B] = FieldValue(Layout->Buttons[B], Report, Size) != 0;
  return TRUE;
}

INT32 HidScaleAbsolute(const HID_FIELD *Field, INT32 Value, INT32 Minimum, INT32 Maximum) {
  if (Field == NULL || Maximum <= Minimum) return Minimum;
  INT64 Low = Field->LogicalMinimum, High = Field->LogicalMaximum;
  if (High <= Low) return Minimum;
  INT64 V = Value < Low ? Low : Value > High ? High : Value;
  INT64 At = Minimum + (V - Low) * (INT64)(Maximum - Minimum) / (High - Low + 1);
  return (INT32)(At >= Maximum ? Maximum - 1 : At);
}

VOID HidStandardTabletLayout(HID_POINTER_LAYOUT *Layout) {
  // The report as a descriptor would give it, read by the same parser.
  static const UINT8 kTablet[] = {
      0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,  // desktop, mouse, pointer
      0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  // buttons
      0x95, 0x01, 0x75, 0x05, 0x81, 0x01,                                                  // padding
      0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,  // X, Y
      0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06,  // wheel
      0xC0, 0xC0,
  };
  HidParsePointerLayout(kTablet, sizeof kTablet, Layout);
}
