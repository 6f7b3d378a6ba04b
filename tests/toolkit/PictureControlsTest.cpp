// The dial, the two-element picture and text controls, the progress bar,
// and the animated and two-image controls.
#include "WidgetFixture.h"
#include "toolkit/widgets/ImageControls.h"
#include "toolkit/widgets/ProgressBarControl.h"
#include "toolkit/widgets/ScaleControl.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

constexpr EFI_GUID kPictures = {0x5C3A0E10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
UINT32 Argb(UINT16 Id) { return 0xFF000000u | (UINT32)Id * 0x010203u; }

class PictureControlsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    host::ImageByIdPackage P;
    P.Guid = kPictures;
    for (UINT16 Id : {1, 2, 3, 4, 5}) P.Images.push_back({Id, false, 0, 0, SolidBmp(1, 1, Argb(Id))});
    for (UINT16 Id = 1839; Id <= 1854; Id++) P.Images.push_back({Id, false, 0, 0, SolidBmp(2, 2, Argb(Id))});
    BuildWidgetScreen({P});
  }
  static UINT32 *PoolU32(UINT32 V) {
    UINT32 *B = (UINT32 *)ToolkitAllocate(4);
    *B = V;
    return B;
  }
  static UINT16 *PoolU16(UINT16 V) {
    UINT16 *B = (UINT16 *)ToolkitAllocate(2);
    *B = V;
    return B;
  }
};

TEST_F(PictureControlsTest, TheBarIsAShareOfTheMaximumAndNeverPassesIt) {
  CProgressBarControl *Bar = CProgressBarControl::Create(Owner->GetElement());
  Bar->GetElement()->SetWidth(202);
  Bar->GetElement()->SetHeight(10);
  struct {
    UINT32 Value, Maximum;
    INT32 Width;
  } Cases[] = {{50, 0, 100},
               {1, 3, 66},
               {0, 100, 0},
               {100, 100, 200},
               // Beyond the maximum, and values whose hundredfold does not fit 32 bits.
               {150, 100, 200},
               {0xFFFFFFFF, 100, 200},
               {0x7FFFFFFF, 0xFFFFFFFF, 98}};
  for (const auto &C : Cases) {
    Bar->SetData(PoolU32(C.Value), C.Maximum);
    EXPECT_EQ(Bar->Bar->GetWidth(), C.Width) << C.Value << " of " << C.Maximum;
    EXPECT_LE(Bar->Bar->GetWidth(), 200);
    EXPECT_EQ(Bar->Bar->GetBackgroundColor(), (UINT32)PROGRESS_BAR_COLOUR);
  }
  // Disabled shows the disabled background until the next value.
  AttributeList L;
  L.U32(339, 0xFF808080);
  Bar->ApplyAttributes(L.Head());
  Bar->SetState(WidgetDisabled);
  EXPECT_EQ(Bar->Bar->GetBackgroundColor(), 0xFF808080u);
  Bar->SetData(PoolU32(10), 100);
  EXPECT_EQ(Bar->Bar->GetBackgroundColor(), (UINT32)PROGRESS_BAR_COLOUR);
  Bar->SetState(WidgetHidden);
  EXPECT_FALSE(Bar->GetElement()->GetVisible());
}

TEST_F(PictureControlsTest, TheDialTurnsItsNeedlesAndShowsTheValueInItsBase) {
  CScaleControl *Dial = CScaleControl::Create(Owner->GetElement());
  AttributeList L;
  L.U32(303, 200).U32(304, 200).U32(517, 0).U32(518, 270);
  Dial->ApplyAttributes(L.Head());
  Dial->SetValueType(ValueInt16);
  Dial->SetData(PoolU16(450));
  EXPECT_EQ(Dial->Needle->GetRotation(), 225);
  EXPECT_EQ(Dial->SecondNeedle->GetRotation(), 225);
  EXPECT_EQ(std::u16string((const char16_t *)Dial->ValueText->Text), u"450");
  // A numeric record with the hexadecimal display flag at its byte.
  UINT8 *Record = (UINT8 *)ToolkitAllocateZero(16);
  Record[9] = BaseHex;
  Dial->SetValueKind(ValueKindBuffer);
  Dial->SetValue(Record);
  Dial->SetData(PoolU16(255));
  EXPECT_EQ(std::u16string((const char16_t *)Dial->ValueText->Text), u"FF");
  // The needles turn about the design's point, scaled once for the screen.
  EXPECT_EQ(Dial->Needle->GetPivotX(), (INT32)(SCALE_NEEDLE_PIVOT * gScreenScale.X));
  EXPECT_EQ(Dial->ValueText->GetElement()->GetX(), (INT32)(200 * 0.57f));
}

TEST_F(PictureControlsTest, TheDialPaintsTicksAndLabelsOverItsArc) {
  CScaleControl *Dial = CScaleControl::Create(Owner->GetElement());
  CElement *E = Dial->GetElement();
  E->SetX(100);
  E->SetY(100);
  E->SetWidth(200);
  E->SetHeight(200);
  AttributeList L;
  L.U32(517, 0).U32(518, 270);
  Dial->ApplyAttributes(L.Head());
  Dial->SetData(PoolU16(0));
  RenderAndCompose();
  // The tick of angle a lies 90 + a degrees clockwise from straight up: 0
  // points right, 90 down, 270 up; between 270 and 360 there is none.
  auto Orange = [&](int X, int Y) { return bool(NearColour(Screen(X, Y), 0xD06515, 40)); };
  int R = 100 - (int)(200 * (1 - 0.8f) * 0.5f) - 3;
  EXPECT_TRUE(Orange(200 + R, 200));
  EXPECT_TRUE(Orange(200, 200 + R));
  EXPECT_TRUE(Orange(200, 200 - R));
  EXPECT_FALSE(Orange(200 + (int)(R * 0.707f), 200 - (int)(R * 0.707f)));
}

TEST_F(PictureControlsTest, TheTwoElementControlShowsItsStateImagesAndHoverOverlay) {
  CTwoElementControl *C = CTwoElementControl::Create(Owner->GetElement());
  C->GetElement()->SetWidth(40);
  C->GetElement()->SetHeight(40);
  AttributeList L;
  L.Guid(367, kPictures).U16(372, 1).U16(374, 0);
  C->ApplyAttributes(L.Head());
  EXPECT_EQ(C->Overlay->GetAlpha(), 0) << "no hover image: the overlay is transparent";
  C->OnPointerHover(1, 1, 0, C->GetElement());
  EXPECT_EQ(C->Hover, 1u);
  EXPECT_EQ(C->Overlay->GetBackgroundColor(), 0xFFFFFFFFu);
  EXPECT_EQ(C->Overlay->GetAlpha(), 0);
  C->OnPointerLeave(1, 1, 0, nullptr);
  EXPECT_EQ(C->Hover, 0u);
  EXPECT_EQ(ImageColour(C->Base), Argb(1));
  // With a hover image (slot 3 of the same package) the overlay shows it.
  AttributeList H;
  H.Guid(367, kPictures).U16(372, 1).Guid(370, kPictures).U16(375, 4);
  C->ApplyAttributes(H.Head());
  C->OnPointerHover(1, 1, 0, C->GetElement());
  EXPECT_EQ(ImageColour(C->Overlay), Argb(4));
  // A disabled control ignores the pointer.
  C->OnPointerLeave(1, 1, 0, nullptr);
  C->SetState(WidgetDisabled);
  C->OnPointerHover(1, 1, 0, C->GetElement());
  EXPECT_EQ(C->Hover, 0u);
}

TEST_F(PictureControlsTest, TheTwoElementTextIsCentredUnlessPlaced) {
  CTwoElementTextControl *C = CTwoElementTextControl::Create(Owner->GetElement());
  C->GetElement()->SetWidth(103);
  C->GetElement()->SetHeight(40);
  AttributeList L;
  C->ApplyAttributes(L.U32(305, 0xFF00FF00).Head());
  EXPECT_EQ(C->Text->GetElement()->GetTextColor(), 0xFFFFFFFFu) << "white is set last";
  static const CHAR16 kText[] = u"Fan";
  CHAR16 *T = (CHAR16 *)ToolkitAllocate(sizeof kText);
  ToolkitCopyMem(T, kText, sizeof kText);
  C->SetData(T, 3);
  CElement *TE = C->Text->GetElement();
  EXPECT_EQ(TE->GetX(), 50 - TE->GetWidth() / 2);
  EXPECT_EQ(TE->GetY(), 20 - TE->GetHeight() / 2);
  AttributeList P;
  C->ApplyAttributes(P.U32(403, 7).Head());
  C->SetData(nullptr, 0);
  EXPECT_EQ(TE->GetX(), 7);
  EXPECT_EQ(TE->GetY(), -1);
}

TEST_F(PictureControlsTest, TheAnimatedImageRunsItsFramesOnePerTick) {
  CAnimatedImageControl *Fan = CAnimatedImageControl::Create(Owner->GetElement());
  AttributeList L;
  Fan->ApplyAttributes(L.Guid(367, kPictures).Head());
  for (UINT8 Mode : {0, 1}) {
    Fan->SetMode(Mode);
    Fan->FrameCounter = 0;
    Fan->SetAnimating(TRUE);
    std::vector<UINT16> Shown;
    UINT32 Frames = Mode == 0 ? 6 : 10;
    for (UINT32 I = 0; I <= Frames; I++) {
      Shown.push_back(Fan->ShownImageId());
      AdvanceMs(34);
      StepAnimations();
    }
    UINT16 First = Mode == 0 ? 1844 : 1854;
    for (UINT32 I = 0; I < Frames; I++) EXPECT_EQ(Shown[I], First - I) << "mode " << int(Mode);
    EXPECT_EQ(Shown[Frames], First) << "the frames wrap";
    EXPECT_EQ(Fan->Angle, ((Frames + 1) * 24) % 360) << "one turn per tick";
    Fan->SetAnimating(FALSE);
    EXPECT_EQ(Fan->Angle, 0);
  }
  Fan->StillImageId = 2;
  EXPECT_EQ(Fan->ShownImageId(), 2);
  Fan->TurningImageId = 3;
  EXPECT_EQ(Fan->ShownImageId(), 3);
}

TEST_F(PictureControlsTest, ASecondTransitionEndsTheFirstAtOnce) {
  CTwoImageControl *C = CTwoImageControl::Create(Owner->GetElement());
  C->GetElement()->SetWidth(100);
  C->GetElement()->SetHeight(50);
  AttributeList L;
  C->ApplyAttributes(L.Guid(367, kPictures).U16(372, 1).Head());
  EXPECT_EQ(ImageColour(C->Front), Argb(1));
  C->StartTransition();
  AdvanceMs(200);
  StepAnimations();
  EXPECT_EQ(C->Front->GetX(), 50) << "half-way in from the right";
  C->StartTransition();
  EXPECT_TRUE(C->Running);
  EXPECT_EQ(C->HomeX, 0) << "the first ran to its end before the second started";
  EXPECT_EQ(C->StartX, 100);
  AdvanceMs(401);
  StepAnimations();
  EXPECT_FALSE(C->Running);
  EXPECT_EQ(C->Front->GetX(), 0);
  EXPECT_EQ(C->Back->GetAlpha(), 0);
  // Grow mode widens the front picture.
  C->TransitionMode = TwoImageGrow;
  C->StartTransition();
  AdvanceMs(100);
  StepAnimations();
  EXPECT_EQ(C->Front->GetWidth(), 25);
  AdvanceMs(400);
  StepAnimations();
  EXPECT_EQ(C->Front->GetWidth(), 100);
  // A click reports with a command id only.
  C->SetCallback(CallbackLog::Record);
  C->OnClick(0, 0, 0, nullptr);
  EXPECT_TRUE(CallbackLog::Reports().empty());
  C->SetCommandId(5);
  C->OnClick(0, 0, 0, nullptr);
  ASSERT_EQ(CallbackLog::Reports().size(), 1u);
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, (UINT32)WidgetEventActivate);
}

}  // namespace
