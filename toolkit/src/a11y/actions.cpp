#include "a11y/actions.h"

#include <algorithm>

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
        if (!s->on_change || !*s->on_change || !number) return {};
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
  }
  return {};
}

}  // namespace fenra
