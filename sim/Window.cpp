#include "Window.h"

#include <SDL.h>

#include <cstdlib>
#include <thread>

#include "console/Display.h"
#include "console/Keyboard.h"
#include "console/Pointer.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Trace.h"

namespace sim {
namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(16);
constexpr uint64_t kPumpEvery100ns = 10 * 10000;  // 10 ms of virtual time
constexpr uint32_t kDefaultWidth = 1024, kDefaultHeight = 768;

struct KeyMap {
  SDL_Keycode Sdl;
  uint16_t Scan;
  char16_t Char;
};
const KeyMap kKeys[] = {
    {SDLK_UP, SCAN_UP, 0},           {SDLK_DOWN, SCAN_DOWN, 0},          {SDLK_RIGHT, SCAN_RIGHT, 0},
    {SDLK_LEFT, SCAN_LEFT, 0},       {SDLK_HOME, SCAN_HOME, 0},          {SDLK_END, SCAN_END, 0},
    {SDLK_INSERT, SCAN_INSERT, 0},   {SDLK_DELETE, SCAN_DELETE, 0},      {SDLK_PAGEUP, SCAN_PAGE_UP, 0},
    {SDLK_PAGEDOWN, SCAN_PAGE_DOWN, 0}, {SDLK_ESCAPE, SCAN_ESC, 0},      {SDLK_F1, SCAN_F1, 0},
    {SDLK_F2, SCAN_F2, 0},           {SDLK_F3, SCAN_F3, 0},              {SDLK_F4, SCAN_F4, 0},
    {SDLK_F5, SCAN_F5, 0},           {SDLK_F6, SCAN_F6, 0},              {SDLK_F7, SCAN_F7, 0},
    {SDLK_F8, SCAN_F8, 0},           {SDLK_F9, SCAN_F9, 0},              {SDLK_F10, SCAN_F10, 0},
    {SDLK_F11, SCAN_F11, 0},         {SDLK_F12, SCAN_F12, 0},            {SDLK_RETURN, 0, CHAR_CARRIAGE_RETURN},
    {SDLK_KP_ENTER, 0, CHAR_CARRIAGE_RETURN}, {SDLK_TAB, 0, CHAR_TAB},   {SDLK_BACKSPACE, 0, CHAR_BACKSPACE},
};

host::PointerButton ButtonOf(uint8_t SdlButton) {
  return SdlButton == SDL_BUTTON_RIGHT ? host::PointerButton::Secondary
         : SdlButton == SDL_BUTTON_MIDDLE ? host::PointerButton::Tertiary
                                          : host::PointerButton::Primary;
}

void ToggleLock(uint8_t Bit) { host::PushKeyState((uint8_t)(host::KeyboardLocks() ^ Bit)); }

}  // namespace

bool DisplayAvailable() {
  const char *X = std::getenv("DISPLAY");
  const char *W = std::getenv("WAYLAND_DISPLAY");
  return (X != nullptr && *X != 0) || (W != nullptr && *W != 0);
}

uint32_t MapSdlModifiers(uint16_t M) {
  uint32_t S = EFI_SHIFT_STATE_VALID;
  if (M & KMOD_LSHIFT) S |= EFI_LEFT_SHIFT_PRESSED;
  if (M & KMOD_RSHIFT) S |= EFI_RIGHT_SHIFT_PRESSED;
  if (M & KMOD_LCTRL) S |= EFI_LEFT_CONTROL_PRESSED;
  if (M & KMOD_RCTRL) S |= EFI_RIGHT_CONTROL_PRESSED;
  if (M & KMOD_LALT) S |= EFI_LEFT_ALT_PRESSED;
  if (M & KMOD_RALT) S |= EFI_RIGHT_ALT_PRESSED;
  if (M & KMOD_LGUI) S |= EFI_LEFT_LOGO_PRESSED;
  if (M & KMOD_RGUI) S |= EFI_RIGHT_LOGO_PRESSED;
  return S;
}

bool MapSdlKey(int32_t Keycode, uint16_t Modifiers, host::KeyInput *Out) {
  for (const KeyMap &K : kKeys)
    if (K.Sdl == Keycode) {
      *Out = {K.Scan, K.Char, MapSdlModifiers(Modifiers), 0};
      return true;
    }
  // Printable keys come as text, unless Ctrl or Alt makes them a shortcut.
  bool Shortcut = (Modifiers & (KMOD_CTRL | KMOD_ALT)) != 0;
  if (Shortcut && Keycode >= 0x20 && Keycode < 0x7F) {
    *Out = {SCAN_NULL, (char16_t)Keycode, MapSdlModifiers(Modifiers), 0};
    return true;
  }
  return false;
}

std::unique_ptr<Window> Window::Open(const WindowConfig &Config, std::string *WhyNot) {
  if (!DisplayAvailable()) {
    *WhyNot = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *WhyNot = std::string("SDL cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> W(new Window(Config));
  W->Window_ = SDL_CreateWindow(Config.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                                kDefaultHeight, SDL_WINDOW_RESIZABLE);
  if (W->Window_ != nullptr) W->Renderer_ = SDL_CreateRenderer(W->Window_, -1, 0);
  if (W->Renderer_ == nullptr) {
    *WhyNot = std::string("SDL cannot open a window: ") + SDL_GetError();
    return nullptr;  // the destructor releases what was made
  }
  SDL_RenderSetLogicalSize(W->Renderer_, kDefaultWidth, kDefaultHeight);
  SDL_StartTextInput();
  return W;
}

Window::~Window() {
  host::SetInputPollHook(nullptr);
  if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
  if (Renderer_ != nullptr) SDL_DestroyRenderer(Renderer_);
  if (Window_ != nullptr) SDL_DestroyWindow(Window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also ends SDL's own helpers
}

void Window::AttachToMachine() {
  host::SetInputPollHook([this] { Pump(); });
  RealBase_ = std::chrono::steady_clock::now();
  VirtualBase_ = host::Now100ns();
  Generation_ = UINT64_MAX;
  SchedulePump();
}

void Window::SchedulePump() {
  host::ScheduleHostCallback(host::Now100ns() + kPumpEvery100ns, [this] {
    Pump();
    SchedulePump();
  });
}

void Window::HoldToRealTime() {
  if (!Config_.RealTime) return;
  using namespace std::chrono;
  auto Real = steady_clock::now() - RealBase_;
  auto Virtual = microseconds((host::Now100ns() - VirtualBase_) / 10);
  if (Real > Virtual + seconds(1)) {
    // Far behind (the firmware computed for long): do not race to catch up.
    RealBase_ = steady_clock::now() - Virtual;
    return;
  }
  if (Virtual > Real) std::this_thread::sleep_for(std::min<steady_clock::duration>(Virtual - Real, milliseconds(50)));
}

void Window::Pump(bool Force) {
  HoldToRealTime();
  auto Now = std::chrono::steady_clock::now();
  if (!Force && Now - LastPump_ < kPumpInterval) return;
  LastPump_ = Now;
  SDL_Event E;
  while (SDL_PollEvent(&E)) Handle(E);
  if (Closed_) {
    host::TraceLine("machine", "the window was closed");
    throw host::BootEnded{host::BootEnded::Halted, EfiResetCold, "window closed"};
  }
  Redraw();
}

void Window::Handle(const SDL_Event &E) {
  switch (E.type) {
    case SDL_QUIT: Closed_ = true; break;
    case SDL_WINDOWEVENT:
      if (E.window.event == SDL_WINDOWEVENT_CLOSE) Closed_ = true;
      if (E.window.event == SDL_WINDOWEVENT_EXPOSED) Generation_ = UINT64_MAX;
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode K = E.key.keysym.sym;
      if (K == SDLK_CAPSLOCK) return ToggleLock(EFI_CAPS_LOCK_ACTIVE);
      if (K == SDLK_NUMLOCKCLEAR) return ToggleLock(EFI_NUM_LOCK_ACTIVE);
      if (K == SDLK_SCROLLLOCK) return ToggleLock(EFI_SCROLL_LOCK_ACTIVE);
      host::KeyInput Key;
      if (MapSdlKey(K, E.key.keysym.mod, &Key)) host::PushKeyInput(Key);
      break;
    }
    case SDL_TEXTINPUT: {
      if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;  // taken as a shortcut key
      std::u16string Text;
      if (!host::DecodeUtf8Bmp(E.text.text, &Text, nullptr)) break;
      for (char16_t C : Text) host::PushKey(SCAN_NULL, C, EFI_SHIFT_STATE_VALID);
      break;
    }
    case SDL_MOUSEMOTION: host::PushMouseMove(E.motion.x, E.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      host::PushMouseMove(E.button.x, E.button.y);
      host::PushButton(ButtonOf(E.button.button), E.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      if (E.wheel.y != 0) host::PushWheel(E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y);
      break;
    default: break;
  }
}

void Window::Redraw() {
  host::FrameView F = host::CurrentFrame();
  if (F.Pixels == nullptr) return;
  uint64_t Gen = host::FrameGeneration();
  if (Gen == Generation_ && F.Width == TexWidth_ && F.Height == TexHeight_) return;
  if (Texture_ == nullptr || F.Width != TexWidth_ || F.Height != TexHeight_) {
    if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
    // The frame's pixels are 32-bit with blue in the low byte; the top byte is not alpha.
    Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, (int)F.Width,
                                 (int)F.Height);
    if (Texture_ == nullptr) return;
    TexWidth_ = F.Width;
    TexHeight_ = F.Height;
    SDL_RenderSetLogicalSize(Renderer_, (int)F.Width, (int)F.Height);
  }
  SDL_UpdateTexture(Texture_, nullptr, F.Pixels, (int)(F.PixelsPerScanLine * 4));
  SDL_RenderClear(Renderer_);
  SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr);
  SDL_RenderPresent(Renderer_);
  Generation_ = Gen;
}

}  // namespace sim
