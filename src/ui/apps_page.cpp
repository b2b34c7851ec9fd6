#include "ui/apps_page.h"

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

Element apps_page(const State& state) {
  auto page = titled_page_column(Page::Apps);
  if (state.installed_apps.empty()) {
    // The lister fills the list when the page is entered; until then, or when it found
    // nothing, the same line shows.
    page.children.emplace_back(
        text(tr("apps.loading"), 14, fenra::active_palette().text_secondary));
    page.children.emplace_back(flexible_spacer());
  } else {
    auto list = page_column(0, 16);
    for (const auto& app : state.installed_apps) {
      auto row = inline_row(app.name, std::nullopt, Msg::LaunchApp{app.command});
      // The name is what the user picks an application by, and two may begin alike: shown
      // whole, never shortened.
      row.title_is_value = true;
      list.children.emplace_back(with_chevron(std::move(row)));
    }
    // The list scrolls in all the height left under the header: a spacer after it would take
    // half of that (a scroll and a spacer weigh the same in a column).
    Element::Scroll scroll;
    scroll.child = Element(std::move(list));
    page.children.emplace_back(std::move(scroll));
  }
  return page;
}

std::string update_status_text(const std::optional<std::uint32_t>& count) {
  if (!count) return tr("updater.not_checked");
  if (*count == 0) return tr("updater.up_to_date");
  if (*count == 1) return tr("updater.update_available");
  return tr("updater.updates_available", {{"n", std::to_string(*count)}});
}

Element updates_page(const State& state) {
  auto page = titled_page_column(Page::SystemAppUpdater);
  page.children.emplace_back(
      info_row(tr("updater.status"), update_status_text(state.update_status)));
  page.children.emplace_back(text_button(tr("updater.check_now"), Msg::CheckUpdates{}));
  page.children.emplace_back(flexible_spacer());
  return page;
}

}  // namespace talvio
