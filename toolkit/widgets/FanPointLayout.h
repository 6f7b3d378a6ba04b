// The layout of a fan curve chart's points area: it places nothing, but
// registers up to eleven points as they are added (draggable, hidden) and,
// while editing, keeps the dragged point in temperature order, at least 5 °C
// from its neighbours, and the curve monotonic, with a tooltip of the
// point's temperature and duty beside the pointer.
#pragma once
#include "toolkit/Element.h"

#define FAN_POINTS_MAX 11
// The plot: 495 pixels for 0-100 °C across, 246 for 100-0 % duty down.
#define FAN_PLOT_WIDTH 495
#define FAN_PLOT_HEIGHT 246
#define FAN_MIN_GAP_DEGREES 5

// Temperature of an X, X of a temperature, duty of a Y (single precision, truncated).
INT32 FanTemperatureAt(INT32 X);
INT32 FanXOfTemperature(INT32 Degrees);
INT32 FanDutyAt(INT32 Y);

class CFanPointLayout : public CLayoutDelegate, public ToolkitObject {
 public:
  static CFanPointLayout *Create() { return new CFanPointLayout(); }

  VOID LayoutChildren(CElement *) override {}
  VOID OnChildAdded(CElement *AreaElement, CElement *Child) override;
  VOID OnChildRemoved(CElement *AreaElement, CElement *Child) override;
  VOID SetValue(UINT32 Index, INT32 Value) {
    if (Index < 4) Values[Index] = Value;
  }
  VOID AddRef() override { RefCount++; }
  INT32 Release() override;

  VOID ConstrainPointX();
  VOID ConstrainPointY();
  VOID PushEarlierPoints(INT32 Index, INT32 Y);
  VOID PushLaterPoints(INT32 Index, INT32 Y);
  VOID ShowPointTooltip(CElement *Point);
  // The index of a registered point, or -1.
  INT32 IndexOf(const CElement *Point) const;

  CElement *Area = NULL;
  INT32 Values[4] = {};
  UINT32 Word = 0;
  CElement *Points[FAN_POINTS_MAX] = {};
  UINT16 Count = 0;
  INT32 RefCount = 1;
  BOOLEAN Editing = TRUE;

 private:
  CFanPointLayout() = default;
  ~CFanPointLayout() override = default;
  BOOLEAN Shown(INT32 Index) const { return Index >= 0 && Index < Count && Points[Index]->GetVisible(); }
  VOID Repaint();
};
