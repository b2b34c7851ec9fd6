#pragma once
// The outputs as the compositor lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvio {

// One output as the compositor reports it in its "list_outputs" reply.
struct Output {
  std::string connector{};
  std::string make{};
  std::string model{};
  bool external = false;
  bool primary = false;
  bool enabled = false;
  double auto_scale = 0.0;
  double scale = 0.0;  // 0 means automatic
  double scale_applied = 0.0;
  std::string current_mode{};
  std::vector<std::string> modes{};  // "WIDTHxHEIGHT@RATE", in the compositor's order
  std::optional<std::pair<std::int32_t, std::int32_t>> position{};      // x, y
  std::optional<std::pair<std::int32_t, std::int32_t>> logical_size{};  // width, height

  bool operator==(const Output&) const = default;
};

// What a successful listing yields.
struct OutputList {
  std::vector<Output> outputs;
  bool extend = false;  // display mode "extend"; anything else is mirroring

  bool operator==(const OutputList&) const = default;
};

}  // namespace talvio
