#pragma once
// The home page: the application title, the search field and the list of every settings page,
// grouped with status lines while no search is typed, filtered by translated title otherwise.

#include <array>
#include <string_view>

#include "app/page.h"
#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

struct HomeEntry {
  Page page;
  std::string_view title_key;
  std::string_view icon;
};

// Pages 1 to 26 in page order.
extern const std::array<HomeEntry, 26> HOME_ENTRIES;

fenra::Element home_page(const State& state);

}  // namespace talvio
