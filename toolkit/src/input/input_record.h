#pragma once
// What the toolkit keeps of the seats and their input: the devices, the keyboard, the serials
// requests need, where the pointer and the touches are, and which surface has which focus.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/interaction_records.h"
#include "input/keyboard/keyboard_data.h"
#include "layout/cursor_index.h"
#include "surfaces/surface_id.h"

struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_touch;
struct wp_cursor_shape_device_v1;
struct xkb_context;
struct xkb_compose_state;

namespace fenra {

// One compositor seat, in binding order; the first one names window moves and text input.
struct SeatState {
  wl_seat* seat = nullptr;
  std::uint32_t registry_name = 0;
  bool has_keyboard = false;
  bool has_pointer = false;
  bool has_touch = false;
  std::string name;
};

// The device objects: one of each kind, from whichever seat announced it first.
struct InputDevices {
  wl_keyboard* keyboard = nullptr;
  xkb_context* xkb = nullptr;
  xkb_compose_state* compose = nullptr;
  wl_pointer* pointer = nullptr;
  wl_touch* touch = nullptr;
  wp_cursor_shape_device_v1* cursor_shape_device = nullptr;
};

// The serial of the latest input event of each kind; requests that need one (selection,
// popup grabs, window moves) take the latest, so a keyboard-only user is not refused.
struct InputSerials {
  std::uint32_t pointer_button = 0;
  std::uint32_t key = 0;
  std::uint32_t touch = 0;
  // Serial of the most recent of the three, and whether any has been seen.
  std::uint32_t latest = 0;
  bool any = false;
};

// Serials of the latest presses.
struct PressSerials {
  std::uint32_t pointer_press = 0;  // a pointer button's
  std::uint32_t grab_press = 0;     // a pointer button's or a touch's (used for popup grabs)
};

// Double-press tracker.
struct LastClick {
  std::optional<std::chrono::steady_clock::time_point> at;
  std::uint32_t armed = 0;
  float x = 0, y = 0;
};

struct InputRecord {
  std::vector<SeatState> seats;
  InputDevices devices;
  KeyboardData keyboard;           // key state, repeat, modifiers and the input method
  std::uint32_t repeat_delay = 0;  // ms from the keyboard; 0 = 500 ms
  std::uint32_t enter_serial = 0;
  PressSerials press_serials;
  InputSerials serials;
  LastClick last_click;
  std::optional<SurfaceId> pointer_focus;
  std::optional<SurfaceId> keyboard_focus;
  std::map<std::int32_t, SurfaceId> touch_points;
  float pointer_x = 0, pointer_y = 0;  // buffer pixels
  // The pointer's cursor shape last sent, kNoCursorShape before the first.
  std::uint8_t cursor_shape = kNoCursorShape;
  std::vector<std::pair<float, float>> drag_points;
  // A widget named for focus before it was drawn; taken by the next frame that shows it.
  std::optional<std::string> deferred_focus;
  // Pointer and touch events of the frame being collected (owned by the seat listeners).
  std::shared_ptr<void> input_frames;
  // The text field's geometry (hit testing as its drawing lays the text out); none leaves a
  // pressed caret at the end of the text.
  FieldHitTest field_hit_test;
  // Keyboard focus came to the window (true) or left it (false) since the loop last looked:
  // the loop tells accessibility.
  std::optional<bool> window_focus_change;
};

}  // namespace fenra
