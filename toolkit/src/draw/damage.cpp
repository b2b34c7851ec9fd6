/*
 * Turns changed hover, press and focus widgets into damage rectangles. interaction_damage gathers
 * the old and new widget's hit rectangles, rounds and clamps them, and gives up when none remain
 * or they cover half the buffer. full_frame_damage instead yields empty, meaning the whole buffer,
 * when regions differ in count or moved.
 */
#include "draw/damage.h"

#include <algorithm>
#include <cmath>

namespace fenra {
namespace {

// Linear scan; the first region with that index wins, null when none has it.
const HitRegion* find_region(const std::vector<HitRegion>& regions, std::uint64_t index) {
  for (const auto& r : regions)
    if (r.widget_index == index) return &r;
  return nullptr;
}

bool is_slider(const HitRegion& r) {
  return std::holds_alternative<Interaction::Slider>(r.interaction.kind);
}

// Written as a negated <= so that a NaN difference counts as a change.
bool differs(float a, float b) {
  return !(std::abs(a - b) <= 0.5f);
}

}  // namespace

std::optional<std::vector<Rect>> interaction_damage(const std::vector<HitRegion>& regions,
                                                    const std::vector<InteractionPair>& pairs,
                                                    std::uint32_t width, std::uint32_t height) {
  std::vector<Rect> raw;
  auto add = [&](std::optional<std::uint64_t> idx) {
    if (!idx) return;
    const auto* r = find_region(regions, *idx);
    // A slider adds nothing; when nothing else changed, the empty result forces a full frame.
    if (r && !is_slider(*r)) raw.push_back(r->hit_rect);
  };
  for (const auto& p : pairs) {
    if (p.drawn == p.current) continue;
    add(p.drawn);
    add(p.current);
  }
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  std::vector<Rect> out;
  double area = 0;
  for (const auto& r : raw) {
    // Rounded outwards: x 10.4 with width 5.2 becomes 10 to 16.
    float x0 = std::max(std::floor(r.x), 0.0f), y0 = std::max(std::floor(r.y), 0.0f);
    float x1 = std::min(std::ceil(r.x + r.width), W), y1 = std::min(std::ceil(r.y + r.height), H);
    float w = std::max(x1 - x0, 0.0f), h = std::max(y1 - y0, 0.0f);
    if (!(w > 0) || !(h > 0)) continue;
    out.push_back(Rect{x0, y0, w, h});
    area += static_cast<double>(w) * h;
  }
  // On 800×600, damage of 240000 square pixels or more asks for a full frame.
  if (out.empty() || area >= 0.5 * static_cast<double>(W) * H) return std::nullopt;
  return out;
}

std::vector<Rect> full_frame_damage(const std::vector<HitRegion>& previous,
                                    const std::vector<HitRegion>& current,
                                    const std::vector<InteractionPair>& pairs, bool force_full,
                                    std::uint32_t width, std::uint32_t height) {
  if (force_full || previous.size() != current.size()) return {};
  // When no pair names a widget, out stays empty, which also reads as the whole buffer.
  std::vector<Rect> out;
  auto add = [&](std::optional<std::uint64_t> idx) {
    if (!idx) return;
    // Both the old and the new region are added, so either place gets repainted.
    if (const auto* r = find_region(previous, *idx)) out.push_back(r->hit_rect);
    if (const auto* r = find_region(current, *idx)) out.push_back(r->hit_rect);
  };
  for (const auto& p : pairs) {
    add(p.drawn);
    add(p.current);
  }
  // Regions are matched by position; the counts are equal here.
  for (std::size_t i = 0; i < previous.size(); ++i) {
    const auto &a = previous[i].rect, &b = current[i].rect;
    if (differs(a.x, b.x) || differs(a.y, b.y) || differs(a.width, b.width) ||
        differs(a.height, b.height))
      return {};
  }
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  double area = 0;
  for (auto& r : out) {
    // Each rectangle grows one pixel on every side, then is clamped to the buffer.
    r = Rect{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
    r.x = std::max(r.x, 0.0f);
    r.y = std::max(r.y, 0.0f);
    r.width = std::min(r.width, W - r.x);
    r.height = std::min(r.height, H - r.y);
    area += static_cast<double>(r.width) * r.height;
  }
  // Unlike interaction_damage, exactly half the buffer still counts as partial.
  if (area > 0.5 * static_cast<double>(W) * H) return {};
  return out;
}

}  // namespace fenra
