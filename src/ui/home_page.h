#pragma once
// The home page: the application title, the search field and the list of every settings page,
// grouped with status lines while no search is typed, filtered by translated title otherwise.
// The rows are `HOME_ENTRIES` (ui/page_table.h).

#include "app/page.h"
#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element home_page(const State& state);

}  // namespace talvio
