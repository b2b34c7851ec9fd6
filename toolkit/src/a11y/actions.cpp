/*
 * Turns assistive-technology action requests into what the loop should do, without acting itself.
 * a11y_effect maps a request on a hit region to a message to send or a widget to focus.
 * a11y_text_outcome works out a text field's new content and clipboard text for range edits.
 * a11y_scroll picks a scroll area and its new offset. Every slider change goes through
 * slider_moved, so a release commit can follow it.
 */
#include "a11y/actions.h"

#include <algorithm>
#include <cmath>

#include "a11y/atspi_model.h"
#include "input/text_editing/field_limit.h"
#include "input/keyboard/nav.h"

namespace fenra {

namespace {

// A slider moved to `v` and let go there: its change message, then its release message.
A11yEffect slider_moved(const Interaction::Slider& s, float v) {
  A11yEffect::Send send{(*s.on_change)(v)};
  // The release message is added only when the slider has a callable one; a slider that applies
  // values on change sends a single message.
  if (s.on_second && *s.on_second) send.commit = (*s.on_second)(v);
  return {std::move(send)};
}

}  // namespace

A11yEffect a11y_effect(const HitRegion& region, const A11yActionRequest& request) {
  const auto& kind = region.interaction.kind;
  // A control inside a disabled container is published as not sensitive; it must not act either.
  if (region.disabled && request.action != A11yAction::Focus) return {};
  switch (request.action) {
    case A11yAction::Click: {
      // An empty tap message means the region does nothing when tapped, so nothing is sent.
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
      // Each step is 0.05 of the 0..1 range: from 0.98 an increment gives 1.03, clamped to 1.0;
      // from 0.0 a decrement stays at 0.0.
      float step = request.action == A11yAction::Increment ? 0.05f : -0.05f;
      return slider_moved(*s, std::clamp(s->value + step, 0.0f, 1.0f));
    }
    case A11yAction::SetValue: {
      if (const auto* s = std::get_if<Interaction::Slider>(&kind)) {
        const auto* number = std::get_if<double>(&request.data);
        // NaN would pass the clamp untouched and reach the slider as its value.
        if (!s->on_change || !*s->on_change || !number || !std::isfinite(*number)) return {};
        // The number is narrowed to float before clamping, so 2.5 becomes 1.0 and -3 becomes 0.0.
        return slider_moved(*s, std::clamp(static_cast<float>(*number), 0.0f, 1.0f));
      }
      if (std::holds_alternative<Interaction::TextEdit>(kind)) {
        const auto* text = std::get_if<std::string>(&request.data);
        if (!text) return {};
        // The requested text is cut to the field limit before it becomes the field's change
        // message.
        Message m =
            text_changed_message(region.interaction, std::string(fit_text(*text, kTextFieldLimit)));
        if (!m) return {};
        return {A11yEffect::Send{std::move(m)}};
      }
      return {};
    }
    // Scroll requests are answered by a11y_scroll and text edits by a11y_text_outcome; here they
    // have no effect.
    case A11yAction::ScrollUp:
    case A11yAction::ScrollDown:
    case A11yAction::ScrollLeft:
    case A11yAction::ScrollRight:
    case A11yAction::ScrollIntoView:
    case A11yAction::ReplaceText:
    case A11yAction::CopyText:
    case A11yAction::CutText:
    case A11yAction::PasteText:
      return {};
  }
  return {};
}

A11yTextOutcome a11y_text_outcome(const std::string& current, bool password,
                                  const A11yActionRequest& request, const std::string& clipboard) {
  const auto* range = std::get_if<A11yTextRange>(&request.data);
  if (!range) return {};
  const auto n = static_cast<std::int32_t>(utf8_length(current));
  const std::int32_t start = std::clamp(range->start, 0, n);
  // An end below 0 reaches the end of the text; an end before start becomes start, so the range is
  // empty, never reversed. For a 5-character text, 7..3 becomes 5..5.
  const std::int32_t end = range->end < 0 ? n : std::clamp(range->end, start, n);
  const std::size_t b0 = utf8_offset(current, static_cast<std::size_t>(start));
  const std::size_t b1 = utf8_offset(current, static_cast<std::size_t>(end));
  auto replaced = [&](const std::string& with) {
    return current.substr(0, b0) + with + current.substr(b1);
  };
  const bool range_empty = end <= start;
  // Inserted text is cut to what the field has room for.
  const std::size_t room = field_room(current.size() - (b1 - b0));
  switch (request.action) {
    case A11yAction::ReplaceText: {
      const auto with = fit_text(range->text, room);
      // Empty text over an empty range changes nothing; empty text over a non-empty range deletes
      // it.
      if (range_empty && with.empty()) return {};
      return {replaced(std::string(with)), std::nullopt};
    }
    case A11yAction::PasteText: {
      // Paste inserts at the range start and removes nothing, so its room is counted against the
      // whole current text.
      const auto pasted = fit_text(clipboard, field_room(current.size()));
      if (pasted.empty()) return {};
      return {current.substr(0, b0) + std::string(pasted) + current.substr(b0), std::nullopt};
    }
    case A11yAction::CopyText:
      if (password || range_empty) return {};
      return {std::nullopt, current.substr(b0, b1 - b0)};
    case A11yAction::CutText:
      if (password || range_empty) return {};
      return {replaced({}), current.substr(b0, b1 - b0)};
    default:
      return {};
  }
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
  // 80 logical pixels scaled into buffer pixels: scale 2 gives 160; a scale of 0 or less counts as
  // 1.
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
      auto shown = offset_showing(areas, offsets, *region);
      if (!shown) return std::nullopt;
      return A11yScroll{shown->area, shown->offset};
    }
    default:
      return std::nullopt;
  }
  // Directional scrolls always move the last area in the list; with no areas nothing scrolls.
  if (areas.empty()) return std::nullopt;
  const ScrollRegion& last = areas.back();
  auto [ox, oy] = offset_of(last);
  // An area with no recorded offset starts from (0, 0). At oy 50, scrolling up by 80 gives -30,
  // which is floored to 0; no upper bound is applied here.
  return A11yScroll{last.widget_index, floor0({ox + dx, oy + dy})};
}

}  // namespace fenra
