#pragma once
// The mailbox shared by the single-instance service, App::set_sender and the poll hook.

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
  std::optional<fenra::MessageSender> sender;  // the loop's message sender, once the loop runs
  std::vector<std::string> screens;            // received screen names, oldest first
  // Set once the window has closed: no loop will show a page any more, so Open is refused and
  // the start that called it opens a window of its own.
  bool closed = false;
};

using SharedOpenRequests = std::shared_ptr<OpenRequests>;

inline SharedOpenRequests make_open_requests() {
  return std::make_shared<OpenRequests>();
}

}  // namespace talvio
