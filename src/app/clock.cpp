#include "app/clock.h"

#include <ctime>

namespace talvio {

const Clock& system_clock() {
  static const Clock clock{
      [] { return std::chrono::steady_clock::now(); },
      [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        if (!::localtime_r(&now, &local)) return std::int32_t{12 * 3600};
        return static_cast<std::int32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
      }};
  return clock;
}

}  // namespace talvio
