#pragma once
// Keeps the overlay surfaces in step with the overlays the toolkit wants: records of overlays no
// longer wanted are dropped, the ones that stay are resized or moved, new ones get their
// Wayland objects. The decisions and the sizes are pure functions so they can be checked
// without a compositor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "surfaces/overlay.h"
#include "surfaces/surface_records.h"

struct wl_output;
struct wl_seat;

namespace fenra {

// The layer-shell protocol's layer for an overlay layer (`Window` has none).
std::optional<std::uint32_t> layer_shell_layer(OverlayLayer layer);

// The layer-shell anchor bits (top 1, bottom 2, left 4, right 8).
std::uint32_t anchor_bits(const std::array<bool, 4>& edges);

// Nearest integer, halves away from zero.
std::int32_t round_half_away(float v);

// What one call does with one overlay id.
struct OverlayAction {
  enum class Kind { Remove, Update, CreatePopup, CreateWindow, CreateLayer };
  Kind kind = Kind::Remove;
  OverlayId id;
  std::size_t wanted_index = 0;  // index into the wanted list (not for Remove)
  bool operator==(const OverlayAction&) const = default;
};

// Removals first (in map order), then one action per wanted overlay in list order.
std::vector<OverlayAction> plan_overlays(const std::vector<Overlay>& wanted,
                                         const std::vector<OverlayId>& existing);

// The wanted size in buffer pixels against a viewport of (width, height) buffer pixels.
struct OverlaySize {
  std::int32_t width = 0, height = 0;
  bool operator==(const OverlaySize&) const = default;
};
OverlaySize resolve_overlay_size(const Overlay& overlay, float viewport_width,
                                 float viewport_height);

// The exclusive zone sent to the compositor: positive zones are divided by the scale.
std::int32_t layer_exclusive_zone(std::int32_t zone, std::int32_t scale);
// The surface-local size a layer surface asks for.
OverlaySize layer_request_size(OverlaySize buffer, std::int32_t scale);
// The fixed surface-local size of a window overlay; 0 picks 480 × 320.
OverlaySize window_overlay_size(OverlaySize buffer, std::int32_t scale);

// Positioner values of a popup against its anchor widget's rectangle (buffer pixels).
struct PopupPlacement {
  std::int32_t width = 0, height = 0;  // surface units: the buffer size divided by the scale
  std::int32_t anchor_x = 0, anchor_y = 0, anchor_width = 0, anchor_height = 0;  // logical
  bool operator==(const PopupPlacement&) const = default;
};
PopupPlacement popup_placement(const Rect& anchor, OverlaySize buffer, std::int32_t scale);

// The debug forms the diagnostics use: WidgetId("wifi/password").
std::string debug_string(const WidgetId& id);

// What overlay windows and popups take from the application they belong to: its id, and the
// seat and serial a popup grabs the pointer with.
struct OverlayOwner {
  const char* app_id = "";
  wl_seat* grab_seat = nullptr;
  std::uint32_t grab_serial = 0;
};

// Matches the overlay surfaces to the wanted overlays. Failures are printed on standard error
// and skip only the overlay concerned; removing one moves input off it through the records'
// links and leaves its tooltip's going in the records' effects.
void reconcile_overlay_surfaces(SurfaceRecords& surfaces, const std::vector<Overlay>& wanted,
                                const OverlayOwner& owner);

// Creates the layer surface of a layer-shell overlay's record on `output`; true when it did.
// A record made while no output was known waits without a role; a record whose role exists is
// never recreated (for another output either).
bool ensure_layer_surface(SurfaceRecords& surfaces, SurfaceState& record, const Overlay& overlay,
                          std::int32_t scale, wl_output* output);

// A new output was announced: layer-shell overlays of `wanted` waiting for one are placed on it.
void on_new_output(SurfaceRecords& surfaces, const std::vector<Overlay>& wanted, wl_output* output);

}  // namespace fenra
