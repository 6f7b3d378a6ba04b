// The frames of a text-mode page: their controls, the selection, the visible
// window and its scroll bar, and what each frame type is filled with.
#include "textui/UiFrame.h"

#include "engine/blob/SetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "textui/ControlClasses.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiMemo.h"

UI_METHOD_TABLE gUiFrameMethods = {
    UiFrameCreate, UiFrameDestroy, UiFrameInitialize, UiFrameDraw, UiFrameHandleAction, UiObjectSetCallbackForward,
    {.AddControl = UiFrameAddControl}, NULL, NULL, NULL, NULL,
};

namespace {

#define CONTROL_TYPE_EXIT_ACTION 0x02
#define CONTROL_TYPE_MEMO 0x08
#define CONTROL_TYPE_MENU_BAR 0x0E
#define FRAME_COLOUR 0x01
#define FRAME_COLOUR_BACKGROUND 0x70
#define SCROLL_ATTRIBUTE 0x71
#define STRING_VERSION_LINE 4
#define STRING_GENERAL_HELP 26
#define STRING_GENERAL_HELP_TEXT 27

// The subtitles the frame memos show, one per frame type 1 to 5: a page
// points them at its texts before it draws.
UINT8 FrameStatements[UI_PAGE_FRAMES][7] = {
    {}, {0x02, 7, 0, 0, 0, 0, 0}, {0x02, 7, 0, 0, 0, 0, 0}, {0x02, 7, 0, 0, 0, 0, 0},
    {0x02, 7, 0, 0, 0, 0, 0}, {0x02, 7, 7, 0, 0, 0, 0},
};
UINT8 VersionStatement[7] = {0x02, 7, STRING_VERSION_LINE, 0, 0, 0, 0};

#define EXIT_ACTION(Prompt, Help) {0x0C, 8, (Prompt) & 0xFF, (Prompt) >> 8, (Help) & 0xFF, (Help) >> 8, 0, 0}
const UINT8 ExitActions[6][8] = {
    EXIT_ACTION(34, 35), EXIT_ACTION(37, 38), EXIT_ACTION(40, 41),
    EXIT_ACTION(48, 153), EXIT_ACTION(43, 44), EXIT_ACTION(50, 154),
};

// The background positions the controls of a frame take from the frame.
const UINT8 BackgroundPositions[] = {1, 3, 5, 7, 8, 14};

UINT32 UsableHeight(const UI_FRAME *F) { return F->Layout.Height > 2U * F->Layout.Border ? F->Layout.Height - 2U * F->Layout.Border : 0; }

UI_CONTROL *At(const UI_FRAME *F, UINT32 I) { return UiControlOf(F->Controls[I]); }

UINT32 Rows(const UI_FRAME *F, UINT32 I) {
  if (!IsFrameControlShown(F, I)) return 0;
  return At(F, I)->Height == 0 ? 1 : At(F, I)->Height;
}

BOOLEAN TakesFocus(UI_FRAME *F, UINT32 I) { return FocusFrameControl(F, I); }

VOID ClearSelection(UI_FRAME *F) {
  if (F->Selected < F->Controls.Count()) UiMethods(F->Controls[F->Selected])->SetFocus(F->Controls[F->Selected], 0);
  F->Selected = UI_NO_SELECTION;
}

// The first (top down) or lowest control of the window that takes the focus.
VOID FocusInWindow(UI_FRAME *F, BOOLEAN Lowest) {
  UINT32 Count = (UINT32)F->Controls.Count();
  if (Count == 0) return;
  UINT32 Last = F->LastVisible < Count ? F->LastVisible : Count - 1;
  for (UINT32 K = 0; F->FirstVisible + K <= Last; K++) {
    UINT32 I = Lowest ? Last - K : F->FirstVisible + K;
    if (TakesFocus(F, I)) return;
  }
  ClearSelection(F);
}

VOID FillColours(UINT8 Saved[UI_COLOUR_POSITIONS], UINT16 *SavedMask) {
  *SavedMask = gTextLayout.ColourOverrideMask;
  CopyMem(Saved, gTextLayout.ColourOverride, UI_COLOUR_POSITIONS);
}

VOID OverrideColour(UINTN Position, UINT8 Value) {
  gTextLayout.ColourOverride[Position - 1] = Value;
  gTextLayout.ColourOverrideMask |= (UINT16)(1U << (Position - 1));
}

EFI_STATUS AddFrameMemo(UI_FRAME *F, UINT32 Type) {
  if (Type < 1 || Type > 5) return EFI_UNSUPPORTED;
  VOID *Memo = NULL;
  EFI_STATUS Status = UiMemoCreate(&Memo);
  if (EFI_ERROR(Status)) return Status;
  CONTROL_INFO Info = {};
  Info.HiiHandle = (UINT64)-1;
  Info.Flags = CONTROL_FLAG_VALID;
  Info.ControlType = CONTROL_TYPE_MEMO;
  Info.Opcode = (UINT64)(UINTN)(Type == UI_FRAME_STATUS ? VersionStatement : FrameStatements[Type]);
  UiControlOf(Memo)->FrameType = F->Layout.FrameType;
  Status = UiMethods(Memo)->Initialize(Memo, &Info);
  UiControlOf(Memo)->FrameType = F->Layout.FrameType;
  if (EFI_ERROR(Status) || EFI_ERROR(F->Controls.Append(Memo))) {
    UiMethods(Memo)->Destroy(Memo, 1);
    return EFI_ERROR(Status) ? Status : EFI_OUT_OF_RESOURCES;
  }
  UINT16 B = F->Layout.Border == 1 ? 1 : 0;
  UINT16 H = Type == UI_FRAME_HELP ? 1 : 0;
  UiMethods(Memo)->SetPosition(Memo, (UINT16)(F->Layout.Left + B), (UINT16)(F->Layout.Top + B));
  UiMethods(Memo)->SetDimensions(Memo, (UINT16)UiColumns(H + 2U * B, F->Layout.Width),
                                 (UINT16)UiColumns(2U * B, F->Layout.Height));
  UiMethods(Memo)->SetAttributes(Memo, F->Layout.Foreground, F->Layout.Background);
  UI_FRAME_ORIGIN Origin = {UiControlOf(Memo)->Left, UiControlOf(Memo)->Top};
  LOG_IF_FAILED(F->Origins.Append(Origin));
  return EFI_SUCCESS;
}

VOID DestroyControls(UI_FRAME *F) {
  for (VOID *C : F->Controls) UiMethods(C)->Destroy(C, 1);
  F->Controls.Clear();
  F->Origins.Clear();
  F->Selected = UI_NO_SELECTION;
}

EFI_STATUS FillMainFrame(UI_FRAME *F, const PAGE_INFO *Page) {
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Info = GetPageControl(Page, I);
    if (Info != NULL) UiFrameAddControl(F, Info);
  }
  if (F->PageIndex == 0) {
    DestroyControls(F);
    F->Unclassed = 0;
    for (const UINT8 *Action : ExitActions) {
      CONTROL_INFO Info = {};
      Info.HiiHandle = (UINT64)-1;
      Info.Flags = CONTROL_FLAG_VALID;
      Info.ControlType = CONTROL_TYPE_EXIT_ACTION;
      Info.Opcode = (UINT64)(UINTN)Action;
      UiFrameAddControl(F, &Info);
    }
  }
  FocusFirstFrameControl(F);
  return EFI_SUCCESS;
}

VOID LayoutFrameControls(UI_FRAME *F) {
  if (F->Layout.FrameType != UI_FRAME_MAIN) return;
  UINT32 Total = 0;
  for (UINT32 I = 0; I < F->Controls.Count(); I++) {
    if (!IsFrameControlShown(F, I)) continue;
    VOID *C = F->Controls[I];
    UINT16 Height = 0;
    if (EFI_ERROR(UiMethods(C)->GetControlHeight(C, F, &Height)) || Height == 0) Height = 1;
    UiMethods(C)->SetDimensions(C, (UINT16)UiColumns(gTextLayout.ScrollBarWidth + 2U, F->Layout.Width), Height);
    Total += At(F, I)->Height == 0 ? 1 : At(F, I)->Height;
  }
  if (!F->Scrolling || Total <= UsableHeight(F)) F->FirstVisible = 0;
}

UINT32 ShownRows(const UI_FRAME *F, UINT32 From, UINT32 To) {
  UINT32 Sum = 0;
  for (UINT32 I = From; I < To && I < F->Controls.Count(); I++) Sum += Rows(F, I);
  return Sum;
}

VOID DrawScrollBar(UI_FRAME *F, BOOLEAN WasScrolling) {
  if (F->BlankLine == NULL || F->Layout.FrameType != UI_FRAME_MAIN) return;
  UINTN Column = (UINTN)F->Layout.Left + F->Layout.Width;
  UINTN First = F->Layout.Top + 1U, Last = (UINTN)F->Layout.Top + F->Layout.Height - 1;
  if (Last <= First) return;
  if (!F->Scrolling) {
    if (WasScrolling)
      for (UINTN R = First; R <= Last; R++) DrawText(Column, R, u" ", F->Layout.Foreground | F->Layout.Background);
    return;
  }
  UINT32 Count = (UINT32)F->Controls.Count();
  UINT32 Total = ShownRows(F, 0, Count);
  UINT32 Above = ShownRows(F, 0, F->FirstVisible);
  UINT32 Inside = ShownRows(F, F->FirstVisible, F->LastVisible + 1);
  UINTN Track = Last - First - 1;  // rows between the arrows
  UINTN Length = Total == 0 ? 1 : (Track * Inside) / Total;
  if (Length < 1) Length = 1;
  if (Length > Track) Length = Track;
  UINTN Start = Total == 0 ? 0 : (Track * Above) / Total;
  if (Start + Length > Track) Start = Track - Length;
  DrawText(Column, First, u"\u25B2", SCROLL_ATTRIBUTE);
  DrawText(Column, Last, u"\u25BC", SCROLL_ATTRIBUTE);
  for (UINTN R = 0; R < Track; R++)
    DrawText(Column, First + 1 + R, R >= Start && R < Start + Length ? u"\u2588" : u"\u2591", SCROLL_ATTRIBUTE);
  gTextApp.ThumbFirst = (UINT16)(First + 1 + Start);
  gTextApp.ThumbLast = (UINT16)(First + Start + Length);
}

VOID EFIAPI LoadOptimizedDefaults(VOID *Copy, VOID *Box) {
  LoadDefaults((SETUP_VARIABLE_ARRAY *)Copy, (const CONFIRM_BOX *)Box);
}

}  // namespace

VOID EFIAPI SetFrameMemoPrompt(UI_MEMO *Memo, UINT16 Id) {
  UINT8 *Statement = (UINT8 *)(UINTN)Memo->Control.Record.Opcode;
  if (Statement == NULL) return;
  Statement[2] = (UINT8)Id;
  Statement[3] = (UINT8)(Id >> 8);
  Memo->Control.Record.PromptStringId = Id;
}

EFI_STATUS EFIAPI UiFrameCreate(VOID **Object) {
  EFI_STATUS Status = UiCreateObject(Object, sizeof(UI_FRAME), gUiObjectMethods.Create, &gUiFrameMethods);
  if (EFI_ERROR(Status) && Object != NULL) FreePoolAndClear(Object);
  if (!EFI_ERROR(Status)) ((UI_FRAME *)*Object)->Selected = UI_NO_SELECTION;
  return Status;
}

EFI_STATUS EFIAPI UiFrameDestroy(VOID *Self, UINT8 Free) {
  UI_FRAME *F = (UI_FRAME *)Self;
  if (F == NULL) return EFI_SUCCESS;
  DestroyControls(F);
  F->Controls.Free();
  F->Origins.Free();
  FreePoolAndClear(&F->BlankLine);
  if (gTextApp.CurrentFrame == F) gTextApp.CurrentFrame = NULL;
  return gUiObjectMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiFrameInitialize(VOID *Self, VOID *LayoutRow) {
  UI_FRAME *F = (UI_FRAME *)Self;
  if (F == NULL || LayoutRow == NULL) return EFI_INVALID_PARAMETER;
  CopyMem(&F->Layout, LayoutRow, sizeof(PAGE_FRAME_LAYOUT_ROW));
  if (F->PageIndex != 0) {
    F->BlankLine = (CHAR16 *)AllocateZeroPool((F->Layout.Width + 1U) * sizeof(CHAR16));
    for (UINTN I = 0; F->BlankLine != NULL && I < F->Layout.Width; I++) F->BlankLine[I] = u' ';
  }
  F->FirstVisible = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiFrameAddControl(VOID *Self, VOID *ControlInfo) {
  UI_FRAME *F = (UI_FRAME *)Self;
  CONTROL_INFO *Info = (CONTROL_INFO *)ControlInfo;
  if (F == NULL || Info == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  gTextApp.CurrentFrame = F;
  F->Reserved = 0;
  // 2. and 3.
  const CONTROL_CLASS_ROW *Row = FindControlClass(Info->ControlType);
  if (Row == NULL) {
    if (Info->ControlType == 0) F->Unclassed++;
    return EFI_UNSUPPORTED;
  }
  VOID *Control = NULL;
  EFI_STATUS Status = Row->Methods->Create(&Control);
  if (EFI_ERROR(Status)) {
    if (Control != NULL) FreePool(Control);
    return Status;
  }
  if (Row->HasCallback) UiMethods(Control)->SetCallback(Control, F, Row->Callback, Row->Context);
  // 4.
  Status = UiMethods(Control)->Initialize(Control, Info);
  if (EFI_ERROR(Status) || EFI_ERROR(F->Controls.Append(Control))) {
    UiMethods(Control)->Destroy(Control, 1);
    return EFI_ERROR(Status) ? Status : EFI_OUT_OF_RESOURCES;
  }
  UINT16 Width = F->Layout.FrameType == UI_FRAME_MENU_BAR
                     ? F->Layout.Width
                     : (UINT16)UiColumns(gTextLayout.ScrollBarWidth + 2U, F->Layout.Width);
  UiMethods(Control)->SetDimensions(Control, Width, 1);
  UiControlOf(Control)->FrameType = F->Layout.FrameType;
  UINT32 Previous = (UINT32)F->Controls.Count() - 1;
  UiMethods(Control)->SetPosition(Control, (UINT16)(F->Layout.Left + gTextLayout.ScrollBarWidth),
                                  (UINT16)(F->Layout.Top + Previous));
  UINT32 Sum = 0;
  F->LastVisible = 0;
  for (UINT32 I = 0; I < F->Controls.Count(); I++) {
    Sum += Rows(F, I) == 0 ? 0 : (At(F, I)->Height == 0 ? 1 : At(F, I)->Height);
    if (Sum > UsableHeight(F)) break;
    F->LastVisible = I;
  }
  UI_FRAME_ORIGIN Origin = {UiControlOf(Control)->Left, UiControlOf(Control)->Top};
  LOG_IF_FAILED(F->Origins.Append(Origin));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPopulateFrame(UI_FRAME *Frame, UINT32 Type, const PAGE_INFO *Page) {
  if (Frame == NULL || Page == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  UINT8 Saved[UI_COLOUR_POSITIONS];
  UINT16 SavedMask = 0;
  FillColours(Saved, &SavedMask);
  for (UINT8 P : BackgroundPositions) OverrideColour(P, Frame->Layout.Background);
  // 2.
  EFI_STATUS Status = EFI_SUCCESS;
  switch (Type) {
    case UI_FRAME_MAIN:
      Status = FillMainFrame(Frame, Page);
      break;
    case UI_FRAME_TITLE:
    case UI_FRAME_STATUS:
      Status = AddFrameMemo(Frame, Type);
      if (!Frame->Controls.Empty()) UiMethods(Frame->Controls[0])->SetFocus(Frame->Controls[0], 0);
      break;
    case UI_FRAME_HELP:
    case UI_FRAME_KEY_HELP:
      Status = AddFrameMemo(Frame, Type);
      // Memos refuse the focus; the frame still keeps its memo selected so
      // that its scroll keys reach it.
      if (!Frame->Controls.Empty()) Frame->Selected = 0;
      break;
    case UI_FRAME_MENU_BAR: {
      // Light grey on blue, the current tab blue on light grey.
      OverrideColour(3, 0x01);
      OverrideColour(4, 0x70);
      OverrideColour(14, 0x07);
      OverrideColour(15, 0x10);
      CONTROL_INFO Info = {};
      Info.HiiHandle = (UINT64)-1;
      Info.Flags = CONTROL_FLAG_VALID;
      Info.ControlType = CONTROL_TYPE_MENU_BAR;
      Info.PageIndex = Page->PageIndex;
      // The bar reads no opcode, but the control part wants one.
      static const UINT8 NoStatement[7] = {0x02, 7, 0, 0, 0, 0, 0};
      Info.Opcode = (UINT64)(UINTN)NoStatement;
      Status = UiFrameAddControl(Frame, &Info);
      break;
    }
    case UI_FRAME_NOTHING:
      break;
    default:
      Status = EFI_INVALID_PARAMETER;
  }
  // 3.
  CopyMem(gTextLayout.ColourOverride, Saved, UI_COLOUR_POSITIONS);
  gTextLayout.ColourOverrideMask = SavedMask;
  for (UINTN I = 0; I < 6; I += 2) {
    Frame->Layout.ColourPairs[I] = FRAME_COLOUR;
    Frame->Layout.ColourPairs[I + 1] = FRAME_COLOUR_BACKGROUND;
  }
  return Status;
}

BOOLEAN EFIAPI IsFrameControlShown(const UI_FRAME *Frame, UINT32 Index) {
  if (Frame == NULL || Index >= Frame->Controls.Count()) return FALSE;
  UINT8 Condition = EvaluateControlCondition(&At(Frame, Index)->Record);
  return Condition == 0 || Condition == 3;
}

BOOLEAN EFIAPI FocusFrameControl(UI_FRAME *Frame, UINT32 Index) {
  if (Frame == NULL || Index >= Frame->Controls.Count()) return FALSE;
  VOID *C = Frame->Controls[Index];
  if (UiMethods(C)->SetFocus(C, 1) != EFI_SUCCESS) return FALSE;
  for (UINT32 I = 0; I < Frame->Controls.Count(); I++)
    if (I != Index) UiMethods(Frame->Controls[I])->SetFocus(Frame->Controls[I], 0);
  Frame->Selected = Index;
  return TRUE;
}

UINT32 EFIAPI FocusFirstFrameControl(UI_FRAME *Frame) {
  for (UINT32 I = 0; Frame != NULL && I < Frame->Controls.Count(); I++)
    if (FocusFrameControl(Frame, I)) return I;
  return UI_NO_SELECTION;
}

VOID EFIAPI ComputeFrameBound(UI_FRAME *F, UINTN Which) {
  UINT32 Count = (UINT32)F->Controls.Count();
  if (Count == 0) return;
  UINT32 Height = UsableHeight(F);
  UINT32 Sum = 0;
  if (Which == FRAME_BOUND_FIRST) {
    UINT32 From = F->LastVisible < Count ? F->LastVisible : Count - 1;
    for (UINT32 I = From + 1; I-- > 0;) {
      UINT32 R = Rows(F, I);
      if (R != 0 && Sum + R > Height) break;
      Sum += R;
      F->FirstVisible = I;
    }
  } else {
    for (UINT32 I = F->FirstVisible; I < Count; I++) {
      UINT32 R = Rows(F, I);
      if (R != 0 && Sum + R > Height) break;
      Sum += R;
      F->LastVisible = I;
    }
  }
}

EFI_STATUS EFIAPI MoveFrameFocus(UI_FRAME *F, BOOLEAN Up) {
  UINT32 Count = (UINT32)F->Controls.Count();
  if (Count == 0) return EFI_UNSUPPORTED;
  BOOLEAN AnyShown = FALSE;
  for (UINT32 I = 0; I < Count && !AnyShown; I++) AnyShown = IsFrameControlShown(F, I);
  if (!AnyShown) {
    F->FirstVisible = F->LastVisible = 0;
    return EFI_UNSUPPORTED;
  }
  if (F->LastVisible >= Count) F->LastVisible = Count - 1;
  if (Up) {
    UINT32 From = F->Selected < Count && F->Selected >= F->FirstVisible ? F->Selected : F->FirstVisible;
    for (UINT32 I = From; I-- > F->FirstVisible;)
      if (IsFrameControlShown(F, I) && TakesFocus(F, I)) return EFI_SUCCESS;
    UINT32 Above = F->FirstVisible;
    while (Above-- > 0) {
      if (!IsFrameControlShown(F, Above)) continue;
      F->FirstVisible = Above;
      TakesFocus(F, Above);
      ComputeFrameBound(F, FRAME_BOUND_LAST);
      break;
    }
    if (Above == (UINT32)-1) {
      // The top: wrap to the end of the list.
      UINT32 Last = Count - 1;
      while (Last > 0 && !IsFrameControlShown(F, Last)) Last--;
      F->LastVisible = Last;
      ComputeFrameBound(F, FRAME_BOUND_FIRST);
      FocusInWindow(F, TRUE);
    }
  } else {
    UINT32 From = F->Selected < Count && F->Selected <= F->LastVisible ? F->Selected : F->LastVisible;
    if (F->Selected >= Count) From = F->FirstVisible == 0 ? (UINT32)-1 : F->FirstVisible - 1;
    for (UINT32 I = From + 1; I <= F->LastVisible; I++)
      if (IsFrameControlShown(F, I) && TakesFocus(F, I)) return EFI_SUCCESS;
    UINT32 Below = F->LastVisible + 1;
    for (; Below < Count; Below++) {
      if (!IsFrameControlShown(F, Below)) continue;
      F->LastVisible = Below;
      TakesFocus(F, Below);
      ComputeFrameBound(F, FRAME_BOUND_FIRST);
      break;
    }
    if (Below >= Count) {
      // The bottom: wrap to the top of the list.
      UINT32 First = 0;
      while (First + 1 < Count && !IsFrameControlShown(F, First)) First++;
      F->FirstVisible = First;
      ComputeFrameBound(F, FRAME_BOUND_LAST);
      FocusInWindow(F, FALSE);
    }
  }
  if (F->Selected < Count && (F->Selected < F->FirstVisible || F->Selected > F->LastVisible)) ClearSelection(F);
  return EFI_SUCCESS;
}

VOID EFIAPI FramePageUp(UI_FRAME *F) {
  if (F->Controls.Empty()) return;
  if (F->FirstVisible > 0) {
    F->LastVisible = F->FirstVisible - 1;
    ComputeFrameBound(F, FRAME_BOUND_FIRST);
    if (F->FirstVisible == 0) ComputeFrameBound(F, FRAME_BOUND_LAST);
  }
  FocusInWindow(F, FALSE);
}

VOID EFIAPI FramePageDown(UI_FRAME *F) {
  UINT32 Count = (UINT32)F->Controls.Count();
  if (Count == 0) return;
  if (F->LastVisible + 1 < Count) {
    F->FirstVisible = F->LastVisible + 1;
    ComputeFrameBound(F, FRAME_BOUND_LAST);
    if (F->LastVisible == Count - 1) ComputeFrameBound(F, FRAME_BOUND_FIRST);
  }
  FocusInWindow(F, TRUE);
}

EFI_STATUS EFIAPI UiFrameHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_FRAME *F = (UI_FRAME *)Self;
  if (F == NULL || Action == NULL || F->Controls.Empty()) return EFI_UNSUPPORTED;
  UINT32 Count = (UINT32)F->Controls.Count();
  if (Action->Type == UI_ACTION_KEY || Action->Type == UI_ACTION_POINTER) {
    // 1.
    if (F->Selected < Count) {
      VOID *C = F->Controls[F->Selected];
      EFI_STATUS Status = UiMethods(C)->HandleAction(C, Action);
      if (!EFI_ERROR(Status)) return Status;
      // The control may have taken the action away.
      if (Action->Type == UI_ACTION_NONE) return EFI_UNSUPPORTED;
    }
    if (Action->Type != UI_ACTION_KEY) return EFI_UNSUPPORTED;
    // 2.
    UINT32 Code = UiActionCode(Action);
    UI_PAGE *Page = CurrentUiPage();
    if ((Code != UI_CODE_NONE || IsApplicationHotKey(&Action->Data.Key)) && IsPageInconsistent(Page)) {
      UiClearAction(Action);
      return EFI_UNSUPPORTED;
    }
    // 3. The frames that hold one memo do not move.
    if (F->Layout.FrameType != UI_FRAME_MAIN) return EFI_UNSUPPORTED;
    switch (Code) {
      case UI_CODE_UP:
        return MoveFrameFocus(F, TRUE);
      case UI_CODE_DOWN:
        return MoveFrameFocus(F, FALSE);
      case UI_CODE_PAGE_UP:
        FramePageUp(F);
        return EFI_SUCCESS;
      case UI_CODE_PAGE_DOWN:
        FramePageDown(F);
        return EFI_SUCCESS;
      case UI_CODE_HOME:
        for (UINT32 Guard = 0; F->FirstVisible != 0 && Guard < Count; Guard++) FramePageUp(F);
        return EFI_SUCCESS;
      case UI_CODE_END:
        for (UINT32 Guard = 0; F->LastVisible + 1 < Count && Guard < Count; Guard++) FramePageDown(F);
        return EFI_SUCCESS;
      default:
        return EFI_UNSUPPORTED;
    }
  }
  // 4.
  if (Action->Type == UI_ACTION_TIMER) {
    EFI_STATUS Result = EFI_UNSUPPORTED;
    for (VOID *C : F->Controls)
      if (!EFI_ERROR(UiMethods(C)->HandleAction(C, Action))) Result = EFI_SUCCESS;
    return Result;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UiFrameDraw(VOID *Self) {
  UI_FRAME *F = (UI_FRAME *)Self;
  if (F == NULL || !F->Layout.Shown || F->Controls.Empty()) return EFI_UNSUPPORTED;
  UINT32 Count = (UINT32)F->Controls.Count();
  BOOLEAN NeedSelection = FALSE;
  // 1.
  if (F->Selected < Count) {
    UI_CONTROL *Selected = At(F, F->Selected);
    if (Selected->Editing == 1) {
      UiMethods(Selected)->Draw(Selected);
      return EFI_SUCCESS;
    }
    if (F->Layout.FrameType != UI_FRAME_HELP && F->Layout.FrameType != UI_FRAME_KEY_HELP &&
        IsFrameControlShown(F, F->Selected) && UiMethods(Selected)->SetFocus(Selected, 1) != EFI_SUCCESS) {
      F->Selected = UI_NO_SELECTION;
      NeedSelection = TRUE;
    }
  } else {
    NeedSelection = TRUE;
  }
  // 2.
  UINT8 Attribute = F->Layout.Foreground | F->Layout.Background;
  if (F->BlankLine != NULL)
    for (UINTN R = F->Layout.Top; R + 1 < (UINTN)F->Layout.Top + F->Layout.Height; R++)
      DrawText(F->Layout.Left, R, F->BlankLine, Attribute);
  // 3.
  LayoutFrameControls(F);
  // 4.
  UINTN Row = (UINTN)F->Layout.Top + F->Layout.Border;
  UINTN Bottom = (UINTN)F->Layout.Top + F->Layout.Height - F->Layout.Border;
  if (F->FirstVisible >= Count) F->FirstVisible = 0;
  UINT32 LastPlaced = F->FirstVisible;
  for (UINT32 I = F->FirstVisible; I < Count; I++) {
    UI_CONTROL *C = At(F, I);
    UINT32 R = Rows(F, I);
    if (Count > 1 && R != 0 && Row + R > Bottom) break;
    UiMethods(C)->SetPosition(C, C->Left, (UINT16)Row);
    Row += R;
    if (R != 0) LastPlaced = I;
  }
  F->LastVisible = LastPlaced;
  if (F->Selected < Count && !IsFrameControlShown(F, F->Selected)) {
    ClearSelection(F);
    NeedSelection = TRUE;
  }
  if (NeedSelection) FocusInWindow(F, FALSE);
  // 5.
  for (UINT32 I = F->FirstVisible; I <= F->LastVisible && I < Count; I++)
    if (IsFrameControlShown(F, I)) UiMethods(F->Controls[I])->Draw(F->Controls[I]);
  // 6.
  if (F->Layout.FrameType == UI_FRAME_MAIN) {
    BOOLEAN Was = F->Scrolling;
    F->Scrolling = Count > 1 && ShownRows(F, 0, Count) > UsableHeight(F);
    DrawScrollBar(F, Was);
  }
  // 7.
  MarkScreenRowsDirty(F->Layout.Top, (UINTN)F->Layout.Top + F->Layout.Height);
  return EFI_SUCCESS;
}

VOID EFIAPI MainFrameLayoutHandler(VOID *Container, VOID *Object, VOID *Context) {
  (VOID) Object;
  (VOID) Context;
  UI_APPLICATION *App = (UI_APPLICATION *)Container;
  if (App == NULL || App->Reader == NULL || App->Reader->Action.Type != UI_ACTION_POINTER) return;
  if (App->Reader->Action.Data.Pointer.EventCode == 1) App->ExitResult = DiscardChangesAndExit() ? 1 : 0;
}

VOID EFIAPI NavigationFrameClickHandler(VOID *Container, VOID *Object, VOID *Context) {
  (VOID) Context;
  UI_APPLICATION *App = (UI_APPLICATION *)Container;
  UI_HOT_CLICK *Click = (UI_HOT_CLICK *)Object;
  if (App == NULL || Click == NULL || App->Reader == NULL || App->Reader->Action.Type != UI_ACTION_POINTER) return;
  UI_ACTION *Action = &App->Reader->Action;
  UINT32 Code = UiActionCode(Action);
  if (Code != UI_CODE_CLICK_AWAY && Code != UI_CODE_ENTER) return;
  UINT32 Line = Action->Data.Pointer.Row - Click->Top;
  BOOLEAN SubPage = App->CurrentPage != 0;
  switch (Line) {
    case 4:
      if (SubPage) {
        UI_BOX_RECORD Box = {};
        Box.TitleId = STRING_GENERAL_HELP;
        Box.HiiHandle = (UINT64)-1;
        Box.MessageId = STRING_GENERAL_HELP_TEXT;
        ShowMessageBoxModal(&Box, 0x11);
      }
      break;
    case 5:
      if (SubPage) DiscardChanges(TRUE);
      break;
    case 6:
      if (SubPage)
        InvokeHookWithArgs(HOOK_LOAD_DEFAULTS_ACTION, LoadOptimizedDefaults, &gVariableStore.StdDefaults,
                           (VOID *)&ConfirmLoadOptimizedDefaults);
      break;
    case 7:
      if (SaveChanges(&ConfirmSaveAndExitSetup)) {
        gSaveActions.SetupExitRequested = TRUE;
        App->ExitResult = 1;
      } else {
        App->ExitResult = 0;
      }
      break;
    case 8:
      LeavePage();
      break;
    default:
      break;
  }
}
