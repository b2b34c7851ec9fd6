#pragma once
// Another application on the clipboard, as a test needs one: it watches the selection through
// the compositor's data-control protocol and, when asked, requests a selection's text into a
// small pipe that it then never reads, as a hung or careless client would.

#include <chrono>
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

  struct State;

 private:
  ClipboardPeer() = default;
  wl_display* display_ = nullptr;
  std::unique_ptr<State> state_;
  int unread_ = -1;  // read end of the pipe given away
};

}  // namespace test_support
