#pragma once
// A stand-in for the compositor's request socket: a Unix stream server on its own thread that
// answers a fixed number of connections with canned replies and records what each one sent.
// It lives in a fresh runtime folder under a bare display name, as the real socket does.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace talvio::test
