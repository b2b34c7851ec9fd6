#pragma once
// Automatic time and the manual clock, driven through timedatectl. Nothing here keeps state,
// logs or raises: a missing tool reads as automatic time off and as a failed clock change.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvio {

// timedatectl's answer to "show -p NTP --value": true only for "yes" (white space trimmed).
bool ntp_answer_is_on(std::string_view output);

// Whether the system clock is set automatically.
bool ntp_enabled();

// Switches automatic time on or off; true when the tool ran and ended with status 0. What the
// clock does then is learned by calling ntp_enabled() after.
bool set_ntp(bool on);

// Sets the system clock from "YYYY-MM-DD HH:MM:SS" (passed as one argument); true when the tool
// ran and exited with status 0.
bool set_system_time(const std::string& text);

// The text set_system_time takes: year with at least four digits, every other part with two.
std::string manual_datetime_text(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

}  // namespace talvio
