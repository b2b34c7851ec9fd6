// Two starts of the built program on one private session bus: the second hands its page to the
// window of the first, which shows it, asks the compositor to raise it and ends with status 0.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "program_fixture.h"
#include "support/compositor_peer.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;
using talvio::test::CompositorPeer;

TEST(SingleInstanceProgram, SecondStartHandsOverItsPageAndEnds) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& bus = desktop.bus();
  auto& rig = desktop.rig();
  const std::string bus_env = "DBUS_SESSION_BUS_ADDRESS=" + bus.address(Bus::Session);

  ASSERT_TRUE(desktop.launch({.env = {"SPDLOG_LEVEL=warn"}}));
  auto& first = desktop.program();
  EXPECT_TRUE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));

  // The later starts see the compositor's request socket through a stand-in.
  CompositorPeer compositor({"", ""});
  const std::vector<std::string> later_env = {
      bus_env, "XDG_RUNTIME_DIR=" + compositor.runtime_dir(),
      std::string("WAYLAND_DISPLAY=") + CompositorPeer::kDisplay};
  auto second =
      test_support::spawn({TALVIO_EXE, "--screen", "wifi"}, later_env, rig.dir(), "second");
  EXPECT_EQ(second.wait(20000ms), 0) << second.err();
  auto third = test_support::spawn({TALVIO_EXE}, later_env, rig.dir(), "third");
  EXPECT_EQ(third.wait(20000ms), 0) << third.err();
  const std::string raise = R"({"action":"activate_app_id","app_id":"talvio-settings"})";
  EXPECT_EQ(compositor.finish(), std::vector<std::string>(2, raise));

  // One window only, and the first instance still runs and ends cleanly.
  EXPECT_FALSE(rig.next_new_window(300ms));
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(10000ms), 0) << first.err();
  EXPECT_FALSE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));
  // The first window went to the page the second start asked for (the third asked for none)
  // and kept it to its end, as the page it saves on exit says.
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

}  // namespace
