// Stand-in until the compositor socket client is built: the compositor never answers.
#include "system/compositor_socket.h"

namespace talvio {

std::pair<float, float> read_output_scale() {
  return {0.0f, 1.0f};
}

}  // namespace talvio
