/*
 * Keeps the toolkit's tooltip: a pending tooltip becomes current once its show time passes, and
 * build_tooltip_overlay turns the current one into a full-window overlay whose bubble
 * place_tooltip positions near the hovered widget. Setting `dirty` whenever what is shown changes
 * is what makes the frame pass rebuild its overlay list.
 */
#include "overlays/tooltips.h"

#include <algorithm>
#include <array>

#include "canvas/text_scale.h"
#include "fenra/theme.h"
#include "fenra/utf8.h"
#include "surfaces/surface_access.h"
#include "util/siphash.h"

namespace fenra {

namespace {

// Counts characters by skipping UTF-8 continuation bytes; the width estimate uses this, not the
// byte length.
std::size_t scalar_count(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if (!utf8_continuation(c)) ++n;
  return n;
}

}  // namespace

// An id from a name: its bytes with a trailing 0xFF are hashed and the low 32 bits taken as a
// signed id, so the same name always gives the same id.
std::int32_t named_surface_id(std::string_view name) {
  std::vector<std::uint8_t> bytes(name.begin(), name.end());
  bytes.push_back(0xFF);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(siphash13(bytes) & 0xffffffffu));
}

OverlayId tooltip_overlay_id() {
  return OverlayId{named_surface_id("fenra-tooltip")};
}

// Only a shown tooltip was drawn, so only dropping that one marks the overlays dirty.
void drop_tooltips(ToolkitOverlays& own) {
  own.pending_tooltip.reset();
  if (own.current_tooltip) {
    own.current_tooltip.reset();
    own.dirty = true;
  }
}

void promote_pending_tooltip(ToolkitOverlays& own, SurfaceState& main,
                             std::chrono::steady_clock::time_point now) {
  if (!own.pending_tooltip) return;
  // A tooltip without a show time shows at once.
  if (own.pending_tooltip->show_at && now < *own.pending_tooltip->show_at) return;
  Tooltip t = std::move(*own.pending_tooltip);
  own.pending_tooltip.reset();
  // Once shown, its show time and widget key are cleared, and the main surface redraws in full.
  t.show_at.reset();
  t.key.reset();
  own.current_tooltip = std::move(t);
  own.dirty = true;
  main.needs_redraw = true;
  main.full_damage = true;
}

// The widget rectangle is in the anchor's buffer pixels: dividing by P and adding the anchor's
// offset gives surface coordinates, and s turns those into the tooltip's pixels. The width is
// guessed from the character count: 10 characters at scale 1 give 24 + 75 = 99, held between 40
// and 320.
TooltipGeometry place_tooltip(const TooltipPlacementInput& in) {
  const float s = in.scale, P = std::max(in.surface_scale, 1.0f);
  TooltipGeometry g;
  g.width_estimate = std::clamp(
      24 * s + static_cast<float>(in.characters) * 7.5f * in.text_scale * s, 40 * s, 320 * s);
  g.height_estimate = 12 * s + 16 * in.text_scale * s;
  const float L = g.width_estimate, H = g.height_estimate, m = 4 * s;
  const float left = (in.offset_x + in.widget.x / P) * s;
  const float top = (in.offset_y + in.widget.y / P) * s;
  const float width = (in.widget.width / P) * s;
  const float bottom = top + (in.widget.height / P) * s;
  const float W = in.window_width * s, WH = in.window_height * s;
  // Centred over the widget and kept 4 s from the window sides; set 6 s above the widget, or below
  // it when that would cross the top margin, then lifted to stay inside the bottom.
  g.x = std::clamp(left + (width - L) / 2, m, std::max(W - L - m, m));
  const float above = top - H - 6 * s;
  g.y = above < m ? bottom + 6 * s : above;
  if (g.y + H > WH - m) g.y = std::max(WH - H - m, m);
  return g;
}

std::optional<Overlay> build_tooltip_overlay(const ToolkitOverlays& own,
                                             const SurfaceRecords& surfaces) {
  if (!own.current_tooltip) return std::nullopt;
  const Tooltip& t = *own.current_tooltip;
  const OverlayId id = tooltip_overlay_id();
  auto self = surfaces.overlays.find(id);
  // The tooltip overlay's own buffer scale, or the main surface's before that overlay exists, at
  // least 1.
  const float s = static_cast<float>(std::max(
      self != surfaces.overlays.end() ? self->second.buffer_scale : surfaces.main.buffer_scale, 1));
  const SurfaceState* anchor = &surfaces.main;
  if (auto oid = t.anchor.overlay_id()) {
    auto it = surfaces.overlays.find(*oid);
    // A tooltip anchored on an overlay that is gone shows nothing.
    if (it == surfaces.overlays.end()) return std::nullopt;
    anchor = &it->second;
  }
  auto [ox, oy] = overlay_offset(surfaces, t.anchor);

  TooltipPlacementInput in;
  in.widget = t.rect;
  in.surface_scale = static_cast<float>(std::max(anchor->buffer_scale, 1));
  in.offset_x = ox;
  in.offset_y = oy;
  in.scale = s;
  in.window_width = static_cast<float>(surfaces.main.width);
  in.window_height = static_cast<float>(surfaces.main.height);
  in.characters = scalar_count(t.text);
  in.text_scale = text_scale();
  const TooltipGeometry g = place_tooltip(in);

  const Palette pal = active_palette();
  Element::Text label;
  label.text = t.text;
  label.size = Length::px(13);
  label.color = pal.bg_page;
  Element::Container bubble;
  bubble.background =
      Paint::solid(Color{pal.text_primary.r, pal.text_primary.g, pal.text_primary.b, 0.95f});
  // Radii and padding are given already scaled by s, while the text size is not.
  bubble.radii = CornerRadii::all(8 * s);
  bubble.padding_top = bubble.padding_bottom = Length::px(6 * s);
  bubble.padding_left = bubble.padding_right = Length::px(12 * s);
  bubble.opacity = 1;
  bubble.child = Element(std::move(label));
  Element::StackSlot slot;
  slot.child = Element(std::move(bubble));
  slot.offset_x = g.x;
  slot.offset_y = g.y;
  Element::Stack layered;
  layered.children.push_back(std::move(slot));

  Overlay o;
  o.input_region = std::vector<InputRect>{};
  o.content = Element(std::move(layered));
  o.width = Length::px(0);
  o.height = Length::px(0);
  // Anchored to all four edges with no size of its own, with an empty input region and no
  // keyboard.
  o.anchor = {true, true, true, true};
  o.id = id;
  o.exclusive_zone = -1;
  o.keyboard = false;
  o.layer = OverlayLayer::Overlay;
  return o;
}

}  // namespace fenra
