// The POST box of text fields: one text entry per field in a framed window,
// each field taking only the characters of its class.
#include "PostServicesProtocol.h"
#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/strings/HiiStrings.h"
#include "textui/PostBoxes.h"
#include "textui/TextDraw.h"
#include "textui/UiTextEntryPopup.h"

namespace {

#define FIELD_FOREGROUND_POSITION 13
#define FIELD_BACKGROUND_POSITION 14
#define FIELD_CONTROL_TYPE 19
#define FOCUSED_ATTRIBUTE 0x0F
#define SUBTITLE_STATEMENT_SIZE 7
#define STRING_STATEMENT_SIZE 16
#define STRING_STATEMENT_MAX_OFFSET 14
// DrawTextField marks at least the rows of an 80 x 25 screen.
#define FIELD_DIRTY_ROWS 25

// What one field needs for the box's duration.
struct FIELD {
  VOID *Entry;  // the UiTextEntryPopup
  UINT8 Statement[STRING_STATEMENT_SIZE];
  CONTROL_INFO Info;
  UI_VALUE_CONTEXT Record;
};

VOID EFIAPI IgnoreField(VOID *Container, VOID *Field, VOID *Context) {
  (VOID) Container;
  (VOID) Field;
  (VOID) Context;
}

UI_TEXT_ENTRY_POPUP *EntryOf(const FIELD &F) { return UiEntryOf(F.Entry); }

// The caller's initial text, read no further than the field can hold.
CHAR16 *InitialText(const POST_TEXT_FIELD &Item) {
  UINTN Length = 0;
  while (Length < Item.MaximumLength && Item.Text[Length] != 0) Length++;
  CHAR16 *Copy = (CHAR16 *)AllocateZeroPool((Length + 1) * sizeof(CHAR16));
  if (Copy != NULL) CopyMem(Copy, Item.Text, Length * sizeof(CHAR16));
  return Copy;
}

EFI_STATUS MakeField(FIELD *F, const POST_TEXT_FIELD &Item, EFI_HII_HANDLE Handle) {
  if (Item.Text == NULL || Item.MaximumLength == 0) return EFI_INVALID_PARAMETER;
  F->Statement[0] = EFI_IFR_STRING_OP;
  F->Statement[1] = STRING_STATEMENT_SIZE;
  CopyMem(F->Statement + 2, &Item.PromptStringId, sizeof(UINT16));
  F->Statement[STRING_STATEMENT_MAX_OFFSET] = Item.MaximumLength;
  ZeroMem(&F->Info, sizeof F->Info);
  F->Info.HiiHandle = (UINT64)(UINTN)Handle;
  F->Info.Flags = CONTROL_FLAG_VALID;
  F->Info.ControlType = FIELD_CONTROL_TYPE;
  F->Info.Opcode = (UINT64)(UINTN)F->Statement;
  EFI_STATUS Status = UiTextEntryPopupCreate(&F->Entry);
  if (EFI_ERROR(Status)) return Status;
  UI_TEXT_ENTRY_METHODS *M = (UI_TEXT_ENTRY_METHODS *)UiMethods(F->Entry);
  PoolPtr<CHAR16> Text(InitialText(Item));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  Status = M->SetHelpText(F->Entry, Text);
  if (EFI_ERROR(Status)) return Status;
  M->SetStyle(F->Entry, Item.Password);
  Status = M->Base.Initialize(F->Entry, &F->Info);
  if (EFI_ERROR(Status)) return Status;
  EntryOf(*F)->Window.Border = 0;
  EntryOf(*F)->Window.Framed = UI_POPUP_PLAIN;
  F->Record.Kind = UI_CONTEXT_VALUE;
  F->Record.Size = sizeof(UI_VALUE_CONTEXT);
  return M->Base.SetCallback(F->Entry, NULL, IgnoreField, &F->Record);
}

// One field of the box; the focused one is the field whose editing byte is 1.
EFI_STATUS EFIAPI DrawTextField(VOID *Self) {
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  if (E == NULL || E->Text == NULL) return EFI_NOT_FOUND;
  UI_CONTROL &C = E->Window.Control;
  BOOLEAN Focused = C.Editing == 1;
  UINT8 Normal = (UINT8)(C.Foreground | C.Background);
  UINTN Prompt = UiTextCells(E->Window.Title);
  if (E->Window.Title != NULL && C.Left >= Prompt + 2)
    DrawText(C.Left - 2 - Prompt, C.Top, E->Window.Title, Focused ? (UINT8)(FOCUSED_ATTRIBUTE | C.Background) : Normal);
  DrawText(C.Left, C.Top, u"[", Normal);
  DrawText((UINTN)C.Left + E->MaxLength + 1, C.Top, u"]", Normal);
  if (Focused) FillRect((UINTN)C.Left + 1, C.Top, E->MaxLength, 1, C.Foreground);
  UINT8 TextAttribute = Focused ? FOCUSED_ATTRIBUTE : Normal;
  UINT16 Count = 0;
  UINTN Drawn = 0;
  if (E->Password != 0) {
    // One line, and never a copy of the password that is not wiped: the echo
    // is drawn in its place, or the text itself from a copy wiped at once.
    UINTN Length = StrLen(E->Text);
    CHAR16 *Line = (CHAR16 *)AllocateZeroPool((Length + 1) * sizeof(CHAR16));
    if (Line == NULL) return EFI_OUT_OF_RESOURCES;
    for (UINTN I = 0; I < Length; I++) Line[I] = E->Echo != 0 ? E->Echo : E->Text[I];
    Line[TextFitLength(Line, C.Width > 1 ? C.Width - 1U : 1U)] = 0;
    DrawText((UINTN)C.Left + 1, C.Top, Line, TextAttribute);
    UiWipeAndFree(&Line, Length);
    Count = 1;
    Drawn = 1;
  } else {
    PoolPtr<CHAR16> Shown(WrapText(E->Text, C.Width > 1 ? C.Width - 1U : 1U, &Count));
    if (!Shown) return EFI_OUT_OF_RESOURCES;
    CHAR16 *P = Shown;
    for (UINTN Row = C.Top; Row < (UINTN)C.Top + C.Height && *P != 0; Row++, Drawn++) {
      CHAR16 *End = P;
      while (*End != 0 && *End != CHAR_LINEFEED) End++;
      CHAR16 Break = *End;
      *End = 0;
      if (E->Echo != 0)
        for (CHAR16 *Q = P; *Q != 0; Q++) *Q = E->Echo;
      DrawText((UINTN)C.Left + 1, Row, P, TextAttribute);
      *End = Break;
      P = Break != 0 ? End + 1 : End;
    }
  }
  E->LinesShown = (UINT16)(Drawn < Count ? Drawn : Count);
  UINTN Last = gTextScreen.ScreenRows > FIELD_DIRTY_ROWS ? gTextScreen.ScreenRows - 1U : FIELD_DIRTY_ROWS - 1U;
  MarkScreenRowsDirty(0, Last);
  return EFI_SUCCESS;
}

// Whether the field's character class takes the character.
BOOLEAN ClassAccepts(const POST_TEXT_FIELD &Item, UINTN Index, CHAR16 Ch, CHAR16 *Text, POST_TEXT_FILTER Filter) {
  BOOLEAN Digit = Ch >= u'0' && Ch <= u'9';
  BOOLEAN Letter = (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z');
  switch (Item.CharacterClass) {
    case POST_TEXT_FIELD_DIGITS: return Digit;
    case POST_TEXT_FIELD_LETTERS: return Letter;
    case POST_TEXT_FIELD_ALPHANUMERIC: return Digit || Letter;
    case POST_TEXT_FIELD_FILTERED: return Filter == NULL || Filter(Index, Ch, Text) != 0;
    default: return TRUE;
  }
}

// Whether the focused field gets the action: a character outside its class,
// or one that would make its text wider than the field, is kept from it.
BOOLEAN FieldTakes(const FIELD &F, const POST_TEXT_FIELD &Item, UINTN Index, const UI_ACTION &Action,
                   POST_TEXT_FILTER Filter) {
  if (Action.Type != UI_ACTION_KEY) return TRUE;
  CHAR16 Ch = Action.Data.Key.UnicodeChar;
  UINT32 Code = UiActionCode(&Action);
  // A character without an action code ("." say) is still a character of
  // some class: only the editing keys go past the check.
  if (Ch == 0 || Code == UI_CODE_TAB || Code == UI_CODE_BACKSPACE || Code == UI_CODE_ESC) return TRUE;
  UI_TEXT_ENTRY_POPUP *E = EntryOf(F);
  if (!ClassAccepts(Item, Index, Ch, E->Text, Filter)) return FALSE;
  if (Ch == CHAR_CARRIAGE_RETURN) return TRUE;
  const CHAR16 One[2] = {Ch, 0};
  return UiTextCells(E->Text) + UiTextCells(One) <= E->MaxLength;
}

VOID PlaceCursor(const FIELD &F) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St()->ConOut;
  UI_TEXT_ENTRY_POPUP *E = EntryOf(F);
  UI_CONTROL &C = E->Window.Control;
  UINTN Length = StrLen(E->Text);
  Out->SetAttribute(Out, (UINTN)(C.Foreground | C.Background));
  Out->SetCursorPosition(Out, (UINTN)C.Left + Length + 1, C.Top);
  Out->EnableCursor(Out, Length < E->MaxLength ? TRUE : FALSE);
}

UINT8 RunTextFieldsLoop(VOID *Window, FIELD *Fields, const POST_TEXT_FIELD *Items, UINTN Count,
                        POST_TEXT_FILTER Filter) {
  // 1.
  UI_ACTION_READER *Reader = NULL;
  if (EFI_ERROR(UiActionReaderCreate(&Reader))) return POST_FIELDS_DONE;
  UI_CONTROL &W = UiPopupOf(Window)->Control;
  UiMethods(Window)->Draw(Window);
  for (UINTN I = 0; I < Count; I++) {
    UI_METHOD_TABLE *M = UiMethods(Fields[I].Entry);
    M->SetPosition(Fields[I].Entry, (UINT16)(W.Left + gPostBoxes.PromptColumn), (UINT16)(W.Top + 1 + I));
    M->SetDimensions(Fields[I].Entry, EntryOf(Fields[I])->Window.Control.Width, 1);
  }
  gPostBoxes.FieldsResult = POST_FIELDS_RUNNING;
  UINTN Focus = 0;
  while (gPostBoxes.FieldsResult == POST_FIELDS_RUNNING) {
    // 2.
    Reader->Methods->ClearAction(Reader);
    UiMethods(Window)->Draw(Window);
    for (UINTN I = 0; I < Count; I++) UiMethods(Fields[I].Entry)->Draw(Fields[I].Entry);
    MarkScreenRowsDirty(W.Top >= 2 ? W.Top - 2U : 0U, (UINTN)W.Top + W.Height);
    FlushScreenBuffer();
    if (EFI_ERROR(Reader->Methods->GetAction(Reader))) continue;
    UI_ACTION &Action = Reader->Action;
    UINT32 Code = Action.Type == UI_ACTION_KEY ? UiActionCode(&Action) : UI_CODE_NONE;
    switch (Code) {
      case UI_CODE_UP: if (Focus > 0) Focus--; break;
      case UI_CODE_DOWN:
      case UI_CODE_TAB: if (Focus + 1 < Count) Focus++; break;
      case UI_CODE_ESC: gPostBoxes.FieldsResult = POST_FIELDS_CANCELLED; break;
      case UI_CODE_HOME: Focus = 0; break;
      case UI_CODE_END: Focus = Count - 1; break;
      default: break;
    }
    // 3.
    for (UINTN I = 0; I < Count; I++) EntryOf(Fields[I])->Window.Control.Editing = I == Focus ? 1 : 0;
    if (FieldTakes(Fields[Focus], Items[Focus], Focus, Action, Filter))
      UiMethods(Fields[Focus].Entry)->HandleAction(Fields[Focus].Entry, &Action);
    PlaceCursor(Fields[Focus]);
    // 4.
    if (Code == UI_CODE_ENTER && ++Focus >= Count) {
      Focus = Count - 1;
      gPostBoxes.FieldsResult = POST_FIELDS_DONE;
    }
  }
  // 5.
  Reader->Methods->Destroy(Reader, 1);
  return gPostBoxes.FieldsResult;
}

// The window of the box: framed, with the title above the fields.
EFI_STATUS MakeWindow(VOID *Window, UINT8 *Statement, CONTROL_INFO *Info, EFI_HII_HANDLE Handle, UINT16 TitleId) {
  Statement[0] = EFI_IFR_SUBTITLE_OP;
  Statement[1] = SUBTITLE_STATEMENT_SIZE;
  CopyMem(Statement + 2, &TitleId, sizeof TitleId);
  ZeroMem(Info, sizeof(*Info));
  Info->HiiHandle = (UINT64)(UINTN)Handle;
  Info->Flags = CONTROL_FLAG_VALID;
  Info->ControlType = FIELD_CONTROL_TYPE;
  Info->Opcode = (UINT64)(UINTN)Statement;
  EFI_STATUS Status = UiMethods(Window)->Initialize(Window, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_POPUP_WINDOW *W = UiPopupOf(Window);
  UINT8 Colours[UI_COLOUR_POSITIONS];
  UiReadTextColours(Colours);
  W->Control.Foreground = Colours[FIELD_FOREGROUND_POSITION];
  W->Control.Background = Colours[FIELD_BACKGROUND_POSITION];
  W->Border = 1;
  if (TitleId != HII_STRING_ID_NONE) W->Title = GetStringInCurrentLanguage(Handle, TitleId, NULL);
  W->Framed = UI_POPUP_FRAMED;
  return W->Title != NULL && W->Title[0] != 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// Lays the window out around the fields; EFI_UNSUPPORTED when it does not fit the screen.
EFI_STATUS LayOut(VOID *Window, FIELD *Fields, UINTN Count) {
  UINTN Prompt = 0, Maximum = 0;
  for (UINTN I = 0; I < Count; I++) {
    UI_TEXT_ENTRY_POPUP *E = EntryOf(Fields[I]);
    UINTN Cells = UiTextCells(E->Window.Title);
    if (Cells > Prompt) Prompt = Cells;
    if (E->MaxLength > Maximum) Maximum = E->MaxLength;
  }
  UI_POPUP_WINDOW *W = UiPopupOf(Window);
  UINTN Width = Prompt + Maximum + 12;
  UINTN Title = UiTextCells(W->Title);
  if (Title > Width) {
    Width = Title + 8;
    gPostBoxes.PromptColumn = (UINT16)(Prompt + (Width - Maximum - Prompt - 2) / 2);
  } else {
    gPostBoxes.PromptColumn = (UINT16)(Prompt + 6);
  }
  UINTN Height = Count + 2;
  if (Width + 2 > gTextScreen.ScreenColumns || Height + 2 > gTextScreen.ScreenRows) return EFI_UNSUPPORTED;
  W->Control.Width = (UINT16)Width;
  W->Control.Height = (UINT16)Height;
  return EFI_SUCCESS;
}

// Runs the box with every field's Draw in place of the entry popup's.
UINT8 RunFields(VOID *Window, FIELD *Fields, const POST_TEXT_FIELD *Items, UINTN Count, POST_TEXT_FILTER Filter) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St()->ConOut;
  BOOLEAN CursorWasVisible = Out->Mode != NULL && Out->Mode->CursorVisible;
  UI_DRAW EntryDraw = gUiTextEntryMethods.Base.Draw;
  gUiTextEntryMethods.Base.Draw = DrawTextField;
  UI_CONTROL &W = UiPopupOf(Window)->Control;
  Out->EnableCursor(Out, TRUE);
  Out->SetAttribute(Out, (UINTN)(W.Foreground | W.Background));
  UINT8 Result = RunTextFieldsLoop(Window, Fields, Items, Count, Filter);
  Out->EnableCursor(Out, CursorWasVisible);
  gUiTextEntryMethods.Base.Draw = EntryDraw;
  return Result;
}

}  // namespace

EFI_STATUS EFIAPI ShowTextFieldsBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, POST_TEXT_FIELD *Items,
                                    UINT16 FieldCount, POST_TEXT_FILTER Filter) {
  // 1.
  if (HiiHandle == NULL) return EFI_UNSUPPORTED;
  if (St() == NULL || St()->ConOut == NULL) return EFI_NOT_READY;
  if (FieldCount != 0 && Items == NULL) return EFI_INVALID_PARAMETER;
  DebugLog(DEBUG_INFO, "POST text fields box of %d fields, title %d\n", (INT32)FieldCount, (INT32)TitleId);
  VOID *Window = NULL;
  EFI_STATUS Status = UiPopupWindowCreate(&Window);
  if (EFI_ERROR(Status)) {
    if (Window != NULL) UiMethods(Window)->Destroy(Window, 1);
    return Status;
  }
  // The console and the timers keep working while keys are awaited.
  EFI_TPL Tpl = Bs()->RaiseTPL(TPL_HIGH_LEVEL);
  Bs()->RestoreTPL(Tpl);
  if (Tpl > TPL_APPLICATION) Bs()->RestoreTPL(TPL_APPLICATION);
  // 2.
  UINT8 Statement[SUBTITLE_STATEMENT_SIZE] = {};
  CONTROL_INFO Info;
  PoolPtr<FIELD> Fields((FIELD *)AllocateZeroPool((FieldCount != 0 ? FieldCount : 1) * sizeof(FIELD)));
  if (!Fields) Status = EFI_OUT_OF_RESOURCES;
  if (!EFI_ERROR(Status)) Status = MakeWindow(Window, Statement, &Info, HiiHandle, TitleId);
  // 3.
  for (UINTN I = 0; !EFI_ERROR(Status) && I < FieldCount; I++) Status = MakeField(&Fields[I], Items[I], HiiHandle);
  // 4.
  if (!EFI_ERROR(Status)) Status = LayOut(Window, Fields, FieldCount);
  // 5.
  UINT8 Result = POST_FIELDS_RUNNING;
  if (!EFI_ERROR(Status) && FieldCount != 0) {
    Result = RunFields(Window, Fields, Items, FieldCount, Filter);
    for (UINTN I = 0; Result == POST_FIELDS_DONE && I < FieldCount; I++) {
      UI_TEXT_ENTRY_POPUP *E = EntryOf(Fields[I]);
      if (Items[I].Text == NULL) {
        Status = EFI_INVALID_PARAMETER;
        continue;
      }
      UINTN Length = StrLen(E->Text);
      if (Length > Items[I].MaximumLength) Length = Items[I].MaximumLength;
      CopyMem(Items[I].Text, E->Text, Length * sizeof(CHAR16));
      Items[I].Text[Length] = 0;
    }
  }
  // 6. Every field goes; the first one's saved screen, taken before the box
  // was drawn, is put back last.
  for (UINTN I = FieldCount; Fields && I > 0; I--)
    if (Fields[I - 1].Entry != NULL) UiMethods(Fields[I - 1].Entry)->Destroy(Fields[I - 1].Entry, 1);
  UiMethods(Window)->Destroy(Window, 1);
  if (Tpl > TPL_APPLICATION) Bs()->RaiseTPL(Tpl);
  DebugLog(DEBUG_INFO, "POST text fields box ended: %d\n", (INT32)Result);
  return Result == POST_FIELDS_CANCELLED ? EFI_ABORTED : Status;
}
