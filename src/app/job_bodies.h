#pragma once
// The bodies that the launchers run on worker threads. Each forwards to the body of its own
// system module; until a module is built, its body sends that module's failure result.

#include <cstdint>
#include <optional>
#include <string>

#include "app/jobs.h"

namespace talvio::job_bodies {

void snapshot(SnapshotSender sender);
void update_check(UpdateSender sender);
void wifi_scan(ResultSender sender);
void wifi_connect(ResultSender sender, std::string ssid, std::optional<std::string> password);
void connectivity_check(ResultSender sender);
void bt_scan(ResultSender sender);
void bt_pair(ResultSender sender, std::string address, bool need_pair);
void audio_poll(ResultSender sender);
void notif_apps(ResultSender sender);
void outputs_refresh(ResultSender sender);
void output_scale(ResultSender sender, std::string connector, double scale);
void output_scale_value(ResultSender sender, std::string connector, double scale);
void output_mode(ResultSender sender, std::string connector, std::string mode);
void output_enabled(ResultSender sender, std::string connector, bool on);
void output_position(ResultSender sender, std::string connector, std::int32_t x, std::int32_t y);
void display_mode(ResultSender sender, bool extend);

}  // namespace talvio::job_bodies
