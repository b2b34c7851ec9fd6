#pragma once
// Follows the desktop's text-scaling-factor through gsettings on a background thread named
// "fenra-text-scale" and hands each value to the loop.

#include <functional>
#include <optional>
#include <string_view>

namespace fenra {

// One text of gsettings output ("1.25", or a monitor line "text-scaling-factor: 1.5") turned
// into a factor: the part after the last space or colon, trimmed, parsed as a float; only values
// above 0 count.
std::optional<float> parse_text_scale(std::string_view text);

// Starts the detached watcher thread. `send` hands one value to the loop and returns false once
// the loop has gone, which ends the watcher. Failure to start the thread is silent.
void spawn_text_scale_watcher(std::function<bool(float)> send);

}  // namespace fenra
