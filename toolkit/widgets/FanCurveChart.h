// One fan's temperature-to-duty curve (type 2009): preset curves drawn from
// its curve record, or, in the editable mode 3, the saved curve and the live
// curve through five points the user drags. A release on the chart marks it
// changed and reports to the owner.
#pragma once
#include "toolkit/widgets/FanPointLayout.h"
#include "toolkit/widgets/GraphControl.h"
#include "toolkit/widgets/Widget.h"

// Modes are the fan profiles: 0 Standard, 1 Silent, 2 Turbo, 3 Manual, 4 Full Speed.
#define FAN_MODE_MANUAL 3
// The saved curve of the manual mode.
#define FAN_SAVED_CURVE_OFFSET 176

class CFanCurveChart : public CWidget {
 public:
  static CFanCurveChart *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnEvent(UINT32 Code) override;
  BOOLEAN HandleAction(UINT32) override { return FALSE; }
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return PointsArea; }

  VOID SetMode(UINT32 NewMode);
  // Out[i] = X of point i, Out[5 + i] = its Y, for the first five points.
  VOID GetPointPositions(INT32 Out[2 * CURVE_POINTS]) const;
  VOID SavePoints();
  VOID RestorePoints();

  CElement *PointsArea = NULL;
  CFanPointLayout *Layout = NULL;
  INT32 OffsetX = 0, OffsetY = 0;
  UINT32 Value362 = 0, Value363 = 0;  // stored, not used
  UINT8 Record[CURVE_RECORD_SIZE] = {};
  UINT32 Mode = FAN_MODE_MANUAL;
  BOOLEAN StartAtZeroDuty = FALSE;
  UINT32 RecordWord8 = 0, RecordWord0 = 0;
  BOOLEAN Changed = FALSE;

 protected:
  CFanCurveChart() = default;
  ~CFanCurveChart() override = default;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // The points the curve record and the drawing take: at most five.
  UINT32 CurvePoints() const;
  VOID Repaint();
};

extern const ClassRecord CFanCurveChartClass;
