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
