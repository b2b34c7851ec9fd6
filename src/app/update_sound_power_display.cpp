// Sound, power and display: each handler stores the user's value in the state first and, for a
// committing message, posts the write to the system on a lane of its own, so the loop never
// waits for a tool; a slider's value still waiting there is replaced by a newer one. Only the power
// profile waits for the tool's word before it is shown; the other answers are not looked at, and
// the next snapshot shows what the system really took.

#include "app/state.h"
#include "app/update_handlers.h"
#include "system/audio.h"
#include "system/compositor_socket.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/power.h"

namespace talvio {

namespace {

// Sets the default device, then reads both lists and the chosen side's volume again.
void post_default_device(State& state, std::uint32_t id, bool output) {
  state.system_calls.post(Lane::Audio, [tx = state.result_tx, id, output] {
    set_default_audio_device(id);
    auto lists = list_audio_devices();
    const auto [volume, muted] = output ? sink_volume() : source_volume();
    (void)tx.send(WorkerResult::AudioDefault{std::move(lists.sinks), std::move(lists.sources),
                                             output, volume, muted});
  });
}

}  // namespace

void handle(State& state, Msg::SetBrightness m, const Clock&) {
  state.brightness = lowest_safe_brightness(m.fraction);
  state.system_calls.post_latest(Lane::Backlight, "brightness",
                                 [f = state.brightness] { set_brightness(f); });
}

void handle(State& state, Msg::SetVolume m, const Clock&) {
  state.volume = m.fraction;
  state.system_calls.post_latest(Lane::Audio, "sink-volume",
                                 [f = m.fraction] { set_sink_volume(f); });
}

void handle(State& state, Msg::ToggleMute, const Clock&) {
  state.muted = !state.muted;
  state.system_calls.post(Lane::Audio, [on = state.muted] { set_sink_mute(on); });
}

void handle(State& state, Msg::SetDefaultSink m, const Clock&) {
  post_default_device(state, m.id, true);
}

void handle(State& state, Msg::SetDefaultSource m, const Clock&) {
  post_default_device(state, m.id, false);
}

void handle(State& state, Msg::SetMicVolume m, const Clock&) {
  state.mic_volume = m.fraction;
  state.system_calls.post_latest(Lane::Audio, "source-volume",
                                 [f = m.fraction] { set_source_volume(f); });
}

void handle(State& state, Msg::ToggleMicMute, const Clock&) {
  state.mic_muted = !state.mic_muted;
  state.system_calls.post(Lane::Audio, [on = state.mic_muted] { set_source_mute(on); });
}

void handle(State& state, Msg::SetPowerProfile m, const Clock&) {
  // The page keeps the profile in force until the tool has taken the new one.
  state.system_calls.post(Lane::Power, [tx = state.result_tx, profile = std::move(m.profile)] {
    const bool ok = set_power_profile(profile);
    (void)tx.send(WorkerResult::PowerProfile{profile, ok});
  });
}

void handle(State& state, Msg::PreviewBatteryWarn m, const Clock&) {
  state.battery_warn_percent = m.percent;
}

void handle(State& state, Msg::SetBatteryWarn m, const Clock&) {
  state.battery_warn_percent = m.percent;
  state.system_calls.post(Lane::Power,
                          [p = m.percent] { set_power_policy("battery_warn_percent", p); });
}

void handle(State& state, Msg::PreviewBatterySuspend m, const Clock&) {
  state.battery_suspend_percent = m.percent;
}

void handle(State& state, Msg::SetBatterySuspend m, const Clock&) {
  state.battery_suspend_percent = m.percent;
  state.system_calls.post(Lane::Power,
                          [p = m.percent] { set_power_policy("battery_suspend_percent", p); });
}

void handle(State& state, Msg::ToggleNightLight, const Clock&) {
  state.night_light_enabled = !state.night_light_enabled;
  state.system_calls.post(Lane::Desktop, [on = state.night_light_enabled] { set_night_light(on); });
}

void handle(State& state, Msg::SetNightLightTemperature m, const Clock&) {
  state.night_light_temperature = m.kelvin;
  state.system_calls.post_latest(Lane::Desktop, "night-light-temperature",
                                 [k = m.kelvin] { set_night_light_temperature(k); });
}

void handle(State& state, Msg::PreviewTextScale m, const Clock&) {
  state.text_scale = m.factor;
}

void handle(State& state, Msg::SetTextScale m, const Clock&) {
  state.text_scale = m.factor;
  state.system_calls.post(Lane::Desktop, [f = m.factor] { set_text_scale(f); });
}

void handle(State& state, Msg::PreviewDisplayScale m, const Clock&) {
  state.display_scale = m.scale;
}

void handle(State& state, Msg::ToggleAutoDisplayScale, const Clock&) {
  if (state.display_scale > 0.0f)
    state.display_scale = 0.0f;  // automatic
  else
    state.display_scale = SCALE_STEPS[nearest_scale_step(state.applied_output_scale)];
  state.system_calls.post(Lane::Compositor, [f = state.display_scale] { write_output_scale(f); });
}

void handle(State& state, Msg::SetDisplayScale m, const Clock&) {
  state.display_scale = m.scale;
  state.system_calls.post(Lane::Compositor, [f = m.scale] { write_output_scale(f); });
}

void handle(State& state, Msg::SetScreenSleep m, const Clock&) {
  state.screen_sleep_s = m.seconds;
  state.system_calls.post(Lane::Desktop, [s = m.seconds] { set_screen_sleep(s); });
}

void handle(State& state, Msg::ToggleRotationMenu, const Clock&) {
  state.rotation_menu_open = !state.rotation_menu_open;
}

void handle(State& state, Msg::SelectRotation m, const Clock&) {
  state.rotation_combo.selected.clear();
  fenra::combo_add_id(state.rotation_combo, m.index);
  state.rotation_menu_open = false;
  // Entry 0 is automatic rotation; 1 to 4 fix orientations 0 to 3; anything else unlocks.
  state.system_calls.post(Lane::Compositor, [i = m.index] {
    if (i >= 1 && i <= 4)
      lock_rotation(static_cast<Orientation>(i - 1));
    else
      unlock_rotation();
  });
}

void handle(State& state, Msg::CloseRotationMenu, const Clock&) {
  state.rotation_menu_open = false;
}

}  // namespace talvio
