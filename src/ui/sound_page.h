#pragma once
// The sound page: output volume and mute with the output devices, then, when the system has
// any, the input devices with the microphone volume and mute.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The "pct" of a volume label: the level × 100 to the nearest whole number, above 100 for an
// amplified device.
long volume_percent(float level);

fenra::Element sound_page(const State& state);

}  // namespace talvio
