/*
 * Builds the monitors page from State.outputs. With no outputs it shows a notice. With two or more
 * it adds an extend or mirror choice and, when extending, one button per monitor in position
 * order. A row follows for each monitor, and the selected one's settings panel is inserted right
 * below its row. The whole column scrolls and sits in a stack with the resolution combo's popup
 * list, which is layered above the scrolled page.
 */
#include "ui/monitors_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/page_table.h"
#include "fenra/choice_group.h"
#include "fenra/combo_state.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "system/device_facts.h"
#include "system/output_rules.h"
#include "app/device_settings.h"
#include "ui/callbacks.h"
#include "ui/display_page.h"
#include "ui/percent.h"
#include "ui/slider_mappings.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// How faded a control that takes no tap is drawn.
constexpr float kInsensitiveOpacity = 0.5f;

// Each label's index is the side number that current_side returns and Msg::PlaceOutput carries: 0
// left, 1 right, 2 above, 3 below.
constexpr std::array<const char*, 4> kSideKeys = {"monitors.place_left", "monitors.place_right",
                                                  "monitors.place_above", "monitors.place_below"};

// A screen's button: named by the screen's name, which a long model name makes wider than its
// share of the row; it keeps its "...", as the screen's row below names it whole.
Element::Button screen_button(std::string label, Msg msg, bool current) {
  Element::Button b;
  b.content = std::move(label);
  b.message = message(std::move(msg));
  // The selected screen's button is drawn in the primary style and the rest in the secondary
  // style.
  b.style = current ? fenra::ButtonStyle::Primary : fenra::ButtonStyle::Secondary;
  return b;
}

// Query, highlighted item and open flag come from State. The items are the output's modes in
// listing order, so item indices follow output.modes.
fenra::ComboState mode_spec(const State& state, const Output& output) {
  auto spec = page_combo(tr("monitors.resolution"), Msg::ToggleModeMenu{}, Msg::CloseModeMenu{});
  spec.query = state.mode_combo.query;
  spec.selected = state.mode_combo.selected;
  spec.open = state.mode_menu_open;
  for (const auto& mode : output.modes) spec.items.push_back(format_mode_label(mode));
  spec.on_select = output_mode_callback();
  return spec;
}

// primary_h is passed in, so current_side can tell right from below without scanning the outputs
// again.
Element output_settings(const State& state, const Output& output, const fenra::ComboState& spec,
                        std::int32_t primary_h) {
  auto column = page_column(8, 12);
  Element::Switch automatic;
  automatic.label =
      tr("monitors.scale_auto", {{"pct", std::to_string(whole_percent_of(output.auto_scale))}});
  automatic.label_is_value = true;
  // A scale of zero or below means automatic. The switch is then on, and the manual label and
  // slider are left out.
  automatic.on = output.scale <= 0;
  automatic.message = message(Msg::ToggleOutputAutoScale{});
  column.children.emplace_back(std::move(automatic));
  if (output.scale > 0) {
    // While a preview value exists it is shown instead of the applied scale. The slider takes
    // separate callbacks for previewing and for committing the scale.
    const float shown = state.output_scale_preview.value_or(static_cast<float>(output.scale));
    const auto scale = tr("monitors.scale", {{"pct", std::to_string(whole_percent_of(shown))}});
    column.children.emplace_back(value_label(scale));
    column.children.emplace_back(page_slider(scale_position(shown), scale,
                                             slider_callback(preview_output_scale_msg),
                                             slider_callback(output_scale_msg)));
  }
  column.children.emplace_back(fenra::combo_box(spec));
  // Placement and the on/off switch appear only when extending, and never for the primary output,
  // against which the sides are measured.
  if (state.extend_displays && !output.primary) {
    column.children.emplace_back(section_label(tr("monitors.placement")));
    const auto side = current_side(output, primary_h);
    std::vector<fenra::Choice> sides;
    for (std::uint8_t s = 0; s < kSideKeys.size(); ++s)
      sides.push_back({tr(kSideKeys[s]), message(Msg::PlaceOutput{s}), s == side});
    column.children.emplace_back(fenra::choice_group(std::move(sides), 6));
    Element::Switch enabled;
    enabled.label = tr("monitors.enabled");
    enabled.on = output.enabled;
    // The last lit screen cannot be switched off: its switch takes no tap and is drawn
    // insensitive, so it does not look like one that acts. A screen whose switch-off is on its
    // way, or in doubt since no listing has shown it, counts as dark already.
    if (!output.enabled ||
        another_output_enabled(state.outputs, output.connector, screens_going_dark(state))) {
      enabled.message = message(Msg::SetOutputEnabled{!output.enabled});
      column.children.emplace_back(std::move(enabled));
    } else {
      Element::Container insensitive;
      insensitive.disabled = true;
      insensitive.opacity = kInsensitiveOpacity;
      insensitive.child = Element(std::move(enabled));
      column.children.emplace_back(std::move(insensitive));
    }
  }
  return column;
}

}  // namespace

std::string monitor_name(const Output& output) {
  // For example, model "Panel" on connector "DP-1" gives "Panel (DP-1)", and an empty model gives
  // "DP-1".
  if (output.model.empty()) return output.connector;
  return output.model + " (" + output.connector + ")";
}

std::vector<const Output*> sort_outputs_by_position(const std::vector<Output>& outputs) {
  std::vector<const Output*> sorted;
  for (const auto& o : outputs) sorted.push_back(&o);
  // A missing position compares as the pair of INT32_MAX values, so it sorts after every placed
  // output. Pairs compare by x, then by y, and stable_sort keeps the list order on ties. The
  // pointers point into outputs and stay valid only while that vector is unchanged.
  constexpr auto kLast = std::numeric_limits<std::int32_t>::max();
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Output* a, const Output* b) {
    return a->position.value_or(std::pair{kLast, kLast}) <
           b->position.value_or(std::pair{kLast, kLast});
  });
  return sorted;
}

std::int32_t primary_height(const std::vector<Output>& outputs) {
  for (const auto& o : outputs) {
    if (!o.primary) continue;
    // Only the first primary output counts. If it has no logical size, the result is 1, and later
    // primaries are not consulted.
    return o.logical_size ? o.logical_size->second : 1;
  }
  return 1;
}

std::uint8_t current_side(const Output& output, std::int32_t primary_h) {
  // The tests run in order. A negative x means left even if y is also negative; then a negative y
  // means above; a y within the primary's height means right; anything lower means below. With
  // primary_h 1080: (1920, 0) gives 1, (0, 1080) gives 3, and (-1280, -200) gives 0. An output
  // without a position counts as right.
  if (!output.position) return 1;
  const auto [x, y] = *output.position;
  if (x < 0) return 0;
  if (y < 0) return 2;
  if (y < primary_h) return 1;
  return 3;
}

fenra::Element monitors_page(const State& state) {
  auto page = titled_page_column(Page::Monitors);
  if (state.outputs.empty()) {
    page.children.emplace_back(
        section_label(tr(state.outputs_busy ? "monitors.scanning" : "monitors.none_found")));
    page.children.emplace_back(flexible_spacer());
    return page;
  }

  // The selection is matched by connector. If the stored connector matches no output, no settings
  // panel or combo is built.
  const Output* selected = nullptr;
  for (const auto& o : state.outputs) {
    if (state.selected_output && *state.selected_output == o.connector) {
      selected = &o;
      break;
    }
  }

  // The mode choice and the screen buttons need at least two outputs. With one output, only its
  // row appears.
  if (state.outputs.size() >= 2) {
    page.children.emplace_back(section_label(tr("monitors.mode")));
    page.children.emplace_back(fenra::choice_group(
        {{tr("monitors.extend"), message(Msg::SetDisplayMode{true}), state.extend_displays},
         {tr("monitors.mirror"), message(Msg::SetDisplayMode{false}), !state.extend_displays}},
        6));
    page.children.emplace_back(page_divider());
    if (state.extend_displays) {
      auto buttons = page_row(6);
      for (const auto* o : sort_outputs_by_position(state.outputs)) {
        buttons.children.emplace_back(
            screen_button(monitor_name(*o), Msg::SelectOutput{o->connector}, o == selected));
      }
      page.children.emplace_back(std::move(buttons));
      page.children.emplace_back(page_divider());
    }
  }

  // spec is built once and shared: the settings panel draws the combo box from it, and the stack
  // below adds its popup from the same state.
  std::optional<fenra::ComboState> spec;
  if (selected) spec = mode_spec(state, *selected);
  const auto primary_h = primary_height(state.outputs);
  // Rows follow the list order of state.outputs, not the positional order used for the buttons.
  for (const auto& o : state.outputs) {
    Element::ListItem row;
    row.title = monitor_name(o);
    // The name tells two screens apart (two of one model differ only in their connector at the
    // end): shown whole, never shortened.
    row.title_is_value = true;
    row.subtitle = format_mode_label(o.current_mode);
    row.wrap_subtitle = true;
    if (o.primary) {
      row.detail = tr("monitors.primary");
    } else if (!o.enabled) {
      row.detail = tr("monitors.disabled");
    }
    row.message = message(Msg::SelectOutput{o.connector});
    page.children.emplace_back(std::move(row));
    // spec always holds a value here, because it was built whenever selected is non-null.
    if (&o == selected) page.children.emplace_back(output_settings(state, o, *spec, primary_h));
  }
  page.children.emplace_back(flexible_spacer());

  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  Element::Stack stack;
  stack.children.push_back(stretched(std::move(scroll)));
  if (spec) {
    // The popup is pushed after the scroll, so it is drawn above it, and only when
    // combo_popup_list returns one.
    if (auto popup = fenra::combo_popup_list(*spec)) stack.children.push_back(stretched(*popup));
  }
  return stack;
}

}  // namespace talvio
