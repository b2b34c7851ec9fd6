#pragma once
// The two clocks the application reads: the monotonic one that paces the periodic snapshot and
// the local time of day that the automatic theme follows. Tests hand in their own.

#include <chrono>
#include <cstdint>
#include <functional>

namespace talvio {

struct Clock {
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  // Seconds since local midnight, 0 to 86399.
  std::function<std::uint32_t()> local_seconds_of_day;
};

// The real clocks.
const Clock& system_clock();

}  // namespace talvio
