// A small chart (type 1016): either the area under a series of samples,
// filled with an image and outlined, or one five-point fan curve taken from
// a curve record.
#pragma once
#include "toolkit/widgets/WidgetTimerTarget.h"
#include "toolkit/widgets/Widget.h"

// The 224-byte curve record: a selector at byte 4 and five curves of five X
// and five Y values (chart pixels) at bytes 16, 56, 96, 136 and 176.
#define CURVE_RECORD_SIZE 224
#define CURVE_POINTS 5
struct FanCurve {
  INT32 X[CURVE_POINTS];
  INT32 Y[CURVE_POINTS];
};
// The curve at a record offset.
inline FanCurve *CurveAt(UINT8 *Record, UINT32 Offset) { return (FanCurve *)(Record + Offset); }
// Offsets of the curves in selector order 0-4.
extern const UINT32 kCurveBySelector[5];
#define CURVE_SETTINGS_SIZE 16
// The image that fills the area under the samples.
#define GRAPH_FILL_IMAGE_ID 1838

class CGraphControl : public CWidget {
 public:
  static CGraphControl *Create(CElement *Parent);
  VOID Paint(CGfxCanvas *Canvas) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Element; }

  BOOLEAN CurveMode() const { return Settings[0] != 0; }
  UINT16 SampleMaximum() const { return (UINT16)(Settings[6] | Settings[7] << 8); }

  CWidgetTimerTarget TimerTarget;
  UINT16 *Samples = NULL;  // Count + 1 entries, owned
  UINT64 Count = 0;
  UINT8 Settings[CURVE_SETTINGS_SIZE] = {};
  UINT32 TimerId = 0;
  UINT8 Record[CURVE_RECORD_SIZE] = {};
  INT32 OffsetX = 0, OffsetY = 0;
  UINT32 CurveColour = 0xFFF2B700;

 protected:
  CGraphControl() = default;
  ~CGraphControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID PaintCurve(CGfxCanvas *Canvas);
  VOID PaintSamples(CGfxCanvas *Canvas);
};

extern const ClassRecord CGraphControlClass;
