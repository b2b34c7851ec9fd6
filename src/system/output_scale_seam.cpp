#include "system/output_scale_seam.h"

namespace talvio {

// The compositor socket's reader is not linked in yet: report what it gives when the
// compositor does not answer.
float automatic_output_scale() {
  return 1.0f;
}

}  // namespace talvio
