// What the widget tests share: the toolkit fixture with a screen, attribute
// lists built in the test, a recorder of the widgets' callbacks, and the
// focus chain and update step of the main loop.
#pragma once
#include <cstring>
#include <vector>

#include "ToolkitFixture.h"
#include "console/ImageById.h"
#include "core/Clock.h"
#include "toolkit/Animation.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/StyledView.h"

// An attribute list owned by the test; widgets only point at it.
class Attributes {
 public:
  Attributes() = default;
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;
  ~Attributes() {
    for (AttributeNode *N : Nodes) free(N);
  }
  Attributes &Add(UINT32 Id, const void *Value, UINT16 Size) {
    auto *N = (AttributeNode *)calloc(1, sizeof(AttributeNode) + Size);
    N->AttributeId = Id;
    N->Size = Size;
    memcpy(N->Value(), Value, Size);
    if (!Nodes.empty()) Nodes.back()->Next = N;
    Nodes.push_back(N);
    return *this;
  }
  Attributes &U32(UINT32 Id, UINT32 V) { return Add(Id, &V, 4); }
  Attributes &U16(UINT32 Id, UINT16 V) { return Add(Id, &V, 2); }
  Attributes &Byte(UINT32 Id, UINT8 V) { return Add(Id, &V, 1); }
  Attributes &Pointer(UINT32 Id, const void *P) { return Add(Id, &P, sizeof P); }
  const AttributeNode *Head() const { return Nodes.empty() ? nullptr : Nodes.front(); }

 private:
  std::vector<AttributeNode *> Nodes;
};

struct Report {
  UINT64 CommandId;
  UINT32 Kind;
  bool HasValue;
  UINT32 Value;
};

class WidgetFixture : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
    Reports().clear();
    // The dispatchers exist before anything asks for the focus.
    ASSERT_NE(GetPointerDispatcher(), nullptr);
    GetPointerDispatcher()->RootElement = App->GetElement();
  }
  static std::vector<Report> &Reports() {
    static std::vector<Report> R;
    return R;
  }
  static UINTN EFIAPI Record(UINT64 CommandId, WIDGET_EVENT *Event, UINT32 *Value) {
    Reports().push_back({CommandId, Event->Kind, Value != nullptr, Value != nullptr ? *Value : 0});
    return 7;
  }
  // Makes a widget report: a command id, the recorder, a focusable element.
  static void Reporting(CWidget *W, UINT64 Command = 42) {
    W->SetCommandId(Command);
    W->SetCallback(Record);
    W->SetFocusable(TRUE);
  }
  // Enters a widget in the focus chain, as the front end does for its items.
  static void Chain(CWidget *W) {
    W->SetFocusable(TRUE);
    W->SetState(WidgetNormal);
    W->RequestFocus();
  }
  static CElement *Focused() { return GetInputDispatcher()->GetCurrentElement(); }
  static void Focus(CWidget *W) { GetGuiManager()->SetFocusElement(W->GetElement()); }
  static void Updates() { GetUpdateList()->ProcessUpdateList(); }
  // Moves the clock on and steps the running animations, as the loop's pass does.
  static void Animate(uint64_t Ms) {
    host::AdvanceTime(Ms * 10000);
    GetAnimationManager()->StepAnimations();
  }
  // A pointer move as the loop delivers it: to every pointer listener.
  static void MovePointer(INT32 X, INT32 Y) {
    CGuiManager *Gui = GetGuiManager();
    Gui->PointerX = X;
    Gui->PointerY = Y;
    for (CPointerListener *L : Gui->PointerListeners)
      if (L != nullptr) L->OnPointerMove(X, Y, 0);
  }
  static void Press(INT32 X, INT32 Y) {
    GetGuiManager()->PointerX = X;
    GetGuiManager()->PointerY = Y;
    GetPointerDispatcher()->OnPrimaryDown(X, Y, 0);
  }
  static void Release(INT32 X, INT32 Y) { GetPointerDispatcher()->OnPrimaryUp(X, Y, 0); }
  // A key's action, offered to the focused element and its ancestors.
  static void Key(UINT32 Action) { GetInputDispatcher()->DispatchKey(Action); }
  static void Place(CElement *E, INT32 X, INT32 Y, INT32 W, INT32 H) {
    E->SetX(X);
    E->SetY(Y);
    E->SetWidth(W);
    E->SetHeight(H);
  }
  // Images of one colour under the toolkit's package, by id.
  static void AddImages(const std::vector<std::pair<uint16_t, uint32_t>> &Images, int32_t W = 10, int32_t H = 10) {
    if (host::ImageById() == nullptr) host::InstallImageById();
    for (auto [Id, Colour] : Images) {
      host::ImageByIdImage I;
      I.Id = Id;
      I.Data = SolidBmp(W, H, Colour);
      host::AddImageByIdImage(host::kToolkitImagePackageGuid, I);
    }
  }
  CApplicationView *App = nullptr;
};
