#pragma once
// Action requests from assistive technologies: the bridge sends them from its own thread into
// a channel, and the loop carries them out once per turn on its own thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "a11y/tree.h"
#include "event_loop/channel.h"
#include "fenra/element.h"

namespace fenra {

struct A11yActionRequest {
  A11yAction action = A11yAction::Click;
  std::uint64_t target = 0;
  // The new text or number of a set-value request.
  std::variant<std::monostate, std::string, double> data{};
};

// The sending end behind the lock the bridge's callbacks share.
class A11yActionSink {
 public:
  explicit A11yActionSink(Sender<A11yActionRequest> tx) : tx_(std::move(tx)) {}
  // A failed send (the loop has stopped) is dropped.
  void send(A11yActionRequest request) {
    std::lock_guard<std::mutex> lock(mu_);
    (void)tx_.send(std::move(request));
  }

 private:
  std::mutex mu_;
  Sender<A11yActionRequest> tx_;
};

// What carrying out a request on a hit region amounts to.
struct A11yEffect {
  struct Nothing {};
  struct Send {
    Message message;
  };
  struct Focus {
    std::uint64_t key = 0;
  };
  std::variant<Nothing, Send, Focus> kind{};
};

// Click → the region's tap message; focus → focusing the widget; increment and decrement of a
// slider → its change message for value ± 0.05 kept within 0..1; set value → the text field's
// or slider's change message. Anything else does nothing.
A11yEffect a11y_effect(const HitRegion& region, const A11yActionRequest& request);

}  // namespace fenra
