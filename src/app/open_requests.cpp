#include "app/open_requests.h"

#include <algorithm>

#include "app/msg.h"

namespace talvio {

OpenAnswer open_screen(OpenRequests& requests, const std::string& screen,
                       std::chrono::milliseconds wait) {
  std::unique_lock lock(requests.mutex);
  if (requests.closed) return OpenAnswer::Closing;
  requests.screens.push_back(screen);
  const std::uint64_t ticket = ++requests.queued;
  requests.tickets.push_back(ticket);
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
  requests.answered.wait_for(lock, wait,
                             [&] { return requests.taken >= ticket || requests.closed; });
  // A close drops what the loop had not taken; the loop takes nothing once closed.
  if (requests.taken >= ticket) return OpenAnswer::Taken;
  if (requests.closed) return OpenAnswer::Closing;
  // Still waiting: the name leaves with its answer, or the window would show a page its start
  // was told it would not, or show it after a window of that start's own.
  const auto at = std::find(requests.tickets.begin(), requests.tickets.end(), ticket);
  if (at != requests.tickets.end()) {
    requests.screens.erase(requests.screens.begin() + (at - requests.tickets.begin()));
    requests.tickets.erase(at);
  }
  return OpenAnswer::Busy;
}

std::vector<std::string> take_open_screens(OpenRequests& requests) {
  std::vector<std::string> screens;
  {
    std::lock_guard lock(requests.mutex);
    // Once closed, nothing waits: what was put in was dropped, not taken.
    if (requests.closed) return screens;
    screens.swap(requests.screens);
    requests.tickets.clear();
    requests.taken = requests.queued;
  }
  requests.answered.notify_all();
  return screens;
}

void close_open_requests(OpenRequests& requests) {
  {
    std::lock_guard lock(requests.mutex);
    requests.closed = true;
    requests.screens.clear();
    requests.tickets.clear();
  }
  requests.answered.notify_all();
}

}  // namespace talvio
