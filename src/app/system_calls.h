#pragma once
// Calls that wait on a peer (a tool, a bus service, the compositor's socket) never run on the
// loop thread: the handlers post them here and go on. Each lane runs one call at a time, on a
// worker thread that exists while the lane has work; lanes run beside each other, so a
// compositor that never answers holds back only compositor calls. A change the user asked for
// goes ahead of the reads still waiting on its lane, and a read replaces the waiting one of
// its kind (app/lane_queue.h): a page visited often never makes a change wait behind stale
// reads. A call that has something to report sends it over the worker-result channel.
//
// A change shown to the user is never lost at the end of the run: the reads still waiting are
// dropped then, but the changes still run, in order, and their tools start and finish while
// every other tool is refused or killed (ChangeRun, system/command.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace talvio {

enum class Lane : std::uint8_t {
  Backlight,      // brightnessctl
  Audio,          // wpctl
  Power,          // powerprofilesctl and the power manager
  Desktop,        // gsettings
  Compositor,     // the compositor's socket and its orientation tool
  Radio,          // NetworkManager, rfkill, bluetoothctl power
  Clock,          // timedatectl
  Notifications,  // the notification daemon's channels
  Storage,        // df
  Apps,           // the desktop-entry folders
};

// Every lane once: each has a queue of its own, and the queues are counted from this list.
inline constexpr Lane LANES[] = {
    Lane::Backlight, Lane::Audio, Lane::Power,         Lane::Desktop, Lane::Compositor,
    Lane::Radio,     Lane::Clock, Lane::Notifications, Lane::Storage, Lane::Apps,
};
inline constexpr std::size_t LANE_COUNT = std::size(LANES);

// A lane and the place of its queue, found in `LANES` while the program is built: posting to a
// lane missing from the list does not build.
class ListedLane {
 public:
  consteval ListedLane(Lane lane) : queue_(queue_of(lane)) {}
  std::size_t queue() const { return queue_; }

 private:
  static consteval std::size_t queue_of(Lane lane) {
    for (std::size_t i = 0; i < LANE_COUNT; ++i)
      if (LANES[i] == lane) return i;
    throw "the lane is missing from LANES";
  }
  std::size_t queue_;
};

class SystemCalls {
 public:
  SystemCalls();

  // Queues a change on its lane and returns at once: it runs after the changes posted before
  // it and before every read still waiting there.
  void post_change(ListedLane lane, std::function<void()> call) const;
  // Queues a read of what `key` names (a page's data) and returns at once: it runs once no
  // change waits, and replaces a read of the same key that has not started.
  void post_read(ListedLane lane, std::string key, std::function<void()> call) const;

  // Run after every finished call (on the lane's thread), so that the loop wakes and takes
  // what the call reported without waiting for its next timer.
  void set_waker(std::function<void()> wake) const;

  // The end of the run: reads still queued are dropped and later posts are ignored; the changes
  // still queued run, after the call running now (wait_for_workers waits for the lanes).
  void close() const;

  // True when no lane has a call queued or running.
  bool idle() const;
  // Waits until every call posted so far, on every lane, has run to its end.
  void wait_idle() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace talvio
