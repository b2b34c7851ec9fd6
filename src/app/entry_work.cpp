/*
 * Starts the reads a page needs on entry and returns at once: notification channels on a worker,
 * while sound, apps and storage each go to their own lane. Date and time goes through
 * refresh_ntp_state. The reads whose answers can meet a setting write carry the read stamp taken
 * when they were asked.
 */
#include "app/entry_work.h"

#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/state.h"
#include "app/audio_job.h"
#include "app/device_status.h"
#include "system/device_facts.h"
#include "system/installed_apps.h"

namespace talvio {

void enter_notifications(State& state) {
  // The flag keeps a second visit from starting a second listing while one runs.
  if (state.notif_loading) return;
  state.notif_loading = true;
  spawn_worker(AtClose::Stop,
               [sender = state.result_tx, from = state.setting_writes.read_starts()]() mutable {
                 job_bodies::notif_apps(std::move(sender), from);
               });
}

void enter_sound(State& state) {
  state.system_calls.post_read(
      Lane::Audio, "sound page",
      [tx = state.result_tx, from = state.setting_writes.read_starts()]() mutable {
        send_audio_state(tx, from);
      });
}

void enter_apps(State& state) {
  // A non-empty list is never read again in this run.
  if (!state.installed_apps.empty()) return;
  state.system_calls.post_read(Lane::Apps, "installed applications", [tx = state.result_tx] {
    (void)tx.send(WorkerResult::Apps{list_installed_apps()});
  });
}

void enter_storage(State& state) {
  state.system_calls.post_read(Lane::Storage, "file systems", [tx = state.result_tx] {
    (void)tx.send(WorkerResult::Storage{query_storage()});
  });
}

void enter_date_time(State& state) {
  refresh_ntp_state(state, state.system_root);
}

}  // namespace talvio
