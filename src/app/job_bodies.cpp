#include "app/job_bodies.h"

#include "system/audio_job.h"
#include "system/bluetooth.h"
#include "system/snapshot.h"
#include "system/update_check.h"
#include "system/wifi_jobs.h"

namespace talvio::job_bodies {

void snapshot(SnapshotSender sender) {
  snapshot_system(std::move(sender));
}

void update_check(UpdateSender sender) {
  update_check_worker(std::move(sender));
}

void wifi_scan(ResultSender sender) {
  wifi_scan_worker(std::move(sender));
}

void wifi_connect(ResultSender sender, std::string ssid, std::optional<std::string> password) {
  wifi_connect_worker(std::move(sender), std::move(ssid), std::move(password));
}

void connectivity_check(ResultSender sender) {
  connectivity_check_worker(std::move(sender));
}

void bt_scan(ResultSender sender) {
  bt_scan_worker(std::move(sender));
}

void bt_pair(ResultSender sender, std::string address, bool need_pair) {
  bt_pair_worker(std::move(sender), std::move(address), need_pair);
}

void audio_poll(ResultSender sender) {
  audio_poll_worker(std::move(sender));
}

void notif_apps(ResultSender sender) {
  sender.send(WorkerResult::NotifApps{});
}

// The output jobs report the listing that follows their change; without the compositor there
// is none.
void outputs_refresh(ResultSender sender) {
  sender.send(WorkerResult::Outputs{});
}
void output_scale(ResultSender sender, std::string, double) {
  outputs_refresh(std::move(sender));
}
void output_scale_value(ResultSender sender, std::string, double) {
  outputs_refresh(std::move(sender));
}
void output_mode(ResultSender sender, std::string, std::string) {
  outputs_refresh(std::move(sender));
}
void output_enabled(ResultSender sender, std::string, bool) {
  outputs_refresh(std::move(sender));
}
void output_position(ResultSender sender, std::string, std::int32_t, std::int32_t) {
  outputs_refresh(std::move(sender));
}
void display_mode(ResultSender sender, bool) {
  outputs_refresh(std::move(sender));
}

}  // namespace talvio::job_bodies
