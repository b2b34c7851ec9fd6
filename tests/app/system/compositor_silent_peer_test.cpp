// A compositor socket that takes connections but never answers, or never takes them: every
// request gives up on its own and yields what an absent compositor yields.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"
#include "system/compositor_socket.h"

namespace talvio {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A listening socket where the compositor's would be.
class SilentPeer {
 public:
  enum class Mode { AcceptsAndNeverAnswers, NeverAccepts };

  explicit SilentPeer(Mode mode)
      : runtime_env_("XDG_RUNTIME_DIR", dir_.path().string()),
        display_env_("WAYLAND_DISPLAY", "wayland-silent") {
    const std::string path = (dir_.path() / "kolm-wayland-silent.sock").string();
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listen_fd_, 0), 0);
    if (mode == Mode::AcceptsAndNeverAnswers) {
      acceptor_ = std::thread([this] {
        for (;;) {
          const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (fd < 0 || stop_) break;
          held_.push_back(fd);  // read nothing, write nothing, keep it open
        }
      });
    } else {
      // Fill the queue of pending connections, so that the next connect would wait.
      for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
          ::close(fd);
          break;
        }
        held_.push_back(fd);
      }
    }
  }

  ~SilentPeer() {
    stop_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listen_fd_);
    for (int fd : held_) ::close(fd);
  }

 private:
  TempDir dir_;
  ScopedEnv runtime_env_, display_env_;
  int listen_fd_ = -1;
  std::atomic<bool> stop_ = false;
  std::thread acceptor_;
  std::vector<int> held_;
};

TEST(CompositorSilentPeer, RequestsGiveUpAndYieldTheAbsentCompositorValues) {
  // A short limit in place of the program's: what ends each call is the limit, whatever it is.
  constexpr std::chrono::milliseconds kLimit{100};
  for (auto mode : {SilentPeer::Mode::AcceptsAndNeverAnswers, SilentPeer::Mode::NeverAccepts}) {
    SCOPED_TRACE(mode == SilentPeer::Mode::NeverAccepts ? "never accepts" : "never answers");
    SilentPeer peer(mode);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(compositor_request(get_output_scale_request(), kLimit), std::nullopt);
    // The limit is kept to the millisecond that poll counts in.
    EXPECT_GE(std::chrono::steady_clock::now() - started, kLimit - std::chrono::milliseconds(2))
        << "it did not wait for the limit";
    EXPECT_EQ(read_output_scale(kLimit), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(query_outputs(kLimit), std::nullopt);
    // Told apart from an absent compositor: the peer may still act on what it was sent.
    EXPECT_TRUE(compositor_exchange(get_output_scale_request(), kLimit).timed_out);
    EXPECT_TRUE(list_outputs(kLimit).timed_out);
    // Requests whose answer is not read return too; a new scale says it was not taken.
    EXPECT_FALSE(write_output_scale(1.5f, kLimit));
    compositor_activate_app_id("talvio-settings", kLimit);
  }
  // What every call waits at most when given no limit: the README's 2 s.
  EXPECT_EQ(kCompositorRequestLimit, std::chrono::seconds(2));
}

TEST(CompositorSilentPeer, AnAbsentCompositorIsNotOneThatRanOutOfTime) {
  TempDir runtime;  // no socket in it
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
  ScopedEnv display_env("WAYLAND_DISPLAY", "wayland-absent");
  const auto answer = compositor_exchange(list_outputs_request(), std::chrono::seconds(5));
  EXPECT_EQ(answer.reply, std::nullopt);
  EXPECT_FALSE(answer.timed_out);
  EXPECT_FALSE(list_outputs(std::chrono::seconds(5)).timed_out);
}

}  // namespace
}  // namespace talvio
