#pragma once
// Stand-ins for the compositor's request socket. `CompositorPeer`: a Unix stream server on its
// own thread that answers a fixed number of connections with canned replies and records what
// each one sent; it lives in a fresh runtime folder under a bare display name, as the real
// socket does. `LateSwitchingCompositor`: one that keeps its screens' power as it is told, but
// only once the test lets it.

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/socket_server.h"

namespace talvio::test {

class CompositorPeer {
 public:
  // One canned reply per expected connection, in order; an empty reply closes without writing.
  explicit CompositorPeer(std::vector<std::string> replies);
  ~CompositorPeer();
  CompositorPeer(const CompositorPeer&) = delete;
  CompositorPeer& operator=(const CompositorPeer&) = delete;

  // Points XDG_RUNTIME_DIR and WAYLAND_DISPLAY of this process at the peer.
  void export_env() const;
  const std::string& runtime_dir() const { return runtime_dir_; }
  static constexpr const char* kDisplay = "wayland-peer";

  // Waits until every expected connection has been served and returns the bytes each one sent.
  std::vector<std::string> finish();

 private:
  void serve(std::vector<std::string> replies);

  std::string runtime_dir_;
  int listen_fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  bool finished_ = false;
};

// A compositor that answers every request at once and lists its screens as they stand, but
// applies a switch-on or -off only once the test says so: until then its listings show the
// screen as it was. Any other change is answered and dropped. Serves at `socket_path` (see
// compositor_socket_path) until it is dropped.
class LateSwitchingCompositor {
 public:
  struct Screen {
    std::string connector;
    bool primary = false;
    bool enabled = true;
    std::pair<int, int> size{1920, 1080};  // its one mode and its logical size
    std::optional<std::pair<int, int>> position;
  };

  LateSwitchingCompositor(std::string socket_path, std::vector<Screen> screens);

  // The reply to a listing taken now.
  std::string listing() const;
  // Whether the screen is lit now.
  bool enabled(const std::string& connector) const;
  // Applies every switch asked so far. The next `listings` listings are answered, later ones
  // not at all until every_listing_answered: a page that needs more of them never changes.
  void apply_switches(int listings);
  void every_listing_answered();
  // Every request received so far, oldest first.
  std::vector<std::string> requests() const { return server_.requests(); }

 private:
  struct Switch {
    std::string connector;
    bool on = false;
    bool applied = false;
  };
  std::vector<Screen> screens_now() const;  // under mutex_
  std::optional<std::string> answer(const std::string& request);

  const std::vector<Screen> screens_;
  mutable std::mutex mutex_;
  std::vector<Switch> switches_;      // in the order asked
  std::optional<int> listings_left_;  // while the listings are held back
  SocketServer server_;               // last: it stops answering before the rest goes
};

}  // namespace talvio::test
