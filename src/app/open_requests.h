#pragma once
// The mailbox shared by the single-instance service, App::set_sender and the poll hook.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fenra/app.h"

namespace talvio {

// Guarded by `mutex`; hold it only for a few steps and take no other lock while holding it.
struct OpenRequests {
  std::mutex mutex;
  // Signalled when the loop takes the pages waiting, and when the mailbox closes.
  std::condition_variable answered;
  std::optional<fenra::MessageSender> sender;  // the loop's message sender, once the loop runs
  std::vector<std::string> screens;            // received screen names, oldest first
  // How many names were ever put in, and how many of those the loop has taken: the name put in
  // as the n-th is taken once `taken` reaches n.
  std::uint64_t queued = 0;
  std::uint64_t taken = 0;
  // Set once the loop has taken the window's close: no loop will show a page any more, so Open
  // is refused and the start that called it opens a window of its own.
  bool closed = false;
};

using SharedOpenRequests = std::shared_ptr<OpenRequests>;

inline SharedOpenRequests make_open_requests() {
  return std::make_shared<OpenRequests>();
}

// What Open does in the running instance: puts the name in and wakes the loop, then waits at
// most `wait` for the loop to take it. False, with nothing left queued, when the mailbox is
// closed or closes meanwhile: the page will not be shown here. True once the loop took it, and
// also when the loop has not come to it within `wait` (a loop still starting or busy): the name
// then waits for the loop's next poll.
bool open_screen(OpenRequests& requests, const std::string& screen, std::chrono::milliseconds wait);

// The names waiting, oldest first, taken by the loop: each start that sent one is answered
// that its page is shown.
std::vector<std::string> take_open_screens(OpenRequests& requests);

// Closes the mailbox: the names not taken are dropped, and their starts, as every later one,
// are told that no page will be shown here. A second call does nothing more.
void close_open_requests(OpenRequests& requests);

}  // namespace talvio
