#include "system/snapshot_facts.h"

#include <cmath>

#include "system/tool_text.h"

namespace talvio {

namespace tt = tool_text;

std::optional<std::string> modem_field(std::string_view mmcli_output, std::string_view key) {
  for (std::string_view line : tt::lines(mmcli_output)) {
    if (!line.starts_with(key)) continue;
    std::string_view rest = line.substr(key.size());
    // mmcli pads its keys to one column before " : ", so the separator may follow any run of
    // blanks; drop blanks and colons up to the value (the bare " : " form included).
    while (!rest.empty()) {
      const std::string_view trimmed = tt::trim_start(rest);
      if (trimmed.size() != rest.size()) {
        rest = trimmed;
      } else if (rest.front() == ':') {
        rest.remove_prefix(1);
      } else {
        break;
      }
    }
    return tt::fact_line(rest);
  }
  return std::nullopt;
}

std::optional<std::string> route_source_address(std::string_view ip_output) {
  const auto ws = tt::words(ip_output);
  for (std::size_t i = 0; i < ws.size(); ++i) {
    if (ws[i] != "src") continue;
    if (i + 1 < ws.size()) return tt::fact_line(ws[i + 1]);
    return std::nullopt;
  }
  return std::nullopt;
}

bool airplane_mode_from_rfkill(std::string_view rfkill_output) {
  int blocked = 0;
  for (std::string_view line : tt::lines(rfkill_output))
    if (line.find("Soft blocked: yes") != std::string_view::npos) ++blocked;
  return blocked >= 2;
}

bool bluetooth_powered_from(std::string_view out) {
  return out.find("Powered: yes") != std::string_view::npos;
}

bool ufw_active_from(std::string_view out) {
  return out.find("Status: active") != std::string_view::npos;
}

bool fingerprints_enrolled_from(std::string_view out) {
  const std::string_view trimmed = tt::trim(out);
  return !trimmed.empty() && trimmed.find("no fingerprints") == std::string_view::npos;
}

float text_scale_from(std::string_view out) {
  const auto factor = tt::parse_f32(tt::trim(out));
  // "nan" and "inf" parse as numbers but are no scale that text can be laid out with.
  if (!factor || !std::isfinite(*factor)) return 1.0f;
  return *factor;
}

std::uint8_t battery_percent_from(double percentage) {
  if (std::isnan(percentage)) return 0;
  const double rounded = std::round(percentage);  // halves away from zero
  if (rounded <= 0.0) return 0;
  if (rounded >= 100.0) return 100;
  return static_cast<std::uint8_t>(rounded);
}

bool battery_charging_from(std::uint32_t state) {
  return state == 1 || state == 4;
}

std::optional<std::int64_t> battery_time_estimate(std::int64_t time_to_empty,
                                                  std::int64_t time_to_full) {
  if (time_to_full > 0) return -time_to_full;
  if (time_to_empty > 0) return time_to_empty;
  return std::nullopt;
}

}  // namespace talvio
