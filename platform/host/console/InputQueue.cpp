#include "console/InputQueue.h"

#include <cstdio>
#include <memory>

#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

// Marks the machine the queues belong to: the queue state installs itself
// under this GUID, so queues left over from an earlier machine (which may sit
// at the same address as the current one) are never taken for its own.
constexpr EFI_GUID kQueueMarkerGuid = {0x5E0B7C91, 0x4A3D, 0x4F62, {0x9B, 0x17, 0xC2, 0x48, 0x0D, 0x6E, 0xA3, 0x55}};

struct InputState {
  Machine *Owner = nullptr;
  EFI_HANDLE MarkerHandle = nullptr;
  bool Marked = false;
  std::deque<KeyInput> Keys;
  std::deque<PointerInput> Pointer;
  size_t Pending = 0;
  std::function<void(KeyInput)> KeyListener;
  std::function<void(PointerInput)> PointerListener;
};

std::unique_ptr<InputState> gState;
std::function<void()> gPollHook;

bool BelongsToCurrentMachine(InputState &S) {
  if (S.Owner != &Current()) return false;
  if (!S.Marked) return true;
  EFI_GUID Guid = kQueueMarkerGuid;
  VOID *Interface = nullptr;
  return !EFI_ERROR(Current().BootServices()->HandleProtocol(S.MarkerHandle, &Guid, &Interface)) &&
         Interface == &S;
}

InputState &Q() {
  if (gState && BelongsToCurrentMachine(*gState)) return *gState;
  auto Fresh = std::make_unique<InputState>();
  Fresh->Owner = &Current();
  RegisterGuidName(kQueueMarkerGuid, "HostInputQueue");
  EFI_GUID Guid = kQueueMarkerGuid;
  Fresh->Marked = !EFI_ERROR(Current().BootServices()->InstallProtocolInterface(
      &Fresh->MarkerHandle, &Guid, EFI_NATIVE_INTERFACE, Fresh.get()));
  gState = std::move(Fresh);
  return *gState;
}

void ArriveKey(const KeyInput &Key) {
  InputState &S = Q();
  TraceLine("input", "key %s", DescribeKey(Key).c_str());
  if (S.KeyListener) {
    auto Listener = S.KeyListener;  // the listener may replace itself
    Listener(Key);
  } else {
    S.Keys.push_back(Key);
  }
}

void ArrivePointer(const PointerInput &Input) {
  InputState &S = Q();
  TraceLine("input", "pointer %s", DescribePointer(Input).c_str());
  if (S.PointerListener) {
    auto Listener = S.PointerListener;
    Listener(Input);
  } else {
    S.Pointer.push_back(Input);
  }
}

template <typename T>
void PushTimed(const T &Input, uint64_t At100ns, void (*Arrive)(const T &)) {
  if (At100ns == kInputNow || At100ns <= Now100ns()) {
    Arrive(Input);
    return;
  }
  Q().Pending++;
  ScheduleHostCallback(At100ns, [Input, Arrive] {
    InputState &S = Q();
    if (S.Pending > 0) S.Pending--;
    Arrive(Input);
  });
}

}  // namespace

void PushKeyInput(const KeyInput &Key, uint64_t At100ns) { PushTimed(Key, At100ns, ArriveKey); }

void PushPointerInput(const PointerInput &Input, uint64_t At100ns) { PushTimed(Input, At100ns, ArrivePointer); }

std::deque<KeyInput> &ArrivedKeys() { return Q().Keys; }
std::deque<PointerInput> &ArrivedPointerInput() { return Q().Pointer; }
size_t PendingInputCount() { return Q().Pending; }

void SetKeyArrivalListener(std::function<void(KeyInput)> Listener) { Q().KeyListener = std::move(Listener); }

void SetPointerArrivalListener(std::function<void(PointerInput)> Listener) {
  Q().PointerListener = std::move(Listener);
}

void SetInputPollHook(std::function<void()> Hook) { gPollHook = std::move(Hook); }

bool InputPollHookSet() { return static_cast<bool>(gPollHook); }

void RunInputPollHook() {
  if (gPollHook) gPollHook();
}

bool DecodeUtf8Bmp(const std::string &Utf8, std::u16string *Out, size_t *BadOffset) {
  std::u16string Text;
  for (size_t I = 0; I < Utf8.size();) {
    size_t At = I;
    char32_t C;
    if (!NextUtf8(Utf8, &I, &C) || C > 0xFFFF) {  // four bytes: above U+FFFF
      if (BadOffset != nullptr) *BadOffset = At;
      return false;
    }
    Text.push_back((char16_t)C);
  }
  *Out = std::move(Text);
  return true;
}

std::string DescribeKey(const KeyInput &Key) {
  char Buf[96];
  std::snprintf(Buf, sizeof Buf, "scan=0x%02X char=0x%04X shift=0x%08X toggle=0x%02X%s", Key.ScanCode,
                (unsigned)Key.UnicodeChar, Key.ShiftState, Key.ToggleState, Key.StateOnly() ? " state-only" : "");
  return Buf;
}

std::string DescribePointer(const PointerInput &Input) {
  static const char *const kButtons[] = {"primary", "secondary", "tertiary"};
  char Buf[64];
  switch (Input.What) {
    case PointerInput::Move: std::snprintf(Buf, sizeof Buf, "move %d,%d", Input.X, Input.Y); break;
    case PointerInput::Button:
      std::snprintf(Buf, sizeof Buf, "%s %s", kButtons[(int)Input.Which % 3], Input.Down ? "down" : "up");
      break;
    case PointerInput::Wheel: std::snprintf(Buf, sizeof Buf, "wheel %+d", Input.Steps); break;
  }
  return Buf;
}

}  // namespace host
