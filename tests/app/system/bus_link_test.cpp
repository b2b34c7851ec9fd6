// Calls over one link to two services of a private bus, one of which hangs: a call waits at most
// the link's limit, and a service that let one call run out is asked nothing more on that link.
#include "system/bus_link.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "support/bus_rig.h"
#include "support/temp_env.h"
#include "system/network.h"
#include "system/notif_channels.h"
#include "system/power.h"
#include "system/snapshot.h"

namespace talvio {
namespace {

using namespace std::chrono_literals;
using test::Bus;
using test::BusRig;

constexpr const char* kPath = "/org/example/Service";
constexpr const char* kSilent = "org.example.Silent";
constexpr const char* kLive = "org.example.Live";

std::optional<std::string> ask(BusLink& link, const char* service, const char* method) {
  auto proxy = sdbus::createProxy(link.connection(), service, kPath);
  auto message = proxy->createMethodCall(service, method);
  auto reply = link.call(*proxy, message);
  if (!reply) return std::nullopt;
  std::string answer;
  *reply >> answer;
  return answer;
}

TEST(BusLink, AServiceSilentPastTheLimitIsAskedNothingMoreOnThatLink) {
  BusRig rig(BusRig::Options{.system_bus = false});
  for (const char* service : {kSilent, kLive}) {
    rig.start_mock(service, kPath, service, Bus::Session);
    rig.mock_add_method(Bus::Session, service, kPath, service, "Ping", "", "s", "ret = 'pong'");
    rig.mock_add_method(Bus::Session, service, kPath, service, "Fail", "", "s",
                        "raise dbus.exceptions.DBusException('no', name='org.example.Refused')");
  }
  rig.freeze_mock(kSilent);

  // A test's limit: the program's own is the same code with 2 s.
  BusLink link(rig.connect(Bus::Session), 300ms);
  struct Step {
    const char* service;
    const char* method;
    std::optional<std::string> answer;
    bool silent_after;
  };
  const Step steps[] = {
      {kLive, "Ping", "pong", false},
      {kLive, "Fail", std::nullopt, false},   // a refusal is an answer
      {kSilent, "Ping", std::nullopt, true},  // runs out of time
      {kSilent, "Ping", std::nullopt, true},  // not sent
      {kLive, "Ping", "pong", false},         // the other service is still asked
      {kSilent, "Fail", std::nullopt, true},  // not sent
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.service) + "." + s.method);
    EXPECT_EQ(ask(link, s.service, s.method), s.answer);
    EXPECT_EQ(link.silent(s.service), s.silent_after);
  }
  // The next sweep's link asks again.
  BusLink next(rig.connect(Bus::Session), 300ms);
  EXPECT_FALSE(next.silent(kSilent));
  EXPECT_EQ(ask(next, kSilent, "Ping"), std::nullopt);

  // Once it runs again, the service finds one call from each link waiting, no more.
  rig.thaw_mock(kSilent);
  EXPECT_EQ(rig.mock_method_calls(Bus::Session, kSilent, kPath, "Ping").size(), 2u);
  EXPECT_TRUE(rig.mock_method_calls(Bus::Session, kSilent, kPath, "Fail").empty());
  EXPECT_EQ(rig.mock_method_calls(Bus::Session, kLive, kPath, "Ping").size(), 2u);
}

TEST(BusLink, EveryServiceTheProgramReadsIsGivenUpOnWithinTheCallLimit) {
  test::TempHome home;  // before the rig: the rig's bus addresses win
  BusRig rig;
  // Each service holds its name and answers nothing; each reader still returns, with what an
  // absent service gives, long before the bus's own 25 s.
  struct Peer {
    const char* name;
    const char* service;
    const char* path;
    const char* interface;
    Bus bus;
    std::function<bool()> read_gives_fallback;
  };
  const std::vector<Peer> peers = {
      {"NetworkManager", nm::kService, nm::kManagerPath, nm::kManagerInterface, Bus::System,
       [] { return nm_connectivity() == nm::kConnectivityUnknown; }},
      {"UPower", "org.freedesktop.UPower", "/org/freedesktop/UPower/devices/DisplayDevice",
       "org.freedesktop.UPower.Device", Bus::System,
       [&rig] {
         BusLink link(rig.connect(Bus::System));
         return read_battery(link) == std::nullopt;
       }},
      {"the power manager", kPowerManagerService, kPowerManagerPath, kPowerManagerInterface,
       Bus::System,
       [] { return read_power_policy() == std::pair<std::uint32_t, std::uint32_t>{}; }},
      {"the notification daemon", notif::kService, notif::kPath, notif::kInterface, Bus::Session,
       [] { return list_notif_apps().empty(); }},
  };
  for (const auto& peer : peers) {
    rig.start_mock(peer.service, peer.path, peer.interface, peer.bus);
    rig.freeze_mock(peer.service);
  }
  std::vector<std::future<bool>> reads;
  for (const auto& peer : peers)
    reads.push_back(std::async(std::launch::async, peer.read_gives_fallback));
  const auto deadline = std::chrono::steady_clock::now() + 12s;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(peers[i].name);
    const bool returned = reads[i].wait_until(deadline) == std::future_status::ready;
    EXPECT_TRUE(returned) << "still waiting for the silent service";
  }
  // Answers let any read that still waits end.
  for (const auto& peer : peers) rig.thaw_mock(peer.service);
  for (std::size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(peers[i].name);
    EXPECT_TRUE(reads[i].get());
  }
}

}  // namespace
}  // namespace talvio
