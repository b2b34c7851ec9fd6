#include "ui/language_page.h"

#include "ui/page_table.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

Element language_page(const State& state) {
  auto page = titled_page_column(Page::Language);
  page.children.emplace_back(info_row(tr("language.locale"), state.system_locale));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("language.language")));
  auto list = page_column(0, 0);
  // Each language is named in itself, whatever the current one.
  for (const auto& l : LANGUAGE_NAMES) {
    list.children.emplace_back(
        choice_row(std::string(l.endonym), l.code == state.language, Msg::SetLanguage{l.code}));
  }
  // The list takes the remaining height, so no spacer follows it.
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));
  page.children.emplace_back(std::move(scroll));
  return page;
}

}  // namespace talvio
