#pragma once
// A synthetic keyboard on a compositor that offers virtual keyboards (headless sway), with the
// real "us" layout: keys go down and up one at a time and the modifiers are sent as a
// keyboard would, so that Shift released before a letter behaves as on real hardware. One
// stays connected for a whole test, which keeps the seat's keyboard in place while other
// tools (wtype) add and remove their own.

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;

namespace test_support {

class VirtualKeyboard {
 public:
  // Connects and installs the "us" keymap; none when the compositor offers no virtual
  // keyboards or the keymap cannot be made.
  static std::unique_ptr<VirtualKeyboard> connect(const std::string& wayland_display);
  ~VirtualKeyboard();

  // Evdev key codes (linux/input-event-codes.h).
  void down(std::uint32_t code);
  void up(std::uint32_t code);
  // Down and up, sent together: a key held across a wait for the compositor would be held as
  // long as a busy machine makes that wait, long enough for the window to repeat it.
  void tap(std::uint32_t code);
  // Down and up while Control is held.
  void ctrl_tap(std::uint32_t code);
  // Waits until the compositor has handled everything sent so far.
  void sync();

 private:
  VirtualKeyboard() = default;
  // Sends the key; then waits for the compositor unless `then_sync` is false.
  void key(std::uint32_t code, bool pressed, bool then_sync = true);
  void send_modifiers();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  void* manager_ = nullptr;   // zwp_virtual_keyboard_manager_v1
  void* keyboard_ = nullptr;  // zwp_virtual_keyboard_v1
  std::uint32_t time_ = 1;
  std::uint32_t depressed_ = 0;  // xkb modifier mask of the held Shift and Control keys
};

}  // namespace test_support
