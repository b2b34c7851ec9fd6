#include "app/open_requests.h"

#include "app/msg.h"

namespace talvio {

bool open_screen(OpenRequests& requests, const std::string& screen,
                 std::chrono::milliseconds wait) {
  std::unique_lock lock(requests.mutex);
  if (requests.closed) return false;
  requests.screens.push_back(screen);
  const std::uint64_t ticket = ++requests.queued;
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
  // Answered only once the loop has it: a close taken meanwhile drops it, and the start is then
  // told so rather than told of a page that no window will show.
  requests.answered.wait_for(lock, wait,
                             [&] { return requests.taken >= ticket || requests.closed; });
  return requests.taken >= ticket || !requests.closed;
}

std::vector<std::string> take_open_screens(OpenRequests& requests) {
  std::vector<std::string> screens;
  {
    std::lock_guard lock(requests.mutex);
    screens.swap(requests.screens);
    // Once closed, what was put in was dropped, not taken: its start is refused.
    if (!requests.closed) requests.taken = requests.queued;
  }
  requests.answered.notify_all();
  return screens;
}

void close_open_requests(OpenRequests& requests) {
  {
    std::lock_guard lock(requests.mutex);
    requests.closed = true;
    requests.screens.clear();
  }
  requests.answered.notify_all();
}

}  // namespace talvio
