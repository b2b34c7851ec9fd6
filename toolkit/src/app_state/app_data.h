#pragma once
// The per-run record every Wayland handler and loop source works on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "a11y/runtime.h"
#include "layout/cursor_index.h"
#include "egl_context/egl_context.h"
#include "fenra/channel.h"
#include "clipboard/data_device_state.h"
#include "surfaces/first_frame.h"
#include "surfaces/frame.h"
#include "overlays/overlay.h"
#include "surfaces/surface_id.h"
#include "surfaces/surface_state.h"
#include "fenra/app.h"
#include "fenra/element.h"
#include "fenra/message.h"
#include "input/keyboard/keyboard_data.h"
#include "session/session.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_subcompositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_output;
struct wl_data_device_manager;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_output_manager_v1;
struct zwlr_layer_shell_v1;
struct zwp_text_input_manager_v3;
struct xdg_activation_v1;
struct ext_foreign_toplevel_list_v1;
struct ext_foreign_toplevel_handle_v1;
struct wp_cursor_shape_manager_v1;
struct wp_cursor_shape_device_v1;
struct wl_keyboard;
struct wl_touch;
struct wl_data_device;
struct xkb_context;
struct xkb_compose_state;

namespace fenra {

class EventLoop;

struct Globals {
  wl_compositor* compositor = nullptr;
  std::uint32_t compositor_version = 0;
  wl_shm* shm = nullptr;
  // The pixel formats wl_shm advertised, in the order they came.
  std::vector<std::uint32_t> shm_formats;
  wl_subcompositor* subcompositor = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;
  zwp_text_input_manager_v3* text_input_manager = nullptr;
  wl_data_device_manager* data_device_manager = nullptr;
  xdg_activation_v1* activation = nullptr;
  ext_foreign_toplevel_list_v1* foreign_toplevel_list = nullptr;
  zxdg_output_manager_v1* output_manager = nullptr;
  wp_cursor_shape_manager_v1* cursor_shape_manager = nullptr;
};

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
  wl_data_device* data_device = nullptr;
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

struct OutputState {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  std::int32_t scale = 1;
};

struct Tooltip {
  std::string text;
  SurfaceId anchor;
  std::optional<std::chrono::steady_clock::time_point> show_at;
  std::optional<std::uint64_t> key;  // the hovered widget the tooltip belongs to
  Rect rect;                         // that widget's rectangle, buffer pixels
};

struct AppData {
  std::unique_ptr<App> app;
  // Ahead of the surfaces so that it outlives them: their textures are deleted and their EGL
  // surfaces destroyed while the context still exists.
  std::unique_ptr<EglContext> egl;
  SurfaceState main;
  std::map<OverlayId, SurfaceState> overlays;
  std::vector<SurfaceState> per_output;
  std::vector<Message> pending;
  std::vector<std::pair<float, float>> drag_points;
  std::string clipboard_text;
  std::optional<Element> root;
  // The overlays the frame pass draws, rebuilt when overlays_dirty is set.
  std::optional<std::vector<Overlay>> toolkit_overlays;
  std::optional<Tooltip> pending_tooltip;
  std::optional<Tooltip> current_tooltip;
  std::optional<SurfaceId> pointer_focus;
  std::optional<SurfaceId> keyboard_focus;
  std::map<std::int32_t, SurfaceId> touch_points;
  std::optional<std::string> deferred_focus;
  KeyboardData keyboard;  // key state, repeat, modifiers and the input method
  bool exit = false;
  bool main_dirty = true;
  bool overlays_dirty = true;
  bool debug_layout = false;
  // A failed EGL buffer swap has been reported; later ones are not repeated.
  bool swap_failure_reported = false;
  std::uint8_t cursor_shape = kNoCursorShape;
  std::uint32_t enter_serial = 0;
  PressSerials press_serials;
  InputSerials serials;
  LastClick last_click;
  std::optional<std::uint64_t> repeat_timer;  // event-loop token of the button-repeat timer
  // Event-loop token of the timer that gives idle buffers' memory back.
  std::optional<std::uint64_t> buffer_trim_timer;
  std::uint32_t repeat_delay = 0;  // ms from the keyboard; 0 = 500 ms
  InputDevices devices;
  // Pointer and touch events of the frame being collected (owned by the seat listeners).
  std::shared_ptr<void> input_frames;
  // The text field's geometry (hit testing as its drawing lays the text out); none leaves a
  // pressed caret at the end of the text.
  FieldHitTest field_hit_test;
  // The input clock; tests replace it.
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  float pointer_x = 0, pointer_y = 0;  // buffer pixels
  std::optional<std::string> activation_token;
  std::string app_id;

  wl_display* display = nullptr;
  Globals globals;
  std::vector<SeatState> seats;
  std::vector<OutputState> outputs;
  std::vector<ext_foreign_toplevel_handle_v1*> foreign_toplevels;
  SessionPersistence session;
  DataDeviceState data_device;

  Sender<SelectionText> clipboard_tx;
  Receiver<SelectionText> clipboard_rx;
  Sender<std::vector<std::uint8_t>> offer_tx;
  Receiver<std::vector<std::uint8_t>> offer_rx;
  A11yRuntime a11y;  // the action channel and the bridge adapter

  FrameClock frame_clock = FrameClock::create();
  EventLoop* loop = nullptr;  // lets handlers register timers (key and button repeat)

  // Outputs the main surface is shown on (kept by the surface listener).
  std::shared_ptr<void> main_surface_outputs;

  // Counts presented frames, for tests and diagnostics.
  std::uint64_t frames_presented = 0;

  // Start-up work held back until the compositor has taken the first frame (see first_frame.h).
  FirstFrameGate first_frame;
};

}  // namespace fenra
