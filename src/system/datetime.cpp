/*
 * Reads and changes the system clock through timedatectl. Queries capture its output; changes
 * share its terminal and are given the authorised limit, since they may ask for a password.
 */
#include "system/datetime.h"

#include <fmt/format.h>

#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {
bool ntp_answer_is_on(std::string_view output) {
  // Only "yes", after trimming, counts as on. Empty output from a failed run reads as off.
  return tool_text::trim_ascii(output) == "yes";
}

bool ntp_enabled() {
  return ntp_answer_is_on(run_capture("timedatectl", {"show", "-p", "NTP", "--value"}));
}

bool set_ntp(bool on) {
  const CommandOutcome outcome = run_command("timedatectl", {"set-ntp", on ? "true" : "false"},
                                             Stdio::Inherit, tool_limit::kAuthorised);
  // exit_code is an optional, so a run ended by a signal or killed at its limit holds nothing and
  // compares unequal to 0.
  return outcome.started && outcome.exit_code == 0;
}

bool set_system_time(const std::string& text) {
  const CommandOutcome outcome =
      run_command("timedatectl", {"set-time", text}, Stdio::Inherit, tool_limit::kAuthorised);
  return outcome.started && outcome.exit_code == 0;
}

std::string manual_datetime_text(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  // {:02} zero-pads each one-byte part to two digits. The year is padded to at least four digits,
  // and a longer year is kept whole.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

}  // namespace talvio
