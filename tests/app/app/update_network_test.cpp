// Wi-Fi and Bluetooth messages: state before, messages, state after, and the jobs they start,
// against a NetworkManager stand-in on a private system bus and a fake bluetoothctl.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/poll.h"
#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
#include "support/bus_rig.h"
#include "support/end_of_run.h"
#include "support/fake_tools.h"
#include "support/nm_mock.h"
#include "support/temp_env.h"
#include "system/network.h"

namespace talvio {
namespace {

using namespace std::chrono_literals;
using test::Bus;
using test::FakeTools;
using test::NmMock;
using Calls = std::vector<std::vector<std::string>>;

constexpr const char* kPhone = "48:74:12:A0:33:9E";
constexpr const char* kHeadset = "5C:F3:70:8B:2C:11";

// The next worker result; the jobs run on their own threads, so wait for it (bounded).
WorkerResult next_result(State& s) {
  // Polls up to 6000 times, 10 ms apart, so about a minute. A job that never reports then fails
  // the test instead of hanging it. Each result is only taken off the channel here, never passed
  // to update, so state such as connecting_ssid or pairing_address stays as the message left it.
  for (int i = 0; i < 6000; ++i) {
    if (auto r = s.result_rx.try_recv()) return std::move(*r);
    std::this_thread::sleep_for(10ms);
  }
  // The exception escapes the test body, which gtest reports as a failure carrying this text.
  throw std::runtime_error("no worker result arrived");
}

template <typename Done>
void wait_until(Done done) {
  // Gives up silently after the same bounded wait. Callers follow it with their own EXPECT so that
  // a timeout still shows up as a failure.
  for (int i = 0; i < 6000 && !done(); ++i) std::this_thread::sleep_for(10ms);
}

void apply(State& s, const std::vector<Msg>& messages) {
  // Messages go through update one by one, in order, on the test's thread. Only the jobs they
  // start run elsewhere.
  for (const auto& m : messages) update(s, m);
}

// --- Wi-Fi selection and the password panel (no job involved) --------------------------------

const std::vector<WifiNetwork> kNetworks = {
    {"Home", false, true, false, 70},   // secured, new
    {"Cafe", false, false, false, 60},  // open
    {"Work", false, true, true, 50},    // secured, saved
    {"Flat", true, true, false, 40},    // secured, active
};

// One row of the selection table: the selected network before, the messages applied, then the
// expected selection, password, reveal flag and focus target.
struct SelectCase {
  const char* name;
  std::optional<std::string> selected_before;
  std::vector<Msg> messages;
  std::optional<std::string> selected;
  std::string password;
  bool show_password;
  std::optional<std::string> focus;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) {
  *os << c.name;
}

class WifiSelection : public testing::TestWithParam<SelectCase> {};

TEST_P(WifiSelection, OpensThePanelAndFocusesThePasswordOnlyWhenOneIsNeeded) {
  const auto& c = GetParam();
  State s = test::make_state();
  s.networks = kNetworks;
  s.selected_ssid = c.selected_before;
  // Leftovers from earlier use: typed text, the reveal flag and an error mark. Each case checks
  // how selecting resets them.
  s.wifi_password = "typed before";
  s.show_password = true;
  s.wifi_error_ssid = "Home";
  apply(s, c.messages);
  EXPECT_EQ(s.selected_ssid, c.selected);
  EXPECT_EQ(s.wifi_password, c.password);
  EXPECT_EQ(s.show_password, c.show_password);
  // The error mark is cleared in every case, whichever network is selected.
  EXPECT_EQ(s.wifi_error_ssid, std::nullopt);
  EXPECT_EQ(s.focus_request, c.focus);
  EXPECT_EQ(s.networks, kNetworks);
  // Nothing pending on the result channel shows that selecting and typing never start a job.
  EXPECT_EQ(s.result_rx.pending(), 0u);
}

// The name lambda turns each case's name into the test name, so names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, WifiSelection,
    testing::Values(SelectCase{"new_secured_network_asks_for_password",
                               std::nullopt,
                               {Msg::SelectNetwork{"Home"}},
                               "Home",
                               "",
                               false,
                               "wifi/password"},
                    SelectCase{"same_network_again_closes_without_focus",
                               "Home",
                               {Msg::SelectNetwork{"Home"}},
                               std::nullopt,
                               "",
                               false,
                               std::nullopt},
                    SelectCase{"open_network_needs_no_password",
                               std::nullopt,
                               {Msg::SelectNetwork{"Cafe"}},
                               "Cafe",
                               "",
                               false,
                               std::nullopt},
                    SelectCase{"saved_network_needs_no_password",
                               "Home",
                               {Msg::SelectNetwork{"Work"}},
                               "Work",
                               "",
                               false,
                               std::nullopt},
                    SelectCase{"active_network_needs_no_password",
                               std::nullopt,
                               {Msg::SelectNetwork{"Flat"}},
                               "Flat",
                               "",
                               false,
                               std::nullopt},
                    SelectCase{"unlisted_network_needs_no_focus",
                               std::nullopt,
                               {Msg::SelectNetwork{"Gone"}},
                               "Gone",
                               "",
                               false,
                               std::nullopt},
                    SelectCase{"typing_and_revealing",
                               std::nullopt,
                               {Msg::SelectNetwork{"Home"}, Msg::SetPassword{"pa ss"},
                                Msg::ToggleShowPassword{}, Msg::SetPassword{"pa ss word"}},
                               "Home",
                               "pa ss word",
                               true,
                               "wifi/password"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Wi-Fi jobs against the NetworkManager stand-in ------------------------------------------

// The stand-in adds and activates a new connection the way NetworkManager does, and records the
// settings it was given.
void add_and_activate_like_networkmanager(test::BusRig& rig) {
  // The method body is the mock's own script. It stores the settings from the first argument as a
  // saved connection and activates it on the given device. It returns both new object paths,
  // matching the out-signature "oo", so the calls list records every settings dictionary passed.
  rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                      test::kNmManagerInterface, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
                      "conn = objects['/org/freedesktop/NetworkManager/Settings']"
                      ".SettingsAddConnection(args[0])\n"
                      "ac = self.activate_connection(self, conn, args[1], args[2])\n"
                      "ret = (dbus.ObjectPath(conn), dbus.ObjectPath(ac))\n");
}

// Members are built in declaration order: tools before the path change that uses them, and the bus
// rig before the mock and the device it creates. Changing the order breaks that setup.
struct WifiRoad : testing::Test {
  test::TempHome home;
  FakeTools tools;
  // Held for the fixture's whole life, so the environment change it makes lasts through the test
  // and is undone when the fixture goes.
  std::unique_ptr<test::ScopedEnv> path = tools.only_on_path();
  test::BusRig rig;
  NmMock nm{rig};
  std::string device = nm.add_wifi_device();

  WifiRoad() {
    // Home and Work get extra access-point arguments; Cafe is given only name, SSID bytes and
    // strength. The later tests rely on Home and Work being treated as secured and Cafe as open.
    nm.add_access_point(device, {"home", NmMock::bytes("Home"), 70, 0x1, 0, 0x100});
    nm.add_access_point(device, {"work", NmMock::bytes("Work"), 50, 0x1, 0, 0x100});
    nm.add_access_point(device, {"cafe", NmMock::bytes("Cafe"), 60});
    add_and_activate_like_networkmanager(rig);
  }

  // The security group handed to NetworkManager by the n-th connection added.
  std::optional<ConnectionSettings> added_settings(size_t n) {
    // Recorded calls are in call order. Index n is the n-th connection added, and its first
    // argument is the settings dictionary.
    const auto calls = nm.calls(test::kNmManagerPath, "AddAndActivateConnection");
    // With one recorded call, n = 1 gives size 1 <= 1 and returns nullopt rather than reading past
    // the end.
    if (calls.size() <= n) return std::nullopt;
    return calls[n][0].get<ConnectionSettings>();
  }
};

TEST_F(WifiRoad, ConnectPassesThePasswordOnlyForANewSecuredNetworkAndOneJobAtATime) {
  State s = test::make_state();
  s.networks = kNetworks;

  // Home is secured and not saved, so the typed password must travel with the connection.
  apply(s, {Msg::SelectNetwork{"Home"}, Msg::SetPassword{"pw for home"}, Msg::ConnectWifi{}});
  EXPECT_EQ(s.connecting_ssid, "Home");
  EXPECT_EQ(s.selected_ssid, "Home");
  EXPECT_EQ(s.wifi_password, "pw for home");  // kept until the result arrives
  // While that job runs, a second connect changes nothing.
  apply(s, {Msg::SelectNetwork{"Cafe"}, Msg::ConnectWifi{}});
  EXPECT_EQ(s.connecting_ssid, "Home");
  EXPECT_EQ(next_result(s), WorkerResult(WorkerResult::WifiConnect{"Home", true}));
  EXPECT_EQ(settings_string(*added_settings(0), "802-11-wireless-security", "psk"), "pw for home");

  // The state calls "Work" saved (NetworkManager does not): whatever was typed stays here.
  s.connecting_ssid.reset();
  s.wifi_error_ssid = "Work";
  apply(s, {Msg::SelectNetwork{"Work"}, Msg::SetPassword{"typed"}, Msg::ConnectWifi{}});
  // Starting a connection clears any earlier error mark.
  EXPECT_EQ(s.wifi_error_ssid, std::nullopt);
  EXPECT_EQ(next_result(s), WorkerResult(WorkerResult::WifiConnect{"Work", true}));
  // Work is marked saved in kNetworks, so no security group is built even though a password was
  // typed.
  EXPECT_FALSE(added_settings(1)->contains("802-11-wireless-security"));

  // A network no longer listed gets no password either.
  s.connecting_ssid.reset();
  apply(s, {Msg::SelectNetwork{"Gone"}, Msg::SetPassword{"typed again"}, Msg::ConnectWifi{}});
  EXPECT_EQ(next_result(s), WorkerResult(WorkerResult::WifiConnect{"Gone", true}));
  // An SSID absent from the list is not known to be secured, so it gets no password either.
  EXPECT_FALSE(added_settings(2)->contains("802-11-wireless-security"));

  // Nothing selected: nothing starts.
  s.connecting_ssid.reset();
  s.selected_ssid.reset();
  update(s, Msg::ConnectWifi{});
  EXPECT_EQ(s.connecting_ssid, std::nullopt);
  // Only the three connects above reached NetworkManager; the one with nothing selected did not.
  EXPECT_EQ(nm.calls(test::kNmManagerPath, "AddAndActivateConnection").size(), 3u);
}

TEST_F(WifiRoad, RemovalForgetsTheNetworkHereAndInNetworkManager) {
  nm.add_connection(test::nm_wifi_settings("Work", NmMock::bytes("Work")));
  nm.add_connection(test::nm_wifi_settings("Home", NmMock::bytes("Home")));
  // A second saved profile with Home's SSID bytes. The final check that no saved path is left
  // shows that removal deletes every profile for that SSID, not just one.
  nm.add_connection(test::nm_wifi_settings("Home 2", NmMock::bytes("Home")));
  State s = test::make_state();
  s.networks = {{"Home", true, true, true, 70}, {"Work", false, true, true, 50}};
  s.connected_ssid = "Home";
  s.selected_ssid = "Home";
  s.wifi_error_ssid = "Home";

  // Removing a network other than the connected one leaves connected_ssid alone.
  update(s, Msg::RemoveNetwork{"Work"});  // another network: still connected here
  EXPECT_EQ(s.connected_ssid, "Home");
  update(s, Msg::RemoveNetwork{"Home"});
  EXPECT_EQ(s.connected_ssid, std::nullopt);
  EXPECT_EQ(s.selected_ssid, std::nullopt);
  EXPECT_EQ(s.wifi_error_ssid, std::nullopt);
  // Both entries lose their active and saved flags but keep their security flag and strength. The
  // network stays listed, only forgotten.
  EXPECT_EQ(s.networks, (std::vector<WifiNetwork>{{"Home", false, true, false, 70},
                                                  {"Work", false, true, false, 50}}));
  // Deletion runs as a job on another thread, so the test waits for the saved paths to empty
  // before checking.
  wait_until([&] { return nm.saved_connection_paths().empty(); });
  EXPECT_TRUE(nm.saved_connection_paths().empty());
  EXPECT_EQ(s.result_rx.pending(), 0u);  // removal reports nothing
}

TEST_F(WifiRoad, RadioSwitchWritesTheSettingAndScansWhenOn) {
  // Lets RequestScan finish on the mock, so the scan started by switching on can report networks.
  nm.complete_scans(device);
  State s = test::make_state();
  s.wifi_enabled = true;
  s.networks = kNetworks;
  s.selected_ssid = "Home";
  s.connected_ssid = "Flat";
  s.connecting_ssid = "Home";
  s.wifi_error_ssid = "Cafe";

  // Switching off clears the list, selection and connection at once. The connecting job and error
  // mark stay, because that job still reports.
  update(s, Msg::ToggleWifi{});
  EXPECT_FALSE(s.wifi_enabled);
  test::settle(s);  // the answer is taken in before the next tap
  EXPECT_FALSE(nm.get_property(test::kNmManagerPath, test::kNmManagerInterface, "WirelessEnabled")
                   .get<bool>());
  EXPECT_TRUE(s.networks.empty());
  EXPECT_EQ(s.selected_ssid, std::nullopt);
  EXPECT_EQ(s.connected_ssid, std::nullopt);
  EXPECT_EQ(s.connecting_ssid, "Home");  // its job still reports
  EXPECT_EQ(s.wifi_error_ssid, "Cafe");
  EXPECT_FALSE(s.wifi_scanning);

  update(s, Msg::ToggleWifi{});
  EXPECT_TRUE(s.wifi_enabled);
  // Waits for the queued bus call to finish before reading the mock's property.
  s.system_calls.wait_idle();
  EXPECT_TRUE(nm.get_property(test::kNmManagerPath, test::kNmManagerInterface, "WirelessEnabled")
                  .get<bool>());
  EXPECT_TRUE(s.wifi_scanning);
  // NetworkManager's answer comes before the scan the switch started.
  const auto answer = next_result(s);
  ASSERT_TRUE(std::holds_alternative<WorkerResult::Written>(answer.value));
  EXPECT_TRUE(std::get<WorkerResult::Written>(answer.value).ok);
  // A scan is already running, so this rescan is ignored, as the single RequestScan call confirms.
  update(s, Msg::RescanWifi{});  // one scan at a time
  const auto scan = next_result(s);
  const auto& networks = std::get<WorkerResult::WifiScan>(scan.value).networks;
  // One entry per access point added in the fixture constructor.
  ASSERT_EQ(networks.size(), 3u);
  EXPECT_EQ(networks[0].ssid, "Home");
  EXPECT_EQ(nm.calls(device, "RequestScan").size(), 1u);
}

// The whole road of a password: typed, connected with, applied by the poll hook. It reaches
// NetworkManager's settings dictionary and nothing else: no tool's arguments, no output line,
// no file of ours.
TEST_F(WifiRoad, PasswordNeverLeavesTheSettingsDictionary) {
  const std::string password = "s3cret-Passw0rd-for-the-road";
  // Every tool name gets a fake that records its arguments, so any call to any of them can be
  // searched for the password below.
  for (const char* tool : {"nmcli", "wpa_cli", "wpa_passphrase", "iw", "iwctl", "bluetoothctl",
                           "talvio-portal", "sh", "bash", "env", "logger", "systemd-cat"}) {
    tools.install(tool);
  }
  State s = test::make_state();
  s.networks = kNetworks;
  // A frozen clock: both readings are constant, so the two polls see no time passing between them.
  const Clock still{[] { return std::chrono::steady_clock::time_point{}; }, [] { return 43200; }};
  // The last snapshot is set to that same instant, so the poll counts it as just taken.
  s.last_snapshot_start = still.monotonic();

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  apply(s, {Msg::SelectNetwork{"Home"}, Msg::SetPassword{password}, Msg::ConnectWifi{}});
  // Waits for the connect result and then lets poll take it in, as the running app would.
  wait_until([&] { return s.result_rx.pending() > 0; });
  poll(s, still);
  // A second round takes in whatever the first poll started: another result, or a change in
  // connectivity.
  wait_until([&] { return s.result_rx.pending() > 0 || s.connectivity != 0; });
  poll(s, still);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(s.connected_ssid, "Home");
  // Once the result is applied, the typed password is cleared from the state.
  EXPECT_EQ(s.wifi_password, "");
  EXPECT_EQ(settings_string(*added_settings(0), "802-11-wireless-security", "psk"), password);
  EXPECT_EQ(out.find(password), std::string::npos);
  EXPECT_EQ(err.find(password), std::string::npos);
  // Checks the recorded arguments of every fake in the bin directory, including tools the test
  // never expected to run.
  for (const auto& entry : std::filesystem::directory_iterator(tools.bin_dir())) {
    const auto name = entry.path().filename().string();
    for (const auto& call : tools.calls(name)) {
      for (const auto& arg : call) EXPECT_EQ(arg.find(password), std::string::npos) << name;
    }
  }
  for (const auto& root : {home.home(), tools.bin_dir()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      // Only regular files are read. An unreadable file counts as empty and so cannot fail the
      // check.
      if (!entry.is_regular_file()) continue;
      const auto content = test::read_file(entry.path()).value_or("");
      EXPECT_EQ(content.find(password), std::string::npos) << entry.path();
    }
  }
}

// --- Bluetooth against a fake bluetoothctl ----------------------------------------------------

struct BluetoothRoad : testing::Test {
  test::TempHome home;
  FakeTools tools;
  std::unique_ptr<test::ScopedEnv> path = tools.only_on_path();

  BluetoothRoad() {
    // The dialogue reads its two commands, reports success and goes; "connect" succeeds.
    tools.install_script("bluetoothctl",
                         "if [ \"$#\" -eq 0 ]; then\n"
                         "  read a; read b\n"
                         "  printf 'Attempting to pair\\nPairing successful\\n'\n"
                         "  exit 0\n"
                         "fi\n"
                         "if [ \"$1\" = connect ]; then echo 'Connection successful'; fi\n"
                         "exit 0\n");
  }

  // The Bluetooth calls other than the listing ones that the scan makes.
  Calls commands() const {
    // Drops the listing calls the scan makes. An empty argument list left in the result is a
    // dialogue run, that is, a pairing.
    Calls out;
    for (auto& call : tools.calls("bluetoothctl")) {
      if (!call.empty() && (call[0] == "devices" || call[0] == "info" || call[0] == "--timeout"))
        continue;
      out.push_back(call);
    }
    return out;
  }
};

TEST_F(BluetoothRoad, PairingStartsOneJobThatPairsOnlyUnpairedListedDevices) {
  State s = test::make_state();
  s.bt_devices = {{kPhone, "Pixel 7", "phone", false, false},
                  {kHeadset, "WH-1000XM4", "audio-headset", true, false}};
  s.pair_failure = PairFailure{kPhone, true};

  // Pairing starts a job for the unpaired phone and clears the earlier failure.
  update(s, Msg::PairBtDevice{kPhone});
  EXPECT_EQ(s.pairing_address, kPhone);
  EXPECT_EQ(s.pair_failure, std::nullopt);
  // A pairing is already running, so this second one is refused and pairing_address stays on the
  // phone.
  update(s, Msg::PairBtDevice{kHeadset});  // one pairing at a time
  EXPECT_EQ(s.pairing_address, kPhone);
  EXPECT_EQ(next_result(s), WorkerResult(WorkerResult::BtPair{kPhone, PairOutcome::Connected}));
  // An unpaired device gets the dialogue (the empty call), then trust, then connect.
  EXPECT_EQ(commands(), (Calls{{}, {"trust", kPhone}, {"connect", kPhone}}));

  // A paired device, and one that is not listed at all, only connect.
  for (const char* address : {kHeadset, "AA:BB:CC:DD:EE:FF"}) {
    // Cleared by hand, because the result was never fed back through update.
    s.pairing_address.reset();
    update(s, Msg::PairBtDevice{address});
    EXPECT_EQ(next_result(s), WorkerResult(WorkerResult::BtPair{address, PairOutcome::Connected}));
  }
  // The paired headset and the unlisted address skip the dialogue and trust and are only
  // connected.
  EXPECT_EQ(commands(), (Calls{{},
                               {"trust", kPhone},
                               {"connect", kPhone},
                               {"connect", kHeadset},
                               {"connect", "AA:BB:CC:DD:EE:FF"}}));
}

TEST_F(BluetoothRoad, DisconnectAndRemoveChangeTheListAtOnceAndRefreshAudio) {
  State s = test::make_state();
  // The headset address appears twice, so the checks below show that every entry with that address
  // changes, not only the first.
  s.bt_devices = {{kHeadset, "WH-1000XM4", "", true, true},
                  {kPhone, "Pixel 7", "", true, true},
                  {kHeadset, "WH-1000XM4 (again)", "", true, true}};
  s.selected_bt_address = kHeadset;
  s.pair_failure = PairFailure{kPhone, false};

  update(s, Msg::DisconnectBtDevice{kHeadset});
  EXPECT_EQ(s.selected_bt_address, std::nullopt);
  // A disconnect leaves the pairing failure in place; the removal below clears it.
  EXPECT_EQ(s.pair_failure, (PairFailure{kPhone, false}));
  EXPECT_FALSE(s.bt_devices[0].connected || s.bt_devices[2].connected);
  EXPECT_TRUE(s.bt_devices[1].connected);
  EXPECT_TRUE(std::holds_alternative<WorkerResult::Audio>(next_result(s).value));
  // The tool call and the audio refresh run as separate jobs in any order, so the test waits for
  // the call rather than assuming it has happened.
  wait_until([&] { return commands().size() == 1; });  // the jobs run in any order

  s.selected_bt_address = kPhone;
  update(s, Msg::RemoveBtDevice{kHeadset});
  EXPECT_EQ(s.selected_bt_address, std::nullopt);
  EXPECT_EQ(s.pair_failure, std::nullopt);
  // Removal drops both entries carrying the headset address.
  EXPECT_EQ(s.bt_devices, (std::vector<BtDevice>{{kPhone, "Pixel 7", "", true, true}}));
  EXPECT_TRUE(std::holds_alternative<WorkerResult::Audio>(next_result(s).value));

  wait_until([&] { return commands().size() == 2; });
  EXPECT_EQ(commands(), (Calls{{"disconnect", kHeadset}, {"remove", kHeadset}}));
}

TEST_F(BluetoothRoad, ADisconnectOrForgetTappedJustBeforeTheWindowClosesRunsItsToolToItsEnd) {
  // Each change's tool is running when the window closes, and ends only after that.
  tools.install_script("bluetoothctl", R"(while [ ! -e "$FAKE_DIR/go" ]; do sleep 0.01; done
echo "$*" >> "$FAKE_DIR/finished")");
  // Each row pairs a tap with the exact tool arguments it must produce.
  const struct {
    Msg tap;
    std::vector<std::string> call;
  } kCases[] = {
      {Msg::DisconnectBtDevice{kHeadset}, {"disconnect", kHeadset}},
      {Msg::RemoveBtDevice{kHeadset}, {"remove", kHeadset}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.call[0]);
    // Leftover files from the previous row would release the tool early or spoil the check of
    // finished.
    std::filesystem::remove(tools.bin_dir() / "go");
    std::filesystem::remove(tools.bin_dir() / "finished");
    State s = test::make_state();
    s.bt_devices = {{kHeadset, "WH-1000XM4", "", true, true}};
    update(s, c.tap);
    // The tool must already be running and blocked before the window closes, or the test would not
    // cover a change still in flight.
    wait_until([&] { return !commands().empty() && commands().back() == c.call; });
    ASSERT_FALSE(commands().empty()) << "the tool did not start";
    {
      // The window closes: the toolkit kills every tool but a change's, then the state hears
      // of it.
      test::EndOfRun end;
      // The release file is written before run_ended, so the blocked tool can finish while the end
      // of run is handled.
      std::ofstream(tools.bin_dir() / "go").put('\n');
      s.run_ended();
    }
    // Exactly one line shows the tool ran to its end once, with the tapped command.
    EXPECT_EQ(test::read_file(tools.bin_dir() / "finished"), c.call[0] + " " + kHeadset + "\n");
  }
}

TEST_F(BluetoothRoad, PowerSwitchScansWhenOnAndForgetsTheListWhenOff) {
  State s = test::make_state();
  s.bluetooth_powered = true;
  s.bt_devices = {{kPhone, "Pixel 7", "", true, false}};
  s.selected_bt_address = kPhone;
  s.pair_failure = PairFailure{kPhone, true};
  s.pairing_address = kHeadset;

  // Switching off clears the list, selection and failure. pairing_address stays because that job
  // still reports.
  update(s, Msg::ToggleBluetooth{});
  EXPECT_FALSE(s.bluetooth_powered);
  EXPECT_TRUE(s.bt_devices.empty());
  EXPECT_EQ(s.selected_bt_address, std::nullopt);
  EXPECT_EQ(s.pair_failure, std::nullopt);
  EXPECT_EQ(s.pairing_address, kHeadset);  // its job still reports
  // The answer is taken in before the next tap.
  test::settle(s);

  // On while a scan runs: only the radio.
  s.bt_scanning = true;
  s.bt_devices = {{kHeadset, "WH-1000XM4", "", false, false}};
  // Switching on while a scan is already running powers the radio and starts no second scan, so
  // the list is untouched.
  update(s, Msg::ToggleBluetooth{});
  EXPECT_TRUE(s.bluetooth_powered);
  EXPECT_EQ(s.bt_devices.size(), 1u);
  test::settle(s);
  EXPECT_TRUE(s.bluetooth_powered);
  // Only the two power commands reached the tool; no scan command was issued.
  EXPECT_EQ(commands(), (Calls{{"power", "off"}, {"power", "on"}}));
  EXPECT_EQ(s.bt_devices.size(), 1u);  // no scan reported a list

  // A rescan once the scan is over runs all its passes.
  s.bt_scanning = false;
  update(s, Msg::RescanBluetooth{});
  EXPECT_TRUE(s.bt_scanning);
  // Unpaired devices are dropped at once and come back only when the scan lists them.
  EXPECT_TRUE(s.bt_devices.empty());  // unpaired devices wait for the scan
  int messages = 0;
  for (;;) {
    const auto r = next_result(s);
    ++messages;
    if (std::get<WorkerResult::BtScan>(r.value).finished) break;
  }
  // Four unfinished scan reports come before the one marked finished.
  EXPECT_EQ(messages, 5);
}

TEST(BluetoothSelection, SelectingTogglesAndClearsTheFailure) {
  State s = test::make_state();
  s.pair_failure = PairFailure{kPhone, false};
  update(s, Msg::SelectBtDevice{kPhone});
  EXPECT_EQ(s.selected_bt_address, kPhone);
  EXPECT_EQ(s.pair_failure, std::nullopt);
  update(s, Msg::SelectBtDevice{kHeadset});
  EXPECT_EQ(s.selected_bt_address, kHeadset);
  // Selecting the already selected device deselects it.
  update(s, Msg::SelectBtDevice{kHeadset});
  EXPECT_EQ(s.selected_bt_address, std::nullopt);
}

TEST(CaptivePortal, OpeningStartsTheHelperWithoutArguments) {
  test::TempHome home;
  FakeTools tools;
  tools.install("talvio-portal");
  auto path = tools.only_on_path();
  State s = test::make_state();
  update(s, Msg::OpenCaptivePortal{});
  wait_until([&] { return !tools.calls("talvio-portal").empty(); });
  // One recorded call with an empty argument list.
  EXPECT_EQ(tools.calls("talvio-portal"), Calls{{}});
}

}  // namespace
}  // namespace talvio
