// Views: construction, ownership, the pointer image, event climbing and
// class records; the application view's screen layers.
#include "ToolkitFixture.h"

namespace {

class ViewTest : public ToolkitFixture {};

struct LoadRecord {
  EFI_GUID Package;
  UINT32 Mode = 0, Id = 0;
  int Calls = 0;
};
LoadRecord gLoads;
CGfxBitmap *gPointerBitmap = nullptr;

const CGfxBitmap *LoadPointer(const EFI_GUID *Package, UINT32 Mode, UINT32 ImageId) {
  gLoads.Package = *Package;
  gLoads.Mode = Mode;
  gLoads.Id = ImageId;
  gLoads.Calls++;
  return gPointerBitmap;
}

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
  gPointerBitmap = CGfxBitmap::Create(32, 32);
  gPointerBitmap->EraseColor(0xFFFFFF00);
  gLoads = {};
  gToolkitImageLoaders.LoadById = LoadPointer;
  CApplicationView *App = BuildScreen();
  const EFI_GUID Toolkit = TOOLKIT_IMAGE_PACKAGE_GUID;
  EXPECT_EQ(gLoads.Calls, 1);
  EXPECT_EQ(memcmp(&gLoads.Package, &Toolkit, sizeof Toolkit), 0);
  EXPECT_EQ(gLoads.Id, (UINT32)TOOLKIT_POINTER_IMAGE_ID);
  EXPECT_EQ(gLoads.Mode, 1u);
  CElement *Cursor = App->CursorView->GetElement();
  EXPECT_TRUE(Cursor->GetDrawImage());
  EXPECT_EQ(Cursor->GetImage(), gPointerBitmap);
  EXPECT_EQ(GetRenderManager()->CursorElement, Cursor);
  EXPECT_EQ(Cursor->GetX(), 512);
  EXPECT_EQ(Cursor->GetY(), 384);
  EXPECT_EQ(App->RootElement->GetLastChild(), Cursor);  // in front
  // Views built on the page layer show nothing of the pointer.
  CColourView *Panel = CColourView::Create(App->GetElement(), 0x00000000, 100, 100, 64, 64);
  EXPECT_FALSE(Panel->GetElement()->GetDrawImage());
  RenderAndCompose();
  EXPECT_EQ(Screen(120, 120), 0u);
  EXPECT_EQ(Screen(520, 390), 0xFFFF00u);  // the cursor draws it where it is
  ToolkitShutdown();
  delete gPointerBitmap;
  gPointerBitmap = nullptr;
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
  EXPECT_EQ(App->BuildScreen(0, 10), EFI_INVALID_PARAMETER);
}

}  // namespace
