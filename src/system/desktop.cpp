/*
 * Reads and writes desktop settings through gsettings, and changes rotation lock and airplane mode
 * through other tools. Each setter runs one tool with the change limit and reports true only when
 * it started and exited with status 0. The readers turn gsettings' printed values into booleans or
 * 32-bit numbers.
 */
#include "system/desktop.h"

#include <fmt/format.h>

#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

namespace tt = tool_text;

bool gsettings_bool_from(std::string_view output) {
  // gsettings prints booleans as "true" or "false", and any other text reads as false.
  return tt::trim(output) == "true";
}

std::optional<std::uint32_t> gsettings_u32_from(std::string_view output) {
  std::string_view text = tt::trim(output);
  // gsettings prefixes 32-bit unsigned values with their type word.
  constexpr std::string_view kTypeWord = "uint32 ";
  // A value printed as "uint32 3600" has its type word removed, leaving "3600" to parse.
  if (text.size() >= kTypeWord.size() && text.starts_with(kTypeWord))
    text = tt::trim(text.substr(kTypeWord.size()));
  return tt::parse_u32(text);
}

std::optional<bool> read_gsettings_bool(const std::string& schema, const std::string& key) {
  const CommandOutcome run = run_command("gsettings", {"get", schema, key});
  // A run that did not start, overran its limit or printed invalid UTF-8 gives nothing, rather
  // than a value.
  if (!run.started || !run.waited || !valid_utf8(run.out)) return std::nullopt;
  // A run that failed and printed nothing (a schema or key this desktop lacks) has not read the
  // key: taking it as "false" would show do-not-disturb on and lock-screen notifications off.
  if (run.exit_code != 0 && tool_text::trim(run.out).empty()) return std::nullopt;
  return gsettings_bool_from(run.out);
}

std::optional<std::uint32_t> read_gsettings_u32(const std::string& schema, const std::string& key) {
  return gsettings_u32_from(run_capture("gsettings", {"get", schema, key}));
}

}  // namespace talvio

namespace talvio {

namespace {

const char* bool_text(bool value) {
  return value ? "true" : "false";
}

bool taken(const CommandOutcome& outcome) {
  // A run ended by a signal has no exit code and counts as not taken.
  return outcome.started && outcome.exit_code == 0;
}

// The value travels as one argument with no shell, so text such as "1.25" reaches gsettings
// unchanged.
bool gsettings_set(const char* schema, const char* key, std::string value) {
  return taken(run_command("gsettings", {"set", schema, key, std::move(value)}, Stdio::Capture,
                           tool_limit::kChange));
}

constexpr const char* kColor = "org.gnome.settings-daemon.plugins.color";
constexpr const char* kNotifications = "org.gnome.desktop.notifications";

}  // namespace

std::string_view orientation_name(Orientation orientation) {
  switch (orientation) {
    case Orientation::Portrait:
      return "portrait";
    case Orientation::Landscape:
      return "landscape";
    case Orientation::InversePortrait:
      return "inverse-portrait";
    case Orientation::InverseLandscape:
      return "inverse-landscape";
  }
  // Reached only by a value outside the four enumerators, which is then named as portrait.
  return "portrait";
}

bool set_night_light(bool on) {
  return gsettings_set(kColor, "night-light-enabled", bool_text(on));
}

bool set_night_light_temperature(std::uint32_t kelvin) {
  return gsettings_set(kColor, "night-light-temperature", std::to_string(kelvin));
}

bool set_text_scale(float factor) {
  return gsettings_set("org.gnome.desktop.interface", "text-scaling-factor",
                       fmt::format("{:.2f}", factor));
}

bool set_screen_sleep(std::uint32_t seconds) {
  return gsettings_set("org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout",
                       std::to_string(seconds));
}

bool set_show_on_lock_screen(bool on) {
  return gsettings_set(kNotifications, "show-in-lock-screen", bool_text(on));
}

bool set_show_banners(bool do_not_disturb) {
  // The argument is inverted: turning do-not-disturb on sets show-banners to false.
  return gsettings_set(kNotifications, "show-banners", bool_text(!do_not_disturb));
}

bool set_location_enabled(bool on) {
  return gsettings_set("org.gnome.system.location", "enabled", bool_text(on));
}

bool lock_rotation(Orientation orientation) {
  return taken(run_command(
      "kolm", {"msg", "orientation", "--lock", std::string(orientation_name(orientation))},
      Stdio::Capture, tool_limit::kChange));
}

bool unlock_rotation() {
  return taken(
      run_command("kolm", {"msg", "orientation", "--unlock"}, Stdio::Capture, tool_limit::kChange));
}

bool set_airplane_mode(bool on) {
  // "all" blocks or unblocks every radio kind rfkill knows of at once.
  return taken(run_command("rfkill", {on ? "block" : "unblock", "all"}, Stdio::Capture,
                           tool_limit::kChange));
}

}  // namespace talvio
