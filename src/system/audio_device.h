#pragma once
// Audio sinks and sources as wpctl lists them.

#include <cstdint>
#include <string>
#include <vector>

namespace talvio {

struct AudioDevice {
  std::string name;  // description as listed, trimmed; may be empty
  std::uint32_t id = 0;
  bool is_default = false;

  bool operator==(const AudioDevice&) const = default;
};

struct AudioDeviceLists {
  std::vector<AudioDevice> sinks;
  std::vector<AudioDevice> sources;

  bool operator==(const AudioDeviceLists&) const = default;
};

}  // namespace talvio
