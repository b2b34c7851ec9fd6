// One full system snapshot against fake tools first on PATH and NetworkManager and UPower
// stand-ins on a private system bus: the cost of a sweep apart from the real tools' own work.
#include "system/snapshot.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/nm_mock.h"
#include "support/temp_env.h"
#include "support/upower_mock.h"

namespace {

using namespace talvio;
using namespace talvio::test;

std::string fixture(const char* relative) {
  return *read_file(std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/tools" / relative);
}

void install_tools(FakeTools& t) {
  t.install("wpctl", fixture("wpctl/get-volume-muted.txt"));
  t.install("mmcli", fixture("mmcli/modem0-keyvalue.txt"));
  t.install("bluetoothctl", fixture("bluetoothctl/show-powered.txt"));
  t.install("powerprofilesctl", "balanced\n");
  t.install("gsettings", "true\n");
  t.respond("gsettings", {"get", "org.gnome.desktop.interface", "text-scaling-factor"}, "1.25\n");
  t.install("ip", fixture("ip/route-get-wlan.txt"));
  t.install("rfkill", fixture("rfkill/one-soft.txt"));
  t.install("firewall-cmd", fixture("firewall-cmd/not-running.txt"), 252);
  t.install("ufw", fixture("ufw/active.txt"));
  t.install("getenforce", "Enforcing\n");
  t.install("systemctl", "", 0);
  t.install("fprintd-list", fixture("fprintd-list/enrolled.txt"));
}

// One set of stand-ins for the whole run: the snapshot keeps its battery connection for the life
// of the process, so every sweep must meet the same UPower. Destroyed at exit, which stops the
// bus daemons and mocks it started.
struct StandIns {
  BusRig rig;
  NmMock nm{rig, R"({"WirelessEnabled": true})"};
  UpowerMock upower{rig};

  StandIns() {
    const auto device = nm.add_wifi_device("wlan0");
    const auto ap = nm.add_access_point(device, {.name = "ap0", .ssid = NmMock::bytes("Koti")});
    nm.set_property(device, kNmWirelessInterface, "ActiveAccessPoint",
                    sdbus::Variant(sdbus::ObjectPath(ap)));
    nm.add_connection({{"connection",
                        {{"id", sdbus::Variant(std::string("Work VPN"))},
                         {"type", sdbus::Variant(std::string("vpn"))}}}});
    upower.setup_display_device({.state = 2, .percentage = 63.2, .time_to_empty = 7200});
  }
};

StandIns& stand_ins() {
  static StandIns instance;
  return instance;
}

void sweep(benchmark::State& state, bool with_tools) {
  stand_ins();
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);  // no compositor
  FakeTools tools;
  if (with_tools) install_tools(tools);
  const auto path = tools.only_on_path();

  for (auto _ : state) {
    SystemSnapshot s = gather_snapshot();
    benchmark::DoNotOptimize(s);
  }
}

void BM_FullSnapshotAgainstFakes(benchmark::State& state) {
  sweep(state, true);
}
BENCHMARK(BM_FullSnapshotAgainstFakes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Only the bus part of the sweep: NetworkManager and UPower stand-ins, no tool installed.
void BM_SnapshotBusOnly(benchmark::State& state) {
  sweep(state, false);
}
BENCHMARK(BM_SnapshotBusOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

namespace {

// The same sweep with every tool missing and no system bus (only the battery connection, kept
// from the sweeps before, still answers): the floor set by process starts that fail and bus
// connections that are refused.
void BM_SnapshotNothingInstalled(benchmark::State& state) {
  BusRig rig(BusRig::Options{.system_bus = false});
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  FakeTools tools;
  const auto path = tools.only_on_path();
  for (auto _ : state) {
    SystemSnapshot s = gather_snapshot();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SnapshotNothingInstalled)->Unit(benchmark::kMillisecond);

}  // namespace
