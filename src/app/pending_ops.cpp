/*
 * Both readers do no work and return the same constant values on every call.
 */
#include "app/pending_ops.h"

namespace talvio::pending {

std::pair<std::vector<AudioDevice>, std::vector<AudioDevice>> list_audio_devices() {
  return {};
}

std::pair<float, bool> source_volume() {
  return {0.5f, false};
}

}  // namespace talvio::pending
