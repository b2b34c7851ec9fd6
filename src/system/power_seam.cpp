// Stand-in until the power manager client is built: the service is never there.
#include "system/power.h"

namespace talvio {

std::pair<std::uint32_t, std::uint32_t> read_power_policy() {
  return {0, 0};
}

}  // namespace talvio
