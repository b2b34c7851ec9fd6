#pragma once
// A change the monitors page asks of one output: its request text, and whether a listing of the
// outputs shows it taken.

#include <cstdint>
#include <string>
#include <variant>

#include "system/output_list.h"

namespace talvio {

// One change of one output, as the compositor's set_output_config takes it.
struct OutputChange {
  struct Mode {
    std::string connector;
    std::string mode;
    bool operator==(const Mode&) const = default;
  };
  struct Position {
    std::string connector;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Position&) const = default;
  };
  struct Enabled {
    std::string connector;
    bool enabled = false;
    bool operator==(const Enabled&) const = default;
  };
  struct Scale {
    std::string connector;
    double scale = 0.0;  // 0 asks for automatic scaling
    bool operator==(const Scale&) const = default;
  };
  using Variant = std::variant<Mode, Position, Enabled, Scale>;
  Variant value;
};

// The request text of a change (text values escaped by the socket client).
std::string output_change_request(const OutputChange& change);

// Whether the listing shows the change taken. A screen no longer listed is not lit.
bool change_shown(const OutputChange& change, const OutputList& listing);
bool display_mode_shown(bool extend, const OutputList& listing);

}  // namespace talvio
