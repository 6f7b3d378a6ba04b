// Views: construction, ownership, the pointer image, event climbing and
// class records; the application view's screen layers.
#include "ToolkitFixture.h"
#include "console/ImageById.h"

namespace {

// Checks how views and elements hold on to each other, and how presses, class records and screen
// layers behave. Four tests build a bare element tree and release its root at the end, which lets
// go of the elements and, through them, their views. The two that need a cursor or layers call the
// fixture's BuildScreen instead and look at the application view and the render manager.
class ViewTest : public ToolkitFixture {};

TOOLKIT_CLASS_RECORD(CColourView, &CViewClass);

TEST_F(ViewTest, AViewIsAThirtyTwoPixelElementThatDrawsNoPointerImage) {
  CElement *Root = CElement::Create(nullptr);
  CView *V = CView::Create(Root);
  ASSERT_NE(V, nullptr);
  CElement *E = V->GetElement();
  EXPECT_EQ(E->GetParent(), Root);
  EXPECT_EQ(E->GetOwner(), V);
  EXPECT_EQ(E->GetWidth(), 32);
  EXPECT_EQ(E->GetHeight(), 32);
  EXPECT_EQ(E->GetX(), 0);
  EXPECT_EQ(E->GetY(), 0);
  EXPECT_EQ(V->GetRefCount(), 1);  // the element holds the view
  EXPECT_FALSE(E->GetDrawImage());
  EXPECT_EQ(E->GetImage(), nullptr);
  Root->Release();
}

TEST_F(ViewTest, OnlyTheCursorViewShowsThePointerImage) {
  // The pointer image comes from the firmware's image protocol.
  host::ImageByIdPackage Package;
  // The package goes in before BuildScreen, because the cursor view is expected to hold the image
  // as soon as the screen stands.
  Package.Images.push_back({TOOLKIT_POINTER_IMAGE_ID, false, 0, 0, SolidBmp(32, 32, 0xFFFFFF00)});
  ASSERT_NE(host::InstallImageById({Package}), nullptr);
  CApplicationView *App = BuildScreen();
  CElement *Cursor = App->CursorView->GetElement();
  EXPECT_TRUE(Cursor->GetDrawImage());
  ASSERT_NE(Cursor->GetImage(), nullptr);
  EXPECT_EQ(Cursor->GetImageWidth(), 32);
  EXPECT_EQ(GetRenderManager()->CursorElement, Cursor);
  // The cursor starts in the middle of the 1024 by 768 screen, so its 32 pixel image covers x 512
  // to 543 and y 384 to 415; the pixel at (520, 390) read below lies inside it.
  EXPECT_EQ(Cursor->GetX(), 512);
  EXPECT_EQ(Cursor->GetY(), 384);
  EXPECT_EQ(App->RootElement->GetLastChild(), Cursor);  // in front
  // Views built on the page layer show nothing of the pointer.
  CColourView *Panel = CColourView::Create(App->GetElement(), 0x00000000, 100, 100, 64, 64);
  EXPECT_FALSE(Panel->GetElement()->GetDrawImage());
  RenderAndCompose();
  EXPECT_EQ(Screen(120, 120), 0u);
  EXPECT_EQ(Screen(520, 390), 0xFFFF00u);  // the cursor draws it where it is
}

TEST_F(ViewTest, AnUnhandledPressClimbsToTheNearestViewThatHandlesIt) {
  std::vector<std::string> Log;
  CElement *Root = CElement::Create(nullptr);
  CColourView *Outer = CColourView::Create(Root, 1, 0, 0, 100, 100);
  Outer->TakesPointer = TRUE;
  Outer->Log = &Log;
  CElement *Bare = CElement::Create(Outer->GetElement());
  CColourView *Inner = CColourView::Create(Bare, 2, 0, 0, 10, 10);
  Inner->Log = &Log;
  // Both views write to one log, and the number logged is the second argument of Create. A single
  // "down 1" therefore proves that Inner (2) declined, ownerless Bare was passed over and Outer
  // (1) took the press.
  Inner->GetElement()->OnPointerDown(1, 1, 0, Inner->GetElement());
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "down 1");
  Root->Release();
}

TEST_F(ViewTest, ClassRecordsCompareExactlyOrAlongTheBases) {
  CElement *Root = CElement::Create(nullptr);
  CView *Plain = CView::Create(Root);
  EXPECT_FALSE(Plain->IsKindOf(nullptr));
  EXPECT_FALSE(Plain->IsKindOf(&CViewClass));
  CColourView *Coloured = CColourView::Create(Root, 0, 0, 0, 1, 1);
  Coloured->SetClassRecord(&CColourViewClass);
  EXPECT_TRUE(Coloured->IsKindOf(&CColourViewClass));
  EXPECT_FALSE(Coloured->IsKindOf(&CViewClass));
  EXPECT_TRUE(Coloured->DerivesFrom(&CViewClass));
  EXPECT_FALSE(Coloured->DerivesFrom(nullptr));
  Root->Release();
}

TEST_F(ViewTest, AViewThatIsReleasedEarlyLeavesNoOwnerBehind) {
  CElement *Root = CElement::Create(nullptr);
  CColourView *V = CColourView::Create(Root, 0, 0, 0, 5, 5);
  CElement *E = V->GetElement();
  E->AddRef();
  V->AddRef();
  Root->RemoveChild(E);  // the element lives on through our reference
  EXPECT_EQ(V->GetRefCount(), 2);
  V->Release();
  // The count was two, one from the element and one from the AddRef above, so this second release
  // gives up the element's own reference.
  V->Release();  // the view dies first
  EXPECT_EQ(CColourView::Destroyed, 1u);
  EXPECT_EQ(E->GetOwner(), nullptr);
  EXPECT_FALSE(E->HandleAction(1));
  E->Release();
  Root->Release();
}

TEST_F(ViewTest, ScreenLayersAndTheirRefusals) {
  CApplicationView *App = BuildScreen();
  ASSERT_NE(App->RootElement, nullptr);
  EXPECT_EQ(App->GetElement()->GetParent(), App->RootElement);
  EXPECT_EQ(App->GetElement()->GetOwner(), App);
  EXPECT_EQ(App->GetElement()->GetWidth(), 1024);
  EXPECT_FALSE(App->Label->GetElement()->GetVisible());
  EXPECT_EQ(GetRenderManager()->RootElement, App->RootElement);
  EXPECT_EQ(App->BuildScreen(10, 10), EFI_ALREADY_STARTED);
  // A bad size is refused as such even though the screen already exists, so the size check comes
  // before the already-started check.
  EXPECT_EQ(App->BuildScreen(0, 10), EFI_INVALID_PARAMETER);
}

}  // namespace
