// Wi-Fi and Bluetooth: the radio switches, choosing a network or a device, the typed password,
// and the jobs that scan, connect, pair, disconnect and remove. The jobs' results come back
// through the poll hook, which finishes what these handlers begin.

#include <algorithm>

#include "app/device_settings.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/bluetooth.h"
#include "system/network.h"
#include "system/start_program.h"
#include "system/wifi_jobs.h"

namespace talvio {

namespace {

const WifiNetwork* find_network(const State& state, const std::string& ssid) {
  auto it = std::find_if(state.networks.begin(), state.networks.end(),
                         [&](const WifiNetwork& n) { return n.ssid == ssid; });
  return it == state.networks.end() ? nullptr : &*it;
}

const BtDevice* find_device(const State& state, const std::string& address) {
  auto it = std::find_if(state.bt_devices.begin(), state.bt_devices.end(),
                         [&](const BtDevice& d) { return d.address == address; });
  return it == state.bt_devices.end() ? nullptr : &*it;
}

// Only a network that is listed, secured and not saved takes the typed password; a saved one
// brings its own secrets and an open one needs none.
std::optional<std::string> password_for(const State& state, const std::string& ssid) {
  const WifiNetwork* network = find_network(state, ssid);
  if (network && network->secured && !network->saved) return state.wifi_password;
  return std::nullopt;
}

template <typename T>
void toggle_selection(std::optional<T>& selected, const T& value) {
  if (selected == value) {
    selected.reset();
  } else {
    selected = value;
  }
}

}  // namespace

void handle(State& state, Msg::ToggleWifi, const Clock&) {
  // The switch goes to NetworkManager on the radio lane, followed by a scan when it turns the
  // radio on (app/device_settings.cpp).
  const bool on = !state.wifi_enabled;
  ask_setting(state, {SettingKind::Wifi}, on);
  if (on) return;
  // A connection job under way still reports; its marks stay until then.
  state.networks.clear();
  state.selected_ssid.reset();
  state.connected_ssid.reset();
}

void handle(State& state, Msg::SelectNetwork m, const Clock&) {
  toggle_selection(state.selected_ssid, m.ssid);
  state.wifi_password.clear();
  state.show_password = false;
  state.wifi_error_ssid.reset();
  if (!state.selected_ssid) return;
  const WifiNetwork* network = find_network(state, *state.selected_ssid);
  if (network && network->secured && !network->saved && !network->active) {
    state.focus_request = WIFI_PASSWORD_FIELD;  // the run loop focuses it once
  }
}

void handle(State& state, Msg::SetPassword m, const Clock&) {
  state.wifi_password = std::move(m.password);
}

void handle(State& state, Msg::ToggleShowPassword, const Clock&) {
  state.show_password = !state.show_password;
}

void handle(State& state, Msg::ConnectWifi, const Clock&) {
  if (!state.selected_ssid || state.connecting_ssid) return;  // one connection job at a time
  std::string ssid = *state.selected_ssid;
  std::optional<std::string> password = password_for(state, ssid);
  state.connecting_ssid = ssid;
  state.wifi_error_ssid.reset();
  // Shown as under way until NetworkManager answers; it goes on joining once asked, whatever
  // becomes of the job.
  spawn_worker(AtClose::Stop, [tx = state.result_tx, ssid = std::move(ssid),
                               password = std::move(password)]() mutable {
    job_bodies::wifi_connect(std::move(tx), std::move(ssid), std::move(password));
  });
}

void handle(State& state, Msg::RemoveNetwork m, const Clock&) {
  state.selected_ssid.reset();
  state.wifi_error_ssid.reset();
  if (state.connected_ssid == m.ssid) state.connected_ssid.reset();
  for (auto& network : state.networks) {
    if (network.ssid == m.ssid) {
      network.saved = false;
      network.active = false;
    }
  }
  // Shown as forgotten already.
  spawn_worker(AtClose::Finish,
               [ssid = std::move(m.ssid)]() mutable { wifi_remove_worker(std::move(ssid)); });
}

void handle(State& state, Msg::RescanWifi, const Clock&) {
  spawn_wifi_scan(state);
}

void handle(State&, Msg::OpenCaptivePortal, const Clock&) {
  (void)start_program({"talvio-portal"});
}

void handle(State& state, Msg::ToggleBluetooth, const Clock&) {
  const bool on = !state.bluetooth_powered;
  ask_setting(state, {SettingKind::Bluetooth}, on);
  if (on) return;
  // A pairing job under way still reports; its mark stays until then.
  state.bt_devices.clear();
  state.selected_bt_address.reset();
  state.pair_failure.reset();
}

void handle(State& state, Msg::SelectBtDevice m, const Clock&) {
  toggle_selection(state.selected_bt_address, m.address);
  state.pair_failure.reset();
}

void handle(State& state, Msg::PairBtDevice m, const Clock&) {
  if (state.pairing_address) return;  // one pairing job at a time
  const BtDevice* device = find_device(state, m.address);
  const bool need_pair = device && !device->paired;
  state.pairing_address = m.address;
  state.pair_failure.reset();
  // Shown as under way until it answers; its dialogue alone takes longer than the close waits.
  spawn_worker(AtClose::Stop,
               [tx = state.result_tx, address = std::move(m.address), need_pair]() mutable {
                 job_bodies::bt_pair(std::move(tx), std::move(address), need_pair);
               });
}

void handle(State& state, Msg::DisconnectBtDevice m, const Clock&) {
  state.selected_bt_address.reset();
  for (auto& device : state.bt_devices) {
    if (device.address == m.address) device.connected = false;
  }
  // Shown as disconnected already.
  spawn_worker(AtClose::Finish, [address = std::move(m.address)]() mutable {
    bt_disconnect_worker(std::move(address));
  });
  spawn_audio_refresh(state.result_tx, state.setting_writes.read_starts());
}

void handle(State& state, Msg::RemoveBtDevice m, const Clock&) {
  state.selected_bt_address.reset();
  state.pair_failure.reset();
  std::erase_if(state.bt_devices, [&](const BtDevice& d) { return d.address == m.address; });
  // Its row is gone already.
  spawn_worker(AtClose::Finish, [address = std::move(m.address)]() mutable {
    bt_remove_worker(std::move(address));
  });
  spawn_audio_refresh(state.result_tx, state.setting_writes.read_starts());
}

void handle(State& state, Msg::RescanBluetooth, const Clock&) {
  spawn_bt_scan(state);
}

}  // namespace talvio
