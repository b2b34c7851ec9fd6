// Sound, power and display: each committing handler asks for the new value through the one
// rule of device settings (app/device_settings.h): the page shows it at once (the power mode
// only once the tool took it), the write goes to its lane or waits behind the one on its way,
// and a refusal puts back what the device holds. So it is with the default audio devices too:
// taps on device rows while one is being set leave one choice waiting, the last, which goes
// ahead of a volume or mute asked after it. Previews only move the shown value.

#include "app/device_settings.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/compositor_socket.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/power.h"

namespace talvio {

void handle(State& state, Msg::SetBrightness m, const Clock&) {
  ask_setting(state, {SettingKind::Brightness}, lowest_safe_brightness(m.fraction));
}

void handle(State& state, Msg::SetVolume m, const Clock&) {
  ask_setting(state, {SettingKind::Volume}, m.fraction);
}

void handle(State& state, Msg::ToggleMute, const Clock&) {
  ask_setting(state, {SettingKind::Muted}, !state.muted);
}

void handle(State& state, Msg::SetDefaultSink m, const Clock&) {
  ask_setting(state, {SettingKind::DefaultOutput}, m.id);
}

void handle(State& state, Msg::SetDefaultSource m, const Clock&) {
  ask_setting(state, {SettingKind::DefaultInput}, m.id);
}

void handle(State& state, Msg::SetMicVolume m, const Clock&) {
  ask_setting(state, {SettingKind::MicVolume}, m.fraction);
}

void handle(State& state, Msg::ToggleMicMute, const Clock&) {
  ask_setting(state, {SettingKind::MicMuted}, !state.mic_muted);
}

void handle(State& state, Msg::SetPowerProfile m, const Clock&) {
  // The page keeps the profile in force until the tool has taken the new one.
  ask_setting(state, {SettingKind::PowerProfile}, std::move(m.profile));
}

void handle(State& state, Msg::PreviewBatteryWarn m, const Clock&) {
  remember_setting(state, {SettingKind::BatteryWarn});
  state.battery_warn_percent = m.percent;
}

void handle(State& state, Msg::SetBatteryWarn m, const Clock&) {
  ask_setting(state, {SettingKind::BatteryWarn}, m.percent);
}

void handle(State& state, Msg::PreviewBatterySuspend m, const Clock&) {
  remember_setting(state, {SettingKind::BatterySuspend});
  state.battery_suspend_percent = m.percent;
}

void handle(State& state, Msg::SetBatterySuspend m, const Clock&) {
  ask_setting(state, {SettingKind::BatterySuspend}, m.percent);
}

void handle(State& state, Msg::ToggleNightLight, const Clock&) {
  ask_setting(state, {SettingKind::NightLight}, !state.night_light_enabled);
}

void handle(State& state, Msg::SetNightLightTemperature m, const Clock&) {
  ask_setting(state, {SettingKind::NightLightTemperature}, m.kelvin);
}

void handle(State& state, Msg::PreviewTextScale m, const Clock&) {
  remember_setting(state, {SettingKind::TextScale});
  state.text_scale = m.factor;
}

void handle(State& state, Msg::SetTextScale m, const Clock&) {
  ask_setting(state, {SettingKind::TextScale}, m.factor);
}

void handle(State& state, Msg::PreviewDisplayScale m, const Clock&) {
  remember_setting(state, {SettingKind::DisplayScale});
  state.display_scale = m.scale;
}

void handle(State& state, Msg::ToggleAutoDisplayScale, const Clock&) {
  const float scale = state.display_scale > 0.0f
                          ? 0.0f  // automatic
                          : SCALE_STEPS[nearest_scale_step(state.applied_output_scale)];
  ask_setting(state, {SettingKind::DisplayScale}, scale);
}

void handle(State& state, Msg::SetDisplayScale m, const Clock&) {
  ask_setting(state, {SettingKind::DisplayScale}, m.scale);
}

void handle(State& state, Msg::SetScreenSleep m, const Clock&) {
  ask_setting(state, {SettingKind::ScreenSleep}, m.seconds);
}

void handle(State& state, Msg::ToggleRotationMenu, const Clock&) {
  state.rotation_menu_open = !state.rotation_menu_open;
}

void handle(State& state, Msg::SelectRotation m, const Clock&) {
  state.rotation_menu_open = false;
  // The chosen entry shows at once; entry 0 is automatic rotation, 1 to 4 fix orientations.
  ask_setting(state, {SettingKind::Rotation}, static_cast<std::uint32_t>(m.index));
}

void handle(State& state, Msg::CloseRotationMenu, const Clock&) {
  state.rotation_menu_open = false;
}

}  // namespace talvio
