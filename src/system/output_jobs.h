#pragma once
// The monitors page's jobs: each sends at most one change to the compositor, then lists the
// outputs again and reports that listing, so the page shows what the compositor holds rather
// than what was asked for.

#include <cstdint>
#include <string>
#include <variant>

#include "app/jobs.h"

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

// Job bodies: each owns its inputs and its sender and sends exactly one WorkerResult::Outputs,
// stamped `read_from` and, for a job that writes a setting, carrying its ticket.
void output_config_worker(ResultSender sender, OutputChange change, ReadStamp read_from = 0,
                          std::optional<WriteTicket> settles = std::nullopt);
void display_mode_worker(ResultSender sender, bool extend, ReadStamp read_from = 0,
                         std::optional<WriteTicket> settles = std::nullopt);
void outputs_refresh_worker(ResultSender sender, ReadStamp read_from = 0);

}  // namespace talvio
