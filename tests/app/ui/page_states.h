#pragma once
// Page states the whole-view checks share: everything a page can show at once.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// 25 networks, each name as long as a network's name can be (32 bytes), wide letters, letters
// of two bytes and Chinese names that begin alike among them; the first is in use, some are
// saved, some open.
inline std::vector<WifiNetwork> many_networks() {
  constexpr std::array<const char*, 4> kNames = {
      "Apartment {:02} guest network 5 GHz", "WWW MAXIMUM WIDTH WIRELESS {:02}WWW",
      "Caf\u00e9 \u00d6ljym\u00e4ki vierasverkko {:02}",
      "\u7121\u7dda\u7db2\u8def\u8a2a\u5ba2\u5c08\u7528\u9ad8\u901f{:02}"};
  std::vector<WifiNetwork> out;
  for (unsigned i = 0; i < 25; ++i) {
    WifiNetwork n;
    n.ssid = fmt::format(fmt::runtime(kNames[i % kNames.size()]), i + 1);
    n.active = i == 0;
    n.saved = i % 4 == 0;
    n.secured = i % 3 != 2;
    n.strength = static_cast<std::uint8_t>(100 - 4 * i);
    out.push_back(std::move(n));
  }
  return out;
}

// 23 devices whose names run to 40-60 characters, and one that reports no name.
inline std::vector<BtDevice> many_bt_devices() {
  constexpr std::array<const char*, 4> kNames = {
      "Wireless Noise Cancelling Over-Ear Headphones WH-{:04}",
      "Ergonomic Split Mechanical Keyboard with Backlight K{:03}",
      "Bluetooth Low Energy Heart Rate Monitor Chest Strap No. {:02}",
      "Living Room Soundbar with Subwoofer {:04}"};
  constexpr std::array<const char*, 4> kIcons = {"audio-headset", "input-keyboard", "",
                                                 "audio-card"};
  std::vector<BtDevice> out;
  for (unsigned i = 0; i < 23; ++i) {
    BtDevice d;
    d.address = fmt::format("AA:BB:CC:DD:EE:{:02X}", i + 1);
    d.name = fmt::format(fmt::runtime(kNames[i % kNames.size()]), i + 1);
    d.icon = kIcons[i % kIcons.size()];
    d.paired = i % 2 == 0;
    d.connected = i % 4 == 0;
    out.push_back(std::move(d));
  }
  out.push_back({"AA:BB:CC:DD:EE:FF", "", "", false, false});
  return out;
}

// Sound outputs and inputs as a desktop with several cards lists them, one without a name.
inline std::vector<AudioDevice> audio_devices(std::uint32_t first, std::size_t count,
                                              const char* kind) {
  std::vector<AudioDevice> out;
  for (std::size_t i = 0; i + 1 < count; ++i)
    out.push_back(
        {fmt::format("GA104 High Definition Audio Controller Digital Stereo {} {}", kind, i + 1),
         first + static_cast<std::uint32_t>(i), i == 0});
  out.push_back({"", first + static_cast<std::uint32_t>(count), false});
  return out;
}

// Everything a page can show at once: lists filled and long, optional controls on, menus and
// the calendar open. Devices without a name are what some hardware reports.
inline void show_everything(State& s) {
  s.wifi_enabled = true;
  s.networks = many_networks();
  s.connected_ssid = s.networks[0].ssid;
  s.selected_ssid = s.networks[1].ssid;
  s.wifi_error_ssid = s.networks[1].ssid;
  s.connecting_ssid = s.networks[2].ssid;
  s.connectivity = 2;
  s.hotspot_active = true;
  s.vpn_connections = {"Office"};
  s.bluetooth_powered = true;
  s.bt_devices = many_bt_devices();
  s.selected_bt_address = "AA:BB:CC:DD:EE:03";
  s.pairing_address = "AA:BB:CC:DD:EE:02";
  s.sinks = audio_devices(1, 8, "Output");
  s.sources = audio_devices(20, 4, "Input");
  s.sinks.push_back({"USB Headphones", 40, false});
  s.sources.push_back({"HDMI Monitor Microphone", 41, false});
  s.display_scale = 1.5f;
  s.night_light_enabled = true;
  s.screen_sleep_s = 300;
  s.rotation_menu_open = true;
  // The longest choice, two words, chosen.
  s.rotation_combo.selected = {4};
  s.outputs = {screen_at("eDP-1", true, {0, 0}), screen_at("HDMI-A-1", false, {1920, 0})};
  // Models as long as the compositor reports them.
  s.outputs[0].model = "Samsung Display Corp. ATNA60YV02-0 OLED";
  s.outputs[1].model = "Dell Inc. DELL U4025QW Curved UltraSharp Thunderbolt Hub Monitor";
  s.extend_displays = true;
  s.selected_output = "HDMI-A-1";
  s.mode_combo.selected = {0};
  s.mode_menu_open = true;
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
  // Applications are chosen by name: long ones, and ones that begin alike.
  s.installed_apps = {{"Files", {"files"}},
                      {"Terminal", {"term"}},
                      {"Foot Client", {"footclient"}},
                      {"Foot Server", {"foot", "--server"}},
                      {"ImageMagick (display Q16HDRI)", {"display"}},
                      {"Photo Editor and Organizer for Large Libraries", {"photos"}},
                      {"\u30c9\u30ad\u30e5\u30e1\u30f3\u30c8\u30b9\u30ad\u30e3\u30ca\u30fc"
                       "\u3068\u6587\u5b57\u8a8d\u8b58",
                       {"scanner"}}};
  s.update_status = 1;
  s.datetime_set_failed = true;
  s.battery_time_estimate_s = 3 * 3600 + 25 * 60;
  s.date_text = "2026-03-14";
  s.time_text = "13:06:42";
  s.time_zone = "America/Argentina/ComodRivadavia";
  s.storage_entries = {{"/", 187'400'000'000, 476'900'000'000}};
  s.hostname = "talvio-laptop";
  s.user_name = "kirsi";
  s.os_name = "Debian GNU/Linux 12 (bookworm)";
  s.kernel_release = "6.18.44-fc-v2633";
  s.modem_imei = "490154203237518";
  s.cpu_model = "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
  s.cpu_cores = 8;
  s.mem_total_kb = 16'000'000;
  s.mem_used_kb = 5'300'000;
  s.uptime_s = 2 * 86400 + 5 * 3600 + 17 * 60;
  s.ipv4_address = "192.0.2.23";
  s.selinux_mode = "Enforcing";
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
