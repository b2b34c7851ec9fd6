#pragma once
// What one sweep over tools, buses and the compositor found: the facts of the system snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvio {

struct BatteryStatus {
  std::uint8_t percent = 0;  // 0 to 100
  bool charging = false;     // charging or fully charged
  bool present = false;
  std::optional<std::int64_t> time_estimate_s;  // negative: until full; positive: until empty

  bool operator==(const BatteryStatus&) const = default;
};

// The facts a sweep left unread because their service had used up its time in that sweep
// (bus_link.h): the application keeps the values it holds for them.
struct UnreadFacts {
  bool wifi_enabled = false;
  bool connected_ssid = false;
  bool connectivity = false;
  bool battery = false;
  bool hotspot_active = false;
  bool vpn_connections = false;

  bool operator==(const UnreadFacts&) const = default;
};

// Default values are the fallbacks that a sweep reports when every probe fails.
struct SystemSnapshot {
  float volume = 0.5f;
  bool muted = false;
  std::optional<std::string> modem_imei;
  std::optional<std::string> modem_operator;
  float output_scale = 1.0f;
  bool wifi_enabled = false;
  std::optional<std::string> connected_ssid;
  std::uint32_t connectivity = 0;
  bool bluetooth_powered = false;
  std::optional<BatteryStatus> battery;
  std::string power_profile = "balanced";
  bool night_light_enabled = false;
  std::uint32_t night_light_temperature = 4700;
  float text_scale = 1.0f;
  std::uint32_t screen_sleep_s = 0;
  std::optional<std::string> ipv4_address;
  bool do_not_disturb = false;
  bool lock_screen_notifications = true;
  bool location_enabled = false;
  bool airplane_mode = false;
  bool hotspot_active = false;
  bool firewall_active = false;
  std::optional<std::string> selinux_mode;
  bool fingerprint_service_active = false;
  bool fingerprints_enrolled = false;
  std::vector<std::string> vpn_connections;
  UnreadFacts unread;

  bool operator==(const SystemSnapshot&) const = default;
};

// The record a sweep sends when no tool, bus or compositor answers.
inline SystemSnapshot fallback_snapshot() {
  return SystemSnapshot{};
}

}  // namespace talvio
