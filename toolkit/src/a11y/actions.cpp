#include "a11y/actions.h"

#include <algorithm>
#include <cmath>

namespace fenra {

A11yEffect a11y_effect(const HitRegion& region, const A11yActionRequest& request) {
  const auto& kind = region.interaction.kind;
  switch (request.action) {
    case A11yAction::Click: {
      Message m = outcome_message(region.interaction);
      if (!m) return {};
      return {A11yEffect::Send{std::move(m)}};
    }
    case A11yAction::Focus:
      return {A11yEffect::Focus{region.widget_index}};
    case A11yAction::Increment:
    case A11yAction::Decrement: {
      const auto* s = std::get_if<Interaction::Slider>(&kind);
      if (!s || !s->on_change || !*s->on_change) return {};
      float step = request.action == A11yAction::Increment ? 0.05f : -0.05f;
      float v = std::clamp(s->value + step, 0.0f, 1.0f);
      return {A11yEffect::Send{(*s->on_change)(v)}};
    }
    case A11yAction::SetValue: {
      if (const auto* s = std::get_if<Interaction::Slider>(&kind)) {
        const auto* number = std::get_if<double>(&request.data);
        // NaN would pass the clamp untouched and reach the slider as its value.
        if (!s->on_change || !*s->on_change || !number || !std::isfinite(*number)) return {};
        float v = std::clamp(static_cast<float>(*number), 0.0f, 1.0f);
        return {A11yEffect::Send{(*s->on_change)(v)}};
      }
      if (std::holds_alternative<Interaction::TextEdit>(kind)) {
        const auto* text = std::get_if<std::string>(&request.data);
        if (!text) return {};
        Message m = text_changed_message(region.interaction, *text);
        if (!m) return {};
        return {A11yEffect::Send{std::move(m)}};
      }
      return {};
    }
    case A11yAction::ScrollUp:
    case A11yAction::ScrollDown:
    case A11yAction::ScrollLeft:
    case A11yAction::ScrollRight:
    case A11yAction::ScrollIntoView:
      return {};
  }
  return {};
}

std::optional<A11yScroll> a11y_scroll(
    A11yAction action, const std::vector<ScrollRegion>& areas,
    const std::map<std::uint64_t, std::pair<float, float>>& offsets,
    const std::optional<Rect>& region, float scale) {
  auto offset_of = [&](const ScrollRegion& a) {
    auto it = offsets.find(a.widget_index);
    return it == offsets.end() ? std::pair<float, float>{0, 0} : it->second;
  };
  auto floor0 = [](std::pair<float, float> o) {
    return std::pair<float, float>{std::max(o.first, 0.0f), std::max(o.second, 0.0f)};
  };
  const float step = 80.0f * (scale > 0 ? scale : 1.0f);
  float dx = 0, dy = 0;
  switch (action) {
    case A11yAction::ScrollUp:
      dy = -step;
      break;
    case A11yAction::ScrollDown:
      dy = step;
      break;
    case A11yAction::ScrollLeft:
      dx = -step;
      break;
    case A11yAction::ScrollRight:
      dx = step;
      break;
    case A11yAction::ScrollIntoView: {
      if (!region) return std::nullopt;
      const Rect& r = *region;
      const ScrollRegion* area = nullptr;
      for (const auto& a : areas)
        if (r.x + 1 >= a.rect.x && r.x + 1 <= a.rect.x + a.rect.width && r.y + 1 >= a.rect.y &&
            r.y + 1 <= a.rect.y + a.rect.height)
          area = &a;
      if (!area) return std::nullopt;
      auto [ox, oy] = offset_of(*area);
      const Rect& a = area->rect;
      if (r.y < a.y) oy -= a.y - r.y;
      if (r.y + r.height > a.y + a.height) oy += (r.y + r.height) - (a.y + a.height);
      if (r.x < a.x) ox -= a.x - r.x;
      if (r.x + r.width > a.x + a.width) ox += (r.x + r.width) - (a.x + a.width);
      return A11yScroll{area->widget_index, floor0({ox, oy})};
    }
    default:
      return std::nullopt;
  }
  if (areas.empty()) return std::nullopt;
  const ScrollRegion& last = areas.back();
  auto [ox, oy] = offset_of(last);
  return A11yScroll{last.widget_index, floor0({ox + dx, oy + dy})};
}

}  // namespace fenra
