#include "app/poll.h"

#include <spdlog/spdlog.h>

#include "app/device_settings.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/device_status.h"
#include "system/start_program.h"

namespace talvio {

namespace {

// The helper that shows a captive portal's login page; not waited for, a failed start ignored.
void start_captive_portal() {
  (void)start_program({"talvio-portal"});
}

// Sets a field to a received value; true when the value differs from the one held.
template <class T, class U>
bool assign(T& field, U&& value) {
  if (field == value) return false;
  field = std::forward<U>(value);
  return true;
}

// Brings a snapshot into the state; true when any value it carries differs from the one held,
// false when the sweep found everything as shown. A setting the app writes takes the sweep's
// value only when no write of it is on its way or was answered after the sweep started. A fact
// the sweep left unread (its service had used up its time) keeps the value held.
bool apply_snapshot(State& s, SystemSnapshot snap) {
  bool changed = false;
  const ReadStamp from = s.snapshot_read_from;
  const UnreadFacts unread = snap.unread;
  const auto read = [&](SettingKind kind, auto& field, auto value) {
    changed |= take_read(s, SettingId{kind}, from, field, std::move(value));
  };
  if (!unread.wifi_enabled) read(SettingKind::Wifi, s.wifi_enabled, snap.wifi_enabled);
  if (!unread.connected_ssid) changed |= assign(s.connected_ssid, std::move(snap.connected_ssid));
  if (!unread.connectivity) changed |= assign(s.connectivity, snap.connectivity);
  read(SettingKind::Volume, s.volume, snap.volume);
  read(SettingKind::Muted, s.muted, snap.muted);
  read(SettingKind::Bluetooth, s.bluetooth_powered, snap.bluetooth_powered);
  if (!unread.battery && snap.battery) {
    changed |= assign(s.battery_percent, snap.battery->present
                                             ? std::optional<std::uint8_t>(snap.battery->percent)
                                             : std::nullopt);
    changed |= assign(s.battery_charging, snap.battery->charging);
    changed |= assign(s.battery_present, snap.battery->present);
    changed |= assign(s.battery_time_estimate_s, snap.battery->time_estimate_s);
  } else if (!unread.battery) {
    changed |= assign(s.battery_percent, std::optional<std::uint8_t>());
    changed |= assign(s.battery_charging, false);
    changed |= assign(s.battery_present, false);
    changed |= assign(s.battery_time_estimate_s, std::optional<std::int64_t>());
  }
  read(SettingKind::PowerProfile, s.power_profile, std::move(snap.power_profile));
  read(SettingKind::NightLight, s.night_light_enabled, snap.night_light_enabled);
  read(SettingKind::NightLightTemperature, s.night_light_temperature, snap.night_light_temperature);
  read(SettingKind::TextScale, s.text_scale, snap.text_scale);
  changed |= assign(s.applied_output_scale, snap.output_scale);
  read(SettingKind::ScreenSleep, s.screen_sleep_s, snap.screen_sleep_s);
  changed |= assign(s.ipv4_address, std::move(snap.ipv4_address));
  read(SettingKind::DoNotDisturb, s.do_not_disturb, snap.do_not_disturb);
  read(SettingKind::LockScreenNotifications, s.lock_screen_notifications,
       snap.lock_screen_notifications);
  read(SettingKind::Location, s.location_enabled, snap.location_enabled);
  read(SettingKind::AirplaneMode, s.airplane_mode, snap.airplane_mode);
  if (!unread.hotspot_active) read(SettingKind::Hotspot, s.hotspot_active, snap.hotspot_active);
  changed |= assign(s.firewall_active, snap.firewall_active);
  changed |= assign(s.selinux_mode, std::move(snap.selinux_mode));
  changed |= assign(s.fingerprint_service_active, snap.fingerprint_service_active);
  changed |= assign(s.fingerprints_enrolled, snap.fingerprints_enrolled);
  changed |= assign(s.modem_imei, std::move(snap.modem_imei));
  changed |= assign(s.modem_operator, std::move(snap.modem_operator));
  if (!unread.vpn_connections)
    changed |= assign(s.vpn_connections, std::move(snap.vpn_connections));
  return changed;
}

void apply_connected(State& s, const std::string& ssid) {
  bool open = false;
  for (const auto& n : s.networks) {
    if (n.ssid == ssid) {
      open = !n.secured;
      break;
    }
  }
  s.connected_ssid = ssid;
  s.selected_ssid.reset();
  s.wifi_password.clear();
  s.wifi_error_ssid.reset();
  for (auto& n : s.networks) {
    n.active = n.ssid == ssid;
    if (n.active) n.saved = true;
  }
  if (open) {
    start_captive_portal();
  } else {
    spawn_worker(AtClose::Stop, [sender = s.result_tx]() mutable {
      job_bodies::connectivity_check(std::move(sender));
    });
  }
}

void apply_result(State& s, WorkerResult result, Instant now) {
  std::visit(Overloaded{
                 [&](WorkerResult::WifiScan& r) {
                   s.networks = std::move(r.networks);
                   s.wifi_scanning = false;
                 },
                 [&](WorkerResult::WifiConnect& r) {
                   s.connecting_ssid.reset();
                   if (r.ok) {
                     apply_connected(s, r.ssid);
                   } else {
                     s.wifi_error_ssid = std::move(r.ssid);
                   }
                 },
                 [&](WorkerResult::Connectivity& r) {
                   s.connectivity = r.value;
                   if (r.value == 2) start_captive_portal();  // NetworkManager: captive portal
                 },
                 [&](WorkerResult::BtScan& r) {
                   s.bt_devices = std::move(r.devices);
                   if (r.finished) s.bt_scanning = false;
                 },
                 [&](WorkerResult::BtPair& r) {
                   s.pairing_address.reset();
                   if (r.outcome == PairOutcome::Connected) {
                     s.selected_bt_address.reset();
                     for (auto& d : s.bt_devices) {
                       if (d.address == r.address) {
                         d.paired = true;
                         d.connected = true;
                       }
                     }
                     spawn_audio_refresh(s.result_tx, s.setting_writes.read_starts());
                   } else {
                     s.pair_failure =
                         PairFailure{std::move(r.address), r.outcome == PairOutcome::ConnectFailed};
                   }
                 },
                 [&](WorkerResult::Audio& r) {
                   take_device_listing(s, std::move(r.sinks), std::move(r.sources), r.read_from);
                   take_read(s, {SettingKind::Volume}, r.read_from, s.volume, r.volume);
                   take_read(s, {SettingKind::MicVolume}, r.read_from, s.mic_volume, r.mic_volume);
                   take_read(s, {SettingKind::Muted}, r.read_from, s.muted, r.muted);
                   take_read(s, {SettingKind::MicMuted}, r.read_from, s.mic_muted, r.mic_muted);
                 },
                 [&](WorkerResult::NotifApps& r) {
                   take_channel_listing(s, std::move(r.channels), r.read_from);
                   s.notif_loading = false;
                 },
                 [&](WorkerResult::Outputs& r) {
                   using Late = WorkerResult::Outputs::Late;
                   // First: settling a write may start the next output job, which marks it.
                   if (r.last) s.outputs_busy = false;
                   // Not a refusal: the compositor may still take the change, and the job
                   // lists the outputs again for a while.
                   if (r.late == Late::Now && r.settles)
                     spdlog::warn("{}: the compositor did not answer", setting_name(r.settles->id));
                   // Only the job's last listing answers its write.
                   const auto settles = r.last ? r.settles : std::nullopt;
                   if (r.list) {
                     take_outputs_listing(s, std::move(*r.list), r.read_from, settles, now);
                   } else if (settles) {
                     // The job ended without a listing: its write is settled all the same, as
                     // not known to be taken.
                     settle_unlisted(s, *settles, r.late != Late::No, now);
                   }
                 },
                 [&](WorkerResult::AudioDefault& r) {
                   take_device_listing(s, std::move(r.sinks), std::move(r.sources), r.read_from);
                   if (r.output) {
                     take_read(s, {SettingKind::Volume}, r.read_from, s.volume, r.volume);
                     take_read(s, {SettingKind::Muted}, r.read_from, s.muted, r.muted);
                   } else {
                     take_read(s, {SettingKind::MicVolume}, r.read_from, s.mic_volume, r.volume);
                     take_read(s, {SettingKind::MicMuted}, r.read_from, s.mic_muted, r.muted);
                   }
                 },
                 [&](WorkerResult::Written& r) {
                   settle_setting(s, r.ticket, r.ok, std::move(r.reported));
                 },
                 [&](WorkerResult::PowerPolicy& r) {
                   take_read(s, {SettingKind::BatteryWarn}, r.read_from, s.battery_warn_percent,
                             r.warn_percent);
                   take_read(s, {SettingKind::BatterySuspend}, r.read_from,
                             s.battery_suspend_percent, r.suspend_percent);
                 },
                 [&](WorkerResult::DisplayScale& r) {
                   take_read(s, {SettingKind::DisplayScale}, r.read_from, s.display_scale, r.scale);
                 },
                 [&](WorkerResult::Storage& r) { s.storage_entries = std::move(r.entries); },
                 [&](WorkerResult::Apps& r) { s.installed_apps = std::move(r.apps); },
                 [&](WorkerResult::Ntp& r) {
                   take_read(s, {SettingKind::Ntp}, r.read_from, s.ntp_enabled, r.enabled);
                   // The date or time edited or set by hand since the read was asked for went
                   // ahead of it: the editor's values and a set's outcome stay shown.
                   if (r.datetime_edits != s.datetime_edits) return;
                   if (r.load_editor || !s.ntp_enabled) load_datetime_editor(s);
                   s.datetime_set_failed = false;
                 },
                 [&](WorkerResult::DateTimeSet& r) {
                   s.datetime_set_failed = !r.ok;
                   refresh_datetime_text(s, s.system_root);
                 },
             },
             result.value);
}

}  // namespace

std::vector<Msg> poll(State& state, const Clock& clock) {
  bool changed = false;

  // An unchanged sweep redraws nothing, except on the pages that show the facts a redraw's
  // message reads afresh (uptime, memory, battery wear, brightness, the clock).
  while (auto snap = state.snapshot_rx.try_recv()) {
    if (apply_snapshot(state, std::move(*snap)) || page_shows_live_facts(state.page))
      changed = true;
    state.snapshot_running = false;
  }

  while (auto count = state.update_rx.try_recv()) {
    if (assign(state.update_status, *count)) changed = true;
    state.update_checking = false;
  }
  // A check that ended without an answer holds no later one back.
  if (state.update_checking && state.update_rx.closed()) state.update_checking = false;

  while (auto result = state.result_rx.try_recv()) {
    apply_result(state, std::move(*result), clock.monotonic());
    changed = true;
  }

  if (!state.snapshot_running) {
    auto now = clock.monotonic();
    if (now >= state.last_snapshot_start &&
        now - state.last_snapshot_start >= state.sweep_interval) {
      state.last_snapshot_start = clock.monotonic();
      state.snapshot_running = true;
      state.snapshot_read_from = state.setting_writes.read_starts();
      spawn_snapshot_worker(state.snapshot_tx);
      // A compositor may apply a switch-off long after its job stopped listing the outputs;
      // only a listing tells, so each sweep lists them again until one settles it.
      if (!state.switch_offs_in_doubt.empty()) spawn_outputs_refresh(state);
    }
  }

  const std::vector<std::string> screens = take_open_screens(*state.open_requests);
  std::vector<Msg> out;
  for (const auto& name : screens) {
    if (auto page = page_from_name(name)) out.emplace_back(Msg::Navigate{*page});
  }

  if (out.empty() && changed) out.emplace_back(Msg::Tick{});
  return out;
}

std::vector<fenra::Message> State::poll() {
  std::vector<fenra::Message> out;
  for (auto& msg : talvio::poll(*this)) out.push_back(to_message(std::move(msg)));
  return out;
}

}  // namespace talvio
