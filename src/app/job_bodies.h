#pragma once
// The bodies that the launchers run on worker threads. Each sends what its system module found
// as the loop hears it: a WorkerResult (or a snapshot, or an update count), dropped when nobody
// receives any more.

#include <cstdint>
#include <optional>
#include <string>

#include "app/jobs.h"
#include "app/output_jobs.h"

namespace talvio::job_bodies {

void snapshot(SnapshotSender sender);
void update_check(UpdateSender sender);
void wifi_scan(ResultSender sender);
void wifi_connect(ResultSender sender, std::string ssid, std::optional<std::string> password);
void connectivity_check(ResultSender sender);
void bt_scan(ResultSender sender);
void bt_pair(ResultSender sender, std::string address, bool need_pair);
// The reads among them carry when they started, so that a read older than a setting's last
// answer is not taken for it (app/setting_writes.h).
void audio_poll(ResultSender sender, ReadStamp read_from);
void notif_apps(ResultSender sender, ReadStamp read_from);
void outputs_refresh(ResultSender sender, ReadStamp read_from, OutputJobLimits limits);
void output_change(ResultSender sender, OutputChange change, ReadStamp read_from,
                   std::optional<WriteTicket> settles, OutputJobLimits limits);
void display_mode(ResultSender sender, bool extend, ReadStamp read_from,
                  std::optional<WriteTicket> settles, OutputJobLimits limits);

}  // namespace talvio::job_bodies
