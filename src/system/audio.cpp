/*
 * Reads and changes the default audio output and input through the wpctl tool. Queries run wpctl
 * and hand its text to parsers that work on plain strings: volume_from_wpctl reads get-volume
 * output and audio_devices_from_wpctl reads the tree printed by status. Changes go through
 * run_wpctl, which counts success only when the process started and exited with code 0.
 * set_default_audio_device discards that result.
 */
#include "system/audio.h"

#include <fmt/format.h>

#include <cmath>

#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

namespace {

// wpctl's aliases for the current default sink and source, so each call acts on whichever device
// is the default at that moment.
constexpr const char* kSink = "@DEFAULT_AUDIO_SINK@";
constexpr const char* kSource = "@DEFAULT_AUDIO_SOURCE@";

enum class Section { None, Sinks, Sources };

// The tree drawing wpctl puts before an entry: spaces and the box characters ─ │ └ ├.
std::string_view strip_tree_prefix(std::string_view line) {
  // Strips spaces and box characters, one at a time and in any mix, until the line starts with
  // neither.
  static constexpr std::string_view kBoxChars[] = {"\u2500", "\u2502", "\u2514", "\u251C"};
  for (;;) {
    if (!line.empty() && line.front() == ' ') {
      line.remove_prefix(1);
      continue;
    }
    bool stripped = false;
    for (std::string_view box : kBoxChars) {
      if (line.substr(0, box.size()) == box) {
        line.remove_prefix(box.size());
        stripped = true;
        break;
      }
    }
    if (!stripped) return line;
  }
}

bool run_wpctl(std::vector<std::string> args) {
  const CommandOutcome outcome = run_command("wpctl", args, Stdio::Capture, tool_limit::kChange);
  return outcome.started && outcome.exit_code == 0;
}

}  // namespace

// The figure is taken as the second word. With fewer than two words, or no usable figure, the
// volume stays 0.5. Muted is true when "[MUTED]" appears anywhere in the output.
std::pair<float, bool> volume_from_wpctl(std::string_view output) {
  const auto words = tool_text::words(output);
  float volume = 0.5f;
  // "nan", "inf" and negative figures parse as floats but are no volume a device can have:
  // they count as no figure at all.
  if (words.size() >= 2) {
    const auto figure = tool_text::parse_f32(words[1]);
    if (figure && std::isfinite(*figure) && *figure >= 0.0f) volume = *figure;
  }
  const bool muted = output.find("[MUTED]") != std::string_view::npos;
  return {volume, muted};
}

// An unindented line names a top-level part, and only entries under "Audio" count. Within it, a
// line ending in ':' opens Sinks, Sources or an ignored section. For example, "*   52. Speakers
// [vol: 0.40]" under Sinks gives id 52 and a name made from "Speakers", marked default because of
// the star. Lines without ". " or without a numeric id are skipped.
AudioDeviceLists audio_devices_from_wpctl(std::string_view status) {
  AudioDeviceLists lists;
  bool in_audio = false;
  Section section = Section::None;
  for (std::string_view line : tool_text::lines(status)) {
    if (line.empty() || line.front() != ' ') {
      in_audio = tool_text::trim(line) == "Audio";
      section = Section::None;
      continue;
    }
    std::string_view entry = tool_text::trim_end(strip_tree_prefix(line));
    if (!in_audio) continue;
    if (!entry.empty() && entry.back() == ':') {
      section = entry == "Sinks:"     ? Section::Sinks
                : entry == "Sources:" ? Section::Sources
                                      : Section::None;
      continue;
    }
    if (section == Section::None) continue;
    bool is_default = false;
    if (!entry.empty() && entry.front() == '*') {
      is_default = true;
      entry = tool_text::trim_start(entry.substr(1));
    }
    const auto dot = entry.find(". ");
    if (dot == std::string_view::npos) continue;
    const auto id = tool_text::parse_u32(tool_text::trim(entry.substr(0, dot)));
    if (!id) continue;
    std::string_view name = entry.substr(dot + 2);
    if (const auto vol = name.find(" [vol:"); vol != std::string_view::npos)
      name = name.substr(0, vol);
    AudioDevice device{tool_text::fact_line(name), *id, is_default};
    (section == Section::Sinks ? lists.sinks : lists.sources).push_back(std::move(device));
  }
  return lists;
}

// Two decimals: for example, 0.456 is passed as "0.46".
std::string wpctl_volume_argument(float volume) {
  return fmt::format("{:.2f}", volume);
}

std::pair<float, bool> sink_volume() {
  return volume_from_wpctl(run_capture("wpctl", {"get-volume", kSink}));
}

std::pair<float, bool> source_volume() {
  return volume_from_wpctl(run_capture("wpctl", {"get-volume", kSource}));
}

AudioDeviceLists list_audio_devices() {
  return audio_devices_from_wpctl(run_capture("wpctl", {"status"}));
}

bool set_sink_volume(float volume) {
  return run_wpctl({"set-volume", kSink, wpctl_volume_argument(volume)});
}

bool set_source_volume(float volume) {
  return run_wpctl({"set-volume", kSource, wpctl_volume_argument(volume)});
}

bool set_sink_mute(bool muted) {
  return run_wpctl({"set-mute", kSink, muted ? "1" : "0"});
}

bool set_source_mute(bool muted) {
  return run_wpctl({"set-mute", kSource, muted ? "1" : "0"});
}

void set_default_audio_device(std::uint32_t id) {
  // The id is a number by type; written in decimal it can only ever be one plain argument.
  (void)run_wpctl({"set-default", std::to_string(id)});
}

}  // namespace talvio
