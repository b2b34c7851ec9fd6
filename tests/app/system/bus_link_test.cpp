// Calls over one link to two services of a private bus, one of which hangs: a call waits at most
// the link's limit, and a service that let one call run out is asked nothing more on that link.
#include "system/bus_link.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <optional>
#include <string>

#include "support/bus_rig.h"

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

}  // namespace
}  // namespace talvio
