/*
 * Builds the home page from State: a bold title, a search field bound to state.search, and a
 * scrolling list of HOME_ENTRIES rows. With an empty query the rows carry live status (battery
 * percentage, Wi-Fi network) and dividers between groups. With a query, only rows whose translated
 * title matches stay, without dividers or status, and a notice replaces an empty result.
 */
#include "ui/home_page.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/search_text.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// Every home row navigates to its entry's page on tap and carries the entry icon and a chevron.
// The caller may still set status fields on the returned item.
Element::ListItem page_row(std::string title, const PageEntry& entry) {
  auto item = inline_row(std::move(title), std::nullopt, Msg::Navigate{entry.page});
  item = with_icon(std::move(item), entry.icon);
  return with_chevron(std::move(item));
}

}  // namespace

fenra::Element home_page(const State& state) {
  const auto palette = fenra::active_palette();
  // The raw search text goes through search_query first, and an empty result selects the grouped,
  // unfiltered listing below.
  const std::string query = search_query(state.search);

  auto list = page_column(2, 16);
  if (query.empty()) {
    for (std::size_t i = 0; i < HOME_ENTRIES.size(); ++i) {
      const auto& entry = HOME_ENTRIES[i];
      std::string title = tr(entry.title_key);
      if (entry.page == Page::Battery && state.battery_percent) {
        // For example, battery_percent 87 turns "Battery" into "Battery (87%)". The cast to
        // unsigned makes the value print as a number.
        title = fmt::format("{} ({}%)", title, static_cast<unsigned>(*state.battery_percent));
      }
      auto row = page_row(std::move(title), entry);
      // The title counts as a value only when a percentage was appended to it.
      row.title_is_value = entry.page == Page::Battery && state.battery_percent.has_value();
      if (entry.page == Page::Wifi && state.wifi_enabled) {
        row.subtitle = state.connected_ssid ? *state.connected_ssid : tr("common.on");
        row.wrap_subtitle = true;
      }
      list.children.emplace_back(std::move(row));
      // A divider goes between two neighbouring entries whose group differs, and never after the
      // last entry, because i + 1 must be in range. Groups are therefore contiguous runs in table
      // order.
      const bool group_ends =
          i + 1 < HOME_ENTRIES.size() && HOME_ENTRIES[i + 1].group != entry.group;
      if (group_ends) list.children.emplace_back(page_divider());
    }
  } else {
    for (const auto& entry : HOME_ENTRIES) {
      std::string title = tr(entry.title_key);
      if (!title_matches(title, query)) continue;
      list.children.emplace_back(page_row(std::move(title), entry));
    }
    if (list.children.empty()) {
      list.children.emplace_back(text(tr("home.no_results"), 14, palette.text_secondary));
    }
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));

  const auto& home = page_entry(Page::Home);
  auto title = text(tr(home.title_key), 28, palette.text_primary);
  title.family = "sora";
  title.weight = 700;
  Element::Container heading;
  heading.child = Element(std::move(title));
  heading.padding_top = fenra::Length::px(8);
  heading.padding_bottom = fenra::Length::px(8);
  heading.padding_left = fenra::Length::px(0);
  heading.padding_right = fenra::Length::px(0);

  Element::TextField search;
  search.placeholder = tr("home.search");
  search.text = state.search;
  search.on_change = search_callback();

  // The outer column takes the Home entry's spacing and is not centred horizontally, so the
  // heading, field and list line up on the left.
  auto page = page_column(home.spacing, 12);
  page.center_horizontal = false;
  page.children.emplace_back(std::move(heading));
  page.children.emplace_back(std::move(search));
  // The scroll is added last, and only the list sits inside it, so the title and search field stay
  // in place while the list scrolls.
  page.children.emplace_back(std::move(scroll));
  return page;
}

}  // namespace talvio
