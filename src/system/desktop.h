// Desktop settings held by GSettings, the compositor's rotation lock and the radios' block:
// written through their tools the moment the user changes them, read back by the snapshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// `gsettings get` output as a boolean: "true" (white space trimmed) is true, anything else false.
bool gsettings_bool_from(std::string_view output);

// `gsettings get` output as an unsigned 32-bit number, with or without the "uint32 " type word.
std::optional<std::uint32_t> gsettings_u32_from(std::string_view output);

// Runs `gsettings get schema key`; nothing when the tool could not be run, printed invalid
// UTF-8, or failed without printing anything.
std::optional<bool> read_gsettings_bool(const std::string& schema, const std::string& key);

// Runs `gsettings get schema key`; nothing when the output holds no unsigned 32-bit number.
std::optional<std::uint32_t> read_gsettings_u32(const std::string& schema, const std::string& key);

// Fixed screen orientations for the rotation lock, by their number.
enum class Orientation : std::uint8_t {
  Portrait = 0,
  Landscape = 1,
  InversePortrait = 2,
  InverseLandscape = 3,
};

// The name the compositor's tool takes for the orientation ("inverse-landscape").
std::string_view orientation_name(Orientation orientation);

// Setters. Each runs its tool once and waits for it; true when the tool ran and ended with
// status 0, false when it refused, failed, ran out of time or could not be started (which
// changes nothing). Booleans go out as "true" or "false".
bool set_night_light(bool on);
bool set_night_light_temperature(std::uint32_t kelvin);
bool set_text_scale(float factor);  // two decimals
bool set_screen_sleep(std::uint32_t seconds);
bool set_show_on_lock_screen(bool on);
bool set_show_banners(bool do_not_disturb);  // banners are shown unless do-not-disturb is on
bool set_location_enabled(bool on);
bool lock_rotation(Orientation orientation);
bool unlock_rotation();
bool set_airplane_mode(bool on);

}  // namespace talvio
