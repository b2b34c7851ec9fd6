// Notifications, privacy switches, hotspot, date and time. The switches show the wanted state at
// once and post their tool or bus call to a lane; the next snapshot replaces the state with what
// the system holds. The time service's answers come back as worker results.

#include <algorithm>

#include "app/state.h"
#include "app/update_handlers.h"
#include "system/datetime.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/network.h"
#include "system/notif_channels.h"

namespace talvio {

void handle(State& s, Msg::ToggleDoNotDisturb, const Clock&) {
  s.do_not_disturb = !s.do_not_disturb;
  s.system_calls.post(Lane::Desktop, [on = s.do_not_disturb] { set_show_banners(on); });
}

void handle(State& s, Msg::ToggleShowOnLockScreen, const Clock&) {
  s.lock_screen_notifications = !s.lock_screen_notifications;
  s.system_calls.post(Lane::Desktop,
                      [on = s.lock_screen_notifications] { set_show_on_lock_screen(on); });
}

void handle(State& s, Msg::ToggleChannelBlocked m, const Clock&) {
  auto it = std::find_if(
      s.notif_channels.begin(), s.notif_channels.end(),
      [&](const NotifChannel& c) { return c.app_id == m.app_id && c.channel_id == m.channel_id; });
  if (it == s.notif_channels.end()) return;
  it->blocked = !it->blocked;
  s.system_calls.post(Lane::Notifications,
                      [app = std::move(m.app_id), channel = std::move(m.channel_id),
                       blocked = it->blocked] { set_channel_importance(app, channel, blocked); });
}

void handle(State& s, Msg::ToggleLocation, const Clock&) {
  s.location_enabled = !s.location_enabled;
  s.system_calls.post(Lane::Desktop, [on = s.location_enabled] { set_location_enabled(on); });
}

void handle(State& s, Msg::ToggleAirplaneMode, const Clock&) {
  s.airplane_mode = !s.airplane_mode;
  s.system_calls.post(Lane::Radio, [on = s.airplane_mode] { set_airplane_mode(on); });
}

void handle(State& s, Msg::ToggleHotspot, const Clock&) {
  s.hotspot_active = !s.hotspot_active;
  s.system_calls.post(Lane::Radio, [on = s.hotspot_active] { set_hotspot(on); });
}

void handle(State& s, Msg::ToggleNtp, const Clock&) {
  // The time service may refuse; the switch shows what it holds afterwards, not what was asked.
  s.system_calls.post(Lane::Clock, [tx = s.result_tx, on = !s.ntp_enabled] {
    set_ntp(on);
    (void)tx.send(WorkerResult::Ntp{ntp_enabled(), false});
  });
  s.datetime_set_failed = false;
}

void handle(State& s, Msg::ToggleDatePicker, const Clock&) {
  s.date_picker_open = !s.date_picker_open;
}

void handle(State& s, Msg::SetDate m, const Clock&) {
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
  s.datetime_set_failed = false;
  s.edit_time = EditTime{m.hour, m.minute, m.second};
}

void handle(State& s, Msg::ApplyDateTime, const Clock&) {
  const std::string text =
      manual_datetime_text(s.edit_date.year, s.edit_date.month, s.edit_date.day, s.edit_time.hour,
                           s.edit_time.minute, s.edit_time.second);
  s.system_calls.post(Lane::Clock, [tx = s.result_tx, text] {
    (void)tx.send(WorkerResult::DateTimeSet{set_system_time(text)});
  });
}

}  // namespace talvio
