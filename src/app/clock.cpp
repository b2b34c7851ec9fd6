/*
 * Builds the real Clock once, from the steady clock and local seconds since midnight.
 */
#include "app/clock.h"

#include "app/startup.h"

namespace talvio {

const Clock& system_clock() {
  // A function-local static, so every caller gets the same instance, built on first call.
  static const Clock clock{[] { return std::chrono::steady_clock::now(); },
                           [] { return local_seconds_since_midnight(); }};
  return clock;
}

}  // namespace talvio
