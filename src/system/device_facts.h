#pragma once
// Small device facts read directly from the kernel's files and a few tools: backlight, battery
// figures, mains power, memory, uptime, user, date and time, storage; and two text formatters.
// Readers take the root under which /proc, /sys and /etc are found (the real root by default).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/storage_entry.h"
#include "system/system_root.h"

namespace talvio {

// The first backlight device whose file of this name ("max_brightness" or "brightness") holds
// a number; nothing when none does.
std::optional<float> read_backlight(std::string_view file_name, const SystemRoot& root = {});
// Backlight fraction from the two files: current / maximum, 0.5 when the maximum is not above 0.
float backlight_level(const SystemRoot& root = {});
// The lowest backlight level ever written: 1 %. A black panel cannot be turned up again.
inline constexpr float MIN_BRIGHTNESS = 0.01f;
// The fraction raised to MIN_BRIGHTNESS when below it (NaN included).
float lowest_safe_brightness(float fraction);
// brightnessctl set N%, N the fraction in whole percent from 1 to 100; true when the tool ran
// and ended with status 0.
bool set_brightness(float fraction);

std::optional<std::uint64_t> read_battery_energy(std::string_view suffix,
                                                 const SystemRoot& root = {});
std::optional<std::uint32_t> read_battery_cycles(const SystemRoot& root = {});
bool read_ac_online(const SystemRoot& root = {});
// (MemTotal, MemTotal - MemAvailable) in kB.
std::pair<std::uint64_t, std::uint64_t> read_meminfo(const SystemRoot& root = {});
std::uint64_t read_uptime(const SystemRoot& root = {});
std::string current_user();

std::vector<StorageEntry> query_storage();
// df -B1 -P output without its header line, one entry per usable line.
std::vector<StorageEntry> parse_df_output(std::string_view text);
std::optional<StorageEntry> parse_df_line(std::string_view line);

std::string format_bytes(std::uint64_t n);
std::string format_mode_label(std::string_view mode);

}  // namespace talvio
