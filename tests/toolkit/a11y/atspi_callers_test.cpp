// Who may call the AT-SPI bridge: a call that reaches the accessible objects without the
// caller's name (an accessibility bus that loses the sender field) is answered, and the bridge
// goes on. A private bus stands in for the accessibility bus, the test for the registry.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "a11y/atspi_bridge.h"
#include "support/bus_relay.h"
#include "support/bus_rig.h"
#include "support/temp_env.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;
using Ref = sdbus::Struct<std::string, sdbus::ObjectPath>;

// Far longer than any answer on the private bus takes, also on a busy machine.
constexpr auto kLimit = 60s;

// The registry's side of embedding: it learns the application's reference, and answers with
// the desktop's.
class RegistryStandIn {
 public:
  explicit RegistryStandIn(const talvio::test::BusRig& rig)
      : connection_(rig.connect(Bus::Session)) {
    connection_->requestName("org.a11y.atspi.Registry");
    desktop_ = sdbus::createObject(*connection_, "/org/a11y/atspi/accessible/root");
    desktop_->registerMethod("Embed")
        .onInterface("org.a11y.atspi.Socket")
        .implementedAs([this](const Ref& app) {
          std::lock_guard lock(mutex_);
          app_ = app;
          return Ref(connection_->getUniqueName(),
                     sdbus::ObjectPath("/org/a11y/atspi/accessible/root"));
        });
    desktop_->finishRegistration();
    connection_->enterEventLoopAsync();
  }
  ~RegistryStandIn() { connection_->leaveEventLoop(); }

  // The application's reference once it has embedded, within the limit.
  std::optional<Ref> app() {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (app_ || std::chrono::steady_clock::now() >= end) return app_;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> desktop_;
  std::mutex mutex_;
  std::optional<Ref> app_;
};

TEST(AtspiCallers, ACallWithoutItsSenderIsAnswered) {
  talvio::test::BusRig rig({.system_bus = false});
  RegistryStandIn registry(rig);
  talvio::test::BusRelay relay(rig.address(Bus::Session), {.strip_sender_of = "GetChildren"});
  talvio::test::ScopedEnv at_spi("AT_SPI_BUS_ADDRESS", relay.address());
  auto bridge = start_atspi_bridge({"callers-test", nullptr, nullptr}, false);
  const auto app = registry.app();
  ASSERT_TRUE(app) << "the bridge did not embed";

  auto reader = rig.connect(Bus::Session);
  auto root = sdbus::createProxy(*reader, app->get<0>(), app->get<1>());
  std::vector<Ref> children;
  EXPECT_NO_THROW(root->callMethod("GetChildren")
                      .onInterface("org.a11y.atspi.Accessible")
                      .withTimeout(kLimit)
                      .storeResultsTo(children));
  EXPECT_EQ(relay.stripped(), 1u);
}

}  // namespace
}  // namespace fenra
