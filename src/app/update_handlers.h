/*
 * Declares the overload set that update() visits, one overload per Msg alternative. Each handler
 * takes the state, its message by value and the clock, so it can move strings out of the message.
 * Handlers change the state and spawn workers or ask for settings, and any result comes back later
 * rather than through a return value. Overload resolution alone picks the handler, so each message
 * type needs exactly one declaration here.
 */
#pragma once
// One handler per message, grouped by the page family whose file defines them. update()
// visits the message with this overload set, so a message without a handler does not build.

#include "app/clock.h"
#include "app/msg.h"

namespace talvio {

// Handlers take the state by reference, so this header needs no definition of it.
class State;

// Navigation, search, refresh tick, update check and application launch (update_navigation.cpp).
void handle(State&, Msg::Navigate, const Clock&);
// The page is set directly, without the PAGE_WORK entry work that Navigate runs.
void handle(State&, Msg::GoHome, const Clock&);
void handle(State&, Msg::SetSearch, const Clock&);
void handle(State&, Msg::Tick, const Clock&);
// This does nothing while update_checking is set. Otherwise a fresh channel replaces update_rx
// before the check is spawned.
void handle(State&, Msg::CheckUpdates, const Clock&);
void handle(State&, Msg::LaunchApp, const Clock&);

// Theme, wallpaper variant and language (update_preferences.cpp).
void handle(State&, Msg::SetThemePreference, const Clock&);
void handle(State&, Msg::SetWallpaperVariant, const Clock&);
void handle(State&, Msg::SetLanguage, const Clock&);

// Wi-Fi and Bluetooth (update_network.cpp).
void handle(State&, Msg::ToggleWifi, const Clock&);
// Selecting the chosen network again clears the selection, and either way the typed password is
// cleared.
void handle(State&, Msg::SelectNetwork, const Clock&);
void handle(State&, Msg::SetPassword, const Clock&);
void handle(State&, Msg::ToggleShowPassword, const Clock&);
// This returns at once with no selection or while connecting_ssid is set. The password goes only
// to a listed, secured, unsaved network.
void handle(State&, Msg::ConnectWifi, const Clock&);
void handle(State&, Msg::RemoveNetwork, const Clock&);
void handle(State&, Msg::RescanWifi, const Clock&);
void handle(State&, Msg::OpenCaptivePortal, const Clock&);
void handle(State&, Msg::ToggleBluetooth, const Clock&);
void handle(State&, Msg::SelectBtDevice, const Clock&);
void handle(State&, Msg::PairBtDevice, const Clock&);
void handle(State&, Msg::DisconnectBtDevice, const Clock&);
void handle(State&, Msg::RemoveBtDevice, const Clock&);
void handle(State&, Msg::RescanBluetooth, const Clock&);

// Sound, power and display (update_sound_power_display.cpp).
void handle(State&, Msg::SetBrightness, const Clock&);
void handle(State&, Msg::SetVolume, const Clock&);
void handle(State&, Msg::ToggleMute, const Clock&);
void handle(State&, Msg::SetDefaultSink, const Clock&);
void handle(State&, Msg::SetDefaultSource, const Clock&);
void handle(State&, Msg::SetMicVolume, const Clock&);
void handle(State&, Msg::ToggleMicMute, const Clock&);
void handle(State&, Msg::SetPowerProfile, const Clock&);
void handle(State&, Msg::PreviewBatteryWarn, const Clock&);
void handle(State&, Msg::SetBatteryWarn, const Clock&);
void handle(State&, Msg::PreviewBatterySuspend, const Clock&);
void handle(State&, Msg::SetBatterySuspend, const Clock&);
void handle(State&, Msg::ToggleNightLight, const Clock&);
void handle(State&, Msg::SetNightLightTemperature, const Clock&);
void handle(State&, Msg::PreviewTextScale, const Clock&);
void handle(State&, Msg::SetTextScale, const Clock&);
void handle(State&, Msg::PreviewDisplayScale, const Clock&);
void handle(State&, Msg::ToggleAutoDisplayScale, const Clock&);
void handle(State&, Msg::SetDisplayScale, const Clock&);
void handle(State&, Msg::SetScreenSleep, const Clock&);
void handle(State&, Msg::ToggleRotationMenu, const Clock&);
void handle(State&, Msg::SelectRotation, const Clock&);
void handle(State&, Msg::CloseRotationMenu, const Clock&);

// Monitors (update_monitors.cpp).
void handle(State&, Msg::SelectOutput, const Clock&);
void handle(State&, Msg::SetDisplayMode, const Clock&);
// A monitor with a fixed scale above zero is sent 0.0. Otherwise it is sent its applied scale, or
// auto_scale when none is applied; for example, scale 0 with applied 1.5 sends 1.5.
void handle(State&, Msg::ToggleOutputAutoScale, const Clock&);
void handle(State&, Msg::PreviewOutputScale, const Clock&);
// A selected monitor no longer listed gets the scale job directly, bypassing ask_setting.
void handle(State&, Msg::SetOutputScale, const Clock&);
void handle(State&, Msg::ToggleModeMenu, const Clock&);
// The combo is updated first, and an index past the monitor's mode list then starts no job.
void handle(State&, Msg::SelectOutputMode, const Clock&);
void handle(State&, Msg::CloseModeMenu, const Clock&);
void handle(State&, Msg::PlaceOutput, const Clock&);
// A switch-off is refused when no other screen would stay lit, counting screens already going dark
// as off.
void handle(State&, Msg::SetOutputEnabled, const Clock&);

// Notifications, privacy switches, hotspot, date and time (update_notif_privacy_datetime.cpp).
void handle(State&, Msg::ToggleDoNotDisturb, const Clock&);
void handle(State&, Msg::ToggleShowOnLockScreen, const Clock&);
void handle(State&, Msg::ToggleChannelBlocked, const Clock&);
void handle(State&, Msg::ToggleLocation, const Clock&);
void handle(State&, Msg::ToggleAirplaneMode, const Clock&);
void handle(State&, Msg::ToggleHotspot, const Clock&);
void handle(State&, Msg::ToggleNtp, const Clock&);
void handle(State&, Msg::ToggleDatePicker, const Clock&);
void handle(State&, Msg::SetDate, const Clock&);
void handle(State&, Msg::ShowCalendarMonth, const Clock&);
void handle(State&, Msg::SetTime, const Clock&);
void handle(State&, Msg::ApplyDateTime, const Clock&);

}  // namespace talvio
