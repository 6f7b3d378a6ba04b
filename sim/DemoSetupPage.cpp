// Page 9 of the demo: a setup page. Its strip of tabs scrolls sideways and
// opens the sub-page of each tab it steps to; Left and Right in a sub-page
// reach the tabs through the page; Up and Down walk a sub-page's rows, and
// the page reports which row holds the focus. A panel of buttons at the top
// right slides in from its corner. Freestanding, like the rest of the scene.
#include "DemoPages.h"
#include "toolkit/GuiManager.h"
#include "toolkit/widgets/HorizontalListContainer.h"
#include "toolkit/widgets/HoverListContainer.h"
#include "toolkit/widgets/SetupPageContainer.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/TextImageControl.h"
#include "toolkit/widgets/VerticalListContainer.h"
#include "toolkit/widgets/WidgetValues.h"

namespace sim::demo {

// The widgets belong to the toolkit's tree; deleting this structure frees only the pointers to
// them.
struct SetupPageScene {
  CVexoSetupPageContainer *Page = nullptr;
  CHorizontalListContainer *Tabs = nullptr;
  CTextImageControl *Tab[kSetupTabs] = {};
  CPageContainer *SubPages[kSetupTabs] = {};
  CTextImageControl *Rows[kSetupTabs][kSetupRows] = {};
  CHoverListContainer *Panel = nullptr;
  CTextImageControl *PanelButtons[3] = {};
  CTextControl *Status = nullptr;
};

namespace {

// SetupEvent is not handed a scene, so it finds the current one here. There can be only one at a
// time, and while this is null, events are ignored.
SetupPageScene *gSetup = nullptr;

// Command ids: tabs 1-6, the rows of tab t 100 t + r, the panel's buttons 900-902.
const UINT64 kTabCommand = 1, kRowCommand = 100, kPanelCommand = 900;

// The copy includes the terminating zero, hence N + 1 characters. Null when the pool is exhausted.
CHAR16 *PoolText(const CHAR16 *Text) {
  UINT32 N = Length(Text);
  CHAR16 *Copy = (CHAR16 *)ToolkitAllocate((N + 1) * sizeof(CHAR16));
  if (Copy != nullptr) ToolkitCopyMem(Copy, Text, (N + 1) * sizeof(CHAR16));
  return Copy;
}

VOID Place(CWidget *W, const Box &B) {
  CElement *E = W->GetElement();
  E->SetX(B.X);
  E->SetY(B.Y);
  E->SetWidth(B.W);
  E->SetHeight(B.H);
}

// A text with a number after it ("Tab " 3), in a pool buffer.
CHAR16 *Numbered(const CHAR16 *Prefix, UINT64 Number) {
  CHAR16 Text[48] = {};
  UINT32 N = Length(Prefix);
  // At most 24 characters of the prefix are kept, so half of the buffer remains for the number. A
  // 64-bit number needs no more than 20 characters with its sign, plus the terminator.
  if (N > 24) N = 24;
  ToolkitCopyMem(Text, Prefix, N * sizeof(CHAR16));
  FormatDecimalDigits((INT64)Number, Text + N);
  return PoolText(Text);
}

// Takes over Text whatever happens: if the widget cannot be made, the text is freed here, so a
// caller must not free it again.
CTextImageControl *NewButton(CElement *Host, const Box &B, CHAR16 *Text, UINT32 Colour, UINT32 FocusColour) {
  CTextImageControl *T = CTextImageControl::Create(Host);
  if (T == nullptr) {
    ToolkitFree(Text);
    return nullptr;
  }
  Place(T, B);
  CElement *TE = T->Text->GetElement();
  TE->SetHAlign(AlignCentre);
  TE->SetVAlign(AlignCentre);
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    T->TextColours[Row] = Opaque(0xE8EEF4);
    T->BackgroundColours[Row] = Opaque(Colour);
  }
  // The loop gave every state the plain colours; the two focused rows are overwritten afterwards
  // and would be lost if this came before it.
  T->BackgroundColours[RowFocused] = T->BackgroundColours[RowHoverFocused] = Opaque(FocusColour);
  T->TextColours[RowFocused] = T->TextColours[RowHoverFocused] = Opaque(0x202020);
  T->SetValueType(ValueString);
  T->SetData(Text);
  T->SetFocusable(TRUE);
  T->UpdateStateColors();
  return T;
}

// Takes over Text as well, and frees it when there is no status line to receive it.
VOID SetStatus(CHAR16 *Text) {
  if (gSetup != nullptr && gSetup->Status != nullptr) gSetup->Status->SetData(Text);
  else ToolkitFree(Text);
}

// A tab opened: its sub-page is shown and takes the focus on its first row,
// as the front end opens a page.
VOID OpenTab(UINT32 Index) {
  SetupPageScene *S = gSetup;
  // One sub-page becomes visible and all others are hidden before the focus moves, so the row that
  // receives it is on the page shown. The pointers are used unchecked: no tab may be activated
  // before BuildSubPages has finished.
  for (UINT32 I = 0; I < kSetupTabs; I++) S->SubPages[I]->SetState(I == Index ? WidgetNormal : WidgetHidden);
  FocusElement(S->Rows[Index][0]->GetElement());
}

// One callback serves the page, the tabs and the panel's buttons, told apart by event kind and
// command id.
UINTN EFIAPI SetupEvent(UINT64 Command, WIDGET_EVENT *Event, VOID *Extra) {
  if (Event == nullptr || gSetup == nullptr) return 0;
  if (Event->Kind == WidgetEventSubPageFocus && Extra != nullptr) {
    UINT64 Row;
    // Extra is untyped, so the number is copied out instead of being read through a cast pointer.
    ToolkitCopyMem(&Row, Extra, sizeof Row);
    SetStatus(Numbered(u"Focus on row ", Row));
    return 0;
  }
  if (Event->Kind != WidgetEventActivate) return 0;
  // Command 3 opens the sub-page with index 2. A row's id, such as 203, falls between the two
  // ranges and does nothing here.
  if (Command >= kTabCommand && Command < kTabCommand + kSetupTabs) OpenTab((UINT32)(Command - kTabCommand));
  else if (Command >= kPanelCommand && Command < kPanelCommand + 3) SetStatus(Numbered(u"Panel button ", Command));
  return 0;
}

bool BuildTabs(SetupPageScene *S, CElement *Host) {
  S->Tabs = CHorizontalListContainer::Create(Host);
  if (S->Tabs == nullptr) return false;
  Place(S->Tabs, kTabStrip);
  S->Tabs->GetElement()->SetBackgroundColor(Opaque(kPanelColour));
  // With this set, stepping to a tab already activates it, and SetupEvent opens its sub-page
  // without Enter.
  S->Tabs->ActivateOnFocus = TRUE;
  S->Tabs->Layout->SetStartMargin(0);
  S->Tabs->Layout->SetSpacing(kTabGap);
  // The list keeps the gap separately from its layout, so both are given the same value.
  S->Tabs->ListGap = kTabGap;
  for (UINT32 I = 0; I < kSetupTabs; I++) {
    // The tab is centred in the height of the strip: a strip of 60 and a tab of 40 would leave 10
    // above and below.
    Box B = {0, (kTabStrip.H - kTabHeight) / 2, kTabWidth, kTabHeight};
    S->Tab[I] = NewButton(S->Tabs->GetChildHost(), B, Numbered(u"Tab ", I + 1), kTabColour, kTabFocusColour);
    if (S->Tab[I] == nullptr) return false;
    S->Tab[I]->SetCommandId(kTabCommand + I);
    S->Tab[I]->SetCallback(SetupEvent);
  }
  return true;
}

bool BuildSubPages(SetupPageScene *S, CElement *Host) {
  for (UINT32 T = 0; T < kSetupTabs; T++) {
    CPageContainer *Sub = CPageContainer::Create(Host);
    if (Sub == nullptr) return false;
    S->SubPages[T] = Sub;
    // All sub-pages share the same place, one on top of the other, so no more than one may be
    // visible.
    Place(Sub, kSubPage);
    CVerticalListContainer *List = CVerticalListContainer::Create(Sub->GetChildHost());
    if (List == nullptr) return false;
    Place(List, {0, 0, kSubPage.W, kSubPage.H});
    List->Layout->SetSpacing(kSetupRowGap);
    for (UINT32 R = 0; R < kSetupRows; R++) {
      // The second tab's fourth row has T = 1 and R = 3, which gives 100 * 2 + 3 = 203. The ids
      // stay distinct as long as a sub-page has no more than 100 rows.
      UINT64 Id = kRowCommand * (T + 1) + R;
      Box B = {0, 0, kSetupRowWidth, kSetupRowHeight};
      S->Rows[T][R] = NewButton(List->GetChildHost(), B, Numbered(u"Setting ", Id), kSubPageColours[T],
                                kSetupRowFocusColour);
      if (S->Rows[T][R] == nullptr) return false;
      S->Rows[T][R]->SetCommandId(Id);
    }
    // The first sub-page starts visible, to match the first tab, which receives the focus when the
    // page is shown.
    Sub->SetState(T == 0 ? WidgetNormal : WidgetHidden);
  }
  return true;
}

bool BuildPanel(SetupPageScene *S, CElement *Host) {
  S->Panel = CHoverListContainer::Create(Host);
  if (S->Panel == nullptr) return false;
  Place(S->Panel, kHoverPanel);
  S->Panel->GetElement()->SetBackgroundColor(Opaque(kPanelColour));
  S->Panel->Content->SetBackgroundColor(Opaque(kPanelOpenColour));
  S->Panel->Layout->SetStartMargin(kPanelGap);
  S->Panel->Layout->SetSpacing(kPanelGap);
  for (UINT32 I = 0; I < 3; I++) {
    // The gap is taken off on both sides: a panel 200 wide with a gap of 10 would get buttons 180
    // wide.
    Box B = {kPanelGap, 0, kHoverPanel.W - 2 * kPanelGap, kPanelButtonHeight};
    S->PanelButtons[I] = NewButton(S->Panel->GetChildHost(), B, Numbered(u"Action ", I + 1), kPanelButtonColour,
                                   kTabFocusColour);
    if (S->PanelButtons[I] == nullptr) return false;
    S->PanelButtons[I]->SetCommandId(kPanelCommand + I);
    S->PanelButtons[I]->SetCallback(SetupEvent);
  }
  return true;
}

}  // namespace

SetupPageScene *BuildSetupPageScene(CElement *Layer) {
  SetupPageScene *S = new SetupPageScene();
  if (S == nullptr) return nullptr;
  // Set before the widgets exist, so that an event raised during the build finds the scene. A
  // failed build clears it again through FreeSetupPageScene.
  gSetup = S;
  S->Page = CVexoSetupPageContainer::Create(Layer);
  bool Built = S->Page != nullptr;
  if (Built) {
    Place(S->Page, {0, 0, (INT32)kScreenWidth, (INT32)kScreenHeight});
    // The page spans the whole layer, title strip included, so it is kept from taking input
    // itself.
    S->Page->GetElement()->SetAcceptsInput(FALSE);
    S->Page->SetCallback(SetupEvent);
    CElement *Host = S->Page->GetChildHost();
    Built = Label(Host, u"Left, Right: tabs   Up, Down: rows", kTabStrip.X,
                  kTabStrip.Y - 12) != nullptr &&
            Label(Host, u"Its corner opens a panel", kHoverPanel.X, kHoverPanel.Y - 12) != nullptr &&
            BuildTabs(S, Host) && BuildSubPages(S, Host) && BuildPanel(S, Host);
    if (Built) {
      S->Status = CTextControl::Create(Host);
      Built = S->Status != nullptr;
    }
  }
  // Only the structure is freed; the widgets made so far stay in the tree under Layer.
  if (!Built) {
    FreeSetupPageScene(S);
    return nullptr;
  }
  Place(S->Status, kSetupStatus);
  S->Status->GetElement()->SetAcceptsInput(FALSE);
  S->Status->TextColours[RowNormal] = Opaque(0xE0E8F0);
  S->Status->BackgroundColours[RowNormal] = Opaque(kPanelColour);
  // The automatic height is switched off first, so that the fixed height set next stands.
  S->Status->GetChildHost()->SetAutoHeight(FALSE);
  S->Status->GetChildHost()->SetHeight(kSetupStatus.H);
  S->Status->Text->VerticalAlign = 1;
  S->Status->UpdateStateColors();
  S->Status->SetValueType(ValueString);
  S->Status->SetData(PoolText(u"Nothing reported yet"));
  return S;
}

VOID ShowSetupPageScene(SetupPageScene *S) {
  CGuiManager *Gui = GetGuiManager();
  if (S == nullptr || Gui == nullptr) return;
  // The chain is filled in the order tabs, rows, panel buttons, and includes the rows of the
  // hidden sub-pages. It has to be empty on entry, which the Leave calls in ShowPage see to.
  for (CTextImageControl *T : S->Tab) T->RequestFocus();
  for (auto &Rows : S->Rows)
    for (CTextImageControl *R : Rows) R->RequestFocus();
  // A panel that slid out is put back, closed, for the next visit.
  if (!S->Panel->Open && !S->Panel->Sliding) S->Panel->GetElement()->SetVisible(TRUE);
  for (CTextImageControl *B : S->PanelButtons) Gui->AddFocusElement(B->GetElement(), S->Panel->Open);
  // This comes last, when the tab is already in the chain.
  Gui->SetFocusElement(S->Tab[0]->GetElement());
}

// This empties the manager's chains as a whole, not just this page's part, so it must not run
// after another page has filled them.
VOID LeaveSetupPageScene(SetupPageScene *S) {
  CGuiManager *Gui = GetGuiManager();
  if (S != nullptr && Gui != nullptr) Gui->ClearFocusChains();
}

VOID FreeSetupPageScene(SetupPageScene *S) {
  // Cleared only if it still names this scene, so that freeing an older one does not cut off the
  // current one.
  if (S == gSetup) gSetup = nullptr;
  delete S;
}

}  // namespace sim::demo
