// Page 4 of the demo: the widget gallery. Over one page container, a grid
// shows a label, a button, a number field, a password field and a switch in
// each state (normal, focused, hover, disabled); below it a list box holds
// live ones that the keys and the pointer drive, and a status line tells
// what they reported. Freestanding, like the rest of the scene.
#include "DemoPages.h"
#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/widgets/EditControl.h"
#include "toolkit/widgets/ListBoxContainer.h"
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/TextImageControl.h"
#include "toolkit/widgets/ToggleControl.h"
#include "toolkit/widgets/WidgetValues.h"

namespace sim::demo {

struct GalleryPage {
  CPageContainer *Page = nullptr;
  CWidget *Live[4] = {};
  CToggleControl *LiveSwitch = nullptr;
  CTextControl *Status = nullptr;
};

namespace {

// The one gallery, for the callback of its live widgets.
GalleryPage *gGallery = nullptr;

enum LiveCommand : UINT64 { kApply = 1, kNumber = 2, kSwitch = 3, kDiscard = 4 };

// The widget state rows of the gallery's columns.
const UINT32 kColumnRows[kGalleryStates] = {RowNormal, RowFocused, RowHover, RowDisabled};

// A copy of a text in a pool buffer, as widgets take their data.
CHAR16 *PoolText(const CHAR16 *Text) {
  UINT32 N = Length(Text);
  CHAR16 *Copy = (CHAR16 *)ToolkitAllocate((N + 1) * sizeof(CHAR16));
  if (Copy == nullptr) return nullptr;
  ToolkitCopyMem(Copy, Text, (N + 1) * sizeof(CHAR16));
  return Copy;
}

VOID *PoolByte(UINT8 Value) {
  UINT8 *B = (UINT8 *)ToolkitAllocate(1);
  if (B != nullptr) *B = Value;
  return B;
}

template <class Record> VOID *PoolRecord(const Record &R) {
  Record *Copy = (Record *)ToolkitAllocate(sizeof(Record));
  if (Copy != nullptr) *Copy = R;
  return Copy;
}

VOID Place(CWidget *W, const Box &B) {
  CElement *E = W->GetElement();
  E->SetX(B.X);
  E->SetY(B.Y);
  E->SetWidth(B.W);
  E->SetHeight(B.H);
}

// The gallery's colours: a background and a text colour per state.
VOID Colour(CWidget *W) {
  for (int S = 0; S < kGalleryStates; S++) {
    W->TextColours[kColumnRows[S]] = Opaque(kGalleryTexts[S]);
    W->BackgroundColours[kColumnRows[S]] = Opaque(kGalleryBackgrounds[S]);
  }
  W->TextColours[RowHoverFocused] = W->TextColours[RowFocused];
  W->BackgroundColours[RowHoverFocused] = W->BackgroundColours[RowFocused];
}

// A grid cell shows its column's state for good: it takes no input.
VOID Force(CWidget *W, int State) {
  W->GetElement()->SetAcceptsInput(FALSE);
  W->SetFocusable(FALSE);
  if (State == 1) W->Focused = TRUE;
  if (State == 2) W->Hover = 1;
  if (State == 3) W->SetState(WidgetDisabled);
  W->UpdateStateColors();
}

CTextControl *NewLabel(CElement *Host, const Box &B, const CHAR16 *Text) {
  CTextControl *L = CTextControl::Create(Host);
  if (L == nullptr) return nullptr;
  Place(L, B);
  CElement *TE = L->GetChildHost();
  TE->SetAutoHeight(FALSE);
  TE->SetHeight(B.H);
  L->Text->VerticalAlign = 1;
  L->Text->HorizontalAlign = 1;
  Colour(L);
  L->SetValueType(ValueString);
  L->SetData(PoolText(Text));
  L->UpdateStateColors();
  return L;
}

CTextImageControl *NewButton(CElement *Host, const Box &B, const CHAR16 *Text) {
  CTextImageControl *T = CTextImageControl::Create(Host);
  if (T == nullptr) return nullptr;
  Place(T, B);
  CElement *TE = T->Text->GetElement();
  TE->SetHAlign(AlignCentre);
  TE->SetVAlign(AlignCentre);
  Colour(T);
  T->SetValueType(ValueString);
  T->SetData(PoolText(Text));
  T->UpdateStateColors();
  return T;
}

CEditControl *NewField(CElement *Host, const Box &B, BOOLEAN Password) {
  CEditControl *F = CEditControl::Create(Host);
  if (F == nullptr) return nullptr;
  Place(F, B);
  Colour(F);
  F->GetChildHost()->SetX(12);
  F->SetValueKind(ValueKindBuffer);
  if (Password) {
    F->SetValue(PoolRecord(EditLengthRecord{ValueKindBuffer, 0, 8}));
    F->SetValueType(ValuePassword);
    F->SetData(PoolText(u"demo"));
  } else {
    F->SetValue(PoolRecord(EditRange8Record{ValueKindUnsigned8, 0, 255, 1, BaseUnsignedDecimal}));
    F->SetValueType(ValueUInt8);
    F->SetData(PoolByte(42));
  }
  F->UpdateStateColors();
  return F;
}

CToggleControl *NewSwitch(CElement *Host, const Box &B, BOOLEAN On) {
  CToggleControl *T = CToggleControl::Create(Host);
  if (T == nullptr) return nullptr;
  Place(T, B);
  Colour(T);
  // Image ids by attribute offset: normal, disabled, hover-focused, hover, focused (on, off).
  const UINT32 Order[5][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};
  const int States[5] = {0, 3, 1, 2, 1};
  for (int I = 0; I < 5; I++)
    for (int P = 0; P < 2; P++) T->Ids[Order[I][P]] = (UINT16)kSwitchImageIds[States[I]][P];
  T->HasHoverContent = T->HasDisabledContent = TRUE;
  T->SetData(PoolByte(On ? 1 : 0));
  T->OnXChanged();
  T->OnYChanged();
  T->UpdateStateColors();
  return T;
}

VOID SetStatus(const CHAR16 *Text) {
  if (gGallery != nullptr && gGallery->Status != nullptr) gGallery->Status->SetData(PoolText(Text));
}

// What the live widgets report: the status line says it, and the switch
// takes the value it asks for, as the front end would store it.
UINTN EFIAPI GalleryEvent(UINT64 Command, WIDGET_EVENT *Event, VOID *Extra) {
  if (Event == nullptr || Event->Kind != WidgetEventActivate || gGallery == nullptr) return 0;
  switch (Command) {
    case kApply: SetStatus(u"Apply selected"); break;
    case kDiscard: SetStatus(u"Discard selected"); break;
    case kNumber: {
      if (Extra == nullptr) break;
      INT64 Value;
      ToolkitCopyMem(&Value, Extra, sizeof Value);
      CHAR16 Text[32] = u"Number: ";
      FormatDecimalDigits(Value, Text + 8);
      SetStatus(Text);
      break;
    }
    case kSwitch: {
      if (Extra == nullptr || gGallery->LiveSwitch == nullptr) break;
      UINT32 Wanted = *(const UINT32 *)Extra;
      gGallery->LiveSwitch->SetData(PoolByte(Wanted != 0 ? 1 : 0));
      gGallery->LiveSwitch->UpdateStateColors();
      SetStatus(Wanted != 0 ? u"Switch: on" : u"Switch: off");
      break;
    }
    default: break;
  }
  return 0;
}

bool BuildGrid(CElement *Host) {
  static const CHAR16 *const kColumns[kGalleryStates] = {u"Normal", u"Focused", u"Hover", u"Disabled"};
  static const CHAR16 *const kRows[kGalleryRows] = {u"Text control", u"Text-image button", u"Number field",
                                                     u"Password field", u"Switch"};
  for (int S = 0; S < kGalleryStates; S++)
    if (Label(Host, kColumns[S], kGalleryColumnX[S], kGalleryRowY[0] - 14) == nullptr) return false;
  for (int R = 0; R < kGalleryRows; R++) {
    if (Label(Host, kRows[R], 64, kGalleryRowY[R] + 28) == nullptr) return false;
    for (int S = 0; S < kGalleryStates; S++) {
      Box B = {kGalleryColumnX[S], kGalleryRowY[R], kGalleryCellW, R == 4 ? kGallerySwitchH : kGalleryCellH};
      CWidget *W = nullptr;
      switch (R) {
        case 0: W = NewLabel(Host, B, u"Label"); break;
        case 1: W = NewButton(Host, B, u"Button"); break;
        case 2: W = NewField(Host, B, FALSE); break;
        case 3: W = NewField(Host, B, TRUE); break;
        default: W = NewSwitch(Host, B, S % 2 == 0); break;
      }
      if (W == nullptr) return false;
      Force(W, S);
    }
  }
  return true;
}

bool BuildLiveRow(GalleryPage *G, CElement *Host) {
  if (Label(Host, u"Live: arrows, Enter, digits, the pointer",
            kGalleryLiveBox.X, kGalleryLiveBox.Y - 8) == nullptr)
    return false;
  CListBoxContainer *Box_ = CListBoxContainer::Create(Host);
  if (Box_ == nullptr) return false;
  Place(Box_, kGalleryLiveBox);
  Box_->GetElement()->SetBackgroundColor(Opaque(kGalleryBoxColour));
  Box_->BackgroundColours[RowFocused] = Opaque(kGalleryBarColour);
  Box_->NavigationMode = ListBoxTabLikeRight;
  Box_->Flow->SetLeftMargin(kGalleryLive[0].X);
  Box_->Flow->SetTopMargin(kGalleryLive[0].Y);
  Box_->Flow->SetHorizontalGap(kGalleryLiveGap);
  CElement *Row = Box_->GetChildHost();
  CTextImageControl *Apply = NewButton(Row, kGalleryLive[0], u"Apply");
  CEditControl *Number = Apply != nullptr ? NewField(Row, kGalleryLive[1], FALSE) : nullptr;
  CToggleControl *Switch = Number != nullptr ? NewSwitch(Row, kGalleryLive[2], TRUE) : nullptr;
  CTextImageControl *Discard = Switch != nullptr ? NewButton(Row, kGalleryLive[3], u"Discard") : nullptr;
  if (Discard == nullptr) return false;
  CWidget *Live[4] = {Apply, Number, Switch, Discard};
  for (int I = 0; I < 4; I++) {
    G->Live[I] = Live[I];
    Live[I]->SetCommandId((UINT64)(kApply + I));
    Live[I]->SetCallback(GalleryEvent);
    Live[I]->SetFocusable(TRUE);
  }
  G->LiveSwitch = Switch;
  G->Status = NewLabel(Host, kGalleryStatus, u"Nothing reported yet");
  if (G->Status == nullptr) return false;
  G->Status->GetElement()->SetAcceptsInput(FALSE);
  return true;
}

}  // namespace

GalleryPage *BuildGalleryPage(CElement *Layer) {
  GalleryPage *G = new GalleryPage();
  if (G == nullptr) return nullptr;
  // The page container covers the screen and draws nothing itself; the grid
  // and the live row are its children, in screen coordinates.
  G->Page = CPageContainer::Create(Layer);
  if (G->Page == nullptr) {
    delete G;
    return nullptr;
  }
  G->Page->NavigationMode = NavigateWrapAll;
  Place(G->Page, {0, 0, (INT32)kScreenWidth, (INT32)kScreenHeight});
  G->Page->GetElement()->SetAcceptsInput(FALSE);
  CElement *Host = G->Page->GetChildHost();
  if (!BuildGrid(Host) || !BuildLiveRow(G, Host)) {
    FreeGalleryPage(G);
    return nullptr;
  }
  gGallery = G;
  return G;
}

VOID ShowGalleryPage(GalleryPage *G) {
  CGuiManager *Gui = GetGuiManager();
  if (G == nullptr || Gui == nullptr) return;
  for (CWidget *W : G->Live) W->RequestFocus();
  Gui->FocusFirstElement();
}

VOID LeaveGalleryPage(GalleryPage *G) {
  CGuiManager *Gui = GetGuiManager();
  if (G != nullptr && Gui != nullptr) Gui->ClearFocusChains();
}

VOID FreeGalleryPage(GalleryPage *G) {
  if (G == gGallery) gGallery = nullptr;
  delete G;
}

}  // namespace sim::demo
