// The real program under a private headless sway follows the desktop's text size through the
// gsettings monitor; a monitor that prints a line without end costs it neither memory nor time,
// and the next value still applies.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;

TEST(TextScaleMonitor, AnEndlessLineIsSkippedAndTheNextValueApplies) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& tools = desktop.tools();

  // What the window looks like at text size 1, the size it is drawn at until gsettings answers.
  tools.install_script("gsettings", "if [ \"$1\" = monitor ]; then exec sleep 300; fi\necho 1.0\n");
  ASSERT_TRUE(desktop.launch());
  const auto at_one = desktop.settled_shot();
  ASSERT_TRUE(at_one);
  ASSERT_EQ(desktop.stop(), 0);

  // What the window looks like at text size 2 from the start. Its first frames can come before
  // the answer (the tool runs at a lowered priority, seconds later on a busy machine): the
  // picture kept is the first settled one past size 1.
  tools.install_script("gsettings", "if [ \"$1\" = monitor ]; then exec sleep 300; fi\necho 2.0\n");
  ASSERT_TRUE(desktop.launch());
  std::optional<test_support::RgbaImage> large;
  for (const auto until = std::chrono::steady_clock::now() + e2e::kSettleLimit;
       !large && std::chrono::steady_clock::now() < until;) {
    auto shot = desktop.settled_shot();
    if (shot && !e2e::same_top_rows(*shot, *at_one)) large = std::move(shot);
  }
  ASSERT_TRUE(large) << "the window never showed text size 2";
  ASSERT_EQ(desktop.stop(), 0);

  // Now at 1, until the monitor, once told to, prints 50 MB without a line feed, then 2.
  tools.install_script("gsettings",
                       "if [ \"$1\" != monitor ]; then echo 1.0; exit 0; fi\n"
                       "while [ ! -e \"$FAKE_DIR/go\" ]; do sleep 0.05; done\n"
                       "head -c 50000000 /dev/zero | tr '\\0' x\n"
                       "printf '\\ntext-scaling-factor: 2.0\\n'\n"
                       "exec sleep 300\n");
  ASSERT_TRUE(desktop.launch());
  const auto small = desktop.settled_shot();
  ASSERT_TRUE(small);
  ASSERT_FALSE(e2e::same_top_rows(*small, *large));
  // The peak so far, at rest: a line held whole even for a moment would raise it by 50 MB.
  const pid_t pid = desktop.program().pid;
  const auto before = e2e::process_status_kb(pid, "VmHWM");
  ASSERT_TRUE(before);

  talvio::test::write_file(tools.bin_dir() / "go", "");
  bool applied = false;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!applied && std::chrono::steady_clock::now() < end) {
    auto shot = desktop.settled_shot();
    applied = shot && e2e::same_top_rows(*shot, *large);
  }
  EXPECT_TRUE(applied) << "the window never showed text size 2";
  // The long line was never held in memory, not even for a moment.
  const auto after = e2e::process_status_kb(pid, "VmHWM");
  ASSERT_TRUE(after);
  EXPECT_LT(*after, *before + 16 * 1024) << "peak resident set in kB, before: " << *before;
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
