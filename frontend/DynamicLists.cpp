// The engine's dynamic lists on the setup pages: a form's template control,
// whose condition compares one of the engine's special variables with the
// placeholder 0xFFFF, stands for one row per entry of that variable's list
// (boot entries, other formsets, legacy groups, drives, other drivers' pages,
// driver health), each row a copy of the template named after its entry.
#include "boot/BootOptions.h"
#include "boot/ControlActions.h"
#include "boot/DriveSecurity.h"
#include "boot/LegacyOrder.h"
#include "efi/HiiIfr.h"
#include "engine/blob/SetupData.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/Support.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/Questions.h"
#include "engine/health/DriverHealth.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/options/OptionLists.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"

namespace {

// The handle of a page record waiting for its formset's re-parse.
#define PAGE_HANDLE_PENDING_REPLACEMENT 0xFFFF

// The names of the legacy groups by BBS device type, in the system's package.
#define STR_LEGACY_GROUP_HDD 106
#define STR_LEGACY_GROUP_CDROM 107
#define STR_LEGACY_GROUP_FLOPPY 108
#define STR_LEGACY_GROUP_NETWORK 109
#define STR_LEGACY_GROUP_BEV 110
#define STR_LEGACY_GROUP_USB 111
#define STR_LEGACY_GROUP_PCMCIA 112
#define STR_LEGACY_GROUP_UNKNOWN 113

// The first byte of the copy's condition that compares with the placeholder.
UINT8 *FindCompareValue(CONTROL_INFO *Copy) {
  UINT8 *Condition = (UINT8 *)(UINTN)Copy->Condition;
  const UINT8 *Opcode = ControlOpcode(Copy);
  if (Condition == NULL || Opcode == NULL || Condition >= Opcode) return NULL;
  for (UINT8 *At = Condition; At < Opcode && IfrLength(At) >= 2; At += IfrLength(At)) {
    if (At[0] == EFI_IFR_EQ_ID_VAL_OP && IFR_HAS_FIELD(At, EFI_IFR_EQ_ID_VAL, Value))
      return At + IFR_OFFSET(EFI_IFR_EQ_ID_VAL, Value);
    if (At[0] == EFI_IFR_EQ_ID_VAL_LIST_OP && IFR_HAS_FIELD(At, EFI_IFR_EQ_ID_VAL_LIST, ValueList))
      return At + IFR_OFFSET(EFI_IFR_EQ_ID_VAL_LIST, ValueList);
  }
  return NULL;
}

// A copy of a list control and of its condition and opcode bytes, with room to
// spare behind them; its pointers point into the copy.
#define CONTROL_COPY_SPARE 256
CONTROL_INFO *CopyListControl(const CONTROL_INFO *Control) {
  const UINT8 *Condition = ControlCondition(Control);
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return NULL;
  UINTN Before = Condition != NULL && Condition < Opcode ? (UINTN)(Opcode - Condition) : 0;
  if (Before > 0xFFFF) return NULL;
  UINTN Head = ControlInfoSize(Control->ValueWidth, Control->DefaultEntryCount);
  UINTN Bytes = Before + IfrLength(Opcode);
  UINT8 *Block = (UINT8 *)AllocateZeroPool(Head + Bytes + CONTROL_COPY_SPARE);
  if (Block == NULL) return NULL;
  CopyMem(Block, Control, Head);
  CONTROL_INFO *Copy = (CONTROL_INFO *)Block;
  UINT8 *Ifr = Block + Head;
  if (Before != 0) CopyMem(Ifr, Condition, Before);
  CopyMem(Ifr + Before, Opcode, IfrLength(Opcode));
  Copy->Condition = Before != 0 ? (UINT64)(UINTN)Ifr : 0;
  Copy->Opcode = (UINT64)(UINTN)(Ifr + Before);
  return Copy;
}

// The number of entries of a dynamic list: the u16 at offset 0 of its variable.
UINT16 ListEntryCount(UINT32 VariableIndex) {
  const VARIABLE_INFO *Info = GetVariableInfo(VariableIndex);
  if (Info != NULL && StrLen(Info->Name) == 17 && CompareStringN(Info->Name, u"PlatformLangCodes", 17) == 0) return 1;
  UINT16 Count = 0;
  if (EFI_ERROR(GetVariableValue(VariableIndex, 0, sizeof Count, &Count, FALSE))) return 0;
  return Count;
}

BOOLEAN IsHiddenBootEntry(UINT32 ListVariable, UINT16 Entry) {
  if (ListVariable != 11 && ListVariable != 12) return FALSE;
  return gFrontEndLinks.IsBootListEntryDisabled(Entry, 1, FALSE, FALSE);
}

// The kind of the special variable that a list control's condition tests;
// 0 when it tests none.
UINT32 ListKind(CONTROL_INFO *Control) {
  const UINT8 *Record = NULL;
  GetConditionCompareValue(Control, &Record);
  UINT32 Kind = 0;
  if (Record != NULL && SpecialRecordSize(Record) >= SPECIAL_RECORD_MIN_SIZE)
    CopyMem(&Kind, Record + SPECIAL_RECORD_KIND_OFFSET, sizeof Kind);
  return Kind;
}

// The copy's prompt or help: the id in the record and in its opcode's header,
// which is what its rows show.
VOID SetCopyString(CONTROL_INFO *Copy, BOOLEAN Help, UINT16 Id) {
  if (Help) Copy->HelpStringId = Id;
  else Copy->PromptStringId = Id;
  UINT8 *Op = (UINT8 *)(UINTN)Copy->Opcode;
  if (Op == NULL || Op[0] == EFI_IFR_SUBTITLE_OP || !IFR_HAS_FIELD(Op, IFR_STATEMENT_HEAD, Statement)) return;
  UINTN At = Help ? IFR_OFFSET(IFR_STATEMENT_HEAD, Statement.Help) : IFR_OFFSET(IFR_STATEMENT_HEAD, Statement.Prompt);
  WriteUint16(Op + At, Id);
}

// Text as a new string of the copy's package, in every language.
VOID AddCopyString(CONTROL_INFO *Copy, BOOLEAN Help, const CHAR16 *Text) {
  if (Text == NULL) return;
  UINT16 Id = AddStringAllLanguages((EFI_HII_HANDLE)(UINTN)Copy->HiiHandle, Text);
  if (Id != HII_STRING_ID_NONE && Id != 0) SetCopyString(Copy, Help, Id);
}

// A string of another package carried over into the copy's.
VOID CarryString(CONTROL_INFO *Copy, BOOLEAN Help, UINT64 From, UINT16 Id) {
  if (Id == HII_STRING_ID_NONE || Id == 0) return;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)From, Id, NULL));
  AddCopyString(Copy, Help, Text);
}

// 3: the formset of entry N of the engine's formset table.
VOID NameAfterFormset(CONTROL_INFO *Copy, UINT16 N) {
  EFI_HII_HANDLE Handle = GetFormsetHandleAt(N);
  UINT16 Title = HII_STRING_ID_NONE, Help = HII_STRING_ID_NONE;
  if (Handle == NULL || EFI_ERROR(GetFormsetTitleByHandle(Handle, &Title, &Help))) return;
  Copy->HiiHandle = (UINT64)(UINTN)Handle;
  SetCopyString(Copy, FALSE, Title);
  SetCopyString(Copy, TRUE, Help);
}

// 7: the N-th legacy group, named by its BBS device type.
UINT16 LegacyGroupStringId(UINT16 N) {
  const BOOT_OPTION_RECORD *Group = GetLegacyBootGroup(N);
  if (Group == NULL) return HII_STRING_ID_NONE;
  switch (LegacyGroupBbsType(Group)) {
    case BBS_FLOPPY: return STR_LEGACY_GROUP_FLOPPY;
    case BBS_HARDDISK: {
      const CHAR16 *Name = Group->Description;
      BOOLEAN Usb = Name != NULL && StrLen(Name) == 3 && CompareStringN(Name, u"USB", 3) == 0;
      return Usb ? STR_LEGACY_GROUP_USB : STR_LEGACY_GROUP_HDD;
    }
    case BBS_CDROM: return STR_LEGACY_GROUP_CDROM;
    case BBS_PCMCIA: return STR_LEGACY_GROUP_PCMCIA;
    case BBS_USB: return STR_LEGACY_GROUP_USB;
    case BBS_EMBED_NETWORK: return STR_LEGACY_GROUP_NETWORK;
    case BBS_BEV_DEVICE: return STR_LEGACY_GROUP_BEV;
    default: return STR_LEGACY_GROUP_UNKNOWN;
  }
}

// 8: drive N's security state refreshed, in IDESecDev and in the engine's
// copy (variable 6); the drive's name.
VOID NameAfterDrive(CONTROL_INFO *Copy, UINT16 N) {
  UINT16 NameId = RefreshIdeSecDevEntry(N);
  UINT64 Size = 0;
  PoolPtr<UINT8> State;
  if (GetVariableCount() > VAR_INDEX_DRIVE_SECURITY)
    State.Reset((UINT8 *)GetCachedVariableCopy(VAR_INDEX_DRIVE_SECURITY, &Size));
  if (State && Size != 0) {
    GetHddSecurityStatus(State, (UINTN)Size, N);
    LOG_IF_FAILED(SetVariableValue(VAR_INDEX_DRIVE_SECURITY, 0, Size, State));
  }
  const HDD_SECURITY_DEVICE *Drive = GetSecurityDevice(N);
  if (Drive != NULL && NameId != 0) CarryString(Copy, FALSE, (UINT64)(UINTN)Drive->HiiHandle, NameId);
}

// The N-th page of the page list that heads a formset the setup data does
// not know (another driver's); NULL when there are fewer.
PAGE_INFO *OtherDriverPage(UINT16 N) {
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  UINT16 Seen = 0;
  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 ||
        Page->HiiHandle == PAGE_HANDLE_PENDING_REPLACEMENT || (Page->Flags & PAGE_FLAG_UNKNOWN_FORMSET) == 0)
      continue;
    if (Seen++ == N) return Page;
  }
  return NULL;
}

// 14: the N-th page of another driver, to which the row leads. The page
// comes back to the form that holds the list: its parent is the page of the
// row's control (the row's own when rebinding, else the copy's).
VOID LinkOtherDriverPage(CONTROL_INFO *Copy, UINT16 N, GuiItem *WithItem) {
  PAGE_INFO *Page = OtherDriverPage(N);
  if (Page == NULL) {
    Copy->DestinationPage = 0xFFFF;
    return;
  }
  UINT16 Title = HII_STRING_ID_NONE, Help = HII_STRING_ID_NONE;
  if (EFI_ERROR(GetFormsetTitleByHandle((EFI_HII_HANDLE)(UINTN)Page->HiiHandle, &Title, &Help))) {
    Title = Page->TitleStringId;
    Help = HII_STRING_ID_NONE;
  }
  CarryString(Copy, FALSE, Page->HiiHandle, Title);
  CarryString(Copy, TRUE, Page->HiiHandle, Help);
  Copy->DestinationPage = Page->PageIndex;
  const CONTROL_INFO *Row = WithItem != NULL ? ItemControl(WithItem) : NULL;
  Page->ParentPageIndex = Row != NULL ? Row->PageIndex : Copy->PageIndex;
}

// A text the engine keeps for itself, copied for the copy's package.
VOID AddKeptText(CONTROL_INFO *Copy, const CHAR16 *Kept) { AddCopyString(Copy, FALSE, Kept); }

// The engine counts every formset it parsed at run time, also those whose top
// page heads no list entry (a user-credential formset): their entries would
// be rows that lead nowhere, and are left out.
BOOLEAN IsEntryWithoutPage(UINT32 Kind, UINT16 Entry) {
  return Kind == SPECIAL_KIND_OTHER_DRIVER_PAGES && OtherDriverPage(Entry) == NULL;
}

// A row's display state from its control's condition now, not at the next
// refresh of its page; a change is redrawn.
VOID EvaluateRowCondition(GuiNode *Row) {
  for (GuiNode *N = Row; N != NULL; N = N == Row ? Row->FirstChild : N->NextSibling) {
    GuiItem *Item = ItemOf(N);
    if (!IsEngineItem(Item)) continue;
    UINT8 State = GetNodeDisplayState(Item->DisplayState, Item);
    if (State == Item->DisplayState) continue;
    Item->DisplayState = State;
    RaiseDirty(N, DIRTY_STATE);
  }
}

}  // namespace

VOID FillPopupOptions(GuiNode *Row, CONTROL_INFO *Copy, GuiItem *WithItem) {
  (VOID) Row;
  if (Copy == NULL || Copy->ControlType != CONTROL_TYPE_LINK) return;
  UINT16 N = GetConditionCompareValue(Copy, NULL);
  switch (ListKind(Copy)) {
    case SPECIAL_KIND_BOOT_ENTRY: AddCopyString(Copy, FALSE, GetBootListEntryName(N, 0, FALSE)); break;
    case SPECIAL_KIND_CHANGED_CALLBACK: NameAfterFormset(Copy, N); break;
    case SPECIAL_KIND_LEGACY_GROUP:
      CarryString(Copy, FALSE, (UINT64)(UINTN)gHiiStrings.SystemHiiHandle, LegacyGroupStringId(N));
      break;
    case SPECIAL_KIND_DRIVE_SECURITY: NameAfterDrive(Copy, N); break;
    case SPECIAL_KIND_OTHER_DRIVER_PAGES: LinkOtherDriverPage(Copy, N, WithItem); break;
    case SPECIAL_KIND_DRIVER_HEALTH: AddKeptText(Copy, BuildDriverHealthMenu(N)); break;
    case SPECIAL_KIND_HEALTH_NODE: AddKeptText(Copy, GetDriverHealthNodeText(GetDriverHealthNode(N))); break;
    default: break;
  }
}

VOID BuildOptionList(GuiNode **Rows, CONTROL_INFO *ListControl, UINT32 ConditionVariable, UINT32 Mode) {
  (VOID) ConditionVariable;
  if (Rows == NULL || *Rows == NULL || ListControl == NULL) return;
  UINT32 Kind = ListKind(ListControl);
  UINT32 VarIndex = GetConditionVarIndex(ListControl);
  const VARIABLE_INFO *Info = GetVariableInfo(VarIndex);
  // 1.
  if (Info != NULL && (Info->Flags & 0x08) != 0)
    SendChangedCallback((EFI_HII_HANDLE)(UINTN)ListControl->HiiHandle, 0xFFFE, 0);
  // 2.-3.
  if (VarIndex == 4) ReloadCachedVariable(VarIndex);
  UINT16 Count = ListEntryCount(VarIndex);
  BOOLEAN OneOf = ListControl->ControlType == CONTROL_TYPE_ONE_OF;
  GuiNode *Next = Mode == OPTION_LIST_REBIND ? (*Rows)->NextSibling : NULL;
  UINT16 Shown = 0;
  for (UINT16 I = 0; I < Count; I++) {
    // 4.
    if (!OneOf && (IsHiddenBootEntry(VarIndex, I) || IsEntryWithoutPage(Kind, I))) continue;
    CONTROL_INFO *Copy = CopyListControl(ListControl);
    if (Copy == NULL) break;
    UINT8 *Compare = FindCompareValue(Copy);
    if (Compare != NULL) CopyMem(Compare, &I, sizeof I);
    Shown++;
    // 5.
    if (OneOf) {
      PoolPtr<CHAR16> Format(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Copy->HiiHandle,
                                                        ControlPromptId(Copy), NULL));
      CHAR16 Number[8] = {};
      UINTN Digits = 0;
      for (UINT16 V = Shown; V != 0 && Digits < 5; V /= 10) Digits++;
      for (UINT16 V = Shown, D = (UINT16)Digits; D > 0; V /= 10) Number[--D] = (CHAR16)(u'0' + V % 10);
      UINTN Size = StrSize(Format ? Format.Get() : u" ") + sizeof Number;
      PoolPtr<CHAR16> Prompt((CHAR16 *)AllocateZeroPool(Size));
      if (Prompt) {
        AppendString(Prompt, Format ? Format.Get() : u" ");
        AppendString(Prompt, Number);
        AddCopyString(Copy, FALSE, Prompt);
      }
      if (Kind == SPECIAL_KIND_BOOT_ENTRY && Copy->VariableIndex == VAR_INDEX_BOOT_ORDER)
        BuildBootOrderOptions(Copy, I);
      else if (Kind == SPECIAL_KIND_LANGUAGE)
        BuildLanguageOptions(Copy);
      else if (Kind == SPECIAL_KIND_LEGACY_GROUP)
        BuildLegacyGroupOptions(Copy, I);
      else if (Kind == SPECIAL_KIND_DRIVER_ORDER && Copy->VariableIndex == VAR_INDEX_DRIVER_ORDER)
        BuildDriverOrderOptions(Copy, I);
    }
    // 6.
    GuiNode *Row = NULL;
    if (Mode == OPTION_LIST_APPEND) {
      FillPopupOptions(NULL, Copy, NULL);
      if (EFI_ERROR(BuildControlRow(*Rows, Copy, TRUE))) {
        FreePool(Copy);
        break;
      }
      for (Row = (*Rows)->FirstChild; Row != NULL && Row->NextSibling != NULL;) Row = Row->NextSibling;
    } else {
      GuiItem *Item = ItemOf(Next);
      if (Item == NULL) {
        FreePool(Copy);
        break;
      }
      FillPopupOptions(Next, Copy, Item);
      if (Item->OwnsData) FreePool(Item->Data);
      Item->Data = Copy;
      Item->OwnsData = TRUE;
      for (GuiNode *C = Next->FirstChild; C != NULL; C = C->NextSibling)
        if (IsEngineItem(ItemOf(C))) ItemOf(C)->Data = Copy;
      Row = Next;
      Next = Next->NextSibling;
    }
    // A one-of's entries after the first show what their conditions say at once.
    if (OneOf && Shown > 1) EvaluateRowCondition(Row);
  }
  if (Mode == OPTION_LIST_REBIND) *Rows = Next;
  // 7.
  gVariableStore.SetupValueChanged = FALSE;
}
