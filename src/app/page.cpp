/*
 * Translates pages to and from the identifiers a session saves, through PAGE_IDS, and screen names
 * to pages, through a separate fixed list that covers only some pages.
 */
#include "app/page.h"

#include "app/page_work.h"

namespace talvio {

std::string_view page_id(Page page) {
  auto index = static_cast<std::size_t>(page);
  // An index at or past the table's end, such as Page::Count, gives an empty identifier instead of
  // reading beyond PAGE_IDS.
  return index < PAGE_IDS.size() ? PAGE_IDS[index].first : std::string_view{};
}

std::optional<Page> page_from_id(std::string_view id) {
  for (const auto& [name, page] : PAGE_IDS)
    if (name == id) return page;
  return std::nullopt;
}

std::optional<Page> page_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, Page> screens[] = {
      {"wifi", Page::Wifi},       {"bluetooth", Page::Bluetooth}, {"cellular", Page::Cellular},
      {"display", Page::Display}, {"monitors", Page::Monitors},   {"sound", Page::Sound},
      {"battery", Page::Battery},
  };
  for (const auto& [screen, page] : screens)
    if (screen == name) return page;
  return std::nullopt;
}

}  // namespace talvio
