// Stand-in until the update check is built: no package tool answers.
#include "system/update_check.h"

namespace talvio {

std::optional<std::uint32_t> check_updates() {
  return std::nullopt;
}

}  // namespace talvio
