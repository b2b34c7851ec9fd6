#pragma once
// Page states the whole-view checks share: everything a page can show at once.

#include <cstdint>
#include <string>
#include <utility>

#include "app/page.h"
#include "app/state.h"

namespace talvio::test {

// A lit monitor with two modes, at a position.
inline Output screen_at(std::string connector, bool primary,
                        std::pair<std::int32_t, std::int32_t> at) {
  Output o;
  o.connector = std::move(connector);
  o.primary = primary;
  o.enabled = true;
  o.position = at;
  o.scale = 1.5;
  o.current_mode = "1920x1080@60";
  o.modes = {"1920x1080@60", "1280x720@60"};
  o.logical_size = std::pair{1920, 1080};
  return o;
}

// Everything a page can show at once: lists filled, optional controls on, menus and the
// calendar open. Devices without a name are what some hardware reports.
inline void show_everything(State& s) {
  s.wifi_enabled = true;
  s.networks = {{"Home", true, true, true, 80},
                {"Cafe", false, true, false, 40},
                {"Open", false, false, false, 20}};
  s.connected_ssid = "Home";
  s.selected_ssid = "Cafe";
  s.wifi_error_ssid = "Cafe";
  s.connectivity = 2;
  s.hotspot_active = true;
  s.vpn_connections = {"Office"};
  s.bluetooth_powered = true;
  s.bt_devices = {{"AA:BB:CC:DD:EE:01", "Headset", "audio-headset", true, true},
                  {"AA:BB:CC:DD:EE:02", "", "", false, false},
                  {"AA:BB:CC:DD:EE:03", "Keyboard", "input-keyboard", true, false}};
  s.selected_bt_address = "AA:BB:CC:DD:EE:03";
  s.sinks = {{"Speakers", 1, true}, {"", 2, false}};
  s.sources = {{"Microphone", 3, true}, {"", 4, false}};
  s.display_scale = 1.5f;
  s.night_light_enabled = true;
  s.screen_sleep_s = 300;
  s.rotation_menu_open = true;
  s.outputs = {screen_at("eDP-1", true, {0, 0}), screen_at("HDMI-A-1", false, {1920, 0})};
  s.extend_displays = true;
  s.selected_output = "HDMI-A-1";
  s.battery_present = true;
  s.battery_percent = 60;
  s.battery_design_capacity = 5000;
  s.battery_full_capacity = 4500;
  s.battery_cycle_count = 12;
  s.battery_warn_percent = 20;
  s.battery_suspend_percent = 5;
  s.notif_channels = {{"org.example.Mail", "new", "New mail", false},
                      {"org.example.Chat", "dm", "Direct messages", true}};
  s.location_enabled = true;
  s.fingerprint_service_active = true;
  s.fingerprints_enrolled = true;
  s.installed_apps = {{"Files", {"files"}}, {"Terminal", {"term"}}};
  s.update_status = 1;
  s.datetime_set_failed = true;
}

// A page as the whole-view checks build it: at rest, or with everything showing. The Date &
// Time page shows its editor and calendar either way.
inline void show_page(State& s, Page page, bool everything) {
  s.page = page;
  s.ntp_enabled = false;
  s.date_picker_open = true;
  if (everything) show_everything(s);
}

}  // namespace talvio::test
