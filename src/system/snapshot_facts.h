// Pure readings of what the snapshot's tools and services report: each takes a tool's text
// output (or a service's raw values) and gives the fact, or its fallback when the text does
// not hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// Value of the first `mmcli --output-keyvalue` line that starts, in its first column, with `key`.
std::optional<std::string> modem_field(std::string_view mmcli_output, std::string_view key);

// The word after the first "src" word of an `ip route get` answer.
std::optional<std::string> route_source_address(std::string_view ip_output);

// Airplane mode: at least two radios listed by `rfkill list` as soft-blocked.
bool airplane_mode_from_rfkill(std::string_view rfkill_output);

// The Bluetooth controller reported by `bluetoothctl show` is powered.
bool bluetooth_powered_from(std::string_view bluetoothctl_output);

// `ufw status` reports a running firewall.
bool ufw_active_from(std::string_view ufw_output);

// `fprintd-list` lists at least one enrolled finger.
bool fingerprints_enrolled_from(std::string_view fprintd_list_output);

// The text scaling factor printed by `gsettings get`, 1.0 when it does not parse.
float text_scale_from(std::string_view gsettings_output);

// UPower's DisplayDevice Percentage as a whole percent: halves away from zero, within 0..100.
std::uint8_t battery_percent_from(double percentage);

// UPower's State 1 (charging) and 4 (fully charged) count as charging.
bool battery_charging_from(std::uint32_t state);

// Negative: seconds until full; positive: seconds until empty; nothing when neither is known.
std::optional<std::int64_t> battery_time_estimate(std::int64_t time_to_empty,
                                                  std::int64_t time_to_full);

}  // namespace talvio
