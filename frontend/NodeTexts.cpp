// Node texts and values.
#include "frontend/NodeTexts.h"

#include "boot/BootOptions.h"
#include "efi/HiiIfr.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/SetupPages.h"
#include "frontend/pages/AdvancedMode.h"
#include "textui/TextDraw.h"

namespace {

// Sub-kinds of GUI items read here.
#define SUB_OPTION_DATA 0x41002
#define SUB_LIST_A 0x1001E
#define SUB_LIST_C 0x1002A
#define SUB_EDIT_BOX_TEXT 0x1001F
#define SUB_NETWORK_TEXT_A 0x10039
#define SUB_NETWORK_TEXT_B 0x1003A
#define SUB_SEARCH_TEXT 0x1004B
#define SUB_YEAR 0x10020
#define SUB_MONTH 0x10021
#define SUB_DAY 0x10022
#define SUB_HOUR 0x10023
#define SUB_MINUTE 0x10024
#define SUB_SECOND 0x10025
#define SUB_BOOT_OPTION_NAME 0x10054
#define SUB_PROGRESS_TEXT 0x10121
#define SUB_STRIPPED_STRING 0x41001
#define SUB_VALUE_BYTE_A 0x41003
#define SUB_VALUE_BYTE_B 0x41004

// The list popup's list node.
#define LIST_POPUP_LIST_LAYOUT_ID 21

// The first octets of the address, the gateway and the DNS server.
BOOLEAN IsFirstOctetOfGroup134(UINT32 SubKind) { return SubKind == 0x1003B || SubKind == 0x10043 || SubKind == 0x10047; }

UINT16 ControlType(const CONTROL_INFO *Control) { return Control != NULL ? Control->ControlType : 0; }
const UINT8 *Opcode(const CONTROL_INFO *Control) { return ControlOpcode(Control); }

// Text of a string of the system's package (NULL for 0xFFFF or none).
CHAR16 *SystemString(UINT16 Id) {
  return Id == HII_STRING_ID_NONE ? NULL : GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, NULL);
}
CHAR16 *ControlString(const CONTROL_INFO *Control, UINT16 Id) {
  if (Control == NULL || Id == HII_STRING_ID_NONE) return NULL;
  return GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle, Id, NULL);
}

VOID SetText(CHAR16 *Text, VOID **Out, UINT32 *Length) {
  *Out = Text;
  *Length = Text != NULL ? (UINT32)StrSize(Text) : 0;
}

// A copy of a text of at most Maximum characters.
CHAR16 *CopyText(const CHAR16 *Text, UINTN Maximum) {
  UINTN N = 0;
  while (Text != NULL && N < Maximum && Text[N] != 0) N++;
  CHAR16 *Copy = (CHAR16 *)AllocateZeroPool((N + 1) * sizeof(CHAR16));
  if (Copy != NULL && N > 0) CopyMem(Copy, Text, N * sizeof(CHAR16));
  return Copy;
}

VOID SetValue(const VOID *Bytes, UINTN Size, VOID **Out, UINT32 *Length) {
  *Out = AllocateCopyPool(Size, Bytes);
  *Length = *Out != NULL ? (UINT32)Size : 0;
}

LengthsRecord *NewLengths(UINT64 Minimum, UINT64 Maximum) {
  LengthsRecord *R = (LengthsRecord *)AllocateZeroPool(sizeof(LengthsRecord));
  if (R == NULL) return NULL;
  R->Kind = EDIT_LENGTHS;
  R->Minimum = (UINT16)Minimum;
  R->Maximum = (UINT16)Maximum;
  return R;
}

Numeric16Record *NewNumberField(UINT16 Minimum, UINT16 Maximum) {
  Numeric16Record *R = (Numeric16Record *)AllocateZeroPool(sizeof(Numeric16Record));
  if (R == NULL) return NULL;
  R->Kind = EDIT_SIGNED_16;
  R->Minimum = Minimum;
  R->Maximum = Maximum;
  R->Step = 1;
  R->Base = 0;
  return R;
}

// The record of a numeric question at its width.
VOID *NumericRecord(const CONTROL_INFO *Control) {
  const UINT8 *Op = Opcode(Control);
  UINT8 Base = NumericDisplayBase(Control);
  BOOLEAN Signed = Base == NODE_NUMERIC_BASE_SIGNED;
  UINT64 Min = IfrGetMinimum(Op), Max = IfrGetMaximum(Op), Step = IfrGetStep(Op);
  switch (IfrGetQuestionWidth(Op)) {
    case 1: {
      Numeric8Record *R = (Numeric8Record *)AllocateZeroPool(sizeof *R);
      if (R != NULL) *R = {Signed ? (UINT32)EDIT_SIGNED_8 : (UINT32)EDIT_UNSIGNED_8, (UINT8)Min, (UINT8)Max, (UINT8)Step, Base};
      return R;
    }
    case 2: {
      Numeric16Record *R = (Numeric16Record *)AllocateZeroPool(sizeof *R);
      if (R != NULL) *R = {Signed ? (UINT32)EDIT_SIGNED_16 : (UINT32)EDIT_UNSIGNED_16, (UINT16)Min, (UINT16)Max, (UINT8)Step, Base};
      return R;
    }
    case 4: {
      Numeric32Record *R = (Numeric32Record *)AllocateZeroPool(sizeof *R);
      if (R != NULL) *R = {Signed ? (UINT32)EDIT_SIGNED_32 : (UINT32)EDIT_UNSIGNED_32, (UINT32)Min, (UINT32)Max, (UINT16)Step, Base};
      return R;
    }
    case 8: {
      Numeric64Record *R = (Numeric64Record *)AllocateZeroPool(sizeof *R);
      if (R != NULL) *R = {Signed ? (UINT32)EDIT_SIGNED_64 : (UINT32)EDIT_UNSIGNED_64, Min, Max, (UINT32)Step, Base};
      return R;
    }
    default: return NULL;
  }
}

// The 202 record of strings of one package.
OptionsRecord *StringOptions(EFI_HII_HANDLE Handle, const UINT16 *Ids, UINTN Count, const CHAR16 *Title) {
  if (Count > 0xFF) Count = 0xFF;
  PoolPtr<CHAR16 *> Texts((CHAR16 **)AllocateZeroPool((Count + 1) * sizeof(CHAR16 *)));
  if (!Texts) return NULL;
  for (UINTN I = 0; I < Count; I++)
    Texts[I] = Ids[I] == HII_STRING_ID_NONE ? NULL : GetStringInCurrentLanguage(Handle, Ids[I], NULL);
  OptionsRecord *R = BuildOptionsRecord(Texts.Get(), (UINT32)Count, Title);
  for (UINTN I = 0; I < Count; I++) FreePool(Texts[I]);
  return R;
}

VOID EngineValue(GuiItem *Item, VOID **Record) {
  CONTROL_INFO *Control = ItemControl(Item);
  UINT16 Type = ControlType(Control);
  if (Item->SubKind == SUB_VALUE && Type == CONTROL_TYPE_ONE_OF) {
    RebuildOptionList(Item);
    OptionList *List = Item->Options;
    if (List == NULL) return;
    PoolPtr<UINT16> Ids((UINT16 *)AllocateZeroPool((List->Count + 1) * sizeof(UINT16)));
    if (!Ids) return;
    for (UINT16 I = 0; I < List->Count; I++) Ids[I] = List->Options[I].StringId;
    *Record = StringOptions((EFI_HII_HANDLE)(UINTN)List->HiiHandle, Ids, List->Count, NULL);
  } else if (Item->SubKind == SUB_VALUE && Type == CONTROL_TYPE_NUMERIC) {
    *Record = NumericRecord(Control);
  } else if ((Item->SubKind == SUB_VALUE && (Type == CONTROL_TYPE_PASSWORD || Type == CONTROL_TYPE_STRING)) ||
             (Item->SubKind == SUB_LABEL && Type == CONTROL_TYPE_PASSWORD)) {
    *Record = NewLengths(IfrGetMinimum(Opcode(Control)), IfrGetMaximum(Opcode(Control)));
  }
}

// The list popup's list: its current options, whatever item it shows.
BOOLEAN ListPopupValue(GuiNode *Node, VOID **Record) {
  if (Node->EditFormat != EDIT_OPTIONS || Node->LayoutId != LIST_POPUP_LIST_LAYOUT_ID) return FALSE;
  UINT64 Handle = 0;
  const UINT16 *Ids = NULL;
  UINTN Count = 0;
  if (!EFI_ERROR(gFrontEndLinks.ListPopupOptions(&Handle, &Ids, &Count)))
    *Record = StringOptions((EFI_HII_HANDLE)(UINTN)Handle, Ids, Count, NULL);
  return TRUE;
}

UINT16 FieldMaximum(UINT32 SubKind) {
  const GuiPageBuffers &B = gNavigation.Buffers;
  switch (SubKind) {
    case SUB_EDIT_BOX_TEXT: return B.EditBoxMaximum != 0 && B.EditBoxMaximum < GUI_EDIT_TEXT_CHARS ? B.EditBoxMaximum : GUI_EDIT_TEXT_CHARS;
    case SUB_NETWORK_TEXT_A:
    case SUB_NETWORK_TEXT_B: return GUI_NETWORK_TEXT_CHARS;
    default: return GUI_SEARCH_TEXT_CHARS;
  }
}
const CHAR16 *FieldText(UINT32 SubKind) {
  const GuiPageBuffers &B = gNavigation.Buffers;
  switch (SubKind) {
    case SUB_EDIT_BOX_TEXT: return B.EditBoxText;
    case SUB_NETWORK_TEXT_A: return B.NetworkTexts[0];
    case SUB_NETWORK_TEXT_B: return B.NetworkTexts[1];
    default: return B.SearchText;
  }
}
BOOLEAN IsTextField(UINT32 SubKind) {
  return SubKind == SUB_EDIT_BOX_TEXT || SubKind == SUB_NETWORK_TEXT_A || SubKind == SUB_NETWORK_TEXT_B ||
         SubKind == SUB_SEARCH_TEXT;
}
BOOLEAN IsListItem(UINT32 SubKind) { return SubKind == SUB_LIST_A || SubKind == SUB_LIST_B || SubKind == SUB_LIST_C; }

VOID NumberFieldValue(UINT32 SubKind, VOID **Record) {
  const EFI_TIME &T = gNavigation.Buffers.WorkingTime;
  UINT16 Min = 0, Max = 0;
  switch (SubKind) {
    case SUB_YEAR: Min = 1970, Max = 2999; break;
    case SUB_MONTH: Min = 1, Max = 12; break;
    case SUB_DAY: Min = 1, Max = DaysInMonth(T.Year, T.Month); break;
    case SUB_HOUR: Max = 23; break;
    case SUB_MINUTE:
    case SUB_SECOND: Max = 59; break;
    default:
      if (SubKind >= SUB_OCTET_FIRST && SubKind <= SUB_OCTET_LAST) Max = IsFirstOctetOfGroup134(SubKind) ? 223 : 255;
      break;
  }
  *Record = NewNumberField(Min, Max);
}

VOID GuiValue(GuiNode *Node, GuiItem *Item, VOID **Record) {
  UINT32 Sub = Item->SubKind;
  if (Sub == SUB_OPTION_DATA && Node->EditFormat == EDIT_OPTIONS) {
    const GuiOptionData *D = (const GuiOptionData *)Item->Data;
    if (D == NULL) return;
    if (D->StringId == 0 && D->StringIds == NULL) {
      *Record = BuildOptionsRecord(D->Texts, D->Count, D->Title);
    } else {
      PoolPtr<CHAR16> Title(SystemString(D->StringId));
      *Record = D->StringIds != NULL ? StringOptions(HII_HANDLE_SYSTEM, D->StringIds, D->Count, Title)
                                     : BuildOptionsRecord(NULL, 0, Title);
    }
  } else if (IsListItem(Sub) && Node->EditFormat == EDIT_OPTIONS && Node->LayoutId != LIST_POPUP_LIST_LAYOUT_ID) {
    GuiListData *D = (GuiListData *)Item->Data;
    if (D == NULL) return;
    if (D->Refresh != NULL) D->Refresh(Item, -1);
    *Record = BuildOptionsRecord(D->Texts, D->Count, NULL);
  } else if (IsTextField(Sub)) {
    *Record = NewLengths(0, FieldMaximum(Sub));
  } else if (Node->EditFormat == EDIT_NUMBER_FIELD) {
    NumberFieldValue(Sub, Record);
  }
}

// The value text of a one-of: the index of the option its value matches,
// repairing a value that matches none.
VOID OneOfText(GuiItem *Item, CONTROL_INFO *Control, VOID **Out, UINT32 *Length) {
  UINT8 Condition = EvaluateControlCondition(Control);
  if (Condition != CONDITION_NORMAL && Condition != CONDITION_GREYED) return;
  const UINT8 *Op = Opcode(Control);
  UINT16 Width = IfrGetQuestionWidth(Op);
  UINT16 Offset = IfrGetVarOffset(Op);
  UINT64 Value = 0;
  if (Width > sizeof Value) Width = sizeof Value;
  GetVariableValue(Control->VariableIndex, Offset, Width, &Value, FALSE);
  RebuildOptionList(Item);
  OptionList *List = Item->Options;
  if (List == NULL || List->Count == 0) return;
  INT32 Found = -1;
  for (UINT16 I = 0; I < List->Count && Found < 0; I++)
    if (List->Options[I].Value == Value) Found = I;
  // A value that matches no option is repaired: the boot and driver orders
  // show their first entry, anything else takes its default or the smallest.
  UINT16 Written = Width < 2 ? Width : 2;
  if (Found < 0 && (Control->VariableIndex == VAR_INDEX_BOOT_ORDER || Control->VariableIndex == VAR_INDEX_DRIVER_ORDER)) {
    Found = 0;
  } else if (Found < 0) {
    if (Control->DefaultWidth != 0) {
      UINT64 Default = 0;
      if (!EFI_ERROR(GetVariableValue(Control->VariableIndex, Offset, Width, &Default, TRUE)))
        for (UINT16 I = 0; I < List->Count && Found < 0; I++)
          if (List->Options[I].Value == Default) Found = I;
      if (Found >= 0 && EFI_ERROR(SetVariableValue(Control->VariableIndex, Offset, Written, &Default))) Found = -1;
    }
    if (Found < 0) {
      Found = 0;
      for (UINT16 I = 1; I < List->Count; I++)
        if (List->Options[I].Value < List->Options[Found].Value) Found = I;
      SetVariableValue(Control->VariableIndex, Offset, Written, &List->Options[Found].Value);
    }
  }
  UINT64 Index = (Control->VariableIndex == 9 || Control->VariableIndex == 25) ? 0 : (UINT64)Found;
  SetValue(&Index, sizeof Index, Out, Length);
}

VOID EngineText(GuiItem *Item, VOID **Out, UINT32 *Length) {
  CONTROL_INFO *Control = ItemControl(Item);
  UINT32 Sub = Item->SubKind;
  const UINT8 *Op = Opcode(Control);
  if (Sub == SUB_READOUT) {
    const SmnReadoutData *D = (const SmnReadoutData *)Item->Data;
    if (D != NULL && D->FormId == gNavigation.CurrentFormId)
      SetText(gFrontEndLinks.GetSmnReadoutText(D->PromptId, D->Index), Out, Length);
    return;
  }
  if (Control == NULL) return;
  UINT16 Type = ControlType(Control);
  if (Sub == SUB_LABEL || Sub == SUB_LABEL_ALT) {
    // A memo shows its title; a text statement its first string, the prompt.
    UINT16 Id = Type == CONTROL_TYPE_SUBTITLE ? IfrGetTitleId(Op) : ControlPromptId(Control);
    SetText(ControlString(Control, Id), Out, Length);
  } else if (Sub == SUB_HELP) {
    SetText(ControlString(Control, IfrGetHelpId(Op)), Out, Length);
  } else if (Sub == SUB_VALUE) {
    switch (Type) {
      case CONTROL_TYPE_TEXT: {
        UINT16 Second = HII_STRING_ID_NONE;
        if (Op != NULL && Op[0] == EFI_IFR_TEXT_OP && IFR_HAS_FIELD(Op, EFI_IFR_TEXT, TextTwo))
          Second = IFR_FIELD(Op, EFI_IFR_TEXT, TextTwo);
        SetText(ControlString(Control, Second), Out, Length);
        break;
      }
      case CONTROL_TYPE_DATE:
      case CONTROL_TYPE_TIME: {
        EFI_TIME Now = {};
        if (Rt() != NULL) Rt()->GetTime(&Now, NULL);
        SetValue(&Now, sizeof Now, Out, Length);
        break;
      }
      case CONTROL_TYPE_NUMERIC:
      case CONTROL_TYPE_CHECKBOX:
      case CONTROL_TYPE_STRING: {
        UINT16 Width = IfrGetQuestionWidth(Op);
        if (Width == 0) break;
        PoolPtr<UINT8> Bytes((UINT8 *)AllocateZeroPool(Width + sizeof(CHAR16)));
        if (!Bytes || EFI_ERROR(GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, Bytes, FALSE)))
          break;
        *Out = Bytes.Release();
        *Length = Width;
        break;
      }
      case CONTROL_TYPE_PASSWORD: {
        // The value is never read.
        UINT16 Width = IfrGetQuestionWidth(Op);
        *Out = AllocateZeroPool(Width + sizeof(CHAR16));
        *Length = *Out != NULL ? Width : 0;
        break;
      }
      case CONTROL_TYPE_ONE_OF: OneOfText(Item, Control, Out, Length); break;
      default: break;
    }
  }
}

VOID GuiText(GuiItem *Item, VOID **Out, UINT32 *Length) {
  UINT32 Sub = Item->SubKind;
  const GuiItemData *Data = (const GuiItemData *)Item->Data;
  UINT16 StringId = Data != NULL ? Data->StringId : HII_STRING_ID_NONE;
  GuiPageBuffers &B = gNavigation.Buffers;
  switch (Sub) {
    case SUB_TAB: {
      const FormKeyRecord *Key = (const FormKeyRecord *)Item->Data;
      PAGE_INFO *Page = Key != NULL ? FindFormByIdAndGuid(Key) : NULL;
      if (Page != NULL && Page->TitleStringId != HII_STRING_ID_NONE)
        SetText(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Page->HiiHandle, Page->TitleStringId, NULL), Out,
                Length);
      return;
    }
    case 0x10013:
    case 0x10015:
    case 0x10027:
    case 0x10028:
    case 0x10030:
    case 0x10073: SetText(SystemString(StringId), Out, Length); return;
    case 0x10017:
    case 0x10084: return;
    case SUB_FORM_PATH: {
      const BackRowData *P = (const BackRowData *)Item->Data;
      if (P != NULL) SetText(BuildFormPathTitle(P->PageIndex), Out, Length);
      return;
    }
    case SUB_LIST_A:
    case SUB_LIST_B: {
      UINT16 Zero = 0;
      SetValue(&Zero, sizeof Zero, Out, Length);
      return;
    }
    case SUB_LIST_C: {
      GuiListData *D = (GuiListData *)Item->Data;
      if (D == NULL) return;
      if (D->Refresh != NULL) D->Refresh(Item, -1);
      SetValue(&D->Current, sizeof D->Current, Out, Length);
      return;
    }
    case SUB_EDIT_BOX_TEXT:
    case SUB_NETWORK_TEXT_A:
    case SUB_NETWORK_TEXT_B:
    case SUB_SEARCH_TEXT:
      *Out = CopyText(FieldText(Sub), FieldMaximum(Sub));
      *Length = *Out != NULL ? (UINT32)FieldMaximum(Sub) : 0;
      return;
    case SUB_YEAR:
    case SUB_MONTH:
    case SUB_DAY:
    case SUB_HOUR:
    case SUB_MINUTE:
    case SUB_SECOND: {
      const EFI_TIME &T = B.WorkingTime;
      UINT16 Fields[] = {T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second};
      SetValue(&Fields[Sub - SUB_YEAR], sizeof(UINT16), Out, Length);
      return;
    }
    case SUB_PANEL_ORDER: {
      UINTN Count = B.PanelOrderSize / 2;
      OptionsRecord *R = (OptionsRecord *)AllocateZeroPool(sizeof(OptionsRecord) + B.PanelOrderSize);
      if (R == NULL) return;
      R->Kind = EDIT_OPTIONS;
      R->Count = (UINT8)(Count > 0xFF ? 0xFF : Count);
      if (B.PanelOrder != NULL) CopyMem(R + 1, B.PanelOrder, B.PanelOrderSize);
      *Out = R;
      *Length = (UINT32)(Count * 2);
      return;
    }
    case SUB_BOOT_ORDER: {
      if (GetVariableCount() <= VAR_INDEX_BOOT_ORDER) return;
      UINT64 Size = 0;
      PoolPtr<UINT8> Order((UINT8 *)GetCachedVariableCopy(VAR_INDEX_BOOT_ORDER, &Size));
      if (!Order) return;
      OptionsRecord *R = (OptionsRecord *)AllocateZeroPool(sizeof(OptionsRecord) + (UINTN)Size);
      if (R == NULL) return;
      R->Kind = EDIT_OPTIONS;
      R->Count = (UINT8)(Size / 2 > 0xFF ? 0xFF : Size / 2);
      CopyMem(R + 1, Order, (UINTN)Size);
      *Out = R;
      *Length = (UINT32)Size;
      return;
    }
    case SUB_BOOT_OPTION_NAME: {
      const UINT16 *Number = (const UINT16 *)Item->Data;
      BOOT_OPTION_RECORD *Record = Number != NULL ? FindBootOption(*Number) : NULL;
      const CHAR16 *Name = Record != NULL ? GetBootOptionName(Record) : NULL;
      if (Name != NULL) SetText(CopyText(Name, 0xFFFF), Out, Length);
      return;
    }
    case 0x10080: SetText(CopyText(u"Setup", 16), Out, Length); return;
    case 0x10081: SetText(CopyText(u"Boot ", 16), Out, Length); return;
    case 0x10082: SetText(CopyText(u"Boot Order", 16), Out, Length); return;
    case 0x10083: SetText(CopyText(u"BBS Priorities", 16), Out, Length); return;
    case SUB_PROGRESS_TEXT: {
      // A new cell of the percentage, which the bar takes over.
      UINT32 *Cell = gFrontEndLinks.ProgressPopupValue();
      *Out = Cell;
      *Length = Cell != NULL ? (UINT32)sizeof *Cell : 0;
      return;
    }
    case SUB_STRIPPED_STRING: {
      const ControlRefData *S = (const ControlRefData *)Item->Data;
      if (S == NULL || S->Control == NULL) return;
      PoolPtr<CHAR16> Text(ControlString(S->Control, (UINT16)S->StringId));
      if (Text) SetText(StripColourEscapes(Text), Out, Length);
      return;
    }
    case SUB_OPTION_DATA: {
      const GuiOptionData *D = (const GuiOptionData *)Item->Data;
      UINT64 Selected = D != NULL ? D->Selected : 0;
      SetValue(&Selected, sizeof Selected, Out, Length);
      return;
    }
    case SUB_VALUE_BYTE_A:
    case SUB_VALUE_BYTE_B: {
      const UINT8 *Value = (const UINT8 *)Item->Data;
      if (Value != NULL) SetValue(Value, 1, Out, Length);
      return;
    }
    default:
      if (Sub >= SUB_OCTET_FIRST && Sub <= SUB_OCTET_LAST) {
        SetValue(&B.Octets[Sub - SUB_OCTET_FIRST], sizeof(UINT16), Out, Length);
        return;
      }
      SetText(SystemString((UINT16)(Sub & 0xFFFF)), Out, Length);
      return;
  }
}

// Kind 4098: the second u16 of the data, then, when non-zero, the ninth.
VOID TwoStringText(GuiItem *Item, VOID **Out, UINT32 *Length) {
  const UINT16 *Words = (const UINT16 *)Item->Data;
  if (Words == NULL) return;
  PoolPtr<CHAR16> First(SystemString(Words[1]));
  PoolPtr<CHAR16> Second(Words[8] != 0 ? SystemString(Words[8]) : NULL);
  UINTN Size = StrSize(First) + StrSize(Second);
  CHAR16 *Text = (CHAR16 *)AllocateZeroPool(Size);
  if (Text == NULL) return;
  AppendString(Text, First);
  AppendString(Text, Second);
  SetText(Text, Out, Length);
}

}  // namespace

UINT8 DaysInMonth(UINT16 Year, UINT8 Month) {
  static const UINT8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 31;
  BOOLEAN Leap = (Year % 4 == 0) && (Year % 400 == 0 || Year % 100 != 0);
  return Month == 2 && Leap ? 29 : kDays[Month - 1];
}

UINT16 ControlPromptId(const CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  if (Op != NULL && Op[0] == EFI_IFR_TEXT_OP && IFR_HAS_FIELD(Op, EFI_IFR_TEXT, Statement.Prompt))
    return IFR_FIELD(Op, EFI_IFR_TEXT, Statement.Prompt);
  return IfrGetPromptId(Op);
}

UINT8 NumericDisplayBase(const CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  if (Op == NULL || Op[0] != EFI_IFR_NUMERIC_OP || !IFR_HAS_FIELD(Op, EFI_IFR_NUMERIC, Flags)) return NODE_NUMERIC_BASE_HEX;
  switch (IFR_FIELD(Op, EFI_IFR_NUMERIC, Flags) & EFI_IFR_DISPLAY) {
    case EFI_IFR_DISPLAY_INT_DEC: return NODE_NUMERIC_BASE_SIGNED;
    case EFI_IFR_DISPLAY_UINT_HEX: return NODE_NUMERIC_BASE_HEX;
    default: return NODE_NUMERIC_BASE_DECIMAL;
  }
}

OptionsRecord *BuildOptionsRecord(const CHAR16 *const *Texts, UINT32 Count, const CHAR16 *Title) {
  if (Count > 0xFF) Count = 0xFF;
  OptionsRecord *R = (OptionsRecord *)AllocateZeroPool(sizeof(OptionsRecord));
  if (R == NULL) return NULL;
  R->Kind = EDIT_OPTIONS;
  if (Count == 0) return R;
  // One block holds the entries and the title; each text is a block of its
  // own, which the list's row that shows it takes over.
  UINT8 *Block = (UINT8 *)AllocateZeroPool(Count * sizeof(OptionEntry) + StrSize(Title));
  if (Block == NULL) {
    FreePool(R);
    return NULL;
  }
  OptionEntry *Entries = (OptionEntry *)Block;
  for (UINT32 I = 0; I < Count; I++) {
    const CHAR16 *T = Texts != NULL && Texts[I] != NULL ? Texts[I] : u"";
    CHAR16 *Copy = (CHAR16 *)AllocateCopyPool(StrSize(T), T);
    if (Copy == NULL) {
      FreeOptionsRecord(R, Entries, I);
      return NULL;
    }
    Entries[I] = {EDIT_OPTION, 0, TEXT_PLAIN, Copy};
  }
  if (Title != NULL) {
    R->Title = (CHAR16 *)(Entries + Count);
    CopyMem(R->Title, Title, StrSize(Title));
  }
  R->Count = (UINT8)Count;
  R->Entries = Entries;
  return R;
}

VOID FreeOptionsRecord(OptionsRecord *R, OptionEntry *Entries, UINT32 Texts) {
  if (R == NULL) return;
  if (Entries == NULL) Entries = R->Entries;
  if (Texts == OPTIONS_ALL_TEXTS) Texts = R->Count;
  for (UINT32 I = 0; Entries != NULL && I < Texts; I++) FreePool(Entries[I].Text);
  if (Entries != NULL) FreePool(Entries);
  FreePool(R);
}

VOID GetNodeValue(GuiNode *Node, VOID **Record) {
  if (Record == NULL) return;
  *Record = NULL;
  GuiItem *Item = ItemOf(Node);
  if (Item == NULL) return;
  if (ListPopupValue(Node, Record)) return;
  if (Item->Kind == GUI_ITEM_ENGINE) EngineValue(Item, Record);
  else GuiValue(Node, Item, Record);
}

VOID GetNodeText(GuiItem *Item, VOID **Text, UINT32 *Length) {
  if (Text == NULL || Length == NULL) return;
  *Text = NULL;
  *Length = 0;
  if (Item == NULL || Item == GUI_NO_ITEM) return;
  switch (Item->Kind) {
    case GUI_ITEM_ENGINE: EngineText(Item, Text, Length); break;
    case GUI_ITEM_GUI: GuiText(Item, Text, Length); break;
    case GUI_ITEM_TWO_STRINGS: TwoStringText(Item, Text, Length); break;
    default: break;
  }
}

CHAR16 *BuildFormPathTitle(UINT32 PageIndex) {
  // The path is at most this deep: a loop in the parent links ends there.
  const UINT32 kMaxDepth = 64;
  PAGE_INFO *Pages[kMaxDepth];
  UINT32 Depth = 0;
  for (UINT32 P = PageIndex; P != 0 && Depth < kMaxDepth;) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page))) break;
    Pages[Depth++] = Page;
    if (Page->ParentPageIndex == 0 || Page->ParentPageIndex == 1) break;
    P = Page->ParentPageIndex;
  }
  if (Depth == 0) return NULL;
  // Entered from My Favorites, the top is the favourites form and only the
  // levels of the favourites path show below it.
  BOOLEAN Favorites = AdvancedFromFavorites();
  if (Favorites) {
    PAGE_INFO *Top = FindFormById(FORM_ID_MY_FAVORITES);
    if (Top != NULL) Pages[Depth - 1] = Top;
  }
  UINTN Size = sizeof(CHAR16);
  PoolPtr<CHAR16> Titles[kMaxDepth];
  BOOLEAN Shown[kMaxDepth];
  for (UINT32 I = 0; I < Depth; I++) {
    Shown[I] = !Favorites || I == Depth - 1 || I < AdvancedFavoritesDepth();
    PAGE_INFO *Page = Pages[I];
    if (!Shown[I]) continue;
    if (Page->TitleStringId != HII_STRING_ID_NONE)
      Titles[I].Reset(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Page->HiiHandle, Page->TitleStringId, NULL));
    Size += StrSize(Titles[I]) + sizeof(CHAR16);
  }
  CHAR16 *Path = (CHAR16 *)AllocateZeroPool(Size);
  if (Path == NULL) return NULL;
  BOOLEAN First = TRUE;
  for (UINT32 I = Depth; I-- > 0;) {
    if (!Shown[I]) continue;
    if (!First) AppendString(Path, u"\\");
    First = FALSE;
    if (Titles[I]) AppendString(Path, Titles[I]);
  }
  return Path;
}
