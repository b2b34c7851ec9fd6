/*
 * Builds the battery page from the state's battery readings, or only a notice when no battery is
 * present. The percentage picks a colour with battery_level_colour and sizes a two-part level bar.
 * Below that the page offers the power profiles from kPowerModes and two alert sliders labelled
 * through percent_or_never. It ends with the capacity share from battery_health_percent and the
 * power source, inside a scroll.
 */
#include "ui/battery_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "ui/page_table.h"
#include "fenra/choice_group.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/slider_mappings.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// Pairs a translation key with the profile name that is sent in SetPowerProfile and compared with
// state.power_profile to mark the selected choice.
struct PowerMode {
  const char* label_key;
  const char* profile;
};
constexpr std::array<PowerMode, 3> kPowerModes = {{
    {"battery.power_save", "power-saver"},
    {"battery.balanced", "balanced"},
    {"battery.performance", "performance"},
}};

Element::Text centred(Element::Text t) {
  t.align = fenra::TextAlign::Center;
  return t;
}

// One segment of the level bar, its width a share of the row's width.
Element::Container bar_segment(fenra::Color colour, float percent_of_width) {
  Element::Spacer fill;
  fill.height = fenra::Length::px(24);
  fill.width = fenra::Length::percent_width(percent_of_width);
  fill.flex = 1;
  Element::Container c;
  c.background = fenra::Paint::solid(colour);
  c.radii = fenra::CornerRadii::all(4);
  c.padding_top = c.padding_right = c.padding_bottom = c.padding_left = fenra::Length::px(0);
  c.child = Element(fill);
  return c;
}

// Wraps both plain message functions with slider_callback for the two alert sliders.
Element::Slider level_slider(float knob, Msg (*preview)(float), Msg (*commit)(float),
                             std::string label) {
  return page_slider(knob, std::move(label), slider_callback(preview), slider_callback(commit));
}

Element no_battery_page() {
  // One line under the title, set further from it than the charge's rows.
  auto page = titled_page_column(Page::Battery);
  page.spacing = fenra::Length::px(16);
  page.children.emplace_back(
      centred(text(tr("battery.none_detected"), 14, fenra::active_palette().text_secondary)));
  page.children.emplace_back(flexible_spacer());
  return page;
}

}  // namespace

std::string percent_or_never(std::uint32_t level) {
  // A level of 0 is shown as never rather than 0%.
  if (level == 0) return tr("common.never");
  return fmt::format("{}%", level);
}

std::string battery_duration(std::int64_t seconds) {
  // The magnitude, computed unsigned so that the most negative value has one too.
  const std::uint64_t a =
      seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
  // Both 5400 s and -5400 s give h 1 and m 30, so "1h 30m". Under an hour only minutes show, so 59
  // s gives "0m".
  const auto h = a / 3600;
  const auto m = (a - h * 3600) / 60;
  if (a < 3600) return fmt::format("{}m", m);
  return fmt::format("{}h {}m", h, m);
}

fenra::Color battery_level_colour(bool charging, std::uint32_t pct) {
  auto rgb = [](float r, float g, float b) { return fenra::Color{r / 255, g / 255, b / 255, 1}; };
  // Charging overrides the level. Otherwise 50 and above, 20 to 49, and below 20 each get their
  // own colour, so 35% while not charging takes the middle one.
  if (charging) return rgb(0, 122, 255);
  if (pct >= 50) return rgb(52, 199, 89);
  if (pct >= 20) return rgb(255, 149, 0);
  return rgb(255, 59, 48);
}

std::uint32_t battery_health_percent(std::uint64_t full, std::uint64_t design) {
  // A zero design capacity cannot be divided by, so it is reported as 100.
  if (design == 0) return 100;
  // Kernel files can hold any 64-bit figure: full × 100 is taken in 128 bits so that it
  // cannot wrap, and the share saturates instead of being cut to 32 bits.
  const unsigned __int128 pct = static_cast<unsigned __int128>(full) * 100u / design;
  return pct > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(pct);
}

fenra::Element battery_page(const State& state) {
  if (!state.battery_present) return no_battery_page();
  const auto palette = fenra::active_palette();
  // An unknown percentage counts as 0 for the text, the colour and the bar alike.
  const std::uint32_t pct = state.battery_percent.value_or(0);
  const auto level = battery_level_colour(state.battery_charging, pct);

  auto page = titled_page_column(Page::Battery);
  page.children.emplace_back(
      centred(value_text(fmt::format("{}%", pct), 56, palette.text_primary)));
  // Charging wins over the AC state, so the middle text shows only when plugged in and not
  // charging.
  const char* charge_key = state.battery_charging ? "battery.charging"
                           : state.ac_online      ? "battery.plugged_not_charging"
                                                  : "battery.on_battery";
  page.children.emplace_back(centred(value_text(tr(charge_key), 15, palette.text_secondary)));
  if (state.battery_time_estimate_s) {
    const auto s = *state.battery_time_estimate_s;
    // A positive estimate is time to empty; zero or negative is time to full, and battery_duration
    // drops the sign.
    const char* key = s > 0 ? "battery.until_empty" : "battery.until_full";
    page.children.emplace_back(
        centred(value_text(tr(key, {{"t", battery_duration(s)}}), 13, palette.text_secondary)));
  }

  const float f = static_cast<float>(pct) / 100.0f;
  auto bar = page_row(8);
  // The two segments split 80 percent of the width between the level and the rest: at 25%, that is
  // 20 and 60.
  bar.children.emplace_back(bar_segment(level, f * 80.0f));
  bar.children.emplace_back(bar_segment(palette.surface_alt, (1.0f - f) * 80.0f));
  page.children.emplace_back(std::move(bar));
  page.children.emplace_back(
      key_value_row(tr(state.battery_charging ? "battery.charging" : "common.used"),
                    fmt::format("{}%", pct), level));
  // The free share is held at 0 for a reported level above 100, so the unsigned subtraction cannot
  // wrap.
  page.children.emplace_back(key_value_row(
      tr("common.free"), fmt::format("{}%", pct > 100 ? 0 : 100 - pct), palette.surface_alt));

  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("battery.power_mode")));
  std::vector<fenra::Choice> modes;
  for (const auto& mode : kPowerModes)
    modes.push_back({tr(mode.label_key), message(Msg::SetPowerProfile{mode.profile}),
                     mode.profile == state.power_profile});
  page.children.emplace_back(fenra::choice_group(std::move(modes), 6));

  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("battery.alerts")));
  const auto warn_at =
      tr("battery.warn_at", {{"val", percent_or_never(state.battery_warn_percent)}});
  page.children.emplace_back(value_label(warn_at));
  page.children.emplace_back(level_slider(battery_warn_position(state.battery_warn_percent),
                                          preview_battery_warn_msg, battery_warn_msg, warn_at));
  const auto suspend_at =
      tr("battery.suspend_at", {{"val", percent_or_never(state.battery_suspend_percent)}});
  page.children.emplace_back(value_label(suspend_at));
  page.children.emplace_back(level_slider(battery_suspend_position(state.battery_suspend_percent),
                                          preview_battery_suspend_msg, battery_suspend_msg,
                                          suspend_at));
  page.children.emplace_back(text(tr("battery.suspend_hint"), 12, palette.text_secondary));

  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("battery.health")));
  // Health needs both capacities; with either one missing, a notice replaces the figure and the
  // bar.
  if (state.battery_design_capacity && state.battery_full_capacity) {
    const std::uint32_t cap =
        battery_health_percent(*state.battery_full_capacity, *state.battery_design_capacity);
    page.children.emplace_back(
        value_label(tr("battery.max_capacity", {{"pct", std::to_string(cap)}})));
    Element::ProgressBar health;
    health.color = palette.accent;
    // The bar stops at full when the full charge exceeds the design capacity, while the label
    // still shows the real share, such as 104%.
    health.fraction = std::min(static_cast<float>(cap) / 100.0f, 1.0f);
    page.children.emplace_back(health);
  } else {
    page.children.emplace_back(section_label(tr("battery.capacity_unavailable")));
  }
  // The cycle count row appears only when a count was read.
  if (state.battery_cycle_count) {
    page.children.emplace_back(value_label(
        tr("battery.cycle_count", {{"n", std::to_string(*state.battery_cycle_count)}})));
  }

  page.children.emplace_back(page_divider());
  page.children.emplace_back(
      value_label(tr(state.ac_online ? "battery.source_ac" : "battery.source_battery")));
  page.children.emplace_back(flexible_spacer());
  // Health and power source lie below a laptop's window: the page scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
