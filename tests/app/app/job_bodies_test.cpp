// The job bodies: each sends what its system module found as one result of its own kind (the
// Bluetooth scan one per listing), carrying what it was given.

#include "app/job_bodies.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/notif_channels.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;

std::vector<WorkerResult> results_of(const std::function<void(ResultSender)>& body) {
  auto [tx, rx] = fenra::channel<WorkerResult>();
  body(std::move(tx));
  std::vector<WorkerResult> results;
  while (auto r = rx.try_recv()) results.push_back(std::move(*r));
  EXPECT_TRUE(rx.closed());  // the body let go of its sender
  return results;
}

TEST(JobBodies, WithoutBusesOrToolsEachSendsItsFallback) {
  test::TempHome home;  // bus addresses point at sockets that do not exist
  test::FakeTools tools;
  const auto path = tools.only_on_path();
  using BtScan = WorkerResult::BtScan;
  struct Case {
    const char* what;
    std::function<void(ResultSender)> body;
    std::vector<WorkerResult> sent;
  };
  const Case cases[] = {
      {"wifi scan",
       [](ResultSender tx) { job_bodies::wifi_scan(std::move(tx)); },
       {WorkerResult::WifiScan{}}},
      {"wifi connect",
       [](ResultSender tx) { job_bodies::wifi_connect(std::move(tx), "Home", std::nullopt); },
       {WorkerResult::WifiConnect{"Home", false}}},
      {"connectivity",
       [](ResultSender tx) { job_bodies::connectivity_check(std::move(tx)); },
       {WorkerResult::Connectivity{0}}},
      {"bluetooth pairing",
       [](ResultSender tx) { job_bodies::bt_pair(std::move(tx), "--help", true); },
       {WorkerResult::BtPair{"--help", PairOutcome::PairingFailed}}},
      {"bluetooth scan",
       [](ResultSender tx) { job_bodies::bt_scan(std::move(tx)); },
       {BtScan{{}, false}, BtScan{{}, false}, BtScan{{}, false}, BtScan{{}, false},
        BtScan{{}, true}}},
      {"notification channels",
       [](ResultSender tx) { job_bodies::notif_apps(std::move(tx), 7); },
       {WorkerResult::NotifApps{{}, 7}}},
  };
  for (const auto& c : cases) EXPECT_EQ(results_of(c.body), c.sent) << c.what;
}

TEST(JobBodies, TheNotificationListingSendsTheDaemonsChannelsWithWhenItsReadStarted) {
  test::TempHome home;  // before the rig: the rig's session bus address wins
  BusRig rig{BusRig::Options{false}};
  rig.start_mock(notif::kService, notif::kPath, notif::kInterface, Bus::Session);
  rig.mock_add_method(Bus::Session, notif::kService, notif::kPath, notif::kInterface, "ListApps",
                      "", "as", "ret = ['zeta']");
  rig.mock_add_method(Bus::Session, notif::kService, notif::kPath, notif::kInterface,
                      "ListChannels", "s", "aa{sv}",
                      "ret = [{'app_id': 'zeta', 'channel_id': 'z1', 'name': 'Alerts',"
                      " 'blocked': True}]");
  const std::vector<WorkerResult> sent = {
      WorkerResult::NotifApps{{{"zeta", "z1", "Alerts", true}}, 3}};
  EXPECT_EQ(results_of([](ResultSender tx) { job_bodies::notif_apps(std::move(tx), 3); }), sent);
}

}  // namespace
}  // namespace talvio
