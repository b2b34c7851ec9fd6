// Sound, power and display: each handler stores the user's value in the state first and then,
// for a committing message, writes it to the system on this thread. The tools' answers are not
// looked at: the next snapshot shows what the system really took.

#include "app/state.h"
#include "app/update_handlers.h"
#include "system/audio.h"
#include "system/compositor_socket.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/power.h"

namespace talvio {

namespace {

void reread_audio_devices(State& state) {
  auto lists = list_audio_devices();
  state.sinks = std::move(lists.sinks);
  state.sources = std::move(lists.sources);
}

}  // namespace

void handle(State& state, Msg::SetBrightness m, const Clock&) {
  state.brightness = m.fraction;
  set_brightness(m.fraction);
}

void handle(State& state, Msg::SetVolume m, const Clock&) {
  state.volume = m.fraction;
  set_sink_volume(m.fraction);
}

void handle(State& state, Msg::ToggleMute, const Clock&) {
  state.muted = !state.muted;
  set_sink_mute(state.muted);
}

void handle(State& state, Msg::SetDefaultSink m, const Clock&) {
  set_default_audio_device(m.id);
  reread_audio_devices(state);
  std::tie(state.volume, state.muted) = sink_volume();
}

void handle(State& state, Msg::SetDefaultSource m, const Clock&) {
  set_default_audio_device(m.id);
  reread_audio_devices(state);
  std::tie(state.mic_volume, state.mic_muted) = source_volume();
}

void handle(State& state, Msg::SetMicVolume m, const Clock&) {
  state.mic_volume = m.fraction;
  set_source_volume(m.fraction);
}

void handle(State& state, Msg::ToggleMicMute, const Clock&) {
  state.mic_muted = !state.mic_muted;
  set_source_mute(state.mic_muted);
}

void handle(State& state, Msg::SetPowerProfile m, const Clock&) {
  set_power_profile(m.profile);
  state.power_profile = std::move(m.profile);
}

void handle(State& state, Msg::PreviewBatteryWarn m, const Clock&) {
  state.battery_warn_percent = m.percent;
}

void handle(State& state, Msg::SetBatteryWarn m, const Clock&) {
  state.battery_warn_percent = m.percent;
  set_power_policy("battery_warn_percent", m.percent);
}

void handle(State& state, Msg::PreviewBatterySuspend m, const Clock&) {
  state.battery_suspend_percent = m.percent;
}

void handle(State& state, Msg::SetBatterySuspend m, const Clock&) {
  state.battery_suspend_percent = m.percent;
  set_power_policy("battery_suspend_percent", m.percent);
}

void handle(State& state, Msg::ToggleNightLight, const Clock&) {
  state.night_light_enabled = !state.night_light_enabled;
  set_night_light(state.night_light_enabled);
}

void handle(State& state, Msg::SetNightLightTemperature m, const Clock&) {
  state.night_light_temperature = m.kelvin;
  set_night_light_temperature(m.kelvin);
}

void handle(State& state, Msg::PreviewTextScale m, const Clock&) {
  state.text_scale = m.factor;
}

void handle(State& state, Msg::SetTextScale m, const Clock&) {
  state.text_scale = m.factor;
  set_text_scale(m.factor);
}

void handle(State& state, Msg::PreviewDisplayScale m, const Clock&) {
  state.display_scale = m.scale;
}

void handle(State& state, Msg::ToggleAutoDisplayScale, const Clock&) {
  if (state.display_scale > 0.0f)
    state.display_scale = 0.0f;  // automatic
  else
    state.display_scale = SCALE_STEPS[nearest_scale_step(state.applied_output_scale)];
  write_output_scale(state.display_scale);
}

void handle(State& state, Msg::SetDisplayScale m, const Clock&) {
  state.display_scale = m.scale;
  write_output_scale(m.scale);
}

void handle(State& state, Msg::SetScreenSleep m, const Clock&) {
  state.screen_sleep_s = m.seconds;
  set_screen_sleep(m.seconds);
}

void handle(State& state, Msg::ToggleRotationMenu, const Clock&) {
  state.rotation_menu_open = !state.rotation_menu_open;
}

void handle(State& state, Msg::SelectRotation m, const Clock&) {
  state.rotation_combo.selected.clear();
  fenra::combo_add_id(state.rotation_combo, m.index);
  state.rotation_menu_open = false;
  // Entry 0 is automatic rotation; 1 to 4 fix orientations 0 to 3; anything else unlocks.
  if (m.index >= 1 && m.index <= 4)
    lock_rotation(static_cast<Orientation>(m.index - 1));
  else
    unlock_rotation();
}

void handle(State& state, Msg::CloseRotationMenu, const Clock&) {
  state.rotation_menu_open = false;
}

}  // namespace talvio
