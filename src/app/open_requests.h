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
  // Beside each name, the number it was put in as: a start that stops waiting takes its own
  // name out again, and no other.
  std::vector<std::uint64_t> tickets;
  // How many names were ever put in, and up to which of those the loop has taken.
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

// What became of a name put in.
enum class OpenAnswer {
  Taken,    // the loop took it before any close: the window shows it
  Busy,     // the loop did not come to it in time; it was taken out again, nothing shows it
  Closing,  // the window has closed, or closed meanwhile: nothing here will show it
};

// What Open does in the running instance: puts the name in and wakes the loop, then waits at
// most `wait` for the loop to take it. Only a name the loop took is answered Taken; one it did
// not come to in time is taken out again, so that no window shows a page after its start was
// told otherwise.
OpenAnswer open_screen(OpenRequests& requests, const std::string& screen,
                       std::chrono::milliseconds wait);

// The names waiting, oldest first, taken by the loop: each start that sent one is answered
// that its page is shown.
std::vector<std::string> take_open_screens(OpenRequests& requests);

// Closes the mailbox: the names not taken are dropped, and their starts, as every later one,
// are told that no page will be shown here. A second call does nothing more.
void close_open_requests(OpenRequests& requests);

}  // namespace talvio
