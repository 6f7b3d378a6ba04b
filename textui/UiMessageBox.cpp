#include "textui/UiMessageBox.h"

#include "PostServicesProtocol.h"
#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/TextDraw.h"
#include "textui/UiActionReader.h"

UI_MESSAGE_BOX_METHODS gUiMessageBoxMethods = {
    {UiMessageBoxCreate, UiMessageBoxDestroy, UiMessageBoxInitialize, UiMessageBoxDraw, UiMessageBoxHandleAction,
     UiControlSetCallbackForward, {UiOptionListPopupSetFocus}, UiControlSetPositionForward,
     UiControlSetDimensionsForward, UiControlSetAttributesForward, UiMethodUnsupported},
    UiMessageBoxSetType,
};

namespace {

#define SUBTITLE_STATEMENT_SIZE 7
#define BUTTON_LABEL_CELLS 10
#define SELECTED_ATTRIBUTE 0x0F
#define PROGRESS_BLOCK 0x2588
#define SEPARATOR_LEFT 0x251C
#define SEPARATOR_RIGHT 0x2524

// The box's attribute by its colour kind.
UINT8 KindAttribute(UINT32 Kind) {
  switch (Kind) {
    case 1: return 0x71;
    case 3: return 0x2F;
    case 4:
    case 5: return 0x4F;
    case 6:
    case 7: return 0x7F;
    default: return 0x1F;
  }
}

UINT8 BoxAttribute(const UI_MESSAGE_BOX *B) {
  return (UINT8)(B->Window.Control.Foreground | B->Window.Control.Background);
}

// A system string cut to at most Cells cells.
CHAR16 *Label(UINT16 Id, UINTN Cells) {
  CHAR16 *Text = GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, NULL);
  if (Text != NULL) Text[TextFitLength(Text, Cells)] = 0;
  return Text;
}

// The two buttons of Ok/Cancel and Yes/No.
VOID DrawButtonPair(UI_MESSAGE_BOX *B, UINT16 FirstId, UINT16 SecondId, UINTN Row) {
  UI_CONTROL &C = B->Window.Control;
  const UINT16 Ids[2] = {FirstId, SecondId};
  const UINTN Columns[2] = {(UINTN)C.Left + C.Width / 3 - 2, (UINTN)C.Left + (C.Width / 3) * 2 - 2};
  for (UINTN I = 0; I < 2; I++) {
    PoolPtr<CHAR16> Text(Label(Ids[I], BUTTON_LABEL_CELLS));
    B->LabelWidth[I] = (UINT8)UiTextCells(Text);
    if (Text) DrawText(Columns[I], Row, Text, B->Selection == I ? SELECTED_ATTRIBUTE : BoxAttribute(B));
  }
}

VOID DrawCustomButtons(UI_MESSAGE_BOX *B, UINTN Row) {
  UI_CONTROL &C = B->Window.Control;
  if (B->ButtonCount == 0 || B->ButtonIds == NULL) return;
  UINTN Cell = C.Width / B->ButtonCount;
  for (UINTN I = 0; I < B->ButtonCount; I++) {
    PoolPtr<CHAR16> Text(Label(B->ButtonIds[I], Cell));
    if (!Text) continue;
    UINTN Start = (UINTN)C.Left + I * Cell;
    DrawAlignedText(Start, Start + Cell, Row, ALIGN_CENTRE, Text, B->Selection == I ? SELECTED_ATTRIBUTE : BoxAttribute(B));
  }
}

// The largest number not above Limit that divides 100, 99 or 98.
UINTN BarResolution(UINTN Limit) {
  for (UINTN R = Limit; R > 1; R--)
    if (100 % R == 0 || 99 % R == 0 || 98 % R == 0) return R;
  return 1;
}

// A text centred in the box on one row, cut to the box's inside.
VOID DrawCentredInBox(UI_MESSAGE_BOX *B, const CHAR16 *Text, UINTN Row) {
  UI_CONTROL &C = B->Window.Control;
  if (Text == NULL || C.Width < 3) return;
  PoolPtr<CHAR16> Cut(UiCutWithEllipsis(Text, C.Width - 2U));
  if (Cut) DrawAlignedText((UINTN)C.Left + 1, (UINTN)C.Left + C.Width - 1, Row, ALIGN_CENTRE, Cut, BoxAttribute(B));
}

VOID DrawProgressBar(UI_MESSAGE_BOX *B, UINTN Row) {
  UI_CONTROL &C = B->Window.Control;
  if (B->Progress > 100) B->Progress = 100;
  if (C.Width < 3) return;
  UINTN Last = (UINTN)C.Left + C.Width - 2;  // the bar's last column
  UINTN Step = 100 / BarResolution(C.Width - 2U);
  UINTN Blocks = B->Progress == 100 ? C.Width - 2U : (B->Progress + Step - 1) / Step;
  const CHAR16 Block[2] = {PROGRESS_BLOCK, 0};
  UINT8 Attribute = (UINT8)(C.Background | 3);
  for (UINTN I = 0; I < Blocks && (UINTN)C.Left + 1 + I <= Last; I++) DrawText((UINTN)C.Left + 1 + I, Row, Block, Attribute);
  CHAR16 Percent[8];
  PrintToBuffer(Percent, ARRAY_SIZE(Percent), u"%d%%", (INT32)B->Progress);
  DrawCentredInBox(B, Percent, Row - 1);
  if (B->Legend != NULL) DrawCentredInBox(B, B->Legend, Row + 1);
}

VOID DrawMessageBoxButtons(UI_MESSAGE_BOX *B) {
  UI_CONTROL &C = B->Window.Control;
  if (B->Type == 0 || C.Height < 3 || C.Width < 2) return;
  PoolPtr<CHAR16> Separator((CHAR16 *)AllocatePool(((UINTN)C.Width + 1) * sizeof(CHAR16)));
  if (Separator) {
    Separator[0] = SEPARATOR_LEFT;
    for (UINTN I = 1; I + 1 < C.Width; I++) Separator[I] = BOX_HORIZONTAL;
    Separator[C.Width - 1] = SEPARATOR_RIGHT;
    Separator[C.Width] = 0;
    DrawText(C.Left, (UINTN)C.Top + C.Height - 3, Separator, 0);
  }
  UINTN Row = (UINTN)C.Top + C.Height - 2;
  switch (UI_BOX_BUTTONS(B->Type)) {
    case UI_BOX_OK_CANCEL: DrawButtonPair(B, STR_BOX_OK, STR_BOX_CANCEL, Row); break;
    case UI_BOX_YES_NO: DrawButtonPair(B, STR_BOX_YES, STR_BOX_NO, Row); break;
    case UI_BOX_CUSTOM: DrawCustomButtons(B, Row); break;
    case UI_BOX_PROGRESS: DrawProgressBar(B, Row); break;
    default: {
      PoolPtr<CHAR16> Ok(Label(STR_BOX_OK, BUTTON_LABEL_CELLS));
      if (Ok) DrawText((UINTN)C.Left + C.Width / 2, Row, Ok, SELECTED_ATTRIBUTE);
      break;
    }
  }
}

// Calls the callback with the selection in its choice record.
VOID Choose(UI_MESSAGE_BOX *B, VOID *Self, UINT8 Selection) {
  UI_OBJECT &O = B->Window.Control.Object;
  if (O.Callback == NULL || O.Context == NULL) return;
  ((UI_CHOICE_RECORD *)O.Context)->Selection = Selection;
  O.Callback(O.Container, Self, O.Context);
}

}  // namespace

VOID EFIAPI UiBoxControlInfo(CONTROL_INFO *Info, UI_BOX_RECORD *Record) {
  ZeroMem(Info, sizeof(*Info));
  Info->HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  Info->Flags = CONTROL_FLAG_VALID;
  Info->Opcode = (UINT64)(UINTN)Record;
}

EFI_STATUS EFIAPI UiMessageBoxCreate(VOID **Object) {
  if (Object == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status =
      UiCreateObject(Object, sizeof(UI_MESSAGE_BOX), gUiPopupWindowMethods.Create, &gUiMessageBoxMethods.Base);
  if (EFI_ERROR(Status)) return Status;
  VOID *Memo = NULL;
  Status = UiMemoCreate(&Memo);
  UiBoxOf(*Object)->Memo = (UI_MEMO *)Memo;
  return Status;
}

EFI_STATUS EFIAPI UiMessageBoxDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  UI_MESSAGE_BOX *B = UiBoxOf(Self);
  gUiPopupWindowMethods.Destroy(Self, 0);
  FreePoolAndClear(&B->MemoStatement);
  if (B->Memo != NULL) UiMethods(B->Memo)->Destroy(B->Memo, 1);
  B->Memo = NULL;
  FreePoolAndClear(&B->Window.Title);
  // The copy is only ever taken while the graphical setup runs; it goes back
  // whatever the state is now, so it never leaks.
  RestoreScreenBuffer(B->Saved);
  B->Saved = NULL;
  if (Free == 0) return EFI_SUCCESS;
  FreePoolAndClear(&B->Legend);
  FreePoolAndClear(&B->ButtonIds);
  return gUiPopupWindowMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiMessageBoxInitialize(VOID *Self, VOID *ControlInfo) {
  EFI_STATUS Status = gUiPopupWindowMethods.Initialize(Self, ControlInfo);
  if (EFI_ERROR(Status)) return Status;
  UI_MESSAGE_BOX *B = UiBoxOf(Self);
  UI_CONTROL &C = B->Window.Control;
  // 1.
  UINT8 Attribute = KindAttribute(B->ColourKind);
  C.Background = (UINT8)(Attribute & 0xF0);
  C.Foreground = (UINT8)(Attribute & 0x0F);
  C.Object.Container = NULL;
  B->Window.Border = 1;
  B->Window.Style = 1;
  // 2.
  const UI_BOX_RECORD *Record = (const UI_BOX_RECORD *)ControlOpcode(&C.Record);
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)Record->HiiHandle;
  FreePoolAndClear(&B->Window.Title);
  if (Record->TitleId != 0) {
    if (Record->TitleId != HII_STRING_ID_NONE)
      B->Window.Title = GetStringInCurrentLanguage(Handle, Record->TitleId, NULL);
    if (B->Window.Title == NULL) B->Window.Title = (CHAR16 *)AllocateCopyPool(sizeof(u" "), u" ");
  }
  // 3.
  UINTN Message = GetMaxLineCellWidth(Handle, Record->MessageId);
  UINTN Title = UiTextCells(B->Window.Title);
  UINTN Width = (Message > Title ? Message : Title) + 4;
  UINTN Legend = UiTextCells(B->Legend);
  if (B->Type == 0 && B->Legend != NULL && Width < Legend) Width = Legend + 8;
  if (Width > UI_BOX_MAX_WIDTH) Width = UI_BOX_MAX_WIDTH;
  C.Width = (UINT16)Width;
  // 4.
  UINT32 PostState = *gTextUiExternals.PostState;
  if (PostState == POST_STATE_GRAPHICAL_SETUP) {
    RestoreScreenBuffer(B->Saved);
    B->Saved = SaveScreenBuffer();
  } else if (PostState == POST_STATE_BOOT_LAUNCH) {
    ClearGraphicsScreen();
    ClearScreen();
  }
  // 5.
  if (B->Memo == NULL) return EFI_OUT_OF_RESOURCES;
  FreePoolAndClear(&B->MemoStatement);
  B->MemoStatement = (UINT8 *)AllocateZeroPool(SUBTITLE_STATEMENT_SIZE);
  if (B->MemoStatement == NULL) return EFI_OUT_OF_RESOURCES;
  B->MemoStatement[0] = EFI_IFR_SUBTITLE_OP;
  B->MemoStatement[1] = SUBTITLE_STATEMENT_SIZE;
  CopyMem(B->MemoStatement + 2, &Record->MessageId, sizeof(UINT16));
  CONTROL_INFO MemoInfo;
  ZeroMem(&MemoInfo, sizeof MemoInfo);
  MemoInfo.HiiHandle = Record->HiiHandle;
  MemoInfo.Flags = CONTROL_FLAG_VALID;
  MemoInfo.Opcode = (UINT64)(UINTN)B->MemoStatement;
  UI_METHOD_TABLE *M = UiMethods(B->Memo);
  Status = M->Initialize(B->Memo, &MemoInfo);
  if (EFI_ERROR(Status)) return Status;
  M->SetDimensions(B->Memo, (UINT16)(Width - 2), 0);
  UINT16 Lines = 0;
  M->GetControlHeight(B->Memo, NULL, &Lines);
  C.Height = (UINT16)(Lines + 4);
  M->SetAttributes(B->Memo, C.Foreground, C.Background);
  Status = M->SetDimensions(B->Memo, (UINT16)(Width - 2), (UINT16)(C.Height - 3));
  M->SetFocus(B->Memo, 0);
  return Status;
}

EFI_STATUS EFIAPI UiMessageBoxSetType(VOID *Self, UINT8 Type) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_MESSAGE_BOX *B = UiBoxOf(Self);
  B->Type = Type;
  if (UI_BOX_BUTTONS(Type) != 0) B->Window.Control.Height += 2;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMessageBoxDraw(VOID *Self) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_MESSAGE_BOX *B = UiBoxOf(Self);
  UI_CONTROL &C = B->Window.Control;
  EFI_STATUS Status = UiPopupWindowDraw(Self);
  if (EFI_ERROR(Status)) return Status;
  DrawMessageBoxButtons(B);
  if (B->Memo != NULL) {
    UI_METHOD_TABLE *M = UiMethods(B->Memo);
    M->SetPosition(B->Memo, (UINT16)(C.Left + 1), (UINT16)(C.Top + 2));
    M->SetFocus(B->Memo, (UINT8)(B->Type >> 4));
    M->Draw(B->Memo);
  }
  if (B->Type == 0 && B->Legend != NULL && C.Height != 0) {
    // " %s " must fit between the box's corners.
    PoolPtr<CHAR16> Cut(UiCutWithEllipsis(B->Legend, C.Width > 4 ? C.Width - 4U : 0U));
    UINTN Length = Cut ? StrLen(Cut) + 3 : 0;
    PoolPtr<CHAR16> Padded(Length != 0 ? (CHAR16 *)AllocatePool(Length * sizeof(CHAR16)) : NULL);
    if (Padded) {
      PrintToBuffer(Padded, Length, u" %s ", Cut.Get());
      DrawAlignedText(C.Left, (UINTN)C.Left + C.Width, (UINTN)C.Top + C.Height - 1, ALIGN_CENTRE, Padded,
                      BoxAttribute(B));
    }
  }
  MarkScreenRowsDirty(C.Top, (UINTN)C.Top + C.Height);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMessageBoxHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Self == NULL || Action == NULL) return EFI_UNSUPPORTED;
  if (Action->Type == UI_ACTION_TIMER || Action->Type == UI_ACTION_POINTER) return EFI_UNSUPPORTED;
  if (Action->Type != UI_ACTION_KEY) return EFI_SUCCESS;
  UI_MESSAGE_BOX *B = UiBoxOf(Self);
  UINT8 Buttons = UI_BOX_BUTTONS(B->Type);
  BOOLEAN Pair = Buttons == UI_BOX_OK_CANCEL || Buttons == UI_BOX_YES_NO || Buttons >= UI_BOX_PROGRESS;
  switch (UiActionCode(Action)) {
    case UI_CODE_LEFT:
      if (Buttons == UI_BOX_CUSTOM && B->Selection > 0) B->Selection--;
      if (Pair && B->Selection == 1) B->Selection = 0;
      UiMethods(Self)->Draw(Self);
      break;
    case UI_CODE_RIGHT:
      if (Buttons == UI_BOX_CUSTOM && B->Selection + 1 < B->ButtonCount) B->Selection++;
      if (Pair && B->Selection == 0) B->Selection = 1;
      UiMethods(Self)->Draw(Self);
      break;
    case UI_CODE_ENTER:
      if (B->Type != 0) Choose(B, Self, B->Selection);
      break;
    case UI_CODE_ESC:
      B->Selection = 1;
      Choose(B, Self, 1);
      UiClearAction(Action);
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}
