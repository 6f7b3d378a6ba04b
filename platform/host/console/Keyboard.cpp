#include "console/Keyboard.h"

#include <list>
#include <memory>
#include <vector>

#include "console/ConsoleControl.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

// The three readers of the one key queue. They differ only in what they do
// with state-only records: Simple Text Input never returns them, Simple Text
// Input Ex only once SetState exposed partial keys, the key-code protocol
// always.
enum Reader : uintptr_t { kTextIn, kTextInEx, kKeyCode, kReaders };

struct KeyNotify {
  EFI_KEY_DATA Key;
  EFI_KEY_NOTIFY_FUNCTION Fn;
};

struct KeyboardState {
  KeyboardConfig Config;
  Machine *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL TextIn{};
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL TextInEx{};
  KEY_CODE_INPUT_PROTOCOL KeyCode{};
  EFI_EVENT WaitEvents[kReaders] = {};
  uint8_t Locks = 0;
  bool Exposed = false;
  std::list<KeyNotify> Notifies;  // the address of an entry is its handle
  std::vector<std::pair<EFI_KEY_NOTIFY_FUNCTION, EFI_KEY_DATA>> PendingNotifies;
  EFI_EVENT NotifyEvent = nullptr;
  // Empty reads while nothing could ever bring a key (see NoteEmptyRead).
  bool Starved = false;
  uint64_t StarvedSince100ns = 0;
  uint64_t StarvedScheduled = 0;
};

// How long the firmware may poll for a key that nothing can bring before
// its wait counts as one that can never end: far longer than any bounded
// poll loop, and free in virtual time.
constexpr uint64_t kVainKeyWait100ns = 60ULL * 10000000ULL;

std::unique_ptr<KeyboardState> gKb;

EFI_BOOT_SERVICES &Bs() { return *Current().BootServices(); }

// The keyboard when it is installed in the current machine.
KeyboardState *Live() {
  if (!gKb || gKb->Owner != &Current() || gKb->Handle == nullptr) return nullptr;
  EFI_GUID Guid = EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  if (EFI_ERROR(Bs().HandleProtocol(gKb->Handle, &Guid, &Interface)) || Interface != &gKb->TextIn) return nullptr;
  return gKb.get();
}

uint8_t ToggleNow(const KeyboardState &K) {
  return (uint8_t)(EFI_TOGGLE_STATE_VALID | K.Locks | (K.Exposed ? EFI_KEY_STATE_EXPOSED : 0));
}

bool Accepts(const KeyboardState &K, Reader R, const KeyInput &Key) {
  if (!Key.StateOnly()) return true;
  return R == kKeyCode || (R == kTextInEx && K.Exposed);
}

bool HasKeyFor(const KeyboardState &K, Reader R) {
  if (StdInLocked()) return false;
  for (const KeyInput &Key : ArrivedKeys())
    if (Accepts(K, R, Key)) return true;
  return false;
}

// The key events are wait events: CheckEvent and WaitForEvent ask here, so
// their state always follows the queue and the lock, whichever reader took
// the last key.
VOID EFIAPI WaitNotify(EFI_EVENT Event, VOID *Context) {
  if (gKb && HasKeyFor(*gKb, (Reader)(uintptr_t)Context)) Bs().SignalEvent(Event);
}

VOID EFIAPI DispatchKeyNotifies(EFI_EVENT, VOID *) {
  if (!gKb) return;
  auto Pending = std::move(gKb->PendingNotifies);
  gKb->PendingNotifies.clear();
  for (auto &[Fn, Data] : Pending) Fn(&Data);
}

bool NotifyMatches(const EFI_KEY_DATA &Reg, const KeyInput &Key) {
  if (Reg.Key.ScanCode != Key.ScanCode || Reg.Key.UnicodeChar != Key.UnicodeChar) return false;
  if ((Reg.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID) && Reg.KeyState.KeyShiftState != Key.ShiftState)
    return false;
  constexpr uint8_t kLockBits = EFI_TOGGLE_STATE_VALID | EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE |
                                EFI_CAPS_LOCK_ACTIVE;
  if ((Reg.KeyState.KeyToggleState & EFI_TOGGLE_STATE_VALID) &&
      ((Reg.KeyState.KeyToggleState ^ Key.ToggleState) & kLockBits) != 0)
    return false;
  return true;
}

bool SameKeyData(const EFI_KEY_DATA &A, const EFI_KEY_DATA &B) {
  return A.Key.ScanCode == B.Key.ScanCode && A.Key.UnicodeChar == B.Key.UnicodeChar &&
         A.KeyState.KeyShiftState == B.KeyState.KeyShiftState &&
         A.KeyState.KeyToggleState == B.KeyState.KeyToggleState;
}

void OnKeyArrival(KeyInput Key) {
  KeyboardState *K = Live();
  if (K == nullptr) {
    ArrivedKeys().push_back(Key);  // kept for a keyboard installed later
    return;
  }
  if (Key.ShiftState == 0) Key.ShiftState = EFI_SHIFT_STATE_VALID;
  if (Key.StateOnly() && (Key.ToggleState & EFI_TOGGLE_STATE_VALID))
    K->Locks = Key.ToggleState & (EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE);
  if (Key.ToggleState == 0) Key.ToggleState = ToggleNow(*K);
  if (StdInLocked()) {
    TraceLine("input", "key dropped: standard input is locked");
    return;
  }
  ArrivedKeys().push_back(Key);

  bool Queued = false;
  for (const KeyNotify &N : K->Notifies)
    if (NotifyMatches(N.Key, Key)) {
      EFI_KEY_DATA Data = {{Key.ScanCode, Key.UnicodeChar}, {Key.ShiftState, Key.ToggleState}};
      K->PendingNotifies.emplace_back(N.Fn, Data);
      Queued = true;
    }
  if (!Queued) return;
  if (K->NotifyEvent != nullptr)
    Bs().SignalEvent(K->NotifyEvent);
  else
    DispatchKeyNotifies(nullptr, nullptr);
}

// Keys come only from the clock's agenda (timed and scripted input) or the
// poll hook (a window). With neither, a firmware that keeps polling waits for
// ever: after a virtual minute of that, with nothing scheduled meanwhile, the
// boot halts as a WaitForEvent that nothing can signal does.
void NoteEmptyRead(KeyboardState &K) {
  bool NothingCanArrive = !InputPollHookSet() && NextScheduledDue100ns() == UINT64_MAX;
  uint64_t Scheduled = ScheduledCount();
  if (!NothingCanArrive || !K.Starved || Scheduled != K.StarvedScheduled) {
    K.Starved = NothingCanArrive;
    K.StarvedSince100ns = Now100ns();
    K.StarvedScheduled = Scheduled;
    return;
  }
  if (Now100ns() - K.StarvedSince100ns < kVainKeyWait100ns) return;
  TraceLine("halt", "polling for a key that nothing can deliver (no window, no input scheduled)");
  throw BootEnded{BootEnded::Halted, EfiResetCold, "polling for a key that nothing can deliver"};
}

// Takes the first key the reader may have; an empty queue costs virtual time.
EFI_STATUS TakeKey(Reader R, KeyInput *Out) {
  RunInputPollHook();
  KeyboardState *K = gKb.get();
  std::deque<KeyInput> &Keys = ArrivedKeys();
  if (StdInLocked()) {
    if (!Keys.empty()) TraceLine("input", "%zu keys dropped: standard input is locked", Keys.size());
    Keys.clear();
  }
  while (!Keys.empty() && !Accepts(*K, R, Keys.front())) Keys.pop_front();
  if (Keys.empty()) {
    NoteEmptyRead(*K);
    AdvanceTime(K->Config.EmptyReadDelay100ns);
    return EFI_NOT_READY;
  }
  K->Starved = false;
  *Out = Keys.front();
  Keys.pop_front();
  // Keys that arrived before the keyboard was installed were not filled in.
  if (Out->ShiftState == 0) Out->ShiftState = EFI_SHIFT_STATE_VALID;
  if (Out->ToggleState == 0) Out->ToggleState = ToggleNow(*K);
  return EFI_SUCCESS;
}

EFI_STATUS ResetQueue() {
  ArrivedKeys().clear();
  return EFI_SUCCESS;
}

EFI_STATUS SetToggle(EFI_KEY_TOGGLE_STATE *State) {
  if (State == nullptr) return EFI_INVALID_PARAMETER;
  if (!(*State & EFI_TOGGLE_STATE_VALID)) return EFI_UNSUPPORTED;
  gKb->Locks = *State & (EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE);
  gKb->Exposed = (*State & EFI_KEY_STATE_EXPOSED) != 0;
  TraceLine("input", "keyboard toggle state 0x%02X", ToggleNow(*gKb));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextInReset(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, BOOLEAN) {
  if (!gKb || This != &gKb->TextIn) return EFI_INVALID_PARAMETER;
  return ResetQueue();
}

EFI_STATUS EFIAPI TextInRead(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, EFI_INPUT_KEY *Key) {
  if (!gKb || This != &gKb->TextIn || Key == nullptr) return EFI_INVALID_PARAMETER;
  KeyInput In;
  EFI_STATUS Status = TakeKey(kTextIn, &In);
  if (Status == EFI_SUCCESS) *Key = {In.ScanCode, In.UnicodeChar};
  return Status;
}

EFI_STATUS EFIAPI ExReset(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, BOOLEAN) {
  if (!gKb || This != &gKb->TextInEx) return EFI_INVALID_PARAMETER;
  return ResetQueue();
}

EFI_STATUS EFIAPI ExRead(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *Data) {
  if (!gKb || This != &gKb->TextInEx || Data == nullptr) return EFI_INVALID_PARAMETER;
  KeyInput In;
  EFI_STATUS Status = TakeKey(kTextInEx, &In);
  if (Status == EFI_SUCCESS) *Data = {{In.ScanCode, In.UnicodeChar}, {In.ShiftState, In.ToggleState}};
  return Status;
}

EFI_STATUS EFIAPI ExSetState(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *State) {
  if (!gKb || This != &gKb->TextInEx) return EFI_INVALID_PARAMETER;
  return SetToggle(State);
}

EFI_STATUS EFIAPI ExRegisterNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *Data,
                                   EFI_KEY_NOTIFY_FUNCTION Fn, VOID **Handle) {
  if (!gKb || This != &gKb->TextInEx || Data == nullptr || Fn == nullptr || Handle == nullptr)
    return EFI_INVALID_PARAMETER;
  for (KeyNotify &N : gKb->Notifies)
    if (N.Fn == Fn && SameKeyData(N.Key, *Data)) {
      *Handle = &N;  // the same registration again: its handle
      return EFI_SUCCESS;
    }
  gKb->Notifies.push_back({*Data, Fn});
  *Handle = &gKb->Notifies.back();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExUnregisterNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, VOID *Handle) {
  if (!gKb || This != &gKb->TextInEx || Handle == nullptr) return EFI_INVALID_PARAMETER;
  for (auto It = gKb->Notifies.begin(); It != gKb->Notifies.end(); ++It)
    if (&*It == Handle) {
      gKb->Notifies.erase(It);
      return EFI_SUCCESS;
    }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI KeyCodeReset(KEY_CODE_INPUT_PROTOCOL *This, BOOLEAN) {
  if (!gKb || This != &gKb->KeyCode) return EFI_INVALID_PARAMETER;
  return ResetQueue();
}

EFI_STATUS EFIAPI KeyCodeRead(KEY_CODE_INPUT_PROTOCOL *This, KEY_CODE_RECORD *Record) {
  if (!gKb || This != &gKb->KeyCode || Record == nullptr) return EFI_INVALID_PARAMETER;
  KeyInput In;
  EFI_STATUS Status = TakeKey(kKeyCode, &In);
  if (Status == EFI_SUCCESS) *Record = {In.ScanCode, In.UnicodeChar, In.ShiftState, In.ToggleState, {}};
  return Status;
}

EFI_STATUS EFIAPI KeyCodeSetState(KEY_CODE_INPUT_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *State) {
  if (!gKb || This != &gKb->KeyCode) return EFI_INVALID_PARAMETER;
  return SetToggle(State);
}

bool CreateEvents(KeyboardState &K) {
  for (uintptr_t R = 0; R < kReaders; R++)
    if (EFI_ERROR(Bs().CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, (VOID *)R, &K.WaitEvents[R])))
      return false;
  // Key notifications run at TPL_CALLBACK, after the key joined the queue.
  if (EFI_ERROR(Bs().CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DispatchKeyNotifies, nullptr, &K.NotifyEvent)))
    K.NotifyEvent = nullptr;
  return true;
}

void CloseEvents(KeyboardState &K) {
  for (EFI_EVENT &E : K.WaitEvents)
    if (E != nullptr) Bs().CloseEvent(E);
  if (K.NotifyEvent != nullptr) Bs().CloseEvent(K.NotifyEvent);
}

void FillInterfaces(KeyboardState &K) {
  K.TextIn = {TextInReset, TextInRead, K.WaitEvents[kTextIn]};
  K.TextInEx = {ExReset, ExRead, K.WaitEvents[kTextInEx], ExSetState, ExRegisterNotify, ExUnregisterNotify};
  K.KeyCode = {KeyCodeReset, KeyCodeRead, K.WaitEvents[kKeyCode], KeyCodeSetState};
}

}  // namespace

EFI_HANDLE InstallKeyboard(const KeyboardConfig &Config) {
  if (Live() != nullptr) return nullptr;
  auto K = std::make_unique<KeyboardState>();
  K->Config = Config;
  K->Owner = &Current();
  K->Locks = Config.InitialLocks & (EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE);
  if (!CreateEvents(*K)) {
    CloseEvents(*K);
    return nullptr;
  }
  FillInterfaces(*K);
  gKb = std::move(K);
  KeyboardState &S = *gKb;

  RegisterGuidName(EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, "SimpleTextIn");
  RegisterGuidName(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, "SimpleTextInEx");
  RegisterGuidName(KEY_CODE_INPUT_PROTOCOL_GUID, "KeyCodeInput");
  EFI_GUID TextInGuid = EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID;
  EFI_GUID ExGuid = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;
  EFI_GUID KeyCodeGuid = KEY_CODE_INPUT_PROTOCOL_GUID;
  // Arrival notifications must find the system table already pointing here.
  EFI_TPL Old = Bs().RaiseTPL(TPL_NOTIFY);
  EFI_STATUS Status =
      Config.KeyCodeProtocol
          ? Bs().InstallMultipleProtocolInterfaces(&S.Handle, &TextInGuid, &S.TextIn, &ExGuid, &S.TextInEx,
                                                   &KeyCodeGuid, &S.KeyCode, nullptr)
          : Bs().InstallMultipleProtocolInterfaces(&S.Handle, &TextInGuid, &S.TextIn, &ExGuid, &S.TextInEx, nullptr);
  if (!EFI_ERROR(Status)) {
    EFI_SYSTEM_TABLE *St = Current().SystemTable();
    St->ConsoleInHandle = S.Handle;
    St->ConIn = &S.TextIn;
    UpdateTableCrcs();
  }
  SetKeyArrivalListener(OnKeyArrival);
  Bs().RestoreTPL(Old);
  if (EFI_ERROR(Status)) {
    CloseEvents(S);
    gKb.reset();
    return nullptr;
  }
  return S.Handle;
}

EFI_HANDLE KeyboardHandle() { return Live() ? gKb->Handle : nullptr; }
EFI_SIMPLE_TEXT_INPUT_PROTOCOL *KeyboardTextIn() { return Live() ? &gKb->TextIn : nullptr; }
EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *KeyboardTextInEx() { return Live() ? &gKb->TextInEx : nullptr; }
KEY_CODE_INPUT_PROTOCOL *KeyboardKeyCode() {
  return Live() && gKb->Config.KeyCodeProtocol ? &gKb->KeyCode : nullptr;
}
uint8_t KeyboardLocks() { return Live() ? gKb->Locks : 0; }
size_t KeyNotifyCount() { return Live() ? gKb->Notifies.size() : 0; }

void PushKey(uint16_t ScanCode, char16_t UnicodeChar, uint32_t ShiftState, uint8_t ToggleState, uint64_t At100ns) {
  PushKeyInput({ScanCode, UnicodeChar, ShiftState, ToggleState}, At100ns);
}

void PushKeyState(uint8_t Locks, uint64_t At100ns) {
  uint8_t Toggle = EFI_TOGGLE_STATE_VALID | KEY_CODE_STATE_ONLY |
                   (Locks & (EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE));
  PushKeyInput({0, 0, EFI_SHIFT_STATE_VALID, Toggle}, At100ns);
}

KeyInput KeyForChar(char16_t Char) {
  switch (Char) {
    case u'\n':
    case u'\r': return {SCAN_NULL, CHAR_CARRIAGE_RETURN};
    default: return {SCAN_NULL, Char};
  }
}

bool PushText(const std::string &Utf8, uint64_t At100ns, uint64_t Gap100ns) {
  std::u16string Text;
  if (!DecodeUtf8Bmp(Utf8, &Text, nullptr)) return false;
  uint64_t At = At100ns == kInputNow ? Now100ns() : At100ns;
  for (char16_t C : Text) {
    PushKeyInput(KeyForChar(C), At);
    At += Gap100ns;
  }
  return true;
}

}  // namespace host
