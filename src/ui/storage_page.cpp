/*
 * Builds the storage page from the first entry of state.storage_entries: a used-of-total sentence,
 * a progress bar filled by used_fraction, then used, free and total rows and the mount point. With
 * no entries the page holds a single no-info caption instead. The column ends with a flexible
 * spacer and is wrapped in a scroll element.
 */
#include "ui/storage_page.h"

#include <algorithm>

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "system/device_facts.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

float used_fraction(const StorageEntry& entry) {
  // A total of 0 or 1 both divide by 1, so the division never meets zero; used 3 with total 0
  // gives 3.0, which the min below caps.
  const float total = entry.total <= 1 ? 1.0f : static_cast<float>(entry.total);
  // The min keeps the bar within 0..1 when used exceeds total; used 40 of total 100 gives 0.4.
  return std::min(static_cast<float>(entry.used) / total, 1.0f);
}

Element storage_page(const State& state) {
  const auto palette = fenra::active_palette();
  auto page = titled_page_column(Page::Storage);
  if (state.storage_entries.empty()) {
    page.children.emplace_back(text(tr("storage.no_info"), 14, palette.text_secondary));
  } else {
    // Only the first entry is shown; any further entries are not read here.
    const auto& e = state.storage_entries.front();
    // Inconsistent figures (used above total) show nothing free rather than a wrapped number.
    const std::uint64_t free = e.used > e.total ? 0 : e.total - e.used;
    page.children.emplace_back(value_text(
        tr("common.used_of", {{"used", format_bytes(e.used)}, {"total", format_bytes(e.total)}}),
        13, palette.text_secondary));
    Element::ProgressBar bar;
    bar.fraction = used_fraction(e);
    bar.color = palette.accent;
    page.children.emplace_back(bar);
    page.children.emplace_back(page_divider());
    page.children.emplace_back(info_row(tr("common.used"), format_bytes(e.used)));
    page.children.emplace_back(info_row(tr("common.free"), format_bytes(free)));
    page.children.emplace_back(info_row(tr("common.total"), format_bytes(e.total)));
    page.children.emplace_back(page_divider());
    page.children.emplace_back(info_row(tr("storage.mount_point"), e.mount_point));
  }
  page.children.emplace_back(flexible_spacer());
  // With the text scale raised the rows reach below a laptop's window: the page scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
