#pragma once
// Audio sinks and sources as wpctl lists them, and the audio operations. Every operation runs
// wpctl once and blocks until it has finished; none keeps state or reports a failure.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "system/audio_device.h"

namespace talvio {

// (volume, muted) from a `wpctl get-volume` line such as "Volume: 0.40 [MUTED]": the second
// word as a fraction (0.5 when there is none or it is not a finite, non-negative number; not
// clamped above), muted when
// "[MUTED]" occurs anywhere.
std::pair<float, bool> volume_from_wpctl(std::string_view output);

// The sinks and sources of the "Audio" block of `wpctl status` output, in listed order.
AudioDeviceLists audio_devices_from_wpctl(std::string_view status);

// A volume as wpctl takes it: fixed notation, two decimals, not clamped ("0.46", "1.00").
std::string wpctl_volume_argument(float volume);

// Volume and mute state of the default output and input device.
std::pair<float, bool> sink_volume();
std::pair<float, bool> source_volume();
// Both device lists; two empty lists when wpctl does not answer.
AudioDeviceLists list_audio_devices();

// The setters: true when wpctl ran and ended with status 0.
bool set_sink_volume(float volume);
bool set_source_volume(float volume);
bool set_sink_mute(bool muted);
bool set_source_mute(bool muted);
void set_default_audio_device(std::uint32_t id);

}  // namespace talvio
