// The setup pages' entry and the rows of the engine's controls.
#include "frontend/SetupPages.h"

#include "boot/BootOptions.h"
#include "boot/ControlActions.h"
#include "efi/HiiIfr.h"
#include "engine/blob/SetupData.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/health/DriverHealth.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/options/OptionLists.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/Questions.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/Defaults.h"
#include "engine/store/StoreExternals.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/View.h"

// Lives for the driver's whole run. ReleaseSetupPages clears only two of its fields, so the start
// form, the entry language and the entry values last from one entry to the next until
// ResetSetupPagesState.
SetupPagesState gSetupPages;

namespace {

// Form ids are unique only within a formset, so FindFormById matches this GUID as well as the id.
const EFI_GUID kSetupFormset = SECURE_KEY_FORMSET_GUID;
const EFI_GUID kBoardItemControl = BOARD_ITEM_CONTROL_GUID;
const EFI_GUID kCheckFavDelAll = CHECK_FAV_DEL_ALL_GUID;
const EFI_GUID kSetupVariable = SETUP_VARIABLE_GUID;

// Index of the byte EnterSetupGui keeps, so the variable must hold at least 10 bytes for it to be
// read.
#define BOARD_FEATURE_BYTE 9
// The confirmation rows of the buttons.
#define STR_LOAD_PREVIOUS_TITLE 32
#define STR_LOAD_PREVIOUS_TEXT 33
#define STR_LOAD_DEFAULTS_TITLE 37
#define STR_LOAD_DEFAULTS_TEXT 39
#define STR_SAVE_AND_EXIT_TITLE 40
#define STR_SAVE_AND_EXIT_TEXT 42
#define STR_EXIT_WITHOUT_SAVING_TITLE 48
#define STR_EXIT_WITHOUT_SAVING_TEXT 49
// Codes passed to ShowConfirmation beside the title and text ids; they name what is being
// confirmed, and nothing is carried out when the question is put.
#define ACTION_SAVE_AND_EXIT 1
#define ACTION_LOAD_PREVIOUS 4
#define ACTION_LOAD_DEFAULTS 5
#define ACTION_LEAVE_ADVANCED_MODE 16

// The variables behind the boot and driver deletion lists.
#define VAR_INDEX_BOOT_DELETION 9
#define VAR_INDEX_DRIVER_DELETION 25

// Goes by the IFR opcode and not by ControlType, so a subtitle is recognised whatever type its
// record carries. A control without an opcode is not a subtitle.
BOOLEAN IsSubtitle(const CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  return Op != NULL && Op[0] == EFI_IFR_SUBTITLE_OP;
}

// The label node's class, id and interactivity by control type.
VOID PlaceLabel(GuiNode *Label, const CONTROL_INFO *Control) {
  UINT16 Type = Control->ControlType;
  Label->WidgetClass = WIDGET_TEXT;
  // Only these types get an interactive label. Links and passwords get no value node in
  // BuildControlRow, so the label is the part of the row that can be acted on. For the other types
  // Interactive keeps the 0 of a new node.
  if (Type == CONTROL_TYPE_LINK || Type == CONTROL_TYPE_LINK_BUILTIN || Type == CONTROL_TYPE_PASSWORD ||
      Type == CONTROL_TYPE_ACTION) {
    Label->WidgetClass = WIDGET_TEXT_IMAGE;
    Label->NodeId = NODE_LABEL_SUBMENU;
    Label->Interactive = 1;
  } else if (IsSubtitle(Control)) {
    Label->NodeId = NODE_LABEL_SUBTITLE;
  } else if (Type == CONTROL_TYPE_TEXT) {
    Label->NodeId = NODE_LABEL_TEXT;
  } else if (Type == CONTROL_TYPE_CHECKBOX) {
    Label->NodeId = NODE_LABEL_CHECKBOX;
  } else if (Type == CONTROL_TYPE_ONE_OF) {
    Label->NodeId = NODE_LABEL_ONE_OF;
  } else {
    Label->NodeId = NODE_LABEL;
  }
}

// The row's node id by the kind of control it holds.
INT32 RowNodeId(const CONTROL_INFO *Control) {
  UINT16 Type = Control->ControlType;
  // The subtitle opcode is tested before the link types here, while PlaceLabel tests the link
  // types first; keep that in mind when adding a type to either.
  if (IsSubtitle(Control) || Type == CONTROL_TYPE_SUBTITLE || Type == CONTROL_TYPE_TEXT) return ADV_ROW_STATEMENT;
  if (Type == CONTROL_TYPE_DATE || Type == CONTROL_TYPE_TIME) return ADV_ROW_DATE_TIME;
  if (Type == CONTROL_TYPE_LINK || Type == CONTROL_TYPE_LINK_BUILTIN) return ADV_ROW_SUBMENU;
  return ADV_ROW_PLAIN;
}

// A text statement whose prompt is exactly ":--:" is drawn as a divider.
BOOLEAN IsDivider(const CONTROL_INFO *Control) {
  if (Control->ControlType != CONTROL_TYPE_TEXT) return FALSE;
  PoolPtr<CHAR16> Prompt(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle,
                                                    ControlPromptId(Control), NULL));
  // CompareStringN looks at four characters only, so the length test is what rejects a longer
  // prompt such as ":--:x". A prompt that cannot be fetched is no divider, and PoolPtr frees the
  // string on every path.
  return Prompt && StrLen(Prompt) == 4 && CompareStringN(Prompt, u":--:", 4) == 0;
}

// Makes an item that points at Control and a node that holds it. The node comes back unlinked, so
// the caller has to append it; with OwnsControl FALSE the control is borrowed and must outlive the
// node or be rebound.
GuiNode *EngineNode(UINT32 Class, INT32 NodeId, UINT32 SubKind, CONTROL_INFO *Control, BOOLEAN OwnsControl) {
  GuiItem *Item = NewGuiItem(GUI_ITEM_ENGINE, SubKind, Control, OwnsControl);
  GuiNode *Node = Item != NULL ? NewGuiNode(Class, NodeId) : NULL;
  // Node is NULL here for either failure, since no node is requested once the item could not be
  // made.
  if (Node == NULL) {
    FreeGuiItem(Item);
    return NULL;
  }
  Node->Item = Item;
  Item->DisplayState = GetNodeDisplayState(DISPLAY_NORMAL, Item);
  return Node;
}

// The refresh period of a value node from its control's refresh interval.
VOID SetRefreshPeriod(GuiItem *Item, const CONTROL_INFO *Control) {
  UINT8 Interval = (UINT8)CONTROL_REFRESH_BYTE(Control->Flags);
  // The divisions drop the remainder: an interval of 30 gives 6 for a date or time, 30 for an
  // action and 3 for the rest, while 7 gives 1, 7 and 0. The countdown then starts at a full
  // period.
  switch (Control->ControlType) {
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: Item->RefreshInterval = Interval / 5; break;
    case CONTROL_TYPE_ACTION: Item->RefreshInterval = Interval; break;
    default: Item->RefreshInterval = Interval / 10; break;
  }
  Item->RefreshCountdown = Item->RefreshInterval;
}

// A row's control is a copy of the list's template. A copy may carry another
// package's handle (a list of formsets), so the template's place on its page
// names it, not its handle.
BOOLEAN IsListCopyOf(const GuiItem *Item, const CONTROL_INFO *Template) {
  // Ownership tells the two kinds of row apart: rows of a dynamic list own a copied control,
  // whereas rows built by BuildControlItems borrow the page's record and can never match.
  if (Item == NULL || !Item->OwnsData || Item->Data == NULL) return FALSE;
  const CONTROL_INFO *Copy = (const CONTROL_INFO *)Item->Data;
  return ControlOpcode(Copy) != NULL && Copy->QuestionId == Template->QuestionId &&
         Copy->PageIndex == Template->PageIndex && Copy->ControlType == Template->ControlType &&
         Copy->SkippedOpcodes == Template->SkippedOpcodes;
}

// The row after which the rows of the page's control Index stand when it has
// none: the last row of the nearest control before it that has rows, else
// the form's back row, else none (the list's start).
GuiNode *RowBeforeControl(GuiNode *List, PAGE_INFO *Page, UINT32 Index) {
  // The test comes before the decrement, so the unsigned index cannot wrap: Index 3 visits 2, 1
  // and 0, and Index 0 visits nothing.
  for (UINT32 J = Index; J-- > 0;) {
    CONTROL_INFO *Before = GetPageControl(Page, J);
    GuiNode *Last = NULL;
    // The walk runs to the end of the list instead of stopping at the first match, because one
    // template can stand behind several rows and the last of them is wanted.
    for (GuiNode *Row = List->FirstChild; Row != NULL; Row = Row->NextSibling) {
      GuiItem *Item = ItemOf(Row);
      if (Before != NULL && Item != NULL && (Item->Data == Before || IsListCopyOf(Item, Before))) Last = Row;
    }
    if (Last != NULL) return Last;
  }
  // A first row whose item is not an engine item is the back row, which has to stay on top. NULL
  // tells MoveRunAfter to use the front.
  GuiNode *First = List->FirstChild;
  return First != NULL && !IsEngineItem(ItemOf(First)) ? First : NULL;
}

}  // namespace

VOID AppendControlRow(GuiNode *Parent, CONTROL_INFO *Control) {
  const UINT8 *Record = NULL;
  // A compare value of 0xFFFF marks the control as the template of a dynamic list. The template
  // gets no row of its own; BuildOptionList makes the rows.
  if (GetConditionCompareValue(Control, &Record) == 0xFFFF) {
    // BuildOptionList takes the address of a node pointer that it may move, so it is given a local
    // copy.
    GuiNode *At = Parent;
    BuildOptionList(&At, Control, 0, OPTION_LIST_APPEND);
    return;
  }
  BuildControlItems(Parent, Control);
}

// The row borrows the page's own record. After a re-parse RebindPageWidgets has to point the row
// and its children at the new record.
EFI_STATUS BuildControlItems(GuiNode *Parent, CONTROL_INFO *Control) {
  return BuildControlRow(Parent, Control, FALSE);
}

// Builds one row with its children in a fixed order: the arrow for links, then the label or
// divider, then the value. All engine nodes of the row share the same Control, but only the row's
// item may own it, so that it is freed once.
EFI_STATUS BuildControlRow(GuiNode *Parent, CONTROL_INFO *Control, BOOLEAN OwnsControl) {
  if (Parent == NULL || Control == NULL) return EFI_INVALID_PARAMETER;
  // The row.
  GuiNode *Row = EngineNode(WIDGET_LIST_BOX, RowNodeId(Control), SUB_QUESTION_ROW, Control, OwnsControl);
  if (Row == NULL) return EFI_OUT_OF_RESOURCES;
  Row->Interactive = 1;
  ItemOf(Row)->QuestionCallback = ShowControlHelp;
  AppendChildNode(Parent, Row);
  if (Control->ControlType == CONTROL_TYPE_LINK || Control->ControlType == CONTROL_TYPE_LINK_BUILTIN) {
    GuiNode *Arrow = NewGuiNode(WIDGET_TWO_ELEMENT, ADV_NODE_ARROW);
    // The arrow is an extra: when the pool runs out the row is still built, and no error is
    // returned for it.
    if (Arrow != NULL) {
      Arrow->Item = NewGuiItem(GUI_ITEM_GUI, 0, NULL, FALSE);
      if (Arrow->Item == NULL) Arrow->Item = GUI_NO_ITEM;
      AppendChildNode(Row, Arrow);
    }
  }
  // The label, or a divider in its place.
  BOOLEAN Divider = IsDivider(Control);
  // Starts as a plain text label; the branch below sets the final class and node id. Ownership is
  // FALSE even when the row owns the control.
  GuiNode *Label = EngineNode(WIDGET_TEXT, NODE_LABEL, SUB_LABEL, Control, FALSE);
  if (Label == NULL) return EFI_OUT_OF_RESOURCES;
  Label->TextFormat = TEXT_PLAIN;
  Label->EditFormat = EDIT_LENGTHS;
  if (Divider) {
    Label->WidgetClass = WIDGET_DIVIDER;
    Label->NodeId = ADV_NODE_DIVIDER;
  } else {
    PlaceLabel(Label, Control);
  }
  AppendChildNode(Row, Label);
  // The value, for every control that has one.
  UINT16 Type = Control->ControlType;
  // A divider has to be excluded by name, as its control is of the text type and would otherwise
  // receive a value node.
  if (IsSubtitle(Control) || Divider || Type == CONTROL_TYPE_LINK || Type == CONTROL_TYPE_LINK_BUILTIN ||
      Type == CONTROL_TYPE_PASSWORD)
    return EFI_SUCCESS;
  GuiNode *Value = EngineNode(WIDGET_TEXT, NODE_LABEL, SUB_VALUE, Control, FALSE);
  if (Value == NULL) return EFI_OUT_OF_RESOURCES;
  // A type MapControlToWidget does not know leaves this node as the plain text label it was
  // created as, merely not interactive.
  MapControlToWidget(Value, Control);
  SetRefreshPeriod(ItemOf(Value), Control);
  AppendChildNode(Row, Value);
  return EFI_SUCCESS;
}

// Picks text format, edit kind, widget class, node id and interactivity as one set and writes them
// together. The default case returns before the copy, so M is not read unfilled, and it changes
// nothing but Interactive. The node must already have its item, since a one-of stores its option
// list there.
VOID MapControlToWidget(GuiNode *Node, CONTROL_INFO *Control) {
  if (Node == NULL || Control == NULL) return;
  struct Mapping {
    UINT32 Text, Edit, Class;
    INT32 NodeId;
    UINT8 Interactive;
  } M;
  switch (Control->ControlType) {
    case CONTROL_TYPE_LINK:
    case CONTROL_TYPE_LINK_BUILTIN:
    case CONTROL_TYPE_ACTION: M = {TEXT_PLAIN, EDIT_LENGTHS, WIDGET_TEXT, NODE_LABEL_SUBMENU, 1}; break;
    case 2: M = {TEXT_PLAIN, EDIT_LENGTHS, WIDGET_TEXT, NODE_LABEL, 0}; break;
    case CONTROL_TYPE_TEXT: M = {TEXT_PLAIN, 0, WIDGET_TEXT, NODE_VALUE_TEXT, 0}; break;
    case CONTROL_TYPE_DATE: M = {108, EDIT_LENGTHS, WIDGET_DATE_EDIT, NODE_VALUE_DATE, 0}; break;
    case CONTROL_TYPE_TIME: M = {109, EDIT_LENGTHS, WIDGET_TIME_EDIT, NODE_VALUE_TIME, 0}; break;
    case CONTROL_TYPE_ONE_OF: M = {106, EDIT_OPTIONS, WIDGET_DROP_DOWN, NODE_VALUE_ONE_OF, 1}; break;
    case CONTROL_TYPE_CHECKBOX: M = {107, 0, WIDGET_TOGGLE, NODE_VALUE_CHECKBOX, 1}; break;
    case CONTROL_TYPE_NUMERIC: {
      // The runs of text formats and edit kinds by display base and width.
      UINT8 Base = NumericDisplayBase(Control);
      UINT32 Step = 0;
      switch (IfrGetQuestionWidth(ControlOpcode(Control))) {
        case 2: Step = 1; break;
        case 4: Step = 2; break;
        case 8: Step = 3; break;
        default: Step = 0; break;
      }
      // Step is an offset into a run of four consecutive values, one for each width of 1, 2, 4 and
      // 8 bytes. A signed 4-byte question gets text format 110 + 2 = 112, an unsigned 8-byte one
      // 101 + 3 = 104. The edit kinds are offset the same way, so each run must stay in width
      // order without gaps.
      BOOLEAN Signed = Base == NODE_NUMERIC_BASE_SIGNED;
      M = {(Signed ? 110U : 101U) + Step, (Signed ? (UINT32)EDIT_SIGNED_8 : (UINT32)EDIT_UNSIGNED_8) + Step,
           WIDGET_EDIT, NODE_VALUE_NUMERIC, 1};
      break;
    }
    case CONTROL_TYPE_PASSWORD: M = {114, EDIT_LENGTHS, WIDGET_EDIT, NODE_VALUE_PASSWORD, 1}; break;
    case CONTROL_TYPE_STRING: M = {TEXT_PLAIN, EDIT_LENGTHS, WIDGET_EDIT, NODE_VALUE_NUMERIC, 1}; break;
    default: Node->Interactive = 0; return;
  }
  Node->TextFormat = M.Text;
  Node->EditFormat = M.Edit;
  Node->WidgetClass = M.Class;
  Node->NodeId = M.NodeId;
  Node->Interactive = M.Interactive;
  // Runs after the fields are set and replaces any list the item already had, so mapping the same
  // node again does not pile up option lists.
  if (Control->ControlType == CONTROL_TYPE_ONE_OF) RebuildOptionList(ItemOf(Node));
}

// Fetches the options, then drops the old list, then builds the new one. If the fetch or an
// allocation fails the item ends with no list, not with a stale one.
VOID RebuildOptionList(GuiItem *Item) {
  CONTROL_INFO *Control = ItemControl(Item);
  if (Control == NULL) return;
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
  PoolPtr<UINT16> Ids;
  PoolPtr<UINT64> Values;
  UINT16 *IdArray = NULL;
  UINT64 *ValueArray = NULL;
  UINTN Count = 0;
  UINT8 Callback = 0;
  UINT16 Question = 0;
  EFI_STATUS Status = GetQuestionOptions(Control, &Handle, &IdArray, &ValueArray, &Count, &Callback, &Question);
  // Ownership is taken before the status is looked at, so arrays handed back are freed on the
  // early returns too.
  Ids.Reset(IdArray);
  Values.Reset(ValueArray);
  FreeOptionList(Item->Options);
  Item->Options = NULL;
  if (EFI_ERROR(Status)) return;
  // List->Count is 16 bits wide. Without the cap 65536 options would be stored as a count of 0;
  // with it the first 65535 are kept.
  if (Count > 0xFFFF) Count = 0xFFFF;
  OptionList *List = (OptionList *)AllocateZeroPool(sizeof(OptionList));
  // One entry more than Count keeps the request above zero bytes for a question without options
  // and leaves a zeroed entry after the last one.
  GuiOption *Options = List != NULL ? (GuiOption *)AllocateZeroPool((Count + 1) * sizeof(GuiOption)) : NULL;
  if (Options == NULL) {
    FreePool(List);
    return;
  }
  for (UINTN I = 0; I < Count; I++) Options[I] = {Ids[I], Values[I]};
  List->Count = (UINT16)Count;
  List->Options = Options;
  // GetQuestionOptions receives Handle by address, so the list records the handle as it stands
  // after the call, which need not be the control's own.
  List->HiiHandle = (UINT64)(UINTN)Handle;
  Item->Options = List;
}

// Renews only the rows that come from list templates; the rows of ordinary controls and their
// widgets' nodes stay. For each template the old copies are removed, new rows are appended at the
// end of the list and the run is then moved to the old place.
VOID RebuildPageControls(GuiNode *FormNode, PAGE_INFO *Page) {
  if (FormNode == NULL || Page == NULL) return;
  SetupPagesState &S = gSetupPages;
  S.DeletionList = FALSE;
  GuiNode *List = FindFocusableNode(FormNode);
  if (List == NULL) return;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    if (Control == NULL) continue;
    // Tested before ordinary controls are skipped, so any control on the page that uses one of the
    // two variables marks it as a deletion list. The flag was cleared on entry and describes the
    // form last rebuilt.
    if (Control->VariableIndex == VAR_INDEX_BOOT_DELETION || Control->VariableIndex == VAR_INDEX_DRIVER_DELETION)
      S.DeletionList = TRUE;
    const UINT8 *Record = NULL;
    if (GetConditionCompareValue(Control, &Record) != 0xFFFF) continue;
    // The rows of the list go, and new ones take their place.
    GuiNode *Anchor = NULL;
    BOOLEAN Removed = FALSE;
    for (GuiNode *Row = List->FirstChild; Row != NULL;) {
      // Read before the row can be destroyed, as DestroyNodeTree frees the links the loop would
      // follow.
      GuiNode *NextRow = Row->NextSibling;
      if (IsListCopyOf(ItemOf(Row), Control)) {
        // Only the first removed row sets the anchor: its predecessor is not part of the list and
        // survives. The anchor may rightly be NULL when that row was the first, which is why
        // Removed is kept as a separate flag.
        if (!Removed) Anchor = Row->PrevSibling;
        Removed = TRUE;
        // DestroyNodeTree does not touch widgets, so they have to be released while the row still
        // exists.
        ReleaseNodeWidgets(Row);
        DestroyNodeTree(Row);
      }
      Row = NextRow;
    }
    if (!Removed) Anchor = RowBeforeControl(List, Page, I);
    // New rows are appended at the end, then moved to where the old ones stood.
    GuiNode *LastBefore = List->FirstChild;
    while (LastBefore != NULL && LastBefore->NextSibling != NULL) LastBefore = LastBefore->NextSibling;
    GuiNode *At = List;
    BuildOptionList(&At, Control, 0, OPTION_LIST_APPEND);
    // What follows the former last row is new. With rows A and B left and A as anchor, appending
    // N1 and N2 gives A B N1 N2, and moving the run from N1 behind A gives A N1 N2 B.
    GuiNode *FirstNew = LastBefore != NULL ? LastBefore->NextSibling : List->FirstChild;
    // No move is needed when the anchor was already the last row. That also covers a list that was
    // empty, where both are NULL.
    if (FirstNew != NULL && Anchor != LastBefore) MoveRunAfter(List, FirstNew, Anchor);
    // An unchanged empty list keeps the form's widgets, and with them its focus.
    if (!Removed && FirstNew == NULL) continue;
    StyleNewFormRows(List);
    // Also reached when rows were removed and none were added, since the old rows' widgets are
    // gone then as well.
    RaiseDirty(List, DIRTY_REBUILD);
    // The focused row went with the old widgets: the form's remembered control takes it back.
    gAdvancedMode.RestoreFocus = TRUE;
  }
}

// Walks the existing trees and replaces their pointers into the setup data with those of the new
// page list. Nodes are matched to controls by position, so rows and controls must be in the same
// order.
VOID EFIAPI RebindPageWidgets(const SETUP_OFFSET_TABLE *PageList) {
  if (PageList == NULL) return;
  for (UINT32 P = 0; P < PageList->Count; P++) {
    PAGE_INFO *Page = (PAGE_INFO *)(gSetupData.Base + OffsetTableEntry(PageList, P));
    if (Page->HiiHandle == 0) continue;
    GuiNode *Form = FindTabNodeByPageIndex(P);
    GuiItem *FormItem = ItemOf(Form);
    // The position in the page list alone does not identify a form: a node whose page index or
    // form id differs is left as it is.
    if (FormItem == NULL || FormItem->PageIndex != Page->PageIndex || FormItem->FormId != Page->FormId) continue;
    FormItem->Data = Page;
    GuiNode *List = FindFocusableNode(Form);
    GuiItem *ListItem = ItemOf(List);
    if (ListItem == NULL || ListItem->SubKind != SUB_QUESTION_LIST) continue;
    ListItem->Data = Page;
    // The back row keeps a page pointer inside its own data, apart from the one in the list's
    // item, so both have to be renewed.
    if (List->FirstChild != NULL && ItemOf(List->FirstChild) != NULL &&
        ItemOf(List->FirstChild)->SubKind == SUB_FORM_PATH)
      ((BackRowData *)ItemOf(List->FirstChild)->Data)->Page = Page;
    // The rows in step with the page's controls.
    GuiNode *Row = List->FirstChild;
    for (UINT32 I = 0; I < Page->ControlCount && Row != NULL; I++) {
      CONTROL_INFO *Control = GetPageControl(Page, I);
      // Skips rows that stand for no control, such as the back row, so that they do not use up a
      // control of the page.
      while (Row != NULL && (ItemOf(Row) == NULL || ItemOf(Row)->SubKind != SUB_QUESTION_ROW ||
                             !IsEngineItem(ItemOf(Row))))
        Row = Row->NextSibling;
      if (Row == NULL || Control == NULL) break;
      const UINT8 *Record = NULL;
      if (GetConditionCompareValue(Control, &Record) == 0xFFFF) {
        // Rebinding starts at the row after the one passed in, hence the step back.
        // BuildOptionList then moves At past the list's rows, and the walk resumes from there with
        // the next control.
        GuiNode *At = Row->PrevSibling != NULL ? Row->PrevSibling : Row;
        BuildOptionList(&At, Control, 0, OPTION_LIST_REBIND);
        Row = At;
        continue;
      }
      GuiItem *RowItem = ItemOf(Row);
      if (RowItem->OwnsData) {
        // A dynamic row standing where a parsed control now is keeps its copy.
        Row = Row->NextSibling;
        continue;
      }
      RowItem->Data = Control;
      // The children hold their own copy of the pointer. The arrow of a link has a GUI item
      // without a control and is passed over.
      for (GuiNode *C = Row->FirstChild; C != NULL; C = C->NextSibling)
        if (IsEngineItem(ItemOf(C))) ItemOf(C)->Data = Control;
      Row = Row->NextSibling;
    }
  }
}

PAGE_INFO *FindFormById(UINT16 FormId) {
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->FormId != FormId) continue;
    FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
    // A page without a formset record cannot be shown to belong to the setup formset and is passed
    // over, unlike in FindFormByIdAndGuid.
    if (Formset != NULL && CompareMem(&Formset->FormsetGuid, &kSetupFormset, sizeof(EFI_GUID)) == 0) return Page;
  }
  return NULL;
}

PAGE_INFO *FindFormByIdAndGuid(const FormKeyRecord *Key) {
  if (Key == NULL) return NULL;
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    // The key holds the form id in 64 bits, of which only the low 16 are compared.
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->FormId != (UINT16)Key->FormId) continue;
    FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
    if (Formset == NULL || CompareMem(&Formset->FormsetGuid, &Key->FormsetGuid, sizeof(EFI_GUID)) == 0) return Page;
  }
  return NULL;
}

EFI_STATUS LeaveCurrentForm(VOID) {
  GuiNode *Form = FindTabNodeByPageIndex(gVariableStore.CurrentPageIndex);
  PAGE_INFO *Page = Form != NULL ? (PAGE_INFO *)ItemOf(Form)->Data : NULL;
  // Without a form node or a page behind it there is nothing to leave, and no question is shown.
  if (Page == NULL) return EFI_UNSUPPORTED;
  if (Page->ParentPageIndex > 1) {
    GoToFormByFormId(Page->ParentPageIndex);
    return EFI_UNSUPPORTED;
  }
  // EFI_SUCCESS means only that the question was put; setup has not been left when this returns.
  gFrontEndLinks.ShowConfirmation(STR_EXIT_WITHOUT_SAVING_TITLE, STR_EXIT_WITHOUT_SAVING_TEXT,
                                  ACTION_LEAVE_ADVANCED_MODE);
  return EFI_SUCCESS;
}

VOID LeaveSetupCleanup(VOID) {
  SetupPagesState &S = gSetupPages;
  // 1.
  HideFirmwareCursor();
  // 2. Leaving setup puts back the language of entry.
  UINT64 Size = 0;
  PoolPtr<CHAR8> Current((CHAR8 *)GetCachedVariableCopy(VAR_INDEX_LANGUAGE, &Size));
  CHAR8 Code[LANGUAGE_CODE_SIZE] = {};
  // Code starts zeroed, so a shorter language code is padded with zeros and the comparison below
  // can cover the whole array, SavedLanguage being zero-filled in the same way.
  if (Current) CopyMem(Code, Current, Size < sizeof Code ? (UINTN)Size : sizeof Code);
  // An empty SavedLanguage means no language was taken at entry, so there is nothing to put back.
  // The pages are refreshed after the language is set, so that they pick up the restored one.
  if (S.SavedLanguage[0] != 0 && CompareMem(Code, S.SavedLanguage, sizeof Code) != 0) {
    SetFetcherLanguage(S.SavedLanguage);
    RefreshMainPages();
  }
}

namespace {
UINTN ShowButtonConfirmation(VOID *Argument, UINT16 Title, UINT16 Text, UINT32 Code) {
  // Hover and leave only show the button's state.
  if (Argument != NULL) return 0;
  gFrontEndLinks.ShowConfirmation(Title, Text, Code);
  return 0;
}
}  // namespace

// This and the next two handlers differ only in their strings and action code. The item is not
// used, and a non-NULL Argument means a hover or leave event, for which no question is asked.
UINTN EFIAPI OnLoadPreviousValuesButton(GuiItem *, VOID *Argument) {
  return ShowButtonConfirmation(Argument, STR_LOAD_PREVIOUS_TITLE, STR_LOAD_PREVIOUS_TEXT, ACTION_LOAD_PREVIOUS);
}
UINTN EFIAPI OnLoadOptimizedDefaultsButton(GuiItem *, VOID *Argument) {
  return ShowButtonConfirmation(Argument, STR_LOAD_DEFAULTS_TITLE, STR_LOAD_DEFAULTS_TEXT, ACTION_LOAD_DEFAULTS);
}
UINTN EFIAPI OnSaveAndExitButton(GuiItem *, VOID *Argument) {
  return ShowButtonConfirmation(Argument, STR_SAVE_AND_EXIT_TITLE, STR_SAVE_AND_EXIT_TEXT, ACTION_SAVE_AND_EXIT);
}

// Clearing the flag has a second effect: EnterSetupGui loads the setup data again at its next
// call, because it loads only while the flag is FALSE.
BOOLEAN TakeEngineCleanupRequest(VOID) {
  BOOLEAN Requested = gSetupPages.FirstEntryDone;
  gSetupPages.FirstEntryDone = FALSE;
  return Requested;
}

namespace {

// 3. of EnterSetupGui: the setup data of a run, loaded once.
BOOLEAN LoadSetupData() {
  SetupPagesState &S = gSetupPages;
  // 1.-2.
  *gFrontEndLinks.EnterSetup = 0;
  EnterSetupOnce();
  EFI_STATUS Status = gStoreExternals.ParseAllFormsets();
  // A FALSE return leaves FirstEntryDone unset, so the next entry tries the load again from the
  // start.
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "Setup: the forms could not be parsed: %r\n", Status);
    return FALSE;
  }
  // 3.-5.
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_OPEN);
  Status = InitSetupDefaults();
  // The cache is filled only once the defaults exist, since it is given the standard defaults. A
  // failure of either step ends in the same error branch.
  if (!EFI_ERROR(Status)) Status = InitVariableCache(&gVariableStore.StdDefaults);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "Setup: the setup variables could not be loaded: %r\n", Status);
    FreeVariableReadCopies();
    return FALSE;
  }
  // Comes after the cache is loaded, whereas the form-open callbacks run before it; both orders
  // matter to callbacks that read or change values.
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_RETRIEVE);
  // 6.
  UINT64 Size = 0;
  PoolPtr<CHAR8> Language((CHAR8 *)GetCachedVariableCopy(VAR_INDEX_LANGUAGE, &Size));
  // Taken only while empty, so a later load does not replace the language of the first entry. A
  // value of 20 bytes or more is cut to 19, which leaves the last byte as the terminating zero.
  if (S.SavedLanguage[0] == 0 && Language)
    CopyMem(S.SavedLanguage, Language, Size < sizeof S.SavedLanguage ? (UINTN)Size : sizeof S.SavedLanguage - 1);
  if (Language)
    CopyMem(gNavigation.LanguageCode, Language,
            Size < sizeof gNavigation.LanguageCode ? (UINTN)Size : sizeof gNavigation.LanguageCode);
  // 7.-8.
  FreeVariableReadCopies();
  InvokeHook(HOOK_SETUP_DATA_LOADED, HookNoOperation);
  InvokeHook(HOOK_SETUP_DATA_LOADED_LATE, HookNoOperation);
  // 9.
  UINT32 ResetIndex = 0;
  if (FindResetFlagVariable(&ResetIndex) != NULL) {
    UINT16 Zero = 0;
    SetVariableValueQuiet(ResetIndex, 0, sizeof Zero, &Zero);
  }
  // 10. The values at entry are taken once per driver.
  const SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  // The copy is made only when none exists, so later loads keep the values the first entry found.
  // If the array cannot be allocated, setup goes on without entry values.
  if (S.EntryValues.Entries == NULL && Cache.Entries != NULL && Cache.Count != 0) {
    S.EntryValues.Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool(Cache.Count * sizeof(SETUP_VARIABLE_ENTRY));
    if (S.EntryValues.Entries != NULL) {
      S.EntryValues.Count = Cache.Count;
      for (UINT32 I = 0; I < Cache.Count; I++) {
        const SETUP_VARIABLE_ENTRY &E = Cache.Entries[I];
        if (E.Buffer == NULL || E.Size == 0) continue;
        S.EntryValues.Entries[I].Buffer = AllocateCopyPool((UINTN)E.Size, E.Buffer);
        // The size follows the buffer: an entry whose copy failed reads as empty, not as a size
        // with no data behind it.
        S.EntryValues.Entries[I].Size = S.EntryValues.Entries[I].Buffer != NULL ? E.Size : 0;
      }
    }
  }
  // 11.
  gFrontEndLinks.InitBoardInfo();
  gFrontEndLinks.InitJxModePage();
  InitAdvancedModePage();
  // 12.
  UINTN FavSize = 0;
  PoolPtr<UINT8> DeletedAll((UINT8 *)GetVariableAlloc(CHECK_FAV_DEL_ALL_NAME, &kCheckFavDelAll, NULL, &FavSize));
  // Favorites are synchronised unless the variable exists and its first byte is nonzero; a missing
  // or empty variable counts as zero. The favorites are loaded in either case, after any
  // synchronising.
  if (!DeletedAll || FavSize < 1 || DeletedAll[0] == 0) gFrontEndLinks.SyncFavoritesWithControls();
  gFrontEndLinks.LoadFavorites();
  return TRUE;
}

// The cached Setup variable's byte that asks for JX Mode.
BOOLEAN JxModeAtEntry() {
  UINT32 Count = GetVariableCount();
  for (UINT32 I = 0; I < Count; I++) {
    const VARIABLE_INFO *Info = GetVariableInfo(I);
    // The length test makes the name match exact, as the comparison covers five characters and
    // would accept a longer name that begins with "Setup".
    if (Info == NULL || CompareMem(&Info->VendorGuid, &kSetupVariable, sizeof(EFI_GUID)) != 0 ||
        StrLen(Info->Name) != 5 || CompareStringN(Info->Name, u"Setup", 5) != 0)
      continue;
    UINT8 Byte = 0;
    // The first matching variable decides. A byte that cannot be read counts as no request for JX
    // Mode.
    return !EFI_ERROR(GetVariableValue(I, SETUP_JX_MODE_OFFSET, 1, &Byte, FALSE)) && Byte != 0;
  }
  return FALSE;
}

}  // namespace

VOID EFIAPI EnterSetupGui(VOID) {
  SetupPagesState &S = gSetupPages;
  NavigationState &N = gNavigation;
  // 1.
  UINTN Size = 0;
  PoolPtr<UINT8> Items((UINT8 *)GetVariableAlloc(BOARD_ITEM_CONTROL_NAME, &kBoardItemControl, NULL, &Size));
  // A missing or too short variable leaves the byte kept from an earlier entry unchanged.
  if (Items && Size > BOARD_FEATURE_BYTE) S.BoardFeatureByte = Items[BOARD_FEATURE_BYTE];
  // 2.
  ShowPage(&gGraphicalSetup.BlankPageNode, NULL);
  // 3.
  if (!S.FirstEntryDone && !LoadSetupData()) return;
  // 4.
  S.FirstEntryDone = TRUE;
  // 5. A board without the start form starts at its first tab instead.
  GuiNode *Root = AdvancedModeRoot();
  // The setup data is already marked as loaded at this point, so a later call goes straight to
  // this step, and TakeEngineCleanupRequest still reports the load.
  if (Root == NULL) return;
  GuiNode *Form = FindTabNodeByFormId(S.StartFormId);
  if (Form == NULL) {
    Form = FirstTabFormNode();
    // The substitute is stored, not just used, because the tab selection and the shown tab below
    // go by StartFormId; later entries start there too.
    if (Form != NULL) S.StartFormId = ItemOf(Form)->FormId;
  }
  N.CurrentPage = Root;
  N.CurrentItem = ItemOf(Root);
  N.CurrentFormNode = Form;
  // With no form at all the page is still shown, but the page index and form id of the last form
  // stay as they were.
  if (Form != NULL) {
    gVariableStore.CurrentPageIndex = ItemOf(Form)->PageIndex;
    SetShownPageIndex(ItemOf(Form)->PageIndex);
    N.CurrentFormId = ItemOf(Form)->FormId;
  }
  ShowPage(Root, NULL);
  ClearTabHighlights();
  SelectTopMenuTab(S.StartFormId);
  // 6.
  CElement *FormElement = NodeElement(Form);
  if (FormElement != NULL) {
    FormElement->SetVisible(TRUE);
    FormElement->BringToFront();
    gAdvancedMode.ShownTabFormId = S.StartFormId;
    CElement *First = CElement::FindFirstFocusable(FormElement);
    CGuiManager *Gui = GetGuiManager();
    if (First != NULL && Gui != NULL) Gui->SetFocusElement(First);
  }
  // 7.
  S.JxModeReturnItem = N.CurrentItem;
  // 8.
  if (JxModeAtEntry()) gFrontEndLinks.ShowJxModePage();
}

VOID ReleaseSetupPages(VOID) {
  ReleaseAdvancedMode();
  // The pointer refers to an item of the trees just released, so it must not outlive them.
  gSetupPages.JxModeReturnItem = NULL;
  gSetupPages.DeletionList = FALSE;
}

VOID EFIAPI ResetSetupPagesState(VOID) {
  ReleaseSetupPages();
  // Has to come before the assignment below, which would overwrite the only pointers to the copied
  // values. That assignment also sets the start form back to FORM_ID_START and empties the saved
  // language, so the next load takes both afresh.
  FreeVariableArray(&gSetupPages.EntryValues);
  gSetupPages = SetupPagesState{};
}
