// The GUI manager's main loop: the order of a turn, keys and the pointer
// reaching listeners, timers, callbacks, the modal loop and the update list.
#include <algorithm>

#include "ToolkitFixture.h"
#include "toolkit/PointerObject.h"
#include "core/Clock.h"

namespace {

// Runs the GUI manager's loop on a simulated machine and checks what happens in which order.
// Recorders for passes, keys, the pointer, timers, update nodes and loop hooks append short texts
// to gSteps, and tests compare this one log with the sequence they expect. Input is queued through
// the host functions or a ScriptedPointer; then single steps, turns or a whole loop are run. The
// log and the flags are globals that outlive a test, so Start resets them, and Settle runs off
// start-up activity before the part that counts.
std::vector<std::string> gSteps;
void Step(const std::string &S) { gSteps.push_back(S); }

// Kind is the number the callback was registered under with AddCallback. An unknown one is logged
// as "pass?" and so fails the comparison instead of passing unseen.
class PassRecorder : public CPassCallback {
 public:
  VOID OnPassEvent(UINT32 Kind, UINT32) override {
    Step(Kind == 1 ? "render" : Kind == 2 ? "compose" : Kind == 3 ? "animate" : "pass?");
  }
};

class KeyRecorder : public CKeyListener {
 public:
  VOID DispatchKey(UINT32 Action) override {
    Step("key " + std::to_string(Action));
    // Writes through to the flag the modal loop watches, so a key handled inside the loop ends it.
    // While the pointer is null, keys are only logged.
    if (BreakModal != nullptr) *BreakModal = 1;
  }
  VOID SetFocus(CElement *) override { Step("focus"); }
  UINT8 *BreakModal = nullptr;
};

// Name stands in front of each step, so several listeners can share the log and still be told
// apart. The press position is stored without a log entry; a test reads the fields to see whether
// it was changed.
class PointerRecorder : public CPointerListener {
 public:
  explicit PointerRecorder(const char *Name = "") : Name(Name) {}
  std::string At(const char *What, INT32 X, INT32 Y) { return Name + What + " " + std::to_string(X) + "," + std::to_string(Y); }
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32) override { Step(At("move", X, Y)); }
  VOID OnPrimaryDown(INT32 X, INT32 Y, UINT32) override { Step(At("down", X, Y)); }
  VOID OnPrimaryUp(INT32 X, INT32 Y, UINT32) override { Step(At("up", X, Y)); }
  VOID OnSecondaryDown(INT32 X, INT32 Y, UINT32) override { Step(At("down2", X, Y)); }
  VOID OnSecondaryUp(INT32 X, INT32 Y, UINT32) override { Step(At("up2", X, Y)); }
  VOID OnTertiaryButton(INT32 X, INT32 Y, UINT32) override { Step(At("middle", X, Y)); }
  BOOLEAN GetPressPosition(INT32 *X, INT32 *Y) override {
    *X = PressX;
    *Y = PressY;
    return TRUE;
  }
  VOID SetPressPosition(INT32 X, INT32 Y) override {
    PressX = X;
    PressY = Y;
  }
  std::string Name;
  INT32 PressX = -1, PressY = -1;
};

class TimerRecorder : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override {
    Calls++;
    Step("timer");
    // With ExitAfter at 0 the flag is never set. Otherwise it is set in the middle of a turn,
    // which shows whether the rest of that turn still runs.
    if (ExitAfter != 0 && Calls >= ExitAfter) GetGuiManager()->ExitFlag = TRUE;
  }
  int Calls = 0, ExitAfter = 0;
};

// An update node that can change the list while the list is being processed: it can mark another
// node, mark itself again, or release itself. Create it with new, because Release may destroy it.
class NodeRecorder : public CRegisteredNode {
 public:
  explicit NodeRecorder(const char *Name) : Name(Name) {}
  VOID Update() override {
    Step("update " + Name);
    if (Then != nullptr) Then->SetNeedsUpdate(1);
    if (Again) SetNeedsUpdate(1);
    if (DieOnUpdate) {
      // Cleared before Release, after which the object may be gone; no member is touched from
      // there on.
      DieOnUpdate = FALSE;
      Release();
    }
  }
  std::string Name;
  NodeRecorder *Then = nullptr;
  BOOLEAN Again = FALSE, DieOnUpdate = FALSE;
};

// A pointer object that plays back readings.
class ScriptedPointer : public CPointerObject {
 public:
  EFI_STATUS GetMousePointerState(PointerState *State) override {
    // Once the readings are used up it answers like an idle device, so further polls are harmless.
    if (Next >= Readings.size()) return EFI_NOT_READY;
    *State = Readings[Next++];
    return EFI_SUCCESS;
  }
  std::vector<PointerState> Readings;
  size_t Next = 0;
};

EFI_STATUS(EFIAPI *gRealTurn)(POINTER_DEVICE_PROTOCOL *) = nullptr;
EFI_STATUS EFIAPI RecordingTurn(POINTER_DEVICE_PROTOCOL *This) {
  Step("turn");
  // Hands the call on to the device's own function, so gRealTurn must be set before this one is
  // installed.
  return gRealTurn(This);
}

// Packs a key into one number for the log: 'a' gives 97, and scan code 0x17 without a character
// gives 23 * 1000 = 23000.
UINT32 ActionOf(const UI_KEY_RECORD *Key) { return Key->ScanCode * 1000u + Key->UnicodeChar; }
VOID PageHook() { Step("page"); }
VOID DrainHook() { Step("drain"); }
BOOLEAN gDrainBlocked = FALSE;
BOOLEAN DrainBlocked() { return gDrainBlocked; }
UINT8 gModalBreak = 0;

class GuiLoopTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    Start();
  }
  // Kept apart from SetUp so that a test can restart the machine with another keyboard and connect
  // the recorders to the manager again.
  void Start() {
    gSteps.clear();
    gDrainBlocked = FALSE;
    gModalBreak = 0;
    Gui = GetGuiManager();
    ASSERT_NE(Gui, nullptr);
    GuiLoopHooks Hooks = {ActionOf, PageHook, DrainHook, DrainBlocked, &gModalBreak};
    Gui->SetLoopHooks(Hooks);
    Pointer.Device = host::PointerDevice();
    Gui->SetPointerObject(&Pointer);
    Gui->AddKeyListener(&Keys);
    // The first pointer listener gets slot 0, the one CancelPointerListeners leaves registered.
    Gui->AddPointerListener(&Mouse);
  }
  // Turns until the pointer object has nothing new, so tests start quiet.
  void Settle() {
    // The log is cleared only after these turns, since they write to it themselves.
    for (int I = 0; I < 3; I++) Gui->RunTurn(FALSE);
    gSteps.clear();
  }
  CGuiManager *Gui = nullptr;
  CFirmwarePointerObject Pointer;
  KeyRecorder Keys;
  PointerRecorder Mouse;
};

TEST_F(GuiLoopTest, ATurnRunsItsStepsInOrder) {
  PassRecorder Passes;
  // Registered in reverse, so the expected order can only come from the turn itself and not from
  // the order of the slots.
  for (UINT32 Kind : {3u, 2u, 1u}) EXPECT_NE(Gui->AddCallback(&Passes, Kind, 0), GUI_NO_SLOT);
  TimerRecorder Timer;
  UINT32 Slot = Gui->AddTimer(&Timer, 5);
  ASSERT_NE(Slot, GUI_NO_SLOT);
  Settle();
  // Moving the last firing back by one whole period makes the timer due without advancing the
  // clock.
  Gui->Timers[Slot].LastMs -= 5;  // due now
  auto *Node = new NodeRecorder("n");
  Node->SetNeedsUpdate(1);
  gRealTurn = Pointer.Device->Turn;
  Pointer.Device->Turn = RecordingTurn;
  Gui->RequestRender();
  Gui->RequestCompose();
  Gui->RequestAnimate();
  host::PushKey(0, u'a');
  host::PushMouseMove(100, 120);
  Gui->RunTurn(FALSE);
  const std::vector<std::string> Main = {"render", "compose", "animate", "key 97", "move 100,120", "timer",
                                         "page",   "drain",   "update n", "turn"};
  EXPECT_EQ(gSteps, Main);
  // A modal turn leaves out the page change, the package changes and the
  // pointer device's per-turn call.
  gSteps.clear();
  // The first turn used up the requests, the key, the move and the node's mark, so each is made
  // again for the modal turn.
  Gui->RequestRender();
  Gui->RequestCompose();
  Gui->RequestAnimate();
  host::PushKey(0, u'b');
  host::PushMouseMove(101, 120);
  Gui->Timers[Slot].LastMs -= 5;
  Node->SetNeedsUpdate(1);
  Gui->RunTurn(TRUE);
  const std::vector<std::string> Modal = {"render", "compose", "animate", "key 98", "move 101,120", "timer",
                                          "update n"};
  EXPECT_EQ(gSteps, Modal);
  // Nothing requested, nothing due: only the per-turn call.
  gSteps.clear();
  Gui->RunTurn(FALSE);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"page", "drain", "turn"}));
  Pointer.Device->Turn = gRealTurn;
  Node->Release();
}

TEST_F(GuiLoopTest, ThePackageDrainWaitsWhileTheEngineBlocksIt) {
  Settle();
  gDrainBlocked = TRUE;
  Gui->RunTurn(FALSE);
  // There is no "turn" entry because RecordingTurn is not installed here; the missing "drain" is
  // what counts.
  EXPECT_EQ(gSteps, (std::vector<std::string>{"page"}));
}

TEST_F(GuiLoopTest, OnlyTheFirstOfSeveralQueuedKeysIsActedOn) {
  Settle();
  host::PushKey(0, u'x');
  host::PushKey(0, u'y');
  host::PushKey(0, u'z');
  Gui->RunTurn(FALSE);
  // A second turn gives y and z the chance to appear. They do not, and the queue is empty, so they
  // were dropped and not merely delayed.
  Gui->RunTurn(FALSE);
  std::vector<std::string> KeysSeen;
  for (const std::string &S : gSteps)
    if (S.rfind("key", 0) == 0) KeysSeen.push_back(S);
  EXPECT_EQ(KeysSeen, (std::vector<std::string>{"key 120"}));
  EXPECT_TRUE(host::ArrivedKeys().empty());
  EXPECT_EQ(Gui->LastKey.UnicodeChar, u'x');
}

TEST_F(GuiLoopTest, AStateOnlyRecordIsNoKey) {
  Settle();
  host::PushKeyState(EFI_CAPS_LOCK_ACTIVE);
  Gui->RunTurn(FALSE);
  // rfind with position 0 returns 0 only if the text begins with "key".
  for (const std::string &S : gSteps) EXPECT_NE(S.rfind("key", 0), 0u) << S;
}

TEST_F(GuiLoopTest, WithoutTheKeyCodeProtocolKeysStayQueued) {
  // The fixture has already started a machine with the usual keyboard. It is stopped, started
  // again without the protocol, and Start then fetches the manager anew.
  StopMachine();
  host::KeyboardConfig Config;
  Config.KeyCodeProtocol = false;
  StartMachine(Config);
  Start();
  ASSERT_EQ(Gui->KeyCodeInput, nullptr);
  ASSERT_NE(Gui->TextInputEx, nullptr);
  Settle();
  host::PushKey(0x17, 0);  // Esc
  host::PushKey(0, u'q');
  Gui->RunTurn(FALSE);
  Gui->RunTurn(FALSE);
  std::vector<std::string> KeysSeen;
  for (const std::string &S : gSteps)
    if (S.rfind("key", 0) == 0) KeysSeen.push_back(S);
  // Both keys arrive within two turns: on this path acting on Esc does not discard the q behind
  // it.
  EXPECT_EQ(KeysSeen, (std::vector<std::string>{"key 23000", "key 113"}));
}

TEST_F(GuiLoopTest, PressAndReleaseReachThePointerListenersAndMoveTheCursor) {
  BuildScreen();
  Settle();
  host::PushMouseMove(200, 210);
  host::PushButton(host::PointerButton::Primary, true);
  host::PushButton(host::PointerButton::Primary, false);
  for (int I = 0; I < 3; I++) Gui->RunTurn(FALSE);
  std::vector<std::string> Events;
  for (const std::string &S : gSteps)
    if (S != "page" && S != "drain") Events.push_back(S);
  // The press already carries the new position, and the move is logged after the button steps
  // although it was queued first.
  EXPECT_EQ(Events, (std::vector<std::string>{"down 200,210", "up 200,210", "move 200,210"}));
  CElement *Cursor = GetRenderManager()->CursorElement;
  EXPECT_EQ(Cursor->GetX(), 200);
  EXPECT_EQ(Cursor->GetY(), 210);
}

TEST_F(GuiLoopTest, AWheelStepIsAnUpOrDownKeyAndMovesNothing) {
  Settle();
  INT32 X = Gui->PointerX, Y = Gui->PointerY;
  host::PushWheel(1);
  Gui->RunTurn(FALSE);
  host::PushWheel(-1);
  Gui->RunTurn(FALSE);  // the wheel reading of the first step ends here
  Gui->RunTurn(FALSE);
  std::vector<std::string> Events;
  for (const std::string &S : gSteps)
    if (S != "page" && S != "drain") Events.push_back(S);
  ASSERT_GE(Events.size(), 2u);
  // A wheel step up arrives as scan code 1 without a character, 1 * 1000; a step down as scan code
  // 2, 2 * 1000.
  EXPECT_EQ(Events[0], "key 1000");
  // Searched for instead of indexed, because other events may stand between the two keys.
  EXPECT_NE(std::find(Events.begin(), Events.end(), "key 2000"), Events.end());
  EXPECT_EQ(Gui->PointerX, X);
  EXPECT_EQ(Gui->PointerY, Y);
}

TEST_F(GuiLoopTest, ButtonStepsReleaseTheButtonThatWasHeld) {
  ScriptedPointer Script;
  auto Reading = [](INT32 X, INT32 Y, UINT8 P, UINT8 S, UINT8 T) {
    PointerState R = {};
    R.X = X, R.Y = Y, R.Primary = P, R.Secondary = S, R.Tertiary = T;
    return R;
  };
  // The primary button is held, then gives way to the third, which gives way to the secondary.
  // Each "up" must name the button that was down before, not the one now pressed.
  Script.Readings = {Reading(10, 10, 1, 0, 0), Reading(12, 10, 1, 0, 0), Reading(12, 10, 0, 0, 1),
                     Reading(12, 10, 0, 0, 1), Reading(12, 10, 0, 1, 0), Reading(12, 10, 0, 0, 0)};
  Gui->SetPointerObject(&Script);
  gSteps.clear();
  while (Script.Next < Script.Readings.size()) Gui->PollPointer();
  // The press at 10,10 brings no move of its own. The third button is down in two readings and
  // gives two "middle" steps; letting it go gives none.
  EXPECT_EQ(gSteps, (std::vector<std::string>{"down 10,10", "move 12,10", "middle 12,10", "up 12,10",
                                              "middle 12,10", "down2 12,10", "up2 12,10", "move 12,10"}));
}

TEST_F(GuiLoopTest, ALateTimerFiresOnceAndKeepsItsPhase) {
  TimerRecorder Timer;
  UINT32 Slot = Gui->AddTimer(&Timer, 100);
  ASSERT_NE(Slot, GUI_NO_SLOT);
  UINT64 Start = Gui->Timers[Slot].LastMs;
  // A long step holds the loop for 350 ms.
  host::AdvanceTime(350 * 10000);
  Gui->FireTimers();
  EXPECT_EQ(Timer.Calls, 1);
  // Only whole periods are added: 350 ms hold three of 100, so the next firing is due at Start +
  // 400 and not at Start + 450.
  EXPECT_EQ(Gui->Timers[Slot].LastMs, Start + 300);
  host::AdvanceTime(40 * 10000);
  Gui->FireTimers();
  // Now at Start + 390, still 10 ms short.
  EXPECT_EQ(Timer.Calls, 1);
  host::AdvanceTime(10 * 10000);
  Gui->FireTimers();
  EXPECT_EQ(Timer.Calls, 2);
  EXPECT_EQ(Gui->Timers[Slot].LastMs, Start + 400);
  // A period of 0 is refused.
  EXPECT_EQ(Gui->AddTimer(&Timer, 0), GUI_NO_SLOT);
}

TEST_F(GuiLoopTest, CallbackSlotsFillInOrderAndTheEleventhFails) {
  PassRecorder Passes;
  for (UINT32 I = 0; I < GUI_CALLBACK_SLOTS; I++) EXPECT_EQ(Gui->AddCallback(&Passes, 1, I), I);
  // Indices 0 to 9 are taken, so this eleventh callback finds no slot.
  EXPECT_EQ(Gui->AddCallback(&Passes, 1, 10), GUI_NO_SLOT);
  Gui->RemoveCallback(4);
  // The freed slot is the first empty one and is used again.
  EXPECT_EQ(Gui->AddCallback(&Passes, 2, 0), 4u);
}

TEST_F(GuiLoopTest, TheMainLoopEndsAfterTheTurnThatSetTheExitFlag) {
  TimerRecorder Timer;
  Timer.ExitAfter = 3;
  Gui->AddTimer(&Timer, 10);
  UINT64 Before = Gui->Turns;
  Gui->RunMainLoop();
  EXPECT_EQ(Timer.Calls, 3);
  // Three firings 10 ms apart take about 30 ms, so 20 turns is a bound with room to spare.
  EXPECT_GT(Gui->Turns, Before + 20);  // about one virtual millisecond a turn
  // The turn that set the flag was finished.
  ASSERT_GE(gSteps.size(), 3u);
  // The timer set the flag, yet the page and drain steps that come after it in the turn still ran.
  EXPECT_EQ(gSteps[gSteps.size() - 3], "timer");
  EXPECT_EQ(gSteps[gSteps.size() - 2], "page");
  EXPECT_EQ(gSteps.back(), "drain");
}

TEST_F(GuiLoopTest, AModalLoopReturnsWhenTheBreakFlagIsSet) {
  Keys.BreakModal = &gModalBreak;
  // The key arrives 50 ms after the loop has started, so the loop must keep turning until then and
  // cannot end on input that was already waiting.
  host::PushKey(0, u'm', 0, 0, host::Now100ns() + 50 * 10000);
  Gui->RunModalLoop();
  EXPECT_TRUE(Gui->ModalExitFlag);
  EXPECT_NE(std::find(gSteps.begin(), gSteps.end(), "key 109"), gSteps.end());
  // The page hook stays silent for the whole loop, as in a single modal turn.
  EXPECT_EQ(std::find(gSteps.begin(), gSteps.end(), "page"), gSteps.end());
}

TEST_F(GuiLoopTest, CancellingThePointerListenersReleasesAndUnregistersAllButTheFirst) {
  PointerRecorder Drag("drag "), Resize("resize ");
  EXPECT_EQ(Gui->AddPointerListener(&Drag), 1u);
  EXPECT_EQ(Gui->AddPointerListener(&Resize), 2u);
  Mouse.PressX = 40;
  Mouse.PressY = 50;
  gSteps.clear();
  Gui->CancelPointerListeners();
  // Every listener gets the release, the first included, though that one stays registered.
  EXPECT_EQ(gSteps, (std::vector<std::string>{"up 0,0", "drag up 0,0", "resize up 0,0"}));
  EXPECT_EQ(Gui->PointerListeners[0], &Mouse);
  EXPECT_EQ(Gui->PointerListeners[1], nullptr);
  EXPECT_EQ(Gui->PointerListeners[2], nullptr);
  // The release must not overwrite the stored press position.
  EXPECT_EQ(Mouse.PressX, 40);
  EXPECT_EQ(Mouse.PressY, 50);
}

TEST_F(GuiLoopTest, FocusOperationsReachEveryKeyListener) {
  KeyRecorder Second;
  Gui->AddKeyListener(&Second);
  gSteps.clear();
  Gui->SetFocusElement(nullptr);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"focus", "focus"}));
}

TEST_F(GuiLoopTest, TheUpdateListRunsNewestFirstAndFollowsNewMarks) {
  auto *Old = new NodeRecorder("old");
  auto *New = new NodeRecorder("new");
  // Old is not marked itself. It runs only because the pass picks up marks made while it is under
  // way.
  New->Then = Old;  // marks an older node while it runs
  New->SetNeedsUpdate(1);
  gSteps.clear();
  GetUpdateList()->ProcessUpdateList();
  EXPECT_EQ(gSteps, (std::vector<std::string>{"update new", "update old"}));
  // A node that releases itself while it updates leaves the list safely.
  New->Then = nullptr;
  New->DieOnUpdate = TRUE;
  New->SetNeedsUpdate(1);
  Old->SetNeedsUpdate(1);
  gSteps.clear();
  GetUpdateList()->ProcessUpdateList();
  EXPECT_EQ(gSteps, (std::vector<std::string>{"update new", "update old"}));
  // New was at the head until it released itself, so the list must have moved on to Old. New must
  // not be used from here on.
  EXPECT_EQ(GetUpdateList()->Head, Old);
  // A node that marks itself on every update does not hold the loop.
  Old->Again = TRUE;
  Old->SetNeedsUpdate(1);
  gSteps.clear();
  GetUpdateList()->ProcessUpdateList();
  // More than one entry shows that the mark is followed within the same pass; that the call
  // returns shows that the repeats are limited.
  EXPECT_GT(gSteps.size(), 1u);
  EXPECT_TRUE(GetUpdateList()->Pending);  // left for the next turn
  // Ends the self-marking before the node is released.
  Old->Again = FALSE;
  Old->Release();
}

}  // namespace
