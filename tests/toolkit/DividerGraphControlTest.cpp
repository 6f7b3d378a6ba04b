// The divider line and the graph control: where the line lies and in what
// colour; the graph's sample area and line, its curves by selector, and a
// sample maximum of 0.
#include "WidgetFixture.h"
#include "toolkit/widgets/DividerControl.h"
#include "toolkit/widgets/GraphControl.h"

namespace {

class DividerGraphTest : public ScreenWidgetFixture {};

TEST_F(DividerGraphTest, TheDividerIsATwoPixelLineThroughTheMiddle) {
  struct {
    UINT32 Colour;
    uint32_t Shown;
  } Cases[] = {{0, 0xFFFFFF}, {0xFF3060C0, 0x3060C0}};
  for (const auto &C : Cases) {
    CDividerControl *D = CDividerControl::Create(App->GetElement());
    AttributeList A;
    // Position before size, as layout tables give them: the line is still centred.
    A.U32(301, 100).U32(302, 200).U32(303, 300).U32(304, 20).U32(305, C.Colour);
    D->ApplyAttributes(A.Head());
    RenderAndCompose();
    CElement *Line = D->GetChildHost();
    EXPECT_EQ(Line->GetY(), 10);
    EXPECT_EQ(Line->GetHeight(), 2);
    EXPECT_EQ(Line->GetWidth(), 300);
    for (INT32 X : {100, 250, 399}) {
      EXPECT_EQ(Screen(X, 210), C.Shown) << X;
      EXPECT_EQ(Screen(X, 211), C.Shown) << X;
      EXPECT_EQ(Screen(X, 209), 0u) << X;
      EXPECT_EQ(Screen(X, 212), 0u) << X;
    }
    D->SetState(WidgetHidden);
    EXPECT_FALSE(D->GetElement()->GetVisible());
    App->GetElement()->RemoveChild(D->GetElement());
    RenderAndCompose();
  }
}

class GraphTest : public ScreenWidgetFixture {
 protected:
  CGraphControl *Make(UINT8 CurveMode, UINT16 Maximum, UINT32 Samples, const UINT8 *Record = nullptr) {
    CGraphControl *G = CGraphControl::Create(App->GetElement());
    UINT8 Settings[16] = {CurveMode, 0, 0, 0, 0, 0, UINT8(Maximum), UINT8(Maximum >> 8)};
    memcpy(this->Settings, Settings, 16);
    A.U32(301, 100).U32(302, 100).U32(303, Samples).U32(304, 40).Pointer(387, this->Settings);
    if (Record != nullptr) A.Pointer(361, Record).U32(389, 0xFF00FF00);
    G->ApplyAttributes(A.Head());
    return G;
  }
  // Rows of column X in the graph's cache whose pixel differs from empty.
  static std::vector<INT32> Painted(CElement *E, INT32 X) {
    std::vector<INT32> Rows;
    for (INT32 Y = 0; Y < E->GetHeight(); Y++)
      if (E->GetCache()->Bitmap->GetPixel(X, Y) != 0) Rows.push_back(Y);
    return Rows;
  }
  AttributeList A;
  UINT8 Settings[16] = {};
};

TEST_F(GraphTest, SamplesDrawTheirLineOverTheFilledArea) {
  AddImages({{GRAPH_FILL_IMAGE_ID, 0xFF2040FF}}, 4, 4);
  CGraphControl *G = Make(0, 100, 4);
  ASSERT_EQ(G->Count, 4u);
  const UINT16 Values[4] = {0, 50, 100, 25};
  memcpy(G->Samples, Values, sizeof Values);
  G->GetElement()->Invalidate();
  RenderAndCompose();
  CElement *E = G->GetElement();
  // The line's points are (0, 40), (1, 20), (2, 0), (3, 30); under them the fill image.
  EXPECT_EQ(E->GetCache()->Bitmap->GetPixel(2, 0) >> 24, 0x77u) << "the line at the peak";
  EXPECT_EQ(E->GetCache()->Bitmap->GetPixel(1, 35), 0xFF2040FFu) << "the image under the line";
  EXPECT_EQ(E->GetCache()->Bitmap->GetPixel(3, 10), 0u) << "nothing above the line";
  EXPECT_EQ(E->GetCache()->Bitmap->GetPixel(10, 20), 0u) << "nothing past the samples";
}

TEST_F(GraphTest, AMaximumOfZeroDrawsTheSamplesFlat) {
  CGraphControl *G = Make(0, 0, 4);
  const UINT16 Values[4] = {10, 50, 100, 25};
  memcpy(G->Samples, Values, sizeof Values);
  G->GetElement()->Invalidate();
  RenderAndCompose();
  for (INT32 X = 0; X < 4; X++)
    for (INT32 Y : Painted(G->GetElement(), X)) EXPECT_GE(Y, 39) << X;
}

TEST_F(GraphTest, TheCurveOfTheSelectorIsDrawnThroughItsFivePoints) {
  // Each curve is flat at its own height, so the drawn row names the curve.
  UINT8 Record[CURVE_RECORD_SIZE] = {};
  const INT32 Heights[5] = {5, 10, 15, 20, 25};  // by selector
  for (UINT32 S = 0; S < 5; S++) {
    FanCurve *C = CurveAt(Record, kCurveBySelector[S]);
    for (int K = 0; K < 5; K++) C->X[K] = 20 + 20 * K, C->Y[K] = Heights[S];
  }
  CurveAt(Record, 176)->Y[1] = 30;  // selector 3 copies it over its first
  for (UINT32 Selector : {0u, 1u, 2u, 4u}) {
    memcpy(Record + 4, &Selector, 4);
    CGraphControl *G = Make(1, 100, 300, Record);
    G->GetElement()->Invalidate();
    RenderAndCompose();
    EXPECT_EQ(Painted(G->GetElement(), 60), std::vector<INT32>{Heights[Selector]}) << Selector;
    App->GetElement()->RemoveChild(G->GetElement());
  }
  UINT32 Selector = 7;
  memcpy(Record + 4, &Selector, 4);
  CGraphControl *None = Make(1, 100, 300, Record);
  None->GetElement()->Invalidate();
  RenderAndCompose();
  EXPECT_TRUE(Painted(None->GetElement(), 60).empty()) << "a selector past the curves draws none";
}

}  // namespace
