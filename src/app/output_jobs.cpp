#include "app/output_jobs.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "system/compositor_socket.h"

namespace talvio {
namespace {

using Clock = std::chrono::steady_clock;
using Outputs = WorkerResult::Outputs;

// Sends the change, then lists the outputs: once, or after a time-out until a listing shows the
// change or the time to wait for it has passed (see the header). A receiver that is gone (the
// program is ending) ends the job at its next result or pause.
void change_then_list(ResultSender sender, const std::string& request,
                      const std::function<bool(const OutputList&)>& shown, ReadStamp read_from,
                      std::optional<WriteTicket> settles, const OutputJobLimits& limits) {
  const auto asked_at = Clock::now();
  // The reply says nothing the listing does not; a refused or failed request still lists.
  const bool request_late = compositor_exchange(request, limits.request).timed_out;
  auto listed_at = Clock::now();
  OutputsListing listing = list_outputs(limits.request);
  if (!request_late && !listing.timed_out) {
    (void)sender.send(Outputs{std::move(listing.list), read_from, std::move(settles)});
    return;
  }
  const auto until = asked_at + limits.relist_for;
  auto late = Outputs::Late::Now;
  for (;;) {
    const bool last = (listing.list && shown(*listing.list)) || listed_at >= until;
    // A listing that failed again has nothing to report, once the time-out has been.
    if (last || listing.list || late == Outputs::Late::Now) {
      if (!sender.send(Outputs{std::move(listing.list), read_from, settles, last, late})) return;
      late = Outputs::Late::Since;
    }
    if (last) return;
    if (!sender.pause_until(std::min(listed_at + limits.relist_every, until))) return;
    listed_at = Clock::now();
    listing = list_outputs(limits.request);
  }
}

}  // namespace

void output_config_worker(ResultSender sender, OutputChange change, ReadStamp read_from,
                          std::optional<WriteTicket> settles, OutputJobLimits limits) {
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

void outputs_refresh_worker(ResultSender sender, ReadStamp read_from, OutputJobLimits limits) {
  (void)sender.send(WorkerResult::Outputs{query_outputs(limits.request), read_from, std::nullopt});
}

}  // namespace talvio
