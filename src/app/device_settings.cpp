#include "app/device_settings.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <type_traits>

#include "app/device_status.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "system/audio.h"
#include "system/bluetooth.h"
#include "system/compositor_socket.h"
#include "system/datetime.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/network.h"
#include "system/notif_channels.h"
#include "system/power.h"

namespace talvio {

namespace {

using K = SettingKind;

// The power mode, automatic time and a screen's own switch show only what the device took; the
// other settings show the value asked for while it is on its way.
bool shows_asked_value(SettingKind kind) {
  return kind != K::PowerProfile && kind != K::Ntp && kind != K::OutputEnabled;
}

Output* find_output(std::vector<Output>& outputs, const std::string& connector) {
  auto it = std::find_if(outputs.begin(), outputs.end(),
                         [&](const Output& o) { return o.connector == connector; });
  return it == outputs.end() ? nullptr : &*it;
}

NotifChannel* find_channel(State& s, const SettingId& id) {
  auto it = std::find_if(
      s.notif_channels.begin(), s.notif_channels.end(),
      [&](const NotifChannel& c) { return c.app_id == id.item && c.channel_id == id.sub; });
  return it == s.notif_channels.end() ? nullptr : &*it;
}

// The field that shows the setting; nothing for one whose thing is not listed (any more).
template <class F>
void with_field(State& s, const SettingId& id, F&& f) {
  switch (id.kind) {
    case K::Brightness:
      return f(s.brightness);
    case K::Volume:
      return f(s.volume);
    case K::Muted:
      return f(s.muted);
    case K::MicVolume:
      return f(s.mic_volume);
    case K::MicMuted:
      return f(s.mic_muted);
    case K::DefaultOutput:
    case K::DefaultInput:
      return;  // a mark on one row of a device list, not a field: see shown() and show()
    case K::PowerProfile:
      return f(s.power_profile);
    case K::BatteryWarn:
      return f(s.battery_warn_percent);
    case K::BatterySuspend:
      return f(s.battery_suspend_percent);
    case K::NightLight:
      return f(s.night_light_enabled);
    case K::NightLightTemperature:
      return f(s.night_light_temperature);
    case K::TextScale:
      return f(s.text_scale);
    case K::ScreenSleep:
      return f(s.screen_sleep_s);
    case K::DoNotDisturb:
      return f(s.do_not_disturb);
    case K::LockScreenNotifications:
      return f(s.lock_screen_notifications);
    case K::Location:
      return f(s.location_enabled);
    case K::DisplayScale:
      return f(s.display_scale);
    case K::Rotation:
      return;  // a chosen entry of the drop-down, not a field: see shown() and show()
    case K::AirplaneMode:
      return f(s.airplane_mode);
    case K::Hotspot:
      return f(s.hotspot_active);
    case K::Wifi:
      return f(s.wifi_enabled);
    case K::Bluetooth:
      return f(s.bluetooth_powered);
    case K::Ntp:
      return f(s.ntp_enabled);
    case K::ChannelBlocked:
      if (NotifChannel* c = find_channel(s, id)) f(c->blocked);
      return;
    case K::OutputEnabled:
      if (Output* o = find_output(s.outputs, id.item)) f(o->enabled);
      return;
    case K::OutputScale:
      if (Output* o = find_output(s.outputs, id.item)) f(o->scale);
      return;
    case K::DisplayMode:
      return f(s.extend_displays);
  }
}

bool is_default_device(SettingKind kind) {
  return kind == K::DefaultOutput || kind == K::DefaultInput;
}

std::vector<AudioDevice>& devices_of(State& s, SettingKind kind) {
  return kind == K::DefaultOutput ? s.sinks : s.sources;
}

// The default device a list shows: the id of the row marked default, or the empty text while
// none is.
SettingValue listed_default(const std::vector<AudioDevice>& devices) {
  auto it = std::find_if(devices.begin(), devices.end(),
                         [](const AudioDevice& d) { return d.is_default; });
  return it == devices.end() ? SettingValue(std::string()) : SettingValue(it->id);
}

void mark_default(std::vector<AudioDevice>& devices, const SettingValue& value) {
  const auto* id = std::get_if<std::uint32_t>(&value);
  for (AudioDevice& d : devices) d.is_default = id != nullptr && d.id == *id;
}

std::optional<SettingValue> shown(State& s, const SettingId& id) {
  if (is_default_device(id.kind)) return listed_default(devices_of(s, id.kind));
  if (id.kind == K::Rotation) {
    // The drop-down's chosen entry; the first one (automatic) while none is chosen.
    const auto& chosen = s.rotation_combo.selected;
    return SettingValue(chosen.empty() ? std::uint32_t{0} : std::uint32_t(chosen[0]));
  }
  std::optional<SettingValue> value;
  with_field(s, id, [&](auto& field) { value = SettingValue(field); });
  return value;
}

void show(State& s, const SettingId& id, const SettingValue& value) {
  if (is_default_device(id.kind)) return mark_default(devices_of(s, id.kind), value);
  if (id.kind == K::Rotation) {
    if (const auto* entry = std::get_if<std::uint32_t>(&value)) {
      s.rotation_combo.selected.clear();
      fenra::combo_add_id(s.rotation_combo, *entry);
    }
    return;
  }
  with_field(s, id, [&](auto& field) {
    using T = std::decay_t<decltype(field)>;
    if (const T* v = std::get_if<T>(&value)) field = *v;
  });
}

// Where a setting's writes go: on its lane, each behind the one posted before it, or (nothing)
// each by a job of its own, for a monitor's: the job asks the compositor, then lists the outputs
// for the answer, so two of them could reach the compositor in either order.
std::optional<ListedLane> lane_of(SettingKind kind) {
  switch (kind) {
    case K::Brightness:
      return ListedLane(Lane::Backlight);
    case K::Volume:
    case K::Muted:
    case K::MicVolume:
    case K::MicMuted:
    case K::DefaultOutput:
    case K::DefaultInput:
      return ListedLane(Lane::Audio);
    case K::PowerProfile:
    case K::BatteryWarn:
    case K::BatterySuspend:
      return ListedLane(Lane::Power);
    case K::NightLight:
    case K::NightLightTemperature:
    case K::TextScale:
    case K::ScreenSleep:
    case K::DoNotDisturb:
    case K::LockScreenNotifications:
    case K::Location:
      return ListedLane(Lane::Desktop);
    case K::DisplayScale:
    case K::Rotation:
      return ListedLane(Lane::Compositor);
    case K::AirplaneMode:
    case K::Hotspot:
    case K::Wifi:
    case K::Bluetooth:
      return ListedLane(Lane::Radio);
    case K::Ntp:
      return ListedLane(Lane::Clock);
    case K::ChannelBlocked:
      return ListedLane(Lane::Notifications);
    case K::OutputEnabled:
    case K::OutputScale:
    case K::DisplayMode:
      return std::nullopt;
  }
  return std::nullopt;
}

// The side of sound a setting belongs to, named by its default device; nothing for a setting of
// another kind.
std::optional<SettingKind> sound_side(SettingKind kind) {
  if (kind == K::Volume || kind == K::Muted || kind == K::DefaultOutput) return K::DefaultOutput;
  if (kind == K::MicVolume || kind == K::MicMuted || kind == K::DefaultInput)
    return K::DefaultInput;
  return std::nullopt;
}

// The tool sets a volume or a mute on whichever device is the default when it runs, so on one
// side the default device and the other settings must reach it in the order they were asked: a
// value of one still waiting when the other is asked for goes now, behind its own write on its
// way. Taps on devices with nothing asked between them still leave only the last one waiting.
bool goes_before(const SettingId& waiting, const SettingId& asked) {
  const auto side = sound_side(asked.kind);
  return side && waiting.kind != asked.kind && sound_side(waiting.kind) == side &&
         (waiting.kind == *side || asked.kind == *side);
}

// Runs the write's call on its lane; its outcome comes back as the write's answer.
void post_write(State& s, ListedLane lane, const WriteTicket& ticket, std::function<bool()> call) {
  s.system_calls.post_change(lane, [tx = s.result_tx, ticket, call = std::move(call)] {
    const bool ok = call();
    (void)tx.send(WorkerResult::Written{ticket, ok, std::nullopt});
  });
}

template <class T>
T value_of(const SettingWrite& w) {
  return std::get<T>(w.value);
}

// The device lists and the side's volume read again once a new default device was set, so that
// the page shows what the audio server made of it. A read, not part of the change: the end of
// the run drops it.
void post_device_listing(State& s, bool output) {
  s.system_calls.post_read(
      Lane::Audio, output ? "default output device" : "default input device",
      [tx = s.result_tx, output, from = s.setting_writes.read_starts()] {
        auto lists = list_audio_devices();
        const auto [volume, muted] = output ? sink_volume() : source_volume();
        (void)tx.send(WorkerResult::AudioDefault{std::move(lists.sinks), std::move(lists.sources),
                                                 output, volume, muted, from});
      });
}

// A monitor's write, by a job of its own: the job's listing of the outputs answers it. Every
// kind is named, so that a new one is placed here by hand rather than sent to a monitor's job.
void start_write_job(State& s, const SettingWrite& w) {
  const WriteTicket& t = w.ticket;
  switch (t.id.kind) {
    case K::DisplayMode:
      return spawn_display_mode_job(s, value_of<bool>(w), t);
    case K::OutputScale:
      return spawn_output_scale_job(s, t.id.item, value_of<double>(w), t);
    case K::OutputEnabled:
      return spawn_output_enabled_job(s, t.id.item, value_of<bool>(w), t);
    case K::Brightness:
    case K::Volume:
    case K::Muted:
    case K::MicVolume:
    case K::MicMuted:
    case K::DefaultOutput:
    case K::DefaultInput:
    case K::PowerProfile:
    case K::BatteryWarn:
    case K::BatterySuspend:
    case K::NightLight:
    case K::NightLightTemperature:
    case K::TextScale:
    case K::ScreenSleep:
    case K::DoNotDisturb:
    case K::LockScreenNotifications:
    case K::Location:
    case K::DisplayScale:
    case K::Rotation:
    case K::AirplaneMode:
    case K::Hotspot:
    case K::Wifi:
    case K::Bluetooth:
    case K::Ntp:
    case K::ChannelBlocked:
      return;  // written on its lane (lane_of): send() posts it there and never comes here
  }
}

void send(State& s, const SettingWrite& w) {
  const WriteTicket& t = w.ticket;
  const SettingId& id = t.id;
  const std::optional<ListedLane> listed = lane_of(id.kind);
  if (!listed) return start_write_job(s, w);
  const ListedLane lane = *listed;
  switch (id.kind) {
    case K::Brightness:
      return post_write(s, lane, t, [f = value_of<float>(w)] { return set_brightness(f); });
    case K::Volume:
      return post_write(s, lane, t, [f = value_of<float>(w)] { return set_sink_volume(f); });
    case K::Muted:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_sink_mute(on); });
    case K::MicVolume:
      return post_write(s, lane, t, [f = value_of<float>(w)] { return set_source_volume(f); });
    case K::MicMuted:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_source_mute(on); });
    case K::DefaultOutput:
    case K::DefaultInput:
      // The tool's answer tells nothing: the listing read after it shows what the audio server
      // made the default.
      return post_write(s, lane, t, [device = value_of<std::uint32_t>(w)] {
        set_default_audio_device(device);
        return true;
      });
    case K::PowerProfile:
      return post_write(s, lane, t,
                        [p = value_of<std::string>(w)] { return set_power_profile(p); });
    case K::BatteryWarn:
      return post_write(s, lane, t, [p = value_of<std::uint32_t>(w)] {
        return set_power_policy("battery_warn_percent", p);
      });
    case K::BatterySuspend:
      return post_write(s, lane, t, [p = value_of<std::uint32_t>(w)] {
        return set_power_policy("battery_suspend_percent", p);
      });
    case K::NightLight:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_night_light(on); });
    case K::NightLightTemperature:
      return post_write(
          s, lane, t, [k = value_of<std::uint32_t>(w)] { return set_night_light_temperature(k); });
    case K::TextScale:
      return post_write(s, lane, t, [f = value_of<float>(w)] { return set_text_scale(f); });
    case K::ScreenSleep:
      return post_write(s, lane, t,
                        [v = value_of<std::uint32_t>(w)] { return set_screen_sleep(v); });
    case K::DoNotDisturb:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_show_banners(on); });
    case K::LockScreenNotifications:
      return post_write(s, lane, t,
                        [on = value_of<bool>(w)] { return set_show_on_lock_screen(on); });
    case K::Location:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_location_enabled(on); });
    case K::DisplayScale:
      return post_write(s, lane, t, [f = value_of<float>(w)] { return write_output_scale(f); });
    case K::Rotation:
      // Entry 0 is automatic rotation; 1 to 4 fix orientations 0 to 3; anything else unlocks.
      return post_write(s, lane, t, [i = value_of<std::uint32_t>(w)] {
        if (i >= 1 && i <= 4) return lock_rotation(static_cast<Orientation>(i - 1));
        return unlock_rotation();
      });
    case K::AirplaneMode:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_airplane_mode(on); });
    case K::Hotspot:
      return post_write(s, lane, t, [on = value_of<bool>(w)] { return set_hotspot(on); });
    case K::Wifi: {
      // A scan starts once the radio has been told, so it never runs before the radio is on;
      // it takes seconds, on a thread of its own, so the lane is free for the next switch.
      const bool on = value_of<bool>(w);
      const bool scan = on && !s.wifi_scanning;
      if (scan) {
        s.wifi_scanning = true;
        std::erase_if(s.networks, [](const WifiNetwork& n) { return !n.active; });
      }
      // Nobody takes the scan's networks once the run has ended: then none starts.
      return s.system_calls.post_change(lane, [tx = s.result_tx, t, on, scan] {
        const bool ok = set_wireless_enabled(on);
        const bool heard = tx.send(WorkerResult::Written{t, ok, std::nullopt});
        if (scan && heard)
          spawn_worker(AtClose::Stop, [tx]() mutable { job_bodies::wifi_scan(std::move(tx)); });
      });
    }
    case K::Bluetooth: {
      const bool on = value_of<bool>(w);
      const bool scan = on && !s.bt_scanning;
      if (scan) {
        s.bt_scanning = true;
        std::erase_if(s.bt_devices, [](const BtDevice& d) { return !d.paired; });
      }
      return s.system_calls.post_change(lane, [tx = s.result_tx, t, on, scan] {
        const bool ok = set_bluetooth_power(on);
        const bool heard = tx.send(WorkerResult::Written{t, ok, std::nullopt});
        if (scan && heard)
          spawn_worker(AtClose::Stop, [tx]() mutable { job_bodies::bt_scan(std::move(tx)); });
      });
    }
    case K::Ntp:
      // The time service may refuse without failing: the answer carries what it holds after.
      return s.system_calls.post_change(lane, [tx = s.result_tx, t, on = value_of<bool>(w)] {
        const bool ok = set_ntp(on);
        (void)tx.send(WorkerResult::Written{t, ok, SettingValue(ntp_enabled())});
      });
    case K::ChannelBlocked:
      return post_write(s, lane, t, [app = id.item, channel = id.sub, blocked = value_of<bool>(w)] {
        return set_channel_importance(app, channel, blocked);
      });
    case K::OutputEnabled:
    case K::OutputScale:
    case K::DisplayMode:
      return;  // written by a job of its own: see start_write_job()
  }
}

}  // namespace

void ask_setting(State& s, const SettingId& id, SettingValue value) {
  const auto before = shown(s, id);
  if (!before) return;  // nothing listed to change
  const auto earlier = [&](const SettingId& waiting) { return goes_before(waiting, id); };
  for (const SettingWrite& w : s.setting_writes.send_waiting(earlier)) send(s, w);
  auto write = s.setting_writes.ask(id, value, *before);
  if (shows_asked_value(id.kind)) show(s, id, value);
  if (write) send(s, *write);
}

void remember_setting(State& s, const SettingId& id) {
  if (auto before = shown(s, id)) s.setting_writes.remember(id, *before);
}

namespace {

// False for a ticket that is not the one on its way.
bool settle(State& s, const WriteTicket& ticket, bool ok, std::optional<SettingValue> reported,
            bool say_refused) {
  auto settled = s.setting_writes.answered(ticket, ok, std::move(reported));
  if (!settled) return false;
  if (settled->refused && say_refused)
    spdlog::warn("{}: the device did not take the change", setting_name(ticket.id));
  const bool asked = settled->next && shows_asked_value(ticket.id.kind);
  show(s, ticket.id, asked ? settled->next->value : settled->holds);
  if (ticket.id.kind == K::Ntp) {
    // Manual time: the editor starts from the clock as it is now.
    if (!s.ntp_enabled) load_datetime_editor(s);
    s.datetime_set_failed = false;
  }
  if (settled->next) {
    send(s, *settled->next);
  } else if (is_default_device(ticket.id.kind)) {
    post_device_listing(s, ticket.id.kind == K::DefaultOutput);
  }
  return true;
}

}  // namespace

void settle_setting(State& s, const WriteTicket& ticket, bool ok,
                    std::optional<SettingValue> reported) {
  (void)settle(s, ticket, ok, std::move(reported), true);
}

namespace {

// The write on its way is a screen's switch-off.
bool switch_off_on_its_way(const State& s, const WriteTicket& ticket) {
  return ticket.id.kind == K::OutputEnabled &&
         s.setting_writes.sending(ticket.id) == SettingValue(false);
}

// A switch-off in doubt since `since` is settled by a listing taken in at `now` that shows the
// screen off or no longer lists it, or that still lists it lit once the settle time has passed.
bool doubt_settled(const Output* listed, Instant since, Instant now,
                   std::chrono::milliseconds settle) {
  return listed == nullptr || !listed->enabled || now - since >= settle;
}

}  // namespace

void settle_unlisted(State& s, const WriteTicket& ticket, bool timed_out, Instant now) {
  const bool switch_off = switch_off_on_its_way(s, ticket);
  if (!settle(s, ticket, false, std::nullopt, !timed_out) || !switch_off) return;
  s.switch_offs_in_doubt[ticket.id.item] = now;
}

void send_waiting_settings(State& s) {
  // A value written by a job of its own keeps waiting: sent now, it could overtake the write on
  // its way.
  const auto by_lane = [](const SettingId& id) { return lane_of(id.kind).has_value(); };
  for (const SettingWrite& w : s.setting_writes.send_waiting(by_lane)) send(s, w);
}

std::vector<std::string> screens_going_dark(const State& s) {
  std::vector<std::string> dark;
  for (const Output& o : s.outputs) {
    if (s.setting_writes.wanted(SettingId{K::OutputEnabled, o.connector}) ==
            std::optional<SettingValue>(false) ||
        s.switch_offs_in_doubt.contains(o.connector))
      dark.push_back(o.connector);
  }
  return dark;
}

void take_outputs_listing(State& s, OutputList listing, ReadStamp read_from,
                          const std::optional<WriteTicket>& settles, Instant now) {
  std::erase_if(s.switch_offs_in_doubt, [&](const auto& doubt) {
    return doubt_settled(find_output(listing.outputs, doubt.first), doubt.second, now,
                         s.output_job_limits.switch_off_settle);
  });
  // The listing is the answer to its own job's write, so it counts for that setting.
  const auto own = [&](const SettingId& id) { return settles && settles->id == id; };
  // Otherwise it is a read of each setting it lists: shown when it counts, else at most kept as
  // the device's last report.
  const auto counts = [&](const SettingId& id, const SettingValue& listed) {
    return own(id) || s.setting_writes.read(id, read_from, listed);
  };
  for (Output& o : listing.outputs) {
    const Output* held = find_output(s.outputs, o.connector);
    if (!counts({K::OutputEnabled, o.connector}, o.enabled) && held) o.enabled = held->enabled;
    if (!counts({K::OutputScale, o.connector}, o.scale) && held) o.scale = held->scale;
  }
  if (!counts({K::DisplayMode}, listing.extend)) listing.extend = s.extend_displays;
  s.outputs = std::move(listing.outputs);
  s.extend_displays = listing.extend;
  if (!settles) return;
  const bool switch_off = switch_off_on_its_way(s, *settles);
  std::optional<SettingValue> reported;
  if (settles->id.kind == K::DisplayMode) {
    reported = SettingValue(s.extend_displays);
  } else if (Output* o = find_output(s.outputs, settles->id.item)) {
    if (settles->id.kind == K::OutputEnabled) reported = SettingValue(o->enabled);
    if (settles->id.kind == K::OutputScale) reported = SettingValue(o->scale);
  }
  const bool still_lit = switch_off && reported == SettingValue(true);
  if (!settle(s, *settles, true, std::move(reported), true) || !still_lit) return;
  // The compositor may have taken the switch-off and not applied it yet: the page shows the
  // screen lit, as listed, but the guard counts it as dark until a listing settles it.
  s.switch_offs_in_doubt[settles->id.item] = now;
}

void take_device_listing(State& s, std::vector<AudioDevice> sinks, std::vector<AudioDevice> sources,
                         ReadStamp read_from) {
  for (const SettingKind kind : {K::DefaultOutput, K::DefaultInput}) {
    std::vector<AudioDevice>& shown_list = devices_of(s, kind);
    std::vector<AudioDevice>& listing = kind == K::DefaultOutput ? sinks : sources;
    // Where the listing does not count for the default device, the page keeps the one it shows.
    const SettingValue before = listed_default(shown_list);
    const bool counts = s.setting_writes.read({kind}, read_from, listed_default(listing));
    shown_list = std::move(listing);
    if (!counts) mark_default(shown_list, before);
  }
}

void take_channel_listing(State& s, std::vector<NotifChannel> channels, ReadStamp read_from) {
  for (NotifChannel& c : channels) {
    const SettingId id{K::ChannelBlocked, c.app_id, c.channel_id};
    if (s.setting_writes.read(id, read_from, c.blocked)) continue;
    if (const NotifChannel* held = find_channel(s, id)) c.blocked = held->blocked;
  }
  s.notif_channels = std::move(channels);
}

}  // namespace talvio
