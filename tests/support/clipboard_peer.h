#pragma once
// Another application on the clipboard, as a test needs one: it watches the selection through
// the compositor's data-control protocol and, when asked, requests a selection's text into a
// small full pipe that it then never reads, as a hung or careless client would; or asks for it
// again and again into one pipe it keeps full, as a hostile reader would; or it takes the selection
// over and over and sits on the pipes it is handed, as a hostile owner would.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct zwlr_data_control_offer_v1;

namespace test_support {

class ClipboardPeer {
 public:
  // Connects; none when the compositor offers no data control.
  static std::unique_ptr<ClipboardPeer> connect(const std::string& wayland_display);
  ~ClipboardPeer();

  // Waits (at most `limit`) for a selection that offers exactly `types`, then asks for its
  // text in the first of them through a pipe that holds one page, which it fills before the
  // ask and never reads: the owner's write cannot take a byte. False when no such selection
  // came.
  bool request_without_reading(const std::vector<std::string>& types,
                               std::chrono::milliseconds limit);
  // Waits (at most `limit`) for a selection that offers exactly `types`, then asks for its
  // text in the first of them `count` times, always into the same one-page pipe, which it
  // fills before the first ask and never reads. Every so many asks it also asks once into a
  // pipe of its own and reads that to its end, as a careful reader would; so the asks come no
  // faster than the owner takes them (a compositor drops a client that falls far behind the
  // events it is sent). It stops at the first such read that does not give `want` whole within
  // `limit`. The asks that such a read followed.
  std::size_t ask_into_one_full_pipe(const std::vector<std::string>& types, std::size_t count,
                                     const std::string& want, std::chrono::milliseconds limit);
  // Whether every writer of the unread pipe has hung up (waiting at most `limit`), without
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
  int unread_ = -1;  // read end of the pipe given away
  // The current selection once it offers exactly `types`; none when it did not by `end`.
  zwlr_data_control_offer_v1* selection_offering(const std::vector<std::string>& types,
                                                 std::chrono::steady_clock::time_point end);
  // The unread pipe's read end from now on.
  void keep_unread(int fd);
  // Asks for `offer` in `mime` into a pipe of its own and reads it until its writer closes it
  // or `end` comes; what it read.
  std::string read_offer(zwlr_data_control_offer_v1* offer, const std::string& mime,
                         std::chrono::steady_clock::time_point end);
  std::size_t fill_ = 0;  // bytes written into each pipe held
  // Serves the connection and the held pipes until `done` or `end`; false at `end`.
  bool serve(const std::function<bool()>& done, std::chrono::steady_clock::time_point end);
};

}  // namespace test_support
