// Advanced Mode's header, bottom bar and hardware monitor panel.
#include "frontend/pages/AdvancedModeBars.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/board/BoardInfo.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/ExitPopups.h"
#include "frontend/pages/PopupRows.h"
#include "textui/Externals.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"
#include "toolkit/RenderManager.h"
#include "toolkit/View.h"

// Shared by the FAQ button's handler and the monitor's timer: it keeps the FAQ card between
// hovers, the next monitor entry to read and a count of finished passes. ReleaseAdvancedModeBars
// puts it all back to its defaults.
AdvancedModeBarsState gAdvancedModeBars;
// Slots for popups built elsewhere. The language button and the clock call them without a check,
// so they must be filled before either can be clicked.
AdvancedModeBarsLinks gAdvancedModeBarsLinks;

namespace {

#define SUB_BUTTON_CLICK 0x10015
#define SUB_TOP_BAR_BUTTON 0x10028
#define SUB_MONITOR 0x10019
#define MONITOR_NODE 30754
#define MONITOR_LIST_NODE 30755
#define MONITOR_ENTRIES 11
#define FAQ_NODE_ROOT 30774
// One figure every half second: the whole panel in 5.5 s.
#define MONITOR_TICKS 5

// Declared ahead because the layout tables below store their addresses. All four tell a click from
// a hover by Argument: NULL is a click, anything else points to a hover word.
UINTN EFIAPI OnTopBarButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnJxModeButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnFaqButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnClockClicked(GuiItem *Item, VOID *Argument);

// The fifth column names the parent's layout id (0 for the top row) and the sixth the row's own,
// so a parent stands above its children: 28684, the button list, comes before the five buttons
// that name it. The five share one handler, which tells them apart by the string id in the second
// column. The all-zero row ends the table.
const GuiLayoutRow kHeaderRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0, 28679, 30727},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 28679, 28680, 30728},
    {(VOID *)OnClockClicked, HII_STRING_ID_NONE, 0, WIDGET_CLOCK, 28680, 28681, 30729},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28679, 28682, 30730},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28679, 28683, 30731},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_HORIZONTAL_LIST, 28679, 28684, 30732},
    {(VOID *)OnTopBarButton, 199, 105, WIDGET_TEXT_IMAGE, 28684, 28690, 30738},
    {(VOID *)OnTopBarButton, 200, 105, WIDGET_TEXT_IMAGE, 28684, 28687, 30735},
    {(VOID *)OnTopBarButton, 204, 105, WIDGET_TEXT_IMAGE, 28684, 28691, 30739},
    {(VOID *)OnTopBarButton, 195, 105, WIDGET_TEXT_IMAGE, 28684, 28686, 30734},
    {(VOID *)OnTopBarButton, 549, 105, WIDGET_TEXT_IMAGE, 28684, 28694, 30742},
    {NULL, 0, 0, 0, 0, 0, 0},
};

// The divider 28716 / 30771 stands three times with the same ids, so its single entry in
// kBottomStyles serves all three, and a lookup by node id cannot tell one from another.
const GuiLayoutRow kBottomRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0, 28712, 30767},
    {(VOID *)OnLastModifiedButton, 275, 105, WIDGET_TEXT_IMAGE, 28712, 28715, 30770},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28712, 28716, 30771},
    {(VOID *)OnJxModeButton, 276, 105, WIDGET_TEXT_IMAGE, 28712, 28717, 30772},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28712, 28716, 30771},
    {(VOID *)OnHotKeysButton, 203, 105, WIDGET_TEXT_IMAGE, 28712, 28685, 30733},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28712, 28716, 30771},
    {(VOID *)OnFaqButton, 529, 105, WIDGET_TEXT_IMAGE, 28712, 28718, 30773},
    {NULL, 0, 0, 0, 0, 0, 0},
};

// Only the panel's frame and its title (string 206) are fixed here. The groups under
// MONITOR_LIST_NODE are added by BuildHardwareMonitorPanel, as their row counts come from the
// board.
const GuiLayoutRow kMonitorRows[] = {
    {(VOID *)OnHardwareMonitorTick, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0, 28704, MONITOR_NODE},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 28704, 28705, MONITOR_LIST_NODE},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 28705, 28706, 30756},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28706, 28707, 30757},
    {NULL, 206, 105, WIDGET_TEXT, 28706, 28708, 30758},
    {NULL, 0, 0, 0, 0, 0, 0},
};

// Expands to a comma-separated run of style rows ending in the node's STYLE_END, so it stands as
// one entry inside a style table. Every bar button gets its colours and font size from here; only
// the place and size differ.
#define BAR_BUTTON(Node, X, Y, W, H)                                                                  \
  STYLE_RECT(Node, X, Y, W, H), StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF),                       \
      StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), StyleValue(Node, ATTR_HOVER_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_ALIGNMENT, 1), StyleValue(Node, ATTR_FONT_SIZE, 13), StyleValue(Node, ATTR_REPORT_HOVER, 1), \
      STYLE_END(Node)

// The buttons stand 130 apart and are 120 wide, which leaves gaps of 10. The last ends at 520 +
// 120 = 640, inside the list's width of 816.
constexpr StyleRow kHeaderStyles[] = {
    STYLE_RECT(30727, 0, 0, 1024, 75),
    STYLE_END(30727),
    STYLE_RECT(30728, 18, 43, 170, 36),
    STYLE_END(30728),
    STYLE_RECT(30729, 0, 0, 170, 36),
    STYLE_END(30729),
    STYLE_RECT(30732, 208, 46, 816, 20),
    StyleValue(30732, ATTR_ORIENTATION, 1),
    STYLE_END(30732),
    BAR_BUTTON(30738, 0, 0, 120, 18),
    BAR_BUTTON(30735, 130, 0, 120, 18),
    BAR_BUTTON(30739, 260, 0, 120, 18),
    BAR_BUTTON(30734, 390, 0, 120, 18),
    BAR_BUTTON(30742, 520, 0, 120, 18),
    STYLE_TABLE_END,
};

constexpr StyleRow kBottomStyles[] = {
    STYLE_RECT(30767, 0, 708, 1024, 29),
    StyleValue(30767, ATTR_ORIENTATION, 1),
    STYLE_END(30767),
    BAR_BUTTON(30770, 300, 1, 150, 26),
    STYLE_RECT(30771, 452, 2, 3, 24),
    StyleValue(30771, ATTR_BACKGROUND, 0xFF707880),
    STYLE_END(30771),
    BAR_BUTTON(30772, 457, 1, 150, 26),
    BAR_BUTTON(30733, 614, 1, 150, 26),
    BAR_BUTTON(30773, 771, 1, 150, 26),
    STYLE_TABLE_END,
};

// Both columns of a monitor row use this: labels cover 8 to 93 and values 95 to 175, inside the
// row's width of 178.
#define MONITOR_TEXT(Node, X, W)                                                                                       \
  STYLE_RECT(Node, X, 0, W, 20), StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFB0B8C0), StyleValue(Node, ATTR_FONT_SIZE, 12), \
      STYLE_END(Node)

// The panel ends at 844 + 180 = 1024 across and 80 + 608 = 688 down, above the bottom bar at 708.
// With every row present the heights add up to four headings of 24, eleven rows of 20 and two
// separators of 1, 318 in all, so the list's 604 has room to spare. The table also styles nodes
// that do not exist until BuildHardwareMonitorPanel makes them.
constexpr StyleRow kMonitorStyles[] = {
    STYLE_RECT(MONITOR_NODE, 844, 80, 180, 608),
    StyleValue(MONITOR_NODE, ATTR_TIMER_PERIOD, MONITOR_TICKS),
    STYLE_END(MONITOR_NODE),
    STYLE_RECT(MONITOR_LIST_NODE, 0, 0, 178, 604),
    StyleValue(MONITOR_LIST_NODE, ATTR_ORIENTATION, 0),
    STYLE_END(MONITOR_LIST_NODE),
    STYLE_RECT(30756, 0, 0, 178, 24),
    STYLE_END(30756),
    STYLE_RECT(30757, 0, 4, 3, 16),
    StyleValue(30757, ATTR_BACKGROUND, 0xFFF2B700),
    STYLE_END(30757),
    STYLE_RECT(30758, 8, 0, 170, 24),
    StyleValue(30758, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(30758, ATTR_FONT_SIZE, 14),
    STYLE_END(30758),
    STYLE_RECT(30759, 8, 0, 170, 22),
    StyleValue(30759, ATTR_TEXT_COLOUR, 0xFFF2B700),
    StyleValue(30759, ATTR_FONT_SIZE, 13),
    STYLE_END(30759),
    STYLE_RECT(30760, 0, 0, 178, 20),
    STYLE_END(30760),
    STYLE_RECT(30761, 0, 0, 178, 20),
    STYLE_END(30761),
    MONITOR_TEXT(30762, 8, 85),
    MONITOR_TEXT(30763, 8, 85),
    MONITOR_TEXT(30764, 95, 80),
    MONITOR_TEXT(30765, 95, 80),
    STYLE_RECT(30766, 0, 0, 178, 1),
    StyleValue(30766, ATTR_BACKGROUND, 0xFF707880),
    STYLE_END(30766),
    STYLE_TABLE_END,
};

const GuiLayoutRow kFaqRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, 28719, FAQ_NODE_ROOT},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28719, 28720, 30775},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 28719, 28721, 30776},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 28721, 28722, 30777},
    {NULL, 530, 105, WIDGET_TEXT, 28721, 28723, 30778},
    {NULL, 0, 0, 0, 0, 0, 0},
};

// A card over the bottom bar, above the FAQ button.
constexpr StyleRow kFaqStyles[] = {
    STYLE_RECT(FAQ_NODE_ROOT, 640, 646, 300, 58),
    STYLE_END(FAQ_NODE_ROOT),
    STYLE_RECT(30775, 0, 0, 300, 58),
    StyleValue(30775, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(30775),
    STYLE_RECT(30776, 0, 0, 300, 58),
    STYLE_END(30776),
    STYLE_RECT(30777, 10, 17, 24, 24),
    StyleValue(30777, ATTR_BACKGROUND, 0xFFF2B700),
    STYLE_END(30777),
    STYLE_RECT(30778, 44, 9, 250, 40),
    StyleValue(30778, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(30778, ATTR_FONT_SIZE, 13),
    STYLE_END(30778),
    STYLE_TABLE_END,
};

// The monitor's groups: {information code, label, value string}. The codes
// are those of the board's figures; the refresh asks for each figure's
// information line, whose code is the second table's.
struct MonitorEntry {
  UINT32 Code;
  UINT16 LabelId;
  UINT16 ValueId;
};
// A group is a slice of kMonitorEntries: Entries rows from First on. Count points to the member of
// BoardInfoCallbacks that says how many of them this board shows; it is read while the panel is
// built, so a later change needs a rebuild to appear.
struct MonitorGroup {
  UINT16 HeadingId;
  UINT8 First, Entries;
  UINT8 BOARD_INFO_CALLBACKS::*Count;
};
const MonitorEntry kMonitorEntries[MONITOR_ENTRIES] = {
    {0, 208, 209}, {4, 210, 211},  {1, 212, 213},  {2, 216, 217},  {3, 214, 215},  {7, 219, 220},
    {8, 221, 222}, {10, 225, 226}, {11, 228, 229}, {12, 230, 231}, {13, 232, 233},
};
// Runs parallel to kMonitorEntries: the value ids must stay in the same order and match, since the
// rows show the strings that the refresh writes. Entry 5, for example, asks for code 9 and writes
// string 220, which the row labelled 219 displays.
const MonitorEntry kMonitorRefresh[MONITOR_ENTRIES] = {
    {2, 208, 209},  {6, 210, 211},  {3, 212, 213},  {4, 216, 217},  {5, 214, 215},  {9, 219, 220},
    {10, 221, 222}, {12, 225, 226}, {15, 228, 229}, {14, 230, 231}, {13, 232, 233},
};
// The slices 0 to 4, 5 to 7 and 8 to 10 together cover the MONITOR_ENTRIES entries without
// overlap. A new entry in the middle shifts First of the groups after it.
const MonitorGroup kMonitorGroups[] = {{207, 0, 5, &BOARD_INFO_CALLBACKS::ProcessorRows},
                                       {218, 5, 3, &BOARD_INFO_CALLBACKS::MemoryRows},
                                       {227, 8, 3, &BOARD_INFO_CALLBACKS::VoltageRows}};

// Passed to BuildPopupTree to give each row its item sub kind. The layout id decides first, so a
// button with a caption such as 28690 (string 199) is still a top-bar button; only a row not
// listed falls back on its string, as 28708 with string 206 becomes a plain label.
UINT32 BarSubKind(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case 28681:
    case 28715:
    case 28717: return SUB_BUTTON_CLICK;
    case 28704: return SUB_MONITOR;
    case 28719: return SUB_POPUP_ROOT;
    case 28722: return SUB_BUTTON_CLICK;
    case 28685:
    case 28686:
    case 28687:
    case 28690:
    case 28691:
    case 28694:
    case 28718: return SUB_TOP_BAR_BUTTON;
    default: return Row->StringId != HII_STRING_ID_NONE ? SUB_STRING_LABEL : 0;
  }
}

// Makes a label with its own item and zeroed data, not yet attached to a tree; the caller must
// append or destroy it. NULL when any of the three allocations fails.
GuiNode *TextNode(INT32 NodeId, UINT16 StringId) {
  PopupItemData *Data = (PopupItemData *)AllocateZeroPool(sizeof(PopupItemData));
  GuiItem *Item = Data != NULL ? NewGuiItem(GUI_ITEM_GUI, SUB_STRING_LABEL, Data, TRUE) : NULL;
  GuiNode *Node = Item != NULL ? NewGuiNode(WIDGET_TEXT, NodeId) : NULL;
  if (Node == NULL) {
    // Once the item exists it holds the data, so only the item is released; before that the data
    // stands alone.
    if (Item != NULL) FreeGuiItem(Item);
    else FreePool(Data);
    return NULL;
  }
  Data->StringId = StringId;
  Node->Item = Item;
  Node->TextFormat = TEXT_PLAIN;
  Node->EditFormat = EDIT_LENGTHS;
  return Node;
}

// A node that only groups its children, marked as having no item behind it.
GuiNode *Container(INT32 NodeId, UINT32 Class) {
  GuiNode *Node = NewGuiNode(Class, NodeId);
  if (Node != NULL) Node->Item = GUI_NO_ITEM;
  return Node;
}

// The groups' headings and rows under the panel's list.
VOID BuildHardwareMonitorPanel(GuiNode *Monitor) {
  GuiNode *List = FindNodeById(Monitor, MONITOR_LIST_NODE);
  if (List == NULL) return;
  BOOLEAN Emitted = FALSE;
  // A group the board reports as 0 rows vanishes with its heading. Separators are put before a
  // group, and only when one was already shown: counts of 5, 0 and 3 give two groups with one line
  // between them, and none at the top or bottom.
  for (const MonitorGroup &G : kMonitorGroups) {
    // The board's count, no more rows than the group has entries.
    UINT8 Count = BoardInfoCallbacks.*G.Count;
    if (Count > G.Entries) Count = G.Entries;
    if (Count == 0) continue;
    if (Emitted) {
      GuiNode *Separator = Container(30766, WIDGET_TWO_ELEMENT);
      if (Separator == NULL) return;
      AppendChildNode(List, Separator);
    }
    Emitted = TRUE;
    GuiNode *Heading = Container(30756, WIDGET_LIST_BOX);
    GuiNode *Text = TextNode(30759, G.HeadingId);
    // Nothing is attached to the list until both nodes exist, so a failure can destroy them here
    // without unlinking. Groups added earlier stay in the list.
    if (Heading == NULL || Text == NULL) {
      DestroyNodeTree(Heading);
      DestroyNodeTree(Text);
      return;
    }
    AppendChildNode(List, Heading);
    AppendChildNode(Heading, Text);
    for (UINT8 E = 0; E < Count; E++) {
      const MonitorEntry &M = kMonitorEntries[G.First + E];
      // The last row of an odd count gets node ids of its own: with 5 rows, row 4 uses 30761,
      // 30763 and 30765, while an even count never does. The separate ids let that row be styled
      // apart, though its sizes are the same as the others' at present.
      BOOLEAN OddLast = (Count % 2) == 1 && E == Count - 1;
      GuiNode *Row = Container(OddLast ? 30761 : 30760, WIDGET_LIST_BOX);
      GuiNode *Label = TextNode(OddLast ? 30763 : 30762, M.LabelId);
      GuiNode *Value = TextNode(OddLast ? 30765 : 30764, M.ValueId);
      if (Row == NULL || Label == NULL || Value == NULL) {
        DestroyNodeTree(Row);
        DestroyNodeTree(Label);
        DestroyNodeTree(Value);
        return;
      }
      AppendChildNode(List, Row);
      AppendChildNode(Row, Label);
      AppendChildNode(Row, Value);
    }
  }
  // The style table has to be applied again, as BuildPopupTree was given it before these headings,
  // rows and separators existed.
  ApplyStyleTable(List, kMonitorStyles);
}

// Builds one bar and hangs it under Root, whose tree then holds it. A bar that cannot be built is
// left out and the page goes on without it.
VOID AppendBar(GuiNode *Root, const GuiLayoutRow *Rows, const StyleRow *Styles) {
  GuiNode *Bar = NULL;
  if (EFI_ERROR(BuildPopupTree(Rows, BarSubKind, Styles, EDIT_LENGTHS, &Bar))) return;
  AppendChildNode(Root, Bar);
}

// The pointer's hover word: 0 entered, 1 left; no word for a click or Enter.
#define HOVER_ENTERED 0
// Argument must not be NULL, so callers test for a click first.
UINT32 HoverWord(const VOID *Argument) { return *(const UINT32 *)Argument; }

// The render manager's shared hint label, at the pointer (where the cursor
// element goes once the reading is dispatched): 32 pixels below it,
// 115 x 25. When it does not fit, Clamp moves it in; without Clamp it is
// only brought to the front.
#define TIP_WIDTH 115
#define TIP_HEIGHT 25
// Sizes and positions the one shared label, then replaces its text, so a hint shown here takes
// over from whichever was up before. Nothing happens until the render manager, the view, the GUI
// manager and the label all exist.
VOID ShowCursorTooltip(UINT16 StringId, BOOLEAN Clamp) {
  CRenderManager *Render = GetRenderManager();
  CApplicationView *App = GetApplicationView();
  CGuiManager *Gui = GetGuiManager();
  if (Render == NULL || App == NULL || Gui == NULL || App->Label == NULL || Render->LabelElement == NULL) return;
  CElement *Tip = Render->LabelElement;
  INT32 X = Gui->PointerX, Y = Gui->PointerY;
  BOOLEAN Fits = X + TIP_WIDTH < App->ScreenWidth && Y + TIP_HEIGHT + 32 < App->ScreenHeight;
  if (!Fits && !Clamp) {
    Tip->BringToFront();
    return;
  }
  // Moved in from the right edge only when it passes that edge; below the
  // pointer it would leave the screen at the bottom bar, so there it goes
  // above.
  INT32 Top = Y + 32;
  // These two tests are the exact opposite of those in Fits, so they only act for a caller that
  // asked for Clamp. On a screen 1024 wide, a pointer at X 950 would need 1065, so the hint starts
  // at 1024 - 115 - 10 = 899. On one 768 high, a pointer at Y 720 gives a Top of 752, whose lower
  // edge 777 is too low, so Top becomes 688.
  if (X + TIP_WIDTH >= App->ScreenWidth) X = App->ScreenWidth - TIP_WIDTH - 10;
  if (Top + TIP_HEIGHT >= App->ScreenHeight) Top = Y - 32;
  Tip->SetX(X);
  Tip->SetY(Top);
  Tip->SetWidth(TIP_WIDTH);
  Tip->SetHeight(TIP_HEIGHT);
  Tip->SetVisible(TRUE);
  CHAR16 *Text = NULL;
  UINTN Size = 0;
  if (!EFI_ERROR(GetHiiStringAlloc(HII_HANDLE_SYSTEM, StringId, &Size, &Text))) App->Label->SetLabel(Text);
  FreePool(Text);
  Tip->BringToFront();
}

// The hint placed against a button: left of it and below it, 295 x 200.
VOID ShowButtonTooltip(GuiItem *Item, UINT16 StringId) {
  CRenderManager *Render = GetRenderManager();
  CApplicationView *App = GetApplicationView();
  GuiNode *Node = FindNodeByItem(Item, AdvancedModeRoot());
  CElement *Button = NodeElement(Node);
  if (Render == NULL || App == NULL || App->Label == NULL || Render->LabelElement == NULL || Button == NULL) return;
  CElement *Tip = Render->LabelElement;
  Tip->SetX(Button->GetAbsoluteX() - 300);
  Tip->SetY(Button->GetAbsoluteY() + Button->GetHeight() + 3);
  Tip->SetWidth(295);
  Tip->SetHeight(200);
  Tip->SetVisible(TRUE);
  CHAR16 *Text = NULL;
  UINTN Size = 0;
  if (!EFI_ERROR(GetHiiStringAlloc(HII_HANDLE_SYSTEM, StringId, &Size, &Text))) App->Label->SetLabel(Text);
  FreePool(Text);
  Tip->BringToFront();
}

// The label is sent behind the page rather than made invisible, and then invalidated so that its
// area is drawn anew.
VOID HideTooltip() {
  CRenderManager *Render = GetRenderManager();
  if (Render == NULL || Render->LabelElement == NULL) return;
  Render->LabelElement->SendToBack();
  Render->LabelElement->Invalidate();
}

// Hover shows the button's hint, leave hides it; TRUE when it was one of them.
BOOLEAN HoverTooltip(GuiItem *Item, VOID *Argument, UINT16 StringId, BOOLEAN Clamp) {
  if (Argument == NULL) return FALSE;
  if (HoverWord(Argument) != HOVER_ENTERED) HideTooltip();
  else if (StringId != HII_STRING_ID_NONE) ShowCursorTooltip(StringId, Clamp);
  return TRUE;
}

// The top-bar buttons, whose pages come later: a click runs what their keys
// run (the English button the language popup's slot).
UINTN EFIAPI OnTopBarButton(GuiItem *Item, VOID *Argument) {
  const PopupItemData *Data = Item != NULL ? (const PopupItemData *)Item->Data : NULL;
  UINT16 StringId = Data != NULL ? Data->StringId : 0;
  // Hover must return before the second switch, or moving the pointer over a button would open its
  // page. String 204 has no case here, so that button shows no hint.
  if (Argument != NULL) {
    switch (StringId) {
      case 200: HoverTooltip(Item, Argument, 521, FALSE); break;
      case 199: HoverTooltip(Item, Argument, 525, FALSE); break;
      case 195: HoverTooltip(Item, Argument, 194, TRUE); break;
      case 549:
        if (HoverWord(Argument) == HOVER_ENTERED) ShowButtonTooltip(Item, 551);
        else HideTooltip();
        break;
      default: break;
    }
    return 0;
  }
  switch (StringId) {
    case 200: gTextUiExternals.OnMyFavoriteKey(NULL, NULL, NULL); break;
    case 204: gTextUiExternals.OnFanControlKey(NULL, NULL, NULL); break;
    case 195: gTextUiExternals.OnSearchKey(NULL, NULL, NULL); break;
    case 549:
      // The current item is set to the button before the call, here and for the language popup,
      // because both are told nothing else about where they were opened from.
      gNavigation.CurrentItem = Item;
      gTextUiExternals.OnLightingKey(NULL, NULL, NULL);
      break;
    case 199:
      gNavigation.CurrentItem = Item;
      gAdvancedModeBarsLinks.ShowLanguagePopup();
      break;
    default: break;
  }
  return 0;
}

// The clock opens the date and time popup.
UINTN EFIAPI OnClockClicked(GuiItem *Item, VOID *Argument) {
  if (Argument == NULL) gAdvancedModeBarsLinks.ShowDateTimePopup();
  return 0;
}

UINTN EFIAPI OnJxModeButton(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  OnModeSwitchKey(NULL, NULL, NULL);
  return 0;
}

// Returns a card that belongs to the caller and has no widgets yet; OnFaqButton creates those on
// first use. NULL when the tree cannot be built.
GuiNode *BuildFaqPopup() {
  GuiNode *Faq = NULL;
  if (EFI_ERROR(BuildPopupTree(kFaqRows, BarSubKind, kFaqStyles, EDIT_LENGTHS, &Faq))) return NULL;
  Faq->Interactive = 1;
  return Faq;
}

// The FAQ card: hover brings it to the front, leave sends it back, a click
// shows it over the page, the focus staying on the button.
UINTN EFIAPI OnFaqButton(GuiItem *Item, VOID *Argument) {
  AdvancedModeBarsState &B = gAdvancedModeBars;
  // Covers a card that could not be built along with the page: each hover or click tries again
  // until one succeeds.
  if (B.FaqRoot == NULL) B.FaqRoot = BuildFaqPopup();
  GuiNode *Faq = B.FaqRoot;
  if (Faq == NULL) return 0;
  // Widgets are made once, but binding and texts are renewed on every event, so that the card
  // follows a change of its string or language.
  if (Faq->Widget == NULL) CreateNodeWidgets(Faq);
  ApplyNodeTree(Faq, APPLY_BIND);
  RefreshNodeTexts(Faq);
  ProcessDirtyNodes(Faq);
  CElement *Card = NodeElement(Faq);
  if (Argument == NULL) {
    // The order matters: the card is shown first and the main page second with the button's item,
    // so the main page is the last one shown. The card must then be raised once more to lie over
    // it.
    ShowPage(Faq, NULL);
    ShowPage(AdvancedModeRoot(), Item);
    if (Card != NULL) Card->BringToFront();
  } else if (Card != NULL) {
    if (HoverWord(Argument) == HOVER_ENTERED) Card->BringToFront();
    else Card->SendToBack();
  }
  return 0;
}

}  // namespace

// Call it with the page's root while the page is being built. The bars and the monitor become
// children of Root and go with its tree, while the FAQ card is a tree of its own, kept in
// gAdvancedModeBars.
VOID BuildAdvancedModeBars(GuiNode *Root) {
  if (Root == NULL) return;
  AppendBar(Root, kHeaderRows, kHeaderStyles);
  AppendBar(Root, kBottomRows, kBottomStyles);
  GuiNode *Monitor = NULL;
  if (EFI_ERROR(BuildPopupTree(kMonitorRows, BarSubKind, kMonitorStyles, EDIT_LENGTHS, &Monitor))) return;
  AppendChildNode(Root, Monitor);
  // Done after the panel is attached; if it runs out of memory, the panel keeps the rows made so
  // far.
  BuildHardwareMonitorPanel(Monitor);
  // Must come before the new card is stored: it destroys the card of an earlier build and starts
  // the monitor's pass at entry 0. The other way round it would destroy the card just built.
  ReleaseAdvancedModeBars();
  gAdvancedModeBars.FaqRoot = BuildFaqPopup();
}

// Frees only the FAQ card; the bars and the monitor belong to the page's tree. The state is
// cleared afterwards, so it can be called again.
VOID ReleaseAdvancedModeBars(VOID) {
  DestroyPopup(&gAdvancedModeBars.FaqRoot);
  gAdvancedModeBars = AdvancedModeBarsState{};
}

// Reads one figure per call into its HII string, and only after a full pass makes the panel pick
// up the new texts. This spreads the board queries over time instead of making eleven at once.
VOID EFIAPI OnHardwareMonitorTick(GuiItem *Item, VOID *Parameter) {
  AdvancedModeBarsState &B = gAdvancedModeBars;
  // A tick during a press is dropped without moving the position, so the next one goes on with the
  // same figure.
  if (PointerButtonHeld()) return;
  // NULL when the shown page has no monitor; the figures are still read and the pass still
  // counted, only the redraw is left out.
  GuiNode *Monitor = FindNodeById(gNodeWidgets.ShownPage, MONITOR_NODE);
  // The position reaches 11 after the last entry, so the redraw comes on the twelfth call, which
  // then goes on to read entry 0 of the next pass. The reset also keeps the index below within the
  // table.
  if (B.MonitorPosition >= MONITOR_ENTRIES) {
    if (Monitor != NULL) {
      RefreshNodeTexts(Monitor);
      RaiseDirty(Monitor, DIRTY_UPDATE);
      ProcessDirtyNodes(Monitor);
    }
    B.MonitorRefreshes++;
    B.MonitorPosition = 0;
  }
  const MonitorEntry &M = kMonitorRefresh[B.MonitorPosition];
  CHAR16 *Text = NULL;
  UINT64 Raw = 0;
  BoardInfoCallbacks.GetJxModeInfoText(M.Code, &Text, &Raw);
  // Without a text the string keeps its previous value. The figure is written for all languages,
  // so a change of language does not bring back an old one.
  if (Text != NULL) {
    SetStringAllLanguages(HII_HANDLE_SYSTEM, M.ValueId, Text);
    FreePool(Text);
  }
  B.MonitorPosition++;
}

// Only a click opens the log; hover words are dropped and the button has no hint.
UINTN EFIAPI OnLastModifiedButton(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  ShowEventLogPopup();
  return 0;
}

UINTN EFIAPI OnHotKeysButton(GuiItem *Item, VOID *Argument) {
  // A hover ends here with hint 520 shown or hidden. The hint is clamped because this button lies
  // in the bottom bar, where there is no room for it below the pointer.
  if (HoverTooltip(Item, Argument, 520, TRUE)) return 0;
  OnGeneralHelpKey(NULL, NULL, NULL);
  return 0;
}
