#pragma once
// System operations that the update function and the poll hook call but that are not in place
// yet. Each gives what the real operation gives when the system cannot answer (an empty list,
// the default volume, no wallpaper), so the pages show their empty states meanwhile. When the
// real operation lands, its call replaces the one here.

#include <utility>
#include <vector>

#include "app/jobs.h"
#include "system/audio.h"
#include "system/device_facts.h"

namespace talvio {

class State;

namespace pending {

// Device status refresh of the tick (backlight, battery, memory, uptime, clock texts).
void refresh_device_status(State& state);
// Date and time page entry: texts, network-time flag and editor.
void refresh_ntp_state(State& state);
// Wallpaper page entry: the theme's wallpaper file, or nothing.
void find_theme_wallpaper(State& state);
// Storage page entry: the mounted file systems.
std::vector<StorageEntry> query_storage();
// Sound page entry.
std::pair<std::vector<AudioDevice>, std::vector<AudioDevice>> list_audio_devices();
std::pair<float, bool> sink_volume();
std::pair<float, bool> source_volume();
// Notifications page entry, run on a worker thread: the channel listing.
void notif_apps_worker(ResultSender sender);
// After a connection to a secured network, run on a worker thread.
void connectivity_check_worker(ResultSender sender);

}  // namespace pending
}  // namespace talvio
