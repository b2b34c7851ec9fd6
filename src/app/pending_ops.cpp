#include "app/pending_ops.h"

#include "app/state.h"

namespace talvio::pending {

void refresh_device_status(State&) {}

void refresh_ntp_state(State&) {}

void find_theme_wallpaper(State& state) { state.wallpaper_path.reset(); }

std::vector<StorageEntry> query_storage() { return {}; }

std::pair<std::vector<AudioDevice>, std::vector<AudioDevice>> list_audio_devices() { return {}; }

std::pair<float, bool> sink_volume() { return {0.5f, false}; }

std::pair<float, bool> source_volume() { return {0.5f, false}; }

void notif_apps_worker(ResultSender sender) { sender.send(WorkerResult::NotifApps{}); }

// Without a NetworkManager answer the connectivity is unknown (0).
void connectivity_check_worker(ResultSender sender) {
  sender.send(WorkerResult::Connectivity{0});
}

}  // namespace talvio::pending
