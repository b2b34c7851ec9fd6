#pragma once
// Audio readers that entering the sound page calls but that are not in place yet. Each gives
// what the real reader gives when wpctl cannot answer (no devices; input volume 0.5, not
// muted), so the page shows its empty state meanwhile. The real readers replace these calls.

#include <utility>
#include <vector>

#include "system/audio.h"

namespace talvio::pending {

std::pair<std::vector<AudioDevice>, std::vector<AudioDevice>> list_audio_devices();
std::pair<float, bool> source_volume();

}  // namespace talvio::pending
