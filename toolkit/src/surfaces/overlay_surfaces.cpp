/*
 * Keeps Wayland surfaces in step with a list of wanted overlays. reconcile_overlay_surfaces
 * gathers the ids held in surfaces.overlays and gets one action per id from plan_overlays. It
 * resolves each wanted size in buffer pixels against the main window's size times its scale, then
 * removes, updates or creates a popup, an xdg toplevel or a layer surface. The size helpers turn
 * buffer pixels into surface units by dividing by that scale, taken as at least 1. A layer overlay
 * made while no output is known keeps a record with no role; ensure_layer_surface, reached from
 * create_layer, update_record and on_new_output, gives it one once an output exists.
 */
#include "surfaces/overlay_surfaces.h"

#include <fmt/format.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "surfaces/configure.h"
#include "surfaces/globals.h"
#include "surfaces/handlers.h"
#include "surfaces/layer_shell_protocol.h"
#include "canvas/length_pixels.h"
#include "util/log.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t round_half_away(float v) {
  return static_cast<std::int32_t>(std::lround(v));
}

// Top and Overlay sit at 3 and 4 in the enum but map to 2 and 3, because Window has no protocol
// layer. The trailing return covers a value outside the listed cases.
std::optional<std::uint32_t> layer_shell_layer(OverlayLayer layer) {
  switch (layer) {
    case OverlayLayer::Background:
      return 0;
    case OverlayLayer::Bottom:
      return 1;
    case OverlayLayer::Window:
      return std::nullopt;
    case OverlayLayer::Top:
      return 2;
    case OverlayLayer::Overlay:
      return 3;
  }
  return std::nullopt;
}

// Edges in the order top, bottom, left, right become bits 1, 2, 4 and 8; top plus left anchored
// gives 5.
std::uint32_t anchor_bits(const std::array<bool, 4>& e) {
  return (e[0] ? 1u : 0u) | (e[1] ? 2u : 0u) | (e[2] ? 4u : 0u) | (e[3] ? 8u : 0u);
}

// Works in two passes. Each existing id not wanted becomes a Remove, in the order of `existing`.
// Then each wanted entry, in list order, becomes Update when its id is held, otherwise a creation
// chosen by anchor_widget first, then the Window layer, then layer-shell. Example: existing {a, b}
// and wanted [b, c with an anchor widget] give Remove a, Update b (index 0), CreatePopup c (index
// 1).
std::vector<OverlayAction> plan_overlays(const std::vector<Overlay>& wanted,
                                         const std::vector<OverlayId>& existing) {
  std::set<OverlayId> wanted_ids;
  for (const auto& o : wanted) wanted_ids.insert(o.id);
  std::vector<OverlayAction> out;
  // Starts with the surviving ids and grows with each planned creation.
  std::set<OverlayId> held;
  for (const auto& id : existing) {
    if (!wanted_ids.count(id))
      out.push_back({OverlayAction::Kind::Remove, id, 0});
    else
      held.insert(id);
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& o = wanted[i];
    OverlayAction::Kind k;
    if (held.count(o.id))
      k = OverlayAction::Kind::Update;
    else if (o.anchor_widget)
      k = OverlayAction::Kind::CreatePopup;
    else if (o.layer == OverlayLayer::Window)
      k = OverlayAction::Kind::CreateWindow;
    else
      k = OverlayAction::Kind::CreateLayer;
    // A second description with the same id updates what the first one made.
    held.insert(o.id);
    // The index lets the caller read the description back from `wanted`.
    out.push_back({k, o.id, i});
  }
  return out;
}

OverlaySize resolve_overlay_size(const Overlay& o, float vw, float vh) {
  auto one = [&](const Length& l) {
    float v = resolve_length(l, vw, vh, EM_BASE, 1.0f);
    return round_half_away(std::max(v, 0.0f));
  };
  return {one(o.width), one(o.height)};
}

// Zero and negative zones go out unchanged. A positive zone is divided by the scale and rounded:
// 25 at scale 2 is 12.5, which gives 13.
std::int32_t layer_exclusive_zone(std::int32_t zone, std::int32_t scale) {
  if (zone <= 0) return zone;
  return round_half_away(static_cast<float>(zone) / static_cast<float>(std::max(scale, 1)));
}

// A scale below 1 counts as 1; 301×200 buffer pixels at scale 2 ask for 151×100.
OverlaySize layer_request_size(OverlaySize b, std::int32_t scale) {
  float s = static_cast<float>(std::max(scale, 1));
  return {round_half_away(b.width / s), round_half_away(b.height / s)};
}

// The fallback applies per axis: 0×100 at scale 1 becomes 480×100.
OverlaySize window_overlay_size(OverlaySize b, std::int32_t scale) {
  auto r = layer_request_size(b, scale);
  if (r.width == 0) r.width = 480;
  if (r.height == 0) r.height = 320;
  return r;
}

// Example at scale 2: an anchor at 101,40 sized 200×30 gives 51,20,100,15. A buffer of 0×300 then
// gives a popup of 100×150, as wide as its widget. The popup height never drops below 1.
PopupPlacement popup_placement(const Rect& a, OverlaySize b, std::int32_t scale) {
  float s = static_cast<float>(std::max(scale, 1));
  PopupPlacement p;
  p.anchor_x = round_half_away(a.x / s);
  p.anchor_y = round_half_away(a.y / s);
  p.anchor_width = std::max(round_half_away(a.width / s), 1);
  p.anchor_height = std::max(round_half_away(a.height / s), 1);
  // The popup is drawn at the window's scale, so it asks for its size in surface units.
  p.width =
      b.width != 0 ? std::max(round_half_away(static_cast<float>(b.width) / s), 1) : p.anchor_width;
  p.height = std::max(round_half_away(static_cast<float>(b.height) / s), 1);
  return p;
}

// Quotes, backslashes and the named control characters are escaped, and other bytes are copied as
// they are, non-ASCII included.
std::string debug_string(const WidgetId& id) {
  std::string out = "WidgetId(\"";
  for (unsigned char c : id) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += "\")";
  return out;
}

namespace {

void report(const std::string& line) {
  write_log_line(line);
}

// Searches the hit regions of the main window's last drawn frame, and the first match wins. It
// returns null while that widget has not been drawn.
const HitRegion* find_anchor(const SurfaceRecords& surfaces, const WidgetId& widget) {
  for (const auto& r : surfaces.main.hit_regions)
    if (r.id && *r.id == widget) return &r;
  return nullptr;
}

// The popup opens below its anchor rectangle, with the anchor and gravity both at the bottom. The
// compositor may slide it sideways or flip it upward to keep it visible. The caller destroys the
// positioner after the request that uses it.
xdg_positioner* make_positioner(const Globals& globals, const PopupPlacement& p) {
  xdg_positioner* pos = xdg_wm_base_create_positioner(globals.wm_base);
  if (!pos) return nullptr;
  xdg_positioner_set_size(pos, p.width, p.height);
  xdg_positioner_set_anchor_rect(pos, p.anchor_x, p.anchor_y, p.anchor_width, p.anchor_height);
  xdg_positioner_set_anchor(pos, XDG_POSITIONER_ANCHOR_BOTTOM);
  xdg_positioner_set_gravity(pos, XDG_POSITIONER_GRAVITY_BOTTOM);
  xdg_positioner_set_constraint_adjustment(pos, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                    XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
  return pos;
}

// Compares only the anchor fields after conversion to surface units, so rectangles that round to
// the same position count as equal. The size argument is left empty.
bool same_logical(const Rect& a, const Rect& b, std::int32_t s) {
  auto pa = popup_placement(a, {}, s), pb = popup_placement(b, {}, s);
  return pa.anchor_x == pb.anchor_x && pa.anchor_y == pb.anchor_y &&
         pa.anchor_width == pb.anchor_width && pa.anchor_height == pb.anchor_height;
}

// Handles three cases. A layer overlay without a role tries for a surface on the first output. A
// layer surface sends a changed size or exclusive zone. A popup is repositioned when its anchor
// moved in surface units.
void update_record(SurfaceRecords& surfaces, SurfaceState& r, const Overlay& o, OverlaySize size,
                   std::int32_t s) {
  // The zone is in surface units, like the r.exclusive_zone stored by create_layer and by the
  // branch below, so the two compare directly.
  std::int32_t zone = layer_exclusive_zone(o.exclusive_zone, s);
  if (!r.role.created() && !o.anchor_widget && o.layer != OverlayLayer::Window) {
    // Made while no output was known: placed once an output is.
    if (!surfaces.links.globals->outputs.empty())
      ensure_layer_surface(surfaces, r, o, s, surfaces.links.globals->outputs.front().output);
    return;
  }
  if (r.role.kind == SurfaceRole::Kind::Layer && r.role.layer) {
    bool sent = false;
    // The requested size is kept in buffer pixels and compared in them; only the request sent is
    // divided by the scale.
    if (static_cast<std::int32_t>(r.requested_width) != size.width ||
        static_cast<std::int32_t>(r.requested_height) != size.height) {
      auto req = layer_request_size(size, s);
      zwlr_layer_surface_v1_set_size(r.role.layer, static_cast<std::uint32_t>(req.width),
                                     static_cast<std::uint32_t>(req.height));
      r.requested_width = static_cast<std::uint32_t>(size.width);
      r.requested_height = static_cast<std::uint32_t>(size.height);
      sent = true;
    }
    if (zone != r.exclusive_zone) {
      zwlr_layer_surface_v1_set_exclusive_zone(r.role.layer, zone);
      r.exclusive_zone = zone;
      sent = true;
    }
    // A single commit applies both requests together; nothing is committed when neither changed.
    if (sent) wl_surface_commit(r.role.surface);
    return;
  }
  // The anchor can be found only after the main window has drawn a frame with hit regions.
  if (r.role.kind == SurfaceRole::Kind::Popup && r.role.popup && surfaces.links.globals->wm_base &&
      o.anchor_widget && !surfaces.main.hit_regions.empty()) {
    const HitRegion* a = find_anchor(surfaces, *o.anchor_widget);
    if (!a) return;
    // A record with no stored anchor always counts as moved.
    if (r.popup_anchor && same_logical(*r.popup_anchor, a->rect, s)) return;
    // Older shells have no reposition request; sending it would end the connection.
    if (xdg_popup_get_version(r.role.popup) < XDG_POPUP_REPOSITION_SINCE_VERSION) return;
    xdg_positioner* pos =
        make_positioner(*surfaces.links.globals, popup_placement(a->rect, size, s));
    if (!pos) return;
    // A fresh token for each request lets the compositor's repositioned event be matched to it.
    ++r.reposition_token;
    xdg_popup_reposition(r.role.popup, pos, r.reposition_token);
    // The rectangle is stored in buffer pixels; the positioner is no longer needed once the
    // request is sent.
    r.popup_anchor = a->rect;
    xdg_positioner_destroy(pos);
  }
}

// Each failed step logs and returns before a record is stored. The next reconcile then finds no id
// and plans CreatePopup again.
void create_popup(SurfaceRecords& surfaces, const Overlay& o, OverlaySize size, std::int32_t s,
                  const OverlayOwner& owner) {
  const auto id = debug_string(o.id);
  if (!surfaces.links.globals->wm_base) {
    report("fenra: ignoring popup overlay " + id + " — main surface is not an xdg-shell window");
    return;
  }
  if (surfaces.main.role.kind != SurfaceRole::Kind::Window || !surfaces.main.role.xdg) {
    report("fenra: ignoring popup overlay " + id + " — no xdg parent surface");
    return;
  }
  const HitRegion* a = find_anchor(surfaces, *o.anchor_widget);
  if (!a) {
    report("fenra: popup overlay " + id + " could not find anchor widget id " +
           debug_string(*o.anchor_widget));
    return;
  }
  auto placement = popup_placement(a->rect, size, s);
  xdg_positioner* pos = make_positioner(*surfaces.links.globals, placement);
  if (!pos) {
    report("fenra: XdgPositioner::new failed for popup " + id + ": positioner not created");
    return;
  }
  SurfaceRole role;
  std::shared_ptr<void> tracker;
  role.surface = create_tracked_surface(surfaces, tracker);
  if (!role.surface) {
    report("fenra: Surface::new failed for popup overlay " + id + ": surface not created");
    xdg_positioner_destroy(pos);
    return;
  }
  role.xdg = xdg_wm_base_get_xdg_surface(surfaces.links.globals->wm_base, role.surface);
  role.popup = role.xdg ? xdg_surface_get_popup(role.xdg, surfaces.main.role.xdg, pos) : nullptr;
  if (!role.popup) {
    report("fenra: Popup::from_surface failed for overlay " + id + ": popup not created");
    xdg_positioner_destroy(pos);
    return;
  }
  role.kind = SurfaceRole::Kind::Popup;
  attach_role_listeners(surfaces, role);
  // The popup grabs input only when the owner supplies a seat, using the owner's serial.
  if (owner.grab_seat) xdg_popup_grab(role.popup, owner.grab_seat, owner.grab_serial);
  // Following the xdg-shell rule, the first commit carries no buffer.
  wl_surface_commit(role.surface);
  SurfaceState rec(std::move(role), std::string(), 0.0f);
  rec.scale_tracker = std::move(tracker);
  rec.popup_anchor = a->rect;
  rec.requested_width = static_cast<std::uint32_t>(size.width);
  rec.requested_height = static_cast<std::uint32_t>(size.height);
  // Drawn at the main window's scale from its first frame, as sharp as the window it opens on.
  rec.buffer_scale = s;
  // insert_or_assign replaces any record already stored under this id.
  surfaces.overlays.insert_or_assign(o.id, std::move(rec));
  xdg_positioner_destroy(pos);
}

// The toplevel gets the same min and max size, so the window is asked to keep one fixed size. Both
// its title and its app id are set to owner.app_id.
void create_window(SurfaceRecords& surfaces, const Overlay& o, OverlaySize size, std::int32_t s,
                   const OverlayOwner& owner) {
  if (!surfaces.links.globals->wm_base) {
    report("fenra: ignoring window overlay " + debug_string(o.id) + " — xdg_wm_base not available");
    return;
  }
  // Buffer pixels become surface units here, with the 480×320 fallback applied per axis.
  auto ws = window_overlay_size(size, s);
  SurfaceRole role;
  std::shared_ptr<void> tracker;
  role.surface = create_tracked_surface(surfaces, tracker);
  role.xdg = xdg_wm_base_get_xdg_surface(surfaces.links.globals->wm_base, role.surface);
  role.toplevel = xdg_surface_get_toplevel(role.xdg);
  role.kind = SurfaceRole::Kind::Window;
  attach_role_listeners(surfaces, role);
  xdg_toplevel_set_title(role.toplevel, owner.app_id);
  xdg_toplevel_set_app_id(role.toplevel, owner.app_id);
  xdg_toplevel_set_min_size(role.toplevel, ws.width, ws.height);
  xdg_toplevel_set_max_size(role.toplevel, ws.width, ws.height);
  wl_surface_commit(role.surface);
  SurfaceState rec(std::move(role), std::string(), 0.0f);
  rec.scale_tracker = std::move(tracker);
  rec.requested_width = static_cast<std::uint32_t>(size.width);
  rec.requested_height = static_cast<std::uint32_t>(size.height);
  rec.buffer_scale = s;
  surfaces.overlays.insert_or_assign(o.id, std::move(rec));
}

// The record is stored even when no output exists yet; its empty role marks it as waiting for
// on_new_output or update_record.
void create_layer(SurfaceRecords& surfaces, const Overlay& o, OverlaySize size, std::int32_t s) {
  if (!surfaces.links.globals->layer_shell) {
    report("fenra: ignoring layer-shell overlay " + debug_string(o.id) +
           " — wlr-layer-shell not available");
    return;
  }
  SurfaceState rec(SurfaceRole{}, std::string(), 0.0f);
  rec.requested_width = static_cast<std::uint32_t>(size.width);
  rec.requested_height = static_cast<std::uint32_t>(size.height);
  // Stored in surface units so update_record can compare it directly.
  rec.exclusive_zone = layer_exclusive_zone(o.exclusive_zone, s);
  rec.buffer_scale = s;
  if (!surfaces.links.globals->outputs.empty())
    ensure_layer_surface(surfaces, rec, o, s, surfaces.links.globals->outputs.front().output);
  surfaces.overlays.insert_or_assign(o.id, std::move(rec));
}

}  // namespace

// Returns false and changes nothing when the role exists, when layer-shell or the compositor is
// missing, when there is no output, or when the overlay is on the Window layer. The size comes
// from the record's requested buffer size divided by `s`.
bool ensure_layer_surface(SurfaceRecords& surfaces, SurfaceState& rec, const Overlay& o,
                          std::int32_t s, wl_output* output) {
  if (rec.role.created() || !surfaces.links.globals->layer_shell ||
      !surfaces.links.globals->compositor || !output)
    return false;
  auto layer = layer_shell_layer(o.layer);
  if (!layer) return false;
  auto req = layer_request_size({static_cast<std::int32_t>(rec.requested_width),
                                 static_cast<std::int32_t>(rec.requested_height)},
                                s);
  SurfaceRole role;
  std::shared_ptr<void> tracker;
  role.surface = create_tracked_surface(surfaces, tracker);
  role.layer = zwlr_layer_shell_v1_get_layer_surface(surfaces.links.globals->layer_shell,
                                                     role.surface, output, *layer, "fenra-overlay");
  zwlr_layer_surface_v1_set_exclusive_zone(role.layer, layer_exclusive_zone(o.exclusive_zone, s));
  zwlr_layer_surface_v1_set_anchor(role.layer, anchor_bits(o.anchor));
  // Values 1 and 2 are the protocol's exclusive and on-demand keyboard modes.
  zwlr_layer_surface_v1_set_keyboard_interactivity(role.layer, o.keyboard ? 1 : 2);
  zwlr_layer_surface_v1_set_size(role.layer, static_cast<std::uint32_t>(req.width),
                                 static_cast<std::uint32_t>(req.height));
  role.kind = SurfaceRole::Kind::Layer;
  attach_role_listeners(surfaces, role);
  // The first commit has no buffer, so the compositor answers with a configure before anything is
  // drawn.
  wl_surface_commit(role.surface);
  rec.role = std::move(role);
  rec.scale_tracker = std::move(tracker);
  rec.output = output;
  return true;
}

// Only records without a role take part, and only when their wanted description is a layer
// overlay. Each uses its record's buffer_scale, taken as at least 1.
void on_new_output(SurfaceRecords& surfaces, const std::vector<Overlay>& wanted,
                   wl_output* output) {
  if (!surfaces.links.globals->layer_shell) return;
  for (auto& [id, rec] : surfaces.overlays) {
    if (rec.role.created()) continue;
    for (const auto& o : wanted)
      if (o.id == id && !o.anchor_widget && o.layer != OverlayLayer::Window)
        ensure_layer_surface(surfaces, rec, o, std::max(rec.buffer_scale, 1), output);
  }
}

// Lengths are resolved against the main window in buffer pixels: 400×300 at scale 2 gives 800×600.
// Removals run before any creation because the plan lists them first.
void reconcile_overlay_surfaces(SurfaceRecords& surfaces, const std::vector<Overlay>& wanted,
                                const OverlayOwner& owner) {
  std::vector<OverlayId> existing;
  for (const auto& [id, s] : surfaces.overlays) existing.push_back(id);
  const std::int32_t s = std::max(surfaces.main.buffer_scale, 1);
  const float vw = static_cast<float>(surfaces.main.width) * s;
  const float vh = static_cast<float>(surfaces.main.height) * s;
  for (const auto& act : plan_overlays(wanted, existing)) {
    if (act.kind == OverlayAction::Kind::Remove) {
      // Hands a drag, focus and touches on it to the main window; its tooltip goes with the
      // effects.
      remove_overlay(surfaces, act.id);
      continue;
    }
    const Overlay& o = wanted[act.wanted_index];
    const OverlaySize size = resolve_overlay_size(o, vw, vh);
    switch (act.kind) {
      case OverlayAction::Kind::Update: {
        auto it = surfaces.overlays.find(o.id);
        // The lookup guards against an Update whose record is gone.
        if (it != surfaces.overlays.end()) update_record(surfaces, it->second, o, size, s);
        break;
      }
      case OverlayAction::Kind::CreatePopup:
        create_popup(surfaces, o, size, s, owner);
        break;
      case OverlayAction::Kind::CreateWindow:
        create_window(surfaces, o, size, s, owner);
        break;
      case OverlayAction::Kind::CreateLayer:
        create_layer(surfaces, o, size, s);
        break;
      // Removals are handled before the switch; this case keeps the switch exhaustive.
      case OverlayAction::Kind::Remove:
        break;
    }
  }
}

}  // namespace fenra
