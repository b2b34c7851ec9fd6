// The built program against peers that never stop: a package tool that prints for ever, a
// NetworkManager that never answers or answers each question just inside the limit, and a user
// who keeps pressing "Check for updates" while a check runs. Each costs a bounded amount of memory,
// calls and time, and the window goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/msg.h"
#include "app/state.h"
#include "fenra/translations.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "support/nm_mock.h"
#include "support/temp_env.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;

// Waits until the predicate holds, at most `limit` (which a loaded machine needs: the tools
// run at a lowered priority).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 60000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// The most resident memory the process has had so far (VmHWM), in kB; 0 once it is gone.
std::uint64_t peak_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    std::uint64_t kb = 0;
    fields >> kb;
    return kb;
  }
  return 0;
}

// Lines of the text that begin with `start`.
std::size_t lines_starting(const std::string& text, const std::string& start) {
  std::size_t n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) ++n;
  return n;
}

TEST(BoundedPeers, AToolPrintingWithoutEndIsCutOffAndTheCheckGoesOn) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& tools = desktop.tools();
  // dnf, once let go, lists packages for ever; apt, asked next, has the answer.
  tools.install_script("dnf",
                       "while [ ! -e \"$FAKE_DIR/go\" ]; do sleep 0.05; done\n"
                       "exec yes 'pkg.noarch 1.0-1 updates'\n");
  tools.install("apt", "Listing...\na/stable 1 all [upgradable from: 0]\n");
  ASSERT_TRUE(desktop.launch()) << desktop.program().err();
  const pid_t pid = desktop.program().pid;

  // The program's own size, whatever the build: its peak once the window has settled and the
  // check waits on dnf.
  ASSERT_TRUE(eventually([&] { return !tools.calls("dnf").empty(); }))
      << "the update check never started\n"
      << desktop.program().err();
  ASSERT_TRUE(desktop.settled_shot());
  const std::uint64_t at_rest = peak_kb(pid);
  ASSERT_GT(at_rest, 0u);

  // Far above what the output limit lets the tool add and far below what reading the stream
  // for its whole time limit takes (gigabytes); the watch stops there rather than let the
  // program take the machine.
  constexpr std::uint64_t kGrowthBoundKb = 32 * 1024;
  talvio::test::write_file(tools.bin_dir() / "go", "");
  std::uint64_t peak = at_rest;
  const bool answered = eventually(
      [&] {
        peak = std::max(peak, peak_kb(pid));
        return peak - at_rest > kGrowthBoundKb || !tools.calls("apt").empty();
      },
      60000ms);
  EXPECT_TRUE(answered && !tools.calls("apt").empty())
      << "the check never got past the endless dnf\n"
      << desktop.program().err();
  EXPECT_LT(peak - at_rest, kGrowthBoundKb)
      << "kB the peak rose by while dnf printed, over " << at_rest << " kB at rest";
  EXPECT_EQ(tools.calls("dnf").size(), 1u);
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

TEST(BoundedPeers, ASilentNetworkManagerIsAskedOncePerSweep) {
  e2e::Desktop desktop;
  ASSERT_TRUE(desktop.start());
  auto& bus = desktop.bus();
  // NetworkManager holds its name on the system bus and answers nothing.
  bus.start_mock("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                 "org.freedesktop.NetworkManager", Bus::System);
  bus.freeze_mock("org.freedesktop.NetworkManager");
  // Every call sent to it, as a monitor of the bus sees them.
  auto monitor =
      test_support::spawn({"/usr/bin/dbus-monitor", "--address", bus.address(Bus::System),
                           "type='method_call',destination='org.freedesktop.NetworkManager'"},
                          {}, desktop.dir(), "monitor");
  ASSERT_TRUE(eventually([&] { return !monitor.out().empty(); })) << monitor.err();
  auto calls_to_nm = [&] { return lines_starting(monitor.out(), "method call "); };
  ASSERT_EQ(calls_to_nm(), 0u);

  // Each sweep asks mmcli once, near its start.
  auto& tools = desktop.tools();
  tools.install("mmcli");
  ASSERT_TRUE(desktop.launch()) << desktop.program().err();
  EXPECT_TRUE(eventually([&] { return tools.calls("mmcli").size() >= 3; }, 120000ms))
      << "the sweeps did not come round while NetworkManager was silent; it was called "
      << calls_to_nm() << " times\n"
      << desktop.program().err();
  // The monitor prints a call a moment after the program sends it: the first two sweeps' calls
  // show up, however loaded the machine.
  EXPECT_TRUE(eventually([&] { return calls_to_nm() >= 2; })) << monitor.out();
  // One call a sweep at most, not one per fact: the sweeps counted after the calls include every
  // sweep that made one, and a sweep may ask NetworkManager just before mmcli.
  const auto calls = calls_to_nm();
  const auto sweeps = tools.calls("mmcli").size();
  EXPECT_LE(calls, sweeps + 1) << monitor.out();

  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
  bus.thaw_mock("org.freedesktop.NetworkManager");
  monitor.signal(SIGTERM);
  monitor.wait(5000ms);
}

TEST(BoundedPeers, ANetworkManagerAnsweringJustInsideTheLimitCostsEachSweepOneLimit) {
  e2e::Desktop desktop;
  ASSERT_TRUE(desktop.start());
  // Four devices and eight saved connections: unhurried, a sweep asks 19 questions.
  talvio::test::NmMock nm(desktop.bus(), R"({"WirelessEnabled": true})");
  for (const char* name : {"eth0", "eth1", "eth2"}) nm.add_ethernet_device(name);
  nm.add_wifi_device("wlan0");
  for (int i = 0; i < 8; ++i) {
    nm.add_connection({{"connection",
                        {{"id", sdbus::Variant("vpn" + std::to_string(i))},
                         {"type", sdbus::Variant(std::string("vpn"))}}}});
  }
  // Each answer comes after 1.9 s, just inside the program's 2 s for one question.
  nm.delay_answers(1900ms);

  // Each sweep asks mmcli once, near its start.
  auto& tools = desktop.tools();
  tools.install("mmcli");
  ASSERT_TRUE(desktop.launch()) << desktop.program().err();
  // Sweeps start 5 s apart at the soonest and NetworkManager takes 2 s of each; answering all
  // 19 questions would take 36 s a sweep.
  EXPECT_TRUE(eventually([&] { return tools.calls("mmcli").size() >= 3; }, 120000ms))
      << "the sweeps did not come round while NetworkManager was slow; it was asked "
      << nm.delayed_calls() << " questions\n"
      << desktop.program().err();
  // One answered question a sweep and one cut short by the limit, no more.
  const auto asked = nm.delayed_calls();
  const auto sweeps = tools.calls("mmcli").size();
  EXPECT_LE(asked, 2 * sweeps);

  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

TEST(BoundedPeers, PressesWhileAnUpdateCheckRunsStartNoOtherCheck) {
  e2e::Desktop desktop({.system_bus = false, .pointer = true});
  ASSERT_TRUE(desktop.start());
  auto& tools = desktop.tools();
  auto& pointer = desktop.pointer();
  // dnf keeps its answer, two updates, until the test lets it go.
  const auto release = tools.bin_dir() / "release";
  tools.install_script("dnf",
                       "while [ ! -e \"$FAKE_DIR/release\" ]; do sleep 0.05; done\n"
                       "printf 'a.noarch 1 updates\\nb.noarch 1 updates\\n'\nexit 100\n");
  // The updater page comes back as the page of a run that crashed.
  const auto state_dir = desktop.state_home() / "talvio-settings";
  std::filesystem::create_directories(state_dir);
  talvio::test::write_file(state_dir / "state.bin", "system_app_updater");
  talvio::test::write_file(state_dir / "session.json",
                           R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})");

  ASSERT_TRUE(desktop.launch()) << desktop.program().err();
  pointer.move_to(e2e::kOutputWidth - 4, e2e::kOutputHeight - 4);
  // The check of the start runs.
  ASSERT_TRUE(eventually([&] { return tools.calls("dnf").size() == 1; }));

  fenra::set_current_locale("en");
  talvio::State layout;
  layout.page = talvio::Page::SystemAppUpdater;
  std::optional<fenra::Rect> button;
  for (const auto& r :
       e2e::laid_out(talvio::view(layout), e2e::kOutputWidth, e2e::kOutputHeight).hit_regions) {
    const talvio::Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && std::holds_alternative<talvio::Msg::CheckUpdates>(msg->value)) button = r.rect;
  }
  ASSERT_TRUE(button);
  // Everything above the gap before the button (a pressed button's focus ring reaches into the
  // gap): the header and the status row.
  const int status_rows = static_cast<int>(button->y) - 12;
  const auto press = [&] {
    pointer.move_to(static_cast<std::uint32_t>(button->x + button->width / 2),
                    static_cast<std::uint32_t>(button->y + button->height / 2));
    pointer.click();
  };

  const auto not_checked = desktop.settled_shot();
  ASSERT_TRUE(not_checked);
  for (int i = 0; i < 30; ++i) press();
  pointer.sync();
  pointer.move_to(e2e::kOutputWidth - 4, e2e::kOutputHeight - 4);
  const auto while_checking = desktop.settled_shot();
  ASSERT_TRUE(while_checking);
  EXPECT_EQ(tools.calls("dnf").size(), 1u) << "a press started a second check";
  EXPECT_TRUE(e2e::same_top_rows(*not_checked, *while_checking, status_rows))
      << "the page stopped showing the last finished result";

  // The running check answers all of them.
  talvio::test::write_file(release, "");
  ASSERT_TRUE(eventually([&] {
    const auto shot = desktop.settled_shot();
    return shot && !e2e::same_top_rows(*not_checked, *shot, status_rows);
  })) << "the check's answer was not shown";
  EXPECT_EQ(tools.calls("dnf").size(), 1u);

  // With no check running, a press starts one.
  press();
  pointer.sync();
  EXPECT_TRUE(eventually([&] { return tools.calls("dnf").size() == 2; }));
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
