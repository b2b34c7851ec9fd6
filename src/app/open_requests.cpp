#include "app/open_requests.h"

#include <algorithm>

#include "app/msg.h"
#include "app/page.h"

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

std::vector<WaitingScreen>::iterator waiting_with(OpenRequests& requests, std::uint64_t ticket) {
  return std::find_if(requests.waiting.begin(), requests.waiting.end(),
                      [&](const WaitingScreen& w) { return w.ticket == ticket; });
}

// Puts the name in at its ticket's place. Before the first turn names stay until it comes, so a
// flood pushes the oldest out; an offer waiting on one of those learns it at once.
std::shared_ptr<ScreenFate> put_in(OpenRequests& requests, const std::string& screen,
                                   std::uint64_t ticket) {
  auto fate = std::make_shared<ScreenFate>(ScreenFate::Waiting);
  auto& waiting = requests.waiting;
  const auto place =
      std::upper_bound(waiting.begin(), waiting.end(), ticket,
                       [](std::uint64_t t, const WaitingScreen& w) { return t < w.ticket; });
  waiting.insert(place,
                 WaitingScreen{page_from_name(screen) ? screen : std::string(), ticket, fate});
  if (!requests.polled && waiting.size() > kKeptScreensLimit) {
    if (waiting.front().fate) *waiting.front().fate = ScreenFate::Dropped;
    waiting.erase(waiting.begin());
    requests.answered.notify_all();
  }
  return fate;
}

}  // namespace

OpenAnswer open_screen(OpenRequests& requests, const std::string& screen, const std::string& caller,
                       std::chrono::milliseconds wait) {
  std::unique_lock lock(requests.mutex);
  const std::optional<std::uint64_t> first = take_busy_ticket(requests, caller);
  if (requests.closed) return OpenAnswer::Closing;
  const std::uint64_t ticket = first ? *first : ++requests.issued;
  std::shared_ptr<ScreenFate> fate;
  // Before the window's first turn, the page of a start told busy stays in: its next offer
  // waits on it again.
  if (const auto kept = first ? waiting_with(requests, ticket) : requests.waiting.end();
      kept != requests.waiting.end() && kept->fate) {
    fate = kept->fate;
  } else {
    // The window shows a page asked for after this one: had the loop taken both together, it
    // would have shown this one first and that one last, as it does now.
    if (ticket <= requests.shown) return OpenAnswer::Taken;
    fate = put_in(requests, screen, ticket);
  }
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
  requests.answered.wait_for(lock, wait,
                             [&] { return *fate != ScreenFate::Waiting || requests.closed; });
  // A close drops what the loop had not taken; the loop takes nothing once closed.
  if (*fate == ScreenFate::Taken) return OpenAnswer::Taken;
  if (requests.closed) return OpenAnswer::Closing;
  // Still waiting, once the loop runs: the name leaves with its answer, or the window would
  // show a page its start was told it would not, or show it after a window of that start's
  // own. Before the first turn it stays for that turn. Either way its place is kept for the
  // start's next offer.
  if (*fate == ScreenFate::Waiting && requests.polled) {
    if (const auto at = waiting_with(requests, ticket); at != requests.waiting.end())
      requests.waiting.erase(at);
  }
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
    for (auto& w : requests.waiting) {
      if (w.fate) *w.fate = ScreenFate::Taken;
      if (!page_from_name(w.screen)) continue;
      requests.shown = std::max(requests.shown, w.ticket);
      screens.push_back(std::move(w.screen));
    }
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
