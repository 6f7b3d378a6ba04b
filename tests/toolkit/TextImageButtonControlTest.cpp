// The text-image button: which clicks, middle clicks and keys report which
// value, and the button image the pointer brings up.
#include "WidgetFixture.h"
#include "toolkit/widgets/TextImageButtonControl.h"

namespace {

class TextImageButtonTest : public ScreenWidgetFixture {
 protected:
  CTextImageButtonControl *Make() {
    CTextImageButtonControl *B = CTextImageButtonControl::Create(App->GetElement());
    A.U32(301, 100).U32(302, 100).U32(303, 200).U32(304, 30).U16(604, 604).U16(605, 605);
    B->ApplyAttributes(A.Head());
    Reporting(B);
    Chain(B);
    return B;
  }
  std::vector<UINT32> Values() const {
    std::vector<UINT32> V;
    for (const Reported &R : CallbackLog::Reports()) V.push_back(R.HasExtra ? R.Extra : 99);
    return V;
  }
  AttributeList A;
};

TEST_F(TextImageButtonTest, ClicksOnTheButtonAndMiddleClicksElsewhereReport) {
  CTextImageButtonControl *B = Make();
  struct {
    bool Middle;
    INT32 X, Y;
    std::vector<UINT32> Values;
  } Cases[] = {
      {false, 177, 15, {}}, {false, 178, 1, {0}}, {false, 178, 30, {0}}, {false, 200, 15, {0}}, {false, 190, 0, {}},
      {false, 201, 15, {}}, {true, 50, 15, {3}},  {true, 190, 15, {}},
  };
  for (const auto &C : Cases) {
    CallbackLog::Reports().clear();
    if (C.Middle) B->OnMiddleButton(C.X, C.Y, 0, nullptr);
    else B->OnClick(C.X, C.Y, 0, nullptr);
    EXPECT_EQ(Values(), C.Values) << (C.Middle ? "middle " : "") << C.X << "," << C.Y;
  }
  for (const Reported &R : CallbackLog::Reports()) EXPECT_EQ(R.Kind, UINT32(WidgetEventActivate));
  // Disabled, or with a command id of all ones, it reports nothing.
  CallbackLog::Reports().clear();
  B->SetState(WidgetDisabled);
  B->OnClick(190, 15, 0, nullptr);
  B->SetState(WidgetNormal);
  B->SetCommandId(~0ULL);
  B->OnClick(190, 15, 0, nullptr);
  EXPECT_TRUE(CallbackLog::Reports().empty());
}

TEST_F(TextImageButtonTest, FourAndDeleteReportAndEnterDoesNothing) {
  CTextImageButtonControl *B = Make();
  struct {
    UINT16 Scan;
    UINT32 Action;
    std::vector<UINT32> Values;
    bool Handled;
  } Keys[] = {{0x0E, 0, {3}, true}, {0x08, 0, {0}, true}, {0, ActionEnter, {}, true}, {0, 14, {}, false}};
  for (const auto &K : Keys) {
    CallbackLog::Reports().clear();
    GetGuiManager()->LastKey.ScanCode = K.Scan;
    EXPECT_EQ(bool(B->HandleAction(K.Action)), K.Handled) << K.Scan;
    EXPECT_EQ(Values(), K.Values) << K.Scan;
  }
  CallbackLog::Reports().clear();
  B->OnSelect();
  EXPECT_EQ(Values(), std::vector<UINT32>{3});
}

TEST_F(TextImageButtonTest, ThePointerOnTheButtonSwapsItsImageAndLeavingHidesIt) {
  AddImages({{604, 0xFF808080}, {605, 0xFFFF8000}});
  CTextImageButtonControl *B = Make();
  CElement *Button = B->ButtonElement;
  EXPECT_FALSE(Button->GetVisible());
  B->OnPointerHover(100, 15, 0, nullptr);
  EXPECT_TRUE(Button->GetVisible());
  const EFI_GUID Package = TOOLKIT_IMAGE_PACKAGE_GUID;
  EXPECT_EQ(Button->GetImage(), LoadImageById(GetImageCache(), &Package, 604));
  B->OnPointerHover(190, 15, 0, nullptr);
  EXPECT_EQ(Button->GetImage(), LoadImageById(GetImageCache(), &Package, 605));
  B->OnPointerLeave(300, 15, 0, nullptr);
  EXPECT_FALSE(Button->GetVisible());
}

}  // namespace
