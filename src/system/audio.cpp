#include "system/audio.h"

#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

std::pair<float, bool> volume_from_wpctl(std::string_view output) {
  const auto words = tool_text::words(output);
  float volume = 0.5f;
  if (words.size() >= 2) volume = tool_text::parse_f32(words[1]).value_or(0.5f);
  const bool muted = output.find("[MUTED]") != std::string_view::npos;
  return {volume, muted};
}

std::pair<float, bool> sink_volume() {
  return volume_from_wpctl(run_capture("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}));
}

}  // namespace talvio
