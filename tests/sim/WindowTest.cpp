/*
 * Exercises the simulator's SDL window from key mapping to the end of a boot. The first test calls
 * the mapping alone; the second takes both display variables away and expects a refusal with a
 * reason. The last one queues SDL events and follows them through the pump to the machine's
 * keyboard and pointer protocols, then to the exception that ends the boot. Environment variables
 * and SDL's video state belong to the whole process, so the tests put the display variables back,
 * and the refusal test needs SDL video not to be running when it checks.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "Window.h"
#include "console/Display.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "efi/protocols/SimpleTextInputEx.h"

// SDL's video start-up opens a D-Bus connection whose library keeps a block
// until process exit; that is the system library's, not ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

TEST(WindowKeys, SdlKeysMapToUefiKeys) {
  // Scan, Char and Shift are compared only for rows with Mapped true; in the other rows they are
  // just fillers.
  struct Case {
    SDL_Keycode Key;
    uint16_t Mod;
    bool Mapped;
    uint16_t Scan;
    char16_t Char;
    uint32_t Shift;
  } Cases[] = {
      {SDLK_DELETE, KMOD_NONE, true, SCAN_DELETE, 0, EFI_SHIFT_STATE_VALID},
      {SDLK_F2, KMOD_NONE, true, SCAN_F2, 0, EFI_SHIFT_STATE_VALID},
      {SDLK_F12, KMOD_NONE, true, SCAN_F12, 0, EFI_SHIFT_STATE_VALID},
      {SDLK_ESCAPE, KMOD_NONE, true, SCAN_ESC, 0, EFI_SHIFT_STATE_VALID},
      {SDLK_PAGEDOWN, KMOD_NONE, true, SCAN_PAGE_DOWN, 0, EFI_SHIFT_STATE_VALID},
      {SDLK_RETURN, KMOD_NONE, true, 0, CHAR_CARRIAGE_RETURN, EFI_SHIFT_STATE_VALID},
      {SDLK_KP_ENTER, KMOD_NONE, true, 0, CHAR_CARRIAGE_RETURN, EFI_SHIFT_STATE_VALID},
      {SDLK_TAB, KMOD_LSHIFT, true, 0, CHAR_TAB, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED},
      {SDLK_BACKSPACE, KMOD_NONE, true, 0, CHAR_BACKSPACE, EFI_SHIFT_STATE_VALID},
      {SDLK_DELETE, KMOD_LCTRL | KMOD_LALT, true, SCAN_DELETE, 0,
       EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED | EFI_LEFT_ALT_PRESSED},
      {SDLK_c, KMOD_RCTRL, true, 0, u'c', EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED},
      {SDLK_UP, KMOD_RGUI | KMOD_RALT | KMOD_RSHIFT, true, SCAN_UP, 0,
       EFI_SHIFT_STATE_VALID | EFI_RIGHT_LOGO_PRESSED | EFI_RIGHT_ALT_PRESSED | EFI_RIGHT_SHIFT_PRESSED},
      {SDLK_a, KMOD_NONE, false, 0, 0, 0},       // arrives as text
      {SDLK_a, KMOD_LSHIFT, false, 0, 0, 0},     // "A" as text
      {SDLK_SPACE, KMOD_NONE, false, 0, 0, 0},   // as text
      {SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0, 0},  // a modifier alone is no key
      {SDLK_PRINTSCREEN, KMOD_NONE, false, 0, 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(SDL_GetKeyName(C.Key));
    host::KeyInput K;
    ASSERT_EQ(sim::MapSdlKey(C.Key, C.Mod, &K), C.Mapped);
    if (!C.Mapped) continue;
    EXPECT_EQ(K.ScanCode, C.Scan);
    EXPECT_EQ(K.UnicodeChar, C.Char);
    // The valid bit is expected even with no modifier held. Tab with KMOD_LSHIFT must give
    // EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED, with left and right keys told apart.
    EXPECT_EQ(K.ShiftState, C.Shift);
  }
}

TEST(WindowOpen, RefusesWithoutADisplay) {
  const char *X = std::getenv("DISPLAY");
  const char *W = std::getenv("WAYLAND_DISPLAY");
  // The values are copied before unsetenv, which may invalidate what getenv returned. Afterwards X
  // and W serve only as "was it set" flags, so an unset variable stays unset.
  std::string SavedX = X ? X : "", SavedW = W ? W : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string Why;
  EXPECT_FALSE(sim::DisplayAvailable());
  EXPECT_EQ(sim::Window::Open(sim::WindowConfig(), &Why), nullptr);
  EXPECT_NE(Why.find("no display"), std::string::npos);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "a headless run never starts SDL video";
  if (X) setenv("DISPLAY", SavedX.c_str(), 1);
  if (W) setenv("WAYLAND_DISPLAY", SavedW.c_str(), 1);
}

// SDL's dummy video driver stands in for a display, so the window's event
// pump and drawing run without one.
TEST(WindowPump, TurnsWindowEventsIntoMachineInput) {
  // SDL reads this when video starts, so it must be set before Open.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const char *X = std::getenv("DISPLAY");
  std::string SavedX = X ? X : "";
  // Open refuses when no display is named, so any name will do here; the dummy driver never
  // connects to it.
  setenv("DISPLAY", ":x900-test", 1);
  std::string Why;
  sim::WindowConfig Config;
  Config.RealTime = false;
  std::unique_ptr<sim::Window> W = sim::Window::Open(Config, &Why);
  // Put back before the skip or an assertion can leave the test.
  if (X)
    setenv("DISPLAY", SavedX.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (W == nullptr) GTEST_SKIP() << Why;

  // Declared after W, so the machine is destroyed first, while the window still exists.
  host::Machine M(host::MachineConfig{});
  ASSERT_NE(host::InstallDisplay(), nullptr);
  ASSERT_NE(host::InstallKeyboard(), nullptr);
  ASSERT_NE(host::InstallPointer(), nullptr);
  W->AttachToMachine();

  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.keysym.sym = SDLK_F2;
  SDL_PushEvent(&E);
  // SDL_PushEvent copies the event into its queue, so E can be cleared and used again.
  E = {};
  E.type = SDL_MOUSEBUTTONDOWN;
  E.button.button = SDL_BUTTON_RIGHT;
  E.button.x = 30;
  E.button.y = 40;
  SDL_PushEvent(&E);
  // A wait for a key keeps going while the window is attached, and the
  // periodic pump delivers what was typed.
  EFI_EVENT Wait = host::KeyboardTextIn()->WaitForKey;
  UINTN Index = 0;
  ASSERT_EQ(M.BootServices()->WaitForEvent(1, &Wait, &Index), EFI_SUCCESS);
  EFI_INPUT_KEY Key{};
  ASSERT_EQ(host::KeyboardTextIn()->ReadKeyStroke(host::KeyboardTextIn(), &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.ScanCode, SCAN_F2);
  POINTER_DEVICE_PROTOCOL *P = host::PointerDevice();
  UINT32 Code = 0;
  INT32 Px = 0, Py = 0;
  // The button press was queued along with the key, and the test has made no Pump call of its own,
  // so the wait above must have delivered both.
  P->Refresh(P);
  P->GetPosition(P, &Px, &Py, nullptr);
  P->GetButtonState(P, &Code);
  EXPECT_EQ(Code, (UINT32)POINTER_BUTTON_SECONDARY);
  EXPECT_EQ(Px, 30);
  EXPECT_EQ(Py, 40);

  E = {};
  E.type = SDL_QUIT;
  SDL_PushEvent(&E);
  try {
    // The close request comes out of Pump as a BootEnded exception; FAIL is reached only if Pump
    // returns normally.
    W->Pump(true);
    FAIL() << "closing the window must end the boot";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Halted);
    EXPECT_EQ(End.Text, "window closed");
  }
}

}  // namespace
