// Monitors: choosing a monitor and changing its scale, mode, place and power, and the display
// mode. Changes go to the compositor through output jobs; the list shown is replaced by each
// listing a job reports, so the only local edits are what the page must show at once. A
// screen's scale and power and the display mode follow the rule of device settings
// (app/device_settings.h): one write of each on its way, its job's last listing as its answer.

#include <algorithm>

#include "app/device_settings.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/output_rules.h"

namespace talvio {
namespace {

Output* find_output(State& s, const std::string& connector) {
  auto it = std::find_if(s.outputs.begin(), s.outputs.end(),
                         [&](const Output& o) { return o.connector == connector; });
  return it == s.outputs.end() ? nullptr : &*it;
}

Output* selected(State& s) {
  return s.selected_output ? find_output(s, *s.selected_output) : nullptr;
}

}  // namespace

void handle(State& s, Msg::SelectOutput m, const Clock&) {
  if (s.selected_output == m.connector)
    s.selected_output.reset();
  else
    s.selected_output = m.connector;
  s.output_scale_preview.reset();
  s.mode_combo = fenra::ComboState{};
  s.mode_menu_open = false;
  // A closed monitor keeps no chosen mode; an opened one shows its current mode as chosen.
  if (!s.selected_output) return;
  if (const Output* o = find_output(s, m.connector)) {
    auto it = std::find(o->modes.begin(), o->modes.end(), o->current_mode);
    if (it != o->modes.end())
      fenra::combo_add_id(s.mode_combo, static_cast<std::uint64_t>(it - o->modes.begin()));
  }
}

void handle(State& s, Msg::SetDisplayMode m, const Clock&) {
  ask_setting(s, {SettingKind::DisplayMode}, m.extend);
}

void handle(State& s, Msg::ToggleOutputAutoScale, const Clock&) {
  Output* o = selected(s);
  if (!o) return;
  double scale = 0.0;
  if (o->scale <= 0.0) scale = o->scale_applied > 0.0 ? o->scale_applied : o->auto_scale;
  ask_setting(s, {SettingKind::OutputScale, o->connector}, scale);
}

void handle(State& s, Msg::PreviewOutputScale m, const Clock&) {
  s.output_scale_preview = m.scale;
}

void handle(State& s, Msg::SetOutputScale m, const Clock&) {
  s.output_scale_preview.reset();
  if (!s.selected_output) return;
  const double scale = static_cast<double>(m.scale);
  if (selected(s)) {
    ask_setting(s, {SettingKind::OutputScale, *s.selected_output}, scale);
  } else {
    // No longer listed: nothing to show, the compositor is asked all the same.
    spawn_output_scale_job(s, *s.selected_output, scale);
  }
}

void handle(State& s, Msg::ToggleModeMenu, const Clock&) {
  s.mode_menu_open = !s.mode_menu_open;
}

void handle(State& s, Msg::SelectOutputMode m, const Clock&) {
  s.mode_combo.selected.clear();
  fenra::combo_add_id(s.mode_combo, static_cast<std::uint64_t>(m.index));
  s.mode_menu_open = false;
  const Output* o = selected(s);
  if (!o || m.index >= o->modes.size()) return;
  spawn_output_mode_job(s, o->connector, o->modes[m.index]);
}

void handle(State& s, Msg::CloseModeMenu, const Clock&) {
  s.mode_menu_open = false;
}

void handle(State& s, Msg::PlaceOutput m, const Clock&) {
  if (!s.selected_output) return;
  auto primary =
      std::find_if(s.outputs.begin(), s.outputs.end(), [](const Output& o) { return o.primary; });
  if (primary == s.outputs.end() || !primary->logical_size) return;
  const Output* o = selected(s);
  if (!o || !o->logical_size) return;
  // Placed against a primary monitor taken to stand at the origin.
  const auto place = placement_beside(*primary->logical_size, *o->logical_size, m.side);
  if (!place) return;
  const auto [x, y] = *place;
  spawn_output_position_job(s, o->connector, x, y);
}

void handle(State& s, Msg::SetOutputEnabled m, const Clock&) {
  if (!s.selected_output) return;
  // The last lit screen stays on, whether or not it is the primary one; a screen whose
  // switch-off is on its way, or in doubt since no listing has shown it, already counts as dark.
  if (!m.enabled && !another_output_enabled(s.outputs, *s.selected_output, screens_going_dark(s)))
    return;
  if (!selected(s)) {
    spawn_output_enabled_job(s, *s.selected_output, m.enabled);
    return;
  }
  // The switch keeps showing the listed state until the job's listing comes.
  ask_setting(s, {SettingKind::OutputEnabled, *s.selected_output}, m.enabled);
}

}  // namespace talvio
