// The text-scale watcher against a fake gsettings first on PATH.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fenra/child_process.h"
#include "support/process.h"
#include "support/sway_rig.h"
#include "text_scale/watcher.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<float> values;
  bool accept = true;
  bool wait_for(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, limit, [&] { return values.size() >= n; });
  }
};

// While it lives, each tool run is given at least a minute: the stand-in gsettings runs at the
// tools' lowered priority, and on a busy machine its "get" can outlast the watcher's limit,
// which these tests do not judge.
struct StandInToolTime {
  StandInToolTime() { set_least_tool_time(std::chrono::minutes(1)); }
  ~StandInToolTime() { set_least_tool_time(std::chrono::milliseconds(0)); }
  StandInToolTime(const StandInToolTime&) = delete;
  StandInToolTime& operator=(const StandInToolTime&) = delete;
};

// Writes a fake gsettings: "get" prints `initial`; "monitor" prints the lines, records its pid,
// and then waits (as the real monitor does) until it is killed; with `then`, it first waits for
// a line on the fifo DIR/next and prints `then` once it comes.
std::string fake_gsettings(const std::string& dir, const std::string& initial,
                           const std::string& monitor_lines, const std::string& then = "") {
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  std::ofstream f(bin + "/gsettings");
  f << "#!/bin/sh\n"
    << "echo \"$@\" >> " << dir << "/argv\n"
    << "if [ \"$1\" = get ]; then printf '%s\\n' '" << initial << "'; exit 0; fi\n"
    << "echo $$ > " << dir << "/monitor.pid\n"
    << "printf '" << monitor_lines << "'\n";
  if (!then.empty())
    f << "read line < " << dir << "/next\n"
      << "printf '" << then << "'\n";
  f << "exec sleep 30\n";
  f.close();
  chmod((bin + "/gsettings").c_str(), 0755);
  return bin;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(TextScaleWatcher, SendsTheInitialValueThenEachMonitoredValueAndStopsWhenTheLoopIsGone) {
  const StandInToolTime least;
  std::string dir = test_support::make_temp_dir("gsettings");
  ASSERT_EQ(mkfifo((dir + "/next").c_str(), 0600), 0);
  std::string bin =
      fake_gsettings(dir, "1.25",
                     "text-scaling-factor: 1.5\\nnonsense\\ntext-scaling-factor: 0\\r\\n"
                     "text-scaling-factor: 2.0\\r\\n",
                     "text-scaling-factor: 3.0\\n");
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  auto rx = std::make_shared<Received>();
  auto offered = std::make_shared<std::atomic<int>>(0);
  spawn_text_scale_watcher([rx, offered](float v) {
    ++*offered;
    std::lock_guard<std::mutex> lock(rx->mu);
    if (!rx->accept) return false;
    rx->values.push_back(v);
    rx->cv.notify_all();
    return true;
  });
  ASSERT_TRUE(rx->wait_for(3, 60s));
  {
    std::lock_guard<std::mutex> lock(rx->mu);
    EXPECT_EQ(rx->values, (std::vector<float>{1.25f, 1.5f, 2.0f}));
    rx->accept = false;  // the loop has ended
  }
  EXPECT_EQ(slurp(dir + "/argv"),
            "get org.gnome.desktop.interface text-scaling-factor\n"
            "monitor org.gnome.desktop.interface text-scaling-factor\n");
  setenv("PATH", old_path.c_str(), 1);
  const pid_t pid = std::atoi(slurp(dir + "/monitor.pid").c_str());
  ASSERT_GT(pid, 0);
  // Watched while it waits for its next value, so its end cannot be confused with another
  // process's.
  const talvio::test::WatchedProcess monitor(pid);
  // The watcher learns that the loop is gone only with the next value; until then the monitor
  // keeps running.
  EXPECT_FALSE(monitor.ended());

  // The next value: the watcher offers it, hears that nobody takes it any more, and ends the
  // monitor.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int fifo = -1;
  while (fifo < 0 && std::chrono::steady_clock::now() < deadline) {
    fifo = open((dir + "/next").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(fifo, 0) << "the monitor never waited for its next value";
  ASSERT_EQ(write(fifo, "\n", 1), 1);
  close(fifo);
  EXPECT_TRUE(monitor.ended_within(60s)) << "the monitor outlived the loop";
  EXPECT_EQ(offered->load(), 4);
  {
    std::lock_guard<std::mutex> lock(rx->mu);
    EXPECT_EQ(rx->values.size(), 3u);
  }
  monitor.kill();
}

TEST(TextScaleWatcher, ALastMonitorLineWithoutLineFeedStillCounts) {
  const StandInToolTime least;
  std::string dir = test_support::make_temp_dir("gsettings");
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  {
    std::ofstream f(bin + "/gsettings");
    f << "#!/bin/sh\n"
      << "if [ \"$1\" = get ]; then echo 1.25; exit 0; fi\n"
      << "printf 'text-scaling-factor: 1.75'\n";
  }
  chmod((bin + "/gsettings").c_str(), 0755);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  auto rx = std::make_shared<Received>();
  spawn_text_scale_watcher([rx](float v) {
    std::lock_guard<std::mutex> lock(rx->mu);
    rx->values.push_back(v);
    rx->cv.notify_all();
    return true;
  });
  const bool both = rx->wait_for(2, 60s);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(both);
  std::lock_guard<std::mutex> lock(rx->mu);
  EXPECT_EQ(rx->values, (std::vector<float>{1.25f, 1.75f}));
}

}  // namespace
}  // namespace fenra
