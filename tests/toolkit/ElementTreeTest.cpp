// The element tree: links, reference counts, culling, alignment, observers,
// caches, focus searches and layout delegates.
#include "ToolkitFixture.h"

namespace {

class ElementTreeTest : public ToolkitFixture {};

// Counts the calls but still forwards AddRef and Release to the base class, so the real reference
// count keeps deciding when the object goes. Create leaves one reference with the caller, and the
// test has to give it back itself.
class CountingObserver : public CRegisteredNode {
 public:
  static CountingObserver *Create() { return new CountingObserver(); }
  VOID Update() override { Updates++; }
  INT32 Updates = 0;
  INT32 Acquired = 0, Released = 0;
  VOID AddRef() override {
    Acquired++;
    CRegisteredNode::AddRef();
  }
  INT32 Release() override {
    Released++;
    return CRegisteredNode::Release();
  }
};

// Release only lowers the counter and never deletes, so a test can keep the delegate as a local
// variable. The count starts at 0, so Refs is exactly the number of references taken by elements.
// Such a local must outlive every element it is attached to.
class CountingLayout : public CLayoutDelegate {
 public:
  VOID LayoutChildren(CElement *) override { Layouts++; }
  VOID OnChildRemoved(CElement *, CElement *) override { Removed++; }
  VOID AddRef() override { Refs++; }
  INT32 Release() override { return --Refs; }
  INT32 Layouts = 0, Removed = 0, Refs = 0;
};

TEST_F(ElementTreeTest, ChildrenDrawInOrderAndHitTestFromTheLast) {
  CElement *Root = CElement::Create(nullptr);
  Root->SetWidth(100);
  Root->SetHeight(100);
  CElement *A = CElement::Create(Root);
  CElement *B = CElement::Create(Root);
  for (CElement *E : {A, B}) {
    E->SetWidth(50);
    E->SetHeight(50);
  }
  EXPECT_EQ(Root->GetFirstChild(), A);
  EXPECT_EQ(Root->GetLastChild(), B);
  EXPECT_EQ(A->GetNextSibling(), B);
  EXPECT_EQ(Root->HitTest(10, 10, FALSE), B);  // added later, on top
  // With input required the search passes over elements that do not take it.
  EXPECT_EQ(Root->HitTest(10, 10, TRUE), Root);
  // A and B cover the same pixels. B still takes no input, so the search goes through it and finds
  // A underneath.
  A->SetAcceptsInput(TRUE);
  EXPECT_EQ(Root->HitTest(10, 10, TRUE), A);
  // A hidden element drops out of the search even when input is not required.
  B->SetVisible(FALSE);
  EXPECT_EQ(Root->HitTest(10, 10, FALSE), A);
  // The point lies beyond the root's width of 100, so not even the root is returned.
  EXPECT_EQ(Root->HitTest(150, 10, FALSE), nullptr);
  // The children were created under a parent and never released here. The tree holds their
  // references, so releasing the root takes A and B with it.
  Root->Release();
  EXPECT_EQ(gElements.Live, 0u);
}

TEST_F(ElementTreeTest, ReferenceCountsHoldTheTreeAndRemovalDeletesTheSubtree) {
  CElement *Root = CElement::Create(nullptr);
  CElement *Child = CElement::Create(Root);
  CElement::Create(Child);
  EXPECT_EQ(gElements.Live, 3u);
  Child->AddRef();  // a creator that keeps its own reference
  // The removal drops the parent's reference. The extra one taken above keeps Child alive, and
  // Child in turn keeps its own child, so the count stays at 3.
  Root->RemoveChild(Child);
  EXPECT_EQ(gElements.Live, 3u);
  EXPECT_EQ(Child->GetParent(), nullptr);
  EXPECT_EQ(Root->GetFirstChild(), nullptr);
  // This is the last reference: Child and its child both go, and 3 - 2 leaves the root.
  Child->Release();
  EXPECT_EQ(gElements.Live, 1u);
  // Removing an element that is not a child changes nothing.
  CElement *Other = CElement::Create(nullptr);
  Root->RemoveChild(Other);
  EXPECT_EQ(gElements.Live, 2u);
  Other->Release();
  Root->Release();
}

TEST_F(ElementTreeTest, CullingEdgesAgainstTheRoot) {
  CApplicationView *App = BuildScreen();
  CElement *Root = App->RootElement;
  CElement *E = CElement::Create(Root);
  E->SetWidth(10);
  E->SetHeight(10);
  // Touching the root's border counts as being inside, on all four sides. With a size of 10, X =
  // -10 puts the right edge at 0 and is kept, while X = -11 puts it at -1 and is culled.
  struct Case {
    INT32 X, Y;
    bool Culled;
  } Cases[] = {
      {-10, 0, false},   // right edge exactly at 0
      {-11, 0, true},    // one pixel further
      {1024, 0, false},  // left edge at the root's width
      {1025, 0, true},
      {0, -10, false},
      {0, -11, true},
      {0, 768, false},
      {0, 769, true},
  };
  for (const Case &C : Cases) {
    E->SetX(C.X);
    E->SetY(C.Y);
    EXPECT_EQ(E->IsCulled() != 0, C.Culled) << C.X << "," << C.Y;
  }
  // Back inside the root, so that the hidden state alone can be the reason for culling.
  E->SetX(0);
  E->SetY(0);
  E->SetVisible(FALSE);
  EXPECT_TRUE(E->IsCulled());
}

TEST_F(ElementTreeTest, AlignmentCentresAndPlacesAtTheEnd) {
  CElement *Parent = CElement::Create(nullptr);
  Parent->SetWidth(200);
  Parent->SetHeight(100);
  CElement *E = CElement::Create(Parent);
  // The odd width makes the rounding visible: (200 - 101) / 2 is 49.5, and the position becomes
  // 49.
  E->SetWidth(101);
  E->SetHeight(20);
  E->SetHAlign(AlignCentre);
  EXPECT_EQ(E->GetX(), 49);
  E->SetHMargin(5);
  E->SetVMargin(7);
  E->SetHAlign(AlignEnd);
  E->SetVAlign(AlignEnd);
  // Alignment at the end measures the margin from the far edge: X is 94 and Y is 73.
  EXPECT_EQ(E->GetX(), 200 - 5 - 101);
  EXPECT_EQ(E->GetY(), 100 - 7 - 20);
  E->SetHAlign(AlignStart);
  EXPECT_EQ(E->GetX(), 5);
  // A parent that grows realigns its children.
  E->SetHAlign(AlignCentre);
  // The new centre is (301 - 101) / 2 = 100. The horizontal margin of 5 is still set, so this also
  // shows that centring ignores it.
  Parent->SetWidth(301);
  EXPECT_EQ(E->GetX(), 100);
  Parent->Release();
}

TEST_F(ElementTreeTest, AbsolutePositionsFollowTheOrigin) {
  CElement *Root = CElement::Create(nullptr);
  CElement *A = CElement::Create(Root);
  A->SetX(10);
  A->SetY(20);
  CElement *B = CElement::Create(A);
  B->SetX(5);
  B->SetY(6);
  EXPECT_EQ(B->GetAbsoluteX(), 15);
  EXPECT_EQ(B->GetAbsoluteY(), 26);
  // Only the parent moves here. The child's absolute position must follow without any call on the
  // child: 100 + 5 = 105.
  A->SetX(100);
  EXPECT_EQ(B->GetAbsoluteX(), 105);
  // The offset is measured inside A, so A's own move to 100 does not change it.
  EXPECT_EQ(A->GetOffsetX(B), 5);
  // A child origin: children of C take D's position as their origin.
  CElement *C = CElement::Create(Root);
  CElement *D = CElement::Create(Root);
  D->SetX(300);
  // From here on the origin and the parent of C's children differ: E stays a child of C, but its X
  // of 1 is added to D's 300.
  C->SetChildOrigin(D);
  CElement *E = CElement::Create(C);
  E->SetX(1);
  EXPECT_EQ(E->GetOrigin(), D);
  EXPECT_EQ(E->GetAbsoluteX(), 301);
  Root->Release();
}

TEST_F(ElementTreeTest, ObserversMatchByMaskGrowByAHundredAndRefillHoles) {
  CElement *E = CElement::Create(nullptr);
  CountingObserver *First = CountingObserver::Create();
  E->AddObserver(First, 1);
  EXPECT_EQ(First->Acquired, 1);
  E->NotifyObservers(ElementBroughtToFront);  // 17 & 1
  EXPECT_TRUE(First->NeedsUpdate);
  // Cleared by hand, since a flag left over from the first event would hide whether the second one
  // matched.
  First->NeedsUpdate = FALSE;
  E->NotifyObservers(ElementHeightChanged);  // 8 & 1 == 0
  EXPECT_FALSE(First->NeedsUpdate);
  std::vector<CountingObserver *> More;
  // Together with First this makes 101 observers, one more than a block of 100 holds, so the
  // capacity goes to 200.
  for (int I = 0; I < 100; I++) {
    More.push_back(CountingObserver::Create());
    E->AddObserver(More.back(), 2);
  }
  EXPECT_EQ(E->GetObserverCapacity(), 200);
  EXPECT_EQ(E->GetObserverCount(), 101);
  E->RemoveObserver(More[10]);
  EXPECT_EQ(More[10]->Released, 1);
  CountingObserver *Late = CountingObserver::Create();
  E->AddObserver(Late, 2);
  EXPECT_EQ(E->GetObserverCapacity(), 200);  // the hole was filled
  // Notify reaches every live observer, also past the hole.
  E->NotifyObservers(ElementLaidOut);  // 18 & 2
  EXPECT_TRUE(Late->NeedsUpdate);
  EXPECT_TRUE(More.back()->NeedsUpdate);
  // Notifying only marks the observers; Update is called when the update list is processed. That
  // is why the flag is checked before this call and the counter after it.
  GetUpdateList()->ProcessUpdateList();
  EXPECT_EQ(More.back()->Updates, 1);
  // The element's death releases every observer; the creators' references remain.
  E->Release();
  EXPECT_EQ(More.back()->RefCount, 1);
  // More[10] can be released like the rest. It lost the element's reference on removal instead of
  // at the element's death, so it too has just the creator's left.
  for (CountingObserver *O : More) O->Release();
  First->Release();
  Late->Release();
}

TEST_F(ElementTreeTest, AWidthChangeFreesTheCacheAndTheNextRenderMakesOneOfTheNewSize) {
  CApplicationView *App = BuildScreen();
  CColourView *V = CColourView::Create(App->GetElement(), 0xFFFF0000, 0, 0, 40, 30);
  CElement *E = V->GetElement();
  RenderAndCompose();
  ASSERT_NE(E->GetCache(), nullptr);
  EXPECT_EQ(E->GetCache()->Width, 40);
  // The cache goes at once, not at the next render, so a pointer from GetCache must not be kept
  // across a change of size.
  E->SetWidth(60);
  EXPECT_EQ(E->GetCache(), nullptr);
  RenderAndCompose();
  ASSERT_NE(E->GetCache(), nullptr);
  EXPECT_EQ(E->GetCache()->Width, 60);
  EXPECT_EQ(E->GetCache()->Height, 30);
}

TEST_F(ElementTreeTest, AnElementWithoutContentGetsNoCacheButItsChildrenRender) {
  CApplicationView *App = BuildScreen();
  CElement *Holder = CElement::Create(App->GetElement());
  Holder->SetWidth(100);
  Holder->SetHeight(100);
  // Marks the holder as needing a paint. The missing cache then comes from its lack of content and
  // not from there being nothing to do.
  Holder->Invalidate();
  CColourView *Child = CColourView::Create(Holder, 0xFF00FF00, 0, 0, 10, 10);
  RenderAndCompose();
  EXPECT_EQ(Holder->GetCache(), nullptr);
  EXPECT_NE(Child->GetElement()->GetCache(), nullptr);
  EXPECT_EQ(Child->Paints, 1u);
}

TEST_F(ElementTreeTest, EffectiveAlphaMultipliesDownTheTree) {
  CElement *Parent = CElement::Create(nullptr);
  CElement *Child = CElement::Create(Parent);
  Parent->SetAlpha(128);
  Child->SetAlpha(128);
  // The two values are multiplied and scaled back to one byte: half of a half is about a quarter,
  // 64.
  EXPECT_EQ(Child->GetEffectiveAlpha(), 64u);
  // With an ancestor given, the product stops below it. Parent's 128 is left out and only the
  // child's own value remains.
  EXPECT_EQ(Child->GetEffectiveAlpha(Parent), 128u);
  Parent->Release();
}

TEST_F(ElementTreeTest, FocusSearchesNeedOwnerFocusableVisibleAndEnabled) {
  CElement *Root = CElement::Create(nullptr);
  CView *A = CView::Create(Root);
  CView *B = CView::Create(Root);
  CElement *Ea = A->GetElement(), *Eb = B->GetElement();
  Ea->SetFocusable(TRUE);
  Eb->SetFocusable(TRUE);
  EXPECT_EQ(CElement::FindFirstFocusable(Root), nullptr);  // nothing is enabled
  Ea->SetEnabled(TRUE);
  Eb->SetEnabled(TRUE);
  EXPECT_EQ(CElement::FindFirstFocusable(Root), Ea);
  EXPECT_EQ(CElement::FindLastFocusable(Root), Eb);
  Ea->SetVisible(FALSE);
  EXPECT_EQ(CElement::FindFirstFocusable(Root), Eb);
  // An element without an owner is passed over, its subtree is searched.
  CElement *Plain = CElement::Create(nullptr);
  Plain->SetFocusable(TRUE);
  Plain->SetEnabled(TRUE);
  CView *Inner = CView::Create(Plain);
  Inner->GetElement()->SetFocusable(TRUE);
  Inner->GetElement()->SetEnabled(TRUE);
  EXPECT_EQ(CElement::FindFirstFocusable(Plain), Inner->GetElement());
  // A cycle of remembered focus links ends the search instead of hanging it.
  Inner->GetElement()->SetEnabled(FALSE);
  Plain->SetRememberedFocus(Plain);
  EXPECT_EQ(CElement::FindFirstFocusable(Plain), nullptr);
  Plain->SetRememberedFocus(nullptr);
  Plain->Release();
  Root->Release();
}

TEST_F(ElementTreeTest, SelectionMarkFollowsTheRememberedFocusChain) {
  CElement *List = CElement::Create(nullptr);
  CElement *Row = CElement::Create(List);
  CElement *Cell = CElement::Create(Row);
  List->SetSelectionMarking(TRUE);
  List->SetRememberedFocus(Row);
  Row->SetRememberedFocus(Cell);
  // The mark goes to the end of the chain, List to Row to Cell. The selected "child" can therefore
  // be a deeper descendant and not a direct child.
  List->UpdateSelectionMark();
  EXPECT_EQ(List->GetSelectedChild(), Cell);
  EXPECT_TRUE(Cell->GetSelected());
  // Shortening the chain moves the mark up to Row, and Cell must lose its selected state in the
  // same update.
  Row->SetRememberedFocus(nullptr);
  List->UpdateSelectionMark();
  EXPECT_FALSE(Cell->GetSelected());
  EXPECT_EQ(List->GetSelectedChild(), Row);
  // A dying element is forgotten by its ancestors.
  List->RemoveChild(Row);
  EXPECT_EQ(List->GetSelectedChild(), nullptr);
  EXPECT_EQ(List->GetRememberedFocus(), nullptr);
  List->Release();
}

TEST_F(ElementTreeTest, LayoutDelegatesAreAttachedRunAndDetached) {
  CElement *E = CElement::Create(nullptr);
  CountingLayout First, Second;
  // Attaching takes one reference and runs a first layout at once, before any size is set.
  E->SetLayout(&First);
  EXPECT_EQ(First.Refs, 1);
  EXPECT_EQ(First.Layouts, 1);
  E->SetWidth(10);
  EXPECT_EQ(First.Layouts, 2);
  CElement *Child = CElement::Create(E);
  E->RemoveChild(Child);
  EXPECT_EQ(First.Removed, 1);
  // A replaced delegate is detached instead of leaking its reference.
  E->SetLayout(&Second);
  EXPECT_EQ(First.Refs, 0);
  EXPECT_EQ(Second.Refs, 1);
  // The element gives up its delegate when it dies. This has to happen before First and Second
  // leave the scope.
  E->Release();
  EXPECT_EQ(Second.Refs, 0);
}

TEST_F(ElementTreeTest, AutoSizeFitsTheVisibleChildren) {
  CElement *Box = CElement::Create(nullptr);
  Box->SetAutoSize(TRUE);
  Box->SetInsetLeft(2);
  Box->SetInsetRight(3);
  CElement *A = CElement::Create(Box);
  A->SetX(10);
  A->SetWidth(20);
  A->SetHeight(5);
  CElement *B = CElement::Create(Box);
  B->SetY(40);
  B->SetHeight(10);
  // The width is the furthest right edge plus both insets: A ends at 10 + 20 = 30, which gives 35.
  // The height comes from the other child: B ends at 40 + 10 = 50, below A's 5.
  EXPECT_EQ(Box->GetWidth(), 2 + 3 + 30);
  EXPECT_EQ(Box->GetHeight(), 50);
  Box->Release();
}

TEST_F(ElementTreeTest, TheElementsDeathReleasesItsView) {
  CElement *Root = CElement::Create(nullptr);
  CColourView *V = CColourView::Create(Root, 0, 0, 0, 5, 5);
  // The single reference belongs to the element, so the test must not release the view itself.
  EXPECT_EQ(V->GetRefCount(), 1);
  Root->Release();
  // V is gone by now, so the check reads a static counter instead of the object.
  EXPECT_EQ(CColourView::Destroyed, 1u);
}

}  // namespace
