#pragma once
// The application's view: the widget tree of the current page, rebuilt whole from State on
// every call. It never changes State; every user action travels as a message in the tree.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The title key and root spacing of a page the view frames itself; none for the pages that
// have builders of their own (home, about, display, monitors, battery, date and time).
struct PageFrame {
  const char* title_key;
  float spacing;
};
std::optional<PageFrame> page_frame(Page page);

fenra::Element view(const State& state);
// The same at a given moment (the scanning spinner's phase follows it).
fenra::Element view(const State& state, Instant now);

// The accessibility page: text scale, automatic or manual interface scale.
fenra::Element accessibility_page(const State& state);

}  // namespace talvio
