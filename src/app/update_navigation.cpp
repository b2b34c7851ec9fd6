// Navigation with each page's entry work, the home search, the refresh tick, the update check
// and application launch.

#include "app/channel.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/audio.h"
#include "system/device_facts.h"
#include "system/installed_apps.h"

namespace talvio {

namespace {

void enter_page(State& state, Page page) {
  switch (page) {
    case Page::Wifi:
      spawn_wifi_scan(state);
      break;
    case Page::Bluetooth:
      spawn_bt_scan(state);
      break;
    case Page::Notifications:
      if (!state.notif_loading) {
        state.notif_loading = true;
        spawn_detached(
            [sender = state.result_tx]() mutable { job_bodies::notif_apps(std::move(sender)); });
      }
      break;
    case Page::Monitors:
      spawn_outputs_refresh(state);
      break;
    case Page::Sound: {
      auto lists = list_audio_devices();
      state.sinks = std::move(lists.sinks);
      state.sources = std::move(lists.sources);
      std::tie(state.volume, state.muted) = sink_volume();
      std::tie(state.mic_volume, state.mic_muted) = source_volume();
      break;
    }
    case Page::Wallpaper:
      find_theme_wallpaper(state);
      break;
    case Page::Apps:
      // Read once per run; an empty list is read again on the next visit.
      if (state.installed_apps.empty()) state.installed_apps = list_installed_apps();
      break;
    case Page::Storage:
      state.storage_entries = query_storage();
      break;
    case Page::DateTime:
      refresh_ntp_state(state);
      break;
    default:
      break;
  }
}

}  // namespace

void handle(State& state, Msg::Navigate m, const Clock&) {
  enter_page(state, m.page);
  state.page = m.page;
}

void handle(State& state, Msg::GoHome, const Clock&) {
  state.page = Page::Home;
}

void handle(State& state, Msg::SetSearch m, const Clock&) {
  state.search = std::move(m.text);
}

void handle(State& state, Msg::Tick, const Clock&) {
  refresh_device_status(state);
}

void handle(State& state, Msg::CheckUpdates, const Clock&) {
  // A new channel per check: an earlier check still running can no longer deliver.
  auto [tx, rx] = channel<UpdateCount>();
  state.update_rx = std::move(rx);
  state.wake_on_results();
  spawn_update_check(std::move(tx));
}

void handle(State&, Msg::LaunchApp m, const Clock&) {
  launch_app(m.exec);
}

}  // namespace talvio
