// The single instance on a session bus that misbehaves: a relay in front of a private bus lets
// the start's bytes through until it holds a connection or a call, and the start must end
// within its own limits, whatever the D-Bus library would wait; or the relay loses the sender
// of the calls the running instance gets, which it answers as calls of an unknown caller.

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/msg.h"
#include "app/page.h"
#include "app/poll.h"
#include "app/single_instance.h"
#include "app/state.h"
#include "state_fixture.h"
#include "support/bus_relay.h"
#include "support/bus_rig.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRelay;
using test::BusRig;

// Far longer than the start's limits together, and far shorter than what the library waits on
// its own (a minute and a half for a handshake, the hour set below for a call): only a start
// that the library holds runs into it.
constexpr std::chrono::milliseconds kLimit{60000};

// Longer than any call or handshake on the private bus takes, also on a busy machine, so that
// none of them decides what the start becomes; only the held ones run into them.
const InstanceTimes kTimes{.call = std::chrono::milliseconds(2000),
                           .hand_over = std::chrono::milliseconds(2000),
                           .handshake = std::chrono::milliseconds(20000)};

struct Case {
  const char* name;
  BusRelay::Behaviour bus;
  bool owned_elsewhere;  // another connection owns the program's name before the start
  std::size_t held;      // the connections the bus holds once the start has returned
  // What the start becomes: the instance, and with the service (then the name is its own).
  bool primary;
  bool with_service;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    // The start's one connection is let in: it is the instance and serves the name.
    {"LetsOneConnectionInAndHoldsTheNext", {.let_in = 1, .hold_from = {}}, false, 0, true, true},
    // The match that would follow the owner's going is never answered: the start gives the
    // hand-over up at its limits and leaves the window to the owner.
    {"LeavesTheMatchOnTheNameUnanswered", {.hold_from = "AddMatch"}, true, 1, false, false},
};

class SingleInstanceOnAHostileBus : public ::testing::TestWithParam<Case> {};

TEST_P(SingleInstanceOnAHostileBus, AStartWaitsNoLongerThanItsLimits) {
  const Case& c = GetParam();
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  test::ScopedEnv no_compositor("WAYLAND_DISPLAY", std::nullopt);  // only the raise is skipped
  // What the library waits for a call of its own when nothing else is set, and what a start
  // must never be left to.
  test::ScopedEnv library_wait("SYSTEMD_BUS_TIMEOUT", "1h");
  std::unique_ptr<sdbus::IConnection> other;
  if (c.owned_elsewhere) {
    other = rig.connect(Bus::Session);
    other->requestName(SERVICE_NAME);
  }
  std::optional<BusRelay> relay(std::in_place, rig.address(Bus::Session), c.bus);
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", relay->address());

  auto start =
      std::async(std::launch::async, [] { return single_instance_acquire("wifi", kTimes); });
  const bool ended = start.wait_for(kLimit) == std::future_status::ready;
  // A start still waiting is let go: every connection through the relay closes.
  if (!ended) relay.reset();
  ASSERT_TRUE(ended) << "the start waited on the bus past its limits";
  auto got = start.get();
  // The start made one connection, and the bus held what it was set to hold.
  EXPECT_EQ(relay->accepted(), 1u);
  EXPECT_EQ(relay->held(c.held, kLimit), c.held);
  EXPECT_EQ(got.primary, c.primary);
  ASSERT_EQ(static_cast<bool>(got.connection), c.with_service);
  const auto owner =
      rig.call_get<std::string>(Bus::Session, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetNameOwner", std::string(SERVICE_NAME));
  EXPECT_EQ(owner, (other ? other : got.connection)->getUniqueName());
  single_instance_release(got);
}

INSTANTIATE_TEST_SUITE_P(Buses, SingleInstanceOnAHostileBus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clock that stands still where the state's last sweep began: the poll hook starts no sweep.
const Clock kSweepNeverDue{[] { return std::chrono::steady_clock::time_point{}; },
                           [] { return std::uint32_t{0}; }};

// Stands in for the window's loop: its first turn at once, then a turn each time the service
// wakes it, until the poll hook hands something on, which it returns (nothing when no wake came
// within the limit).
std::vector<Msg> loop_turns(State& state) {
  std::mutex mutex;
  std::condition_variable woken;
  std::size_t wakes = 0;
  state.set_sender(fenra::MessageSender([&](fenra::Message) {
    std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
    return true;
  }));
  for (std::size_t seen = 0;;) {
    auto msgs = poll(state, kSweepNeverDue);
    std::unique_lock lock(mutex);
    if (!msgs.empty() || !woken.wait_for(lock, kLimit, [&] { return wakes > seen; })) {
      state.set_sender(fenra::MessageSender());
      return msgs;
    }
    seen = wakes;
  }
}

TEST(SingleInstanceCallers, AnOpenWithoutItsSenderIsAnsweredAndItsPageShown) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  // The instance's bus delivers Open without the caller's name.
  BusRelay relay(rig.address(Bus::Session), {.strip_sender_of = "Open"});
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", relay.address());
  auto first = single_instance_acquire(
      std::nullopt,
      {.call = kLimit, .loop_take = kLimit, .hand_over = kLimit, .handshake = kLimit});
  ASSERT_TRUE(first.primary);
  ASSERT_TRUE(first.connection);
  State state = test::make_state();
  state.open_requests = first.requests;
  auto loop = std::async(std::launch::async, [&] { return loop_turns(state); });

  auto caller = rig.connect(Bus::Session);
  auto service = sdbus::createProxy(*caller, SERVICE_NAME, SERVICE_PATH);
  EXPECT_NO_THROW(service->callMethod("Open")
                      .onInterface(SERVICE_INTERFACE)
                      .withArguments(std::string("wifi"))
                      .withTimeout(kLimit));
  EXPECT_EQ(relay.stripped(), 1u);
  EXPECT_EQ(loop.get(), (std::vector<Msg>{Msg::Navigate{Page::Wifi}}));
  single_instance_release(first);
}

}  // namespace
}  // namespace talvio
