// The change log, the event log and its "Last modified" popup, the Save &
// Exit popup, and the save of the front end's variables.
#include "frontend/pages/ExitPopups.h"

#include "efi/HiiIfr.h"
#include "engine/blob/SetupData.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/SetupPages.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"
#include "textui/TextDraw.h"
#include "toolkit/GuiManager.h"

ExitPopupsState gExitPopups;

namespace {

const EFI_GUID kEventLogGuid = BIOS_EVENT_LOG_GUID;
#define EVENT_LOG_ATTRIBUTES 7

// The formsets whose settings the change log lists, and the forms it leaves
// out.
const EFI_GUID kChangeLogFormsets[] = {
    {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}},
    {0xB04535E3, 0x3004, 0x4946, {0x9E, 0xB7, 0x14, 0x94, 0x28, 0x98, 0x30, 0x53}},
};
const UINT16 kExcludedForms[] = {0x2762, 0x2715, 0x2761, 0x2736, 0x2729, 0x2726,
                                 0x2727, 0x2728, 0x2813, 0x2823, 0x2823};
#define PAGE_FLAG_0X20 0x20
#define FORM_ID_0X7000 0x7000

const CHAR16 kNoChanges[] = u"You have not made any changes to the BIOS settings.";

#define STR_SAVE_RESET_TITLE 43
#define STR_SAVE_RESET_TEXT 45
#define STR_LAST_MODIFIED 505
#define STR_LAST_MODIFIED_HELP 506
#define STR_SAVE_FAILED 700

// The Save & Exit popup.
const GuiLayoutRow kSaveExitRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, 0xA000, 40970},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA001, 40971},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA002, 40972},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0xA000, 0xA003, 40973},
    {NULL, STR_SAVE_RESET_TITLE, 105, WIDGET_TEXT, 0xA003, 0xA004, 40974},
    {NULL, STR_SAVE_RESET_TEXT, 105, WIDGET_TEXT, 0xA003, 0xA006, 40976},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_DIVIDER, 0xA003, 0xA005, 40975},
    {NULL, HII_STRING_ID_NONE, 106, WIDGET_ITEM_LIST, 0xA003, 0xA007, 40977},
    {(VOID *)SaveFrontEndVariables, STR_OK, 105, WIDGET_TEXT_IMAGE, 0xA000, 0xA008, SAVE_EXIT_NODE_OK},
    {(VOID *)ReturnToCurrentPage, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, 0xA000, 0xA009, 40979},
    {NULL, 0, 0, 0, 0, 0, 0},
};

// The "Last modified" popup.
const GuiLayoutRow kEventLogRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, 0xA000, 40969},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA001, 40970},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA002, 40971},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0xA000, 0xA003, 40972},
    {NULL, STR_LAST_MODIFIED, 105, WIDGET_TEXT, 0xA003, 0xA004, 40973},
    {NULL, STR_LAST_MODIFIED_HELP, 105, WIDGET_TEXT, 0xA003, 0xA006, 40975},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_DIVIDER, 0xA003, 0xA005, 40974},
    {NULL, HII_STRING_ID_NONE, 106, WIDGET_ITEM_LIST, 0xA003, 0xA007, 40976},
    {(VOID *)ReturnToCurrentPage, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, 0xA000, 0xA008, 40977},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define POPUP_BUTTON_STYLE(Node, X)                                                                    \
  STYLE_RECT(Node, X, 534, 130, 35), StyleValue(Node, ATTR_BACKGROUND, 0xFF3C3D40),                    \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_HOVER_TEXT, 0xFFF2B700), StyleValue(Node, ATTR_ALIGNMENT, 1),              \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)
#define POPUP_STYLES(Root, Shade, Frame, Box, Title, Text, Line, List)                                          \
  STYLE_RECT(Root, 0, 0, 1024, 768), STYLE_END(Root), STYLE_RECT(Shade, 0, 0, 1024, 768),                       \
      StyleValue(Shade, ATTR_BACKGROUND, 0xFF000000), StyleValue(Shade, ATTR_ALPHA, 70), STYLE_END(Shade),      \
      STYLE_RECT(Frame, 0, 189, 1024, 400), StyleValue(Frame, ATTR_BACKGROUND, 0xFF2B2C2D), STYLE_END(Frame),   \
      STYLE_RECT(Box, 225, 199, 600, 320), STYLE_END(Box), STYLE_RECT(Title, 0, 0, 600, 28),                    \
      StyleValue(Title, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Title, ATTR_FONT_SIZE, 18), STYLE_END(Title), \
      STYLE_RECT(Text, 0, 30, 600, 24), StyleValue(Text, ATTR_TEXT_COLOUR, 0xFFB0B8C0),                         \
      StyleValue(Text, ATTR_FONT_SIZE, 14), STYLE_END(Text), STYLE_RECT(Line, 0, 58, 600, 1),                   \
      StyleValue(Line, ATTR_BACKGROUND, 0xFF707880), STYLE_END(Line), STYLE_RECT(List, 0, 64, 600, 250),        \
      StyleValue(List, ATTR_TEXT_COLOUR, 0xFFF2B700), StyleValue(List, ATTR_FONT_SIZE, 14), STYLE_END(List)

constexpr StyleRow kSaveExitStyles[] = {
    POPUP_STYLES(40970, 40971, 40972, 40973, 40974, 40976, 40975, 40977),
    POPUP_BUTTON_STYLE(SAVE_EXIT_NODE_OK, 520),
    POPUP_BUTTON_STYLE(40979, 660),
    STYLE_TABLE_END,
};

constexpr StyleRow kEventLogStyles[] = {
    POPUP_STYLES(40969, 40970, 40971, 40972, 40973, 40975, 40974, 40976),
    POPUP_BUTTON_STYLE(40977, 660),
    STYLE_TABLE_END,
};

UINT32 SaveExitSubKind(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case 0xA000: return SUB_POPUP_ROOT;
    case 0xA004:
    case 0xA006:
    case 0xA008:
    case 0xA009: return SUB_LABEL_TEXT;
    case 0xA007: return SUB_LIST;
    default: return 0;
  }
}

BOOLEAN IsFilteredFormset(const PAGE_INFO *Page) {
  FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
  if (Formset == NULL) return FALSE;
  for (const EFI_GUID &G : kChangeLogFormsets)
    if (CompareMem(&Formset->FormsetGuid, &G, sizeof G) == 0) return TRUE;
  return FALSE;
}

BOOLEAN IsExcludedForm(UINT16 FormId) {
  for (UINT16 F : kExcludedForms)
    if (F == FormId) return TRUE;
  return FALSE;
}

BOOLEAN PageListed(const PAGE_INFO *Page) {
  if (Page->HiiHandle == 0 || Page->FormId == 0) return FALSE;
  if ((Page->Flags & PAGE_FLAG_0X20) != 0 && Page->FormId != FORM_ID_0X7000) return FALSE;
  return IsFilteredFormset(Page) && !IsExcludedForm(Page->FormId);
}

BOOLEAN ControlListed(CONTROL_INFO *Control) {
  UINT16 Type = Control->ControlType;
  if (Type != CONTROL_TYPE_ONE_OF && Type != CONTROL_TYPE_CHECKBOX && Type != CONTROL_TYPE_NUMERIC &&
      Type != CONTROL_TYPE_STRING)
    return FALSE;
  if (Control->Condition != 0) {
    UINT8 Shown = EvaluateControlCondition(Control);
    if (Shown != 0 && Shown != 3) return FALSE;
  }
  return GetConditionCompareValue(Control, NULL) == 0xFFFE;
}

// A copy of Text without trailing and then leading spaces.
CHAR16 *TrimmedPrompt(CONTROL_INFO *Control) {
  CHAR16 *Text = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle,
                                            IfrGetPromptId(ControlOpcode(Control)), NULL);
  if (Text == NULL) return NULL;
  UINTN Length = StrLen(Text);
  while (Length > 0 && Text[Length - 1] == u' ') Text[--Length] = 0;
  TrimLeadingSpaces(Text, Length);
  return Text;
}

// The option text of a one-of value (copied); NULL when none.
CHAR16 *OptionText(EFI_HII_HANDLE Handle, const UINT16 *Ids, UINTN Index, UINTN Count) {
  if (Index >= Count) return NULL;
  return GetStringInCurrentLanguage(Handle, Ids[Index], NULL);
}

VOID FormatNumberInto(CHAR16 *Buffer, UINTN Chars, UINT8 Base, UINT64 Value, UINT16 Width) {
  if (Base == NODE_NUMERIC_BASE_HEX) {
    PrintToBuffer(Buffer, Chars, u"%lx", Value);
  } else if (Base == NODE_NUMERIC_BASE_SIGNED && Width > 0 && Width < 8) {
    // A signed question's value is sign-extended from its width.
    UINT64 Sign = 1ULL << (Width * 8 - 1);
    INT64 Signed = (INT64)((Value ^ Sign) - Sign);
    PrintToBuffer(Buffer, Chars, u"%ld", Signed);
  } else if (Base == NODE_NUMERIC_BASE_SIGNED) {
    PrintToBuffer(Buffer, Chars, u"%ld", (INT64)Value);
  } else {
    PrintToBuffer(Buffer, Chars, u"%lu", Value);
  }
}

BOOLEAN IsLineListed(const CHAR16 *Line) {
  ExitPopupsState &E = gExitPopups;
  for (UINTN I = 0; I < E.LineCount; I++)
    if (StrLen(E.Lines[I]) == StrLen(Line) && CompareStringN(E.Lines[I], Line, StrLen(Line)) == 0) return TRUE;
  return FALSE;
}

VOID AppendLine(const CHAR16 *Prompt, const CHAR16 *Old, const CHAR16 *New) {
  ExitPopupsState &E = gExitPopups;
  PoolPtr<CHAR16> OldClean(StripColourEscapes(Old));
  PoolPtr<CHAR16> NewClean(StripColourEscapes(New));
  // A line longer than its buffer is cut at its last character.
  PoolPtr<CHAR16> Line((CHAR16 *)AllocateZeroPool((CHANGE_LINE_CHARS + 1) * sizeof(CHAR16)));
  if (!Line) return;
  PrintToBuffer(Line, CHANGE_LINE_CHARS + 1, u"%s [%s]->[%s]", Prompt != NULL ? Prompt : u"",
                OldClean ? OldClean.Get() : u"", NewClean ? NewClean.Get() : u"");
  if (IsLineListed(Line)) return;
  CHAR16 **Grown =
      (CHAR16 **)ReallocateBuffer(E.Lines, E.LineCount * sizeof(CHAR16 *), (E.LineCount + 1) * sizeof(CHAR16 *));
  if (Grown == NULL) return;
  E.Lines = Grown;
  E.Lines[E.LineCount++] = Line.Release();
}

// The value at setup entry; zeros for a variable that had none then.
VOID ReadEntryValue(const CONTROL_INFO *Control, UINT16 Offset, UINTN Width, VOID *Value) {
  if (EFI_ERROR(CopyVariableBytes(VARIABLE_COPY_READ, &gSetupPages.EntryValues, Control->VariableIndex, Offset, Width,
                                  Value)))
    ZeroMem(Value, Width);
}

// 4. of the change log for one control: its line when the value at entry
// and the current one read differently.
VOID ChangeLineOf(CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  UINT16 Width = IfrGetQuestionWidth(Op);
  UINT16 Offset = IfrGetVarOffset(Op);
  if (Width == 0) return;
  PoolPtr<CHAR16> Prompt(TrimmedPrompt(Control));
  UINT16 Type = Control->ControlType;
  if (Type == CONTROL_TYPE_ONE_OF || Type == CONTROL_TYPE_CHECKBOX) {
    EFI_HII_HANDLE StringHandle = NULL;
    UINT16 *Ids = NULL;
    UINT64 *Values = NULL;
    UINTN Count = 0;
    if (EFI_ERROR(GetQuestionOptions(Control, &StringHandle, &Ids, &Values, &Count, NULL, NULL))) return;
    PoolPtr<UINT16> IdsGuard(Ids);
    PoolPtr<UINT64> ValuesGuard(Values);
    UINTN NewIndex = FindOptionIndex(Control, Values, Count);
    UINT64 Old = 0;
    UINTN OldIndex = 0;
    ReadEntryValue(Control, Offset, Width < sizeof Old ? Width : sizeof Old, &Old);
    for (UINTN I = 0; I < Count; I++)
      if (Values[I] == Old) {
        OldIndex = I;
        break;
      }
    EFI_HII_HANDLE Handle =
        Type == CONTROL_TYPE_CHECKBOX ? HII_HANDLE_SYSTEM : (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
    if (Type == CONTROL_TYPE_CHECKBOX && StringHandle != NULL) Handle = StringHandle;
    PoolPtr<CHAR16> OldText(OptionText(Handle, Ids, OldIndex, Count));
    PoolPtr<CHAR16> NewText(OptionText(Handle, Ids, NewIndex, Count));
    if (!OldText || !NewText) return;
    if (StrLen(OldText) == StrLen(NewText) && CompareStringN(OldText, NewText, StrLen(OldText)) == 0) return;
    AppendLine(Prompt, OldText, NewText);
  } else if (Type == CONTROL_TYPE_NUMERIC) {
    UINT64 Old = 0, New = 0;
    UINT16 Read = Width < sizeof Old ? Width : sizeof Old;
    ReadEntryValue(Control, Offset, Read, &Old);
    if (EFI_ERROR(GetVariableValue(Control->VariableIndex, Offset, Read, &New, FALSE))) return;
    UINT8 Base = NumericDisplayBase(Control);
    CHAR16 OldText[42 / 2], NewText[42 / 2];
    FormatNumberInto(OldText, ARRAY_SIZE(OldText), Base, Old, Read);
    FormatNumberInto(NewText, ARRAY_SIZE(NewText), Base, New, Read);
    if (StrLen(OldText) == StrLen(NewText) && CompareStringN(OldText, NewText, StrLen(OldText)) == 0) return;
    AppendLine(Prompt, OldText, NewText);
  } else {
    UINTN Size = (UINTN)(Width / 2) * 2 + 2;
    PoolPtr<CHAR16> Old((CHAR16 *)AllocateZeroPool(Size));
    PoolPtr<CHAR16> New((CHAR16 *)AllocateZeroPool(Size));
    if (!Old || !New) return;
    ReadEntryValue(Control, Offset, Width, Old.Get());
    if (EFI_ERROR(GetVariableValue(Control->VariableIndex, Offset, Width, New.Get(), FALSE))) return;
    if (CompareMem(Old, New, Size) == 0) return;
    AppendLine(Prompt, Old, New);
  }
}

VOID FreeLines() {
  ExitPopupsState &E = gExitPopups;
  for (UINTN I = 0; I < E.LineCount; I++) FreePool(E.Lines[I]);
  FreePoolAndClear(&E.Lines);
  E.LineCount = 0;
}

// The list data of a popup's list node: its texts (owned) in place of the old.
VOID SetListTexts(GuiItem *Item, CHAR16 **Texts, UINTN Count) {
  GuiListData *D = Item != NULL ? (GuiListData *)Item->Data : NULL;
  if (D == NULL) {
    for (UINTN I = 0; I < Count; I++) FreePool(Texts[I]);
    FreePool(Texts);
    return;
  }
  for (UINTN I = 0; I < D->Count && D->Texts != NULL; I++) FreePool(D->Texts[I]);
  FreePool(D->Texts);
  D->Texts = Texts;
  D->Count = (UINT16)Count;
  D->Current = 0;
}

CHAR16 **SingleText(const CHAR16 *Text, UINTN *Count) {
  *Count = 0;
  CHAR16 **Texts = (CHAR16 **)AllocateZeroPool(sizeof(CHAR16 *));
  if (Texts == NULL) return NULL;
  Texts[0] = (CHAR16 *)AllocateCopyPool(StrSize(Text), Text);
  if (Texts[0] == NULL) {
    FreePool(Texts);
    return NULL;
  }
  *Count = 1;
  return Texts;
}

// Makes the list node's item own a GuiListData with the callback.
EFI_STATUS GiveListData(GuiNode *Root, GUI_LIST_REFRESH Refresh) {
  GuiNode *List = FindNodeByLayoutId(Root, 0xA007);
  GuiItem *Item = ItemOf(List);
  if (Item == NULL) return EFI_NOT_FOUND;
  GuiListData *Data = (GuiListData *)AllocateZeroPool(sizeof(GuiListData));
  if (Data == NULL) return EFI_OUT_OF_RESOURCES;
  Data->Refresh = Refresh;
  if (Item->OwnsData) FreePool(Item->Data);
  Item->Data = Data;
  Item->OwnsData = TRUE;
  Item->SubKind = SUB_LIST;
  List->Interactive = 1;
  return EFI_SUCCESS;
}

VOID FreeListTexts(GuiNode *Root) {
  GuiItem *Item = ItemOf(FindNodeByLayoutId(Root, 0xA007));
  if (Item != NULL && Item->Data != NULL) SetListTexts(Item, NULL, 0);
}

VOID DestroyListPopup(GuiNode **Root) {
  if (Root == NULL || *Root == NULL) return;
  FreeListTexts(*Root);
  DestroyPopup(Root);
}

GuiNode *BuildListPopup(const GuiLayoutRow *Rows, const StyleRow *Styles, GUI_LIST_REFRESH Refresh) {
  GuiNode *Root = NULL;
  if (EFI_ERROR(BuildPopupTree(Rows, SaveExitSubKind, Styles, EDIT_OPTIONS, &Root))) return NULL;
  Root->Interactive = 1;
  if (EFI_ERROR(GiveListData(Root, Refresh))) {
    DestroyNodeTree(Root);
    return NULL;
  }
  return Root;
}

}  // namespace

UINTN TrimLeadingSpaces(CHAR16 *Text, UINTN Length) {
  if (Text == NULL) return Length;
  UINTN Skip = 0;
  while (Text[Skip] == u' ') Skip++;
  if (Skip == 0) return Length;
  UINTN I = 0;
  for (; Text[Skip + I] != 0; I++) Text[I] = Text[Skip + I];
  Text[I] = 0;
  return Length;
}

UINTN FindOptionIndex(CONTROL_INFO *Control, const UINT64 *Values, UINTN Count) {
  const UINT8 *Op = ControlOpcode(Control);
  UINT8 Value[16] = {};
  UINT16 Width = IfrGetQuestionWidth(Op);
  if (Width > sizeof Value) Width = sizeof Value;
  if (Values == NULL || EFI_ERROR(GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, Value, FALSE)))
    return 0;
  UINT64 First = 0;
  CopyMem(&First, Value, sizeof First);
  for (UINTN I = 0; I < Count; I++)
    if (Values[I] == First) return I;
  return 0;
}

INTN BuildChangeLog(VOID) {
  ExitPopupsState &E = gExitPopups;
  UINTN Before = E.LineCount;
  // 1.-5.
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || !PageListed(Page)) continue;
    for (UINT32 C = 0; C < Page->ControlCount; C++) {
      CONTROL_INFO *Control = GetPageControl(Page, C);
      if (Control != NULL && ControlListed(Control)) ChangeLineOf(Control);
    }
  }
  // 6. Every opening starts the event log afresh, so that what a save
  // stores is exactly the list the user confirmed.
  FreePoolAndClear(&E.EventLogText);
  E.EventLogSize = 0;
  if (E.LineCount == Before) {
    // 7. The sentence is shown but never stored.
    E.ChangesPresent = FALSE;
    return -1;
  }
  E.ChangesPresent = TRUE;
  EFI_TIME Now = {};
  if (Rt() != NULL) Rt()->GetTime(&Now, NULL);
  CHAR16 Stamp[25];
  PrintToBuffer(Stamp, ARRAY_SIZE(Stamp), u"[%02d/%02d/%02d %02d:%02d:%02d]", (INT32)Now.Year, (INT32)Now.Month,
                (INT32)Now.Day, (INT32)Now.Hour, (INT32)Now.Minute, (INT32)Now.Second);
  UINTN Size = StrSize(Stamp);
  for (UINTN I = Before; I < E.LineCount; I++) Size += StrSize(E.Lines[I]);
  CHAR16 *Text = (CHAR16 *)AllocateZeroPool(Size);
  if (Text == NULL) {
    E.ChangesPresent = FALSE;
    return -1;
  }
  UINT8 *At = (UINT8 *)Text;
  CopyMem(At, Stamp, StrSize(Stamp));
  At += StrSize(Stamp);
  for (UINTN I = Before; I < E.LineCount; I++) {
    CopyMem(At, E.Lines[I], StrSize(E.Lines[I]));
    At += StrSize(E.Lines[I]);
  }
  E.EventLogText = Text;
  E.EventLogSize = Size;
  return -1;
}

VOID EFIAPI FillChangeLogList(GuiItem *Item, INT32 Event) {
  ExitPopupsState &E = gExitPopups;
  if (Event != -1) return;
  FreeLines();
  BuildChangeLog();
  UINTN Count = 0;
  CHAR16 **Texts = NULL;
  if (E.LineCount == 0) {
    Texts = SingleText(kNoChanges, &Count);
  } else {
    // The list takes the lines themselves.
    Texts = E.Lines;
    Count = E.LineCount;
    E.Lines = NULL;
    E.LineCount = 0;
  }
  DebugLog(DEBUG_INFO, "Setup: Save & Exit lists %d change(s)\n", (INT32)(E.ChangesPresent ? Count : 0));
  for (UINTN I = 0; I < Count; I++) DebugLog(DEBUG_INFO, "Setup: change %S\n", Texts[I]);
  SetListTexts(Item, Texts, Count);
  FreeLines();
}

VOID EFIAPI FillEventLogList(GuiItem *Item, INT32 Event) {
  if (Event != -1) return;
  UINTN Size = 0;
  EFI_GUID Guid = kEventLogGuid;
  PoolPtr<UINT8> Data((UINT8 *)GetVariableAlloc(BIOS_EVENT_LOG_NAME, &Guid, NULL, &Size));
  UINTN Count = 0;
  CHAR16 **Texts = NULL;
  if (Data && Size >= sizeof(CHAR16)) {
    // The strings end to end; a last one without its NUL ends at the size.
    UINTN Chars = Size / sizeof(CHAR16);
    const CHAR16 *All = (const CHAR16 *)Data.Get();
    UINTN Strings = 0;
    for (UINTN I = 0; I < Chars;) {
      UINTN Length = 0;
      while (I + Length < Chars && All[I + Length] != 0) Length++;
      Strings++;
      I += Length + 1;
    }
    Texts = (CHAR16 **)AllocateZeroPool(Strings * sizeof(CHAR16 *));
    for (UINTN I = 0; Texts != NULL && I < Chars;) {
      UINTN Length = 0;
      while (I + Length < Chars && All[I + Length] != 0) Length++;
      CHAR16 *Copy = (CHAR16 *)AllocateZeroPool((Length + 1) * sizeof(CHAR16));
      if (Copy == NULL) break;
      CopyMem(Copy, All + I, Length * sizeof(CHAR16));
      Texts[Count++] = Copy;
      I += Length + 1;
    }
  }
  if (Count == 0) {
    FreePool(Texts);
    Texts = SingleText(kNoChanges, &Count);
  }
  for (UINTN I = 0; I < Count; I++) DebugLog(DEBUG_INFO, "Setup: last modified %S\n", Texts[I]);
  SetListTexts(Item, Texts, Count);
}

GuiNode *BuildSaveExitPopup(VOID) { return BuildListPopup(kSaveExitRows, kSaveExitStyles, FillChangeLogList); }

GuiNode *BuildEventLogPopup(VOID) { return BuildListPopup(kEventLogRows, kEventLogStyles, FillEventLogList); }

VOID EFIAPI ShowSaveExitPopup(VOID) {
  ExitPopupsState &E = gExitPopups;
  DestroyListPopup(&E.SaveExitRoot);
  E.SaveExitRoot = BuildSaveExitPopup();
  if (E.SaveExitRoot == NULL) return;
  GuiNode *Ok = FindNodeById(E.SaveExitRoot, SAVE_EXIT_NODE_OK);
  ShowPage(E.SaveExitRoot, ItemOf(Ok));
}

VOID EFIAPI ShowEventLogPopup(VOID) {
  ExitPopupsState &E = gExitPopups;
  DestroyListPopup(&E.EventLogRoot);
  E.EventLogRoot = BuildEventLogPopup();
  if (E.EventLogRoot == NULL) return;
  ShowPage(E.EventLogRoot, NULL);
}

// A save that did not go through: the engine has explained a refusal, a
// failed write is said here; setup stays open with the changes.
UINTN KeepSetupOpen(EFI_STATUS Status) {
  if (Status != EFI_ABORTED) ShowSaveFailure(Status);
  else ShowCurrentPageAgain();
  return 0;
}

UINTN EFIAPI SaveFrontEndVariables(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  ExitPopupsState &E = gExitPopups;
  // The setup variables first: the front end's own are written only when
  // that save went through, so that a failed save leaves no event log of
  // changes that were never stored.
  EFI_STATUS Status = SaveAllVariables();
  if (EFI_ERROR(Status)) return KeepSetupOpen(Status);
  EFI_GUID Guid = kEventLogGuid;
  if (E.EventLogSize != 0 && E.ChangesPresent) {
    LOG_IF_FAILED(
        Rt()->SetVariable((CHAR16 *)BIOS_EVENT_LOG_NAME, &Guid, EVENT_LOG_ATTRIBUTES, E.EventLogSize, E.EventLogText));
    FreePoolAndClear(&E.EventLogText);
    E.EventLogSize = 0;
  }
  if (E.Favorites != NULL)
    LOG_IF_FAILED(
        Rt()->SetVariable((CHAR16 *)MY_FAV_NAME, &Guid, EVENT_LOG_ATTRIBUTES, E.FavoriteCount * 6, E.Favorites));
  DebugLog(DEBUG_INFO, "Setup: saved; the machine resets\n");
  gSaveActions.SetupResetRequired = TRUE;
  gSaveActions.SetupExitRequested = TRUE;
  EndGuiMainLoop();
  return 0;
}

UINTN EFIAPI ReturnToCurrentPage(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  ShowCurrentPageAgain();
  return 0;
}

VOID ShowSaveFailure(EFI_STATUS Status) {
  DebugLog(DEBUG_ERROR, "Setup: the settings were not saved: %r\n", Status);
  ShowConfirmation(STR_ERROR, STR_SAVE_FAILED, GUI_ACTION_INFORMATION);
}

VOID ReleaseExitPopups(VOID) {
  ExitPopupsState &E = gExitPopups;
  DestroyListPopup(&E.SaveExitRoot);
  DestroyListPopup(&E.EventLogRoot);
  FreeLines();
  FreePoolAndClear(&E.EventLogText);
  E.EventLogSize = 0;
  E.ChangesPresent = TRUE;
}

VOID ResetExitPopupsState(VOID) {
  ReleaseExitPopups();
  FreePool(gExitPopups.Favorites);
  gExitPopups = ExitPopupsState{};
}
