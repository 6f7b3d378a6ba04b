// What the widget tests share: attribute lists built in the test, a
// recorder of what widgets report through their callback, a view that logs
// the events that reach it, the screen with the pointer images of the
// toolkit's package, and the main loop's focus chain, pointer, key and
// update steps.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ToolkitFixture.h"
#include "console/ImageById.h"
#include "core/Clock.h"
#include "toolkit/Animation.h"
#include "toolkit/Clock.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/Widget.h"

// An attribute list whose nodes live as long as the builder.
class AttributeList {
 public:
  AttributeList &Add(UINT32 Id, const void *Bytes, UINT16 Size) {
    auto Block = std::make_unique<uint8_t[]>(sizeof(AttributeNode) + Size + 8);
    auto *Node = reinterpret_cast<AttributeNode *>(Block.get());
    Node->AttributeId = Id;
    Node->Size = Size;
    Node->Next = nullptr;
    if (Size != 0) std::memcpy(Node->Value(), Bytes, Size);
    if (!Nodes_.empty()) reinterpret_cast<AttributeNode *>(Nodes_.back().get())->Next = Node;
    Nodes_.push_back(std::move(Block));
    return *this;
  }
  AttributeList &U32(UINT32 Id, UINT32 V) { return Add(Id, &V, 4); }
  AttributeList &U16(UINT32 Id, UINT16 V) { return Add(Id, &V, 2); }
  AttributeList &Byte(UINT32 Id, UINT8 V) { return Add(Id, &V, 1); }
  AttributeList &Guid(UINT32 Id, const EFI_GUID &G) { return Add(Id, &G, 16); }
  AttributeList &Pointer(UINT32 Id, const void *P) { return Add(Id, &P, sizeof P); }
  AttributeList &Text(UINT32 Id, const char16_t *T) {
    return Add(Id, T, (UINT16)((std::char_traits<char16_t>::length(T) + 1) * 2));
  }
  const AttributeNode *Head() const {
    return Nodes_.empty() ? nullptr : reinterpret_cast<const AttributeNode *>(Nodes_.front().get());
  }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> Nodes_;
};

// One report a widget made through its callback.
struct Reported {
  UINT64 Command;
  UINT32 Kind;
  bool HasExtra;
  UINT32 Extra;  // the first word the extra pointer pointed at
  UINT32 Data0;  // the first word of the event's data
};

// The callback records every report; Answer is what it returns.
struct CallbackLog {
  static std::vector<Reported> &Reports() {
    static std::vector<Reported> R;
    return R;
  }
  static UINTN &Answer() {
    static UINTN A = 0;
    return A;
  }
  static UINTN EFIAPI Record(UINT64 Command, WIDGET_EVENT *Event, VOID *Extra) {
    UINT32 Word = 0;
    if (Extra != nullptr) std::memcpy(&Word, Extra, sizeof Word);
    Reports().push_back({Command, Event->Kind, Extra != nullptr, Word, Event->Data[0]});
    return Answer();
  }
  static std::vector<UINT32> Kinds() {
    std::vector<UINT32> K;
    for (const Reported &R : Reports()) K.push_back(R.Kind);
    return K;
  }
};

// A view that logs the events posted to it.
class CEventLogView : public CView {
 public:
  static CEventLogView *Create(CElement *Parent, INT32 W = 1024, INT32 H = 768) {
    CEventLogView *V = new CEventLogView();
    EFI_STATUS Status = V != nullptr ? V->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) {
      V->GetElement()->SetWidth(W);
      V->GetElement()->SetHeight(H);
    }
    return Finish(V, Status);
  }
  VOID OnEvent(UINT32 Code) override { Events.push_back(Code); }
  BOOLEAN HandleAction(UINT32 Action) override {
    Actions.push_back(Action);
    return HandlesActions;
  }
  std::vector<UINT32> Events;
  std::vector<UINT32> Actions;
  BOOLEAN HandlesActions = FALSE;
};

constexpr EFI_GUID kToolkitPackage = TOOLKIT_IMAGE_PACKAGE_GUID;

class WidgetFixture : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    CallbackLog::Reports().clear();
    CallbackLog::Answer() = 0;
    TscFrequency();
  }
  // The screen with the focus and pointer dispatchers; the pointer images
  // 2560 and 2561 of the toolkit's package are one pixel of their own colour.
  void BuildWidgetScreen(std::vector<host::ImageByIdPackage> Extra = {}) {
    host::ImageByIdPackage P;
    P.Guid = kToolkitPackage;
    P.Images.push_back({TOOLKIT_POINTER_IMAGE_ID, false, 0, 0, SolidBmp(1, 1, 0xFF102030)});
    P.Images.push_back({TOOLKIT_ACTIVE_POINTER_IMAGE_ID, false, 0, 0, SolidBmp(1, 1, 0xFF405060)});
    Extra.insert(Extra.begin(), P);
    ASSERT_NE(host::InstallImageById(Extra), nullptr);
    App = BuildScreen();
    ASSERT_NE(GetPointerDispatcher(), nullptr);
    Owner = CEventLogView::Create(App->GetElement());
  }
  static void AdvanceMs(uint64_t Ms) { host::AdvanceTime(Ms * 10000); }
  static void StepAnimations() { GetAnimationManager()->StepAnimations(); }
  static UINT32 ImageColour(const CElement *E) {
    return E->GetImage() != nullptr ? E->GetImage()->GetPixel(0, 0) : 0;
  }
  // Makes a widget report: a command id, the recorder, a focusable element.
  static void Reporting(CWidget *W, UINT64 Command = 42) {
    W->SetCommandId(Command);
    W->SetCallback(CallbackLog::Record);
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
    AdvanceMs(Ms);
    StepAnimations();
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
  // Images of one colour under the toolkit's package, by id (after BuildWidgetScreen).
  static void AddImages(const std::vector<std::pair<uint16_t, uint32_t>> &Images, int32_t W = 10, int32_t H = 10) {
    for (auto [Id, Colour] : Images) {
      host::ImageByIdImage I;
      I.Id = Id;
      I.Data = SolidBmp(W, H, Colour);
      host::AddImageByIdImage(host::kToolkitImagePackageGuid, I);
    }
  }
  CApplicationView *App = nullptr;
  CEventLogView *Owner = nullptr;
};

// The fixture with the screen built before each test.
class ScreenWidgetFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
    // Presses find their element from the screen's root.
    GetPointerDispatcher()->RootElement = App->GetElement();
  }
};
