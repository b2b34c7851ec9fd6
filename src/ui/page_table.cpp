#include "ui/page_table.h"

#include "i18n.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

constexpr bool rows_in_page_order() {
  for (std::size_t i = 0; i < PAGE_COUNT; ++i)
    if (static_cast<std::size_t>(PAGES[i].page) != i) return false;
  return true;
}

// Each group's rows stand together and the groups follow their order, so that the home list
// draws each rule once, between two groups.
constexpr bool groups_in_order() {
  auto last = HomeGroup::NotListed;
  for (const auto& entry : PAGES) {
    if (entry.group == HomeGroup::NotListed) continue;
    if (entry.group < last) return false;
    last = entry.group;
  }
  return true;
}

// Each row's builder is a reference to a function, so a row without one stops the build too.
constexpr bool every_page_titled() {
  for (const auto& entry : PAGES)
    if (entry.title_key.empty()) return false;
  return true;
}

// The theme test checks that the theme draws every name of ICON_NAMES.
constexpr bool home_icons_named() {
  for (const auto& entry : HOME_ENTRIES)
    if (std::ranges::find(ICON_NAMES, entry.icon) == ICON_NAMES.end()) return false;
  return true;
}

static_assert(rows_in_page_order(), "a row of PAGES stands at another place than its page");
static_assert(groups_in_order(), "a home group's rows are apart, or out of group order");
static_assert(every_page_titled(), "a row of PAGES lacks its title");
static_assert(home_icons_named(), "a home row's icon is missing from ICON_NAMES");
static_assert(PAGES[0].page == Page::Home && PAGES[0].group == HomeGroup::NotListed);

}  // namespace

fenra::Element::Column titled_page_column(Page page) {
  const auto& entry = page_entry(page);
  auto column = page_column(entry.spacing, 24);
  column.children.emplace_back(page_header(tr(entry.title_key)));
  return column;
}

}  // namespace talvio
