// The password popup: its nodes, the typed texts, the check and the store.
#include "frontend/pages/PasswordPopup.h"

#include "boot/DriveSecurity.h"
#include "engine//config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"

PasswordPopupState gPasswordPopup;

namespace {

#define LAYOUT_ROOT 0x18
#define LAYOUT_CURRENT_GROUP 0x1D
#define LAYOUT_CURRENT 0x1F
#define LAYOUT_NEW 0x22
#define LAYOUT_CONFIRM 0x25
#define SUB_PASSWORD_ROOT 0x10140
#define SUB_PASSWORD_ENTRY 0x10141
#define TEXT_PASSWORD 114
#define VAR_INDEX_PASSWORDS 5
#define VAR_INDEX_DRIVE_SECURITY 6
#define BACKSPACE_CHARACTER 0x08

#define STR_ENTER_PASSWORD 19
#define STR_INVALID_PASSWORD 20
#define STR_ENTER_CURRENT 67
#define STR_CREATE_NEW 68
#define STR_CONFIRM_NEW 69
#define STR_CLEAR_OLD 70
#define STR_WRONG_CURRENT 175

const GuiLayoutRow kRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, LAYOUT_ROOT, 8192},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_ROOT, 0x19, 8193},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_ROOT, 0x1A, 8194},
    {NULL, STR_ENTER_PASSWORD, 105, WIDGET_TEXT, LAYOUT_ROOT, 0x1B, 8195},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_VERTICAL_LIST, LAYOUT_ROOT, 0x1C, 8196},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0x1C, LAYOUT_CURRENT_GROUP, 8197},
    {NULL, STR_ENTER_CURRENT, 105, WIDGET_TEXT, LAYOUT_CURRENT_GROUP, 0x1E, 8198},
    {NULL, HII_STRING_ID_NONE, TEXT_PASSWORD, WIDGET_EDIT, LAYOUT_CURRENT_GROUP, LAYOUT_CURRENT, 8199},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0x1C, 0x20, 8200},
    {NULL, STR_CREATE_NEW, 105, WIDGET_TEXT, 0x20, 0x21, 8201},
    {NULL, HII_STRING_ID_NONE, TEXT_PASSWORD, WIDGET_EDIT, 0x20, LAYOUT_NEW, 8208},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0x1C, 0x23, 8209},
    {NULL, STR_CONFIRM_NEW, 105, WIDGET_TEXT, 0x23, 0x24, 8210},
    {NULL, HII_STRING_ID_NONE, TEXT_PASSWORD, WIDGET_EDIT, 0x23, LAYOUT_CONFIRM, 8211},
    {(VOID *)OnPasswordPopupOk, STR_OK, 105, WIDGET_TEXT_IMAGE, LAYOUT_ROOT, 0x26, 8212},
    {(VOID *)OnPasswordPopupCancel, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, LAYOUT_ROOT, 0x27, 8213},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define LABEL(Node, Y)                                                             \
  STYLE_RECT(Node, 0, Y, 260, 30), StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), \
      StyleValue(Node, ATTR_FONT_SIZE, 14), STYLE_END(Node)
#define ENTRY(Node)                                                                 \
  STYLE_RECT(Node, 270, 0, 300, 30), StyleValue(Node, ATTR_BACKGROUND, 0xFF101820), \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFF2B700), StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)
#define GROUP(Node, Y) STYLE_RECT(Node, 0, Y, 600, 40), STYLE_END(Node)
#define BUTTON(Node, X)                                                                                \
  STYLE_RECT(Node, X, 534, 130, 35), StyleValue(Node, ATTR_BACKGROUND, 0xFF3C3D40),                    \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_ALIGNMENT, 1), StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)

constexpr StyleRow kStyles[] = {
    STYLE_RECT(8192, 0, 0, 1024, 768),
    STYLE_END(8192),
    STYLE_RECT(8193, 0, 0, 1024, 768),
    StyleValue(8193, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(8193, ATTR_ALPHA, 70),
    STYLE_END(8193),
    STYLE_RECT(8194, 0, 229, 1024, 350),
    StyleValue(8194, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(8194),
    STYLE_RECT(8195, 225, 239, 600, 30),
    StyleValue(8195, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(8195, ATTR_FONT_SIZE, 18),
    STYLE_END(8195),
    STYLE_RECT(8196, 225, 300, 600, 200),
    STYLE_END(8196),
    GROUP(8197, 0),
    GROUP(8200, 50),
    GROUP(8209, 100),
    LABEL(8198, 0),
    LABEL(8201, 0),
    LABEL(8210, 0),
    ENTRY(8199),
    ENTRY(8208),
    ENTRY(8211),
    BUTTON(8212, 520),
    BUTTON(8213, 660),
    STYLE_TABLE_END,
};

UINT32 SubKindOf(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case LAYOUT_ROOT: return SUB_PASSWORD_ROOT;
    case LAYOUT_CURRENT:
    case LAYOUT_NEW:
    case LAYOUT_CONFIRM: return SUB_PASSWORD_ENTRY;
    case 0x1B:
    case 0x1E:
    case 0x21:
    case 0x24:
    case 0x26:
    case 0x27: return SUB_LABEL_TEXT;
    default: return 0;
  }
}

const UINT32 kEntryLayouts[PASSWORD_ENTRY_COUNT] = {LAYOUT_CURRENT, LAYOUT_NEW, LAYOUT_CONFIRM};

CONTROL_INFO *QuestionControl() {
  PasswordPopupState &P = gPasswordPopup;
  return P.HasQuestion ? ItemControl(&P.Question) : NULL;
}

// The characters a typed text may hold: the question's storage, its
// terminator left out.
UINTN EntryCapacity(const CONTROL_INFO *Control) {
  UINT16 Width = Control != NULL ? IfrGetQuestionWidth(ControlOpcode(Control)) : 0;
  return Width / sizeof(CHAR16);
}

VOID WipeText(CHAR16 **Text, UINTN Chars) {
  if (*Text == NULL) return;
  ZeroMem(*Text, (Chars + 1) * sizeof(CHAR16));
  FreePoolAndClear(Text);
}

INTN EntryOfItem(const GuiItem *Item) {
  for (INTN I = 0; I < PASSWORD_ENTRY_COUNT; I++)
    if (Item != NULL && gPasswordPopup.EntryItems[I] == Item) return I;
  return -1;
}

BOOLEAN UsesUpperCase(const CONTROL_INFO *Control) {
  return Control->VariableIndex == VAR_INDEX_PASSWORDS || Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY;
}

VOID UpperCase(CHAR16 *Text, UINTN Chars) {
  for (UINTN I = 0; I < Chars; I++)
    if (Text[I] >= u'a' && Text[I] <= u'z') Text[I] = (CHAR16)(Text[I] - u'a' + u'A');
}

// The typed text of an entry in a zero-filled copy of Width + 2 bytes.
CHAR16 *CopyOfEntry(UINTN Entry, UINTN Width, const CONTROL_INFO *Control) {
  PasswordPopupState &P = gPasswordPopup;
  CHAR16 *Copy = (CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16));
  if (Copy == NULL) return NULL;
  UINTN Chars = P.TypedChars[Entry];
  if (Chars * sizeof(CHAR16) > Width) Chars = Width / sizeof(CHAR16);
  if (P.Typed[Entry] != NULL) CopyMem(Copy, P.Typed[Entry], Chars * sizeof(CHAR16));
  if (UsesUpperCase(Control)) UpperCase(Copy, Chars);
  return Copy;
}

// Whether the typed current password is the stored one.
BOOLEAN CurrentMatches(CONTROL_INFO *Control, const CHAR16 *Typed, UINTN Width) {
  if (Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY) return !EFI_ERROR(VerifyHddPassword(Control, Typed, 1));
  const UINT8 *Op = ControlOpcode(Control);
  PoolPtr<UINT8> Stored((UINT8 *)AllocateZeroPool(Width));
  if (!Stored || EFI_ERROR(GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, Stored, FALSE)))
    return FALSE;
  BOOLEAN Same = IsEncodedPasswordControl(Control) ? PasswordMatchesStored(Typed, Stored, Width)
                                                   : CompareMem(Stored, Typed, Width) == 0;
  ZeroMem(Stored, Width);
  return Same;
}

// Stores Text (Width bytes, zero-filled) as the question's value, in the
// stored form its variable keeps. TRUE when the cache took it.
BOOLEAN StorePassword(CONTROL_INFO *Control, const CHAR16 *Text, UINTN Width) {
  const UINT8 *Op = ControlOpcode(Control);
  SaveCallbackOldString(Control, Text);
  SaveCallbackOldValue(Control);
  if (Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY && EFI_ERROR(SetHddPassword(Control, Text))) return FALSE;
  VOID *Value = (VOID *)Text;
  if (Text[0] != 0 && IsEncodedPasswordControl(Control)) {
    Value = EncodePassword(Text, Width);
    if (Value == NULL) return FALSE;
  }
  EFI_STATUS Status = SetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, Value);
  if (Value != Text) {
    ZeroMem(Value, Width);
    FreePool(Value);
  }
  if (EFI_ERROR(Status)) return FALSE;
  if (Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY) RefreshHddSecurityPage();
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) != 0)
    InvokeConfigAccessCallback(Control, Control->QuestionId, 0, CALLBACK_KIND_VALUE_CHANGE);
  return TRUE;
}

// Rebinds the entries to the question and drops the current-password group
// when nothing is stored yet.
VOID ResetPasswordEntries(GuiNode *Root, GuiItem *Question) {
  PasswordPopupState &P = gPasswordPopup;
  CONTROL_INFO *Control = ItemControl(Question);
  for (UINTN I = 0; I < PASSWORD_ENTRY_COUNT; I++) {
    P.EntryItems[I] = NULL;
    GuiNode *Entry = FindNodeByLayoutId(Root, kEntryLayouts[I]);
    if (Entry == NULL) continue;
    GuiItem *Copy = NewGuiItem(GUI_ITEM_ENGINE, SUB_VALUE, Control, FALSE);
    if (Copy == NULL) continue;
    FreeGuiItem(ItemOf(Entry));
    Entry->Item = Copy;
    Entry->EditFormat = EDIT_LENGTHS;
    Entry->Interactive = 1;
    RaiseDirty(Entry, DIRTY_UPDATE);
    P.EntryItems[I] = Copy;
  }
  if (Control == NULL) return;
  if (Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY)
    P.OldPasswordRequired = EFI_ERROR(VerifyHddPassword(Control, NULL, 0)) ? TRUE : FALSE;
  else P.OldPasswordRequired = IsPasswordControlSet(Control);
  if (!P.OldPasswordRequired) {
    GuiNode *Group = FindNodeByLayoutId(Root, LAYOUT_CURRENT_GROUP);
    if (Group != NULL) {
      P.EntryItems[PASSWORD_ENTRY_CURRENT] = NULL;
      ReleaseNodeWidgets(Group);
      DestroyNodeTree(Group);
    }
  }
}

// The popup built anew over the question and shown with the focus on its
// first field.
VOID OpenPopup() {
  PasswordPopupState &P = gPasswordPopup;
  ClearPasswordEntries();
  GuiNode *Old = FixedPageRoot(FixedPasswordPopup);
  if (Old != NULL) {
    ReleaseNodeWidgets(Old);
    DestroyNodeTree(Old);
    SetFixedPageRoot(FixedPasswordPopup, NULL);
  }
  GuiNode *Root = BuildPasswordPopup();
  SetFixedPageRoot(FixedPasswordPopup, Root);
  P.Root = Root;
  if (Root == NULL) return;
  ResetPasswordEntries(Root, &P.Question);
  GuiItem *First = P.EntryItems[PASSWORD_ENTRY_CURRENT] != NULL ? P.EntryItems[PASSWORD_ENTRY_CURRENT]
                                                                : P.EntryItems[PASSWORD_ENTRY_NEW];
  ShowPage(Root, First);
}

}  // namespace

GuiNode *EFIAPI BuildPasswordPopup(VOID) {
  GuiNode *Root = NULL;
  if (EFI_ERROR(BuildPopupTree(kRows, SubKindOf, kStyles, 0, &Root))) return NULL;
  Root->Interactive = 1;
  for (UINT32 Layout : kEntryLayouts) {
    GuiNode *Entry = FindNodeByLayoutId(Root, Layout);
    if (Entry == NULL) continue;
    Entry->EditFormat = EDIT_LENGTHS;
    Entry->Interactive = 1;
  }
  gPasswordPopup.Root = Root;
  return Root;
}

VOID EFIAPI ShowPasswordPopup(GuiItem *Item, VOID *Parameter) {
  PasswordPopupState &P = gPasswordPopup;
  // Enter in the confirmation field commits the popup.
  if (EntryOfItem(Item) >= 0) {
    OnPasswordPopupOk(Item, NULL);
    return;
  }
  CONTROL_INFO *Control = ItemControl(Item);
  if (Control == NULL || Control->ControlType != CONTROL_TYPE_PASSWORD) return;
  P.Question = *Item;
  P.Question.Text = NULL;
  P.Question.Options = NULL;
  P.Question.OwnsData = FALSE;
  P.HasQuestion = TRUE;
  OpenPopup();
}

VOID EFIAPI AppendPasswordKey(GuiItem *Item, VOID *Parameter) {
  PasswordPopupState &P = gPasswordPopup;
  INTN Entry = EntryOfItem(Item);
  CONTROL_INFO *Control = QuestionControl();
  if (Entry < 0 || Control == NULL || Parameter == NULL) return;
  CHAR16 Key = *(const CHAR16 *)Parameter;
  UINTN Capacity = EntryCapacity(Control);
  if (Key == BACKSPACE_CHARACTER) {
    if (P.TypedChars[Entry] > 0) P.Typed[Entry][--P.TypedChars[Entry]] = 0;
    return;
  }
  if (Capacity == 0) return;
  if (P.Typed[Entry] == NULL) {
    P.Typed[Entry] = (CHAR16 *)AllocateZeroPool((Capacity + 1) * sizeof(CHAR16));
    if (P.Typed[Entry] == NULL) return;
  }
  // A text is never typed past its field: the stored width holds it whole.
  if (P.TypedChars[Entry] >= Capacity) return;
  P.Typed[Entry][P.TypedChars[Entry]++] = Key;
}

BOOLEAN EFIAPI IsPasswordCommitItem(UINT64 CommandId) {
  GuiItem *Item = (GuiItem *)(UINTN)CommandId;
  if (Item == NULL || Item == GUI_NO_ITEM) return FALSE;
  // Enter in the first two fields only moves on; in the confirmation field
  // it commits the popup, and on a page's password question it opens it.
  INTN Entry = EntryOfItem(Item);
  if (Entry >= 0) return Entry == PASSWORD_ENTRY_CONFIRM ? TRUE : FALSE;
  CONTROL_INFO *Control = ItemControl(Item);
  return Control != NULL && Control->ControlType == CONTROL_TYPE_PASSWORD ? TRUE : FALSE;
}

UINTN CheckPasswordEntry(VOID) {
  PasswordPopupState &P = gPasswordPopup;
  CONTROL_INFO *Control = QuestionControl();
  if (Control == NULL) return PASSWORD_INVALID;
  const UINT8 *Op = ControlOpcode(Control);
  UINTN Width = IfrGetQuestionWidth(Op);
  UINT64 Minimum = IfrGetMinimum(Op), Maximum = IfrGetMaximum(Op);
  // 1.-2.
  CHAR16 *Copies[PASSWORD_ENTRY_COUNT] = {};
  UINTN Result = PASSWORD_INVALID;
  BOOLEAN Made = TRUE;
  for (UINTN I = 0; I < PASSWORD_ENTRY_COUNT; I++) {
    Copies[I] = CopyOfEntry(I, Width, Control);
    if (Copies[I] == NULL) Made = FALSE;
  }
  if (!Made) {
    Result = (UINTN)(EFI_OUT_OF_RESOURCES & 0xFFFF);
  } else {
    UINTN Current = StrLen(Copies[PASSWORD_ENTRY_CURRENT]);
    UINTN New = StrLen(Copies[PASSWORD_ENTRY_NEW]);
    UINTN Confirm = StrLen(Copies[PASSWORD_ENTRY_CONFIRM]);
    BOOLEAN Lengths = New >= Minimum && New <= Maximum && Confirm >= Minimum && Confirm <= Maximum;
    BOOLEAN Equal = CompareMem(Copies[PASSWORD_ENTRY_NEW], Copies[PASSWORD_ENTRY_CONFIRM], Width) == 0;
    BOOLEAN Store = FALSE;
    // 3.
    if (Current != 0) {
      if (!CurrentMatches(Control, Copies[PASSWORD_ENTRY_CURRENT], Width)) Result = PASSWORD_WRONG_CURRENT;
      else if (New == 0 && Confirm == 0 && Control->VariableIndex != VAR_INDEX_DRIVE_SECURITY) Result = PASSWORD_CLEAR;
      else if (Lengths && Equal) Store = TRUE;
    } else if (!P.OldPasswordRequired && Lengths && Equal) {
      Store = TRUE;
    }
    if (Store && StorePassword(Control, Copies[PASSWORD_ENTRY_NEW], Width)) Result = PASSWORD_ACCEPTED;
  }
  // 5.
  for (UINTN I = 0; I < PASSWORD_ENTRY_COUNT; I++) WipeText(&Copies[I], Width / sizeof(CHAR16));
  DebugLog(DEBUG_INFO, "Setup: password check result %d\n", (INT32)Result);
  return Result;
}

VOID ClearPasswordEntries(VOID) {
  PasswordPopupState &P = gPasswordPopup;
  for (UINTN I = 0; I < PASSWORD_ENTRY_COUNT; I++) {
    WipeText(&P.Typed[I],
             P.TypedChars[I] > EntryCapacity(QuestionControl()) ? P.TypedChars[I] : EntryCapacity(QuestionControl()));
    P.TypedChars[I] = 0;
  }
}

UINTN EFIAPI OnPasswordPopupOk(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  UINTN Result = CheckPasswordEntry();
  ClearPasswordEntries();
  switch (Result) {
    case PASSWORD_ACCEPTED:
      RefreshFormNodes(gNavigation.CurrentPage);
      ShowCurrentPageAgain();
      break;
    case PASSWORD_CLEAR: ShowConfirmation(STR_WARNING, STR_CLEAR_OLD, GUI_ACTION_CLEAR_PASSWORD); break;
    case PASSWORD_INVALID: ShowConfirmation(STR_ERROR, STR_INVALID_PASSWORD, GUI_ACTION_RETRY_PASSWORD); break;
    case PASSWORD_WRONG_CURRENT: ShowConfirmation(STR_ERROR, STR_WRONG_CURRENT, GUI_ACTION_RETRY_PASSWORD); break;
    default: break;
  }
  return 0;
}

UINTN EFIAPI OnPasswordPopupCancel(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  ClearPasswordEntries();
  ShowCurrentPageAgain();
  return 0;
}

VOID ClearPasswordFromPopup(VOID) {
  CONTROL_INFO *Control = QuestionControl();
  if (Control != NULL) {
    UINTN Width = IfrGetQuestionWidth(ControlOpcode(Control));
    PoolPtr<CHAR16> Empty((CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16)));
    if (Empty) StorePassword(Control, Empty, Width);
  }
  RefreshFormNodes(gNavigation.CurrentPage);
  ShowCurrentPageAgain();
}

VOID RetryPasswordPopup(VOID) {
  if (QuestionControl() == NULL) {
    ShowCurrentPageAgain();
    return;
  }
  OpenPopup();
}

VOID ResetPasswordPopupState(VOID) {
  ClearPasswordEntries();
  gPasswordPopup = PasswordPopupState{};
}
