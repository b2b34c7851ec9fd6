// The Wi-Fi scan and connect jobs against a NetworkManager stand-in on a private system bus, and
// the Bluetooth listing against a fake bluetoothctl: the cost of our own exchanges, with the
// jobs' pauses skipped.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/nm_mock.h"
#include "support/temp_env.h"
#include "system/bluetooth.h"
#include "system/wifi_jobs.h"

namespace {

using namespace talvio;
using namespace talvio::test;

const Sleeper kNoPause = [](std::chrono::milliseconds) {};

// One stand-in per access-point count, kept for the whole run.
struct WifiStandIn {
  BusRig rig;
  NmMock nm{rig};
  std::string device = nm.add_wifi_device();

  explicit WifiStandIn(int access_points) {
    nm.complete_scans(device);
    for (int i = 0; i < access_points; ++i) {
      // Half the names appear twice, as dual-band networks do.
      const std::string ssid = fmt::format("Network {}", i / 2);
      nm.add_access_point(device, {fmt::format("ap{}", i), NmMock::bytes(ssid),
                                   static_cast<uint8_t>(20 + i % 80), 0x1, 0, 0x188});
    }
    nm.add_connection(nm_wifi_settings("Network 0", NmMock::bytes("Network 0")));
  }
};

void BM_WifiScanJob(benchmark::State& state) {
  WifiStandIn stand_in(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scan_wifi_networks(kNoPause));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WifiScanJob)->Arg(4)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// Connecting to a saved network: device lookup, access-point choice, saved-connection listing,
// activation and one state read.
void BM_WifiConnectSaved(benchmark::State& state) {
  WifiStandIn stand_in(20);
  for (auto _ : state) benchmark::DoNotOptimize(connect_wifi("Network 0", std::nullopt, kNoPause));
}
BENCHMARK(BM_WifiConnectSaved)->Unit(benchmark::kMillisecond);

std::string fixture(const char* name) {
  return *read_file(std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/tools/bluetoothctl" /
                    name);
}

// Five listed devices: three listings and four "info" runs of the tool.
void BM_BluetoothListing(benchmark::State& state) {
  TempHome home;
  FakeTools tools;
  tools.respond("bluetoothctl", {"devices"}, fixture("devices.txt"));
  tools.respond("bluetoothctl", {"devices", "Paired"}, fixture("devices-paired.txt"));
  tools.respond("bluetoothctl", {"devices", "Connected"}, fixture("devices-connected.txt"));
  tools.install("bluetoothctl", fixture("info-headset.txt"));
  const auto path = tools.only_on_path();
  for (auto _ : state) benchmark::DoNotOptimize(list_bt_devices());
}
BENCHMARK(BM_BluetoothListing)->Unit(benchmark::kMillisecond);

void BM_MergeAndSortNetworks(benchmark::State& state) {
  std::vector<WifiNetwork> records;
  for (int i = 0; i < 64; ++i) {
    records.push_back({fmt::format("Network {}", i / 2), i == 7, i % 3 == 0, i % 5 == 0,
                       static_cast<uint8_t>((i * 37) % 101)});
  }
  for (auto _ : state) {
    std::vector<WifiNetwork> merged;
    for (const auto& r : records) merge_wifi_network(merged, r);
    benchmark::DoNotOptimize(sort_wifi_networks(std::move(merged)));
  }
}
BENCHMARK(BM_MergeAndSortNetworks);

}  // namespace
