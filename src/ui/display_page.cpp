/*
 * Builds the display page as a scrolling column: brightness, night light with its temperature, the
 * rotation choice, a link to the accessibility page and the screen sleep delay. Slider positions
 * come from the slider mappings, and slider changes become messages through the shared callbacks.
 * The rotation ComboState is built once and used for both the field in the column and the popup
 * list. That popup is stacked above the scrolling column only while the combo is open.
 */
#include "ui/display_page.h"

#include <cmath>
#include <string>
#include <utility>

#include "ui/page_table.h"
#include "fenra/combo_state.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_icon_names.h"
#include "ui/callbacks.h"
#include "ui/slider_mappings.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// The query, selection and open flag are copied from State. The items follow ROTATION_OPTION_KEYS
// in order, so a chosen index is the index Msg::SelectRotation expects.
fenra::ComboState rotation_spec(const State& state) {
  auto spec =
      page_combo(tr("display.rotation"), Msg::ToggleRotationMenu{}, Msg::CloseRotationMenu{});
  spec.query = state.rotation_combo.query;
  spec.selected = state.rotation_combo.selected;
  spec.open = state.rotation_menu_open;
  for (const char* key : ROTATION_OPTION_KEYS) spec.items.push_back(tr(key));
  spec.on_select = rotation_callback();
  return spec;
}

}  // namespace

// Fills every layout field; the label, the toggle and dismiss messages and the close label come
// from the caller or the translations.
fenra::ComboState page_combo(std::string label, Msg toggle, Msg dismiss) {
  fenra::ComboState spec;
  spec.label = std::move(label);
  spec.toggle_message = message(std::move(toggle));
  spec.dismiss_message = message(std::move(dismiss));
  spec.dismiss_label = tr("common.close");
  spec.id = COMBO_TRIGGER_ID;
  spec.max_chips = 4;
  spec.popup_offset = 4;
  spec.popup_width = 320;
  spec.popup_height = 280;
  return spec;
}

long brightness_percent(float brightness) {
  // For example, 0.125 gives 12.5, which rounds to 12, and 0.375 gives 37.5, which rounds to 38.
  const float pct = brightness * 100.0f;
  // The default rounding mode: to nearest, halves to even.
  return std::lrint(pct);
}

fenra::Element display_page(const State& state) {
  const auto palette = fenra::active_palette();
  auto page = titled_page_column(Page::Display);
  // The same label text is shown above the slider and is also handed to the slider itself.
  const auto brightness =
      tr("display.brightness", {{"pct", std::to_string(brightness_percent(state.brightness))}});
  page.children.emplace_back(value_label(brightness));
  page.children.emplace_back(
      page_slider(brightness_position(state.brightness), brightness, brightness_callback()));
  page.children.emplace_back(page_divider());

  Element::Switch night;
  night.label = tr("display.night_light");
  night.on = state.night_light_enabled;
  night.message = message(Msg::ToggleNightLight{});
  page.children.emplace_back(std::move(night));
  // The temperature label and slider exist only while night light is on.
  if (state.night_light_enabled) {
    const auto temperature =
        tr("display.night_light_temp", {{"k", std::to_string(state.night_light_temperature)}});
    page.children.emplace_back(value_label(temperature));
    page.children.emplace_back(page_slider(night_light_position(state.night_light_temperature),
                                           temperature, slider_callback(night_light_msg)));
  }
  page.children.emplace_back(page_divider());

  const auto spec = rotation_spec(state);
  page.children.emplace_back(fenra::combo_box(spec));
  page.children.emplace_back(page_divider());

  auto link =
      inline_row(tr("display.scale_link"), std::nullopt, Msg::Navigate{Page::Accessibility});
  link = with_chevron(with_icon(std::move(link), icon::kMagnifier));
  page.children.emplace_back(std::move(link));
  page.children.emplace_back(page_divider());

  // A delay of 0 shows "never"; any other delay is shown in whole minutes by integer division, so
  // 90 s shows 1 minute and 30 s shows 0.
  const std::string sleep =
      state.screen_sleep_s == 0
          ? tr("common.never")
          : tr("common.minutes", {{"n", std::to_string(state.screen_sleep_s / 60)}});
  const auto sleep_label = tr("display.sleep", {{"val", sleep}});
  page.children.emplace_back(value_label(sleep_label));
  page.children.emplace_back(page_slider(screen_sleep_position(state.screen_sleep_s), sleep_label,
                                         slider_callback(screen_sleep_msg)));
  page.children.emplace_back(flexible_spacer());
  // With the text scale raised the screen sleep slider lies below a laptop's window: the page
  // scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));

  // The scrolling column goes in first, so the popup, when present, is drawn above it across the
  // whole page.
  Element::Stack stack;
  stack.children.push_back(stretched(std::move(scroll)));
  if (auto popup = fenra::combo_popup_list(spec))
    stack.children.push_back(stretched(std::move(*popup)));
  (void)palette;
  return stack;
}

}  // namespace talvio
