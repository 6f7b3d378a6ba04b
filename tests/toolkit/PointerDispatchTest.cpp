// Pointer and focus dispatch: hover, press, release, click and drag reach the
// right elements in their own coordinates; the focus chain's edits,
// neighbours and key routing.
#include "ToolkitFixture.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/PointerObject.h"

namespace {

std::vector<std::string> gLog;

// Records every pointer, focus and action event with its coordinates.
class CLogView : public CView {
 public:
  static CLogView *Create(CElement *Parent, const char *Name, INT32 X, INT32 Y, INT32 W, INT32 H) {
    CLogView *V = new CLogView();
    EFI_STATUS Status = V->Construct(Parent);
    if (!EFI_ERROR(Status)) {
      V->Name = Name;
      CElement *E = V->GetElement();
      E->SetX(X);
      E->SetY(Y);
      E->SetWidth(W);
      E->SetHeight(H);
      E->SetAcceptsInput(TRUE);
      E->SetFocusable(TRUE);
    }
    return Finish(V, Status);
  }
  void Log(const char *What, INT32 X, INT32 Y, CElement *Hit) {
    std::string Line = Name + " " + What + " " + std::to_string(X) + "," + std::to_string(Y);
    if (Hit != GetElement()) Line += Hit == nullptr ? " hit none" : " hit other";
    gLog.push_back(Line);
  }
  VOID OnPointerDown(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("down", X, Y, Hit); }
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("up", X, Y, Hit); }
  VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("up-elsewhere", X, Y, Hit); }
  VOID OnClick(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("click", X, Y, Hit); }
  VOID OnMiddleButton(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("middle", X, Y, Hit); }
  VOID OnPointerDrag(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("drag", X, Y, Hit); }
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("hover", X, Y, Hit); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32, CElement *Hit) override { Log("leave", X, Y, Hit); }
  VOID OnFocus() override { gLog.push_back(Name + " focus"); }
  VOID OnBlur() override { gLog.push_back(Name + " blur"); }
  BOOLEAN HandleAction(UINT32 Action) override {
    gLog.push_back(Name + " action " + std::to_string(Action));
    return Handles;
  }
  std::string Name;
  BOOLEAN Handles = FALSE;

 protected:
  ~CLogView() override = default;
};

class PointerDispatchTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    gLog.clear();
    App = BuildScreen();
    D = GetPointerDispatcher();
    ASSERT_NE(D, nullptr);
    Focus = D->FocusDispatcher;
    D->RootElement = App->GetElement();
    A = CLogView::Create(App->GetElement(), "A", 100, 100, 100, 100);
    B = CLogView::Create(App->GetElement(), "B", 300, 100, 100, 100);
    ASSERT_TRUE(A && B);
  }
  CElement *EA() { return A->GetElement(); }
  CElement *EB() { return B->GetElement(); }
  void Chain(std::initializer_list<CElement *> Elements) {
    for (CElement *E : Elements) Focus->AddOrUpdate(E, TRUE);
  }
  std::vector<CElement *> Order() {
    std::vector<CElement *> Out;
    for (FocusNode *N = Focus->First; N != nullptr; N = N->Next) Out.push_back(N->Element);
    return Out;
  }
  std::vector<CElement *> BackwardOrder() {
    std::vector<CElement *> Out;
    for (FocusNode *N = Focus->Last; N != nullptr; N = N->Prev) Out.insert(Out.begin(), N->Element);
    return Out;
  }
  CApplicationView *App = nullptr;
  CPointerDispatcher *D = nullptr;
  CInputDispatcher *Focus = nullptr;
  CLogView *A = nullptr, *B = nullptr;
};

TEST_F(PointerDispatchTest, TheDispatchersAreTheFirstListenersOfTheGuiManager) {
  CGuiManager *Gui = GetGuiManager();
  EXPECT_EQ(Gui->PointerListeners[D->ListenerIndex], D);
  EXPECT_EQ(D->ListenerIndex, 0u);
  EXPECT_EQ(Gui->KeyListeners[Focus->ListenerIndex], Focus);
  EXPECT_EQ(D->PressX, -1);
  EXPECT_EQ(D->PressY, -1);
}

// Each row: the pointer calls of one gesture and what reaches the views.
TEST_F(PointerDispatchTest, PressReleaseClickAndDragFollowThePressPosition) {
  struct Step {
    char Op;  // d down, u up, m move
    INT32 X, Y;
  };
  struct Case {
    const char *Name;
    std::vector<Step> Steps;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"click in place", {{'d', 150, 150}, {'u', 150, 150}}, {"A down 50,50", "A up 50,50", "A click 50,50"}},
      {"release 20 pixels off is still a click", {{'d', 150, 150}, {'u', 170, 130}},
       {"A down 50,50", "A up 70,30", "A click 70,30"}},
      {"release 21 pixels off is no click", {{'d', 150, 150}, {'u', 171, 150}}, {"A down 50,50", "A up 71,50"}},
      {"a move between press and release is a drag",
       {{'d', 120, 120}, {'m', 121, 120}, {'u', 121, 120}},
       {"A down 20,20", "A drag 21,20", "A up 21,20"}},
      // The release lands within 20 pixels of (-1, -1): still no click.
      {"a drag ending near the corner is no click",
       {{'d', 110, 110}, {'m', 5, 5}, {'u', 5, 5}},
       {"A down 10,10", "A drag -95,-95 hit other", "A up -95,-95 hit other"}},
      {"a release over another element goes to the pressed one", {{'d', 150, 150}, {'u', 350, 150}},
       {"A down 50,50", "A up 250,50 hit other"}},
      {"a press over nothing that takes input reaches the root's owner only", {{'d', 600, 600}, {'u', 600, 600}}, {}},
  };
  for (const Case &C : Cases) {
    gLog.clear();
    for (const Step &S : C.Steps) {
      if (S.Op == 'd') D->OnPrimaryDown(S.X, S.Y, 0);
      else if (S.Op == 'u') D->OnPrimaryUp(S.X, S.Y, 0);
      else D->OnPointerMove(S.X, S.Y, 0);
    }
    std::vector<std::string> Seen;
    for (const std::string &L : gLog)
      if (L.find("hover") == std::string::npos && L.find("leave") == std::string::npos) Seen.push_back(L);
    EXPECT_EQ(Seen, C.Expected) << C.Name;
    EXPECT_EQ(D->PressedElement, nullptr) << C.Name;
    EXPECT_EQ(D->PressX, -1) << C.Name;
  }
}

TEST_F(PointerDispatchTest, AClickMovesTheFocusOnlyWhenAnotherElementHasIt) {
  Chain({EA(), EB()});
  // Nothing focused: the click does not give the focus.
  D->OnPrimaryDown(350, 150, 0);
  D->OnPrimaryUp(350, 150, 0);
  EXPECT_EQ(Focus->Current, nullptr);
  Focus->SetFocus(EA());
  gLog.clear();
  D->OnPrimaryDown(350, 150, 0);
  D->OnPrimaryUp(352, 151, 0);
  // A hears of the release elsewhere in the coordinates of the hit element.
  EXPECT_EQ(gLog, (std::vector<std::string>{"B down 50,50", "A up-elsewhere 52,51 hit other", "B up 52,51",
                                            "A blur", "B focus", "B click 52,51"}));
  EXPECT_EQ(Focus->GetCurrentElement(), EB());
}

TEST_F(PointerDispatchTest, HoverAndLeaveTrackTheElementUnderThePointer) {
  D->OnPointerMove(150, 160, 0);
  D->OnPointerMove(151, 160, 0);
  D->OnPointerMove(350, 160, 0);
  D->OnPointerMove(700, 700, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A hover 50,60", "A hover 51,60", "A leave 250,60 hit other",
                                            "B hover 50,60", "B leave 400,600 hit other"}));
  // The page layer under the pointer now has no owner that logs.
  EXPECT_EQ(D->HoveredElement, App->GetElement());
  D->Reset();
  EXPECT_EQ(D->HoveredElement, nullptr);
}

TEST_F(PointerDispatchTest, OtherButtonsFindTheElementUnderThePointer) {
  D->OnTertiaryButton(120, 130, 0);
  D->OnSecondaryDown(320, 130, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A middle 20,30"}));
  EXPECT_EQ(D->PressedElement, EB());
}

TEST_F(PointerDispatchTest, NothingIsDeliveredWhileSuspendedOrWithoutARoot) {
  for (int Variant = 0; Variant < 2; Variant++) {
    gLog.clear();
    D->Suspended = Variant == 0;
    D->RootElement = Variant == 0 ? App->GetElement() : nullptr;
    D->OnPrimaryDown(150, 150, 0);
    D->OnPointerMove(150, 150, 0);
    D->OnPrimaryUp(150, 150, 0);
    D->OnTertiaryButton(150, 150, 0);
    EXPECT_TRUE(gLog.empty()) << Variant;
    EXPECT_EQ(D->PressX, -1);
  }
}

TEST_F(PointerDispatchTest, APopupRootHidesTheRestAndAReleaseOutsideItFindsNoElement) {
  CLogView *Popup = CLogView::Create(App->GetElement(), "P", 500, 400, 100, 100);
  Chain({EA(), Popup->GetElement()});
  Focus->SetFocus(EA());
  ASSERT_TRUE(D->PushRoot(Popup->GetElement()));
  gLog.clear();
  D->OnPrimaryDown(150, 150, 0);  // over A, outside the popup
  EXPECT_TRUE(gLog.empty());
  D->OnPrimaryDown(550, 450, 0);
  D->OnPrimaryUp(150, 150, 0);
  // Over no element the focused one gets the release in its own coordinates.
  EXPECT_EQ(gLog, (std::vector<std::string>{"P down 50,50", "A up-elsewhere 50,50 hit none",
                                            "P up -350,-250 hit none"}));
  ASSERT_TRUE(D->PopRoot());
  EXPECT_EQ(D->RootElement, App->GetElement());
  EXPECT_FALSE(D->PopRoot());
  // The key face's Clear empties the stack and forgets the root.
  D->PushRoot(Popup->GetElement());
  D->KeyFace.Clear();
  EXPECT_EQ(D->RootElement, nullptr);
  EXPECT_EQ(D->RootDepth, 0u);
}

TEST_F(PointerDispatchTest, AnElementThatDiesIsForgottenByBothDispatchers) {
  Chain({EA(), EB()});
  Focus->SetFocus(EB());
  D->OnPrimaryDown(350, 150, 0);
  D->OnPointerMove(351, 150, 0);
  D->KeyFace.SetFocus(EB());
  App->GetElement()->RemoveChild(EB());
  EXPECT_EQ(D->PressedElement, nullptr);
  EXPECT_EQ(D->KeyTarget, nullptr);
  EXPECT_EQ(Focus->Current, nullptr);
  EXPECT_EQ(Order(), (std::vector<CElement *>{EA()}));
  D->OnPrimaryUp(351, 150, 0);  // nothing pressed any more: no crash, no event
  Focus->DispatchKey(7);
}

TEST_F(PointerDispatchTest, KeysGoToTheFocusedElementThenItsAncestorsElseTheDefaultTarget) {
  CLogView *Outer = CLogView::Create(App->GetElement(), "O", 0, 400, 300, 300);
  CLogView *Inner = CLogView::Create(Outer->GetElement(), "I", 10, 10, 50, 50);
  Chain({Inner->GetElement(), EA()});
  // No focus: the render manager's default target.
  GetRenderManager()->DefaultKeyTarget = EB();
  Focus->DispatchKey(5);
  EXPECT_EQ(gLog, (std::vector<std::string>{"B action 5"}));
  Focus->SetFocus(Inner->GetElement());
  gLog.clear();
  Focus->DispatchKey(6);
  EXPECT_EQ(gLog, (std::vector<std::string>{"I action 6", "O action 6"}));
  Inner->Handles = TRUE;
  gLog.clear();
  Focus->DispatchKey(7);
  EXPECT_EQ(gLog, (std::vector<std::string>{"I action 7"}));
  // A redirecting element hands its keys to the next element of the chain.
  Inner->GetElement()->SetKeyRedirect(TRUE);
  gLog.clear();
  Focus->DispatchKey(8);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A action 8", "O action 8"}));
}

TEST_F(PointerDispatchTest, FocusChainEditsKeepBothDirectionsOfTheChain) {
  std::vector<CLogView *> V;
  for (int I = 0; I < 6; I++) V.push_back(CLogView::Create(App->GetElement(), "n", 10 * I, 600, 5, 5));
  auto E = [&](int I) { return V[I]->GetElement(); };
  Chain({E(0), E(1), E(2), E(3)});
  EXPECT_EQ(Focus->Count, 4u);
  // AddOrUpdate of a known element changes only its mark.
  Focus->AddOrUpdate(E(1), FALSE);
  EXPECT_EQ(Focus->Count, 4u);
  EXPECT_FALSE(Focus->FindNode(E(1))->Enabled);
  Focus->AddOrUpdate(E(1), TRUE);

  CElement *Run[] = {E(3), E(1), E(2)};
  Focus->Reorder(Run, 3);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(0), E(3), E(1), E(2)}));
  EXPECT_EQ(BackwardOrder(), Order());
  CElement *Head[] = {E(3), E(0)};
  Focus->Reorder(Head, 2);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(3), E(0), E(1), E(2)}));
  // Not one run, or an element outside the chain: nothing changes.
  CElement *Gap[] = {E(3), E(2)};
  Focus->Reorder(Gap, 2);
  CElement *Outside[] = {E(0), E(5)};
  Focus->Reorder(Outside, 2);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(3), E(0), E(1), E(2)}));

  CElement *New[] = {E(4), E(5)};
  Focus->InsertAfter(E(2), New, 2);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(3), E(0), E(1), E(2), E(4), E(5)}));
  EXPECT_EQ(BackwardOrder(), Order());
  Focus->SetFocus(E(1));
  // A run that does not follow the anchor is refused whole.
  CElement *Before[] = {E(3)};
  Focus->RemoveRange(E(1), Before, 1);
  EXPECT_EQ(Order().size(), 6u);
  CElement *Drop[] = {E(1), E(2)};
  Focus->RemoveRange(E(0), Drop, 2);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(3), E(0), E(4), E(5)}));
  EXPECT_EQ(Focus->Current, nullptr);  // the run held the focus
  CElement *Tail[] = {E(4), E(5)};
  Focus->RemoveRange(E(0), Tail, 2);
  EXPECT_EQ(Order(), (std::vector<CElement *>{E(3), E(0)}));
  EXPECT_EQ(Focus->Last->Element, E(0));
  EXPECT_EQ(BackwardOrder(), Order());
}

TEST_F(PointerDispatchTest, NeighboursSkipDisabledNodesWhereTheKindSaysSo) {
  std::vector<CLogView *> V;
  for (int I = 0; I < 4; I++) V.push_back(CLogView::Create(App->GetElement(), "n", 10 * I, 600, 5, 5));
  auto E = [&](int I) { return V[I]->GetElement(); };
  Focus->AddOrUpdate(E(0), FALSE);
  Focus->AddOrUpdate(E(1), TRUE);
  Focus->AddOrUpdate(E(2), TRUE);
  Focus->AddOrUpdate(E(3), FALSE);
  Focus->SetFocus(E(0));  // disabled: refused
  EXPECT_EQ(Focus->Current, nullptr);
  Focus->EnsureFocus();
  EXPECT_EQ(Focus->GetCurrentElement(), E(1));
  struct {
    UINT32 Kind;
    CElement *Expected;
  } Cases[] = {{1, nullptr}, {2, E(2)}, {3, E(0)}, {4, E(3)}, {5, E(2)}, {6, E(1)}, {7, E(1)}, {9, nullptr}};
  for (auto &C : Cases) {
    CElement *Out = nullptr;
    Focus->GetNeighbour(C.Kind, &Out);
    EXPECT_EQ(Out, C.Expected) << "kind " << C.Kind;
  }
  Focus->Clear();
  EXPECT_EQ(gLog.back(), "n blur");
  EXPECT_EQ(Focus->First, nullptr);
  EXPECT_EQ(Focus->Count, 0u);
}

// Through the real loop: the firmware pointer device, the shared pointer
// object and the GUI manager bring a click to the element.
TEST_F(PointerDispatchTest, AClickOnTheDeviceReachesTheElementThroughTheLoop) {
  CGuiManager *Gui = GetGuiManager();
  CFirmwarePointerObject Pointer;
  Pointer.Device = host::PointerDevice();
  Gui->SetPointerObject(&Pointer);
  host::PushMouseMove(160, 170);
  Gui->RunTurn(FALSE);
  host::PushButton(host::PointerButton::Primary, true);
  Gui->RunTurn(FALSE);
  host::PushButton(host::PointerButton::Primary, false);
  Gui->RunTurn(FALSE);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A hover 60,70", "A down 60,70", "A up 60,70", "A click 60,70",
                                            "A hover 60,70"}));
  Gui->SetPointerObject(nullptr);
}

}  // namespace
