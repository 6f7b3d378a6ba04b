// CScaleControl (type 1009): a circular dial. A scale of tick marks with
// value labels is painted over an arc of angles, two needle layers turn
// with the value, and the value is shown as text. Values run from 0 to
// SCALE_VALUE_RANGE over the arc.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/Widget.h"

#define SCALE_VALUE_RANGE 900
// The needles turn about this point of the 1024 x 768 design.
#define SCALE_NEEDLE_PIVOT 100.0f

class CScaleControl : public CWidget {
 public:
  static CScaleControl *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // The u16 the data points to turns the needles and becomes the text.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  // A numeric record of a signed value type gives the number base.
  VOID SetValue(VOID *NewValue) override;
  CElement *GetChildHost() override { return Element; }

  // The rotation of the needles for a value.
  INT32 NeedleAngle(UINT16 V) const;

  CElement *Needle = NULL;
  CElement *SecondNeedle = NULL;
  CTextObject *ValueText = NULL;  // the control holds a reference
  EFI_GUID *BackgroundFile = NULL, *NeedleFile = NULL, *SecondNeedleFile = NULL;
  INT32 MajorTickWidth = 3, MajorTickLength = 8, MinorTickWidth = 2, MinorTickLength = 5;
  UINT8 NumberBase = 0;
  INT32 LabelSize = 10;
  UINT32 MajorTickColour = 0xFFD06515, MinorTickColour = 0xFF404040, LabelColour = 0xFF404040;
  float StartAngle = 0.0f, EndAngle = 0.0f;
  float MajorInterval = 30.0f, TickStep = 6.0f, TickRadius = 0.8f;
  CHAR16 *ValueString = NULL;

 protected:
  CScaleControl() = default;
  ~CScaleControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ShowFile(CElement *Target, EFI_GUID **Slot, const AttributeNode *Node);
};

extern const ClassRecord CScaleControlClass;
