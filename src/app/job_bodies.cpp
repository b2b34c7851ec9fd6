/*
 * Runs the system modules' calls on worker threads and sends each outcome to the loop as a
 * WorkerResult. Snapshot, update check, audio poll, output refresh, output change and display mode
 * bodies hand their sender to a module worker that does the sending itself. Every send's result is
 * ignored, so a body ends the same way whether or not the loop still listens.
 */
#include "app/job_bodies.h"

#include "app/audio_job.h"
#include "system/bluetooth.h"
#include "system/notif_channels.h"
#include "app/output_jobs.h"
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
  (void)sender.send(WorkerResult::WifiScan{scan_wifi_networks()});
}

void wifi_connect(ResultSender sender, std::string ssid, std::optional<std::string> password) {
  // connect_wifi reads ssid before it is moved into the result, so the move must come after the
  // call.
  const bool ok = connect_wifi(ssid, password);
  (void)sender.send(WorkerResult::WifiConnect{std::move(ssid), ok});
}

void connectivity_check(ResultSender sender) {
  (void)sender.send(WorkerResult::Connectivity{check_connectivity()});
}

void bt_scan(ResultSender sender) {
  // Each batch the scan hands to the callback is sent at once, with its last flag passed on
  // unchanged.
  scan_bt_devices([&sender](std::vector<BtDevice> devices, bool last) {
    (void)sender.send(WorkerResult::BtScan{std::move(devices), last});
  });
}

void bt_pair(ResultSender sender, std::string address, bool need_pair) {
  // As with Wi-Fi, address is used by the pairing before it is moved into the result.
  const PairOutcome outcome = pair_bt_device(address, need_pair);
  (void)sender.send(WorkerResult::BtPair{std::move(address), outcome});
}

void audio_poll(ResultSender sender, ReadStamp read_from) {
  audio_poll_worker(std::move(sender), read_from);
}

void notif_apps(ResultSender sender, ReadStamp read_from) {
  (void)sender.send(WorkerResult::NotifApps{list_notif_apps(), read_from});
}

void outputs_refresh(ResultSender sender, ReadStamp read_from, OutputJobLimits limits) {
  outputs_refresh_worker(std::move(sender), read_from, limits);
}

void output_change(ResultSender sender, OutputChange change, ReadStamp read_from,
                   std::optional<WriteTicket> settles, OutputJobLimits limits) {
  // settles is the ticket of the setting write this change answers. The launchers pass it empty
  // for mode and position changes, which are not tracked as settings.
  output_config_worker(std::move(sender), std::move(change), read_from, std::move(settles), limits);
}

void display_mode(ResultSender sender, bool extend, ReadStamp read_from,
                  std::optional<WriteTicket> settles, OutputJobLimits limits) {
  display_mode_worker(std::move(sender), extend, read_from, std::move(settles), limits);
}

}  // namespace talvio::job_bodies
