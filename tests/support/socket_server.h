#pragma once
// A compositor request socket for tests of the running program: a Unix stream server on its
// own thread at a path of the test's choosing that serves any number of connections until it
// is dropped. Each request is recorded and answered by the test's function; an answer of
// nothing keeps the connection open and silent for good, as a hung compositor would. Requests
// are answered one after another, or, when `concurrent`, each on a thread of its own, as a
// compositor that takes its time over every answer but serves all clients at once.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talvio::test {

class SocketServer {
 public:
  using Answer = std::function<std::optional<std::string>(const std::string& request)>;

  SocketServer(std::string path, Answer answer, bool concurrent = false);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Every request received so far, oldest first, each with its line feed when it had one.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void reply(int fd, const std::string& request);
  // The bytes up to the first line feed or the end of stream; false when stopped meanwhile.
  bool read_request(int fd, std::string& got) const;

  std::string path_;
  Answer answer_;
  bool concurrent_ = false;
  std::vector<std::thread> answering_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> silent_;
};

// The socket path the program uses beside a compositor: RUNTIME/kolm-DISPLAY.sock.
std::string compositor_socket_path(const std::string& runtime_dir, const std::string& display);

}  // namespace talvio::test
