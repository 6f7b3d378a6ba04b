// The dial (ScaleControl.h).
#include "toolkit/widgets/ScaleControl.h"

#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CScaleControl, &CWidgetClass);

CScaleControl *CScaleControl::Create(CElement *Parent) {
  CScaleControl *View = new CScaleControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CScaleControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CScaleControlClass);
  if (EFI_ERROR(Status)) return Status;
  Needle = CElement::Create(Inner);
  SecondNeedle = Needle != NULL ? CElement::Create(Inner) : NULL;
  if (SecondNeedle == NULL) return EFI_OUT_OF_RESOURCES;
  // The text's size is a design size, scaled once here.
  ValueText = NewControlText(Inner, 18.0f);
  if (ValueText == NULL) return EFI_OUT_OF_RESOURCES;
  CElement *T = ValueText->GetElement();
  T->SetTextColor(0xFF404040);
  T->SetAutoSize(TRUE);
  // The text is centred in its element, which the size steps place.
  ValueText->HorizontalAlign = 1;
  ValueText->SetText(u"0");
  return EFI_SUCCESS;
}

CScaleControl::~CScaleControl() {
  DropControlText(&ValueText);
  ToolkitFree(ValueString);
  ToolkitFree(BackgroundFile);
  ToolkitFree(NeedleFile);
  ToolkitFree(SecondNeedleFile);
}

VOID CScaleControl::ShowFile(CElement *Target, EFI_GUID **Slot, const AttributeNode *Node) {
  EFI_GUID File;
  if (Target == NULL || !AttributeGuid(Node, &File)) return;
  ToolkitFree(*Slot);
  // A buffer that cannot be had leaves the layer without an image.
  *Slot = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
  if (*Slot == NULL) return;
  **Slot = File;
  Target->SetDrawImage(TRUE);
  Target->SetImageById(*Slot, 0);
}

VOID CScaleControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) {
    switch (Node->AttributeId) {
      case 514: ShowFile(Element, &BackgroundFile, Node); break;
      case 515: ShowFile(Needle, &NeedleFile, Node); break;
      case 516: ShowFile(SecondNeedle, &SecondNeedleFile, Node); break;
      case 517: StartAngle = (float)AttributeU32(Node); break;
      case 518: EndAngle = (float)AttributeU32(Node); break;
      default: break;
    }
  }
}

INT32 CScaleControl::NeedleAngle(UINT16 V) const {
  return (INT32)(StartAngle + 90.0f + (EndAngle - StartAngle) * (float)V / (float)SCALE_VALUE_RANGE);
}

VOID CScaleControl::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  UINT16 V = Data != NULL ? *(const UINT16 *)Data : 0;
  INT32 Angle = NeedleAngle(V);
  if (Needle != NULL) Needle->SetRotation(Angle);
  if (SecondNeedle != NULL) SecondNeedle->SetRotation(Angle);
  CHAR16 *Text = NULL;
  FormatTypedValue(&V, &Text, ValueType, NumberBase);
  if (Text == NULL || ValueText == NULL) {
    ToolkitFree(Text);
    return;
  }
  ValueText->SetText(Text);
  ToolkitFree(ValueString);
  ValueString = Text;
}

VOID CScaleControl::SetValue(VOID *NewValue) {
  CWidget::SetValue(NewValue);
  if (NewValue == NULL) return;
  // The display flag's byte in the numeric record of each signed type.
  const UINT8 *Record = (const UINT8 *)NewValue;
  switch (ValueType) {
    case ValueInt8: NumberBase = Record[7]; break;
    case ValueInt16: NumberBase = Record[9]; break;
    case ValueInt32: NumberBase = Record[14]; break;
    case ValueInt64: NumberBase = Record[28]; break;
    default: break;
  }
}

VOID CScaleControl::SetState(UINT32 NewState) {
  State = NewState;
  if (Element == NULL) return;
  Element->SetVisible(NewState != WidgetHidden);
  Element->SetEnabled(NewState == WidgetNormal);
}

VOID CScaleControl::OnWidthChanged() {
  CWidget::OnWidthChanged();
  if (Inner == NULL) return;
  INT32 W = Inner->GetWidth();
  INT32 Pivot = (INT32)(SCALE_NEEDLE_PIVOT * gScreenScale.X);
  CElement *Needles[2] = {Needle, SecondNeedle};
  for (CElement *N : Needles) {
    if (N == NULL) continue;
    N->SetWidth(W);
    N->SetPivotX(Pivot);
  }
  if (ValueText != NULL) ValueText->GetElement()->SetX((INT32)((float)W * 0.57f));
}

VOID CScaleControl::OnHeightChanged() {
  CWidget::OnHeightChanged();
  if (Inner == NULL) return;
  INT32 H = Inner->GetHeight();
  INT32 Pivot = (INT32)(SCALE_NEEDLE_PIVOT * gScreenScale.Y);
  CElement *Needles[2] = {Needle, SecondNeedle};
  for (CElement *N : Needles) {
    if (N == NULL) continue;
    N->SetHeight(H);
    N->SetPivotY(Pivot);
  }
  if (ValueText != NULL) ValueText->GetElement()->SetY((INT32)((float)H * 0.57f));
}

// The decimal digits of a label value without leading zeros; 0 gives none.
static UINT32 LabelDigits(UINT32 Value, CHAR16 *Out) {
  CHAR16 Reversed[12];
  UINT32 N = 0;
  for (; Value != 0 && N < 11; Value /= 10) Reversed[N++] = (CHAR16)(u'0' + Value % 10);
  for (UINT32 I = 0; I < N; I++) Out[I] = Reversed[N - 1 - I];
  Out[N] = 0;
  return N;
}

VOID CScaleControl::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  INT32 W = Element->GetWidth(), H = Element->GetHeight();
  float Cx = (float)(W / 2), Cy = (float)(H / 2);
  // 1.
  CGfxPaint P;
  P.SetAntiAlias(TRUE);
  P.SetColor(0xFF000000);
  P.SetTextSize(12.0f);
  P.SetStrokeWidth(1.0f);
  // 2. An empty arc divides by zero: its one label is the value 0, which has no text.
  float Arc = EndAngle - StartAngle;
  float LabelStep = Arc != 0.0f ? (float)SCALE_VALUE_RANGE * MajorInterval / Arc : 0.0f;
  float LabelValue = 0.0f;
  // 3.
  Canvas->Save();
  Canvas->RotateAbout(90.0f, Cx, Cy);
  Canvas->RotateAbout(StartAngle, Cx, Cy);
  float Y0 = (float)H * (1.0f - TickRadius) * 0.5f;
  // 4. A step that does not advance would never end the walk.
  for (float A = StartAngle; A <= EndAngle && TickStep > 0.0f; A += TickStep) {
    float Offset = A - StartAngle;
    BOOLEAN Major = MajorInterval > 0.0f && (float)(INT32)(Offset / MajorInterval) * MajorInterval == Offset;
    P.SetStyle(GfxStyleStroke);
    if (Major) {
      P.SetStrokeWidth((float)MajorTickWidth);
      P.SetColor(MajorTickColour);
      Canvas->DrawLine(Cx, Y0, Cx, Y0 + (float)MajorTickLength, P);
      if (!(A == EndAngle && Arc == 360.0f)) {
        CHAR16 Digits[12];
        UINT32 N = LabelDigits((UINT32)LabelValue, Digits);
        if (N != 0) {
          P.SetStyle(GfxStyleFill);
          P.SetTextSize((float)LabelSize);
          P.SetColor(LabelColour);
          float X = ((float)W - (float)LabelSize * (float)N / 2.0f) / 2.0f;
          Canvas->DrawText(Digits, N, X, Y0 + (float)MajorTickLength + 20.0f, P);
        }
        LabelValue += LabelStep;
      }
    } else {
      P.SetStrokeWidth((float)MinorTickWidth);
      P.SetColor(MinorTickColour);
      Canvas->DrawLine(Cx, Y0, Cx, Y0 + (float)MinorTickLength, P);
    }
    Canvas->RotateAbout(TickStep, Cx, Cy);
  }
  // 5.
  Canvas->Restore();
}
