// Pages 5-8 of the demo: the toolkit's containers and controls. A list of
// rows scrolled by keys, wheel and drag; an expandable tree; a page whose
// timer refreshes a counter and a graph, with buttons the arrows cycle; and
// a fan curve whose points the pointer drags.
#include "DemoPages.h"
#include "toolkit/GuiManager.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/DividerControl.h"
#include "toolkit/widgets/FanCurveChart.h"
#include "toolkit/widgets/GraphControl.h"
#include "toolkit/widgets/TextImageButtonControl.h"
#include "toolkit/widgets/TimedPageContainer.h"
#include "toolkit/widgets/TreeNodeContainer.h"
#include "toolkit/widgets/VerticalListContainer.h"
#include "toolkit/widgets/WidgetValues.h"

namespace sim::demo {
namespace {

// An attribute list built the way the front end builds them, from style rows.
struct Rows {
  // Starts zeroed, and Put never fills the last row, so a blank row always follows the used ones.
  // BuildAttributeList is passed no count and depends on it.
  StyleRow Row[24] = {};
  UINT32 N = 0;
  Rows &Put(UINT32 Id, const VOID *Value, UINTN Size) {
    // With 24 rows, 23 can be used; at N == 23 a further attribute is dropped without a report.
    if (N + 1 >= sizeof Row / sizeof Row[0]) return *this;
    Row[N].NodeId = 1;
    Row[N].AttributeId = Id;
    ToolkitCopyMem(Row[N].Value, Value, Size);
    N++;
    return *this;
  }
  Rows &U32(UINT32 Id, UINT32 V) { return Put(Id, &V, 4); }
  Rows &U16(UINT32 Id, UINT16 V) { return Put(Id, &V, 2); }
  Rows &Byte(UINT32 Id, UINT8 V) { return Put(Id, &V, 1); }
  // Stores the address itself, not what it points at, so the target has to outlive the widget's
  // use of it. The callers pass buffers that are members of ContainerPages.
  Rows &Pointer(UINT32 Id, const VOID *P) { return Put(Id, &P, sizeof P); }
  // Takes four of the rows; the casts keep the bits of a negative position.
  Rows &Box(const demo::Box &B) { return U32(301, (UINT32)B.X).U32(302, (UINT32)B.Y).U32(303, (UINT32)B.W).U32(304, (UINT32)B.H); }
  // Turns the rows into a linked list that lives only for this call.
  VOID Apply(CWidget *W) {
    AttributeNode *Head = NULL;
    BuildAttributeList(&Head, Row);
    W->ApplyAttributes(Head);
    FreeAttributeList(Head);
    // The list has just been freed, so the widget must not keep a pointer to it.
    W->Attributes = NULL;
  }
};

// "Prefix N" into a buffer of Capacity characters.
VOID NumberText(CHAR16 *Out, UINT32 Capacity, const CHAR16 *Prefix, UINT32 Value) {
  // Both copying loops stop at Capacity - 1, which leaves room for the terminator; a text that is
  // too long is cut. Capacity must be at least 1.
  UINT32 At = 0;
  for (; Prefix[At] != 0 && At + 1 < Capacity; At++) Out[At] = Prefix[At];
  // Ten digits hold the largest UINT32, 4294967295.
  CHAR16 Digits[10];
  UINT32 Count = 0;
  // Takes the lowest digit first, and the next loop writes them back in reverse: 12 is stored as
  // 2, 1 and comes out as "12". The test for Count == 0 forces one pass, so that 0 gives "0" and
  // not an empty text.
  for (UINT32 V = Value; Count == 0 || V != 0; V /= 10) Digits[Count++] = (CHAR16)(u'0' + V % 10);
  while (Count > 0 && At + 1 < Capacity) Out[At++] = Digits[--Count];
  Out[At] = 0;
}

// A pool copy of a text, as widget data.
CHAR16 *PoolText(const CHAR16 *Text) {
  UINT32 N = Length(Text);
  // The zeroed memory already holds the terminator, so only the N characters are copied. The
  // result is NULL when the pool is exhausted.
  CHAR16 *Copy = (CHAR16 *)ToolkitAllocateZero((N + 1) * sizeof(CHAR16));
  if (Copy != NULL) ToolkitCopyMem(Copy, Text, N * sizeof(CHAR16));
  return Copy;
}

// A row of the list: its colour, the focus colour while it has the focus,
// and its number.
class CDemoRow : public CWidget {
 public:
  static CDemoRow *Create(CElement *Parent, UINT32 Index) {
    CDemoRow *Row = new CDemoRow();
    EFI_STATUS Status = Row != NULL ? Row->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    // Element is used only once Construct has succeeded. The row and its status both go to Finish,
    // whose result the caller gets.
    if (!EFI_ERROR(Status)) {
      Row->Index = Index;
      // Index counts from 0 and the caption from 1: index 199 reads "Row 200", seven characters of
      // the sixteen.
      NumberText(Row->Caption, 16, u"Row ", Index + 1);
      Row->Element->SetWidth(kRowWidth);
      Row->Element->SetHeight(kRowHeight);
      Row->Element->SetHasContent(TRUE);
      Row->Element->Invalidate();
    }
    return Finish(Row, Status);
  }
  // The background goes first, as it would cover the text. Without the focus, even and odd rows
  // alternate between two colours.
  VOID Paint(CGfxCanvas *Canvas) override {
    CGfxPaint P;
    P.SetColor(Opaque(Focused ? kRowFocusColour : kRowColours[Index % 2]));
    Canvas->DrawPaint(P);
    CGfxPaint T;
    T.SetAntiAlias(TRUE);
    T.SetTextSize(16);
    T.SetColor(0xFFFFFFFF);
    Canvas->DrawText(Caption, Length(Caption), 12, 21, T);
  }
  // Paint picks its colour by Focused, so a change of focus shows only after a repaint; OnBlur
  // does the same for the way back.
  VOID OnFocus() override {
    CWidget::OnFocus();
    Element->Invalidate();
  }
  VOID OnBlur() override {
    CWidget::OnBlur();
    Element->Invalidate();
  }
  UINT32 Index = 0;
  CHAR16 Caption[16] = {};
};

// Each group is one node with kTreeChildren items, and only its first item has kTreeChildren
// settings below it. With 3 children that makes 1 + 3 + 3 = 7 nodes a group. This sizes Nodes, so
// it must change together with the loops of BuildTree.
#define DEMO_TREE_NODES (kTreeTops * (1 + kTreeChildren + kTreeChildren))
#define DEMO_GRAPH_SAMPLES 400

}  // namespace

// What the four pages share between building, showing and their callbacks. The widget pointers are
// borrowed: deleting this struct destroys no widget. The captions and records are members because
// they are handed to widgets by address or rewritten by later events.
struct ContainerPages {
  CElement *Layers[4] = {};
  CVerticalListContainer *List = NULL;
  CWidget *Rows[kListRows] = {};
  CVerticalListContainer *TreeList = NULL;
  CTreeNodeContainer *Nodes[DEMO_TREE_NODES] = {};
  UINT32 NodeCount = 0;
  CTimedPageContainer *Timed = NULL;
  CTextObject *TickText = NULL;
  CHAR16 TickCaption[24] = {};
  UINT32 Ticks = 0;
  CGraphControl *Graph = NULL;
  UINT8 GraphSettings[CURVE_SETTINGS_SIZE] = {};
  CTextImageButtonControl *Buttons[3] = {};
  CFanCurveChart *Fan = NULL;
  UINT8 FanRecord[CURVE_RECORD_SIZE] = {};
  CTextObject *FanText = NULL;
  CHAR16 FanCaption[24] = {};
  UINT32 Releases = 0;
};

namespace {
// The way from a callback to its page. It is set before the first callback is registered and
// cleared when the pages are freed; while it is NULL the callbacks do nothing.
ContainerPages *gContainers;

// The timed page's tick: the counter goes up, and the graph shifts left by
// one sample and takes the next.
UINTN EFIAPI OnTimedPageEvent(UINT64, WIDGET_EVENT *Event, VOID *) {
  ContainerPages *P = gContainers;
  if (P == NULL || Event == NULL || Event->Kind != WidgetEventTimerTick) return 0;
  P->Ticks++;
  NumberText(P->TickCaption, 24, u"Timer ticks: ", P->Ticks);
  P->TickText->SetText(P->TickCaption);
  CGraphControl *G = P->Graph;
  // Written as I + 1 < Count because Count is unsigned: with no samples, Count - 1 would wrap
  // round to a huge number.
  for (UINT64 I = 0; I + 1 < G->Count; I++) G->Samples[I] = G->Samples[I + 1];
  // Steps by 37 modulo 100, so ticks 1, 2 and 3 give 37, 74 and 11. The values stay within 0 to
  // 99, below the graph's maximum of 100.
  if (G->Count > 0) G->Samples[G->Count - 1] = (UINT16)((P->Ticks * 37) % 100);
  G->GetElement()->Invalidate();
  return 0;
}

UINTN EFIAPI OnFanReleased(UINT64, WIDGET_EVENT *, VOID *) {
  ContainerPages *P = gContainers;
  if (P == NULL) return 0;
  // Counts before formatting, so the first release shows 1.
  NumberText(P->FanCaption, 24, u"Curve changes: ", ++P->Releases);
  P->FanText->SetText(P->FanCaption);
  return 0;
}

bool BuildList(ContainerPages *P, CElement *Layer) {
  if (Label(Layer, u"200 rows: keys, the wheel and a drag scroll them", kListBox.X, kListBox.Y - 12) == NULL)
    return false;
  P->List = CVerticalListContainer::Create(Layer);
  if (P->List == NULL) return false;
  Rows().Box(kListBox).Apply(P->List);
  for (UINT32 I = 0; I < kListRows; I++) {
    // Rows belong to the list's child host, not to the layer.
    P->Rows[I] = CDemoRow::Create(P->List->GetChildHost(), I);
    if (P->Rows[I] == NULL) return false;
    P->Rows[I]->SetFocusable(TRUE);
    P->Rows[I]->SetState(WidgetNormal);
  }
  return true;
}

// Creates one node and records it in Nodes. It returns NULL when creation fails or the array is
// full, which ends the build of the whole tree.
CTreeNodeContainer *TreeNode(ContainerPages *P, CElement *Host, const CHAR16 *Prefix, UINT32 Number, bool Expandable) {
  CTreeNodeContainer *N = CTreeNodeContainer::Create(Host);
  if (N == NULL || P->NodeCount >= DEMO_TREE_NODES) return NULL;
  Rows R;
  R.U32(303, (UINT32)kTreeBox.W - 40).Byte(330, 1).U32(310, 18).Byte(348, Expandable ? 1 : 0);
  R.U16(599, kTreeExpandedImage).U16(600, kTreeCollapsedImage);
  R.Apply(N);
  CHAR16 Title[32];
  NumberText(Title, 32, Prefix, Number);
  N->SetValueType(ValueString);
  // Title is a local array that is gone after the return, so the widget gets a pool copy.
  N->SetData(PoolText(Title));
  N->SetFocusable(TRUE);
  N->SetState(WidgetNormal);
  // Creation order is kept here, parent before children, and ShowContainerPage later enters the
  // nodes for focus in that order.
  P->Nodes[P->NodeCount++] = N;
  return N;
}

bool BuildTree(ContainerPages *P, CElement *Layer) {
  if (Label(Layer, u"Right, Left: open, close; Up, Down: walk", kTreeBox.X, kTreeBox.Y - 12) == NULL) return false;
  P->TreeList = CVerticalListContainer::Create(Layer);
  if (P->TreeList == NULL) return false;
  Rows().Box(kTreeBox).Apply(P->TreeList);
  for (UINT32 T = 0; T < kTreeTops; T++) {
    CTreeNodeContainer *Top = TreeNode(P, P->TreeList->GetChildHost(), u"Group ", T + 1, true);
    if (Top == NULL) return false;
    for (UINT32 C = 0; C < kTreeChildren; C++) {
      // Only the first item of a group can open, to match the loop below, which gives settings to
      // item 0 alone.
      CTreeNodeContainer *Child = TreeNode(P, Top->GetChildHost(), u"Item ", C + 1, C == 0);
      if (Child == NULL) return false;
      if (C != 0) continue;
      for (UINT32 G = 0; G < kTreeChildren; G++)
        if (TreeNode(P, Child->GetChildHost(), u"Setting ", G + 1, false) == NULL) return false;
    }
  }
  return true;
}

bool BuildTimed(ContainerPages *P, CElement *Layer) {
  if (Label(Layer, u"A timer refreshes it; Up, Down, Tab: buttons", kTimedPage.X, kTimedPage.Y - 12) == NULL)
    return false;
  P->Timed = CTimedPageContainer::Create(Layer);
  if (P->Timed == NULL) return false;
  // Byte carries a UINT8, so kTimedTicks must stay below 256.
  Rows().Box(kTimedPage).Byte(354, kTimedTicks).Apply(P->Timed);
  P->Timed->SetCommandId(1);
  P->Timed->SetCallback(OnTimedPageEvent);
  CElement *Host = P->Timed->GetChildHost();
  NumberText(P->TickCaption, 24, u"Timer ticks: ", 0);
  if ((P->TickText = AddText(Host, kTickText, P->TickCaption, 24, 0xFFFFFFFF)) == NULL) return false;
  P->Graph = CGraphControl::Create(Host);
  if (P->Graph == NULL) return false;
  P->GraphSettings[0] = 0;  // sample mode, maximum 100
  P->GraphSettings[6] = 100;
  Rows().Box(kGraph).Pointer(387, P->GraphSettings).Apply(P->Graph);
  P->Graph->GetElement()->SetBackgroundColor(Opaque(kTrackColour));
  // Climbs 0, 2, 4 up to 98 and falls back to 0 every 50 samples: a sawtooth within the maximum of
  // 100.
  for (UINT64 I = 0; I < P->Graph->Count; I++) P->Graph->Samples[I] = (UINT16)(I % 50 * 2);
  CDividerControl *Divider = CDividerControl::Create(Host);
  if (Divider == NULL) return false;
  Rows().Box(kDivider).U32(305, 0xFFC8D8E8).Apply(Divider);
  static const CHAR16 *const kNames[3] = {u"First button", u"Second button", u"Third button"};
  for (UINT32 I = 0; I < 3; I++) {
    CTextImageButtonControl *B = CTextImageButtonControl::Create(Host);
    if (B == NULL) return false;
    Rows().Box(kTimedButtons[I]).U32(306, Opaque(kButtonNormal)).U32(336, Opaque(kButtonFocused)).U32(305, 0xFFFFFFFF)
        .U32(314, 0xFF202020).U32(310, 20).Byte(332, 0).Apply(B);
    B->SetValueType(ValueString);
    B->SetData(PoolText(kNames[I]));
    B->SetState(WidgetNormal);
    P->Buttons[I] = B;
  }
  return true;
}

bool BuildFan(ContainerPages *P, CElement *Layer) {
  if (Label(Layer, u"Drag the three inner points of the curve", kFanChart.X, kFanChart.Y - 12) == NULL) return false;
  P->Fan = CFanCurveChart::Create(Layer);
  if (P->Fan == NULL) return false;
  // The curve runs through the points' middles.
  Rows().Box(kFanChart).Pointer(361, P->FanRecord).U32(364, kFanPointSize / 2).U32(365, kFanPointSize / 2)
      .Apply(P->Fan);
  P->Fan->GetElement()->SetBackgroundColor(Opaque(kFanChartColour));
  // Five points, the two ends included; the label offers the three inner ones for dragging.
  for (UINT32 I = 0; I < 5; I++) {
    CStyledView *Point = CStyledView::Create(P->Fan->GetChildHost());
    if (Point == NULL) return false;
    Point->Margin = 0;
    // A radius of half the side turns the square view into a disc.
    Point->CornerRadius = kFanPointSize / 2;
    Point->FillColour = Opaque(kFanPointColour);
    CElement *E = Point->GetElement();
    E->SetStroke(FALSE);
    E->SetWidth(kFanPointSize);
    E->SetHeight(kFanPointSize);
    // Moves the view left by half its size so that its middle lies on the temperature: with a size
    // of 16, a point at x 100 starts at 92.
    E->SetX(FanXOfTemperature(kFanDegrees[I]) - kFanPointSize / 2);
    E->SetY(kFanYs[I]);
  }
  P->Fan->SetMode(FAN_MODE_MANUAL);
  // Called after the loop, when all five points have their places. The callback is registered
  // later still, so this setup cannot count as a change.
  P->Fan->SavePoints();
  P->Fan->SetCommandId(2);
  P->Fan->SetCallback(OnFanReleased);
  Box Text = {kFanChart.X, kFanChart.Y + kFanChart.H + 20, 400, 30};
  NumberText(P->FanCaption, 24, u"Curve changes: ", 0);
  return (P->FanText = AddText(Layer, Text, P->FanCaption, 20, 0xFFFFFFFF)) != NULL;
}

}  // namespace

// Layers holds the list, tree, timed and fan layers in that order, the same order as the Index of
// ShowContainerPage.
ContainerPages *BuildContainerPages(CElement *const Layers[4]) {
  ContainerPages *P = new ContainerPages();
  if (P == NULL) return NULL;
  for (int I = 0; I < 4; I++) P->Layers[I] = Layers[I];
  // Must come before the builders, since the callbacks they register find the page through it.
  gContainers = P;
  // Stops at the first builder that fails. Freeing the struct also clears gContainers, so
  // callbacks already registered find nothing to work on.
  if (!BuildList(P, Layers[0]) || !BuildTree(P, Layers[1]) || !BuildTimed(P, Layers[2]) || !BuildFan(P, Layers[3])) {
    FreeContainerPages(P);
    return NULL;
  }
  return P;
}

VOID ShowContainerPage(ContainerPages *P, int Index) {
  CGuiManager *Gui = GetGuiManager();
  if (P == NULL || Gui == NULL) return;
  // Empties the chains first, so that no widget of an earlier page stays reachable by the arrows.
  Gui->ClearFocusChains();
  CWidget *First = NULL;
  // Enters a widget for focus and remembers the first one; the order of the calls is the order of
  // the requests.
  auto Enter = [&](CWidget *W) {
    W->RequestFocus();
    if (First == NULL) First = W;
  };
  if (Index == 0)
    for (CWidget *Row : P->Rows) Enter(Row);
  if (Index == 1)
    for (UINT32 I = 0; I < P->NodeCount; I++) Enter(P->Nodes[I]);
  if (Index == 2)
    for (CWidget *B : P->Buttons) Enter(B);
  // Sets the focus once all requests are in. Index 3, the fan page, enters no widget, so First is
  // NULL and nothing gets the focus.
  if (First != NULL) Gui->SetFocusElement(First->GetElement());
}

VOID LeaveContainerPages(ContainerPages *P) {
  CGuiManager *Gui = GetGuiManager();
  if (P != NULL && Gui != NULL) Gui->ClearFocusChains();
}

VOID FreeContainerPages(ContainerPages *P) {
  // Cleared before the delete, so that a later callback sees NULL and not freed memory.
  if (gContainers == P) gContainers = NULL;
  delete P;
}

}  // namespace sim::demo
