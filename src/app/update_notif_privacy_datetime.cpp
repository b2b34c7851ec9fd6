// Notifications, privacy switches, hotspot, date and time. The switches follow the one rule of
// device settings (app/device_settings.h): they show the wanted state at once (automatic time
// only once the time service has answered), a second tap while the first is on its way waits
// behind it, and a refusal puts back what the device holds. The time service's answers come
// back as worker results.

#include <algorithm>

#include "app/device_settings.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/datetime.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/network.h"
#include "system/notif_channels.h"

namespace talvio {

void handle(State& s, Msg::ToggleDoNotDisturb, const Clock&) {
  ask_setting(s, {SettingKind::DoNotDisturb}, !s.do_not_disturb);
}

void handle(State& s, Msg::ToggleShowOnLockScreen, const Clock&) {
  ask_setting(s, {SettingKind::LockScreenNotifications}, !s.lock_screen_notifications);
}

void handle(State& s, Msg::ToggleChannelBlocked m, const Clock&) {
  auto it = std::find_if(
      s.notif_channels.begin(), s.notif_channels.end(),
      [&](const NotifChannel& c) { return c.app_id == m.app_id && c.channel_id == m.channel_id; });
  if (it == s.notif_channels.end()) return;
  const bool blocked = !it->blocked;
  ask_setting(s, {SettingKind::ChannelBlocked, std::move(m.app_id), std::move(m.channel_id)},
              blocked);
}

void handle(State& s, Msg::ToggleLocation, const Clock&) {
  ask_setting(s, {SettingKind::Location}, !s.location_enabled);
}

void handle(State& s, Msg::ToggleAirplaneMode, const Clock&) {
  ask_setting(s, {SettingKind::AirplaneMode}, !s.airplane_mode);
}

void handle(State& s, Msg::ToggleHotspot, const Clock&) {
  ask_setting(s, {SettingKind::Hotspot}, !s.hotspot_active);
}

void handle(State& s, Msg::ToggleNtp, const Clock&) {
  // The time service may refuse; the switch shows what it holds afterwards, not what was asked,
  // so a second tap before it has answered asks for the same change and sends nothing more.
  ask_setting(s, {SettingKind::Ntp}, !s.ntp_enabled);
  s.datetime_set_failed = false;
}

void handle(State& s, Msg::ToggleDatePicker, const Clock&) {
  s.date_picker_open = !s.date_picker_open;
}

void handle(State& s, Msg::SetDate m, const Clock&) {
  ++s.datetime_edits;
  s.date_picker_open = false;
  s.datetime_set_failed = false;
  s.edit_date = EditDate{m.year, m.month, m.day};
  s.calendar_year = m.year;
  s.calendar_month = m.month;
}

void handle(State& s, Msg::ShowCalendarMonth m, const Clock&) {
  s.calendar_year = m.year;
  s.calendar_month = m.month;
}

void handle(State& s, Msg::SetTime m, const Clock&) {
  ++s.datetime_edits;
  s.datetime_set_failed = false;
  s.edit_time = EditTime{m.hour, m.minute, m.second};
}

void handle(State& s, Msg::ApplyDateTime, const Clock&) {
  const std::string text =
      manual_datetime_text(s.edit_date.year, s.edit_date.month, s.edit_date.day, s.edit_time.hour,
                           s.edit_time.minute, s.edit_time.second);
  ++s.datetime_edits;
  s.system_calls.post_change(Lane::Clock, [tx = s.result_tx, text] {
    (void)tx.send(WorkerResult::DateTimeSet{set_system_time(text)});
  });
}

}  // namespace talvio
