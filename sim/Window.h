// The simulator's window: the simulated display's frame on the screen, and
// the host's keyboard and mouse as the machine's keyboard and pointer.
//
// Only opened when a graphical display is there (DISPLAY or WAYLAND_DISPLAY
// set and SDL's video starts) and the run is not --headless; headless runs
// never touch SDL video. While a window is attached, virtual time is held
// back to real time, so a person can press DEL before the POST prompt times
// out; closing the window ends the boot (BootEnded{Halted, "window closed"}).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/InputQueue.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace sim {

struct WindowConfig {
  std::string Title = "x900sim";
  // Keep virtual time from running ahead of real time.
  bool RealTime = true;
};

// True when the environment names a graphical display (DISPLAY or WAYLAND_DISPLAY).
bool DisplayAvailable();

class Window {
 public:
  // Opens the window; nullptr with the reason when no display is available or
  // SDL's video cannot start.
  static std::unique_ptr<Window> Open(const WindowConfig &Config, std::string *WhyNot);
  ~Window();
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;

  // Hooks the window into the current machine: Pump runs on every read of the
  // keyboard or pointer and every 10 ms of virtual time (which also keeps a
  // wait for a key from ending the boot: the person at the window may still
  // type). Call once per boot, after the machine exists.
  void AttachToMachine();

  // Takes the window's events into the input queue and redraws the frame
  // when it changed; does its work at most every 16 ms of real time unless
  // Force. Throws host::BootEnded{Halted} once the window was closed.
  void Pump(bool Force = false);

 private:
  explicit Window(const WindowConfig &Config) : Config_(Config) {}
  void Handle(const SDL_Event &E);
  void Redraw();
  void HoldToRealTime();
  void SchedulePump();

  WindowConfig Config_;
  SDL_Window *Window_ = nullptr;
  SDL_Renderer *Renderer_ = nullptr;
  SDL_Texture *Texture_ = nullptr;
  uint32_t TexWidth_ = 0, TexHeight_ = 0;
  uint64_t Generation_ = UINT64_MAX;
  bool Closed_ = false;
  std::chrono::steady_clock::time_point LastPump_{};
  std::chrono::steady_clock::time_point RealBase_{};
  uint64_t VirtualBase_ = 0;
};

// The UEFI key for an SDL key press (SDL_Keycode, SDL_Keymod). False for keys
// that reach the machine as text instead (printable keys without Ctrl or Alt)
// and for keys UEFI has no code for. Lock keys are not mapped here.
bool MapSdlKey(int32_t Keycode, uint16_t Modifiers, host::KeyInput *Out);

// The KeyShiftState (valid bit included) for SDL modifier bits.
uint32_t MapSdlModifiers(uint16_t Modifiers);

}  // namespace sim
