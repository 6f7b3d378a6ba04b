// The fan curve chart: its value mapping, the modes, the drag rules that
// keep the curve in order, the tooltip beside the pointer, the release
// report, saving and restoring the curve, and charts with other numbers of
// points than five.
#include "WidgetFixture.h"
#include "toolkit/widgets/FanCurveChart.h"

namespace {

class FanCurveChartTest : public ScreenWidgetFixture {
 protected:
  // A chart at (100, 100) with N points at the given temperatures and Ys.
  CFanCurveChart *Make(int N = 5) {
    CFanCurveChart *C = CFanCurveChart::Create(App->GetElement());
    Place(C->GetElement(), 100, 100, FAN_PLOT_WIDTH + 20, FAN_PLOT_HEIGHT + 20);
    const INT32 Degrees[] = {20, 40, 60, 80, 90, 95, 96, 97, 98, 99, 100, 100};
    const INT32 Ys[] = {200, 150, 100, 50, 20, 10, 9, 8, 7, 6, 5, 4};
    for (int I = 0; I < N; I++) {
      CStyledView *P = CStyledView::Create(C->GetChildHost());
      Place(P->GetElement(), FanXOfTemperature(Degrees[I]), Ys[I], 10, 10);
      Points.push_back(P->GetElement());
    }
    C->SetMode(FAN_MODE_MANUAL);
    Updates();
    return C;
  }
  // Moves a point as a drag does: it comes to the front, then moves.
  void Drag(size_t I, INT32 X, INT32 Y) {
    Points[I]->BringToFront();
    Points[I]->SetX(X);
    Points[I]->SetY(Y);
    Updates();
  }
  std::vector<CElement *> Points;
};

TEST_F(FanCurveChartTest, PixelsMapToTemperatureAndDutyAndBack) {
  const std::pair<INT32, INT32> Temperatures[] = {{0, 0}, {2, 0}, {3, 1}, {247, 50}, {495, 100}};
  for (auto [X, T] : Temperatures) EXPECT_EQ(FanTemperatureAt(X), T) << X;
  const std::pair<INT32, INT32> Xs[] = {{5, 25}, {50, 248}, {55, 272}};
  for (auto [T, X] : Xs) EXPECT_EQ(FanXOfTemperature(T), X) << T;
  const std::pair<INT32, INT32> Duties[] = {{0, 100}, {123, 50}, {200, 19}, {246, 0}};
  for (auto [Y, D] : Duties) EXPECT_EQ(FanDutyAt(Y), D) << Y;
}

TEST_F(FanCurveChartTest, OnlyTheManualModeShowsAndEditsTheInnerPoints) {
  CFanCurveChart *C = Make();
  const bool Manual[] = {false, true, true, true, false};
  for (int I = 0; I < 5; I++) EXPECT_EQ(bool(Points[I]->GetVisible()), Manual[I]) << I;
  for (UINT32 Mode : {0u, 1u, 2u, 4u}) {
    C->SetMode(Mode);
    for (CElement *P : Points) EXPECT_FALSE(P->GetVisible()) << Mode;
    INT32 X1 = Points[1]->GetX();
    Drag(1, Points[0]->GetX() - 30, 150);
    EXPECT_EQ(Points[1]->GetX(), Points[0]->GetX() - 30) << "no rule runs in mode " << Mode;
    Points[1]->SetX(X1);
    C->SavePoints();
    Points[1]->SetX(7);
    C->RestorePoints();
    EXPECT_EQ(Points[1]->GetX(), 7) << "nothing to restore outside the manual mode";
    Points[1]->SetX(X1);
  }
}

TEST_F(FanCurveChartTest, DraggedPointsKeepTheirOrderFiveDegreesApart) {
  CFanCurveChart *C = Make();
  struct {
    size_t Point;
    INT32 X;
    INT32 Expected;
  } Drags[] = {
      {2, FanXOfTemperature(40) + 2, FanXOfTemperature(45)},  // onto point 1: 5 °C after it
      {1, FanXOfTemperature(20) - 20, FanXOfTemperature(20)}, // left of point 0: onto its temperature
      {1, FanXOfTemperature(44), FanXOfTemperature(40)},      // onto point 2 at 45: 5 °C before it
      {3, FanXOfTemperature(92), FanXOfTemperature(90)},      // right of point 4: onto its temperature
      {3, FanXOfTemperature(70), FanXOfTemperature(70)},      // free: stays
  };
  for (const auto &D : Drags) {
    Drag(D.Point, D.X, Points[D.Point]->GetY());
    EXPECT_EQ(Points[D.Point]->GetX(), D.Expected) << "point " << D.Point << " to " << D.X;
  }
  (VOID) C;
}

TEST_F(FanCurveChartTest, ADraggedPointPushesItsNeighboursToKeepTheCurveRising) {
  Make();
  Drag(2, Points[2]->GetX(), 30);
  EXPECT_EQ(Points[3]->GetY(), 30) << "point 3 is raised to point 2";
  EXPECT_EQ(Points[1]->GetY(), 150);
  Drag(2, Points[2]->GetX(), 190);
  EXPECT_EQ(Points[1]->GetY(), 190) << "point 1 is lowered to point 2";
  EXPECT_EQ(Points[0]->GetY(), 200) << "the hidden first point is never moved";
  Drag(2, Points[2]->GetX(), 230);
  EXPECT_EQ(Points[2]->GetY(), 200) << "not below the first point's duty";
  Drag(1, Points[1]->GetX(), 5);
  EXPECT_EQ(Points[1]->GetY(), 20) << "not above the last point's duty";
  EXPECT_EQ(Points[2]->GetY(), 20);
  EXPECT_EQ(Points[3]->GetY(), 20);
}

TEST_F(FanCurveChartTest, TheTooltipFollowsADragUnlessThePointerIsNearTheEdge) {
  Make();
  CRenderManager *Render = GetRenderManager();
  CLabelView *Label = (CLabelView *)Render->LabelElement->GetOwner();
  CElement *P2 = Points[2];
  INT32 Px = P2->GetAbsoluteX() + 5, Py = P2->GetAbsoluteY() + 5;
  for (INT32 CursorX : {1024 - 116, 1024 - 115}) {
    Label->SetLabel(u"none");
    Render->LabelElement->SetVisible(FALSE);
    Render->CursorElement->SetX(CursorX);
    Render->CursorElement->SetY(300);
    Press(Px, Py);
    MovePointer(Px, Py + 1);
    Updates();
    bool Shown = CursorX + 115 < 1024;
    EXPECT_EQ(bool(Render->LabelElement->GetVisible()), Shown) << CursorX;
    std::u16string Text = Label->LabelText;
    if (Shown) {
      EXPECT_EQ(Text, u"Temperature: 60\u00B0C\nFan Power Duty: 59%");
      EXPECT_EQ(Render->LabelElement->GetX(), CursorX);
      EXPECT_EQ(Render->LabelElement->GetY(), 332);
    } else {
      EXPECT_EQ(Text, u"none");
    }
    Release(Px, Py + 1);
    EXPECT_FALSE(Render->LabelElement->GetVisible()) << "the release hides it";
    Py += 1;
  }
}

TEST_F(FanCurveChartTest, EveryReleaseMarksTheChartChangedAndReportsUnlessTheCommandIsZero) {
  CFanCurveChart *C = Make();
  for (UINT64 Command : {~0ULL, 9ULL, 0ULL}) {
    Reporting(C, Command);
    CallbackLog::Reports().clear();
    C->Changed = FALSE;
    C->OnPointerUp(10, 10, 0, nullptr);
    EXPECT_TRUE(C->Changed);
    EXPECT_EQ(CallbackLog::Reports().size(), Command != 0 ? 1u : 0u) << Command;
  }
}

TEST_F(FanCurveChartTest, SavedPointsComeBackOnRestore) {
  CFanCurveChart *C = Make();
  C->StartAtZeroDuty = TRUE;
  C->RecordWord8 = 0x1234;
  C->SavePoints();
  const FanCurve *Saved = CurveAt(C->Record, FAN_SAVED_CURVE_OFFSET);
  EXPECT_EQ(Saved->X[2], FanXOfTemperature(60));
  EXPECT_EQ(Saved->Y[4], 20);
  EXPECT_EQ(C->Record[13], 1);
  EXPECT_EQ(C->Record[8], 0x34);
  Drag(2, FanXOfTemperature(70), 120);
  C->Changed = TRUE;
  C->RestorePoints();
  EXPECT_EQ(Points[2]->GetX(), FanXOfTemperature(60));
  EXPECT_EQ(Points[2]->GetY(), 100);
  EXPECT_FALSE(C->Changed);
  INT32 Out[10];
  C->GetPointPositions(Out);
  EXPECT_EQ(Out[2], FanXOfTemperature(60));
  EXPECT_EQ(Out[7], 100);
}

// Fewer points than five are drawn and dragged with what there is; more
// never write past the ten positions or the saved curve.
TEST_F(FanCurveChartTest, OtherNumbersOfPointsStayWithinWhatWasGiven) {
  for (int N : {3, 4, 12}) {
    CFanCurveChart *C = Make(N);
    EXPECT_EQ(C->Layout->Count, std::min(N, FAN_POINTS_MAX));
    Drag(1, 0, 0);
    // Even a shown fourth point of four finds no fifth to read.
    if (N >= 4) {
      Points[3]->SetVisible(TRUE);
      Drag(3, 480, 30);
    }
    C->GetElement()->Invalidate();
    RenderAndCompose();
    INT32 Out[12];
    std::fill(std::begin(Out), std::end(Out), -7);
    C->GetPointPositions(Out);
    EXPECT_EQ(Out[10], -7) << N;
    EXPECT_EQ(Out[11], -7) << N;
    UINT8 Before[CURVE_RECORD_SIZE - 216];
    memcpy(Before, C->Record + 216, sizeof Before);
    C->SavePoints();
    EXPECT_EQ(memcmp(Before, C->Record + 216, sizeof Before), 0) << N;
    App->GetElement()->RemoveChild(C->GetElement());
    Points.clear();
  }
}

TEST_F(FanCurveChartTest, TheManualModeDrawsTheSavedAndTheLiveCurve) {
  CFanCurveChart *C = Make();
  C->SavePoints();
  Drag(2, Points[2]->GetX(), 60);
  C->GetElement()->Invalidate();
  RenderAndCompose();
  // Column 100 + 297 (point 2's X): the live curve at 60, the saved one at 100.
  INT32 X = 100 + FanXOfTemperature(60);
  EXPECT_TRUE(NearColour(Screen(X, 100 + 60), 0xFF0000, 0)) << "live";
  EXPECT_TRUE(NearColour(Screen(X, 100 + 100), 0xCCCCCC, 0)) << "saved";
}

}  // namespace
