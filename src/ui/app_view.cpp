// The toolkit asks the state for its tree; the pages build it.
#include "app/state.h"
#include "ui/view.h"

namespace talvio {

fenra::Element State::view() const {
  return talvio::view(*this);
}

}  // namespace talvio
