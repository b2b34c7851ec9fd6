#pragma once
// Another application on the clipboard, as a test needs one: it watches the selection through
// the compositor's data-control protocol and, when asked, requests a selection's text into a
// small pipe that it then never reads, as a hung or careless client would; or it takes the
// selection over and over and sits on the pipes it is handed, as a hostile owner would.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;

namespace test_support {

class ClipboardPeer {
 public:
  // Connects; none when the compositor offers no data control.
  static std::unique_ptr<ClipboardPeer> connect(const std::string& wayland_display);
  ~ClipboardPeer();

  // Waits (at most `limit`) for a selection that offers exactly `types`, then asks for its
  // text in the first of them through a pipe that holds one page and is never read. False
  // when no such selection came.
  bool request_without_reading(const std::vector<std::string>& types,
                               std::chrono::milliseconds limit);
  // Whether the writer of the unread pipe has hung up (waiting at most `limit`), without
  // reading from it.
  bool writer_hung_up(std::chrono::milliseconds limit);

  // Takes the selection `count` times, offering text as "text/plain;charset=utf-8", each time
  // once the focused client has asked for the one before, and holds every pipe it is handed:
  // it writes `fill` bytes into each as its reader takes them (none when 0) and never closes
  // one before its reader has. The selections asked for in a row; it stops at the first that
  // is not asked for within `limit`.
  std::size_t keep_taking_selection(std::size_t count, std::size_t fill,
                                    std::chrono::milliseconds limit);
  // Goes on filling the pipes held until every one is full or given up by its reader (at most
  // `limit`); whether that came.
  bool fill_held_pipes(std::chrono::milliseconds limit);
  // The pipes held, whose readers have not closed them.
  std::size_t held_pipes() const;

  struct State;

 private:
  ClipboardPeer() = default;
  wl_display* display_ = nullptr;
  std::unique_ptr<State> state_;
  int unread_ = -1;       // read end of the pipe given away
  std::size_t fill_ = 0;  // bytes written into each pipe held
  // Serves the connection and the held pipes until `done` or `end`; false at `end`.
  bool serve(const std::function<bool()>& done, std::chrono::steady_clock::time_point end);
};

}  // namespace test_support
