#pragma once
// Audio sinks and sources as wpctl lists them, and the audio operations.

#include <cstdint>
#include <string>

namespace talvio {

struct AudioDevice {
  std::string name;  // description as listed, trimmed; may be empty
  std::uint32_t id = 0;
  bool is_default = false;

  bool operator==(const AudioDevice&) const = default;
};

}  // namespace talvio

#include <string_view>
#include <utility>

namespace talvio {

// (volume, muted) from a `wpctl get-volume` line such as "Volume: 0.40 [MUTED]": the second
// word as a fraction (0.5 when there is none or it is not a number, not clamped), muted when
// "[MUTED]" occurs anywhere.
std::pair<float, bool> volume_from_wpctl(std::string_view output);

// Volume and mute state of the default output device, read through `wpctl`.
std::pair<float, bool> sink_volume();

}  // namespace talvio
