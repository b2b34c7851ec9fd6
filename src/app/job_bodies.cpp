#include "app/job_bodies.h"

#include "system/audio_job.h"
#include "system/bluetooth.h"
#include "system/notif_channels.h"
#include "system/output_jobs.h"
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
  notif_apps_worker(std::move(sender));
}

void outputs_refresh(ResultSender sender) {
  outputs_refresh_worker(std::move(sender));
}
void output_scale(ResultSender sender, std::string connector, double scale) {
  output_config_worker(std::move(sender), {OutputChange::Scale{std::move(connector), scale}});
}
void output_scale_value(ResultSender sender, std::string connector, double scale) {
  output_config_worker(std::move(sender), {OutputChange::Scale{std::move(connector), scale}});
}
void output_mode(ResultSender sender, std::string connector, std::string mode) {
  output_config_worker(std::move(sender),
                       {OutputChange::Mode{std::move(connector), std::move(mode)}});
}
void output_enabled(ResultSender sender, std::string connector, bool on) {
  output_config_worker(std::move(sender), {OutputChange::Enabled{std::move(connector), on}});
}
void output_position(ResultSender sender, std::string connector, std::int32_t x, std::int32_t y) {
  output_config_worker(std::move(sender), {OutputChange::Position{std::move(connector), x, y}});
}
void display_mode(ResultSender sender, bool extend) {
  display_mode_worker(std::move(sender), extend);
}

}  // namespace talvio::job_bodies
