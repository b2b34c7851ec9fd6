#include "app/job_bodies.h"

#include "notif_channels.h"
#include "system/output_jobs.h"
#include "system/snapshot.h"
#include "system/update_check.h"

namespace talvio::job_bodies {

void snapshot(SnapshotSender sender) {
  snapshot_system(std::move(sender));
}

void update_check(UpdateSender sender) {
  update_check_worker(std::move(sender));
}

void wifi_scan(ResultSender sender) {
  sender.send(WorkerResult::WifiScan{});
}

void wifi_connect(ResultSender sender, std::string ssid, std::optional<std::string>) {
  sender.send(WorkerResult::WifiConnect{std::move(ssid), false});
}

void connectivity_check(ResultSender sender) {
  sender.send(WorkerResult::Connectivity{0});
}

void bt_scan(ResultSender sender) {
  sender.send(WorkerResult::BtScan{{}, true});
}

void bt_pair(ResultSender sender, std::string address, bool) {
  sender.send(WorkerResult::BtPair{std::move(address), PairOutcome::PairingFailed});
}

void audio_poll(ResultSender sender) {
  sender.send(WorkerResult::Audio{});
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
