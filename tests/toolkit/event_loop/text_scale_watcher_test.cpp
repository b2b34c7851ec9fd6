// The text-scale watcher against a fake gsettings first on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "support/sway_rig.h"
#include "text_scale/watcher.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

// The callback reaches this through a shared_ptr, so it stays alive however long the watcher keeps
// the callback. mu guards values and accept, and cv is signalled after each value so wait_for
// wakes once n values have come or the limit passes.
struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<float> values;
  // While false, the callback refuses values by returning false, which is how the test plays a
  // loop that has ended.
  bool accept = true;
  bool wait_for(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, limit, [&] { return values.size() >= n; });
  }
};

// Writes a fake gsettings: "get" prints `initial`; "monitor" prints the lines, records its pid
// and then waits (as the real monitor does) until it is killed.
std::string fake_gsettings(const std::string& dir, const std::string& initial,
                           const std::string& monitor_lines) {
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  std::ofstream f(bin + "/gsettings");
  // Every call appends its arguments to dir/argv. The final exec keeps the pid written to
  // monitor.pid, so killing that pid ends the sleep itself.
  f << "#!/bin/sh\n"
    << "echo \"$@\" >> " << dir << "/argv\n"
    << "if [ \"$1\" = get ]; then printf '%s\\n' '" << initial << "'; exit 0; fi\n"
    << "echo $$ > " << dir << "/monitor.pid\n"
    << "printf '" << monitor_lines << "'\n"
    << "exec sleep 30\n";
  f.close();
  chmod((bin + "/gsettings").c_str(), 0755);
  return bin;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(TextScaleWatcher, SendsTheInitialValueThenEachMonitoredValueAndStopsWhenTheLoopIsGone) {
  std::string dir = test_support::make_temp_dir("gsettings");
  // Of the four monitor lines, only 1.5 and 2.0 should arrive: "nonsense" does not parse and 0 is
  // refused, as the parse test shows. The \r\n endings must still parse.
  std::string bin =
      fake_gsettings(dir, "1.25",
                     "text-scaling-factor: 1.5\\nnonsense\\ntext-scaling-factor: 0\\r\\n"
                     "text-scaling-factor: 2.0\\r\\n");
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The fake directory goes first, so a lookup of gsettings on PATH finds it before any real one.
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  auto rx = std::make_shared<Received>();
  spawn_text_scale_watcher([rx](float v) {
    std::lock_guard<std::mutex> lock(rx->mu);
    if (!rx->accept) return false;
    rx->values.push_back(v);
    rx->cv.notify_all();
    return true;
  });
  // Three values are expected: 1.25 from "get", then 1.5 and 2.0 from "monitor".
  ASSERT_TRUE(rx->wait_for(3, 10000ms));
  {
    std::lock_guard<std::mutex> lock(rx->mu);
    EXPECT_EQ(rx->values, (std::vector<float>{1.25f, 1.5f, 2.0f}));
    rx->accept = false;  // the loop has ended
  }
  EXPECT_EQ(slurp(dir + "/argv"),
            "get org.gnome.desktop.interface text-scaling-factor\n"
            "monitor org.gnome.desktop.interface text-scaling-factor\n");
  // PATH is restored before the asserts below, which can return early, so later tests get the real
  // tools.
  setenv("PATH", old_path.c_str(), 1);
  pid_t monitor = std::atoi(slurp(dir + "/monitor.pid").c_str());
  ASSERT_GT(monitor, 0);
  // The watcher learns that the loop is gone only with the next value; until then the monitor
  // keeps running.
  EXPECT_EQ(kill(monitor, 0), 0);
  // Without this, the fake monitor would linger in its 30-second sleep after the test.
  kill(monitor, SIGKILL);
}

// The fake's printf ends with no newline, so the watcher must still take a last line that ends at
// end of file.
TEST(TextScaleWatcher, ALastMonitorLineWithoutLineFeedStillCounts) {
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
  // The result is kept rather than asserted at once, so PATH is restored even when the wait times
  // out.
  const bool both = rx->wait_for(2, 10000ms);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(both);
  std::lock_guard<std::mutex> lock(rx->mu);
  EXPECT_EQ(rx->values, (std::vector<float>{1.25f, 1.75f}));
}

}  // namespace
}  // namespace fenra
