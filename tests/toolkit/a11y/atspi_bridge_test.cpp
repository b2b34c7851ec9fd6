// The AT-SPI bridge on a private accessibility bus (the bus launcher of at-spi2-core and the
// registry it starts), with the test as the loop and as the assistive technologies: no tree is
// built while nobody listens or reads, one is asked for the moment somebody does, and a client
// that only reads is answered from the window as it is then.
#include "a11y/atspi_bridge.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "support/bus_rig.h"
#include "support/process.h"
#include "support/sway_rig.h"
#include "support/temp_env.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;
using Ref = sdbus::Struct<std::string, sdbus::ObjectPath>;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The loop's side: serves every tree the bridge asks for on a thread of its own, as the loop
// does on its next turn, and counts the trees built.
class Loop {
 public:
  std::atomic<int> built{0};
  std::atomic<int> asked{0};

  AtspiBridgeConfig config() {
    return {"bridge-test", nullptr, [this] {
              std::lock_guard<std::mutex> lock(mu_);
              ++asked;
              cv_.notify_all();
            }};
  }
  void start(std::unique_ptr<A11yAdapter> adapter) {
    adapter_ = std::move(adapter);
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mu_);
      int served = 0;
      while (!stop_) {
        cv_.wait(lock, [&] { return stop_ || asked > served; });
        if (stop_) break;
        ++served;
        lock.unlock();
        frame();
        lock.lock();
      }
    });
  }
  // After a drawn frame: the tree is handed over when somebody needs it.
  void frame() {
    adapter_->update_if_active([this] {
      ++built;
      return initial_accessibility_tree();
    });
  }
  ~Loop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    adapter_.reset();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
  std::unique_ptr<A11yAdapter> adapter_;
};

// Whether frames build trees now: a frame is drawn; it builds one or not.
bool frames_build(Loop& loop) {
  const int before = loop.built;
  loop.frame();
  return loop.built > before;
}

TEST(AtspiBridge, BuildsTreesOnlyWhileAnAssistiveTechnologyListensOrReads) {
  talvio::test::BusRig bus({.system_bus = false});
  const std::string dir = bus.dir().string();
  auto launcher = test_support::spawn(
      {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
      {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(Bus::Session), "XDG_RUNTIME_DIR=" + dir}, dir,
      "launcher");
  ASSERT_GT(launcher.pid, 0);
  struct Ender {
    test_support::Child& launcher;
    ~Ender() {
      for (pid_t daemon : talvio::test::child_processes(launcher.pid)) {
        for (pid_t registry : talvio::test::child_processes(daemon)) kill(registry, SIGTERM);
        kill(daemon, SIGTERM);
      }
      launcher.signal(SIGTERM);
      launcher.wait(5000ms);
    }
  } ender{launcher};
  ASSERT_TRUE(eventually([&] { return bus.name_has_owner(Bus::Session, "org.a11y.Bus"); }));
  const auto address = bus.call_get<std::string>(Bus::Session, "org.a11y.Bus", "/org/a11y/bus",
                                                 "org.a11y.Bus", "GetAddress");
  talvio::test::ScopedEnv at_spi("AT_SPI_BUS_ADDRESS", address);

  Loop loop;
  loop.start(start_atspi_bridge(loop.config(), false));
  // Registered: the registry lists the application under the desktop.
  auto tool = sdbus::createSessionBusConnectionWithAddress(address);
  auto desktop =
      sdbus::createProxy(*tool, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root");
  std::vector<Ref> apps;
  ASSERT_TRUE(eventually([&] {
    desktop->callMethod("GetChildren")
        .onInterface("org.a11y.atspi.Accessible")
        .storeResultsTo(apps);
    return !apps.empty();
  }));
  const Ref app = apps.front();

  // Nobody listens or reads: frames build nothing, and nothing asks for a tree.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(frames_build(loop));
  EXPECT_EQ(loop.asked, 0);

  // A screen reader registers its listeners: a tree is asked for at once, and frames build.
  {
    auto screen_reader = sdbus::createSessionBusConnectionWithAddress(address);
    auto registry =
        sdbus::createProxy(*screen_reader, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry");
    registry->callMethod("RegisterEvent")
        .onInterface("org.a11y.atspi.Registry")
        .withArguments(std::string("object:state-changed:focused"), std::vector<std::string>{},
                       std::string{});
    EXPECT_TRUE(eventually([&] { return loop.asked >= 1 && loop.built >= 1; }));
    EXPECT_TRUE(frames_build(loop));
  }
  // It leaves the bus, and its listeners with it: frames build nothing again.
  EXPECT_TRUE(eventually([&] { return !frames_build(loop); }));

  // A client that only reads: its first call is answered from a tree built for it.
  {
    auto reader = sdbus::createSessionBusConnectionWithAddress(address);
    auto root = sdbus::createProxy(*reader, app.get<0>(), app.get<1>());
    const int built = loop.built;
    std::vector<Ref> windows;
    root->callMethod("GetChildren")
        .onInterface("org.a11y.atspi.Accessible")
        .storeResultsTo(windows);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_GT(loop.built, built);
    EXPECT_TRUE(frames_build(loop));  // while it is on the bus
  }
  EXPECT_TRUE(eventually([&] { return !frames_build(loop); }));
}

}  // namespace
}  // namespace fenra
