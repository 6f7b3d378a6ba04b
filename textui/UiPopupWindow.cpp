#include "textui/UiPopupWindow.h"

#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

UI_METHOD_TABLE gUiPopupWindowMethods = {
    UiPopupWindowCreate,      UiPopupWindowDestroy,        UiPopupWindowInitialize,
    UiPopupWindowDraw,        UiMethodUnsupported,         UiControlSetCallbackForward,
    {UiReturnZero},           UiControlSetPositionForward, UiControlSetDimensionsForward,
    UiControlSetAttributesForward, UiMethodUnsupported,
};

namespace {

#define CONTROL_TYPE_ONE_OF_POPUP 6

UINT8 StatementOpcode(const UI_CONTROL &C) {
  const UINT8 *Op = ControlOpcode(&C.Record);
  return Op != NULL ? Op[0] : 0;
}

BOOLEAN HasText(const CHAR16 *Text) { return Text != NULL && Text[0] != 0; }

// Line I (from 0) of Text into a new string; NULL past the last line.
CHAR16 *CopyLine(const CHAR16 *Text, UINTN I) {
  const CHAR16 *P = Text;
  for (UINTN Line = 0; Line < I; Line++) {
    while (*P != 0 && *P != CHAR_CARRIAGE_RETURN && *P != CHAR_LINEFEED) P++;
    if (*P == 0) return NULL;
    if (*P == CHAR_CARRIAGE_RETURN && P[1] == CHAR_LINEFEED) P++;
    P++;
  }
  const CHAR16 *End = P;
  while (*End != 0 && *End != CHAR_CARRIAGE_RETURN && *End != CHAR_LINEFEED) End++;
  UINTN Length = (UINTN)(End - P);
  CHAR16 *Line = (CHAR16 *)AllocatePool((Length + 1) * sizeof(CHAR16));
  if (Line == NULL) return NULL;
  CopyMem(Line, P, Length * sizeof(CHAR16));
  Line[Length] = 0;
  return Line;
}

}  // namespace

UINTN EFIAPI UiTextCells(const CHAR16 *Text) {
  return Text != NULL ? gTextUiExternals.GetStringWidth(Text) / TEXT_CELL_WIDTH : 0;
}

UINTN EFIAPI UiCountTextLines(const CHAR16 *Text) {
  if (Text == NULL) return 0;
  UINTN Lines = 1;
  for (const CHAR16 *P = Text; *P != 0; P++) {
    if (*P == CHAR_CARRIAGE_RETURN && P[1] == CHAR_LINEFEED) P++;
    if (*P == CHAR_CARRIAGE_RETURN || *P == CHAR_LINEFEED) Lines++;
  }
  return Lines;
}

CHAR16 *EFIAPI UiCutWithEllipsis(const CHAR16 *Text, UINTN Cells) {
  if (Text == NULL) return NULL;
  UINTN Length = StrLen(Text);
  CHAR16 *Copy = (CHAR16 *)AllocatePool((Length + 4) * sizeof(CHAR16));
  if (Copy == NULL) return NULL;
  CopyMem(Copy, Text, (Length + 1) * sizeof(CHAR16));
  if (UiTextCells(Text) <= Cells) return Copy;
  UINTN Fit = Cells > 3 ? TextFitLength(Text, Cells - 3) : 0;
  UINTN Dots = Cells < 3 ? Cells : 3;
  for (UINTN I = 0; I < Dots; I++) Copy[Fit + I] = u'.';
  Copy[Fit + Dots] = 0;
  return Copy;
}

EFI_STATUS EFIAPI UiOptionListPopupSetFocus(VOID *Self, UINT8 Focus) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UiControlOf(Self)->Focus = Focus;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPopupWindowCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_POPUP_WINDOW), gUiControlMethods.Create, &gUiPopupWindowMethods);
}

EFI_STATUS EFIAPI UiPopupWindowDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  UI_POPUP_WINDOW *W = UiPopupOf(Self);
  gUiControlMethods.Destroy(Self, 0);
  if (Free == 0) return EFI_SUCCESS;
  FreePoolAndClear(&W->Title);
  FreePoolAndClear(&W->Text);
  FreePoolAndClear(&W->Owned[0]);
  FreePoolAndClear(&W->Owned[1]);
  FreePool(Self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPopupWindowInitialize(VOID *Self, VOID *ControlInfo) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, ControlInfo);
  if (EFI_ERROR(Status)) return Status;
  UiPopupOf(Self)->Initialised = 1;
  return EFI_SUCCESS;
}

VOID EFIAPI UiDrawPopupText(VOID *Self, const CHAR16 *Text, UINTN Row) {
  if (Self == NULL || Text == NULL) return;
  UI_CONTROL &C = UiPopupOf(Self)->Control;
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  UINT8 Op = StatementOpcode(C);
  PoolPtr<CHAR16> Stripped;
  if (Op != 0 && (C.Record.ControlType == CONTROL_TYPE_ONE_OF_POPUP || Op == EFI_IFR_STRING_OP || Op == EFI_IFR_REF_OP)) {
    Stripped.Reset(StripColourEscapes(Text));
    if (!Stripped) return;
    Text = Stripped;
  }
  if (Op == EFI_IFR_PASSWORD_OP || Op == EFI_IFR_STRING_OP) {
    UINTN Width = C.Width != 0 ? C.Width : 1;
    UINTN Lines = (StrLen(Text) + Width - 1) / Width;
    DrawMultiLineText((UINTN)C.Left + 2, Row, Width > 3 ? Width - 3 : 1, Lines, Text, Attribute);
    return;
  }
  // " %s " must fit between the box's corners.
  PoolPtr<CHAR16> Cut(UiCutWithEllipsis(Text, C.Width > 4 ? C.Width - 4U : 0U));
  if (!Cut) return;
  UINTN Length = StrLen(Cut) + 3;
  PoolPtr<CHAR16> Padded((CHAR16 *)AllocatePool(Length * sizeof(CHAR16)));
  if (!Padded) return;
  PrintToBuffer(Padded, Length, u" %s ", Cut.Get());
  DrawAlignedText(0, gTextScreen.ScreenColumns, Row, ALIGN_CENTRE, Padded, Attribute);
}

EFI_STATUS EFIAPI UiPopupWindowDraw(VOID *Self) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_POPUP_WINDOW *W = UiPopupOf(Self);
  UI_CONTROL &C = W->Control;
  UINT16 Columns = gTextScreen.ScreenColumns, Rows = gTextScreen.ScreenRows;
  // 1. A box taller or wider than the screen starts at its edge.
  if (C.Width > Columns) C.Width = Columns > 10 ? (UINT16)(Columns - 10) : Columns;
  UINTN Above = W->Framed == UI_POPUP_FRAMED && HasText(W->Title) ? 2 : 0;
  C.Top = (UINT16)(C.Height < Rows ? (Rows - C.Height) / 2 : 0);
  if (C.Top < Above) C.Top = (UINT16)Above;
  C.Left = (UINT16)(C.Width < Columns ? (Columns - C.Width) / 2 : 0);
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  if (W->Framed != UI_POPUP_FRAMED) {
    // 2.
    DrawBox(C.Left, C.Top, C.Width, C.Height, Attribute, W->Border != 0, TRUE);
    if (HasText(W->Title)) UiDrawPopupText(Self, W->Title, C.Top);
  } else {
    // 3.
    UINTN N = HasText(W->Text) ? UiCountTextLines(W->Text) + 1 : 0;
    UINTN Top = C.Top - Above;
    FillRect(C.Left, Top, C.Width, C.Height + Above + N, Attribute);
    if (Above != 0) DrawBoxBorder(C.Left, Top, C.Width, Above + 1);
    if (N != 0) DrawBoxBorder(C.Left, (UINTN)C.Top + C.Height - 1, C.Width, N + 1);
    DrawBoxBorder(C.Left, Top, C.Width, C.Height + Above + N);
    if (Above != 0) UiDrawPopupText(Self, W->Title, (UINTN)C.Top - 1);
    for (UINTN I = 0; I + 1 < N; I++) {
      PoolPtr<CHAR16> Line(CopyLine(W->Text, I));
      if (!Line) break;
      PoolPtr<CHAR16> Cut(UiCutWithEllipsis(Line, C.Width > 2 ? C.Width - 2U : 0U));
      if (Cut) DrawText((UINTN)C.Left + 1, (UINTN)C.Top + C.Height + I, Cut, Attribute);
    }
  }
  // 4.
  return gUiControlMethods.Draw(Self);
}
