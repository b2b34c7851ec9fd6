#pragma once
// What one lane has waiting, and which call it runs next. A change the user asked for never
// waits behind a read: changes run first, in the order they were posted, and none is dropped.
// Reads run once no change waits, in the order posted; a read replaces the waiting read of its
// key, so a page entered again and again leaves one read of it waiting however slow the peer
// is. A call already taken off the queue is not touched: it is running. At the end of the run
// the reads still waiting go, and the changes stay to be run.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvio {

class LaneQueue {
 public:
  using Call = std::function<void()>;

  // The call to run next, and whether it is a change the user asked for.
  struct Next {
    Call call;
    bool change = false;
  };

  void add_change(Call call);
  // The read takes the place of a waiting read of the same key, or goes behind the others.
  // Gives the read it replaced (empty when none), for the caller to release where it may:
  // what a call holds can wake others when it goes.
  Call add_read(std::string key, Call call);

  // The call to run next, off the queue; nothing when none waits.
  std::optional<Next> take();

  // Takes every waiting read off the queue (the changes stay), for the caller to release.
  std::vector<Call> take_reads();

  bool empty() const { return changes_.empty() && reads_.empty(); }
  std::size_t size() const { return changes_.size() + reads_.size(); }

 private:
  struct Read {
    std::string key;
    Call call;
  };
  std::deque<Call> changes_;
  std::deque<Read> reads_;
};

}  // namespace talvio
