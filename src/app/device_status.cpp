/*
 * Reads the device's facts, the clock's texts and the theme's wallpaper into the state on the loop
 * thread, each call writing its fields at once. The one exception is whether the clock is set from
 * the network: it is asked on the clock's lane, and the answer comes back through the result
 * sender. That answer carries the read stamp and the date-time edits taken when the question was
 * posted.
 */
#include "app/device_status.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "app/device_settings.h"
#include "app/jobs.h"
#include "app/state.h"
#include "fenra/branding.h"
#include "system/datetime.h"
#include "system/device_facts.h"
#include "system/text_file.h"
#include "system/tool_text.h"

namespace talvio {

namespace fs = std::filesystem;

namespace {

// The current wall-clock time broken down in the local time zone, as both the clock texts and the
// manual editor start from it.
std::tm local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// Brightness goes through take_read with a read stamp taken now, so while a write of it is on its
// way the read only becomes the device's last report. Every other fact overwrites its field
// outright, and the clock texts are redrawn only while the date and time page is shown.
void refresh_device_status(State& state) {
  const SystemRoot& root = state.system_root;
  // The backlight is a setting the app writes: a level on its way is not read back over.
  (void)take_read(state, SettingId{SettingKind::Brightness}, state.setting_writes.read_starts(),
                  state.brightness, backlight_level(root));
  state.battery_full_capacity = read_battery_energy("full", root);
  state.battery_cycle_count = read_battery_cycles(root);
  state.ac_online = read_ac_online(root);
  state.mem_used_kb = read_meminfo(root).second;
  state.uptime_s = read_uptime(root);
  if (state.page == Page::DateTime) refresh_datetime_text(state, root);
}

bool page_shows_live_facts(Page page) {
  return page == Page::About || page == Page::Battery || page == Page::Display ||
         page == Page::DateTime;
}

// Date and time come from one reading of the clock, so they agree even across midnight. The zone
// is the file's trimmed text, or "UTC" when the file cannot be read.
void refresh_datetime_text(State& state, const SystemRoot& root) {
  std::tm tm = local_now();
  // 64 bytes hold either fixed-width format with room to spare.
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  state.date_text = buf;
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  state.time_text = buf;
  auto zone = read_text_file(root / "/etc/timezone");
  state.time_zone = zone ? std::string(tool_text::trim(*zone)) : std::string("UTC");
}

// The texts are set before the lane is asked. The job copies the result sender, the read stamp and
// the editor's edits into itself, so its answer carries what held when it was posted, not when
// timedatectl replied.
void refresh_ntp_state(State& state, const SystemRoot& root) {
  refresh_datetime_text(state, root);
  // timedatectl may take its whole time limit: it is asked on the clock's lane, and the poll
  // hook applies its answer (the flag, the manual editor, the failed set cleared).
  state.system_calls.post_read(Lane::Clock, "network time",
                               [tx = state.result_tx, from = state.setting_writes.read_starts(),
                                edits = state.datetime_edits] {
                                 (void)tx.send(WorkerResult::Ntp{ntp_enabled(), true, from, edits});
                               });
}

// Fills the manual editor from the current local time and points the calendar at the editor's
// month, with the picker closed.
void load_datetime_editor(State& state) {
  std::tm tm = local_now();
  // tm counts years from 1900 and months from 0, hence the +1900 and +1.
  state.edit_date = EditDate{tm.tm_year + 1900, static_cast<std::uint8_t>(tm.tm_mon + 1),
                             static_cast<std::uint8_t>(tm.tm_mday)};
  // Example: 14:05:09 gives 50709 seconds, then 50709/3600 = 14, 50709%3600 = 309 and 309/60 = 5,
  // and 50709%60 = 9.
  int since_midnight = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  state.edit_time = EditTime{static_cast<std::uint8_t>(since_midnight / 3600),
                             static_cast<std::uint8_t>(since_midnight % 3600 / 60),
                             static_cast<std::uint8_t>(since_midnight % 60)};
  state.calendar_year = state.edit_date.year;
  state.calendar_month = state.edit_date.month;
  state.date_picker_open = false;
}

// The search tries the best branding image for "wallpaper" (with 0, 0 passed as its size), then an
// svg asset, then a webp one. When none is found the path is reset rather than left from an
// earlier search.
void find_theme_wallpaper(State& state) {
  std::optional<fs::path> found = fenra::best_branding_image("wallpaper", 0, 0);
  if (!found) found = fenra::branding_asset("wallpaper", "svg");
  if (!found) found = fenra::branding_asset("wallpaper", "webp");
  if (found)
    state.wallpaper_path = found->string();
  else
    state.wallpaper_path.reset();
}

}  // namespace talvio
