// The node-event handler: commits, cancels, timer ticks, focus and pointer
// events, and the keys no widget used.
#include "frontend/NodeEvents.h"

#include "efi/HiiIfr.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/Questions.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"
#include "toolkit/View.h"

NavigationState gNavigation;

namespace {

// GUI sub-kinds with handling of their own.
#define SUB_FOCUS_HANDLER 0x10027
#define SUB_HOVER_HANDLER 0x10028
#define SUB_CONTROL_REF 0x41001
#define SUB_OPTION_DATA 0x41002
#define SUB_VALUE_A 0x41003
#define SUB_VALUE_B 0x41004
#define SUB_DATE_FIRST 0x10020
#define SUB_DATE_LAST 0x10025
#define SUB_BOOT_ENTRY 0x10073
#define SUB_HARDWARE_MONITOR 0x10019
#define SUB_JX_TICK 0x1001A

// The confirmation rows of the system's package.
#define STR_SAVE_AND_EXIT_TITLE 40
#define STR_SAVE_AND_EXIT_TEXT 42
#define STR_EXIT_WITHOUT_SAVING_TITLE 48
#define STR_EXIT_WITHOUT_SAVING_TEXT 49
#define ACTION_EXIT_WITHOUT_SAVING 2
#define ACTION_WRITE_BOOT_ORDER 15
#define ACTION_TO_FRONT_PAGE 24

#define SCAN_CODE_F12 0x16
// The Backspace action.
#define ACTION_BACKSPACE_KIND 12

UINTN CallSlot(GuiItem *Item, UINTN Slot, VOID *Argument) {
  GUI_ITEM_HANDLER Handler = (GUI_ITEM_HANDLER)ItemDataSlot(Item, Slot);
  return Handler != NULL ? Handler(Item, Argument) : 0;
}

UINT32 ParameterWord(const VOID *Parameter) {
  UINT32 Word = 0;
  if (Parameter != NULL) CopyMem(&Word, Parameter, sizeof Word);
  return Word;
}

// A list's refresh function (its data's third slot) with an entry's index,
// or GUI_LIST_LEFT when the user left the list.
#define GUI_LIST_LEFT (-2)
VOID RefreshList(GuiItem *Item, INT32 Event, BOOLEAN Given) {
  GUI_LIST_REFRESH Refresh = (GUI_LIST_REFRESH)ItemDataSlot(Item, 3);
  if (Refresh != NULL && Given) Refresh(Item, Event);
}

// The node of an item in the shown page, else in the current page.
GuiNode *NodeOfItem(GuiItem *Item) {
  GuiNode *Node = FindNodeByItem(Item, gNodeWidgets.ShownPage);
  return Node != NULL ? Node : FindNodeByItem(Item, gNavigation.CurrentPage);
}

VOID ShowCurrentPage() { ShowPage(gNavigation.CurrentPage, gNavigation.CurrentItem); }

VOID EndModalPopup() {
  CGuiManager *Gui = GetGuiManager();
  if (gNavigation.ModalPopupActive && Gui != NULL) Gui->ModalExitFlag = TRUE;
}

// Runs the owning driver's callback for a value change.
EFI_STATUS RunValueCallback(CONTROL_INFO *Control, UINT16 QuestionId) {
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) return EFI_SUCCESS;
  return InvokeConfigAccessCallback(Control, QuestionId, 0, CALLBACK_KIND_VALUE_CHANGE);
}

BOOLEAN LanguageCodeChanged() {
  UINT64 Size = 0;
  PoolPtr<CHAR8> Code((CHAR8 *)GetCachedVariableCopy(VAR_INDEX_LANGUAGE, &Size));
  CHAR8 Now[LANGUAGE_CODE_SIZE] = {};
  if (Code) CopyMem(Now, Code, Size < sizeof Now ? (UINTN)Size : sizeof Now);
  CHAR8 *Kept = gNavigation.LanguageCode;
  if (CompareMem(Now, Kept, sizeof Now) == 0) return FALSE;
  CopyMem(Kept, Now, sizeof Now);
  return TRUE;
}

VOID RefreshAfterChoice() {
  NavigationState &N = gNavigation;
  if (N.LanguageChanged) {
    RefreshMainPages();
    ProcessDirtyNodes(N.CurrentPage);
    return;
  }
  RefreshNodeTexts(N.CurrentFormNode);
  ProcessDirtyNodes(N.CurrentFormNode);
}

// The option after the one the question holds: what a choice without a
// list of its own (a button that Enter steps) moves to.
UINT32 NextOptionIndex(const OptionList *List, CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  UINT64 Value = 0;
  UINT16 Width = IfrGetQuestionWidth(Op);
  if (Width > sizeof Value) Width = sizeof Value;
  if (List == NULL || List->Count == 0 ||
      EFI_ERROR(GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, &Value, FALSE)))
    return 0;
  for (UINT32 I = 0; I < List->Count; I++)
    if (List->Options[I].Value == Value) return (I + 1) % List->Count;
  return 0;
}

// Commit of a one-of: the chosen option's value.
EFI_STATUS CommitOneOf(GuiItem *Item, CONTROL_INFO *Control, VOID *Parameter) {
  const UINT8 *Op = ControlOpcode(Control);
  OptionList *List = Item->Options;
  UINT32 Index = Parameter != NULL ? ParameterWord(Parameter) : NextOptionIndex(List, Control);
  if (List == NULL || Index >= List->Count) return EFI_INVALID_PARAMETER;
  UINT16 Width = IfrGetQuestionWidth(Op);
  UINT64 Value = List->Options[Index].Value;
  if (Width > sizeof Value) Width = sizeof Value;
  SaveCallbackOldValue(Control);
  EFI_STATUS Status = SetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, &Value);
  if (EFI_ERROR(Status)) return Status;
  Status = RunValueCallback(Control, IfrGetQuestionId(Op));
  if (EFI_ERROR(Status)) RaiseDirty(NodeOfItem(Item), DIRTY_TEXT);
  if (Control->VariableIndex == VAR_INDEX_LANGUAGE) {
    UINT16 Language = (UINT16)Index;
    SetVariableValueQuiet(VAR_INDEX_LANGUAGE, 0, sizeof Language, &Language);
    if (LanguageCodeChanged()) gNavigation.LanguageChanged = TRUE;
  } else if ((Control->VariableIndex == 9 || Control->VariableIndex == 25) && Index != 0) {
    if (Control->VariableIndex == 9) LOG_IF_FAILED(gFrontEndLinks.DeleteBootOption((UINT16)Value));
    else LOG_IF_FAILED(gFrontEndLinks.DeleteDriverOption((UINT16)Value));
    // The form is entered again, its rows rebuilt. (The current page is the
    // Advanced Mode root, whose item holds no page record.)
    GoToAdvancedForm(gVariableStore.CurrentPageIndex);
  }
  RefreshAfterChoice();
  return Status;
}

// Commit of a date or time: the clock (or the question's storage) takes it.
EFI_STATUS CommitDateTime(GuiItem *Item, CONTROL_INFO *Control, VOID *Parameter) {
  EFI_STATUS Status = EFI_SUCCESS;
  if (Parameter != NULL) {
    EFI_TIME Time = {};
    if (Rt() != NULL) Rt()->GetTime(&Time, NULL);
    const UINT8 *P = (const UINT8 *)Parameter;
    if (Control->ControlType == CONTROL_TYPE_DATE) {
      CopyMem(&Time.Year, P, sizeof Time.Year);
      Time.Month = P[2];
      Time.Day = P[3];
    } else {
      Time.Hour = P[4];
      Time.Minute = P[5];
      Time.Second = P[6];
    }
    SaveCallbackOldValue(Control);
    Status = SetDateTimeValue(Control, &Time);
    const UINT8 *Op = ControlOpcode(Control);
    UINT8 Storage = (UINT8)(IFR_FIELD(Op, EFI_IFR_DATE, Flags) & QUESTION_STORAGE_MASK);
    if (!EFI_ERROR(Status) && Storage == QUESTION_STORAGE_VARIABLE) {
      Status = RunValueCallback(Control, IfrGetQuestionId(Op));
      if (EFI_ERROR(Status)) RaiseDirty(NodeOfItem(Item), DIRTY_TEXT);
    }
  }
  OnSetupDataChanged();
  return Status;
}

VOID CommitSubmenu(GuiItem *Item, CONTROL_INFO *Control) {
  BOOLEAN Handled = ActivateControl(Control, Item);
  if (Control->DestinationPage == 0xFFFF) return;
  SaveCallbackOldValue(NULL);
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) {
    if (!Handled) GoToAdvancedForm(Control->DestinationPage);
    return;
  }
  gFrontEndLinks.OpenListPopupFor(Item, NULL);
  EFI_STATUS Status = InvokeConfigAccessCallback(Control, Control->QuestionId, 0, CALLBACK_KIND_VALUE_CHANGE);
  GoToAdvancedForm(!EFI_ERROR(Status) || Status == EFI_UNSUPPORTED ? Control->DestinationPage : Control->PageIndex);
}

VOID CommitEngine(GuiItem *Item, VOID *Parameter) {
  CONTROL_INFO *Control = ItemControl(Item);
  if (Item->SubKind == 0 || Control == NULL) return;
  const UINT8 *Op = ControlOpcode(Control);
  EFI_STATUS Status = EFI_SUCCESS;
  switch (Control->ControlType) {
    case CONTROL_TYPE_LINK:
    case CONTROL_TYPE_LINK_BUILTIN: CommitSubmenu(Item, Control); return;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: CommitDateTime(Item, Control, Parameter); return;
    case CONTROL_TYPE_ONE_OF: Status = CommitOneOf(Item, Control, Parameter); break;
    case CONTROL_TYPE_CHECKBOX: {
      UINT16 Width = IfrGetQuestionWidth(Op);
      UINT64 Value = 0;
      if (Parameter != NULL) CopyMem(&Value, Parameter, Width < sizeof Value ? Width : sizeof Value);
      SaveCallbackOldValue(Control);
      Status = SetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, &Value);
      if (!EFI_ERROR(Status)) {
        Status = RunValueCallback(Control, IfrGetQuestionId(Op));
        if (EFI_ERROR(Status)) RaiseDirty(NodeOfItem(Item), DIRTY_TEXT);
      }
      RefreshNodeTexts(gNavigation.CurrentFormNode);
      ProcessDirtyNodes(gNavigation.CurrentFormNode);
      break;
    }
    case CONTROL_TYPE_PASSWORD: gFrontEndLinks.ShowPasswordPopup(Item, NULL); return;
    case CONTROL_TYPE_ACTION:
      ProcessActionConfigString(Control);
      RunValueCallback(Control, Control->QuestionId);
      return;
    default: {
      UINT16 Width = IfrGetQuestionWidth(Op);
      if (Parameter == NULL || Width == 0) return;
      SaveCallbackOldValue(Control);
      Status = SetVariableValue(Control->VariableIndex, IfrGetVarOffset(Op), Width, Parameter);
      if (!EFI_ERROR(Status)) Status = RunValueCallback(Control, Control->QuestionId);
      MarkNumericNodesDirty(NodeOfItem(Item));
      gNavigation.ValueCommit = TRUE;
      OnSetupDataChanged();
      gNavigation.ValueCommit = FALSE;
      break;
    }
  }
  // A change of a question that needs a reset asks for one, even when the
  // value stayed as it was.
  UINT16 Type = Control->ControlType;
  BOOLEAN Resets = Type == CONTROL_TYPE_ONE_OF || Type == CONTROL_TYPE_CHECKBOX || Type == CONTROL_TYPE_NUMERIC ||
                   Type == CONTROL_TYPE_ORDERED_LIST || Type == CONTROL_TYPE_STRING;
  if (!EFI_ERROR(Status) && Resets && (Control->Flags & CONTROL_FLAG_RESET_REQUIRED) != 0)
    gSaveActions.SetupResetRequired = TRUE;
}

UINT16 Clamp(UINT16 Value, UINT16 Low, UINT16 High) { return Value < Low ? Low : Value > High ? High : Value; }

VOID CommitDateField(GuiItem *Item, VOID *Parameter) {
  EFI_TIME &T = gNavigation.Buffers.WorkingTime;
  UINT16 V = (UINT16)ParameterWord(Parameter);
  switch (Item->SubKind) {
    case SUB_DATE_FIRST: T.Year = Clamp(V, 1998, 2097); break;
    case SUB_DATE_FIRST + 1:
      T.Month = (UINT8)Clamp(V, 1, 12);
      if (T.Day > DaysInMonth(T.Year, T.Month)) T.Day = DaysInMonth(T.Year, T.Month);
      break;
    case SUB_DATE_FIRST + 2: T.Day = (UINT8)Clamp(V, 1, DaysInMonth(T.Year, T.Month)); break;
    case SUB_DATE_FIRST + 3: T.Hour = (UINT8)(V > 23 ? 0 : V); break;
    case SUB_DATE_FIRST + 4: T.Minute = (UINT8)(V > 59 ? 0 : V); break;
    default: T.Second = (UINT8)(V > 59 ? 0 : V); break;
  }
  CallSlot(Item, 4, NULL);
}

// A copy of the parameter into a page buffer made on first use.
VOID CopyIntoBuffer(VOID *Parameter, UINTN Size, VOID **Buffer, UINTN *BufferSize) {
  if (Parameter == NULL || Size == 0) return;
  if (*Buffer == NULL || *BufferSize != Size) {
    FreePool(*Buffer);
    *Buffer = AllocateZeroPool(Size);
    *BufferSize = *Buffer != NULL ? Size : 0;
  }
  if (*Buffer != NULL) CopyMem(*Buffer, Parameter, Size);
}

VOID CopyText(CHAR16 *Buffer, UINTN Chars, const VOID *Parameter) {
  const CHAR16 *Text = (const CHAR16 *)Parameter;
  UINTN N = 0;
  while (Text != NULL && N < Chars && Text[N] != 0) {
    Buffer[N] = Text[N];
    N++;
  }
  Buffer[N] = 0;
}

VOID CommitGui(GuiItem *Item, VOID *Parameter) {
  GuiPageBuffers &B = gNavigation.Buffers;
  UINT32 Sub = Item->SubKind;
  switch (Sub) {
    case 0x10003:
    case 0x10004:
    case 0x1000A:
    case 0x1000B:
    case 0x1000C:
    case 0x1000D:
    case 0x10015:
    case 0x10018:
    case 0x10026:
    case 0x10038:
    case 0x10054: CallSlot(Item, 4, NULL); return;
    case SUB_CONTROL_REF: CallSlot(Item, 3, Parameter); return;
    case 0x1001E:
    case SUB_LIST_B:
    case 0x1002A: RefreshList(Item, (INT32)ParameterWord(Parameter), Parameter != NULL); return;
    case SUB_OPTION_DATA: {
      GuiOptionData *D = (GuiOptionData *)Item->Data;
      if (D == NULL) return;
      D->Selected = (UINT16)ParameterWord(Parameter);
      RefreshNodeTexts(gNodeWidgets.ShownPage);
      ProcessDirtyNodes(gNodeWidgets.ShownPage);
      if (D->ChangeHandler != NULL) D->ChangeHandler(Item, NULL);
      return;
    }
    case SUB_VALUE_A:
    case SUB_VALUE_B: {
      UINT16 *Value = (UINT16 *)Item->Data;
      if (Value == NULL) return;
      *Value = Parameter != NULL ? *(const UINT8 *)Parameter : 0;
      RefreshNodeTexts(gNodeWidgets.ShownPage);
      ProcessDirtyNodes(gNodeWidgets.ShownPage);
      UINT32 Zero = 0;
      CallSlot(Item, 2, Sub == SUB_VALUE_B ? &Zero : NULL);
      return;
    }
    case 0x1001F:
      // The edit box's text, and the caller's buffer it stands for, cut to
      // what the buffer holds; then the field's handler.
      CopyText(B.EditBoxText, B.EditBoxMaximum != 0 ? B.EditBoxMaximum : GUI_EDIT_TEXT_CHARS, Parameter);
      if (B.EditBoxTarget != NULL && B.EditBoxTargetChars != 0)
        CopyText(B.EditBoxTarget, B.EditBoxTargetChars - 1, B.EditBoxText);
      CallSlot(Item, 4, NULL);
      return;
    case 0x10039: CopyText(B.NetworkTexts[0], GUI_NETWORK_TEXT_CHARS, Parameter); return;
    case 0x1003A: CopyText(B.NetworkTexts[1], GUI_NETWORK_TEXT_CHARS, Parameter); return;
    case 0x1004B: CopyText(B.SearchText, GUI_SEARCH_TEXT_CHARS, Parameter); return;
    case SUB_PANEL_ORDER:
      CopyIntoBuffer(Parameter, B.PanelOrderSize != 0 ? B.PanelOrderSize : 0, (VOID **)&B.PanelOrder, &B.PanelOrderSize);
      CallSlot(Item, 2, NULL);
      return;
    case SUB_BOOT_ORDER:
      CopyIntoBuffer(Parameter, B.BootOrderEditSize, (VOID **)&B.BootOrderEdit, &B.BootOrderEditSize);
      CallSlot(Item, 2, NULL);
      return;
    case SUB_BOOT_ENTRY: {
      const UINT16 *Words = (const UINT16 *)Item->Data;
      if (Words != NULL) LaunchFromGui(Words[2]);
      CallSlot(Item, 2, NULL);
      return;
    }
    default:
      if (Sub >= SUB_DATE_FIRST && Sub <= SUB_DATE_LAST) {
        CommitDateField(Item, Parameter);
        return;
      }
      if (Sub >= SUB_OCTET_FIRST && Sub <= SUB_OCTET_LAST) {
        // Four groups of four; the first octet of groups 1, 3 and 4 is at most 223.
        UINT32 Index = Sub - SUB_OCTET_FIRST;
        BOOLEAN FirstOfGroup = Index % 4 == 0 && Index / 4 != 1;
        UINT16 V = (UINT16)ParameterWord(Parameter);
        UINT16 Max = FirstOfGroup ? 223 : 255;
        B.Octets[Index] = V > Max ? Max : V;
        return;
      }
      CallSlot(Item, 4, NULL);
      return;
  }
}

VOID Cancel(GuiItem *Item) {
  NavigationState &N = gNavigation;
  UINT32 Sub = Item->SubKind;
  if (IsEngineItem(Item)) {
    CONTROL_INFO *Control = ItemControl(Item);
    if (Control != NULL && (Control->ControlType == CONTROL_TYPE_DATE || Control->ControlType == CONTROL_TYPE_TIME))
      OnSetupDataChanged();
  } else {
    switch (Sub) {
      case 0x41006:
      case 0x41007:
      case 0x41008:
      case 0x1004C:
      case 0x1004D: CallSlot(Item, 4, NULL); return;
      case SUB_LIST_B: RefreshList(Item, GUI_LIST_LEFT, TRUE); return;
      case 0x10050:
        gFrontEndLinks.ShowConfirmation(STR_SAVE_AND_EXIT_TITLE, STR_SAVE_AND_EXIT_TEXT, ACTION_WRITE_BOOT_ORDER);
        return;
      case 0x10071:
        gFrontEndLinks.ShowConfirmation(STR_SAVE_AND_EXIT_TITLE, STR_SAVE_AND_EXIT_TEXT, ACTION_TO_FRONT_PAGE);
        return;
      case SUB_PAGE_ROOT_BACK: {
        GuiItem *Form = ItemOf(N.CurrentFormNode);
        PAGE_INFO *Page = Form != NULL ? (PAGE_INFO *)Form->Data : NULL;
        UINT16 Parent = Page != NULL ? Page->ParentPageIndex : 0;
        if (Parent == 0) {
          gFrontEndLinks.CloseListPopup();
          EndModalPopup();
          ShowCurrentPage();
        }
        gAdvancedMode.BackPressed = 1;
        PAGE_INFO *Favorites = NULL;
        if (gAdvancedMode.FromFavorites && gAdvancedMode.FavoritesDepth == 1 &&
            (Favorites = FindFormById(FORM_ID_MY_FAVORITES)) != NULL)
          GoToAdvancedForm(Favorites->PageIndex);
        else if (Parent > 1)
          GoToAdvancedForm(Parent);
        else
          gFrontEndLinks.ShowConfirmation(STR_EXIT_WITHOUT_SAVING_TITLE, STR_EXIT_WITHOUT_SAVING_TEXT,
                                          ACTION_EXIT_WITHOUT_SAVING);
        return;
      }
      case 0x1001B:
      case 0x1001C:
      case 0x1001E:
      case 0x1002A:
      case SUB_POPUP_ROOT:
      case 0x10140:
        if (N.ModalPopupActive) EndModalPopup();
        else ShowCurrentPage();
        return;
      default: break;
    }
  }
  if (gFrontEndLinks.ListPopupShown()) {
    gFrontEndLinks.CloseListPopup();
    ShowCurrentPage();
  }
}

VOID Timer(GuiItem *Item, VOID *Parameter) {
  NavigationState &N = gNavigation;
  UINT32 Word = ParameterWord(Parameter);
  if (Word == TIMER_EDIT_CLOSED) N.RefreshEnabled = TRUE;
  else if (Word == TIMER_EDIT_OPENED) N.RefreshEnabled = FALSE;
  GuiNode *Shown = gNodeWidgets.ShownPage;
  if (Shown != NULL && Shown == AdvancedModeRoot()) {
    if (Item->SubKind == SUB_HARDWARE_MONITOR) {
      gFrontEndLinks.OnHardwareMonitorTick(Item, Parameter);
    } else if (Item->SubKind == SUB_PAGE_ROOT_BACK && N.RefreshEnabled) {
      BOOLEAN Changed = FALSE;
      StepControlValue(N.CurrentFormNode, &Changed);
      if (Changed) ProcessDirtyNodes(N.CurrentPage);
    }
  } else if (Shown != NULL && Shown == gFrontEndLinks.JxModeRoot()) {
    if (Item->SubKind == SUB_HARDWARE_MONITOR || Item->SubKind == SUB_JX_TICK)
      gFrontEndLinks.OnJxModeTick(Item, Parameter);
  }
}

VOID Keys(GuiItem *Item, UINT32 Kind, VOID *Parameter) {
  NavigationState &N = gNavigation;
  CONTROL_INFO *Control = ItemControl(Item);
  if (Control != NULL && Control->ControlType == CONTROL_TYPE_PASSWORD && Parameter != NULL) {
    CHAR16 *Character = (CHAR16 *)Parameter;
    if ((*Character >= 0x20 && *Character <= 0x7E) || Kind == ACTION_BACKSPACE_KIND)
      gFrontEndLinks.PasswordKeyEntry(Item, Parameter);
    else
      *Character = 0x2000;
  }
  UINT32 Sub = Item->SubKind;
  if (!IsEngineItem(Item) && (Sub == 0x1001C || Sub == 0x41006 || Sub == 0x41007)) {
    CallSlot(Item, 4, NULL);
    return;
  }
  CGuiManager *Gui = GetGuiManager();
  if (Gui == NULL) return;
  EFI_KEY_DATA Key = {};
  Key.Key.ScanCode = Gui->LastKey.ScanCode;
  Key.Key.UnicodeChar = Gui->LastKey.UnicodeChar;
  Key.KeyState.KeyShiftState = Gui->LastKey.ShiftState;
  Key.KeyState.KeyToggleState = Gui->LastKey.ToggleState;
  if (Key.Key.ScanCode == SCAN_CODE_F12 || !N.ModalPopupActive) gFrontEndLinks.DispatchGuiFunctionKey(&Key);
}

}  // namespace

UINTN EFIAPI OnNodeEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *Parameter) {
  GuiItem *Item = (GuiItem *)(UINTN)CommandId;
  if (Item == NULL || Item == GUI_NO_ITEM || Event == NULL) return 0;
  UINT32 Kind = Event->Kind;
  BOOLEAN Engine = IsEngineItem(Item);
  switch (Kind) {
    case 1:
    case 2: return 0;
    case NODE_EVENT_FOCUS_ROW:
      if (Engine && Item->SubKind == SUB_QUESTION_ROW && Item->QuestionCallback != NULL)
        Item->QuestionCallback(Item, Parameter);
      else if (!Engine && Item->SubKind == SUB_CONTROL_REF)
        CallSlot(Item, 3, Parameter);
      return 0;
    case NODE_EVENT_COMMIT:
      gNavigation.LastActivatedItem = Item;
      if (Engine) CommitEngine(Item, Parameter);
      else if (Item->Kind == GUI_ITEM_GUI) CommitGui(Item, Parameter);
      return 0;
    case NODE_EVENT_CANCEL: Cancel(Item); return 0;
    case NODE_EVENT_TIMER: Timer(Item, Parameter); return 0;
    case NODE_EVENT_FOCUS_GAINED:
    case NODE_EVENT_FOCUS_LOST:
      if (!Engine && Item->SubKind == SUB_FOCUS_HANDLER) CallSlot(Item, 4, Parameter);
      return 0;
    case NODE_EVENT_POINTER_ENTERED:
    case NODE_EVENT_POINTER_LEFT:
      if (!Engine && Item->SubKind == SUB_HOVER_HANDLER) CallSlot(Item, 4, Parameter);
      else if (!Engine && Item->SubKind == SUB_VALUE_B) CallSlot(Item, 2, Parameter);
      return 0;
    case NODE_EVENT_ROW_FOCUSED:
      if (Parameter != NULL) gNavigation.CurrentItem = (GuiItem *)Parameter;
      return 0;
    case NODE_EVENT_EDIT_STARTED:
      if (!Engine && Item->SubKind >= SUB_DATE_FIRST && Item->SubKind <= SUB_DATE_LAST) CallSlot(Item, 4, Parameter);
      return 0;
    case NODE_EVENT_TEXT_CLICK: {
      GuiNode *Node = Engine ? NodeOfItem(Item) : NULL;
      GuiItem *Parent = Node != NULL ? ItemOf(Node->Parent) : NULL;
      CElement *Element = NodeElement(Node);
      CGuiManager *Gui = GetGuiManager();
      if (Parent != NULL && Parent->SubKind == SUB_QUESTION_ROW && Element != NULL && Gui != NULL) {
        CElement *Target = CElement::FindFirstFocusable(Element);
        if (Target != NULL) Gui->SetFocusElement(Target);
      }
      return 0;
    }
    default: Keys(Item, Kind, Parameter); return 0;
  }
}

VOID RequestPageChange(UINT32 PageIndex) {
  gNavigation.PageChangePending = TRUE;
  gNavigation.PendingPageIndex = PageIndex;
}

VOID ApplyDeferredPageChange(VOID) {
  NavigationState &N = gNavigation;
  if (!N.PageChangePending) return;
  N.PageChangePending = FALSE;
  GoToAdvancedForm(N.PendingPageIndex);
}

VOID ResetNavigationState(VOID) {
  GuiPageBuffers &B = gNavigation.Buffers;
  FreePool(B.PanelOrder);
  FreePool(B.BootOrderEdit);
  gNavigation = NavigationState{};
}
