#include "system/desktop.h"

#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

namespace tt = tool_text;

bool gsettings_bool_from(std::string_view output) {
  return tt::trim(output) == "true";
}

std::optional<std::uint32_t> gsettings_u32_from(std::string_view output) {
  std::string_view text = tt::trim(output);
  // gsettings prefixes 32-bit unsigned values with their type word.
  constexpr std::string_view kTypeWord = "uint32 ";
  if (text.size() >= kTypeWord.size() && text.starts_with(kTypeWord))
    text = tt::trim(text.substr(kTypeWord.size()));
  return tt::parse_u32(text);
}

std::optional<bool> read_gsettings_bool(const std::string& schema, const std::string& key) {
  const CommandOutcome run = run_command("gsettings", {"get", schema, key});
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
