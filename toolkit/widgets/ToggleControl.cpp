// The toggle control (ToggleControl.h).
#include "toolkit/widgets/ToggleControl.h"

#include "toolkit/ImageCache.h"
#include "toolkit/widgets/TextControl.h"

TOOLKIT_CLASS_RECORD(CToggleControl, &CWidgetClass);

namespace {

const EFI_GUID kToolkitImagePackage = TOOLKIT_IMAGE_PACKAGE_GUID;
const UINT32 kNameBase = 501, kPackageBase = 539, kIdBase = 549;
#define TOGGLE_LABEL_FONT_SIZE 14.0f

// The attributes of each state's images, on and off.
struct ToggleImageRow {
  UINT32 NameOn, NameOff, PackageOn, PackageOff, IdOn, IdOff;
};
const ToggleImageRow kRows[kWidgetStateRows] = {
    /* normal */ {501, 502, 539, 540, 549, 550},
    /* focused */ {507, 508, 547, 548, 557, 558},
    /* disabled */ {503, 504, 541, 542, 551, 552},
    /* hover */ {505, 506, 543, 544, 555, 556},
    /* hover and focused */ {509, 510, 545, 546, 553, 554},
};

CHAR16 *NewLabelText(const CHAR16 *Text) {
  CHAR16 *Buffer = (CHAR16 *)ToolkitAllocateZero(TOGGLE_LABEL_CHARS * sizeof(CHAR16));
  for (UINTN I = 0; Buffer != NULL && Text[I] != 0 && I + 1 < TOGGLE_LABEL_CHARS; I++) Buffer[I] = Text[I];
  return Buffer;
}

CTextObject *NewLabel(CElement *Track) {
  CTextObject *Label = NewControlText(Track, TOGGLE_LABEL_FONT_SIZE);
  if (Label == NULL) return NULL;
  CElement *E = Label->GetElement();
  E->SetTextColor(0xFFF2B700);
  E->SetAutoSize(TRUE);
  E->SetAutoWidth(TRUE);
  E->SetAutoHeight(TRUE);
  return Label;
}

}  // namespace

CToggleControl *CToggleControl::Create(CElement *Parent) {
  CToggleControl *View = new CToggleControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CToggleControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CToggleControlClass);
  if (EFI_ERROR(Status)) return Status;
  Track = CElement::Create(Inner);
  if (Track == NULL) return EFI_OUT_OF_RESOURCES;
  Track->SetVisible(TRUE);
  LeftLabel = NewLabel(Track);
  RightLabel = LeftLabel != NULL ? NewLabel(Track) : NULL;
  if (RightLabel == NULL) return EFI_OUT_OF_RESOURCES;
  for (UINT32 I = 0; I < TOGGLE_IMAGES; I++) {
    Packages[I] = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
    if (Packages[I] != NULL) *Packages[I] = kToolkitImagePackage;
  }
  Inner->SetX(0);
  Inner->SetY(0);
  Inner->SetHMargin(0);
  Inner->SetVMargin(0);
  return EFI_SUCCESS;
}

CToggleControl::~CToggleControl() {
  DropControlText(&LeftLabel);
  DropControlText(&RightLabel);
  ToolkitFree(LeftText);
  ToolkitFree(RightText);
  LeftText = RightText = NULL;
  for (UINT32 I = 0; I < TOGGLE_IMAGES; I++) {
    ToolkitFree(Names[I]);
    ToolkitFree(Packages[I]);
    Names[I] = NULL;
    Packages[I] = NULL;
  }
}

VOID CToggleControl::ReportValue(UINT32 Kind, UINT32 Word) {
  if (Element != NULL && Element->GetFocusable()) Report(Kind, &Word);
}

// Attributes and data.

VOID CToggleControl::ShowLabels(const CHAR16 *Left, const CHAR16 *Right) {
  // The texts are made once and never replaced.
  if (LeftText == NULL) LeftText = NewLabelText(Left);
  if (RightText == NULL) RightText = NewLabelText(Right);
  LeftLabel->GetElement()->SetVisible(TRUE);
  RightLabel->GetElement()->SetVisible(TRUE);
  LeftLabel->SetText(LeftText);
  RightLabel->SetText(RightText);
}

VOID CToggleControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Track == NULL) return;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    UINT32 Id = N->AttributeId;
    if (Id == 398) {
      LabelMode = AttributeByte(N);
    } else if (Id >= kNameBase && Id < kNameBase + TOGGLE_IMAGES) {
      EFI_GUID *&Name = Names[Id - kNameBase];
      ToolkitFree(Name);
      Name = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
      if (Name != NULL && !AttributeGuid(N, Name)) {
        ToolkitFree(Name);
        Name = NULL;
      }
    } else if (Id >= kPackageBase && Id < kPackageBase + TOGGLE_IMAGES) {
      if (Packages[Id - kPackageBase] != NULL) AttributeGuid(N, Packages[Id - kPackageBase]);
    } else if (Id >= kIdBase && Id < kIdBase + TOGGLE_IMAGES) {
      Ids[Id - kIdBase] = AttributeU16(N);
    }
  }
  auto Given = [&](UINT32 Name, UINT32 ImageId) {
    return Names[Name - kNameBase] != NULL || Ids[ImageId - kIdBase] != 0;
  };
  if (Given(505, 555) && Given(506, 556)) HasHoverContent = TRUE;
  if (Given(503, 551) && Given(504, 552)) HasDisabledContent = TRUE;
  if (LabelMode == ToggleNoLabels) {
    LeftLabel->GetElement()->SetVisible(FALSE);
    RightLabel->GetElement()->SetVisible(FALSE);
    return;
  }
  if (LabelMode == ToggleOnOff) ShowLabels(u"On", u"Off");
  else ShowLabels(u"PWM", u"DC");
  UpdateStateColors();
  OnXChanged();
  OnYChanged();
  OnWidthChanged();
  OnHeightChanged();
}

VOID CToggleControl::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  On = NewData != NULL && *(const UINT8 *)NewData != 0;
  if (LeftLabel == NULL || LabelMode == ToggleNoLabels) return;
  if (LabelMode == ToggleOnOff) ShowLabels(u"ON", u"OFF");
  else ShowLabels(u"PWM", u"DC");
}

VOID CToggleControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Track == NULL) return;
  if (NewState == WidgetHidden) {
    Track->SetVisible(FALSE);
    return;
  }
  Track->SetVisible(TRUE);
  UpdateStateColors();
}

// Input.

VOID CToggleControl::OnSelect() {
  UINT32 Wanted = On ? 0 : 1;
  if (Callback != NULL) ReportValue(WidgetEventActivate, Wanted);
}

BOOLEAN CToggleControl::HandleAction(UINT32 Action) {
  if (Action != ActionEnter) return CWidget::HandleAction(Action);
  OnSelect();
  return TRUE;
}

VOID CToggleControl::OnClick(INT32 X, INT32, UINT32, CElement *) {
  if (State != WidgetNormal || Element == NULL || !Element->GetVisible()) return;
  INT32 Middle = Element->GetWidth() / 2;
  if ((On && X > Middle) || (!On && X < Middle)) OnSelect();
}

VOID CToggleControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (TrackHover(X, Y, Buttons, Hit)) ReportValue(WidgetEventPointerEntered, 0);
}

VOID CToggleControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (Element != NULL && Element->GetVisible() && TrackLeave(X, Y, Buttons, Hit))
    ReportValue(WidgetEventPointerLeft, 1);
}

VOID CToggleControl::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CToggleControl::OnBlur() {
  CWidget::OnBlur();
  UpdateStateColors();
}

// Geometry: divisions truncate toward zero.

VOID CToggleControl::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  if (Track == NULL) return;
  Track->SetWidth(Inner->GetWidth());
  LeftLabel->GetElement()->SetWidth(Track->GetWidth() / 2);
  RightLabel->GetElement()->SetWidth(Track->GetWidth() / 2);
}

VOID CToggleControl::OnHeightChanged() {
  CStyledView::OnHeightChanged();
  if (Track != NULL) Track->SetHeight(Inner->GetHeight());
}

VOID CToggleControl::OnXChanged() {
  if (Track == NULL) return;
  Track->SetX(0);
  INT32 W = Track->GetWidth();
  CElement *L = LeftLabel->GetElement(), *R = RightLabel->GetElement();
  L->SetX(W / 4 - L->GetWidth() / 2);
  R->SetX(3 * W / 4 - R->GetWidth() / 2);
}

VOID CToggleControl::OnYChanged() {
  if (Track == NULL) return;
  Track->SetY(0);
  INT32 H = Track->GetHeight();
  CElement *L = LeftLabel->GetElement(), *R = RightLabel->GetElement();
  L->SetY(H / 2 - L->GetHeight() / 2);
  R->SetY(H / 2 - R->GetHeight() / 2);
}

// Images and colours.

VOID CToggleControl::ShowImage(const EFI_GUID *Name, const EFI_GUID *Package, UINT16 Id) {
  Track->SetDrawImage(TRUE);
  if (Name != NULL) Track->SetImageById(Name, 0);
  else if (Package != NULL) Track->SetImageById(Package, Id);
}

// The row's image for the position: by name when both names are given,
// else by package and id (when NeedBothIds, only with both ids given).
BOOLEAN CToggleControl::PositionImage(UINT32 Row, BOOLEAN NeedBothIds) {
  const ToggleImageRow &R = kRows[Row];
  EFI_GUID *NameOn = Names[R.NameOn - kNameBase], *NameOff = Names[R.NameOff - kNameBase];
  if (NameOn != NULL && NameOff != NULL) {
    ShowImage(On ? NameOn : NameOff, NULL, 0);
    return TRUE;
  }
  UINT16 IdOn = Ids[R.IdOn - kIdBase], IdOff = Ids[R.IdOff - kIdBase];
  if (NeedBothIds && (IdOn == 0 || IdOff == 0)) return FALSE;
  ShowImage(NULL, Packages[(On ? R.PackageOn : R.PackageOff) - kPackageBase], On ? IdOn : IdOff);
  return TRUE;
}

VOID CToggleControl::UpdateStateColors() {
  if (Track == NULL) return;
  UINT32 Row;
  if (State == WidgetDisabled || DisabledLook) {
    Row = RowDisabled;
    if (HasDisabledContent) PositionImage(Row, FALSE);
  } else if (Hover && Focused) {
    Row = RowHoverFocused;
    PositionImage(Row, TRUE);
  } else if (Hover) {
    Row = RowHover;
    if (HasHoverContent) PositionImage(Row, FALSE);
  } else if (Focused) {
    Row = RowFocused;
    PositionImage(Row, FALSE);
  } else {
    // The image of the position: by name when given, else by package and id.
    Row = RowNormal;
    const ToggleImageRow &R = kRows[Row];
    EFI_GUID *Name = Names[(On ? R.NameOn : R.NameOff) - kNameBase];
    if (Name != NULL) ShowImage(Name, NULL, 0);
    else ShowImage(NULL, Packages[(On ? R.PackageOn : R.PackageOff) - kPackageBase], Ids[(On ? R.IdOn : R.IdOff) - kIdBase]);
  }
  UINT32 Colour = TextColours[Row];
  CTextObject *Labels[2] = {LeftLabel, RightLabel};
  for (CTextObject *Label : Labels) {
    CElement *E = Label != NULL ? Label->GetElement() : NULL;
    if (E != NULL && Colour != 0 && Colour != E->GetTextColor()) E->SetTextColor(Colour);
  }
}
