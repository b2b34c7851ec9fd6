// The order inside a turn of the loop, against a compositor the test scripts: what reached the
// program while a turn went on is taken before that turn's poll hook.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "scripted_compositor.h"
#include "support/sway_rig.h"

namespace {

using namespace std::chrono_literals;
using test_support::ScriptedCompositor;

// Waits until the program has written `line` to its standard error, at most `limit`.
bool said(const test_support::Child& program, const std::string& line,
          std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (program.err().find(line) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(TurnOrder, ACloseThatCameWhileTheTurnWentOnEndsTheLoopBeforeThePollTakesARequest) {
  const std::string runtime = test_support::make_temp_dir("turn-order");
  ASSERT_FALSE(runtime.empty());
  const std::string fifo = runtime + "/let-go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ScriptedCompositor server;
  test_support::offer_window_globals(server);
  ASSERT_TRUE(server.listen(runtime + "/wayland-order"));
  auto win =
      test_support::spawn({FENRA_TEST_WINDOW},
                          {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-order",
                           "FENRA_FORCE_SOFTWARE=1", "TEST_WINDOW_HOLD_AT_FIRST_FRAME=" + fifo},
                          runtime, "window");
  struct Reaper {
    test_support::Child& child;
    ~Reaper() {
      if (child.wait(0ms) < 0) {
        child.signal(SIGKILL);
        child.wait(10000ms);
      }
    }
  } reaper{win};

  // The loop is held in the turn that learnt of the first frame, past that turn's dispatch.
  ASSERT_TRUE(said(win, "test window: held", 60000ms)) << win.err();
  // The compositor closes the window; once posted, the close is in the program's socket. A
  // request from another process then waits for the poll hook.
  wl_resource* toplevel = server.newest("xdg_toplevel");
  ASSERT_NE(toplevel, nullptr);
  constexpr std::uint32_t kToplevelClose = 1;
  server.post(toplevel, kToplevelClose);
  {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "g", 1), 1);
    ::close(fd);
  }

  ASSERT_EQ(win.wait(60000ms), 0) << win.err();
  const std::string err = win.err();
  const auto ended = err.find("test window: loop ended");
  ASSERT_NE(ended, std::string::npos) << err;
  // The poll hook may still run after the end; it must not have run before it in that turn.
  const auto taken = err.find("test window: request taken");
  EXPECT_TRUE(taken == std::string::npos || taken > ended) << err;
}

}  // namespace
