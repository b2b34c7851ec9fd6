/*
 * Handles what a press does over time and on text fields. drag_promote_on_hold promotes presses
 * held past the threshold on the main surface and the overlays, queuing their long-press and drag
 * messages and opening a text field's context menu. register_click detects double presses, and the
 * caret helpers map a point to a text offset through the installed hit test, then move the caret
 * and anchor.
 */
#include "input/hold/hold.h"

#include <algorithm>
#include <cmath>

#include "input/text_editing/cursor.h"
#include "input/text_editing/selection.h"
#include "text/word_bounds.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/repeat/button.h"
#include "overlays/wanted_overlays.h"

namespace fenra {

namespace {

// Two presses form a double press when they fall within 400 ms and 6 px of each other.
constexpr float kDoublePressDistance = 6.0f;
constexpr long long kDoublePressMs = 400;
constexpr float kMenuMargin = 4;

// A clock that steps back counts as no time held. Once due, the hold fields are emptied, so each
// press promotes at most once; a drag message also sets drag_active, turning later motion into
// drag moves.
std::optional<HoldPromotion> take_due(SurfaceState& s, SurfaceId id, Instant now) {
  auto& p = s.press;
  if (!p.press_time) return std::nullopt;
  auto held = now < *p.press_time ? Instant::duration::zero() : now - *p.press_time;
  if (held < kHoldThreshold) return std::nullopt;
  HoldPromotion h{id, std::move(p.long_press_msg), std::move(p.drag_msg), p.text_field,
                  p.tap_origin.value_or(Point{0, 0})};
  p.press_time.reset();
  p.long_press_msg = Message();
  p.drag_msg = Message();
  p.text_field.reset();
  if (!h.long_press && !h.drag && !h.text_field) return std::nullopt;
  if (h.drag) p.drag_active = true;
  mark(s);
  return h;
}

// Fields that select all on focus take no caret placement from presses.
bool is_caret_to_end(const SurfaceState& s, std::uint64_t key) {
  if (const HitRegion* r = region_with_key(s.hit_regions, key))
    if (auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind))
      return te->select_all_on_focus;
  return false;
}

// The offset under the point, or none when the field cannot take presses.
// The text offset under (x, y) in a field drawn on the surface's canvas, the caret's offset
// guiding the hit test; the text's end when no hit test is installed.
std::uint64_t field_offset_at(const InputRecord& input, SurfaceState& s, std::uint64_t key,
                              const TextFieldInfo& field, float x, float y) {
  if (!input.field_hit_test) return field.text.size();
  auto it = s.text_edit.carets.find(key);
  // The stored caret, 0 if none, is clamped to the text before it guides the hit test, and the hit
  // test's answer is clamped too.
  std::uint64_t caret = clamp_offset(field.text, it == s.text_edit.carets.end() ? 0 : it->second);
  FieldHitQuery q{s.canvas.get(),
                  field.rect,
                  field.text,
                  field.multiline,
                  field.masked,
                  field.revealed_toggle,
                  caret,
                  field.align,
                  field.text_size,
                  x,
                  y,
                  field.sized_for};
  return clamp_offset(field.text, input.field_hit_test(q));
}

std::optional<std::uint64_t> press_offset(InputContext& ctx, SurfaceId surface, std::uint64_t key,
                                          float x, float y) {
  auto& s = surface_mut(ctx.surfaces, surface);
  if (is_caret_to_end(s, key)) return std::nullopt;
  auto info = text_field_info(s, key);
  // There is no offset without the field's info or a canvas to lay its text on.
  if (!info || !s.canvas) return std::nullopt;
  return field_offset_at(ctx.input, s, key, *info, x, y);
}

}  // namespace

std::vector<HoldPromotion> collect_held_overlay_presses(SurfaceRecords& surfaces, Instant now) {
  std::vector<HoldPromotion> out;
  for (auto& [id, s] : surfaces.overlays)
    if (auto h = take_due(s, SurfaceId::overlay(id), now)) out.push_back(std::move(*h));
  return out;
}

void drag_promote_on_hold(InputContext& ctx) {
  Instant now = ctx.timers.now();
  std::vector<HoldPromotion> all;
  if (auto h = take_due(ctx.surfaces.main, SurfaceId::main(), now)) all.push_back(std::move(*h));
  for (auto& h : collect_held_overlay_presses(ctx.surfaces, now)) all.push_back(std::move(h));
  bool appended = false;
  for (auto& h : all) {
    if (h.long_press) {
      ctx.pending.push_back(std::move(h.long_press));
      appended = true;
    }
    if (h.drag) {
      ctx.pending.push_back(std::move(h.drag));
      appended = true;
      // The drag point is recorded in the main surface's coordinates, with the overlay's offset
      // added to the press origin, and button repeat stops once a drag starts.
      auto [ox, oy] = overlay_offset(ctx.surfaces, h.surface);
      ctx.input.drag_points.emplace_back(h.tap_origin.first + ox, h.tap_origin.second + oy);
      stop_button_repeat(ctx.timers);
    }
    if (h.text_field)
      open_context_menu(ctx, h.surface, *h.text_field, h.tap_origin.first, h.tap_origin.second);
  }
  // The view is rebuilt once, and only when a message was queued.
  if (appended) {
    rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  }
}

bool register_click(InputContext& ctx, float x, float y) {
  Instant now = ctx.timers.now();
  auto& lc = ctx.input.last_click;
  if (lc.armed && lc.at) {
    auto elapsed = now < *lc.at ? Instant::duration::zero() : now - *lc.at;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // A press at (100, 100) and one 300 ms later at (103, 104), 5 px away, make a double press;
    // the tracker then resets, so a third press starts a new pair.
    if (ms <= kDoublePressMs && std::hypot(x - lc.x, y - lc.y) <= kDoublePressDistance) {
      lc = LastClick{};
      return true;
    }
  }
  lc = LastClick{now, 1, x, y};
  return false;
}

void place_caret(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y) {
  auto off = press_offset(ctx, surface, key, x, y);
  if (!off) return;
  auto& s = surface_mut(ctx.surfaces, surface);
  s.text_edit.carets[key] = *off;
  s.text_edit.anchors[key] = *off;
  mark(s);
}

void select_word_at(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y) {
  auto off = press_offset(ctx, surface, key, x, y);
  if (!off) return;
  auto& s = surface_mut(ctx.surfaces, surface);
  auto [start, end] = word_bounds_at(current_text(s, key), *off);
  // The word around the offset is selected, with the anchor at its start and the caret at its end.
  s.text_edit.anchors[key] = start;
  s.text_edit.carets[key] = end;
  mark(s);
}

void extend_selection(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y) {
  auto off = press_offset(ctx, surface, key, x, y);
  if (!off) return;
  auto& s = surface_mut(ctx.surfaces, surface);
  // Only the caret moves, so the selection runs from the existing anchor.
  s.text_edit.carets[key] = *off;
  mark(s);
}

void open_context_menu(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y) {
  auto& s = surface_mut(ctx.surfaces, surface);
  ContextMenu menu;
  menu.has_selection = selected_text(s).has_value();
  menu.can_paste = !ctx.clipboard.text.empty();
  auto info = text_field_info(s, key);
  if (info && s.canvas) menu.caret = field_offset_at(ctx.input, s, key, *info, x, y);
  menu.secret = info && info->password;
  // Positions are buffer pixels: the menu grows with the buffer scale, as its labels do.
  const float scale = static_cast<float>(s.scale());
  const float W = static_cast<float>(s.width) * scale, H = static_cast<float>(s.height) * scale;
  const float width = kContextMenuWidth * scale, height = kContextMenuHeight * scale;
  const float margin = kMenuMargin * scale;
  menu.size = {width, height};
  // The menu is kept a margin inside the buffer; when it is larger than the buffer, the max pins
  // it to the margin.
  menu.position = {std::max(std::min(x, W - width - margin), margin),
                   std::max(std::min(y, H - height - margin), margin)};
  menu.field = key;
  s.context_menu = menu;
  mark(s);
}

}  // namespace fenra
