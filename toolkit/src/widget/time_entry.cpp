#include "fenra/time_entry.h"

#include <utility>

#include "fenra/icon_names.h"
#include "fenra/icons.h"
#include "fenra/theme.h"
#include "widget/date_labels.h"

namespace fenra {

namespace {

constexpr std::int64_t kDay = 86400;

// Every value a field of a time holds, 00 to 59 (an hour's among them).
const FieldTexts& time_field_values() {
  static const FieldTexts values = [] {
    std::vector<std::string> v;
    for (char tens = '0'; tens <= '5'; ++tens)
      for (char ones = '0'; ones <= '9'; ++ones) v.push_back({tens, ones});
    return std::make_shared<const std::vector<std::string>>(std::move(v));
  }();
  return values;
}

// A size that follows the viewport's shorter side, 412 px being the reference.
Length responsive(float n) {
  return Length::percent_min(n / 412.0f * 100.0f).clamped(0.7f * n, 1.5f * n);
}

Element::Button glyph_or_icon(std::string_view icon, std::string_view glyph, std::uint32_t px) {
  Element::Button b;
  if (auto img = load_tinted_icon(icon, px, active_palette().text_primary); img && img->pixels) {
    const auto w = img->width, h = img->height;
    b.content = Element::IconContent{std::move(*img), w, h};
    b.icon_size = Length::px(static_cast<float>(px));
  } else {
    b.content = std::string(glyph);
  }
  b.style = ButtonStyle::Flat;
  b.focusable = true;
  b.cursor = kDefaultCursor;
  return b;
}

}  // namespace

Element::Button icon_or_glyph_button(std::string_view icon, std::string_view glyph) {
  return glyph_or_icon(icon, glyph, 18);
}

Element::Button spinner_arrow_button(std::string_view icon, std::string_view glyph) {
  auto b = glyph_or_icon(icon, glyph, 16);
  b.repeat = true;
  return b;
}

TimeOfDay step_time(TimeOfDay t, std::int64_t step) {
  const std::int64_t s = t.hour * 3600 + t.minute * 60 + t.second;
  std::int64_t r = (s + step % kDay) % kDay;
  if (r < 0) r += kDay;
  return TimeOfDay{static_cast<std::uint8_t>(r / 3600), static_cast<std::uint8_t>(r % 3600 / 60),
                   static_cast<std::uint8_t>(r % 60)};
}

std::optional<TimeOfDay> parse_hour(bool twelve_hour, TimeOfDay current, std::string_view text) {
  const auto v = parse_clamped_digits(text, twelve_hour ? 12 : 23);
  if (!v) return std::nullopt;
  auto out = current;
  const auto value = static_cast<std::uint8_t>(*v);
  const bool pm = current.hour >= 12;
  if (!twelve_hour) {
    out.hour = value;
  } else if (value == 12) {
    out.hour = pm ? 12 : 0;
  } else if (!pm) {
    out.hour = value;
  } else {
    out.hour = static_cast<std::uint8_t>(value <= 10 ? value + 12 : 23);
  }
  return out;
}

std::optional<TimeOfDay> parse_minute(TimeOfDay current, std::string_view text) {
  const auto v = parse_clamped_digits(text, 59);
  if (!v) return std::nullopt;
  auto out = current;
  out.minute = static_cast<std::uint8_t>(*v);
  return out;
}

Element time_field(TimeChangeCallback on_change, TimeOfDay current, std::string text,
                   TimeParser parser, std::optional<std::string> label) {
  if (!on_change) {
    Element::Text t;
    t.text = std::move(text);
    t.color = active_palette().text_primary;
    t.size = responsive(28);
    t.ellipsis = true;
    t.align = TextAlign::Center;
    return t;
  }
  Element::TextField f;
  f.text = std::move(text);
  f.bare = true;
  f.select_all_on_focus = true;
  f.align = TextAlign::Center;
  // Two digits' width at this text size: layout widens the field as far as a raised text scale
  // draws them larger.
  f.width = responsive(72);
  f.text_size = responsive(28);
  // Where the box is too narrow for two digits at the raised size, the field draws them at the
  // size at which any value of a time fits: the hour and the minute beside it, in boxes alike,
  // keep one size, which stepping or typing a value does not change.
  f.sized_for = time_field_values();
  f.label = std::move(label);
  // The field keeps the time it was built with: text that does not parse re-sends it.
  f.on_change = make_text_callback(
      [on_change = std::move(on_change), current, parser = std::move(parser)](std::string typed) {
        const auto t = parser ? parser(typed) : std::nullopt;
        return (*on_change)(t.value_or(current));
      });
  return f;
}

Element::Column spinner_column(const TimeChangeCallback& on_change, TimeOfDay current,
                               Element field, std::int64_t up_step, std::int64_t down_step,
                               SpinnerLabels labels) {
  auto up = spinner_arrow_button(icon_names::kUpSimple, "\u25b2");
  auto down = spinner_arrow_button(icon_names::kDownSimple, "\u25bc");
  up.label = std::move(labels.up);
  down.label = std::move(labels.down);
  if (on_change) {
    up.message = (*on_change)(step_time(current, up_step));
    down.message = (*on_change)(step_time(current, down_step));
  }
  Element::Column c;
  c.spacing = Length::px(4);
  c.padding = Length::px(0);
  c.center_horizontal = true;
  c.shrink = true;
  c.children.emplace_back(std::move(up));
  c.children.emplace_back(std::move(field));
  c.children.emplace_back(std::move(down));
  return c;
}

}  // namespace fenra
