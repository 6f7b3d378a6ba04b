// The GUI manager's input steps: one key per turn and the pointer state.
#include "toolkit/GuiManager.h"
#include "toolkit/Element.h"
#include "toolkit/RenderManager.h"

namespace {
// A key-code protocol that never reports an empty queue must not hold the
// loop: the drain stops after this many extra reads.
const UINT32 kMaxDrainedKeys = 256;

BOOLEAN IsNoKey(const KEY_CODE_RECORD &Key) {
  return (Key.ToggleState & KEY_CODE_STATE_ONLY) != 0 && Key.ScanCode == 0 && Key.UnicodeChar == 0;
}

const UINT16 kScanUp = 0x01;
const UINT16 kScanDown = 0x02;
}  // namespace

VOID CGuiManager::PollKeyboard() {
  if (KeyCodeInput != NULL) {
    KEY_CODE_RECORD Key;
    ToolkitZeroMem(&Key, sizeof Key);
    if (KeyCodeInput->ReadKey == NULL || EFI_ERROR(KeyCodeInput->ReadKey(KeyCodeInput, &Key)) || IsNoKey(Key))
      return;
    LastKey = Key;
    // At most one key per turn is acted on; the rest of the queue is dropped.
    for (UINT32 I = 0; I < kMaxDrainedKeys; I++) {
      KEY_CODE_RECORD Scratch;
      ToolkitZeroMem(&Scratch, sizeof Scratch);
      if (EFI_ERROR(KeyCodeInput->ReadKey(KeyCodeInput, &Scratch)) || IsNoKey(Scratch)) break;
    }
  } else if (TextInputEx != NULL && TextInputEx->ReadKeyStrokeEx != NULL) {
    // Queued keys stay queued on this path.
    if (EFI_ERROR(TextInputEx->ReadKeyStrokeEx(TextInputEx, &ExKeyData))) return;
    LastKey.ScanCode = ExKeyData.Key.ScanCode;
    LastKey.UnicodeChar = ExKeyData.Key.UnicodeChar;
    LastKey.ShiftState = ExKeyData.KeyState.KeyShiftState;
    LastKey.ToggleState = ExKeyData.KeyState.KeyToggleState;
  } else {
    return;
  }
  DispatchKey();
}

VOID CGuiManager::DispatchKey() {
  UI_KEY_RECORD Copy;
  static_assert(sizeof Copy == sizeof LastKey, "the key record is copied whole");
  ToolkitCopyMem(&Copy, &LastKey, sizeof Copy);
  UINT32 Action = Hooks.KeyToAction != NULL ? Hooks.KeyToAction(&Copy) : 0;
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (KeyListeners[I] != NULL) KeyListeners[I]->DispatchKey(Action);
}

VOID CGuiManager::SendToPointerListeners(VOID (CPointerListener::*Operation)(INT32, INT32, UINT32)) {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++) {
    CPointerListener *Listener = PointerListeners[I];
    if (Listener != NULL) (Listener->*Operation)(PointerX, PointerY, 0);
  }
}

VOID CGuiManager::PrimaryStep() {
  SendToPointerListeners(PrimaryHeld ? &CPointerListener::OnPointerMove : &CPointerListener::OnPrimaryDown);
  if (SecondaryHeld) SendToPointerListeners(&CPointerListener::OnSecondaryUp);
  PrimaryHeld = TRUE;
  SecondaryHeld = FALSE;
  TertiaryHeld = FALSE;
}

VOID CGuiManager::SecondaryStep() {
  SendToPointerListeners(SecondaryHeld ? &CPointerListener::OnPointerMove : &CPointerListener::OnSecondaryDown);
  if (PrimaryHeld) SendToPointerListeners(&CPointerListener::OnPrimaryUp);
  SecondaryHeld = TRUE;
  PrimaryHeld = FALSE;
  TertiaryHeld = FALSE;
}

VOID CGuiManager::TertiaryStep() {
  SendToPointerListeners(&CPointerListener::OnTertiaryButton);
  if (SecondaryHeld) SendToPointerListeners(&CPointerListener::OnSecondaryUp);
  if (PrimaryHeld) SendToPointerListeners(&CPointerListener::OnPrimaryUp);
  TertiaryHeld = TRUE;
  PrimaryHeld = FALSE;
  SecondaryHeld = FALSE;
}

VOID CGuiManager::NoButtonStep() {
  if (PrimaryHeld) SendToPointerListeners(&CPointerListener::OnPrimaryUp);
  if (SecondaryHeld) SendToPointerListeners(&CPointerListener::OnSecondaryUp);
  PrimaryHeld = SecondaryHeld = TertiaryHeld = FALSE;
  SendToPointerListeners(&CPointerListener::OnPointerMove);
}

VOID CGuiManager::PollPointer() {
  if (PointerObject == NULL) return;
  ToolkitZeroMem(&Pointer, sizeof Pointer);
  // An error or EFI_NOT_READY (nothing changed) ends the step.
  if (PointerObject->GetMousePointerState(&Pointer) != EFI_SUCCESS) return;
  // Wheel steps become the Up and Down keys and move nothing.
  if (Pointer.WheelUp || Pointer.WheelDown) {
    LastKey.ScanCode = Pointer.WheelUp ? kScanUp : kScanDown;
    LastKey.UnicodeChar = 0;
    DispatchKey();
    return;
  }
  PointerX = Pointer.X;
  PointerY = Pointer.Y;
  if (Pointer.Primary) PrimaryStep();
  else if (Pointer.Secondary) SecondaryStep();
  else if (Pointer.Tertiary) TertiaryStep();
  else NoButtonStep();
  CRenderManager *Render = GetRenderManager();
  if (Render != NULL && Render->CursorElement != NULL) {
    Render->CursorElement->SetX(PointerX);
    Render->CursorElement->SetY(PointerY);
  }
}
