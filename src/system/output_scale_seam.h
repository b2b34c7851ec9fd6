// The compositor's automatic output scale as the snapshot reports it.
#pragma once

namespace talvio {

// The "automatic" number of the compositor's scale reply; 1.0 when the compositor does not
// answer. Stands in until the compositor socket's scale reader is part of the program.
float automatic_output_scale();

}  // namespace talvio
