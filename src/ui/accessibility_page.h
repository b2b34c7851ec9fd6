#pragma once
// The accessibility page: text scale, automatic or manual interface scale.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element accessibility_page(const State& state);

}  // namespace talvio
