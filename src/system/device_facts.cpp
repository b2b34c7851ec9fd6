/*
 * Reads device facts from files under a SystemRoot and from the df and brightnessctl tools,
 * turning text into numbers with tool_text::trim, parse_unsigned and parse_float. The sysfs
 * readers walk a class folder with list_dir and take the first device whose file reads and parses,
 * so when there are several devices the listing's order decides. A missing or unreadable file
 * gives a default or nothing, never an error. split_ws cuts meminfo, uptime and df lines into
 * words. format_bytes and format_mode_label turn figures and mode strings into display text.
 */
#include "system/device_facts.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "system/command.h"
#include "system/text_file.h"
#include "system/tool_text.h"

namespace talvio {

namespace fs = std::filesystem;

namespace {

// Entries of a folder in the order the listing gives them; unreadable entries are passed over.
std::vector<fs::path> list_dir(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // The error code ends the walk at the first failure and keeps the entries read before it. A
  // folder that cannot be opened gives an empty list.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
  return entries;
}

std::optional<std::uint64_t> read_number(const fs::path& file) {
  auto text = read_text_file(file);
  if (!text) return std::nullopt;
  // Surrounding white space, such as the file's trailing newline, is trimmed before parsing. Text
  // that is not a number gives nothing.
  return parse_unsigned(tool_text::trim(*text));
}

std::string supply_type(const fs::path& entry) {
  auto text = read_text_file(entry / "type");
  return text ? std::string(tool_text::trim(*text)) : std::string();
}

std::vector<std::string_view> split_ws(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    // Skips a run of blanks, then takes the run of non-blanks after it, so leading, trailing or
    // repeated blanks make no empty words: "  a  b\n" gives "a" and "b".
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                            s[i] == '\f' || s[i] == '\v'))
      ++i;
    std::size_t start = i;
    while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                             s[i] == '\f' || s[i] == '\v'))
      ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::optional<float> read_backlight(std::string_view file_name, const SystemRoot& root) {
  // A device whose file is missing or is not a number is passed over, so the first one that parses
  // wins.
  for (const auto& device : list_dir(root / "/sys/class/backlight")) {
    auto text = read_text_file(device / std::string(file_name));
    if (!text) continue;
    if (auto v = parse_float(tool_text::trim(*text))) return static_cast<float>(*v);
  }
  return std::nullopt;
}

float backlight_level(const SystemRoot& root) {
  float max = read_backlight("max_brightness", root).value_or(100.0f);
  float current = read_backlight("brightness", root).value_or(50.0f);
  // If neither file reads, the defaults give 50 / 100 = 0.5. A device with brightness 120 and
  // max_brightness 240 also gives 0.5.
  return max > 0.0f ? current / max : 0.5f;
}

float lowest_safe_brightness(float fraction) {
  // NaN fails every comparison and lands on the floor too.
  return fraction >= MIN_BRIGHTNESS ? fraction : MIN_BRIGHTNESS;
}

bool set_brightness(float fraction) {
  // Many panels go fully dark at 0 %, leaving no way to see the slider again.
  double n = std::round(static_cast<double>(lowest_safe_brightness(fraction)) * 100.0);
  // Keeps N within 1 to 100. For example, 0.004 is raised to 0.01 and rounds to 1. 1.5 rounds to
  // 150 and is cut to 100, and an infinite fraction is cut to 100 too.
  if (!(n >= 1.0)) n = 1.0;
  if (n > 100.0) n = 100.0;
  const CommandOutcome outcome =
      run_command("brightnessctl", {"set", fmt::format("{}%", static_cast<std::uint64_t>(n))},
                  Stdio::Capture, tool_limit::kChange);
  // A tool that could not be started, or that ended with any nonzero status, counts as a failure.
  return outcome.started && outcome.exit_code == 0;
}

std::optional<std::uint64_t> read_battery_energy(std::string_view suffix, const SystemRoot& root) {
  for (const auto& entry : list_dir(root / "/sys/class/power_supply")) {
    if (supply_type(entry) != "Battery") continue;
    // For each battery, charge_<suffix> is tried before energy_<suffix>, so the first battery that
    // has either file decides. A suffix of "full" reads charge_full, then energy_full.
    if (auto v = read_number(entry / ("charge_" + std::string(suffix)))) return v;
    if (auto v = read_number(entry / ("energy_" + std::string(suffix)))) return v;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> read_battery_cycles(const SystemRoot& root) {
  for (const auto& entry : list_dir(root / "/sys/class/power_supply")) {
    if (supply_type(entry) != "Battery") continue;
    auto v = read_number(entry / "cycle_count");
    // A count that does not fit in 32 bits is not cut. The walk moves on to the next battery
    // instead.
    if (v && *v <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(*v);
  }
  return std::nullopt;
}

bool read_ac_online(const SystemRoot& root) {
  for (const auto& entry : list_dir(root / "/sys/class/power_supply")) {
    // Only Mains supplies count. The first one with a readable online file decides, and "1" means
    // online. With no such file the answer is false.
    if (supply_type(entry) != "Mains") continue;
    auto text = read_text_file(entry / "online");
    if (!text) continue;
    return tool_text::trim(*text) == "1";
  }
  return false;
}

std::pair<std::uint64_t, std::uint64_t> read_meminfo(const SystemRoot& root) {
  std::string text = read_text_file(root / "/proc/meminfo").value_or("");
  auto find = [&](std::string_view key) -> std::uint64_t {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      // The key is matched as a line prefix that includes its colon, so "MemTotal:" cannot match a
      // longer key that merely starts with the same letters.
      if (line.substr(0, key.size()) != key) continue;
      auto words = split_ws(line.substr(key.size()));
      if (words.empty()) continue;
      // The first word after the key is the figure, and any unit word after it is ignored. A key
      // that is missing or has no number gives 0.
      if (auto v = parse_unsigned(words[0])) return *v;
    }
    return 0;
  };
  std::uint64_t total = find("MemTotal:");
  std::uint64_t available = find("MemAvailable:");
  // Used memory is total minus available, held at 0 when available is not below total. For
  // example, 8000000 and 3000000 give (8000000, 5000000).
  return {total, total > available ? total - available : 0};
}

std::uint64_t read_uptime(const SystemRoot& root) {
  auto text = read_text_file(root / "/proc/uptime");
  if (!text) return 0;
  auto words = split_ws(*text);
  if (words.empty()) return 0;
  auto v = parse_float(words[0]);
  // Only the first figure counts. A value that is zero, negative, NaN or unparsable gives 0.
  if (!v || !(*v > 0.0)) return 0;
  // Values at or past 2^64 saturate, because converting an out-of-range double to an integer is
  // undefined behaviour.
  if (*v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(*v);
}

std::string current_user() {
  // Falls back to "user" when env_text gives nothing for USER.
  return env_text("USER").value_or("user");
}

std::optional<StorageEntry> parse_df_line(std::string_view line) {
  auto words = split_ws(line);
  // df -P prints six columns: filesystem, size, used, available, capacity and mount point. A
  // shorter line, or one whose size or used column is not a number, is skipped.
  if (words.size() < 6) return std::nullopt;
  auto total = parse_unsigned(words[1]);
  auto used = parse_unsigned(words[2]);
  if (!total || !used) return std::nullopt;
  // The mount point is a fact the page shows: cut as every other, so a path as long as the
  // tool's whole output costs the page no more than a real one.
  return StorageEntry{tool_text::fact_line(words[5]), *used, *total};
}

std::vector<StorageEntry> parse_df_output(std::string_view text) {
  std::vector<StorageEntry> entries;
  std::size_t nl = text.find('\n');
  // The first line is always taken as df's header. Text with no newline has no data lines.
  if (nl == std::string_view::npos) return entries;
  std::size_t pos = nl + 1;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (auto e = parse_df_line(text.substr(pos, end - pos))) entries.push_back(std::move(*e));
    // A trailing newline moves pos to the end and stops the loop, so it adds no empty entry.
    pos = end + 1;
  }
  return entries;
}

std::vector<StorageEntry> query_storage() {
  // -B1 gives sizes in bytes and -P keeps each filesystem on one line. Only the filesystem holding
  // / is asked for.
  return parse_df_output(run_capture("df", {"-B1", "-P", "/"}));
}

std::string format_bytes(std::uint64_t n) {
  constexpr double K = 1024.0;
  auto fixed = [](double value, int decimals) {
    // Halfway figures go to the even digit (the default rounding mode).
    double scale = decimals == 0 ? 1.0 : 10.0;
    double r = std::nearbyint(value * scale) / scale;
    return decimals == 0 ? fmt::format("{:.0f}", r) : fmt::format("{:.1f}", r);
  };
  // Units are powers of 1024. Below 1 MiB the result is whole KB, below 1 GiB whole MB, and above
  // that one decimal. 1536 gives "2 KB" because 1.5 rounds to even, and 1610612736 gives "1.5 GB".
  if (n < 1024) return fmt::format("{} B", n);
  double d = static_cast<double>(n);
  if (d < K * K) return fixed(d / K, 0) + " KB";
  if (d < K * K * K) return fixed(d / (K * K), 0) + " MB";
  if (d < K * K * K * K) return fixed(d / (K * K * K), 1) + " GB";
  return fixed(d / (K * K * K * K), 1) + " TB";
}

std::string format_mode_label(std::string_view mode) {
  // The mode is split at its first '@'. Each 'x' in the size part becomes the separator written
  // below. A rate after '@' gets a second separator and " Hz". A mode with no '@', or nothing
  // after it, gives the size alone.
  std::size_t at = mode.find('@');
  std::string_view size = mode.substr(0, at);
  std::string label;
  for (char c : size) {
    if (c == 'x')
      label += " \xC3\x97 ";
    else
      label += c;
  }
  if (at == std::string_view::npos || at + 1 >= mode.size()) return label;
  label += " \xC2\xB7 ";
  label += mode.substr(at + 1);
  label += " Hz";
  return label;
}

}  // namespace talvio
