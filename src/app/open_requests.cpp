#include "app/open_requests.h"

#include <algorithm>

#include "app/msg.h"

namespace talvio {

namespace {

// The ticket of the caller's first offer when it was answered busy, forgotten here: whatever it
// is answered now, it is not offered again with that answer.
std::optional<std::uint64_t> take_busy_ticket(OpenRequests& requests, const std::string& caller) {
  if (caller.empty()) return std::nullopt;
  auto& callers = requests.busy_callers;
  const auto at = std::find_if(callers.begin(), callers.end(),
                               [&](const BusyCaller& c) { return c.name == caller; });
  if (at == callers.end()) return std::nullopt;
  const std::uint64_t ticket = at->ticket;
  callers.erase(at);
  return ticket;
}

void remember_busy(OpenRequests& requests, const std::string& caller, std::uint64_t ticket) {
  if (caller.empty()) return;
  auto& callers = requests.busy_callers;
  if (callers.size() >= kBusyCallersLimit) callers.erase(callers.begin());
  callers.push_back(BusyCaller{caller, ticket});
}

}  // namespace

OpenAnswer open_screen(OpenRequests& requests, const std::string& screen, const std::string& caller,
                       std::chrono::milliseconds wait) {
  std::unique_lock lock(requests.mutex);
  const std::optional<std::uint64_t> first = take_busy_ticket(requests, caller);
  if (requests.closed) return OpenAnswer::Closing;
  const std::uint64_t ticket = first ? *first : ++requests.issued;
  // The window shows a page asked for after this one: had the loop taken both together, it
  // would have shown this one first and that one last, as it does now.
  if (ticket <= requests.taken) return OpenAnswer::Taken;
  auto& waiting = requests.waiting;
  const auto place =
      std::upper_bound(waiting.begin(), waiting.end(), ticket,
                       [](std::uint64_t t, const WaitingScreen& w) { return t < w.ticket; });
  waiting.insert(place, WaitingScreen{screen, ticket});
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
  if (!requests.polled) {
    if (waiting.size() > kKeptScreensLimit) waiting.erase(waiting.begin());
    return OpenAnswer::Taken;
  }
  requests.answered.wait_for(lock, wait,
                             [&] { return requests.taken >= ticket || requests.closed; });
  // A close drops what the loop had not taken; the loop takes nothing once closed.
  if (requests.taken >= ticket) return OpenAnswer::Taken;
  if (requests.closed) return OpenAnswer::Closing;
  // Still waiting: the name leaves with its answer, or the window would show a page its start
  // was told it would not, or show it after a window of that start's own. Its place is kept
  // for the start's next offer.
  const auto at = std::find_if(waiting.begin(), waiting.end(),
                               [&](const WaitingScreen& w) { return w.ticket == ticket; });
  if (at != waiting.end()) waiting.erase(at);
  remember_busy(requests, caller, ticket);
  return OpenAnswer::Busy;
}

std::vector<std::string> take_open_screens(OpenRequests& requests) {
  std::vector<std::string> screens;
  {
    std::lock_guard lock(requests.mutex);
    // Once closed, nothing waits: what was put in was dropped, not taken.
    if (requests.closed) return screens;
    requests.polled = true;
    if (requests.waiting.empty()) return screens;
    requests.taken = std::max(requests.taken, requests.waiting.back().ticket);
    screens.reserve(requests.waiting.size());
    for (auto& w : requests.waiting) screens.push_back(std::move(w.screen));
    requests.waiting.clear();
  }
  requests.answered.notify_all();
  return screens;
}

void close_open_requests(OpenRequests& requests) {
  {
    std::lock_guard lock(requests.mutex);
    requests.closed = true;
    requests.waiting.clear();
    requests.busy_callers.clear();
  }
  requests.answered.notify_all();
}

}  // namespace talvio
