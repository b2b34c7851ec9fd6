#pragma once
// The monitors page's jobs: each sends at most one change to the compositor, then lists the
// outputs again and reports that listing, so the page shows what the compositor holds rather
// than what was asked for.
//
// A compositor that lets the change or the listing after it run out of time may still apply
// the change later: the job then lists the outputs again every `relist_every`, reporting each
// listing, until one shows the change or one taken `relist_for` after the request still does
// not. Only its last result answers the change's write. A switch-off that its listings did not
// show stays in doubt, and the sweeps list the outputs until one settles it (app/poll.cpp,
// State::switch_offs_in_doubt).

#include <chrono>
#include <optional>

#include "app/jobs.h"
#include "system/compositor_limit.h"
#include "system/output_change.h"

namespace talvio {

// How long a screen whose switch-off its listings did not show counts as dark while listings
// keep showing it lit: a compositor may answer a switch-off at once and apply it much later,
// listing the screen lit meanwhile. Long past any compositor seen so far.
inline constexpr std::chrono::seconds kSwitchOffSettleTime{60};

// The limits of one job, and how long a switch-off left in doubt after it counts as dark;
// tests pass short ones.
struct OutputJobLimits {
  std::chrono::milliseconds request = kCompositorRequestLimit;  // each exchange
  std::chrono::milliseconds relist_every{2000};
  std::chrono::milliseconds relist_for{10000};
  std::chrono::milliseconds switch_off_settle = kSwitchOffSettleTime;
};

// Job bodies: each owns its inputs and its sender and sends one WorkerResult::Outputs, stamped
// `read_from` and, for a job that writes a setting, carrying its ticket; after a time-out, one
// for each listing it takes, of which only the last is marked so.
void output_config_worker(ResultSender sender, OutputChange change, ReadStamp read_from = 0,
                          std::optional<WriteTicket> settles = std::nullopt,
                          OutputJobLimits limits = {});
void display_mode_worker(ResultSender sender, bool extend, ReadStamp read_from = 0,
                         std::optional<WriteTicket> settles = std::nullopt,
                         OutputJobLimits limits = {});
void outputs_refresh_worker(ResultSender sender, ReadStamp read_from = 0,
                            OutputJobLimits limits = {});

}  // namespace talvio
