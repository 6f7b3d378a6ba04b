#include "textui/UiMemo.h"

#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiControlSupport.h"
#include "textui/UiFrame.h"

UI_MEMO_METHODS gUiMemoMethods = {
    {UiMemoCreate, UiMemoDestroy, UiMemoInitialize, UiMemoDraw, UiMemoHandleAction, UiMethodUnsupported,
     {UiMethodUnsupported}, UiControlSetPositionForward, UiMemoSetDimensions, UiControlSetAttributesForward,
     UiMemoGetControlHeight},
    UiMemoSetJustify,
};

namespace {

#define GREYED_FOREGROUND 0x08

UI_MEMO *MemoOf(VOID *Self) { return (UI_MEMO *)Self; }

// The memo's text in the current language; NULL when it has none.
CHAR16 *MemoText(const UI_MEMO *M) {
  UINT16 Id = IfrGetTitleId(ControlOpcode(&M->Control.Record));
  CHAR16 *Text = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)M->Control.Record.HiiHandle, Id, NULL);
  if (Text != NULL && Text[0] == 0) FreePoolAndClear(&Text);
  return Text;
}

// The end of the line that starts at P: the CR or LF that ends it, or the terminator.
CHAR16 *LineEnd(CHAR16 *P) {
  while (*P != 0 && *P != CHAR_LINEFEED && *P != CHAR_CARRIAGE_RETURN) P++;
  return P;
}

// The start of the next line after the break at End; CR LF and LF CR are one break.
CHAR16 *NextLine(CHAR16 *End) {
  if (*End == 0) return End;
  CHAR16 Break = *End++;
  if ((*End == CHAR_LINEFEED || *End == CHAR_CARRIAGE_RETURN) && *End != Break) End++;
  return End;
}

}  // namespace

EFI_STATUS EFIAPI UiMemoCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_MEMO), gUiControlMethods.Create, &gUiMemoMethods.Base);
}

EFI_STATUS EFIAPI UiMemoDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  FreePoolAndClear(&MemoOf(Self)->BlankLine);
  return gUiControlMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiMemoInitialize(VOID *Self, VOID *ControlInfo) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, ControlInfo);
  if (EFI_ERROR(Status)) return Status;
  UI_MEMO *M = MemoOf(Self);
  UINT8 Colours[UI_COLOUR_POSITIONS];
  UiReadTextColours(Colours);
  M->Control.Background = Colours[0];
  M->Control.Foreground = 0;
  M->Justify = UI_MEMO_JUSTIFY_LEFT;
  M->FirstLine = 0;
  M->Countdown = (UINT8)CONTROL_REFRESH_BYTE(M->Control.Record.Flags);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMemoSetDimensions(VOID *Self, UINT16 Width, UINT16 Height) {
  EFI_STATUS Status = gUiControlMethods.SetDimensions(Self, Width, Height);
  if (EFI_ERROR(Status)) return Status;
  UI_MEMO *M = MemoOf(Self);
  FreePoolAndClear(&M->BlankLine);
  M->BlankLine = (CHAR16 *)AllocatePool(((UINTN)Width + 1) * sizeof(CHAR16));
  if (M->BlankLine == NULL) return EFI_OUT_OF_RESOURCES;
  for (UINTN I = 0; I < Width; I++) M->BlankLine[I] = u' ';
  M->BlankLine[Width] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMemoSetJustify(VOID *Self, UINT8 Justify) {
  if (Self == NULL || Justify > ALIGN_RIGHT) return EFI_INVALID_PARAMETER;
  MemoOf(Self)->Justify = Justify;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMemoDraw(VOID *Self) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_MEMO *M = MemoOf(Self);
  UI_CONTROL &C = M->Control;
  // 1.
  UINT8 Condition = EvaluateControlCondition(&C.Record);
  if (Condition == CONDITION_SUPPRESSED || Condition == 2) return EFI_UNSUPPORTED;
  if (Condition == CONDITION_GREYED) C.Foreground = GREYED_FOREGROUND;
  // 2.
  PoolPtr<CHAR16> Text(MemoText(M));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  // 3.
  for (UINTN R = 0; M->BlankLine != NULL && R < C.Height; R++) DrawText(C.Left, C.Top + R, M->BlankLine, Attribute);
  // 4.
  UINT16 Lines = 0;
  PoolPtr<CHAR16> Wrapped(WrapText(Text, C.Width, &Lines));
  if (!Wrapped || Lines == 0) return EFI_OUT_OF_RESOURCES;
  BOOLEAN HelpFrame = C.FrameType == UI_FRAME_HELP;
  BOOLEAN Scrolling = Lines > C.Height && HelpFrame;
  if (!Scrolling) M->FirstLine = 0;
  else if (M->FirstLine > Lines - C.Height) M->FirstLine = (UINT16)(Lines - C.Height);
  // 5. Only the rows of the rectangle are drawn: a text longer than the memo
  // is cut, never written past it.
  UINTN Walked = 0;
  CHAR16 *P = Wrapped;
  for (UINTN J = 0; J < Lines && *P != 0 && J < (UINTN)M->FirstLine + C.Height; J++) {
    CHAR16 *End = LineEnd(P);
    CHAR16 *Next = NextLine(End);
    Walked++;
    if (J >= M->FirstLine) {
      CHAR16 Break = *End;
      *End = 0;
      DrawAlignedText(C.Left, (UINTN)C.Left + C.Width, C.Top + J - M->FirstLine, M->Justify, P, Attribute);
      *End = Break;
    }
    P = Next;
  }
  // 6.
  if (HelpFrame && !Scrolling)
    for (UINTN R = 0; R < C.Height; R++) DrawText((UINTN)C.Left + C.Width, C.Top + R, u" ", Attribute);
  // 7.
  M->LinesDrawn = (UINT16)Walked;
  if (C.Height != 0) MarkScreenRowsDirty(C.Top, (UINTN)C.Top + C.Height - 1);
  if (HelpFrame && Scrolling) FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMemoHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Self == NULL || Action == NULL) return EFI_UNSUPPORTED;
  UI_MEMO *M = MemoOf(Self);
  if (Action->Type == UI_ACTION_TIMER) {
    if (M->Countdown == 0) return EFI_UNSUPPORTED;
    if (--M->Countdown != 0) return EFI_UNSUPPORTED;
    M->Countdown = (UINT8)CONTROL_REFRESH_BYTE(M->Control.Record.Flags);
    return EFI_SUCCESS;
  }
  if (Action->Type != UI_ACTION_KEY || M->Control.FrameType != UI_FRAME_HELP) return EFI_UNSUPPORTED;
  UINT32 Code = UiActionCode(Action);
  if (Code == UI_CODE_SCROLL_UP) {
    if (M->FirstLine > 0) M->FirstLine--;
    UiMemoDraw(Self);
  } else if (Code == UI_CODE_SCROLL_DOWN) {
    M->FirstLine++;
    UiMemoDraw(Self);
  }
  // The scroll keys too are left to the frame.
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UiMemoGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  if (Self == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  UI_MEMO *M = MemoOf(Self);
  UINTN Width = M->Control.Width;
  // In a frame the width is the frame's, less its scroll bar and margins.
  if (Frame != NULL) Width = UiColumns(gTextLayout.ScrollBarWidth + 2U, ((UI_FRAME *)Frame)->Layout.Width);
  PoolPtr<CHAR16> Text(MemoText(M));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  UINT16 Lines = 0;
  PoolPtr<CHAR16> Wrapped(WrapText(Text, Width, &Lines));
  *Height = Lines;
  return EFI_SUCCESS;
}
