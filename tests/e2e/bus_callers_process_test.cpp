// The built program on a session bus that loses the sender of the calls it delivers: what a
// caller sends never ends the window. A page asked for that way is shown, as one asked by a
// later start is.

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <optional>
#include <string>

#include "program_fixture.h"
#include "support/bus_relay.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;
using talvio::test::BusRelay;

TEST(BusCallersProgram, AnOpenWithoutItsSenderIsAnsweredAndTheWindowShowsItsPage) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& bus = desktop.bus();
  // Every session-bus connection of the program goes through the relay; only Open loses its
  // sender there.
  BusRelay relay(bus.address(Bus::Session), {.strip_sender_of = "Open"});
  ASSERT_TRUE(desktop.launch({.env = {"DBUS_SESSION_BUS_ADDRESS=" + relay.address()}}));
  ASSERT_TRUE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));

  auto caller = bus.connect(Bus::Session);
  auto service = sdbus::createProxy(*caller, "org.talvio.Settings", "/org/talvio/Settings");
  EXPECT_NO_THROW(service->callMethod("Open")
                      .onInterface("org.talvio.Settings")
                      .withArguments(std::string("wifi"))
                      .withTimeout(60s));
  EXPECT_EQ(relay.stripped(), 1u);
  EXPECT_TRUE(desktop.shows_window_of(desktop.program().pid));

  // The window ends cleanly and saves the page it was shown.
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

}  // namespace
