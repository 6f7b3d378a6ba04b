// The toggle control: its labels, the halves a click selects, its reports,
// the track image of each state and position, and its geometry.
#include "FvBuilder.h"
#include "WidgetFixture.h"
#include "core/FirmwareVolume.h"
#include "toolkit/widgets/ToggleControl.h"

namespace {

constexpr EFI_GUID kTrack = {0x70661E00, 0x4444, 0x4555, {0xA6, 0x66, 0x77, 0x77, 0x88, 0x88, 0x99, 0x01}};
constexpr EFI_GUID kOnFile = {0x70661E01, 0x4444, 0x4555, {0xA6, 0x66, 0x77, 0x77, 0x88, 0x88, 0x99, 0x02}};
constexpr EFI_GUID kOffFile = {0x70661E02, 0x4444, 0x4555, {0xA6, 0x66, 0x77, 0x77, 0x88, 0x88, 0x99, 0x03}};
// Gives each image id its own opaque colour, so a colour read back tells which image was drawn: id
// 1 is 0xFF030201 and id 2 is 0xFF060402.
UINT32 Argb(UINT16 Id) { return 0xFF000000u | (UINT32)Id * 0x030201u; }

class ToggleControlTest : public WidgetFixture {
 protected:
  // Two image sources are set up: firmware-volume files, green for on and red for off, and a
  // package with ids 1 to 12. They share no colour, so a test can tell which source the track came
  // from.
  void SetUp() override {
    WidgetFixture::SetUp();
    fvtool::VolumeSpec V;
    V.Files.push_back({kOnFile, EFI_FV_FILETYPE_FREEFORM, 0, fvtool::JoinSections({fvtool::RawSection(SolidBmp(1, 1, 0xFF00E000))})});
    V.Files.push_back({kOffFile, EFI_FV_FILETYPE_FREEFORM, 0, fvtool::JoinSections({fvtool::RawSection(SolidBmp(1, 1, 0xFFE00000))})});
    ASSERT_NE(host::InstallFirmwareVolume(fvtool::BuildVolume(V)), nullptr);
    host::ImageByIdPackage P;
    P.Guid = kTrack;
    for (UINT16 Id = 1; Id <= 12; Id++) P.Images.push_back({Id, false, 0, 0, SolidBmp(1, 1, Argb(Id))});
    BuildWidgetScreen({P});
  }
  CToggleControl *Switch(const AttributeList *L = nullptr) {
    CToggleControl *T = CToggleControl::Create(Owner->GetElement());
    T->SetCallback(CallbackLog::Record);
    T->SetCommandId(31);
    T->SetFocusable(TRUE);
    if (L != nullptr) T->ApplyAttributes(L->Head());
    return T;
  }
  // The value is handed over as a one-byte toolkit allocation, fresh for each call. The test keeps
  // no pointer to it and does not free it.
  static void SetOn(CToggleControl *T, bool On) {
    UINT8 *B = (UINT8 *)ToolkitAllocate(1);
    *B = On ? 1 : 0;
    T->SetData(B);
  }
  // A null text reads as an empty string, because building a string from a null pointer is
  // undefined.
  static std::u16string Label(CTextObject *L) { return L->Text != nullptr ? (const char16_t *)L->Text : u""; }
};

TEST_F(ToggleControlTest, TheLabelsDependOnWhatCameFirstAndStay) {
  AttributeList Mode1;
  // A gets these attributes before its value and shows On and Off. B gets its value first and
  // shows ON and OFF, and the later attributes do not change that.
  Mode1.U32(303, 120).U32(304, 30);
  CToggleControl *A = Switch(&Mode1);
  SetOn(A, true);
  EXPECT_EQ(Label(A->LeftLabel), u"On");
  EXPECT_EQ(Label(A->RightLabel), u"Off");
  CToggleControl *B = CToggleControl::Create(Owner->GetElement());
  SetOn(B, false);
  B->ApplyAttributes(Mode1.Head());
  EXPECT_EQ(Label(B->LeftLabel), u"ON");
  EXPECT_EQ(Label(B->RightLabel), u"OFF");
  AttributeList Pwm;
  // Attribute 398 picks the labels without a value being stored: 2 gives PWM and DC, while 0 hides
  // both labels and leaves the text null.
  Pwm.Byte(398, 2);
  CToggleControl *C = Switch(&Pwm);
  EXPECT_EQ(Label(C->LeftLabel), u"PWM");
  EXPECT_EQ(Label(C->RightLabel), u"DC");
  AttributeList None;
  None.Byte(398, 0);
  CToggleControl *D = Switch(&None);
  EXPECT_FALSE(D->LeftLabel->GetElement()->GetVisible());
  EXPECT_FALSE(D->RightLabel->GetElement()->GetVisible());
  EXPECT_EQ(D->LeftText, nullptr);
}

TEST_F(ToggleControlTest, AClickOnTheOtherHalfAsksForTheOtherPosition) {
  AttributeList L;
  L.U32(303, 100).U32(304, 30);
  CToggleControl *T = Switch(&L);
  // The switch is 100 wide and its left half stands for on. X = 50 reports in neither position, so
  // the exact middle belongs to neither half: as left it would ask for 1 when off, as right for 0
  // when on.
  struct {
    bool On;
    INT32 X;
    bool Reports;
    UINT32 Wanted;
  } Cases[] = {{false, 10, true, 1}, {false, 70, false, 0}, {false, 50, false, 0},
               {true, 70, true, 0},  {true, 10, false, 0},  {true, 50, false, 0}};
  for (const auto &C : Cases) {
    // The value is stored before the log is cleared, so only what the click itself reports is
    // counted.
    SetOn(T, C.On);
    CallbackLog::Reports().clear();
    T->OnClick(C.X, 5, 0, T->GetElement());
    ASSERT_EQ(CallbackLog::Reports().size(), C.Reports ? 1u : 0u) << C.On << " " << C.X;
    if (C.Reports) {
      EXPECT_EQ(CallbackLog::Reports()[0].Kind, 9u);
      EXPECT_EQ(CallbackLog::Reports()[0].Extra, C.Wanted);
    }
  }
  SetOn(T, false);
  T->OnClick(10, 5, 0, T->GetElement());
  EXPECT_FALSE(T->On) << "the switch moves only when the value is stored";
  // Disabled: clicks do nothing.
  T->SetState(WidgetDisabled);
  CallbackLog::Reports().clear();
  T->OnClick(70, 5, 0, T->GetElement());
  EXPECT_TRUE(CallbackLog::Reports().empty());
}

TEST_F(ToggleControlTest, EnterAndThePointerReportOnlyForAFocusableSwitch) {
  CToggleControl *T = Switch();
  SetOn(T, true);
  EXPECT_TRUE(T->HandleAction(ActionEnter));
  T->OnPointerHover(1, 1, 0, T->GetElement());
  // A second hover without a leave between adds nothing: the list below holds a single 28 for the
  // two calls.
  T->OnPointerHover(1, 1, 0, T->GetElement());
  T->OnPointerLeave(1, 1, 0, T->GetElement());
  ASSERT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{9, 28, 29}));
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 0u);
  EXPECT_EQ(CallbackLog::Reports()[1].Extra, 0u);
  EXPECT_EQ(CallbackLog::Reports()[2].Extra, 1u);
  CallbackLog::Reports().clear();
  T->SetFocusable(FALSE);
  // Without focusability the action still counts as handled, but nothing is reported.
  EXPECT_TRUE(T->HandleAction(ActionEnter));
  // The pointer left earlier, so this is a new hover; it stays silent because of the focus setting
  // and not because a hover was already reported.
  T->OnPointerHover(1, 1, 0, T->GetElement());
  EXPECT_TRUE(CallbackLog::Reports().empty());
  EXPECT_TRUE(T->HandleAction(ActionLeft)) << "navigation is the widget's";
}

TEST_F(ToggleControlTest, EachStateShowsItsImageForThePosition) {
  AttributeList L;
  for (UINT32 G = 539; G <= 548; G++) L.Guid(G, kTrack);
  // normal 549/550, disabled 551/552, hover-focused 553/554, hover 555/556, focused 557/558.
  for (UINT16 I = 0; I < 10; I++) L.U16(549 + I, (UINT16)(I + 1));
  // The colours end in 1 to 5 for normal, focused, disabled, hover, and hover with focus. The
  // position plays no part in them, so two rows share each colour.
  L.U32(305, 0xFF000001).U32(314, 0xFF000002).U32(315, 0xFF000003).U32(316, 0xFF000004).U32(317, 0xFF000005);
  CToggleControl *T = Switch(&L);
  EXPECT_TRUE(T->HasHoverContent);
  EXPECT_TRUE(T->HasDisabledContent);
  CElement *Track = T->GetChildHost(), *Label = T->LeftLabel->GetElement();
  struct {
    UINT32 State, Hover;
    BOOLEAN Focused;
    bool On;
    UINT16 Image;
    UINT32 Colour;
  } Cases[] = {
      {WidgetNormal, 0, FALSE, true, 1, 0xFF000001},  {WidgetNormal, 0, FALSE, false, 2, 0xFF000001},
      {WidgetDisabled, 0, FALSE, true, 3, 0xFF000003}, {WidgetDisabled, 0, FALSE, false, 4, 0xFF000003},
      {WidgetNormal, 1, TRUE, true, 5, 0xFF000005},   {WidgetNormal, 1, TRUE, false, 6, 0xFF000005},
      {WidgetNormal, 1, FALSE, true, 7, 0xFF000004},  {WidgetNormal, 1, FALSE, false, 8, 0xFF000004},
      {WidgetNormal, 0, TRUE, true, 9, 0xFF000002},   {WidgetNormal, 0, TRUE, false, 10, 0xFF000002},
  };
  for (const auto &C : Cases) {
    // The fields are written directly to reach each combination without events, so
    // UpdateStateColors has to be called by hand before the track and label show them.
    T->State = C.State;
    T->Hover = C.Hover;
    T->Focused = C.Focused;
    T->On = C.On;
    T->UpdateStateColors();
    EXPECT_TRUE(Track->GetDrawImage());
    EXPECT_EQ(ImageColour(Track), Argb(C.Image)) << C.State << C.Hover << (int)C.Focused << C.On;
    EXPECT_EQ(Label->GetTextColor(), C.Colour) << C.State << C.Hover << (int)C.Focused << C.On;
  }
}

TEST_F(ToggleControlTest, WithoutImagesOnlyNormalAndFocusedAskForOne) {
  CToggleControl *T = Switch();
  CElement *Track = T->GetChildHost();
  EXPECT_FALSE(T->HasHoverContent);
  // Hover outranks focus: a focused switch asks for an image, but the same switch under the
  // pointer does not while it has no hover content.
  struct {
    UINT32 State, Hover;
    BOOLEAN Focused;
    bool Asks;
  } Cases[] = {{WidgetNormal, 1, FALSE, false}, {WidgetNormal, 1, TRUE, false}, {WidgetDisabled, 0, FALSE, false},
               {WidgetNormal, 0, TRUE, true},   {WidgetNormal, 0, FALSE, true}};
  for (const auto &C : Cases) {
    // The flag is cleared for each case, as a TRUE left by the case before would pass for a new
    // request.
    Track->SetDrawImage(FALSE);
    T->State = C.State;
    T->Hover = C.Hover;
    T->Focused = C.Focused;
    T->UpdateStateColors();
    EXPECT_EQ(Track->GetDrawImage() != 0, C.Asks) << C.State << C.Hover << (int)C.Focused;
  }
  // Names win over ids: the firmware-volume files of both positions.
  AttributeList Names;
  // Names holds one slot per attribute from 501 on, so 507 is slot 6. Its value is only 10 bytes
  // long, less than the 16 of a GUID, and the slot stays null.
  Names.Guid(501, kOnFile).Guid(502, kOffFile).Add(507, &kOnFile, 10);
  T->ApplyAttributes(Names.Head());
  EXPECT_EQ(T->Names[507 - 501], nullptr) << "a short name names no file";
  T->State = WidgetNormal;
  T->Hover = 0;
  T->Focused = FALSE;
  T->On = TRUE;
  T->UpdateStateColors();
  EXPECT_EQ(ImageColour(Track), 0xFF00E000u);
  T->On = FALSE;
  T->UpdateStateColors();
  EXPECT_EQ(ImageColour(Track), 0xFFE00000u);
}

TEST_F(ToggleControlTest, TheTrackFillsTheSwitchAndTheLabelsSitInItsHalves) {
  AttributeList L;
  L.U32(303, 200).U32(304, 40);
  CToggleControl *T = Switch(&L);
  CElement *Track = T->GetChildHost(), *Left = T->LeftLabel->GetElement(), *Right = T->RightLabel->GetElement();
  EXPECT_EQ(Track->GetWidth(), 200);
  EXPECT_EQ(Track->GetHeight(), 40);
  T->OnXChanged();
  T->OnYChanged();
  // A width of 200 puts the centres of the halves at 50 and 150. Taking off half the label's own
  // width keeps the check independent of font and text.
  EXPECT_EQ(Left->GetX(), 50 - Left->GetWidth() / 2);
  EXPECT_EQ(Right->GetX(), 150 - Right->GetWidth() / 2);
  EXPECT_EQ(Left->GetY(), 20 - Left->GetHeight() / 2);
  // The state is set on the switch but read on the track, which has to be hidden and shown along
  // with it.
  T->SetState(WidgetHidden);
  EXPECT_FALSE(Track->GetVisible());
  T->SetState(WidgetNormal);
  EXPECT_TRUE(Track->GetVisible());
}

}  // namespace
