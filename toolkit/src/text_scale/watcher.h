#pragma once
// Follows the desktop's text-scaling-factor through gsettings on a background thread named
// "fenra-text-scale" and hands each value to the loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenra {

// A line of gsettings output is a key and a number; a line or an answer longer than this is no
// value and is not kept.
inline constexpr std::size_t kTextScaleLineLimit = 4096;

// Cuts output into lines at "\n" as it arrives, never holding more than `limit` bytes: a line
// longer than that is skipped whole, its bytes dropped as they come.
class LineCutter {
 public:
  explicit LineCutter(std::size_t limit = kTextScaleLineLimit) : limit_(limit) {}
  // The lines that `bytes` completes, without their "\n".
  std::vector<std::string> push(std::string_view bytes);
  // At the end of the output: the last line when it had no "\n".
  std::optional<std::string> finish();

 private:
  std::size_t limit_;
  std::string pending_;
  bool skipping_ = false;
};

// One text of gsettings output ("1.25", or a monitor line "text-scaling-factor: 1.5") turned
// into a factor: the part after the last space or colon, trimmed, parsed as a float; only values
// above 0 count.
std::optional<float> parse_text_scale(std::string_view text);

// Starts the detached watcher thread. `send` hands one value to the loop and returns false once
// the loop has gone, which ends the watcher. Failure to start the thread is silent.
void spawn_text_scale_watcher(std::function<bool(float)> send);

}  // namespace fenra
