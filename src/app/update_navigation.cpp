// Navigation with each page's entry work, the home search, the refresh tick, the update check
// and application launch. Entry work that asks a tool or service is posted to a lane and comes
// back as a worker result: the loop never waits for it.

#include "fenra/channel.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "system/audio_job.h"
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
        spawn_worker(
            [sender = state.result_tx, from = state.setting_writes.read_starts()]() mutable {
              job_bodies::notif_apps(std::move(sender), from);
            });
      }
      break;
    case Page::Monitors:
      spawn_outputs_refresh(state);
      break;
    case Page::Sound:
      // The page shows the values it holds until the audio server's answer arrives.
      state.system_calls.post(
          Lane::Audio, [tx = state.result_tx, from = state.setting_writes.read_starts()]() mutable {
            send_audio_state(tx, from);
          });
      break;
    case Page::Wallpaper:
      find_theme_wallpaper(state);
      break;
    case Page::Apps:
      // Read once per run; an empty list is read again on the next visit.
      if (state.installed_apps.empty()) {
        state.system_calls.post(Lane::Apps, [tx = state.result_tx] {
          (void)tx.send(WorkerResult::Apps{list_installed_apps()});
        });
      }
      break;
    case Page::Storage:
      state.system_calls.post(Lane::Storage, [tx = state.result_tx] {
        (void)tx.send(WorkerResult::Storage{query_storage()});
      });
      break;
    case Page::About:
    case Page::Battery:
    case Page::Display:
      // Redrawn on every snapshot only while shown: what they read may have aged meanwhile.
      refresh_device_status(state);
      break;
    case Page::DateTime:
      refresh_ntp_state(state, state.system_root);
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
  // One check at a time: a press while one runs is answered by that check, and the page shows
  // the last finished result until then.
  if (state.update_checking) return;
  state.update_checking = true;
  auto [tx, rx] = fenra::channel<UpdateCount>();
  state.update_rx = std::move(rx);
  state.wake_on_results();
  spawn_update_check(std::move(tx));
}

void handle(State&, Msg::LaunchApp m, const Clock&) {
  launch_app(m.command);
}

}  // namespace talvio
