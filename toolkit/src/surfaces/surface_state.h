#pragma once
// Everything the toolkit keeps for one Wayland surface: its role, size, scale, buffers and the
// flags the frame pass reads.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/frame_record.h"
#include "egl_context/egl_context.h"
#include "surfaces/shm_pool.h"
#include "fenra/element.h"
#include "draw/interaction_records.h"

struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct zwlr_layer_surface_v1;
struct ext_session_lock_surface_v1;
struct zxdg_toplevel_decoration_v1;
struct wl_callback;
struct wl_output;

namespace fenra {

class Canvas;  // the drawing target; defined by the drawing code

struct SurfaceRole {
  enum class Kind { NotCreated, Window, Popup, Layer, SessionLock };
  Kind kind = Kind::NotCreated;
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  xdg_popup* popup = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  ext_session_lock_surface_v1* lock = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  // The window's pending configure, filled by the toplevel and decoration events.
  std::int32_t pending_width = 0;
  std::int32_t pending_height = 0;
  bool server_side_decoration = false;

  SurfaceRole() = default;
  SurfaceRole(const SurfaceRole&) = delete;
  SurfaceRole& operator=(const SurfaceRole&) = delete;
  SurfaceRole(SurfaceRole&& o) noexcept { *this = std::move(o); }
  SurfaceRole& operator=(SurfaceRole&& o) noexcept;
  ~SurfaceRole() { destroy(); }
  // Destroys the role objects and the wl_surface (children first).
  void destroy();

  bool created() const { return kind != Kind::NotCreated; }
  // The role's wl_surface; an unreachable state when no role exists yet.
  wl_surface* wl() const;
};

struct InputRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// One item of a scrolling list, in the content coordinates of its scroll area: what the arrow
// keys walk through.
struct ScrollItem {
  std::uint64_t key = 0;
  float top = 0;
  float height = 0;
};

struct CallbackDeleter {
  void operator()(wl_callback* cb) const;
};

struct SurfaceState {
  SurfaceRole role;
  std::string name;
  std::uint32_t width = 0;   // logical
  std::uint32_t height = 0;  // logical
  std::int32_t buffer_scale = 1;
  std::uint32_t requested_width = 0;   // buffer pixels (overlays)
  std::uint32_t requested_height = 0;  // buffer pixels (overlays)
  std::unique_ptr<SlotPool> pool;
  std::unique_ptr<EglWindowSurface> egl_surface;
  std::shared_ptr<Canvas> canvas;
  float top_inset = 0.0f;
  float configured_top_inset = 0.0f;
  bool configured = false;
  bool needs_redraw = false;
  bool full_damage = true;
  bool frame_pending = false;
  // The last frame drawn never reached the compositor (its buffer swap failed). No frame
  // callback or other event is bound to follow, so the loop itself comes back to draw it again.
  bool frame_unshown = false;
  std::unique_ptr<wl_callback, CallbackDeleter> frame_callback;
  // What follows the outputs the surface is shown on, for its scale (overlays; the main
  // surface's lives in the surface records).
  std::shared_ptr<void> scale_tracker;
  std::optional<std::uint64_t> hovered_key;
  std::vector<HitRegion> hit_regions;
  std::vector<ScrollRegion> scroll_regions;
  std::map<std::uint64_t, std::pair<float, float>> scroll_offsets;
  // The list rows of each scroll area as last drawn, by area key (the drawing fills them).
  std::map<std::uint64_t, std::vector<ScrollItem>> scroll_items;
  // The regions above or below their scroll areas as last drawn (for the accessibility tree).
  std::vector<HitRegion> hidden_regions;
  // The text fields of the last frame drawn as bullets; the others show their characters.
  std::set<std::uint64_t> masked_fields;
  PressState press;
  TextEditState text_edit;
  std::optional<ContextMenu> context_menu;
  std::optional<WidgetId> focused_widget;
  std::optional<std::int32_t> primary_touch;
  std::map<std::int32_t, Point> touch_points;  // the non-primary touches on this surface
  // Where the title bar drew its close button (buffer pixels).
  std::int32_t close_x = 0, close_y = 0, close_w = 0, close_h = 0;
  // How an overlay sits in the main window: mode 0 centred or flushed, 1 at the top, 2 not
  // placed; the flags pin it to the left or flush it right or to the bottom.
  std::uint8_t placement_mode = 2;
  bool placement_x_zero = false;
  bool placement_x_flush = false;
  bool placement_y_flush = false;
  std::optional<std::vector<InputRect>> input_region;  // none = the whole surface
  wl_output* output = nullptr;  // per-output surfaces: the output the surface was made for
  // When the surface was last drawn; a new record counts as drawn 100 ms ago.
  std::chrono::steady_clock::time_point last_frame =
      std::chrono::steady_clock::now() - std::chrono::milliseconds(100);
  // Visible content without a hit region (texts, images, dividers, progress) of the last frame.
  std::vector<AccessibleNode> accessible_items;
  // Popups: the anchor widget's rectangle the popup was last placed against (buffer pixels).
  std::optional<Rect> popup_anchor;
  std::int32_t exclusive_zone = 0;     // layer-shell overlays: the zone last sent
  std::uint32_t reposition_token = 0;  // popups: the last reposition token used
  // Interaction state, hit regions and drawing caches of the last drawn frame.
  FrameRecord frame;
  std::chrono::steady_clock::time_point last_drawn{};

  SurfaceState() = default;
  SurfaceState(SurfaceRole&& r, std::string surface_name, float configured_inset)
      : role(std::move(r)),
        name(std::move(surface_name)),
        top_inset(configured_inset),
        configured_top_inset(configured_inset) {}
  ~SurfaceState() { take_down(); }
  SurfaceState(SurfaceState&&) noexcept = default;
  SurfaceState& operator=(SurfaceState&&) noexcept = default;

  // Takes the surface off the screen: its buffers, its EGL surface and its Wayland objects go,
  // and it is never ready to draw again. The record itself stays.
  void take_down();

  std::int32_t scale() const { return buffer_scale < 1 ? 1 : buffer_scale; }
  bool ready() const { return configured && needs_redraw && !frame_pending; }
};

// Asks for the surface to be drawn again, whole.
inline void mark(SurfaceState& s) {
  s.needs_redraw = true;
  s.full_damage = true;
}

}  // namespace fenra
