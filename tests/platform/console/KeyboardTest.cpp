/*
 * Tests the simulated keyboard, whose single queue feeds three protocols: Simple Text Input, its
 * Ex form and a key-code protocol. Keys are pushed to arrive at once or at a virtual time, then
 * read through a protocol or awaited through its event. The tests check the key data, the status
 * and how far the virtual clock has moved. Waits, stalls and empty reads move that clock, which is
 * why exact times can be compared. The fixture builds a new machine for each of its tests, and
 * some tests build another with a different configuration.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "console/ConsoleControl.h"
#include "console/Keyboard.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Trace.h"

namespace {

// One millisecond in the clock's units: 10000 x 100 ns.
constexpr uint64_t kMs = 10000;

class KeyboardTest : public ::testing::Test {
 protected:
  // Creates the machine, installs the keyboard and then fetches the pointers again, since those of
  // an earlier machine are no longer valid. A test that calls this a second time resets M first:
  // the assignment alone would build the new machine while the old one still existed.
  void Start(const host::KeyboardConfig &Config = host::KeyboardConfig()) {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ASSERT_NE(host::InstallKeyboard(Config), nullptr);
    St = M->SystemTable();
    Bs = M->BootServices();
    Ex = host::KeyboardTextInEx();
    KeyCode = host::KeyboardKeyCode();
  }
  void SetUp() override { Start(); }

  std::unique_ptr<host::Machine> M;
  EFI_SYSTEM_TABLE *St = nullptr;
  EFI_BOOT_SERVICES *Bs = nullptr;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *Ex = nullptr;
  KEY_CODE_INPUT_PROTOCOL *KeyCode = nullptr;
};

TEST_F(KeyboardTest, InstallsTheConsoleInputOnOneHandle) {
  EXPECT_EQ(St->ConsoleInHandle, host::KeyboardHandle());
  EXPECT_EQ(St->ConIn, host::KeyboardTextIn());
  EFI_GUID Guids[] = {EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID,
                      KEY_CODE_INPUT_PROTOCOL_GUID};
  for (EFI_GUID &G : Guids) {
    VOID *If = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(St->ConsoleInHandle, &G, &If), EFI_SUCCESS);
  }
  // The table CRC was brought up to date after ConIn changed.
  UINT32 Stored = St->Hdr.CRC32, Crc = 0;
  // The checksum is defined over the header with its own CRC field set to zero, so the field is
  // cleared for the calculation and put back afterwards.
  St->Hdr.CRC32 = 0;
  Bs->CalculateCrc32(St, St->Hdr.HeaderSize, &Crc);
  St->Hdr.CRC32 = Stored;
  EXPECT_EQ(Crc, Stored);
  EXPECT_EQ(host::InstallKeyboard(), nullptr) << "a second keyboard in one machine";
}

TEST_F(KeyboardTest, WithoutTheKeyCodeProtocol) {
  M.reset();
  host::KeyboardConfig Config;
  Config.KeyCodeProtocol = false;
  Start(Config);
  EFI_GUID Guid = KEY_CODE_INPUT_PROTOCOL_GUID;
  VOID *If = nullptr;
  // The handle exists and still carries the other input protocols, hence EFI_UNSUPPORTED for this
  // one. The key pushed below shows that reading through Ex does not depend on it.
  EXPECT_EQ(Bs->HandleProtocol(St->ConsoleInHandle, &Guid, &If), EFI_UNSUPPORTED);
  EXPECT_EQ(host::KeyboardKeyCode(), nullptr);
  host::PushKey(SCAN_F2, 0);
  EFI_KEY_DATA Data{};
  EXPECT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.Key.ScanCode, SCAN_F2);
}

TEST_F(KeyboardTest, ExKeyDataCarriesShiftAndToggleState) {
  // Each row gives the locks at power-on, the state pushed with the key and the state expected
  // back. A pushed state of 0 is completed with the valid bit and, for the toggles, the current
  // locks. A given toggle state is used as it is: the last row starts with Num Lock on, yet
  // reports Caps and Scroll Lock without it.
  struct Case {
    const char *Name;
    uint8_t InitialLocks;
    uint32_t Shift;
    uint8_t Toggle;
    uint32_t WantShift;
    uint8_t WantToggle;
  } Cases[] = {
      {"plain key", 0, 0, 0, EFI_SHIFT_STATE_VALID, EFI_TOGGLE_STATE_VALID},
      {"left ctrl + right alt", 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_ALT_PRESSED, 0,
       EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_ALT_PRESSED, EFI_TOGGLE_STATE_VALID},
      {"logo, menu and sys req", 0,
       EFI_SHIFT_STATE_VALID | EFI_LEFT_LOGO_PRESSED | EFI_MENU_KEY_PRESSED | EFI_SYS_REQ_PRESSED, 0,
       EFI_SHIFT_STATE_VALID | EFI_LEFT_LOGO_PRESSED | EFI_MENU_KEY_PRESSED | EFI_SYS_REQ_PRESSED,
       EFI_TOGGLE_STATE_VALID},
      {"num lock on at power-on", EFI_NUM_LOCK_ACTIVE, 0, 0, EFI_SHIFT_STATE_VALID,
       EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE},
      {"explicit toggle state", EFI_NUM_LOCK_ACTIVE, EFI_SHIFT_STATE_VALID | EFI_RIGHT_SHIFT_PRESSED,
       EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE | EFI_SCROLL_LOCK_ACTIVE,
       EFI_SHIFT_STATE_VALID | EFI_RIGHT_SHIFT_PRESSED,
       EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE | EFI_SCROLL_LOCK_ACTIVE},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Ends the machine that SetUp or the previous case created before Start builds the next one.
    M.reset();
    host::KeyboardConfig Config;
    Config.InitialLocks = C.InitialLocks;
    Start(Config);
    host::PushKey(SCAN_F10, 0, C.Shift, C.Toggle);
    EFI_KEY_DATA Data{};
    ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
    EXPECT_EQ(Data.Key.ScanCode, SCAN_F10);
    EXPECT_EQ(Data.KeyState.KeyShiftState, C.WantShift);
    EXPECT_EQ(Data.KeyState.KeyToggleState, C.WantToggle);
  }
}

TEST_F(KeyboardTest, LockKeysFollowStateRecordsAndSetState) {
  host::PushKeyState(EFI_CAPS_LOCK_ACTIVE);
  host::PushKey(0, u'a');
  // The locks change when the state record arrives, before anything has been read.
  EXPECT_EQ(host::KeyboardLocks(), EFI_CAPS_LOCK_ACTIVE);
  EFI_KEY_DATA Data{};
  ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.Key.UnicodeChar, u'a') << "Ex skips the state-only record while partial keys are hidden";
  EXPECT_EQ(Data.KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE);

  // Without the valid bit the request is refused, even though the lock bit itself is a proper one.
  EFI_KEY_TOGGLE_STATE NoValid = EFI_NUM_LOCK_ACTIVE;
  EXPECT_EQ(Ex->SetState(Ex, &NoValid), EFI_UNSUPPORTED);
  EXPECT_EQ(Ex->SetState(Ex, nullptr), EFI_INVALID_PARAMETER);
  EFI_KEY_TOGGLE_STATE Num = EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE;
  ASSERT_EQ(Ex->SetState(Ex, &Num), EFI_SUCCESS);
  // SetState replaces the locks and does not add to them: Caps Lock, set above, is off again.
  EXPECT_EQ(host::KeyboardLocks(), EFI_NUM_LOCK_ACTIVE);
  host::PushKey(0, u'b');
  ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE);
}

TEST_F(KeyboardTest, KeyCodeRecordLayout) {
  EXPECT_EQ(sizeof(KEY_CODE_RECORD), 20u);
  EXPECT_EQ(offsetof(KEY_CODE_RECORD, ScanCode), 0u);
  EXPECT_EQ(offsetof(KEY_CODE_RECORD, UnicodeChar), 2u);
  EXPECT_EQ(offsetof(KEY_CODE_RECORD, ShiftState), 4u);
  EXPECT_EQ(offsetof(KEY_CODE_RECORD, ToggleState), 8u);
  EXPECT_EQ(offsetof(KEY_CODE_INPUT_PROTOCOL, ReadKey), 8u);
  EXPECT_EQ(offsetof(KEY_CODE_INPUT_PROTOCOL, WaitForKey), 16u);

  host::PushKey(SCAN_DELETE, 0x2E, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED,
                EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE);
  uint8_t Raw[20];
  // Junk in the buffer shows whether ReadKey writes all 20 bytes. A padding byte left alone would
  // still be 0xAA and fail the comparison.
  std::memset(Raw, 0xAA, sizeof Raw);
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, (KEY_CODE_RECORD *)Raw), EFI_SUCCESS);
  // Little-endian fields: scan code 0x0008, character 0x002E, shift state 0x80000002 (valid bit
  // and left shift), toggle state 0x82 (valid bit and Num Lock). The 11 bytes not listed are zero.
  const uint8_t Want[20] = {0x08, 0x00, 0x2E, 0x00, 0x02, 0x00, 0x00, 0x80, 0x82};
  EXPECT_EQ(std::memcmp(Raw, Want, sizeof Want), 0) << "scan, char, shift, toggle, then zeros";
}

TEST_F(KeyboardTest, StateOnlyRecordsReachOnlyTheReadersThatTakeThem) {
  // The key-code protocol hands the state-only record out; the POST readers
  // treat it as "no key" by the 0x40 rule.
  host::PushKeyState(EFI_CAPS_LOCK_ACTIVE);
  host::PushKey(0, u'x');
  KEY_CODE_RECORD R{};
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
  EXPECT_EQ(R.ScanCode, 0);
  EXPECT_EQ(R.UnicodeChar, 0);
  // The state-only bit is what tells this record from an ordinary one, as scan code and character
  // are both 0.
  EXPECT_EQ(R.ToggleState, EFI_TOGGLE_STATE_VALID | KEY_CODE_STATE_ONLY | EFI_CAPS_LOCK_ACTIVE);
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
  EXPECT_EQ(R.UnicodeChar, u'x');

  // Simple Text Input drops it and returns the key behind it.
  host::PushKeyState(0);
  host::PushKey(0, u'y');
  EFI_INPUT_KEY Key{};
  ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.UnicodeChar, u'y');
  // The state record was used up on the way to the key, so nothing is left in the queue.
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_NOT_READY);

  // Ex returns it once partial keys are exposed.
  EFI_KEY_TOGGLE_STATE Exposed = EFI_TOGGLE_STATE_VALID | EFI_KEY_STATE_EXPOSED;
  // The exposed bit travels with the toggle state, so it needs the valid bit as well.
  ASSERT_EQ(Ex->SetState(Ex, &Exposed), EFI_SUCCESS);
  host::PushKeyState(EFI_SCROLL_LOCK_ACTIVE);
  EFI_KEY_DATA Data{};
  ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.Key.ScanCode, 0);
  EXPECT_EQ(Data.Key.UnicodeChar, 0);
  EXPECT_TRUE(Data.KeyState.KeyToggleState & EFI_SCROLL_LOCK_ACTIVE);
}

TEST_F(KeyboardTest, OneQueueFeedsAllThreeProtocols) {
  host::PushKey(0, u'1');
  host::PushKey(0, u'2');
  host::PushKey(0, u'3');
  EFI_INPUT_KEY Key{};
  EFI_KEY_DATA Data{};
  KEY_CODE_RECORD R{};
  // Each protocol takes one key, in the order the keys were pushed: a key read through one of them
  // is gone for the other two.
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
  EXPECT_EQ(R.UnicodeChar, u'1');
  ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.UnicodeChar, u'2');
  ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.Key.UnicodeChar, u'3');
  EXPECT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_NOT_READY);
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_NOT_READY);
  EXPECT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_NOT_READY);

  host::PushKey(SCAN_ESC, 0);
  ASSERT_EQ(KeyCode->Reset(KeyCode, FALSE), EFI_SUCCESS);
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_NOT_READY) << "Reset empties the shared queue";
}

TEST_F(KeyboardTest, EmptyReadsMakeTimePass) {
  EFI_INPUT_KEY Key{};
  uint64_t Before = host::Now100ns();
  for (int I = 0; I < 5; I++) EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_NOT_READY);
  // Each empty read costs 1 ms of virtual time, so five cost 5 ms. Without this a loop that polls
  // for a key would never reach the time at which it arrives.
  EXPECT_EQ(host::Now100ns() - Before, 5 * kMs);
  host::PushKey(0, u'k');
  Before = host::Now100ns();
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  EXPECT_EQ(host::Now100ns(), Before) << "a read that finds a key takes no time";

  // A polling loop sees a key that arrives at a virtual time.
  host::PushKey(SCAN_F2, 0, 0, 0, host::Now100ns() + 30 * kMs);
  int Polls = 0;
  while (St->ConIn->ReadKeyStroke(St->ConIn, &Key) == EFI_NOT_READY) ASSERT_LT(++Polls, 1000);
  EXPECT_EQ(Key.ScanCode, SCAN_F2);
  EXPECT_EQ(Polls, 30);
}

// Polls the key-code protocol for Seconds of virtual time; true when the
// boot ended meanwhile as a wait that can never end.
bool PollHalts(KEY_CODE_INPUT_PROTOCOL *KeyCode, uint64_t Seconds) {
  uint64_t Until = host::Now100ns() + Seconds * 1000 * kMs;
  KEY_CODE_RECORD R{};
  // The end of a boot is thrown as an exception out of ReadKey, so the loop needs no check of its
  // own for it.
  try {
    while (host::Now100ns() < Until) KeyCode->ReadKey(KeyCode, &R);
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Halted);
    return true;
  }
  return false;
}

TEST_F(KeyboardTest, PollingForAKeyNothingCanDeliverHaltsAfterAMinute) {
  uint64_t Start = host::Now100ns();
  EXPECT_TRUE(PollHalts(KeyCode, 120));
  // The halt comes after 60000 ms of empty polling, although the loop was allowed 120 seconds.
  EXPECT_EQ(host::Now100ns() - Start, 60000 * kMs);
  EXPECT_EQ(host::TraceLinesOfKind("halt").size(), 1u);
}

TEST_F(KeyboardTest, PollingGoesOnWhileInputCanStillArrive) {
  // A key arrives at 100 s: nothing halts before it, and it is read.
  host::PushKey(SCAN_F2, 0, 0, 0, host::Now100ns() + 100000 * kMs);
  KEY_CODE_RECORD R{};
  try {
    while (KeyCode->ReadKey(KeyCode, &R) != EFI_SUCCESS) {
    }
  } catch (const host::BootEnded &) {
    FAIL() << "halted with a key on its way";
  }
  EXPECT_EQ(R.ScanCode, SCAN_F2);

  // A key taken, or anything scheduled meanwhile, starts the minute anew.
  EXPECT_FALSE(PollHalts(KeyCode, 50));
  host::PushKey(0, u'k');
  EXPECT_FALSE(PollHalts(KeyCode, 50));
  host::ScheduleHostCallback(host::Now100ns() + kMs, [] {});
  // The stall lasts 2000 microseconds and the callback is due after 1 ms, so no read ever sees it
  // pending. It must restart the minute all the same.
  Bs->Stall(2000);  // it comes and goes between two reads
  EXPECT_FALSE(PollHalts(KeyCode, 50));
  // Nothing happened since the previous run, so its 50 s still count and the halt comes about 10 s
  // into this one.
  EXPECT_TRUE(PollHalts(KeyCode, 50));

  // A window (the poll hook) can always bring one.
  host::SetInputPollHook([] {});
  bool Halted = PollHalts(KeyCode, 120);
  // The hook is removed before the result is checked, so that it does not stay behind for later
  // tests.
  host::SetInputPollHook(nullptr);
  EXPECT_FALSE(Halted);
}

TEST_F(KeyboardTest, BadArguments) {
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Ex->ReadKeyStrokeEx(Ex, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(KeyCode->ReadKey(KeyCode, nullptr), EFI_INVALID_PARAMETER);
  EFI_INPUT_KEY Key{};
  EXPECT_EQ(St->ConIn->ReadKeyStroke(nullptr, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Ex->RegisterKeyNotify(Ex, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // The address of a local variable is not a handle that RegisterKeyNotify gave out, so it is
  // refused.
  EXPECT_EQ(Ex->UnregisterKeyNotify(Ex, (VOID *)&Key), EFI_INVALID_PARAMETER);
}

// Shared by the notification tests, which clear it before use because it keeps its contents from
// one test to the next.
std::vector<EFI_KEY_DATA> gNotified;
EFI_STATUS EFIAPI RecordNotify(EFI_KEY_DATA *Data) {
  // Stores a copy, so the test can look at the key data after the callback has returned.
  gNotified.push_back(*Data);
  return EFI_SUCCESS;
}
// A second function for the same key, used to show that a registration is identified by key and
// function together.
EFI_STATUS EFIAPI OtherNotify(EFI_KEY_DATA *) { return EFI_SUCCESS; }

TEST_F(KeyboardTest, RegisterKeyNotify) {
  gNotified.clear();
  // A shift state of 0, without the valid bit, matches the key under any modifiers. CtrlF3 sets
  // the valid bit and therefore demands left Ctrl.
  EFI_KEY_DATA AnyF2 = {{SCAN_F2, 0}, {0, 0}};
  EFI_KEY_DATA CtrlF3 = {{SCAN_F3, 0}, {EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0}};
  VOID *H1 = nullptr, *H1Again = nullptr, *H2 = nullptr, *H3 = nullptr;
  ASSERT_EQ(Ex->RegisterKeyNotify(Ex, &AnyF2, RecordNotify, &H1), EFI_SUCCESS);
  ASSERT_EQ(Ex->RegisterKeyNotify(Ex, &AnyF2, RecordNotify, &H1Again), EFI_SUCCESS);
  EXPECT_EQ(H1Again, H1) << "the same registration gives the same handle";
  ASSERT_EQ(Ex->RegisterKeyNotify(Ex, &CtrlF3, RecordNotify, &H2), EFI_SUCCESS);
  ASSERT_EQ(Ex->RegisterKeyNotify(Ex, &AnyF2, OtherNotify, &H3), EFI_SUCCESS);
  EXPECT_NE(H3, H1);
  // Four calls, three registrations: the repeated one was not counted twice.
  EXPECT_EQ(host::KeyNotifyCount(), 3u);

  host::PushKey(SCAN_F2, 0, EFI_SHIFT_STATE_VALID | EFI_RIGHT_ALT_PRESSED);  // any shift state
  host::PushKey(SCAN_F3, 0);                                                 // not with ctrl
  host::PushKey(SCAN_F3, 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
  ASSERT_EQ(gNotified.size(), 2u) << "called when the key arrives, before anyone reads it";
  EXPECT_EQ(gNotified[0].Key.ScanCode, SCAN_F2);
  EXPECT_EQ(gNotified[0].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_RIGHT_ALT_PRESSED);
  EXPECT_EQ(gNotified[1].Key.ScanCode, SCAN_F3);

  EFI_KEY_DATA Data{};
  ASSERT_EQ(Ex->ReadKeyStrokeEx(Ex, &Data), EFI_SUCCESS);
  EXPECT_EQ(Data.Key.ScanCode, SCAN_F2) << "a notified key stays queued";

  ASSERT_EQ(Ex->UnregisterKeyNotify(Ex, H1), EFI_SUCCESS);
  // The handle died with the first call. The F2 pushed next still matches the registration of
  // OtherNotify, but that function records nothing, so the count stays at 2.
  EXPECT_EQ(Ex->UnregisterKeyNotify(Ex, H1), EFI_INVALID_PARAMETER);
  host::PushKey(SCAN_F2, 0);
  EXPECT_EQ(gNotified.size(), 2u);
}

TEST_F(KeyboardTest, KeyNotifiesWaitForTheTplToDrop) {
  gNotified.clear();
  EFI_KEY_DATA Esc = {{SCAN_ESC, 0}, {0, 0}};
  VOID *H = nullptr;
  ASSERT_EQ(Ex->RegisterKeyNotify(Ex, &Esc, RecordNotify, &H), EFI_SUCCESS);
  // At TPL_NOTIFY the callback is held back. RestoreTPL delivers it before returning, so the count
  // can be checked directly afterwards.
  EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  host::PushKey(SCAN_ESC, 0);
  EXPECT_TRUE(gNotified.empty());
  Bs->RestoreTPL(Old);
  EXPECT_EQ(gNotified.size(), 1u);
}

TEST_F(KeyboardTest, WaitForKeyWakesWhenAKeyArrivesAtItsTime) {
  EFI_EVENT Waits[] = {St->ConIn->WaitForKey, Ex->WaitForKeyEx, KeyCode->WaitForKey};
  for (EFI_EVENT Wait : Waits) {
    // Worked out anew for each event, because the previous wait has moved the clock on by 250 ms.
    uint64_t Due = host::Now100ns() + 250 * kMs;
    host::PushKey(SCAN_ESC, 0, 0, 0, Due);
    EXPECT_EQ(host::PendingInputCount(), 1u);
    UINTN Index = 99;
    ASSERT_EQ(Bs->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
    EXPECT_EQ(Index, 0u);
    // The wait moves the clock to the exact arrival time, and the key goes from pending to
    // arrived.
    EXPECT_EQ(host::Now100ns(), Due);
    EXPECT_EQ(host::PendingInputCount(), 0u);
    KEY_CODE_RECORD R{};
    // Also empties the queue for the next event; a key left over would end that wait at once.
    ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
    EXPECT_EQ(R.ScanCode, SCAN_ESC);
  }
}

TEST_F(KeyboardTest, WaitForKeyStaysSignalledWhileKeysRemain) {
  host::PushKey(0, u'a');
  host::PushKey(0, u'b');
  EFI_EVENT Wait = St->ConIn->WaitForKey;
  UINTN Index = 0;
  EFI_INPUT_KEY Key{};
  ASSERT_EQ(Bs->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
  ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  uint64_t Before = host::Now100ns();
  // The first wait has already used the signal, so this one returns at once only if the remaining
  // key keeps the event signalled.
  ASSERT_EQ(Bs->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
  EXPECT_EQ(host::Now100ns(), Before) << "the second key is there at once";
  ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.UnicodeChar, u'b');

  // A key taken through another protocol leaves no stale signal behind.
  host::PushKey(0, u'c');
  KEY_CODE_RECORD R{};
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
  // The queue was emptied through the key-code protocol, and the events of the other two protocols
  // have to reflect that.
  EXPECT_EQ(Bs->CheckEvent(St->ConIn->WaitForKey), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(Ex->WaitForKeyEx), EFI_NOT_READY);
}

TEST_F(KeyboardTest, WaitForKeyAndATimerWakeInTimeOrder) {
  EFI_EVENT Timer = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &Timer), EFI_SUCCESS);
  ASSERT_EQ(Bs->SetTimer(Timer, TimerRelative, 50 * kMs), EFI_SUCCESS);
  // An absolute time. The clock of a new machine starts at 0, so the key is due 30 ms after the
  // timer.
  host::PushKey(SCAN_F8, 0, 0, 0, 80 * kMs);
  // The key event is listed first although the timer fires first, so the index 1 follows from time
  // and not from the position in the list.
  EFI_EVENT Events[] = {KeyCode->WaitForKey, Timer};
  UINTN Index = 9;
  ASSERT_EQ(Bs->WaitForEvent(2, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  EXPECT_EQ(host::Now100ns(), 50 * kMs);
  // The first wait consumed the timer's signal, and a relative timer fires once, so the key is
  // what ends this wait.
  ASSERT_EQ(Bs->WaitForEvent(2, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  EXPECT_EQ(host::Now100ns(), 80 * kMs);
  Bs->CloseEvent(Timer);
}

TEST_F(KeyboardTest, ConsoleControlLockHoldsKeysBack) {
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  EFI_CONSOLE_CONTROL_PROTOCOL *Cc = host::ConsoleControlProtocol();
  CHAR16 Password[] = u"flash";
  host::PushKey(0, u'q');  // queued before the lock
  ASSERT_EQ(Cc->LockStdIn(Cc, Password), EFI_SUCCESS);
  ASSERT_TRUE(host::StdInLocked());
  host::PushKey(0, u'r');
  EXPECT_EQ(Bs->CheckEvent(Ex->WaitForKeyEx), EFI_NOT_READY) << "a key arriving during the lock wakes nobody";
  // Scheduled to arrive while the lock is on, so that keys with a delivery time are tested as well
  // as those pushed directly.
  host::PushKey(SCAN_ESC, 0, 0, 0, host::Now100ns() + 10 * kMs);
  KEY_CODE_RECORD R{};
  EFI_INPUT_KEY Key{};
  EFI_KEY_DATA Data{};
  EXPECT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_NOT_READY);
  EXPECT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(KeyCode->WaitForKey), EFI_NOT_READY);
  for (int I = 0; I < 20; I++) Ex->ReadKeyStrokeEx(Ex, &Data);  // past the ESC's time
  EXPECT_EQ(Bs->CheckEvent(St->ConIn->WaitForKey), EFI_NOT_READY);

  ASSERT_EQ(Cc->LockStdIn(Cc, Password), EFI_SUCCESS);  // the same password unlocks
  ASSERT_FALSE(host::StdInLocked());
  // This covers all three keys: the one queued before the lock, the one pushed during it and the
  // ESC that fell due meanwhile.
  EXPECT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_NOT_READY) << "keys typed during the lock are lost";
  host::PushKey(0, u's');
  ASSERT_EQ(KeyCode->ReadKey(KeyCode, &R), EFI_SUCCESS);
  EXPECT_EQ(R.UnicodeChar, u's');
}

TEST_F(KeyboardTest, PushTextTypesCharactersApart) {
  // Five bytes make four keys: C3 A9 is the single character U+00E9, and the newline arrives as a
  // carriage return. They come 20 ms apart, the first at once.
  ASSERT_TRUE(host::PushText("a\xC3\xA9\n\t", host::Now100ns(), 20 * kMs));
  struct Want {
    uint64_t At;
    uint16_t Scan;
    char16_t Char;
  } Wants[] = {{0, 0, u'a'}, {20, 0, u'\u00E9'}, {40, 0, CHAR_CARRIAGE_RETURN}, {60, 0, CHAR_TAB}};
  for (const Want &W : Wants) {
    EFI_EVENT Wait = St->ConIn->WaitForKey;
    UINTN Index = 0;
    ASSERT_EQ(Bs->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
    EXPECT_EQ(host::Now100ns(), W.At * kMs);
    EFI_INPUT_KEY Key{};
    ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
    EXPECT_EQ(Key.ScanCode, W.Scan);
    EXPECT_EQ(Key.UnicodeChar, W.Char);
  }
  // The text ends in the middle of a two-byte sequence. The good characters before it are not
  // queued either: text is pushed whole or not at all.
  EXPECT_FALSE(host::PushText("bad \xC3", host::kInputNow, 0));
  EXPECT_FALSE(host::PushText("\xF0\x9F\x98\x80", host::kInputNow, 0)) << "outside the BMP";
  EXPECT_TRUE(host::ArrivedKeys().empty()) << "nothing pushed from rejected text";
}

TEST(Utf8Decode, RejectsMalformedSequences) {
  // BadAt is the offset where the faulty sequence starts, so for x followed by ED A0 80 it is 1.
  // Besides stray and cut-off bytes, the rows cover an overlong form (C0 AF), a surrogate (ED A0
  // 80) and U+10000 (F0 90 80 80), the first character beyond 16 bits.
  struct Case {
    const char *Text;
    bool Ok;
    size_t BadAt;
  } Cases[] = {
      {"plain", true, 0},        {"\xE2\x82\xAC", true, 0},  {"ab\x80", false, 2},      {"\xC0\xAF", false, 0},
      {"x\xED\xA0\x80", false, 1}, {"\xE2\x82", false, 0},    {"\xF0\x90\x80\x80", false, 0}, {"\xFF", false, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    std::u16string Out;
    size_t Bad = 77;
    EXPECT_EQ(host::DecodeUtf8Bmp(C.Text, &Out, &Bad), C.Ok);
    if (!C.Ok) {
      EXPECT_EQ(Bad, C.BadAt);
    }
  }
}

TEST(KeyboardMachines, ANewMachineStartsWithAnEmptyQueue) {
  {
    // Leaves one key waiting in the queue and one scheduled for later when this machine ends.
    // Neither may show up in the next machine.
    host::Machine M(host::MachineConfig{});
    ASSERT_NE(host::InstallKeyboard(), nullptr);
    host::PushKey(0, u'z');
    host::PushKey(0, u'y', 0, 0, 100 * kMs);
  }
  host::Machine M(host::MachineConfig{});
  // Checked before the new install, as afterwards the pointer would belong to the new keyboard.
  EXPECT_EQ(host::KeyboardTextIn(), nullptr) << "the old keyboard is not installed here";
  ASSERT_NE(host::InstallKeyboard(), nullptr);
  EXPECT_TRUE(host::ArrivedKeys().empty());
  EXPECT_EQ(host::PendingInputCount(), 0u);
  EFI_INPUT_KEY Key{};
  EXPECT_EQ(M.SystemTable()->ConIn->ReadKeyStroke(M.SystemTable()->ConIn, &Key), EFI_NOT_READY);
}

}  // namespace
