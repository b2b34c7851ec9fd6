// The pages are not built yet: the view is empty until they are.
#include "app/state.h"

namespace talvio {

fenra::Element State::view() const {
  return fenra::Element{};
}

}  // namespace talvio
