#pragma once
// A private headless sway for tests: started in its own temporary folder, stopped by its
// recorded process id. Also runs client programs against it and watches its windows.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/picture.h"

namespace test_support {

// A child process with captured standard output and standard error (files in `dir`).
struct Child {
  pid_t pid = -1;
  std::string stdout_path;
  std::string stderr_path;
  // Waits up to `limit`; the exit status (or -1 on timeout; then the child keeps running).
  int wait(std::chrono::milliseconds limit);
  void signal(int signo) const;
  std::string out() const;
  std::string err() const;
};

// Starts argv with the given extra environment (NAME=VALUE entries added to a clean
// environment that keeps PATH and has HOME at `dir`; an entry replaces one of the same name).
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& dir, const std::string& tag);

class SwayRig {
 public:
  // Starts sway; none when it cannot start (the reason goes to standard error).
  static std::unique_ptr<SwayRig> start();
  ~SwayRig();

  const std::string& dir() const { return dir_; }
  const std::string& wayland_display() const { return wayland_display_; }
  const std::string& swaysock() const { return swaysock_; }
  // WAYLAND_DISPLAY=..., XDG_RUNTIME_DIR=... for clients.
  std::vector<std::string> client_env() const;

  // Sends what `swaymsg` with these arguments sends ({"-t", "get_tree"} for a query, the words
  // of a command otherwise) over sway's socket; the reply's JSON, empty when none came. Spoken
  // here rather than through swaymsg, which gives up on a reply after 3 s: a compositor on a
  // busy machine can take longer.
  std::string swaymsg(const std::vector<std::string>& args) const;
  // get_tree, read until two reads 100 ms apart agree (at most `limit`).
  std::string stable_tree(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
  // Screenshot into a PNG file, optionally cropped ("X,Y WxH"); true on success.
  bool screenshot(const std::string& png, const std::string& geometry = "") const;
  // A mapped window can still be waiting for its first frame to reach the screen (a GL client
  // on a busy machine): takes screenshots until the point (x, y) no longer shows the empty
  // desktop. True once it does (`png` holds that screenshot); false when it still shows the
  // desktop after `limit`, or a screenshot failed.
  bool screenshot_drawn(const std::string& png, int x, int y,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) const;

  // Subscribes to window events and waits until sway has taken the subscription; the events
  // are read with next_new_window.
  void subscribe_windows();
  // The next "new" window event's JSON, waiting at most `limit`.
  std::optional<std::string> next_new_window(std::chrono::milliseconds limit);

  // Stops sway (the same as destruction).
  void stop();

 private:
  SwayRig() = default;
  std::string dir_, wayland_display_, swaysock_;
  int subscriber_fd_ = -1;      // a connection to sway's socket that subscribed to window events
  std::string subscriber_buf_;  // what it read past the last whole message
  bool stopped_ = false;
};

// On an output at scale 2 shown with nearest-pixel scaling: how many of the 2 × 2 blocks of
// screen pixels that each logical pixel covers, within [left, right] × [top, bottom] (a block
// starting at an even x and y), are not of one colour. A surface drawn at scale 1 and enlarged
// has none; one drawn at scale 2 has them wherever an edge falls inside a logical pixel.
std::size_t finer_than_logical_pixels(const RgbaImage& shot, int left, int top, int right,
                                      int bottom);

std::string make_temp_dir(const std::string& tag);

}  // namespace test_support
