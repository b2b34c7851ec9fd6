// Stand-in until the single-instance service is built: every start is the only instance and
// offers no service on the bus.
#include "single_instance.h"

namespace talvio {

SingleInstance single_instance_acquire(const std::optional<std::string>&) {
  return SingleInstance{SingleInstance::Primary{make_open_requests(), nullptr}};
}

}  // namespace talvio
