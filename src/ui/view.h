#pragma once
// The application's view: the widget tree of the current page (built by its row in `PAGES`),
// rebuilt whole from State on every call. It never changes State; every user action travels as
// a message in the tree.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element view(const State& state);
// The same at a given moment (the scanning spinner's phase follows it).
fenra::Element view(const State& state, Instant now);

}  // namespace talvio
