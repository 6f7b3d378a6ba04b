// Page 5 of the demo: more controls. A boot-priority strip that the mouse
// reorders, a drop-down, date and time edits, the clock, a progress bar and
// a dial, over one page container whose focus the arrows move. What the
// live controls report shows in markers, a swatch and bars that the tests
// read from the screen. Freestanding, like the rest of the scene.
#include "DemoPages.h"
#include "toolkit/GuiManager.h"
#include "toolkit/widgets/ClockDisplay.h"
#include "toolkit/widgets/DateTimeEdit.h"
#include "toolkit/widgets/DropDown.h"
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/ProgressBarControl.h"
#include "toolkit/widgets/ReorderContainers.h"
#include "toolkit/widgets/ScaleControl.h"
#include "toolkit/widgets/WidgetValues.h"

namespace sim::demo {

// Builds a page of live controls and turns what they report into colours and widths on the screen.
// BuildControlsPage allocates this struct, publishes it in gControls and fills it helper by
// helper. ControlsEvent, the callback the controls share, finds the page through gControls and
// updates the markers, the swatch or the date bars. ShowControlsPage needs a fully built page and
// enters its controls for focus; LeaveControlsPage empties the focus chains. FreeControlsPage
// deletes the struct but no widget, since the pointers here are borrowed.
struct ControlsPage {
  CPageContainer *Page = nullptr;
  CScrollContainer *Strip = nullptr;
  CDropDown *Choice = nullptr;
  CDateEdit *Date = nullptr;
  CTimeEdit *Time = nullptr;
  CClockDisplay *Clock = nullptr;
  CPanelView *Markers[kStripItems] = {};
  CPanelView *Swatch = nullptr;
  CPanelView *Bars[3] = {};
  // Ids count from 1, so id 3 has the colour kStripColours[2]. The strip's data record points at
  // this array instead of copying it.
  UINT16 Ids[kStripItems] = {1, 2, 3, 4};
};

namespace {

ControlsPage *gControls = nullptr;

// SetCommandId gives these numbers to the controls, and ControlsEvent gets them back as Command to
// tell the senders apart.
enum ControlsCommand : UINT64 { kStripCommand = 11, kChoiceCommand = 12, kDateCommand = 13, kTimeCommand = 14 };

const CHAR16 *const kStripNames[kStripItems] = {u"SATA disk", u"USB stick", u"Network", u"UEFI shell"};
const CHAR16 *const kChoices[3] = {u"Disabled", u"Enabled", u"Auto"};

VOID Place(CWidget *W, const Box &B) {
  CElement *E = W->GetElement();
  E->SetX(B.X);
  E->SetY(B.Y);
  E->SetWidth(B.W);
  E->SetHeight(B.H);
}

CHAR16 *PoolCopy(const CHAR16 *Text) {
  UINT32 N = Length(Text);
  CHAR16 *Copy = (CHAR16 *)ToolkitAllocate((N + 1) * sizeof(CHAR16));
  // This allocation is not zeroed, so the terminator is copied along as character N + 1.
  if (Copy != nullptr) ToolkitCopyMem(Copy, Text, (N + 1) * sizeof(CHAR16));
  return Copy;
}

// SetData takes a pointer, so even a single index needs a pool cell of its own.
INT16 *PoolIndex(INT16 I) {
  INT16 *B = (INT16 *)ToolkitAllocate(sizeof(INT16));
  if (B != nullptr) *B = I;
  return B;
}

VOID *PoolTime(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute) {
  // Zeroed, so the seconds, nanoseconds, time zone and daylight fields that are not set below are
  // 0.
  EFI_TIME *T = (EFI_TIME *)ToolkitAllocateZero(sizeof(EFI_TIME));
  if (T != nullptr) {
    T->Year = Year;
    T->Month = Month;
    T->Day = Day;
    T->Hour = Hour;
    T->Minute = Minute;
  }
  return T;
}

VOID ShowDate(const EFI_TIME *T) {
  if (gControls == nullptr || T == nullptr) return;
  // The year counts from 2000 to keep its bar short: 9 March 2024 gives 9, 3 and 24.
  INT32 Values[3] = {T->Day, T->Month, (INT32)T->Year - 2000};
  // Each value is multiplied by its bar's scale, with a width of at least 1, so the year 2000
  // still shows a line. Bars that do not exist yet are passed over.
  for (int I = 0; I < 3; I++)
    if (gControls->Bars[I] != nullptr)
      gControls->Bars[I]->GetElement()->SetWidth(ToolkitMax(1, Values[I] * kDateBarScale[I]));
}

UINTN EFIAPI ControlsEvent(UINT64 Command, WIDGET_EVENT *Event, VOID *Extra) {
  ControlsPage *C = gControls;
  // Only activations that carry data go on. What Extra points at depends on the command: an array
  // of ids, a UINT32 index or an EFI_TIME.
  if (Event == nullptr || C == nullptr || Event->Kind != WidgetEventActivate || Extra == nullptr) return 0;
  switch (Command) {
    case kStripCommand: {
      // The markers take the colours of the ids in the order reported.
      const UINT16 *Ids = (const UINT16 *)Extra;
      for (int I = 0; I < kStripItems; I++) {
        UINT16 Id = Ids[I];
        // An id outside 1 to kStripItems would index beyond the colours; its marker keeps the
        // colour it had. For the order 3, 1, 2, 4 the first marker takes the colour of id 3.
        if (Id < 1 || Id > kStripItems || C->Markers[I] == nullptr) continue;
        C->Markers[I]->Fill = Opaque(kStripColours[Id - 1]);
        C->Markers[I]->GetElement()->Invalidate();
      }
      break;
    }
    case kChoiceCommand: {
      UINT32 Index = *(const UINT32 *)Extra;
      // Checked before the index is narrowed to INT16 and used on the three colours.
      if (Index >= 3) break;
      // The front end stores the choice; the field then shows it.
      C->Choice->SetData(PoolIndex((INT16)Index));
      C->Swatch->Fill = Opaque(kChoiceColours[Index]);
      C->Swatch->GetElement()->Invalidate();
      break;
    }
    case kDateCommand: {
      // The front end stores the new date; the field then shows it.
      ShowDate((const EFI_TIME *)Extra);
      // The field gets a pool copy of its own, as Extra belongs to the sender. The bars are
      // already updated by now, so they follow the new date even when this allocation fails.
      EFI_TIME *Copy = (EFI_TIME *)ToolkitAllocate(sizeof(EFI_TIME));
      if (Copy == nullptr) break;
      ToolkitCopyMem(Copy, Extra, sizeof(EFI_TIME));
      C->Date->SetData(Copy);
      break;
    }
    default: break;
  }
  return 0;
}

bool BuildStrip(ControlsPage *C, CElement *Host) {
  C->Strip = CScrollContainer::Create(Host);
  if (C->Strip == nullptr) return false;
  Place(C->Strip, kStrip);
  C->Strip->GetElement()->SetBackgroundColor(Opaque(0x243242));
  C->Strip->GetElement()->SetAcceptsInput(TRUE);
  C->Strip->SetCommandId(kStripCommand);
  C->Strip->SetCallback(ControlsEvent);
  // A horizontal list: its items move only along it.
  static UINT32 Buffer[64];
  // Lays out a linked attribute list by hand in the static buffer, which stays valid after the
  // return. The nodes lie 32 bytes apart, so the four take 128 of the 256 bytes; a node's header
  // and its 4-byte value must fit into 32.
  AttributeNode *Nodes[4];
  const UINT32 Attr[4][2] = {{340, 1}, {346, (UINT32)kStripStart}, {347, (UINT32)kStripGap}, {0, 0}};
  UINT8 *Raw = (UINT8 *)Buffer;
  for (int I = 0; I < 4; I++) {
    Nodes[I] = (AttributeNode *)(Raw + I * 32);
    Nodes[I]->AttributeId = Attr[I][0];
    Nodes[I]->Size = 4;
    // Links the nodes at offsets 0, 32, 64 and 96; the last one, with id 0, ends the list.
    Nodes[I]->Next = I < 3 ? (AttributeNode *)(Raw + (I + 1) * 32) : nullptr;
    ToolkitCopyMem(Nodes[I]->Value(), &Attr[I][1], 4);
  }
  C->Strip->ApplyAttributes(Nodes[0]);
  for (int I = 0; I < kStripItems; I++) {
    CTextImageControl *Item = CTextImageControl::Create(C->Strip->GetChildHost());
    if (Item == nullptr) return false;
    CElement *E = Item->GetElement();
    E->SetWidth(kStripItemW);
    E->SetHeight(kStripItemH);
    // Centres the item across the strip: a height of 80 with items of 60 gives 10.
    E->SetY((kStrip.H - kStripItemH) / 2);
    E->SetBackgroundColor(Opaque(kStripColours[I]));
    Item->BackgroundColours[RowNormal] = Opaque(kStripColours[I]);
    Item->TextColours[RowNormal] = 0xFFFFFFFF;
    Item->Text->GetElement()->SetHAlign(AlignCentre);
    Item->Text->GetElement()->SetVAlign(AlignCentre);
    Item->SetValueType(ValueString);
    Item->SetData(PoolCopy(kStripNames[I]));
    Item->UpdateStateColors();
  }
  // Runs once, after all items have been added with their sizes.
  C->Strip->Content->DoLayout();
  // The record names the number of items and the address of C->Ids, so C has to live as long as
  // the strip uses it.
  ReorderIdRecord *Record = (ReorderIdRecord *)ToolkitAllocateZero(sizeof(ReorderIdRecord));
  if (Record == nullptr) return false;
  *Record = {REORDER_LIST_RECORD, kStripItems, C->Ids};
  C->Strip->SetData(Record);
  // The markers start in the colours of ids 1 to 4, which matches the initial order in Ids.
  for (int I = 0; I < kStripItems; I++) {
    C->Markers[I] = CPanelView::Create(Host, Opaque(kStripColours[I]), kOrderMarkers[I]);
    if (C->Markers[I] == nullptr) return false;
  }
  return true;
}

bool BuildChoice(ControlsPage *C, CElement *Host) {
  C->Choice = CDropDown::Create(Host);
  if (C->Choice == nullptr) return false;
  Place(C->Choice, kDropDown);
  CDropDown *D = C->Choice;
  D->TextColours[RowNormal] = 0xFFE0E8F0;
  D->TextColours[RowFocused] = 0xFFFFE060;
  D->StateFill[RowNormal] = 0xFF2A3A4C;
  D->StateFill[RowFocused] = D->StateFill[RowHoverFocused] = 0xFF3A5A80;
  D->Button->GetElement()->SetWidth(24);
  D->Button->GetElement()->SetHeight(24);
  D->Button->GetElement()->SetFill(TRUE);
  // The same fill in three states, so the button keeps its colour under focus and pointer.
  D->Button->StateFill[RowNormal] = D->Button->StateFill[RowFocused] = D->Button->StateFill[RowHover] = 0xFFF08040;
  D->Button->UpdateStateColors();
  D->List->TextColours[RowNormal] = 0xFFE0E8F0;
  D->List->TextColours[RowFocused] = 0xFFFFE060;
  D->List->BackgroundColours[RowFocused] = 0xFF3A5A80;
  D->SetCommandId(kChoiceCommand);
  D->SetCallback(ControlsEvent);
  D->SetValueType(ValueStringAlt);
  D->SetValueKind(ValueKindFlagged);
  // The list value and its entries are separate pool blocks, and each entry gets its own copy of
  // its text.
  ListValue *V = (ListValue *)ToolkitAllocateZero(sizeof(ListValue));
  if (V == nullptr) return false;
  V->Count = 3;
  V->Entries = (ListEntry *)ToolkitAllocateZero(sizeof(ListEntry) * 3);
  if (V->Entries == nullptr) return false;
  for (int I = 0; I < 3; I++) {
    V->Entries[I].ValueType = ValueString;
    V->Entries[I].Data = PoolCopy(kChoices[I]);
  }
  D->SetValue(V);
  D->ApplyAttributes(nullptr);
  // Selects entry 0 after the list has been set; the swatch below starts with the colour of the
  // same entry.
  D->SetData(PoolIndex(0));
  D->SetFocusable(TRUE);
  D->UpdateStateColors();
  C->Swatch = CPanelView::Create(Host, Opaque(kChoiceColours[0]), kChoiceSwatch);
  return C->Swatch != nullptr;
}

// Serves both the date and the time editor, so the two classes must offer the same member names.
// It returns nullptr when the widget cannot be created.
template <class T> T *BuildDateTime(CElement *Host, const Box &B, UINT64 Command, UINT32 ValueType) {
  T *E = T::Create(Host);
  if (E == nullptr) return nullptr;
  Place(E, B);
  E->TextColours[RowNormal] = 0xFFE0E8F0;
  E->TextColours[RowFocused] = 0xFFFFE060;
  E->GetElement()->SetBackgroundColor(0xFF2A3A4C);
  E->SetCommandId(Command);
  E->SetCallback(ControlsEvent);
  E->SetValueType(ValueType);
  // The editor's rows size themselves: up buttons, fields, down buttons, Set and Cancel.
  E->GetElement()->SetAutoHeight(TRUE);
  E->LayoutStartX = 4;
  E->LayoutStartY = 4;
  E->HorizontalGap = kDateGap;
  E->VerticalGap = 4;
  for (CElement *F : E->FieldElements) {
    F->SetWidth(kDateFieldW);
    F->SetHeight(kDateFieldH);
    F->SetBackgroundColor(0xFF1E2A38);
  }
  for (UINT32 I = 0; I < 8; I++) {
    CElement *Button = E->Buttons[I]->GetElement();
    // Buttons below DateButtonOk step a field up or down and are as wide as the field; the others
    // are Set and Cancel.
    BOOLEAN Step = I < DateButtonOk;
    // Set and Cancel share the width that three gaps leave: with a box of 320 and gaps of 8, each
    // gets (320 - 24) / 2 = 148.
    Button->SetWidth(Step ? kDateFieldW : (B.W - 3 * kDateGap) / 2);
    Button->SetHeight(Step ? kDateButtonH : kDateFieldH);
    Button->SetBackgroundColor(Step ? 0xFF3A5A80 : 0xFF30465E);
    E->Buttons[I]->TextColours[RowNormal] = 0xFFFFFFFF;
  }
  E->ApplyAttributes(nullptr);
  // Sets the box's height again, after the automatic height was switched on and the attributes
  // were applied.
  E->GetElement()->SetHeight(B.H);
  // Both editors start from the same moment. Its date equals the one BuildReadOuts shows in the
  // bars, so the two agree before the first edit; change them together.
  E->SetData(PoolTime(2024, 3, 9, 14, 5));
  E->SetFocusable(TRUE);
  E->UpdateStateColors();
  return E;
}

bool BuildReadOuts(ControlsPage *C, CElement *Host) {
  C->Clock = CClockDisplay::Create(Host);
  if (C->Clock == nullptr) return false;
  Place(C->Clock, kClock);
  C->Clock->GetElement()->SetBackgroundColor(0xFF2A3A4C);
  C->Clock->ApplyAttributes(nullptr);
  CProgressBarControl *Bar = CProgressBarControl::Create(Host);
  if (Bar == nullptr) return false;
  Place(Bar, kProgress);
  UINT32 *Value = (UINT32 *)ToolkitAllocate(sizeof(UINT32));
  if (Value == nullptr) return false;
  *Value = kProgressValue;
  Bar->SetData(Value, 100);
  CScaleControl *Dial = CScaleControl::Create(Host);
  if (Dial == nullptr) return false;
  Place(Dial, kDial);
  Dial->GetElement()->SetBackgroundColor(0xFFE8ECF0);
  Dial->StartAngle = 0;
  Dial->EndAngle = 270;
  Dial->SetValueType(ValueUInt16);
  // The size of this cell must fit the ValueUInt16 type set above.
  UINT16 *DialValue = (UINT16 *)ToolkitAllocate(sizeof(UINT16));
  if (DialValue == nullptr) return false;
  *DialValue = kDialValue;
  Dial->SetData(DialValue);
  for (int I = 0; I < 3; I++) {
    Box B = kDateBars[I];
    // The table's width is replaced by 1, as ShowDate sets the real one below.
    B.W = 1;
    C->Bars[I] = CPanelView::Create(Host, Opaque(kDateBarColour), B);
    if (C->Bars[I] == nullptr) return false;
  }
  // Filled by position: year, month, day, then zeros, since ShowDate reads only those three.
  EFI_TIME Start = {2024, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0};
  ShowDate(&Start);
  return true;
}

}  // namespace

ControlsPage *BuildControlsPage(CElement *Layer) {
  ControlsPage *C = new ControlsPage();
  if (C == nullptr) return nullptr;
  // Must come before the helpers: BuildReadOuts calls ShowDate, which reads gControls and would
  // otherwise return and leave the bars 1 pixel wide.
  gControls = C;
  C->Page = CPageContainer::Create(Layer);
  if (C->Page == nullptr) {
    FreeControlsPage(C);
    return nullptr;
  }
  C->Page->NavigationMode = NavigateWrapAll;
  // The page covers the whole screen; its own element is then set not to accept input.
  Place(C->Page, {0, 0, (INT32)kScreenWidth, (INT32)kScreenHeight});
  C->Page->GetElement()->SetAcceptsInput(FALSE);
  CElement *Host = C->Page->GetChildHost();
  // The chain stops at the first part that fails, so a page that is returned has every control the
  // later functions use without a check.
  if (Label(Host, u"Drag the boot order; keys and pointer", 64, 90) == nullptr || !BuildStrip(C, Host) ||
      !BuildReadOuts(C, Host) || !BuildChoice(C, Host) ||
      (C->Date = BuildDateTime<CDateEdit>(Host, kDateEdit, kDateCommand, ValueDate)) == nullptr ||
      (C->Time = BuildDateTime<CTimeEdit>(Host, kTimeEdit, kTimeCommand, ValueTime)) == nullptr) {
    FreeControlsPage(C);
    return nullptr;
  }
  return C;
}

VOID ShowControlsPage(ControlsPage *C) {
  CGuiManager *Gui = GetGuiManager();
  if (C == nullptr || Gui == nullptr) return;
  // The order of the focus requests. The strip is not among them, as it is reordered with the
  // mouse.
  CWidget *Focusable[4] = {C->Choice, C->Date, C->Time, C->Clock};
  for (CWidget *W : Focusable) W->RequestFocus();
  Gui->FocusFirstElement();
}

VOID LeaveControlsPage(ControlsPage *C) {
  CGuiManager *Gui = GetGuiManager();
  if (C != nullptr && Gui != nullptr) Gui->ClearFocusChains();
}

VOID FreeControlsPage(ControlsPage *C) {
  // Cleared first, so that an event arriving later finds no page instead of freed memory. A null C
  // is harmless here.
  if (C == gControls) gControls = nullptr;
  delete C;
}

}  // namespace sim::demo
