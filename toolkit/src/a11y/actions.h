#pragma once
// Action requests from assistive technologies: the bridge sends them from its own thread into
// a channel, and the loop carries them out once per turn on its own thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "a11y/tree.h"
#include "fenra/channel.h"
#include "fenra/element.h"

namespace fenra {

// A range of characters (code points) of a text input, and the text to put there. An end
// below 0 means the end of the text.
struct A11yTextRange {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::string text{};
  bool operator==(const A11yTextRange&) const = default;
};

struct A11yActionRequest {
  A11yAction action = A11yAction::Click;
  std::uint64_t target = 0;
  // The new text or number of a set-value request; the range of a text edit.
  std::variant<std::monostate, std::string, double, A11yTextRange> data{};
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
    // Sent right after it: the commit of a slider that applies its value on release.
    Message commit{};
  };
  struct Focus {
    std::uint64_t key = 0;
  };
  std::variant<Nothing, Send, Focus> kind{};
};

// A scroll request's outcome: the scroll area (its widget index) and its new offset.
struct A11yScroll {
  std::uint64_t area = 0;
  std::pair<float, float> offset{};
  bool operator==(const A11yScroll&) const = default;
};

// Scroll up, down, left and right move the surface's last scroll area by 80 logical pixels;
// scroll into view moves the area holding the region just enough to show it (its rectangle,
// absent when the target has none), as keyboard navigation does (`offset_showing`). Offsets
// never go below 0. Absent for other actions and when no area fits. Areas, offsets and
// rectangles are in buffer pixels.
std::optional<A11yScroll> a11y_scroll(
    A11yAction action, const std::vector<ScrollRegion>& areas,
    const std::map<std::uint64_t, std::pair<float, float>>& offsets,
    const std::optional<Rect>& region, float scale);

// What a text edit request makes of a text input's content: the new content (replace, cut and
// paste; paste inserts `clipboard`) and the text for the clipboard (copy and cut). A password
// field is never copied or cut. Offsets are clamped to the text; absent parts mean nothing to do.
struct A11yTextOutcome {
  std::optional<std::string> text{};
  std::optional<std::string> copied{};
  bool operator==(const A11yTextOutcome&) const = default;
};
A11yTextOutcome a11y_text_outcome(const std::string& current, bool password,
                                  const A11yActionRequest& request, const std::string& clipboard);

// Click → the region's tap message; focus → focusing the widget; increment and decrement of a
// slider → its change message for value ± 0.05 kept within 0..1; set value → the text field's
// or slider's change message (a number that is not finite is refused). A slider that applies
// its value only when released also gets its release message for the new value, as a drag
// ends: a value set this way is applied, not only shown. Anything else does nothing.
A11yEffect a11y_effect(const HitRegion& region, const A11yActionRequest& request);

}  // namespace fenra
