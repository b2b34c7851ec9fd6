#pragma once
// A synthetic pointer on a compositor that offers wlr virtual pointers (headless sway): moves to
// output positions, clicks and turns the wheel, as a user's mouse would.

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace test_support {

class VirtualPointer {
 public:
  // Connects to the compositor's socket; none when it offers no virtual pointers.
  static std::unique_ptr<VirtualPointer> connect(const std::string& wayland_display,
                                                 std::uint32_t output_width,
                                                 std::uint32_t output_height);
  ~VirtualPointer();

  // Moves to (x, y) in output coordinates.
  void move_to(std::uint32_t x, std::uint32_t y);
  // Presses and releases the left button where the pointer is.
  void click();
  // Presses and releases the right button where the pointer is.
  void right_click();
  // The left button alone, for drags.
  void press();
  void release();
  // Turns the wheel by whole notches; positive scrolls the content down (the list moves up).
  void wheel(int notches);
  // Waits until the compositor has handled everything sent so far.
  void sync();

 private:
  VirtualPointer() = default;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  std::uint32_t width_ = 0, height_ = 0, time_ = 1;
};

}  // namespace test_support
