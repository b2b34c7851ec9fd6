/*
 * Runs the monitors page's output jobs: each sends one request to the compositor, lists the
 * outputs and reports the listing through a ResultSender, stamped with the caller's read stamp and
 * carrying its optional write ticket. When the request or the first listing times out, the job
 * keeps listing at a fixed interval until a listing shows the change or the wait limit passes, and
 * reports useful listings along the way. The request text and the checks of what a listing shows
 * are built by visiting the change's alternative.
 */
#include "system/output_jobs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "system/compositor_socket.h"

namespace talvio {
namespace {

using Clock = std::chrono::steady_clock;
using Outputs = WorkerResult::Outputs;

// Combines the lambdas into one callable, so std::visit picks the one whose parameter matches the
// held alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The first output with this connector, or null; the pointer is good only while the listing lives.
const Output* listed(const OutputList& listing, const std::string& connector) {
  auto it = std::find_if(listing.outputs.begin(), listing.outputs.end(),
                         [&](const Output& o) { return o.connector == connector; });
  return it == listing.outputs.end() ? nullptr : &*it;
}

// Sends the change, then lists the outputs: once, or after a time-out until a listing shows the
// change or the time to wait for it has passed (see the header). A receiver that is gone (the
// program is ending) ends the job at its next result or pause.
void change_then_list(ResultSender sender, const std::string& request,
                      const std::function<bool(const OutputList&)>& shown, ReadStamp read_from,
                      std::optional<WriteTicket> settles, const OutputJobLimits& limits) {
  // The wait limit is measured from before the request goes out, so a slow request uses up part of
  // the relisting time.
  const auto asked_at = Clock::now();
  // The reply says nothing the listing does not; a refused or failed request still lists.
  const bool request_late = compositor_exchange(request, limits.request).timed_out;
  auto listed_at = Clock::now();
  OutputsListing listing = list_outputs(limits.request);
  // The usual case: both answered in time, so a single result is sent and nothing is polled.
  if (!request_late && !listing.timed_out) {
    (void)sender.send(Outputs{std::move(listing.list), read_from, std::move(settles)});
    return;
  }
  const auto until = asked_at + limits.relist_for;
  // The first report sent from the loop is marked Now and every later one Since.
  auto late = Outputs::Late::Now;
  for (;;) {
    // A listing begun at or after the limit is the last even if it does not show the change. For
    // example, with relist_every 500 ms and relist_for 2 s, listings start about every half
    // second, and the first one that shows the change, or the first begun 2 s or more after the
    // request, ends the job.
    const bool last = (listing.list && shown(*listing.list)) || listed_at >= until;
    // A listing that failed again has nothing to report, once the time-out has been.
    if (last || listing.list || late == Outputs::Late::Now) {
      // The ticket is copied rather than moved because the loop may send several results.
      if (!sender.send(Outputs{std::move(listing.list), read_from, settles, last, late})) return;
      late = Outputs::Late::Since;
    }
    if (last) return;
    // Waits until the next listing time or the limit, whichever comes first, so the final listing
    // is begun at the limit and not later.
    if (!sender.pause_until(std::min(listed_at + limits.relist_every, until))) return;
    listed_at = Clock::now();
    listing = list_outputs(limits.request);
  }
}

}  // namespace

std::string output_change_request(const OutputChange& change) {
  return std::visit(
      Overloaded{
          [](const OutputChange::Mode& c) { return output_mode_request(c.connector, c.mode); },
          [](const OutputChange::Position& c) {
            return output_position_request(c.connector, c.x, c.y);
          },
          [](const OutputChange::Enabled& c) {
            return output_enabled_request(c.connector, c.enabled);
          },
          [](const OutputChange::Scale& c) { return output_scale_request(c.connector, c.scale); },
      },
      change.value);
}

bool change_shown(const OutputChange& change, const OutputList& listing) {
  return std::visit(Overloaded{
                        [&](const OutputChange::Mode& c) {
                          const Output* o = listed(listing, c.connector);
                          return o && o->current_mode == c.mode;
                        },
                        [&](const OutputChange::Position& c) {
                          const Output* o = listed(listing, c.connector);
                          return o && o->position == std::make_pair(c.x, c.y);
                        },
                        [&](const OutputChange::Enabled& c) {
                          const Output* o = listed(listing, c.connector);
                          return o ? o->enabled == c.enabled : !c.enabled;
                        },
                        [&](const OutputChange::Scale& c) {
                          const Output* o = listed(listing, c.connector);
                          if (!o) return false;
                          // 0 asks for automatic scaling; a scale goes out with two decimals.
                          if (c.scale <= 0.0) return o->scale <= 0.0;
                          return std::fabs(o->scale - c.scale) < 0.005;
                        },
                    },
                    change.value);
}

bool display_mode_shown(bool extend, const OutputList& listing) {
  return listing.extend == extend;
}

void output_config_worker(ResultSender sender, OutputChange change, ReadStamp read_from,
                          std::optional<WriteTicket> settles, OutputJobLimits limits) {
  // The predicate captures this local by reference; the reference stays valid because
  // change_then_list returns before the local is destroyed.
  const OutputChange owned = std::move(change);
  change_then_list(
      std::move(sender), output_change_request(owned),
      [&](const OutputList& listing) { return change_shown(owned, listing); }, read_from,
      std::move(settles), limits);
}

void display_mode_worker(ResultSender sender, bool extend, ReadStamp read_from,
                         std::optional<WriteTicket> settles, OutputJobLimits limits) {
  change_then_list(
      std::move(sender), display_mode_request(extend),
      [extend](const OutputList& listing) { return display_mode_shown(extend, listing); },
      read_from, std::move(settles), limits);
}

// One listing and one result, with no ticket and no retry.
void outputs_refresh_worker(ResultSender sender, ReadStamp read_from, OutputJobLimits limits) {
  (void)sender.send(WorkerResult::Outputs{query_outputs(limits.request), read_from, std::nullopt});
}

}  // namespace talvio
